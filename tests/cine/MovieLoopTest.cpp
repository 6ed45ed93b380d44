#include "cine/movie/MovieLoop.h"
#include "cine/movie/SubtitleLines.h"

#include <gtest/gtest.h>

#include <cmath>
#include <stdexcept>
#include <string>
#include <vector>

namespace qz::app {
namespace {

/// Frames at i / fps seconds, each carrying `samplesPerFrame` mono samples
/// for the first `audioFrames` frames.
class ScriptedSource : public MovieFrameSource {
public:
    ScriptedSource(int frames, double fps, int audioFrames = 0, int samplesPerFrame = 0)
        : frames_(frames), fps_(fps), audioFrames_(audioFrames), samples_(samplesPerFrame) {}

    bool nextFrame(MovieDecoder::Frame& frame, std::vector<float>* audio) override {
        if (next_ >= frames_) return false;
        frame.index = next_;
        frame.seconds = double(next_) / fps_;
        frame.rgba.assign(4, uint8_t(next_));
        if (audio && next_ < audioFrames_) audio->insert(audio->end(), size_t(samples_), 0.0f);
        ++next_;
        return true;
    }

private:
    int frames_;
    double fps_;
    int audioFrames_;
    int samples_;
    int next_ = 0;
};

/// A clock that moves on by `step` at every present (vertical sync) and an
/// audio device that works as SDL2's queue does: from `firstTake` seconds
/// after its resume, every `chunk` / rate seconds it takes up to `chunk`
/// sample frames from the queue at once and plays them over that time (a
/// chunk of 1 frame is a device that plays as it goes).
class ScriptedOutput : public MovieOutput {
public:
    explicit ScriptedOutput(double stepSeconds, int sampleRate = 1000, int channels = 1, int chunk = 1,
                            double firstTake = 0.0)
        : stepNs_(uint64_t(stepSeconds * 1e9)), rate_(sampleRate), channels_(channels), chunk_(chunk),
          firstTakeNs_(uint64_t(firstTake * 1e9)) {}

    uint64_t nowNs() override { return now_; }
    MovieInput pollInput() override {
        if (++passes > 100000) throw std::runtime_error("the movie does not end");
        return passes == closeAtPass ? MovieInput{true, false}
             : passes == keyAtPass   ? MovieInput{false, true}
                                     : MovieInput{};
    }
    MovieAudioPosition audioPosition() override {
        // What is left of the last take: its sound plays from the take on.
        double unplayed = 0.0;
        if (lastTake_ != 0)
            unplayed = std::max(0.0, double(lastTakeFrames_) / rate_ - double(now_ - lastTake_) * 1e-9);
        return {uint64_t(fed_ - taken_) * uint64_t(channels_) * 4, unplayed};
    }
    void queueAudio(std::span<const float> samples) override { fed_ += int64_t(samples.size()) / channels_; }
    void resumeAudio() override {
        nextTake_ = now_ + firstTakeNs_;
        take();
    }
    void uploadFrame(const MovieDecoder::Frame& frame) override {
        uploads.push_back(int(frame.index));
        uploadTimes.push_back(double(now_) * 1e-9);
        playedAtUpload.push_back(playedSeconds());
    }
    void draw(std::string_view older, std::string_view newer) override {
        draws.push_back({std::string(older), std::string(newer)});
    }
    void screenshot() override { screenshotAtUpload = int(uploads.size()); }
    void present() override {
        now_ += stepNs_ + (presents == 0 ? uint64_t(firstPresentSeconds * 1e9) : 0);
        ++presents;
        if (presents == 1) firstPresentEnd = nowSeconds();
        take();
    }

    double nowSeconds() const { return double(now_) * 1e-9; }

    double firstPresentSeconds = 0.0; ///< what the first present takes beyond a pass
    double firstPresentEnd = 0.0;     ///< when the first picture was on the screen, seconds
    int closeAtPass = -1;
    int keyAtPass = -1;
    int passes = 0;
    int presents = 0;
    int screenshotAtUpload = -1;
    std::vector<int> uploads;
    std::vector<double> uploadTimes;
    std::vector<double> playedAtUpload; ///< seconds of sound played when each frame was uploaded
    std::vector<std::pair<std::string, std::string>> draws;

private:
    /// The takes that are due by now, each of what was queued at its time
    /// (the loop feeds only between presents).
    void take() {
        while (nextTake_ != 0 && nextTake_ <= now_) {
            lastTake_ = nextTake_;
            lastTakeFrames_ = std::min<int64_t>(chunk_, fed_ - taken_);
            taken_ += lastTakeFrames_;
            nextTake_ += uint64_t(double(chunk_) / rate_ * 1e9);
        }
    }

