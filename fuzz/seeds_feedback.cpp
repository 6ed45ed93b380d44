// Seeds of the feedback data's fuzz targets: rumble libraries and
// camera-shake files made by the test kit.
#include "Seeds.h"

#include "support/archive/Archive.h"
#include "support/sample/Feedback.h"

namespace qz::fuzzseeds {

using namespace testkit;

void writePadshockLibrarySeeds(const std::filesystem::path& dir) {
    PadshockPatternSpec loop{"engine", 1, 0.25f, 0.75f,
                             {{1, 0.1f, 2.0f, {{0, 0}, {0.5f, 1}, {1, 0.25f}}}, {0, 0, 0, {}}, {2, 0, 1, {{0, 0.5f}, {1, 0}}}}};
    PadshockPatternSpec once{"thud", 0, 0, 0, {{2, 0, 1, {{0, 1}, {0.125f, 0}}}}};
    writeFile(dir / "two-patterns", writePadshockLibrary({loop, once}));
    writeFile(dir / "empty", writePadshockLibrary({}));
    PadshockPatternSpec nine = once;
    nine.channels.assign(9, nine.channels[0]);
    writeFile(dir / "bad-channel-count", writePadshockLibrary({nine}));
}

void writeCameraShakesSeeds(const std::filesystem::path& dir) {
    ShakeRecordSpec record;
    for (int c = 0; c < 7; ++c) {
        for (int k = 0; k < 128; ++k) record.channels[c].envelope[k] = uint8_t(255 - 2 * k);
        record.channels[c].amplitude = 1.0f + float(c);
        record.channels[c].period = 0.1f * float(c);
        record.channels[c].noise = 10.0f * float(c);
    }
    record.flag = 1;
    const std::vector<uint8_t> data = writeShakeRecord(record);
    writeFile(dir / "two-shakes", writeCameraShakeFile({{7, 1, data}, {7, 2, data}, {11, 3, data}}));
    writeFile(dir / "short-section", writeCameraShakeFile({{7, 1, std::vector<uint8_t>(data.begin(), data.end() - 4)}}));
}

} // namespace qz::fuzzseeds
