#include "ui/LoadingScreen.h"

#include "formats/text/LocalText.h"
#include "render/camera/Camera.h"
#include "render/Renderer.h"
#include "sdl/SdlWindow.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <string>

namespace qz::app {
namespace {

constexpr std::array<std::string_view, 9> kPictures = {
    "loading_bg_mansion", "loading_bg_medsea", "loading_bg_thailand", "loading_bg_dungeon",  "loading_bg_mexico",
    "loading_bg_snow",    "loading_bg_ship",   "loading_bg_arcticsea", "loading_bg_arcticsea",
};

constexpr uint32_t kOpaqueWhite = 0xFFFFFFFF;
constexpr int kFirstTitle = 51;
constexpr int kFirstDescription = 59;
constexpr int32_t kLastText = 7;

} // namespace

std::string_view loadingPictureName(int32_t index) {
    return kPictures[size_t(std::clamp<int32_t>(index, 0, int32_t(kPictures.size()) - 1))];
}

void drawLoadingScreen(OverlayBatch& batch, const formats::LocalText& text, int32_t index) {
    const int32_t chapter = std::clamp<int32_t>(index, 0, kLastText);
    const float w = float(batch.width);
    const float h = float(batch.height);
    batch.fillRect(0xFF000000, 0.0f, 0.0f, w, h);

    const float pictureScale = std::max(h / 360.0f, w / 640.0f);
    batch.image(1, kOpaqueWhite, (w - 640.0f * pictureScale) / 2.0f, (h - 360.0f * pictureScale) / 2.0f,
                640.0f * pictureScale, 360.0f * pictureScale, 0.0f, 0.0f, 1.0f, 1.0f);

    const float o = h / 480.0f;
    const float top = 88.9f * o;
    const float bottom = 390.2f * o;
    batch.fillRect(0xAF000000, 0.0f, 0.0f, w, top);
    batch.fillRect(0xAF000000, 0.0f, bottom, w, h - bottom);
    batch.fillRect(0x14000000, 0.0f, top, w, bottom - top);
    batch.fillRect(0x4CFFFFFF, 0.0f, top, w, 2.2f * o);
    batch.fillRect(0x4CFFFFFF, 0.0f, bottom - 2.2f * o, w, 2.2f * o);

    batch.canvasSprite(5, 0x59FFFFFF, 320.0f, 240.0f, 345.0f, 345.0f);

    const std::string_view title = text.get(kFirstTitle + chapter);
    batch.drawText(title, kOpaqueWhite, 320.0f - batch.measureText(title, 1.17f) / 2.0f, 215.11159f, 1.17f);
    batch.canvasSpriteMirrored(105, false, false, 320.0f, 242.4f, 409.0f, 1.8f);

    const std::vector<std::string> lines = batch.wrapText(text.get(kFirstDescription + chapter), 540.0f, 0.66f);
    for (size_t k = 0; k < lines.size(); ++k)
        batch.drawText(lines[k], kOpaqueWhite, 320.0f - batch.measureText(lines[k], 0.66f) / 2.0f,
                       256.9f - 2.9832f + 13.15f * float(k), 0.66f);
}

void showLoadingScreen(const LoadingScreenContext& context, int32_t index) {
    const std::string_view picture = loadingPictureName(std::max(index, 0));
    setBackdrop(context.backdrop, context.archives, picture);

    const sdl::PixelSize size = sdl::windowSizeInPixels(context.window);
    OverlayBatch batch{size.width, size.height, &context.resources, context.labels, {}};
    drawLoadingScreen(batch, context.text, index);

    render::Camera camera;
    camera.fovDeg = 60.0f;
    camera.zNear = 1.0f;
    camera.zFar = 100000.0f;
    camera.up = {0.0f, 0.0f, 1.0f};
    render::FrameOptions options;
    options.overlayVertices = batch.vertices;
    const UiAtlas& atlas = context.resources.atlas;
    options.uiImages[0] = render::UiImage{atlas.pixels.data(), atlas.pixels.size(), uint32_t(atlas.width),
                                  uint32_t(atlas.height), atlas.version};
    const formats::RawImage& image = context.backdrop.image;
    options.uiImages[1] = render::UiImage{image.pixels.data(), image.pixels.size(), image.width, image.height,
                                           context.backdrop.generation};
    context.renderer.drawFrame(camera, render::Viewport{size.width, size.height}, options);
    context.renderer.present();

    std::fprintf(stderr, "qz-game: loading screen chapter %d (%s)\n", int(index), context.backdrop.name.c_str());
}

} // namespace qz::app
