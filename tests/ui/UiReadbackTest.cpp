// The overlay as the OpenGL back end draws it on Mesa's llvmpipe: glyphs and
// sprites of an atlas whose neighbouring cells differ in colour show no
// bleeding (half-texel inset, 2-pixel border), and a loading screen frame
// shows its picture, bands and text where the layout puts them.
#include "render/NullRenderer.h"
#include "render/gl/GlTestWindow.h"
#include "formats/text/LocalText.h"
#include "support/archive/Archive.h"
#include "support/sample/SampleInstall.h"
#include "support/ui/UiArt.h"
#include "ui/AtlasPacking.h"
#include "ui/LoadingScreen.h"
#include "vrx/BigfileSet.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>

namespace qz::app {
namespace {

using Rgba = std::array<uint8_t, 4>;

/// Forwards a frame to a real renderer and reads it back just before it is
/// presented (after a swap the back buffer's content is undefined).
class ReadBeforePresent : public render::fakes::NullRenderer {
public:
    explicit ReadBeforePresent(render::Renderer& inner) : inner_(inner) {}
    void drawFrame(const render::Camera& c, render::Viewport v, const render::FrameOptions& o) override {
        viewport_ = v;
        inner_.drawFrame(c, v, o);
    }
    void present() override {
        shot = inner_.screenshot(viewport_);
        inner_.present();
    }
    render::Image shot;

private:
    render::Renderer& inner_;
    render::Viewport viewport_;
};

const uint8_t* pixelAt(const render::Image& image, int x, int y) {
    return &image.rgb[(size_t(y) * size_t(image.width) + size_t(x)) * 3];
}

/// Every pixel of [x0, x1) x [y0, y1) is `colour` (within 1).
void expectFilled(const render::Image& image, int x0, int y0, int x1, int y1, Rgba colour, const char* what) {
    int wrong = 0;
    for (int y = y0; y < y1; ++y)
        for (int x = x0; x < x1; ++x) {
            const uint8_t* p = pixelAt(image, x, y);
            for (int c = 0; c < 3; ++c)
                if (std::abs(int(p[c]) - int(colour[c])) > 1 && wrong++ < 3)
                    ADD_FAILURE() << what << " at " << x << ", " << y << ": channel " << c << " is " << int(p[c])
                                  << ", not " << int(colour[c]);
        }
    EXPECT_EQ(wrong, 0) << what;
}

TEST(UiReadback, NoBleedingBetweenAtlasCells) {
    QZ_GL_TEST_RENDERER(gl);
    constexpr int kSize = 480; // s = 1, canvas x 80 is pixel 0
    render::test::resizeGlTestWindow(kSize, kSize);

    // A font page of four 8 x 8 glyph cells side by side and four 6 x 6
    // sprites that the packer puts next to each other.
    const Rgba cells[4] = {{255, 0, 0, 255}, {0, 255, 0, 255}, {0, 0, 255, 255}, {255, 255, 0, 255}};
    const Rgba sprites[4] = {{255, 0, 255, 255}, {0, 255, 255, 255}, {128, 64, 32, 255}, {32, 128, 200, 255}};
    std::vector<uint8_t> page(32 * 8 * 4);
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 32; ++x) std::copy_n(cells[x / 8].data(), 4, &page[size_t(y * 32 + x) * 4]);
    std::vector<scene::DecodedTexture> textures = {{1, 32, 8, page}};
    for (uint32_t i = 0; i < 4; ++i) textures.push_back({100 + i, 6, 6, testkit::solidRgba(6, 6, sprites[i])});
    std::optional<PackedAtlas> packed = packUiAtlas(textures, nullptr);
    ASSERT_TRUE(packed);
    UiResources resources;
    resources.atlas = std::move(packed->atlas);
    resources.sprites = std::move(packed->sprites);
    // The sprites' cells touch: 6 + 4 pixels apart.
    ASSERT_EQ((resources.sprite(101)->u0 - resources.sprite(100)->u0) * 2048, 10.0f);
    GameFont& font = resources.font;
    font.page0Texture = font.page1Texture = 1;
    font.cellHeight = 8;
    font.scaleX = font.scaleY = 1.0f;
    for (uint16_t i = 0; i < 4; ++i) font.glyphs[U'a' + i] = Glyph{8, uint16_t(8 * i), 0, 0};

    OverlayBatch batch{kSize, kSize, &resources, nullptr, {}};
    batch.fillRect(0xFF000000, 0, 0, kSize, kSize);
    // Glyphs 56 x 56 pixels at pixel x 20, 85, 150, 215 (advance 8 x 7 - 1 + 10).
    batch.drawText("abcd", 0xFFFFFFFF, 100, 20, 7.0f, 10.0f);
    // Sprites 60 x 60 pixels at their own rectangles.
    for (uint32_t i = 0; i < 4; ++i) {
        const SpriteRect& r = *resources.sprite(100 + i);
        batch.atlasImage(0xFFFFFFFF, 20 + 70.0f * float(i), 120, 60, 60, r.u0, r.v0, r.u1, r.v1);
    }
    // The control: glyph b's cell sampled edge to edge, without the inset,
    // takes in its neighbours.
    const SpriteRect& p = *resources.sprite(1);
    batch.atlasImage(0xFFFFFFFF, 20, 220, 64, 64, p.u0 + 8 / 2048.0f, p.v0, p.u0 + 16 / 2048.0f, p.v1);

