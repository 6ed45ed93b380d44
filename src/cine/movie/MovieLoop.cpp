#include "cine/movie/MovieLoop.h"

#include "cine/movie/SubtitleLines.h"

#include <algorithm>
#include <cmath>
#include <deque>

namespace qz::app {
namespace {

constexpr size_t kQueueAhead = 2;        ///< frames always decoded ahead
constexpr size_t kQueueMost = 15;        ///< more than this stops the decoding ahead
constexpr double kAudioAhead = 0.25;     ///< seconds of queued audio that stop it sooner
constexpr double kTicksPerSecond = 30.0; ///< subtitle countdown units

class Loop {
public:
    Loop(MovieFrameSource& source, MovieOutput& output, const MovieLoopSetup& setup)
        : source_(source), output_(output), setup_(setup), audioClock_(setup.audio.has_value()) {}

    MoviePlayStats run() {
        stats_.withAudio = setup_.audio.has_value();
        fillQueue();
        frameDuration_ = setup_.fps > 0.0 ? 1.0 / setup_.fps : 1.0 / 30.0;
        previousTick_ = output_.nowNs();
        while (pass()) {
        }
        fillDriftStats(drift_, stats_);
        return stats_;
    }

private:
    /// Bytes of one sample frame of the audio device.
    uint64_t frameBytes() const { return uint64_t(setup_.audio->channels) * 4; }

    double bufferedAudio() {
        return double(output_.audioPosition().queuedBytes / frameBytes()) / double(setup_.audio->sampleRate);
    }

    double audioClock(const MovieAudioPosition& at) const {
        const double taken = double(fed_) - double(at.queuedBytes / frameBytes());
        return taken / double(setup_.audio->sampleRate) - at.unplayedSeconds;
    }

    void fillQueue() {
        for (;;) {
            if (endOfFile_) return;
            if (queue_.size() >= kQueueAhead) {
                if (!setup_.audio) return;
                if (bufferedAudio() >= kAudioAhead || queue_.size() > kQueueMost) return;
            }
            MovieDecoder::Frame frame;
            if (!spare_.empty()) {
                frame = std::move(spare_.back());
                spare_.pop_back();
            }
            if (source_.nextFrame(frame, &audio_)) queue_.push_back(std::move(frame));
            else {
                endOfFile_ = true;
                spare_.push_back(std::move(frame));
            }
            if (!audio_.empty()) {
                if (setup_.audio) {
                    output_.queueAudio(audio_);
                    fed_ += int64_t(audio_.size() / size_t(setup_.audio->channels));
                }
                audio_.clear();
            }
        }
    }

    /// Time 0 of the movie is when its first picture is on the screen: the
    /// sound starts then, and the wall clock. A renderer's first draw can
    /// take many frame durations (it sets itself up), which would otherwise
    /// be played or counted before the first picture is seen.
    void startClock() {
        if (setup_.audio) output_.resumeAudio();
        clockBase_ = output_.nowNs();
        clockStarted_ = true;
    }

    double readClock(uint64_t now) {
        if (!clockStarted_) return 0.0;
        if (audioClock_) {
            // The sound has run out at the end of the file, or while the
            // queue is full so that no more can be decoded until frames are
            // shown (a sound track shorter than the picture): the wall clock
            // goes on from where it ended. Waiting for more sound there
            // would stop the movie for good.
            const bool blocked = endOfFile_ || queue_.size() > kQueueMost;
            const MovieAudioPosition at = output_.audioPosition();
            if (!(blocked && at.queuedBytes < frameBytes())) return audioClock(at);
            clockOffset_ = audioClock(at);
            clockBase_ = now;
            audioClock_ = false;
        }
        return double(int64_t(now - clockBase_)) * 1e-9 + clockOffset_;
    }

    bool over(double clock) const {
        return queue_.empty() && endOfFile_ && !audioClock_ && clock >= lastShown_ + frameDuration_;
    }

    void retire() {
        spare_.push_back(std::move(queue_.front()));
        queue_.pop_front();
        fillQueue();
    }

    void show(double clock) {
        const MovieDecoder::Frame& frame = queue_.front();
        output_.uploadFrame(frame);
        lastShown_ = frame.seconds;
        drift_.push_back({frame.seconds, frame.seconds - clock});
        ++stats_.framesShown;
        retire();
    }