    /// What the device has played: what it took before its last take, and
    /// of that take as much as the time since allows.
    double playedSeconds() const {
        if (lastTake_ == 0) return 0.0;
        const double since = double(now_ - lastTake_) * 1e-9 * rate_;
        return (double(taken_ - lastTakeFrames_) + std::min(double(lastTakeFrames_), since)) / rate_;
    }

    uint64_t now_ = 1'000'000'000;
    uint64_t stepNs_;
    int rate_;
    int channels_;
    int chunk_;
    uint64_t firstTakeNs_;
    uint64_t nextTake_ = 0; ///< 0 before the resume
    uint64_t lastTake_ = 0; ///< 0 before the first take
    int64_t lastTakeFrames_ = 0;
    int64_t fed_ = 0;
    int64_t taken_ = 0;
};

TEST(MovieLoop, SilentMovieRunsOnTheWallClockAndEndsOneFrameAfterTheLast) {
    ScriptedSource source(10, 30.0);
    ScriptedOutput output(1.0 / 120.0);
    const MoviePlayStats stats = runMovieLoop(source, output, {.fps = 30.0});
    EXPECT_EQ(10, stats.framesShown);
    EXPECT_EQ(0, stats.framesDropped);
    EXPECT_FALSE(stats.withAudio);
    EXPECT_FALSE(stats.skipped);
    EXPECT_DOUBLE_EQ(0.3, stats.lastFrameSeconds);
    EXPECT_EQ((std::vector<int>{0, 1, 2, 3, 4, 5, 6, 7, 8, 9}), output.uploads);
    // The first frame is shown at once; the clock starts once it is on the
    // screen, and each later frame is shown at the first pass at or after
    // its time.
    EXPECT_DOUBLE_EQ(1.0, output.uploadTimes[0]);
    for (size_t i = 1; i < output.uploadTimes.size(); ++i) {
        const double at = output.uploadTimes[i] - output.firstPresentEnd;
        EXPECT_GE(at + 1e-9, double(i) / 30.0) << i;
        EXPECT_LT(at, double(i) / 30.0 + 1.0 / 120.0 + 1e-9) << i;
    }
    const double end = output.nowSeconds() - output.firstPresentEnd;
    EXPECT_GE(end + 1e-9, 0.3 + 1.0 / 30.0);
    EXPECT_LT(end, 0.3 + 1.0 / 30.0 + 1.0 / 120.0 + 1e-9);
    EXPECT_LE(stats.maxAbsDriftMs, 1000.0 / 120.0 + 1e-6);
}

TEST(MovieLoop, FpsZeroEndsOneThirtiethAfterTheLastFrame) {
    // Two frames half a second apart; with fps 0 the end test waits 1/30 s.
    for (const auto& [fps, wait] : {std::pair{0.0, 1.0 / 30.0}, std::pair{2.0, 0.5}}) {
        ScriptedSource source(2, 2.0);
        ScriptedOutput output(0.001);
        runMovieLoop(source, output, {.fps = fps});
        EXPECT_NEAR(0.5 + wait, output.nowSeconds() - output.firstPresentEnd, 0.0015) << fps;
    }
}

TEST(MovieLoop, StalledDrawingDropsLateFramesButNeverTheFirst) {
    ScriptedSource source(30, 30.0);
    ScriptedOutput output(0.1 + 1e-6); // three frame durations per pass
    const MoviePlayStats stats = runMovieLoop(source, output, {.fps = 30.0});
    EXPECT_EQ(30, stats.framesShown + stats.framesDropped);
    EXPECT_GT(stats.framesDropped, 15);
    ASSERT_FALSE(output.uploads.empty());
    EXPECT_EQ(0, output.uploads.front());
    // Every later shown frame is the newest one due at its pass.
    for (size_t i = 1; i < output.uploads.size(); ++i) {
        const double at = output.uploadTimes[i] - output.firstPresentEnd;
        EXPECT_EQ(std::min(29, int(std::floor(at * 30.0 + 1e-6))), output.uploads[i]) << i;
    }
}

TEST(MovieLoop, CloseAlwaysEndsKeysOnlyWhenSkipping) {
    struct Case {
        int closeAt, keyAt;
        bool skipOnInput;
        bool skipped;
        int passes;
    };
    const Case cases[] = {{3, -1, false, true, 3}, {-1, 3, false, false, -1}, {-1, 3, true, true, 3}};
    for (const Case& c : cases) {
        ScriptedSource source(30, 30.0);
        ScriptedOutput output(1.0 / 60.0);
        output.closeAtPass = c.closeAt;
        output.keyAtPass = c.keyAt;
        const MoviePlayStats stats = runMovieLoop(source, output, {.fps = 30.0, .skipOnInput = c.skipOnInput});
        EXPECT_EQ(c.skipped, stats.skipped) << c.closeAt << c.keyAt;
        if (c.passes > 0) {
            EXPECT_EQ(c.passes, output.passes);
            EXPECT_EQ(c.passes - 1, int(output.draws.size()));
        } else {
            EXPECT_EQ(30, stats.framesShown);
        }
    }
}

TEST(MovieLoop, AudioClockThenWallClockWhenTheSoundRunsOut) {
    // 60 frames at 30 fps, sound (1000 Hz mono, 34 samples a frame) for the
    // first `audioFrames`: ending with the last frames, or half way (then
    // the queue fills while the sound is dry, and only leaving the audio
    // clock lets the movie go on).
    for (int audioFrames : {55, 30}) {
        ScriptedSource source(60, 30.0, audioFrames, 34);
        ScriptedOutput output(1.0 / 240.0, 1000);
        MovieLoopSetup setup{.fps = 30.0, .audio = MovieAudioFormat{1, 1000}};
        const MoviePlayStats stats = runMovieLoop(source, output, setup);
        EXPECT_TRUE(stats.withAudio);
        EXPECT_EQ(60, stats.framesShown) << audioFrames;
        EXPECT_EQ(0, stats.framesDropped) << audioFrames;
        // The frames keep their pace after the sound: the last ones are shown
        // 1/30 s apart, the whole movie takes about its 2 s.
        ASSERT_EQ(60u, output.uploadTimes.size());
        EXPECT_NEAR(4.0 / 30.0, output.uploadTimes[59] - output.uploadTimes[55], 0.01) << audioFrames;
        EXPECT_NEAR(59.0 / 30.0, output.uploadTimes[59] - output.uploadTimes[0], 0.06) << audioFrames;
        EXPECT_LT(stats.maxAbsDriftMs, 60.0) << audioFrames;
    }
}

TEST(MovieLoop, TheAudioClockIsTheSoundPlayedByADeviceThatTakesWholeBuffers) {
    // 3 s of 30 fps picture with as much stereo sound at 22050 Hz, on
    // devices that take 4096 frames (186 ms) at a time, as SDL2's queue does,
    // first at once or half a buffer after the resume, 512 at a time, and
    // one at a time. A pass per 1/60 s.
    struct Case {
        int chunk;
        double firstTake;
    };
    for (const Case c : {Case{4096, 0.0}, Case{4096, 0.093}, Case{512, 0.012}, Case{1, 0.0}}) {
        ScriptedSource source(90, 30.0, 90, 2 * 735);
        ScriptedOutput output(1.0 / 60.0, 22050, 2, c.chunk, c.firstTake);
        const MoviePlayStats stats =
            runMovieLoop(source, output, {.fps = 30.0, .audio = MovieAudioFormat{2, 22050}});
        EXPECT_EQ(90, stats.framesShown + stats.framesDropped) << c.chunk;
        EXPECT_LE(stats.framesDropped, 1) << c.chunk;
        // Each frame is shown at the first pass after the sound played has
        // reached its time.
        ASSERT_EQ(output.uploads.size(), output.playedAtUpload.size());
        for (size_t i = 1; i < output.uploads.size(); ++i) {
            const double late = output.playedAtUpload[i] - output.uploads[i] / 30.0;
            EXPECT_GE(late, -1e-6) << c.chunk << " frame " << output.uploads[i];
            EXPECT_LT(late, 1.0 / 60.0 + 1e-3) << c.chunk << " frame " << output.uploads[i];
        }
    }
}

TEST(MovieLoop, ASlowFirstPictureCostsNoFrames) {
    // The first picture takes 0.1 s to reach the screen (a renderer that
    // sets itself up on its first draw): the clock, of the wall or of the
    // sound, starts from it, so the frames after it keep their times.
    for (const bool sound : {false, true}) {
        ScriptedSource source(30, 30.0, sound ? 30 : 0, 2 * 735);
        ScriptedOutput output(1.0 / 60.0, 22050, 2, 512);
        output.firstPresentSeconds = 0.1;
        MovieLoopSetup setup{.fps = 30.0};
        if (sound) setup.audio = MovieAudioFormat{2, 22050};
        const MoviePlayStats stats = runMovieLoop(source, output, setup);
        EXPECT_EQ(30, stats.framesShown) << sound;
        EXPECT_EQ(0, stats.framesDropped) << sound;
        for (size_t i = 1; i < output.uploads.size(); ++i) {
            const double late = output.uploadTimes[i] - output.firstPresentEnd - output.uploads[i] / 30.0;
            EXPECT_GE(late, -1e-6) << sound << " frame " << output.uploads[i];
            EXPECT_LT(late, 1.0 / 60.0 + 1e-3) << sound << " frame " << output.uploads[i];
        }
    }
}

TEST(MovieLoop, FrameLimitStopsWithoutPresentingAndTakesTheScreenshot) {
    for (bool shot : {true, false}) {
        ScriptedSource source(30, 30.0);
        ScriptedOutput output(1.0 / 60.0);
        const MoviePlayStats stats =
            runMovieLoop(source, output, {.fps = 30.0, .stopAfterFrames = 4, .screenshot = shot});
        EXPECT_EQ(4, stats.framesShown);
        EXPECT_EQ(shot ? 4 : -1, output.screenshotAtUpload);
        EXPECT_EQ(int(output.draws.size()) - 1, output.presents);
    }
}

TEST(MovieLoop, SubtitleCuesFillTheTwoLines) {
    const SubtitleCue cues[] = {{0.0, "first\nsecond"}, {0.2, "third"}};
    ScriptedSource source(200, 30.0);
    // A pass a little longer than a frame: frame 0 is shown at pass 0, the
    // clock starts after it, and frame k is shown at pass k + 1.
    ScriptedOutput output(1.0 / 30.0 + 1e-7);
    runMovieLoop(source, output, {.fps = 30.0, .cues = cues});
    ASSERT_GE(output.draws.size(), 200u);
    EXPECT_EQ((std::pair<std::string, std::string>{"first", "second"}), output.draws[0]);
    EXPECT_EQ((std::pair<std::string, std::string>{"first", "second"}), output.draws[6]);
    EXPECT_EQ((std::pair<std::string, std::string>{"second", "third"}), output.draws[7]);
    // 90 ticks after the last cue the newer line moves up, 90 later it goes.
    EXPECT_EQ((std::pair<std::string, std::string>{"second", "third"}), output.draws[95]);
    EXPECT_EQ((std::pair<std::string, std::string>{"third", ""}), output.draws[96]);
    EXPECT_EQ((std::pair<std::string, std::string>{"third", ""}), output.draws[185]);
    EXPECT_EQ((std::pair<std::string, std::string>{"", ""}), output.draws[186]);
}

TEST(SubtitleLines, ShowAndCountDown) {
    SubtitleLines lines;
    lines.show("a\n\nb\n");
    EXPECT_EQ("a", lines.older);
    EXPECT_EQ("b", lines.newer);
    lines.show("c");
    EXPECT_EQ("b", lines.older);
    lines.advance(89.5);
    EXPECT_EQ("c", lines.newer);
    lines.advance(0.5);
    EXPECT_EQ("c", lines.older);
    EXPECT_EQ("", lines.newer);
    EXPECT_EQ(90.0, lines.countdown);
    lines.show("d"); // the empty newer line does not push
    EXPECT_EQ("c", lines.older);
}

TEST(MovieLoop, DriftStatistics) {
    const DriftSample samples[] = {{0.0, 0.002}, {0.5, -0.004}, {1.0, 0.001}, {1.8, 0.003}, {2.2, -0.001}};
    MoviePlayStats stats;
    fillDriftStats(samples, stats);
    EXPECT_DOUBLE_EQ(2.2, stats.lastFrameSeconds);
    EXPECT_NEAR(2.2, stats.meanAbsDriftMs, 1e-9);
    EXPECT_NEAR(4.0, stats.maxAbsDriftMs, 1e-9);
    EXPECT_NEAR(-1.0, stats.firstSecondDriftMs, 1e-9); // frames before 1 s
    EXPECT_NEAR(1.0, stats.lastSecondDriftMs, 1e-9);   // frames after 1.2 s
    fillDriftStats({}, stats);
    EXPECT_EQ(0.0, stats.lastFrameSeconds);
    EXPECT_EQ(0.0, stats.maxAbsDriftMs);
}

} // namespace
} // namespace qz::app
