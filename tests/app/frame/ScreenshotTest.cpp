#include "app/frame/Screenshot.h"

#include "render/NullRenderer.h"
#include "settings/Options.h"
#include "support/archive/Archive.h"
#include "support/process/FileSizeLimit.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <vector>

namespace qz::app {
namespace {

std::vector<uint8_t> readFile(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

render::Image redBlue() {
    render::Image image;
    image.width = 2;
    image.height = 1;
    image.rgb = {0xFF, 0x00, 0x00, 0x00, 0x00, 0xFF};
    return image;
}

class ReadBack : public render::fakes::NullRenderer {
public:
    render::Viewport asked{};
    render::Image screenshot(render::Viewport viewport) override {
        asked = viewport;
        return redBlue();
    }
};

TEST(Screenshot, WritesABinaryPixmapByteForByte) {
    testkit::TempDir dir;
    const auto path = dir / "shot.ppm";
    { std::ofstream(path) << "an older, longer file that must go away entirely"; }
    ASSERT_TRUE(writePpm(path, redBlue()));
    const std::vector<uint8_t> expected{'P', '6', '\n', '2', ' ', '1', '\n', '2', '5', '5', '\n',
                                        0xFF, 0x00, 0x00, 0x00, 0x00, 0xFF};
    EXPECT_EQ(readFile(path), expected);
    EXPECT_FALSE(writePpm(dir / "missing" / "shot.ppm", redBlue()));
    // A write that stops half way (a full disk) leaves the old image whole.
    {
        const testkit::FileSizeLimit limit(8);
        ASSERT_TRUE(limit.ok());
        EXPECT_FALSE(writePpm(path, redBlue()));
    }
    EXPECT_EQ(readFile(path), expected);
    EXPECT_FALSE(std::filesystem::exists(dir / "shot.ppm.tmp"));
}

TEST(Screenshot, ShotNamesReplaceTheLastExtension) {
    const struct {
        const char* base;
        const char* shot;
    } cases[] = {{"shots/frame.ppm", "shots/frame-3.ppm"},
                 {"out", "out-3.ppm"},
                 {"a.b.ppm", "a.b-3.ppm"},
                 {".ppm", "-3.ppm"},
                 {"dir/", "dir/-3.ppm"}};
    for (const auto& c : cases) EXPECT_EQ(cinematicShotPath(c.base, 3), std::filesystem::path(c.shot)) << c.base;
}

TEST(Screenshot, StepShotNamesKeepOnlyPortableCharacters) {
    const struct {
        size_t number;
        const char* id;
        const char* shot;
    } cases[] = {{1, "walk", "tour/01-walk.ppm"},
                 {3, "grab the ledge", "tour/03-grab_the_ledge.ppm"},
                 {12, "../up/and.out", "tour/12-___up_and_out.ppm"},
                 {123, "a-b_C9", "tour/123-a-b_C9.ppm"},
                 {4, "caf\xc3\xa9", "tour/04-caf__.ppm"}};
    for (const auto& c : cases) EXPECT_EQ(stepShotPath("tour", c.number, c.id), std::filesystem::path(c.shot)) << c.id;
}

TEST(Screenshot, StepShotsReadTheFrameOnceAndGoOnPastAFailedFile) {
    testkit::TempDir dir;
    ReadBack renderer;
    { std::ofstream(dir / "blocked") << "a file where a directory should be"; }
    const std::vector<std::filesystem::path> paths{dir / "new" / "01-a.ppm", dir / "blocked" / "02-b.ppm",
                                                   dir / "new" / "03-c.ppm"};
    testing::internal::CaptureStderr();
    EXPECT_FALSE(writeStepShots(renderer, {2, 1}, paths));
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(err, "qz-game: self-test shot " + paths[0].string() + "\nqz-game: cannot write " + paths[1].string() +
                       "\nqz-game: self-test shot " + paths[2].string() + "\n");
    EXPECT_EQ(renderer.asked.width, 2u);
    EXPECT_EQ(readFile(paths[2]), readFile(paths[0]));
    EXPECT_EQ(readFile(paths[0]).size(), 17u);
    EXPECT_TRUE(writeStepShots(renderer, {2, 1}, {}));
}

TEST(Screenshot, CinematicShotsAreWrittenBesideTheScreenshotPath) {
    testkit::TempDir dir;
    Options options;
    options.screenshot = dir / "frame.ppm";
    const ShotWriter write = cinematicShotWriter(options);
    testing::internal::CaptureStderr();
    write(0, redBlue());
    write(7, redBlue());
    options.screenshot = dir / "gone" / "frame.ppm"; // read at each call: this one fails silently
    write(8, redBlue());
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(err, "qz-game: wrote " + (dir / "frame-0.ppm").string() + "\nqz-game: wrote " +
                       (dir / "frame-7.ppm").string() + "\n");
    EXPECT_EQ(readFile(dir / "frame-7.ppm").size(), 17u);
}

TEST(Screenshot, EndOfRunReportsTheViewportSizeOrTheFailure) {
    testkit::TempDir dir;
    ReadBack renderer;
    testing::internal::CaptureStderr();
    EXPECT_TRUE(writeEndScreenshot(renderer, {640, 480}, dir / "end.ppm"));
    EXPECT_FALSE(writeEndScreenshot(renderer, {640, 480}, dir / "no" / "end.ppm"));
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(renderer.asked.width, 640);
    EXPECT_EQ(err, "qz-game: wrote " + (dir / "end.ppm").string() + " (640x480)\nqz-game: cannot write " +
                       (dir / "no" / "end.ppm").string() + "\n");
}

} // namespace
} // namespace qz::app
