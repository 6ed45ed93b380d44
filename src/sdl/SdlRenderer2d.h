#pragma once

// The platform layer's 2D renderer on a window: RGBA textures, textured
// triangles, a letterboxed logical size and read-back. No platform type
// appears here but the opaque window handle.

#include <cstdint>
#include <memory>
#include <span>
#include <vector>

struct SDL_Window;

namespace qz::app::sdl {

/// A vertex of drawGeometry: position in logical units, colour bytes
/// (multiplied into the texture), texture coordinates 0 to 1.
struct Vertex2d {
    float x = 0.0f, y = 0.0f;
    uint8_t r = 255, g = 255, b = 255, a = 255;
    float u = 0.0f, v = 0.0f;
};

/// A texture's handle within its renderer; 0 is none.
using TextureId = uint32_t;

/// A 2D renderer with the textures made on it. Every texture holds RGBA
/// pixels (bytes R, G, B, A in memory); textures die with the renderer.
class Renderer2d {
public:
    /// The default renderer driver on `window`. Throws std::runtime_error
    /// "SDL_CreateRenderer: " + the platform's text.
    explicit Renderer2d(SDL_Window* window);
    ~Renderer2d();
    Renderer2d(const Renderer2d&) = delete;
    Renderer2d& operator=(const Renderer2d&) = delete;

    /// Turns vertical sync on or off: with it on, present() returns at
    /// most once per refresh interval of the window's display (60 Hz when
    /// the display tells none), waiting itself where the driver does not.
    void setVsync(bool on);
    /// A logical drawing area of `width` x `height` units, scaled to the
    /// window with its aspect kept and black bars around it.
    void setLogicalSize(int width, int height);

    /// A `width` x `height` texture: streaming (updated often) or static.
    /// Throws std::runtime_error "SDL_CreateTexture: " + the platform's text.
    TextureId createTexture(int width, int height, bool streaming);
    /// Replaces the whole texture's pixels, rows `pitch` bytes apart.
    void updateTexture(TextureId texture, const uint8_t* pixels, int pitch);
    /// Blends the texture over what is drawn (source alpha).
    void setBlended(TextureId texture);

    /// Fills the logical area with an opaque colour.
    void clear(uint8_t r, uint8_t g, uint8_t b);
    /// Draws the texture over the whole logical area.
    void drawTexture(TextureId texture);
    /// Draws triangles of `vertices` (three per triangle, no indices)
    /// sampling `texture`.
    void drawGeometry(TextureId texture, std::span<const Vertex2d> vertices);

    /// The pixel size of what is rendered into (the window's drawable).
    void outputSize(int& width, int& height) const;
    /// The rendered picture as RGB bytes, rows top first and packed. Throws
    /// std::runtime_error "screenshot: " + the platform's text.
    std::vector<uint8_t> readPixelsRgb(int& width, int& height) const;
    /// Shows what was drawn (paced by vertical sync when it is on).
    void present();

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

} // namespace qz::app::sdl