    /// Chooses what to show; false when the movie is over. Sets `shown`.
    bool chooseFrame(double clock, bool& shown) {
        shown = false;
        if (queue_.empty()) return !over(clock);
        if (!started_) {
            started_ = true;
            show(clock);
            shown = true;
            return !over(clock);
        }
        bool left = false;
        while (queue_.size() >= 2 && clock >= queue_[1].seconds) {
            ++stats_.framesDropped;
            retire();
            left = true;
        }
        if (!queue_.empty() && clock >= queue_.front().seconds) {
            show(clock);
            shown = true;
            left = true;
        }
        return !(left && over(clock));
    }

    void advanceSubtitles(uint64_t now) {
        const double elapsed = double(int64_t(now - previousTick_)) * 1e-9 * kTicksPerSecond;
        if (nextCue_ < setup_.cues.size() && lastShown_ >= setup_.cues[nextCue_].seconds)
            lines_.show(setup_.cues[nextCue_++].text);
        lines_.advance(elapsed);
    }

    bool pass() {
        const MovieInput input = output_.pollInput();
        if (input.closeRequested || (input.inputPressed && setup_.skipOnInput)) {
            stats_.skipped = true;
            return false;
        }
        fillQueue();
        const uint64_t now = output_.nowNs();
        const double clock = readClock(now);
        bool shown = false;
        if (!chooseFrame(clock, shown)) return false;
        advanceSubtitles(now);
        output_.draw(lines_.older, lines_.newer);
        if (shown && setup_.stopAfterFrames > 0 && stats_.framesShown >= setup_.stopAfterFrames) {
            if (setup_.screenshot) output_.screenshot();
            return false;
        }
        output_.present();
        if (!clockStarted_) startClock();
        previousTick_ = now;
        return true;
    }

    MovieFrameSource& source_;
    MovieOutput& output_;
    const MovieLoopSetup& setup_;
    std::deque<MovieDecoder::Frame> queue_;
    std::vector<MovieDecoder::Frame> spare_; ///< shown frames whose pixel buffers are used again
    std::vector<float> audio_;
    bool endOfFile_ = false;
    int64_t fed_ = 0; ///< sample frames queued on the device
    bool audioClock_ = false;
    bool clockStarted_ = false;
    uint64_t clockBase_ = 0;
    double clockOffset_ = 0.0;
    double frameDuration_ = 1.0 / 30.0;
    bool started_ = false;
    double lastShown_ = 0.0;
    size_t nextCue_ = 0;
    SubtitleLines lines_;
    uint64_t previousTick_ = 0;
    std::vector<DriftSample> drift_;
    MoviePlayStats stats_;
};

double meanDrift(std::span<const DriftSample> samples, auto&& keep) {
    double sum = 0.0;
    size_t n = 0;
    for (const DriftSample& s : samples)
        if (keep(s)) {
            sum += s.drift;
            ++n;
        }
    return n != 0 ? sum / double(n) : 0.0;
}

} // namespace

MoviePlayStats runMovieLoop(MovieFrameSource& source, MovieOutput& output, const MovieLoopSetup& setup) {
    return Loop(source, output, setup).run();
}

void fillDriftStats(std::span<const DriftSample> samples, MoviePlayStats& stats) {
    stats.lastFrameSeconds = stats.meanAbsDriftMs = stats.maxAbsDriftMs = 0.0;
    stats.firstSecondDriftMs = stats.lastSecondDriftMs = 0.0;
    if (samples.empty()) return;
    const double last = samples.back().seconds;
    double sumAbs = 0.0, maxAbs = 0.0;
    for (const DriftSample& s : samples) {
        sumAbs += std::fabs(s.drift);
        maxAbs = std::max(maxAbs, std::fabs(s.drift));
    }
    stats.lastFrameSeconds = last;
    stats.meanAbsDriftMs = sumAbs / double(samples.size()) * 1000.0;
    stats.maxAbsDriftMs = maxAbs * 1000.0;
    stats.firstSecondDriftMs = meanDrift(samples, [](const DriftSample& s) { return s.seconds < 1.0; }) * 1000.0;
    stats.lastSecondDriftMs =
        meanDrift(samples, [&](const DriftSample& s) { return s.seconds > last - 1.0; }) * 1000.0;
}

} // namespace qz::app
