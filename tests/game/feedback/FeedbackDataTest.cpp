// Loading the rumble and camera-shake data from a synthetic install.

#include "game/feedback/FeedbackData.h"

#include "support/archive/Archive.h"
#include "support/sample/Feedback.h"
#include "vrx/BigfileSet.h"

#include <gtest/gtest.h>

namespace qz::game {
namespace {

using testkit::ArchiveRecord;

struct Install {
    testkit::TempDir dir;
    std::optional<vrx::BigfileSet> archives;
    explicit Install(std::vector<ArchiveRecord> records) {
        records.push_back({"pc-w\\unrelated.drm", {1, 2, 3}});
        testkit::writeArchive(dir / "bigfile.000", std::move(records));
        archives.emplace(dir.path(), 1u);
    }
};

const std::vector<uint8_t> kLibrary = testkit::writePadshockLibrary({{"hum", 0, 0, 0, {{2, 0, 1, {{0, 1}, {1, 0}}}}}});
const std::vector<uint8_t> kShakes =
    testkit::writeCameraShakeFile({{7, 12, testkit::writeShakeRecord({})}});

TEST(FeedbackData, InstallsBothFilesAndSkipsMissingOnes) {
    Install both({{"pc-w\\padshock\\padshocklib.tfb", kLibrary}, {"pc-w\\camerashakes.drm", kShakes}});
    Rumble rumble;
    CameraShaker shaker;
    EXPECT_EQ(loadFeedbackData(*both.archives, rumble, shaker), std::nullopt);
    ASSERT_EQ(rumble.patterns().size(), 1u);
    EXPECT_EQ(rumble.patterns()[0].name, "hum");
    EXPECT_EQ(shaker.shakes().count(12), 1u);

    Install none({});
    Rumble quiet;
    CameraShaker still;
    EXPECT_EQ(loadFeedbackData(*none.archives, quiet, still), std::nullopt);
    EXPECT_TRUE(quiet.patterns().empty());
    EXPECT_EQ(quiet.play("hum", 1, 1), 0u);
    EXPECT_TRUE(still.shakes().empty());
}

// A rumble error ends the step: the shakes are not loaded either.
TEST(FeedbackData, TheFirstErrorIsReturnedAndLeavesTheRestAsItWas) {
    Install badRumble({{"pc-w\\padshock\\padshocklib.tfb", {1, 2, 3}}, {"pc-w\\camerashakes.drm", kShakes}});
    Rumble rumble;
    CameraShaker shaker;
    EXPECT_EQ(loadFeedbackData(*badRumble.archives, rumble, shaker), "padshock: truncated");
    EXPECT_TRUE(rumble.patterns().empty());
    EXPECT_TRUE(shaker.shakes().empty());

    Install badShakes({{"pc-w\\padshock\\padshocklib.tfb", kLibrary}, {"pc-w\\camerashakes.drm", {9, 9}}});
    const auto error = loadFeedbackData(*badShakes.archives, rumble, shaker);
    ASSERT_TRUE(error.has_value());
    EXPECT_FALSE(error->empty());
    EXPECT_EQ(rumble.patterns().size(), 1u);
    EXPECT_TRUE(shaker.shakes().empty());
}

} // namespace
} // namespace qz::game
