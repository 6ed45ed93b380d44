// The backdrop and the loading screen: picture changes and their messages,
// the loading screen's layout on two window shapes, the chapter index
// clamps, and the frame handed to the renderer.
#include "UiFixtures.h"

#include "render/NullRenderer.h"
#include "render/gl/GlTestWindow.h"
#include "formats/text/LocalText.h"
#include "support/archive/Archive.h"
#include "support/archive/ErrorText.h"
#include "support/archive/LocalText.h"
#include "support/archive/RawImage.h"
#include "ui/LoadingScreen.h"
#include "vrx/BigfileSet.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <filesystem>

namespace qz::app {
namespace {

using test::expectImage;
using test::expectSolid;
using test::expectText;
using test::expectVertices;

testkit::ArchiveRecord picture(const std::string& name, uint32_t w, uint32_t h) {
    return {"pc-w\\image\\" + name + ".raw", testkit::writeRawImage({w, h, testkit::rawPixelPattern(w, h, 3)})};
}

TEST(Backdrop, ChangesByName) {
    testkit::TempDir dir;
    testkit::RawImageFile bad{2, 2, testkit::rawPixelPattern(2, 2)};
    bad.magic = 0x12345678;
    testkit::writeArchive(dir / "bigfile.000",
                          {picture("pda_bg_960", 4, 3), picture("pda_bg_1280", 2, 2),
                           {"pc-w\\image\\broken.raw", testkit::writeRawImage(bad)}});
    const vrx::BigfileSet archives(dir.path(), 1);
    Backdrop backdrop;

    testing::internal::CaptureStderr();
    setBackdrop(backdrop, archives, "pda_bg_960");
    EXPECT_EQ(backdrop.name, "pda_bg_960");
    EXPECT_EQ(backdrop.image.width, 4u);
    EXPECT_EQ(backdrop.image.height, 3u);
    EXPECT_EQ(backdrop.image.pixels.size(), 48u);
    EXPECT_EQ(backdrop.generation, 1u);

    setBackdrop(backdrop, archives, "missing_one");
    EXPECT_EQ(backdrop.image.width, 0u);
    EXPECT_TRUE(backdrop.image.pixels.empty());
    EXPECT_EQ(backdrop.generation, 2u);
    setBackdrop(backdrop, archives, "missing_one"); // asking again does nothing
    setBackdrop(backdrop, archives, "broken");      // an invalid file counts as missing
    EXPECT_EQ(backdrop.generation, 3u);
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "qz-game: pc-w\\image\\missing_one.raw missing\nqz-game: pc-w\\image\\broken.raw missing\n");

