// The "--music-wav" capture file, read back by Python's wave module as an
// independent RIFF/WAVE reader.
#include "app/game/MusicCapture.h"

#include "support/process/InstallProcess.h"
#include "support/archive/Archive.h"
#include "support/process/FileSizeLimit.h"

#include <gtest/gtest.h>

#include <cmath>
#include <sstream>
#include <vector>

namespace qz::app {
namespace {

constexpr const char* kWaveScript = R"(
import sys, wave, struct
w = wave.open(sys.argv[1], 'rb')
n = w.getnframes()
data = w.readframes(n)
print(w.getnchannels(), w.getsampwidth(), w.getframerate(), n)
print(' '.join(str(v) for v in struct.unpack('<%dh' % (len(data) // 2), data)))
)";

TEST(MusicCapture, WaveFileAsAStandardReaderSeesIt) {
    testkit::TempDir dir;
    const std::vector<float> samples = {0.0f, 1.0f, -1.0f, 0.5f, -0.5f, 2.0f, -3.0f, NAN,
                                        1.0f / 65534.0f, -1.0f / 65534.0f};
    const std::filesystem::path path = dir / "music.wav";
    ASSERT_TRUE(writeWaveFile(path, samples));
    const testkit::ProcessResult r = testkit::runProcess({QZ_PYTHON3, "-c", kWaveScript, path.string()});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    std::istringstream in(r.out);
    int channels = 0, width = 0, rate = 0, frames = 0;
    in >> channels >> width >> rate >> frames;
    EXPECT_EQ(channels, 2);
    EXPECT_EQ(width, 2);
    EXPECT_EQ(rate, 48000);
    EXPECT_EQ(frames, 5);
    std::vector<int> values;
    for (int v; in >> v;) values.push_back(v);
    // 16383.5 and 0.5 round half away from zero; out of range clamps; NaN is silence.
    EXPECT_EQ(values, (std::vector<int>{0, 32767, -32767, 16384, -16384, 32767, -32767, 0, 1, -1}));
}

TEST(MusicCapture, HeaderSizesFollowTheSampleCount) {
    const std::vector<float> tick(1600, 0.25f); // one tick: 800 stereo frames
    const std::vector<uint8_t> bytes = waveFileBytes(tick);
    ASSERT_EQ(bytes.size(), 44u + 3200u);
    const auto u32 = [&](size_t at) {
        return uint32_t(bytes[at]) | uint32_t(bytes[at + 1]) << 8 | uint32_t(bytes[at + 2]) << 16 |
               uint32_t(bytes[at + 3]) << 24;
    };
    EXPECT_EQ(u32(4), 36u + 3200u);
    EXPECT_EQ(u32(28), 192000u);
    EXPECT_EQ(u32(40), 3200u);
}

TEST(MusicCapture, AFailedWriteIsReportedAndKeepsTheOldFile) {
    testkit::TempDir dir;
    EXPECT_FALSE(writeWaveFile(dir / "missing" / "music.wav", std::vector<float>{0.0f}));
    EXPECT_FALSE(writeWaveFile(dir.path(), std::vector<float>{0.0f})) << "a directory";

    // A write that fails part way keeps the capture of an earlier run whole.
    const std::filesystem::path path = dir / "music.wav";
    const std::vector<uint8_t> old = waveFileBytes(std::vector<float>{0.25f, -0.25f});
    testkit::writeFile(path, old);
    {
        const testkit::FileSizeLimit limit(4096);
        ASSERT_TRUE(limit.ok());
        EXPECT_FALSE(writeWaveFile(path, std::vector<float>(48000, 0.5f)));
    }
    EXPECT_EQ(testkit::readFile(path), old);
    EXPECT_FALSE(std::filesystem::exists(dir / "music.wav.tmp"));
}

} // namespace
} // namespace qz::app
