#pragma once

// What a caller asks of a movie's playback and what it gets back.

#include "cine/MovieSubtitles.h"

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace qz::app {

struct UiResources;

/// The playback request.
struct MoviePlayOptions {
    int32_t audioTrackId = -1;        ///< stream id of the audio track; -1 = none (MovieDecoder)
    int32_t stopAfterFrames = 0;      ///< stop once this many frames were shown; 0 or less = no limit
    std::filesystem::path screenshot; ///< when set, the frame at the limit is written there as PPM (P6)
    std::vector<SubtitleCue> cues;    ///< in the order they are shown
    const UiResources* ui = nullptr;  ///< the game font; null draws the subtitles in the 8 x 8 debug font
    bool skipOnInput = false;         ///< a key, mouse button or gamepad button press ends the movie
};

/// The playback's outcome. Every figure is 0 when no frame was shown. The
/// drift of a shown frame is its presentation time minus the clock when it
/// was shown.
struct MoviePlayStats {
    int32_t framesShown = 0;    ///< frames uploaded and drawn
    int32_t framesDropped = 0;  ///< frames decoded but passed over because a later one was due
    bool skipped = false;       ///< ended by the user (input, quit or window close)
    bool withAudio = false;     ///< an audio device was opened; the clock was the played audio
    double lastFrameSeconds = 0.0;   ///< presentation time of the last frame shown
    double meanAbsDriftMs = 0.0;     ///< mean absolute drift of the shown frames, ms
    double maxAbsDriftMs = 0.0;      ///< largest absolute drift, ms
    double firstSecondDriftMs = 0.0; ///< mean signed drift of the frames before 1 s; 0 when none
    double lastSecondDriftMs = 0.0;  ///< mean signed drift of the frames after lastFrameSeconds - 1 s; 0 when none
    std::vector<std::string> decoderMessages; ///< FFmpeg's warnings and errors about the movie, in order
    std::string decodeFailure; ///< the first loss of data while decoding (MovieDecoder::failure); empty when none
};

} // namespace qz::app