    // The same name never reads the archive again: with the archive gone the
    // call still does nothing, while a new name fails and changes nothing.
    setBackdrop(backdrop, archives, "pda_bg_960");
    EXPECT_EQ(backdrop.generation, 4u);
    std::filesystem::remove(dir / "bigfile.000");
    setBackdrop(backdrop, archives, "pda_bg_960");
    EXPECT_EQ(backdrop.generation, 4u);
    EXPECT_NE(testkit::formatErrorOf([&] { setBackdrop(backdrop, archives, "pda_bg_1280"); }), "no error");
    EXPECT_EQ(backdrop.name, "pda_bg_960");
    EXPECT_EQ(backdrop.generation, 4u);
    EXPECT_EQ(backdrop.image.width, 4u);
}

TEST(LoadingScreen, PictureNames) {
    const std::pair<int32_t, std::string_view> cases[] = {
        {-3, "loading_bg_mansion"},  {0, "loading_bg_mansion"},   {1, "loading_bg_medsea"},
        {2, "loading_bg_thailand"},  {3, "loading_bg_dungeon"},   {4, "loading_bg_mexico"},
        {5, "loading_bg_snow"},      {6, "loading_bg_ship"},      {7, "loading_bg_arcticsea"},
        {8, "loading_bg_arcticsea"}, {12, "loading_bg_arcticsea"}, {INT32_MIN, "loading_bg_mansion"},
    };
    for (const auto& [index, name] : cases) EXPECT_EQ(loadingPictureName(index), name) << index;
}

/// A text table whose entries 51..58 and 59..66 hold `titles` and
/// `descriptions` (index i of each).
formats::LocalText texts(const std::vector<std::string>& titles, const std::vector<std::string>& descriptions) {
    testkit::LocalsFile file;
    file.strings.resize(67);
    for (size_t i = 0; i < titles.size(); ++i) file.strings[51 + i] = titles[i];
    for (size_t i = 0; i < descriptions.size(); ++i) file.strings[59 + i] = descriptions[i];
    return formats::parseLocalText(testkit::writeLocals(file));
}

UiResources loadingResources() {
    UiResources r = test::fixtureResources();
    r.sprites[5] = SpriteRect{0.75f, 0.5f, 0.8125f, 0.625f, 128, 128};
    return r;
}

TEST(LoadingScreen, LayoutOnTwoWindowShapes) {
    const UiResources r = loadingResources();
    std::string words;
    for (int i = 0; i < 20; ++i) words += (i ? " " : "") + std::string(10, 'A');
    const formats::LocalText text = texts({"AA/AA"}, {words + "\\nA"});
    const std::string line1 = words.substr(0, 17 * 11 - 1), line2 = words.substr(17 * 11);

    struct Case {
        int32_t w, h;
        float pictureScale;
    };
    // 1280 x 720: the picture is scaled by 2 and fills the window; 1024 x 768:
    // by 768 / 360, 1365.3 pixels wide, its sides cut off.
    for (const Case& c : {Case{1280, 720, 2.0f}, Case{1024, 768, 768.0f / 360}}) {
        SCOPED_TRACE(testing::Message() << c.w << " x " << c.h);
        OverlayBatch batch{c.w, c.h, &r, nullptr, {}};
        drawLoadingScreen(batch, text, 0);
        const float w = float(c.w), h = float(c.h), ps = c.pictureScale, o = h / 480;
        const float s = batch.canvasScale(), ox = batch.canvasLeft();
        std::vector<OverlayVertex> e;
        expectSolid(e, 0xFF000000, 0, 0, w, h);
        expectImage(e, 1, 0xFFFFFFFF, (w - 640 * ps) / 2, (h - 360 * ps) / 2, 640 * ps, 360 * ps, 0, 0, 1, 1);
        expectSolid(e, 0xAF000000, 0, 0, w, 88.9f * o);
        expectSolid(e, 0xAF000000, 0, 390.2f * o, w, h - 390.2f * o);
        expectSolid(e, 0x14000000, 0, 88.9f * o, w, (390.2f - 88.9f) * o);
        expectSolid(e, 0x4CFFFFFF, 0, 88.9f * o, w, 2.2f * o);
        expectSolid(e, 0x4CFFFFFF, 0, (390.2f - 2.2f) * o, w, 2.2f * o);
        const SpriteRect& emblem = *r.sprite(5);
        expectImage(e, 0, 0x59FFFFFF, ox + 147.5f * s, 67.5f * s, 345 * s, 345 * s, emblem.u0, emblem.v0, emblem.u1,
                    emblem.v1);
        expectText(e, r, batch, "AA/AA", 320 - test::textWidth(r, "AA/AA", 1.17f) / 2, 215.11159f, 1.17f, 0xFFFFFFFF);
        const SpriteRect& rule = *r.sprite(105);
        expectImage(e, 0, 0xFFFFFFFF, ox + 115.5f * s, 241.5f * s, 409 * s, 1.8f * s, rule.u0, rule.v0, rule.u1,
                    rule.v1);
        const std::string lines[] = {line1, line2, "A"};
        for (int k = 0; k < 3; ++k)
            expectText(e, r, batch, lines[k], 320 - test::textWidth(r, lines[k], 0.66f) / 2,
                       256.9f - 2.9832f + 13.15f * float(k), 0.66f, 0xFFFFFFFF);
        expectVertices(batch.vertices, e);
    }
}

TEST(LoadingScreen, ChapterTexts) {
    const UiResources r = loadingResources();
    std::vector<std::string> titles, descriptions;
    for (int i = 0; i < 8; ++i) titles.push_back(std::string(size_t(i + 1), 'A'));
    for (int i = 0; i < 8; ++i) descriptions.push_back(std::string(size_t(i + 1), '/'));
    const formats::LocalText text = texts(titles, descriptions);
    const auto glyphsOf = [&](int32_t index, uint32_t page0Column) {
        OverlayBatch batch{640, 480, &r, nullptr, {}};
        drawLoadingScreen(batch, text, index);
        // Glyph quads of 'A' start at texel column 16 of page 0, those of '/' at 40.
        const float u = 2 + (512 + float(page0Column) + 0.5f) / 2048;
        size_t n = 0;
        for (size_t i = 0; i < batch.vertices.size(); i += 6) n += test::near(batch.vertices[i].u, u);
        return n;
    };
    const std::pair<int32_t, size_t> cases[] = {{-3, 1}, {0, 1}, {3, 4}, {7, 8}, {8, 8}, {12, 8}};
    for (const auto& [index, count] : cases) {
        EXPECT_EQ(glyphsOf(index, 16), count) << "title of " << index;
        EXPECT_EQ(glyphsOf(index, 40), count) << "description of " << index;
    }
    // Without texts only the rule is drawn after the emblem.
    OverlayBatch empty{640, 480, &r, nullptr, {}};
    drawLoadingScreen(empty, texts({}, {}), 2);
    EXPECT_EQ(empty.vertices.size(), 9u * 6);
}

/// Records the frame a loading screen draws.
class RecordingRenderer : public render::fakes::NullRenderer {
public:
    void drawFrame(const render::Camera& c, render::Viewport v, const render::FrameOptions& o) override {
        calls.push_back("draw");
        camera = c;
        viewport = v;
        overlay.assign(o.overlayVertices.begin(), o.overlayVertices.end());
        images = o.uiImages;
        overlayLines = o.overlayLines.size();
    }
    void present() override { calls.push_back("present"); }
    std::vector<std::string> calls;
    render::Camera camera;
    render::Viewport viewport;
    std::vector<OverlayVertex> overlay;
    std::array<render::UiImage, 3> images{};
    size_t overlayLines = 0;
};

TEST(LoadingScreen, DrawsAndPresentsOneFrame) {
    std::string why;
    SDL_Window* window = render::test::glTestWindow(why);
    if (!window) GTEST_SKIP() << "no window: " << why;
    render::test::resizeGlTestWindow(320, 180);

    testkit::TempDir dir;
    testkit::writeArchive(dir / "bigfile.000", {picture("loading_bg_snow", 6, 4)});
    const vrx::BigfileSet archives(dir.path(), 1);
    UiResources resources = loadingResources();
    resources.atlas.pixels.assign(size_t(2048) * 1024 * 4, 7);
    const formats::LocalText text = texts({"A", "A", "A", "A", "A", "AA"}, {"/"});
    ButtonLabels labels;
    Backdrop backdrop;
    RecordingRenderer renderer;
    const LoadingScreenContext context{backdrop, archives, window, resources, &labels, text, renderer};

    testing::internal::CaptureStderr();
    showLoadingScreen(context, 5);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "qz-game: loading screen chapter 5 (loading_bg_snow)\n");
    EXPECT_EQ(renderer.calls, (std::vector<std::string>{"draw", "present"}));
    EXPECT_EQ(renderer.viewport.width, 320);
    EXPECT_EQ(renderer.viewport.height, 180);
    EXPECT_EQ(renderer.camera.position, glm::vec3(0.0f));
    EXPECT_EQ(renderer.camera.yaw, 0.0f);
    EXPECT_EQ(renderer.camera.pitch, 0.0f);
    EXPECT_EQ(renderer.camera.fovDeg, 60.0f);
    EXPECT_EQ(renderer.camera.zNear, 1.0f);
    EXPECT_EQ(renderer.camera.zFar, 100000.0f);
    EXPECT_EQ(renderer.camera.up, glm::vec3(0, 0, 1));
    EXPECT_EQ(renderer.overlayLines, 0u);

