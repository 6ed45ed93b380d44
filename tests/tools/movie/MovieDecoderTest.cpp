// The movie decoder over files the test kit (Bink) and the ffmpeg program
// write: pixels against ffmpeg's own RGBA decode, frame times, track choice
// by stream id, the flush at the end, and the open failures.
#include "MovieTestFiles.h"

#include "cine/movie/MovieDecoder.h"

#include "support/cine/Bink.h"

#include <gtest/gtest.h>

#include <cstring>
#include <stdexcept>

namespace qz::tools::movie::test {
namespace {

using app::MovieDecoder;

class MovieDecoderTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { dir_ = freshDir("decoder"); }
    static void TearDownTestSuite() { std::filesystem::remove_all(dir_); }
    static std::filesystem::path dir_;
};
std::filesystem::path MovieDecoderTest::dir_;

TEST_F(MovieDecoderTest, Ffv1PixelsTimesAndAudio) {
    const std::filesystem::path movie = writeFfv1(dir_);
    const std::vector<uint8_t> reference = ffmpegRgba(movie);
    MovieDecoder decoder(movie, 0);
    EXPECT_EQ(64, decoder.width());
    EXPECT_EQ(48, decoder.height());
    EXPECT_DOUBLE_EQ(30.0, decoder.fps());
    EXPECT_EQ("matroska,webm", decoder.container());
    EXPECT_EQ("ffv1", decoder.codec());
    ASSERT_EQ(1u, decoder.tracks().size());
    EXPECT_EQ(22050, decoder.tracks()[0].sampleRate);
    EXPECT_EQ(1, decoder.tracks()[0].channels);
    ASSERT_NE(nullptr, decoder.selectedTrack()); // id 0 is not listed: the first track

    const size_t frameBytes = 64 * 48 * 4;
    ASSERT_EQ(30 * frameBytes, reference.size());
    MovieDecoder::Frame frame;
    std::vector<float> audio;
    int64_t n = 0;
    while (decoder.nextFrame(frame, &audio)) {
        EXPECT_EQ(n, frame.index);
        EXPECT_NEAR(double(n) / 30.0, frame.seconds, 1e-3) << n;
        ASSERT_EQ(frameBytes, frame.rgba.size());
        EXPECT_EQ(0, std::memcmp(reference.data() + size_t(n) * frameBytes, frame.rgba.data(), frameBytes)) << n;
        ++n;
    }
    decoder.drainAudio(audio);
    EXPECT_EQ(30, n);
    EXPECT_EQ(30, decoder.frameCount());
    EXPECT_FALSE(decoder.nextFrame(frame, &audio));
    // One second of a full-scale-ish tone: 22050 samples, not silent.
    EXPECT_NEAR(22050.0, double(audio.size()), 1100.0);
    float peak = 0;
    for (float s : audio) peak = std::max(peak, std::abs(s));
    EXPECT_GT(peak, 0.05f);
}

TEST_F(MovieDecoderTest, TrackChoiceByStreamId) {
    const std::filesystem::path movie = writeTsTracks(dir_);
    struct Case {
        int id;
        int selected; ///< index into tracks(); -1 none
    };
    for (const Case& c : {Case{0x105, 1}, Case{0x109, 2}, Case{0x101, 0}, Case{7, 0}, Case{-1, -1}}) {
        MovieDecoder decoder(movie, c.id);
        ASSERT_EQ(3u, decoder.tracks().size());
        EXPECT_EQ(c.selected, decoder.audioTrack()) << c.id;
        EXPECT_EQ(0x105, decoder.tracks()[1].streamId);
        EXPECT_EQ(32000, decoder.tracks()[1].sampleRate);
        MovieDecoder::Frame frame;
        std::vector<float> audio;
        int frames = 0;
        while (decoder.nextFrame(frame, &audio)) ++frames;
        EXPECT_EQ(25, frames) << c.id;
        if (c.selected < 0) EXPECT_TRUE(audio.empty());
        else EXPECT_NEAR(double(decoder.tracks()[size_t(c.selected)].sampleRate), double(audio.size()),
                         0.1 * decoder.tracks()[size_t(c.selected)].sampleRate) << c.id;
    }
}

TEST_F(MovieDecoderTest, BinkContainer) {
    testkit::BinkSpec spec;
    spec.frames = 12;
    spec.fpsNumerator = 15;
    spec.tracks = {{.sampleRate = 22050, .id = 3}, {.sampleRate = 44100, .stereo = true, .id = 5}};
    const std::filesystem::path movie = dir_ / "kit.bik";
    writeBytes(movie, testkit::writeBink(spec));
    MovieDecoder decoder(movie, 5);
    EXPECT_EQ("bink", decoder.container());
    EXPECT_EQ("binkvideo", decoder.codec());
    EXPECT_EQ(64, decoder.width());
    EXPECT_DOUBLE_EQ(15.0, decoder.fps());
    ASSERT_EQ(2u, decoder.tracks().size());
    EXPECT_EQ(3, decoder.tracks()[0].streamId);
    EXPECT_EQ(5, decoder.tracks()[1].streamId);
    EXPECT_EQ(44100, decoder.tracks()[1].sampleRate);
    EXPECT_EQ(2, decoder.tracks()[1].channels);
    EXPECT_EQ(1, decoder.audioTrack());
    MovieDecoder::Frame frame;
    std::vector<float> audio;
    int frames = 0;
    while (decoder.nextFrame(frame, &audio)) {
        EXPECT_NEAR(frames / 15.0, frame.seconds, 1e-6);
        ++frames;
    }
    decoder.drainAudio(audio);
    EXPECT_EQ(12, frames);
    EXPECT_FALSE(audio.empty());
    for (float s : audio) ASSERT_EQ(0.0f, s);
}

TEST_F(MovieDecoderTest, AMovieCutShortSaysSoAndFfmpegKeepsQuiet) {
    testkit::BinkSpec spec;
    spec.frames = 12;
    spec.fpsNumerator = 15;
    const std::vector<uint8_t> whole = testkit::writeBink(spec);
    const auto framesOf = [](MovieDecoder& decoder) {
        MovieDecoder::Frame frame;
        int frames = 0;
        while (decoder.nextFrame(frame, nullptr)) ++frames;
        return frames;
    };
    writeBytes(dir_ / "whole.bik", whole);
    MovieDecoder intact(dir_ / "whole.bik", -1);
    EXPECT_EQ(12, framesOf(intact));
    EXPECT_EQ("", intact.failure());
    EXPECT_TRUE(intact.messages().empty());
    // Cut at several places, down to its last byte: each says what was lost.
    for (const std::size_t size : {whole.size() / 2, whole.size() * 2 / 3, whole.size() * 3 / 4, whole.size() - 1}) {
        writeBytes(dir_ / "cut.bik", std::vector<uint8_t>(whole.begin(), whole.begin() + std::ptrdiff_t(size)));
        testing::internal::CaptureStderr();
        MovieDecoder cut(dir_ / "cut.bik", -1);
        const int frames = framesOf(cut);
        EXPECT_EQ("", testing::internal::GetCapturedStderr()) << "FFmpeg wrote to the standard error stream itself";
        if (size < whole.size() - 1) EXPECT_LT(frames, 12) << size;
        EXPECT_NE("", cut.failure()) << size;
    }
}

TEST_F(MovieDecoderTest, NoCutOfAMovieWithSoundPassesForWhole) {
    // Cuts all through the file, down to its last byte, with the sound
    // decoded and without: the open refuses the file or the decoding
    // reports what it lost, also when no frame came out at all or when only
    // the sound of the last frame was cut.
    testkit::BinkSpec spec;
    spec.frames = 8;
    spec.tracks = {{.id = 0}};
    const std::vector<uint8_t> whole = testkit::writeBink(spec);
    const std::filesystem::path path = dir_ / "sound-cut.bik";
    for (std::size_t size = 0; size < whole.size(); size += size + 5 < whole.size() ? 5 : 1) {
        writeBytes(path, std::vector<uint8_t>(whole.begin(), whole.begin() + std::ptrdiff_t(size)));
        for (const int track : {-1, 0}) {
            testing::internal::CaptureStderr();
            std::string failure;
            try {
                MovieDecoder cut(path, track);
                MovieDecoder::Frame frame;
                std::vector<float> audio;
                while (cut.nextFrame(frame, &audio)) {}
                failure = cut.failure();
            } catch (const std::runtime_error& e) {
                failure = e.what();
            }
            EXPECT_EQ("", testing::internal::GetCapturedStderr()) << size;
            EXPECT_NE("", failure) << "cut at " << size << " of " << whole.size() << ", track " << track;
        }
    }
}

TEST_F(MovieDecoderTest, OpenFailures) {
    writeBytes(dir_ / "junk.bik", std::vector<uint8_t>(100, 0x41));
    const std::filesystem::path audioOnly = dir_ / "tone.wav";
    ffmpeg({"-f", "lavfi", "-i", "sine=duration=0.1", audioOnly.string()});
    const auto errorOf = [](const std::filesystem::path& p) -> std::string {
        try {
            MovieDecoder d(p, -1);
        } catch (const std::runtime_error& e) {
            return e.what();
        }
        return "no error";
    };
    EXPECT_EQ((dir_ / "missing.bik").string() + ": No such file or directory", errorOf(dir_ / "missing.bik"));
    EXPECT_EQ(audioOnly.string() + ": no video stream", errorOf(audioOnly));
    EXPECT_NE("no error", errorOf(dir_ / "junk.bik"));
}

} // namespace
} // namespace qz::tools::movie::test