    render::FrameOptions options;
    options.overlayVertices = batch.vertices;
    const UiAtlas& atlas = resources.atlas;
    options.uiImages[0] = {atlas.pixels.data(), atlas.pixels.size(), uint32_t(atlas.width), uint32_t(atlas.height), 1};
    ReadBeforePresent reader(*gl);
    reader.drawFrame(render::Camera{}, {kSize, kSize}, options);
    reader.present();
    const render::Image& image = reader.shot;
    ASSERT_EQ(image.width, kSize);

    for (int i = 0; i < 4; ++i) expectFilled(image, 20 + 65 * i, 20, 76 + 65 * i, 76, cells[i], "glyph");
    for (int i = 0; i < 4; ++i) expectFilled(image, 20 + 70 * i, 120, 80 + 70 * i, 180, sprites[i], "sprite");
    const uint8_t* edge = pixelAt(image, 20, 250);
    EXPECT_GT(edge[0], 20) << "the control quad shows no bleeding: the test would not see any";
}

/// GL_LINEAR sampling of `image` (clamped to its edges) at (u, v).
std::array<float, 3> bilinear(const formats::RawImage& image, float u, float v) {
    const float tx = u * float(image.width) - 0.5f, ty = v * float(image.height) - 0.5f;
    const int x0 = int(std::floor(tx)), y0 = int(std::floor(ty));
    const float fx = tx - float(x0), fy = ty - float(y0);
    const auto at = [&](int x, int y, int c) {
        x = std::clamp(x, 0, int(image.width) - 1);
        y = std::clamp(y, 0, int(image.height) - 1);
        return float(image.pixels[(size_t(y) * image.width + size_t(x)) * 4 + size_t(c)]);
    };
    std::array<float, 3> out{};
    for (int c = 0; c < 3; ++c)
        out[size_t(c)] = (at(x0, y0, c) * (1 - fx) + at(x0 + 1, y0, c) * fx) * (1 - fy) +
                         (at(x0, y0 + 1, c) * (1 - fx) + at(x0 + 1, y0 + 1, c) * fx) * fy;
    return out;
}

TEST(UiReadback, LoadingScreenFrame) {
    QZ_GL_TEST_RENDERER(gl);
    constexpr int kW = 480, kH = 360; // 4:3, s = 0.75; the 16:9 picture is 640 x 360 from x = -80
    render::test::resizeGlTestWindow(kW, kH);
    std::string why;
    SDL_Window* window = render::test::glTestWindow(why);

    testkit::TempDir dir;
    testkit::writeInstall(dir.path(), testkit::makeSampleInstall());
    const vrx::BigfileSet archives(dir.path(), 1);
    std::string error;
    const std::optional<UiResources> resources = loadUiResources(archives, &error);
    ASSERT_TRUE(resources) << error;
    const std::optional<formats::LocalText> text = formats::loadLocalText(dir.path(), 0);
    ASSERT_TRUE(text);

    Backdrop backdrop;
    ReadBeforePresent reader(*gl);
    testing::internal::CaptureStderr();
    showLoadingScreen({backdrop, archives, window, *resources, nullptr, *text, reader}, 5);
    testing::internal::GetCapturedStderr();
    const render::Image& image = reader.shot;
    ASSERT_EQ(image.width, kW);
    ASSERT_EQ(image.height, kH);
    ASSERT_EQ(backdrop.image.width, testkit::ui_sample::kPictureWidth);

    // The picture under a band of alpha `band`, at a pixel outside the emblem
    // and the texts.
    const auto expectPicture = [&](int x, int y, uint8_t band) {
        const std::array<float, 3> sample = bilinear(backdrop.image, (float(x) + 0.5f + 80) / 640, (float(y) + 0.5f) / 360);
        const uint8_t* p = pixelAt(image, x, y);
        for (int c = 0; c < 3; ++c)
            EXPECT_NEAR(p[c], sample[size_t(c)] * (1 - band / 255.0f), 2.0) << x << ", " << y << " channel " << c;
    };
    for (int x : {10, 50, 430, 470}) {
        expectPicture(x, 20, 0xAF);  // the top band
        expectPicture(x, 120, 0x14); // the middle
        expectPicture(x, 250, 0x14);
        expectPicture(x, 330, 0xAF); // the bottom band
    }

    // Text: the only bright pixels lie in the title's and description's
    // boxes (canvas units times 0.75), none elsewhere.
    OverlayBatch measure{kW, kH, &*resources, nullptr, {}};
    const std::string_view title = text->get(51 + 5);
    const float titleHalf = measure.measureText(title, 1.17f) / 2;
    const float cell = float(resources->font.cellHeight) * resources->font.scaleY;
    const float titleHeight = cell * 1.17f;
    const size_t lines = measure.wrapText(text->get(59 + 5), 540.0f, 0.66f).size();
    const float descriptionBottom = 253.9f + 13.15f * float(lines - 1) + cell * 0.66f;
    int inTitle = 0, inDescription = 0, elsewhere = 0;
    for (int y = 0; y < kH; ++y)
        for (int x = 0; x < kW; ++x) {
            if (pixelAt(image, x, y)[0] < 170) continue;
            const float cx = (float(x) + 0.5f) / 0.75f, cy = (float(y) + 0.5f) / 0.75f;
            if (std::fabs(cx - 320) <= titleHalf + 2 && cy >= 215.1f - 2 && cy <= 215.1f + titleHeight + 2) ++inTitle;
            else if (std::fabs(cx - 320) <= 272 && cy >= 253.9f - 2 && cy <= descriptionBottom + 2)
                ++inDescription;
            else ++elsewhere;
        }
    EXPECT_GT(inTitle, 10);
    EXPECT_GT(inDescription, 10);
    EXPECT_EQ(elsewhere, 0);
}

} // namespace
} // namespace qz::app