    OverlayBatch expected{320, 180, &resources, &labels, {}};
    drawLoadingScreen(expected, text, 5);
    expectVertices(renderer.overlay, expected.vertices);

    const render::UiImage& atlas = renderer.images[0];
    EXPECT_EQ(atlas.pixels, resources.atlas.pixels.data());
    EXPECT_EQ(atlas.size, resources.atlas.pixels.size());
    EXPECT_EQ(atlas.width, 2048u);
    EXPECT_EQ(atlas.height, 1024u);
    EXPECT_EQ(atlas.version, 1u);
    const render::UiImage& picture = renderer.images[1];
    EXPECT_EQ(picture.pixels, backdrop.image.pixels.data());
    EXPECT_EQ(picture.size, 6u * 4 * 4);
    EXPECT_EQ(picture.width, 6u);
    EXPECT_EQ(picture.height, 4u);
    EXPECT_EQ(picture.version, 1u);
    EXPECT_EQ(renderer.images[2].size, 0u);
    EXPECT_EQ(backdrop.name, "loading_bg_snow");

    // A missing picture: its line, then the frame as before, with the index
    // as the caller gave it.
    testing::internal::CaptureStderr();
    showLoadingScreen(context, -3);
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "qz-game: pc-w\\image\\loading_bg_mansion.raw missing\n"
              "qz-game: loading screen chapter -3 (loading_bg_mansion)\n");
    EXPECT_EQ(renderer.images[1].size, 0u);
    EXPECT_EQ(renderer.images[1].version, 2u);
    EXPECT_EQ(renderer.calls.size(), 4u);
}

} // namespace
} // namespace qz::app
