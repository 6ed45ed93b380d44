#include "sdl/SdlRenderer2d.h"

#include "sdl/SdlVideo.h"

#include <SDL.h>

#include <chrono>
#include <stdexcept>
#include <string>
#include <thread>

namespace qz::app::sdl {

struct Renderer2d::Impl {
    SDL_Renderer* renderer = nullptr;
    uint64_t refreshNs = 0;     ///< the display's refresh interval
    bool vsync = false;
    uint64_t lastPresentNs = 0; ///< 0 before the first present
    std::vector<SDL_Texture*> textures; ///< TextureId n is entry n - 1
    std::vector<SDL_Vertex> vertices;   ///< reused by drawGeometry

    SDL_Texture* texture(TextureId id) const {
        return id != 0 && id <= textures.size() ? textures[id - 1] : nullptr;
    }
};

Renderer2d::Renderer2d(SDL_Window* window) : impl_(std::make_unique<Impl>()) {
    impl_->renderer = SDL_CreateRenderer(window, -1, 0);
    if (impl_->renderer == nullptr) throw std::runtime_error(std::string("SDL_CreateRenderer: ") + SDL_GetError());
    SDL_DisplayMode mode{};
    const int hz = SDL_GetWindowDisplayMode(window, &mode) == 0 && mode.refresh_rate > 0 ? mode.refresh_rate : 60;
    impl_->refreshNs = 1'000'000'000ull / uint64_t(hz);
}

Renderer2d::~Renderer2d() {
    for (SDL_Texture* t : impl_->textures) SDL_DestroyTexture(t);
    SDL_DestroyRenderer(impl_->renderer);
}

void Renderer2d::setVsync(bool on) {
    SDL_RenderSetVSync(impl_->renderer, on ? 1 : 0);
    impl_->vsync = on;
}

void Renderer2d::setLogicalSize(int width, int height) { SDL_RenderSetLogicalSize(impl_->renderer, width, height); }

TextureId Renderer2d::createTexture(int width, int height, bool streaming) {
    SDL_Texture* t = SDL_CreateTexture(impl_->renderer, SDL_PIXELFORMAT_RGBA32,
                                       streaming ? SDL_TEXTUREACCESS_STREAMING : SDL_TEXTUREACCESS_STATIC, width,
                                       height);
    if (t == nullptr) throw std::runtime_error(std::string("SDL_CreateTexture: ") + SDL_GetError());
    impl_->textures.push_back(t);
    return TextureId(impl_->textures.size());
}

void Renderer2d::updateTexture(TextureId texture, const uint8_t* pixels, int pitch) {
    SDL_UpdateTexture(impl_->texture(texture), nullptr, pixels, pitch);
}

void Renderer2d::setBlended(TextureId texture) { SDL_SetTextureBlendMode(impl_->texture(texture), SDL_BLENDMODE_BLEND); }

void Renderer2d::clear(uint8_t r, uint8_t g, uint8_t b) {
    SDL_SetRenderDrawColor(impl_->renderer, r, g, b, 255);
    SDL_RenderClear(impl_->renderer);
}

void Renderer2d::drawTexture(TextureId texture) { SDL_RenderCopy(impl_->renderer, impl_->texture(texture), nullptr, nullptr); }

void Renderer2d::drawGeometry(TextureId texture, std::span<const Vertex2d> vertices) {
    if (vertices.empty()) return;
    auto& out = impl_->vertices;
    out.resize(vertices.size());
    for (size_t i = 0; i < vertices.size(); ++i) {
        const Vertex2d& v = vertices[i];
        out[i].position = {v.x, v.y};
        out[i].color = {v.r, v.g, v.b, v.a};
        out[i].tex_coord = {v.u, v.v};
    }
    SDL_RenderGeometry(impl_->renderer, impl_->texture(texture), out.data(), int(out.size()), nullptr, 0);
}

void Renderer2d::outputSize(int& width, int& height) const {
    SDL_GetRendererOutputSize(impl_->renderer, &width, &height);
}

std::vector<uint8_t> Renderer2d::readPixelsRgb(int& width, int& height) const {
    if (SDL_GetRendererOutputSize(impl_->renderer, &width, &height) != 0)
        throw std::runtime_error(std::string("screenshot: ") + SDL_GetError());
    // The whole target; the platform reads the letterboxed area of it and
    // leaves the bars, which are black, as they are here.
    std::vector<uint8_t> rgb(size_t(width) * size_t(height) * 3);
    const SDL_Rect whole{0, 0, width, height};
    const int ok = SDL_RenderReadPixels(impl_->renderer, &whole, SDL_PIXELFORMAT_RGB24, rgb.data(), width * 3);
    if (ok != 0) throw std::runtime_error(std::string("screenshot: ") + SDL_GetError());
    return rgb;
}

void Renderer2d::present() {
    SDL_RenderPresent(impl_->renderer);
    if (!impl_->vsync) return;
    // Vertical sync holds a present until the display's next refresh. Where
    // the driver takes the setting but does not wait (a window without a
    // display, such as the offscreen driver's), the wait is made here: at
    // most one present per refresh interval, on a timeline that a late
    // present starts afresh. Where the driver waits, this one has no time
    // left to wait.
    const uint64_t now = tickNs();
    const uint64_t due = impl_->lastPresentNs + impl_->refreshNs;
    if (impl_->lastPresentNs == 0 || now >= due) {
        impl_->lastPresentNs = now;
        return;
    }
    std::this_thread::sleep_for(std::chrono::nanoseconds(due - now));
    impl_->lastPresentNs = due;
}

} // namespace qz::app::sdl
