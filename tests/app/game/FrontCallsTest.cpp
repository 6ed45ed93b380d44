// The game program's front-end calls reach the front end with the program's
// own state.
#include "app/game/GameProgram.h"

#include "render/NullRenderer.h"
#include "OffscreenSession.h"
#include "sdl/SdlSession.h"
#include "sdl/SdlWindow.h"
#include "support/archive/Archive.h"
#include "support/archive/LocalText.h"
#include "support/archive/RawImage.h"
#include "ui/LoadingScreen.h"
#include "ui/TextMarkup.h"
#include "ui/UiFixtures.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

namespace qz::app {
namespace {

/// Keeps the overlay of the last frame.
class OverlayRenderer : public render::fakes::NullRenderer {
public:
    void drawFrame(const render::Camera&, render::Viewport, const render::FrameOptions& o) override {
        overlay.assign(o.overlayVertices.begin(), o.overlayVertices.end());
    }
    std::vector<OverlayVertex> overlay;
};

// The loading screen's texts name the buttons as the program's labels do:
// a chapter title with a button in it shows the label bound to it, not
// the button's glyph.
TEST(FrontCalls, TheLoadingScreenWritesTheProgramsButtonLabels) {
    std::string why;
    if (!test::ensureOffscreenSession(why)) GTEST_SKIP() << "no platform session: " << why;
    testkit::TempDir dir;
    testkit::writeArchive(dir / "bigfile.000",
                          {{"pc-w\\image\\loading_bg_dungeon.raw",
                            testkit::writeRawImage({4, 4, testkit::rawPixelPattern(4, 4, 3)})}});
    Options options;
    options.gameDir = dir.path();
    GameProgram program(options, render::RendererFactory{});
    program.archives = std::make_unique<vrx::BigfileSet>(dir.path(), 1);
    testkit::LocalsFile locals;
    locals.strings.resize(67);
    const char32_t button = 0x1801;
    ASSERT_TRUE(buttonLabelSlot(button));
    locals.strings[51 + 3] = "A\xE1\xA0\x81"; // "A" and the button
    program.text = formats::parseLocalText(testkit::writeLocals(locals));
    program.ui = test::fixtureResources();
    program.front.buttonLabels.labels[*buttonLabelSlot(button)] = "AA";
    program.display.window = sdl::SdlWindow::create({.title = "front calls", .width = 320, .height = 240}, why);
    ASSERT_TRUE(program.display.window) << why;
    auto renderer = std::make_unique<OverlayRenderer>();
    OverlayRenderer& drawn = *renderer;
    program.display.renderer = std::move(renderer);

    testing::internal::CaptureStderr();
    program.showLoadingScreen(3);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "qz-game: loading screen chapter 3 (loading_bg_dungeon)\n");
    int32_t w = 0, h = 0;
    program.display.window->pixelSize(w, h);
    OverlayBatch labelled{w, h, &*program.ui, &program.front.buttonLabels, {}};
    drawLoadingScreen(labelled, *program.text, 3);
    OverlayBatch glyphs{w, h, &*program.ui, nullptr, {}};
    drawLoadingScreen(glyphs, *program.text, 3);
    ASSERT_NE(labelled.vertices.size(), glyphs.vertices.size()) << "the label is drawn unlike the button glyph";
    test::expectVertices(drawn.overlay, labelled.vertices);
}

} // namespace
} // namespace qz::app
