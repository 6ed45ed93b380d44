#pragma once

// The movie player loop as plain logic over a frame source and an output:
// decoding ahead, the clock, frame choice and drops, the end test, the
// subtitle lines, the frame limit and the statistics. The platform part
// (window, renderer, audio device, events, tick clock) is the output's.

#include "cine/movie/MovieDecoder.h"
#include "cine/movie/MoviePlay.h"

#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

namespace qz::app {

/// Where decoded frames come from (a MovieDecoder in playback).
class MovieFrameSource {
public:
    virtual ~MovieFrameSource() = default;
    /// As MovieDecoder::nextFrame.
    virtual bool nextFrame(MovieDecoder::Frame& frame, std::vector<float>* audio) = 0;
};

/// What the user asked during a pass.
struct MovieInput {
    bool closeRequested = false; ///< quit or window close: always ends the movie
    bool inputPressed = false;   ///< key, mouse or gamepad button: ends it when skipping on input
};

/// Where the audio device is at one moment, read at once.
struct MovieAudioPosition {
    uint64_t queuedBytes = 0;     ///< fed and not yet taken by the device (4 bytes a sample)
    double unplayedSeconds = 0.0; ///< taken by the device and not yet played: its latency now
};

/// The platform side of the loop.
class MovieOutput {
public:
    virtual ~MovieOutput() = default;
    /// The tick clock, nanoseconds.
    virtual uint64_t nowNs() = 0;
    /// Drains the pending events.
    virtual MovieInput pollInput() = 0;
    /// Audio device calls; made only when the loop was given an audio format.
    virtual MovieAudioPosition audioPosition() = 0;
    virtual void queueAudio(std::span<const float> samples) = 0;
    virtual void resumeAudio() = 0;
    /// Uploads a frame's pixels into the video picture.
    virtual void uploadFrame(const MovieDecoder::Frame& frame) = 0;
    /// Draws the video picture and the two subtitle lines (either may be empty).
    virtual void draw(std::string_view older, std::string_view newer) = 0;
    /// Writes the drawn picture where the options ask; throws on failure.
    virtual void screenshot() = 0;
    /// Shows the drawn picture.
    virtual void present() = 0;
};

/// The audio device the loop feeds and reads its clock from.
struct MovieAudioFormat {
    int32_t channels = 0;   ///< interleaved channels, at least 1
    int32_t sampleRate = 0; ///< Hz, at least 1
};

/// What the loop is given.
struct MovieLoopSetup {
    double fps = 0.0;                        ///< the movie's rate; 0 or less = 30 for the frame duration
    std::optional<MovieAudioFormat> audio;   ///< the opened device; none = silent, wall clock
    int32_t stopAfterFrames = 0;             ///< 0 or less = no limit
    bool screenshot = false;                 ///< call screenshot() at the frame limit
    bool skipOnInput = false;
    std::span<const SubtitleCue> cues;
};

/// Plays the frames of `source` on `output` until the end, the frame
/// limit or a skip. The first frame is shown at once; the clock starts when
/// it has been presented (the sound is resumed then). The clock is the
/// audio played so far, (frames fed - frames queued) / rate - what the
/// device took and has not played yet, while there is audio and it has not
/// run out at the end of the file, else the wall clock (carried on from the
/// audio position). Later frames are shown when the clock reaches them, a
/// frame whose successor is also due being dropped; at most one is shown
/// per pass. The movie ends when the file is exhausted, nothing is queued,
/// the audio clock is not in use and the clock has passed the last shown
/// frame by one frame duration. Never sleeps: pacing is the output's
/// present(). Throws what the source and the output throw.
MoviePlayStats runMovieLoop(MovieFrameSource& source, MovieOutput& output, const MovieLoopSetup& setup);

/// Drift statistics of shown frames: (presentation time, drift) pairs in
/// seconds, in showing order, into `stats` (lastFrameSeconds and the four
/// drift figures; 0 when there are none).
struct DriftSample {
    double seconds = 0.0;
    double drift = 0.0;
};
void fillDriftStats(std::span<const DriftSample> samples, MoviePlayStats& stats);

} // namespace qz::app
