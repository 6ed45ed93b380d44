#pragma once

// The sample install's cinematic and movie files.

#include "support/sample/SampleInstall.h"

#include <cstdint>

namespace qz::testkit {

namespace sample {
/// A 45-frame cinematic in the sample unit: one area marker, the runner as
/// a 4-bone actor with one light, a camera, English and French subtitle
/// cues at frames 0 and 30 (a French one at 40), and a short sound; its
/// first cinematic packet holds the header, the frames are split over
/// three more packets between sound packets.
inline constexpr const char* kCineName = "sample_scene";
inline constexpr const char* kCine = "pc-w\\cinstream\\sample_scene.mul";
inline constexpr int kCineFrames = 45;
inline constexpr const char* kCineUnit = "sample_unit";
/// The global animation data: light entries 0 and 3, and a filter.
inline constexpr const char* kGlobalAnimInfo = "pc-w\\globalaniminfo.drm";
inline constexpr uint32_t kAnimLightIds[2] = {600, 601}; ///< entries 0 and 3
inline constexpr uint32_t kAnimFilterId = 610;
/// The subtitles of "intro.bik": two English cues, one French.
inline constexpr const char* kIntroMovie = "intro";
inline constexpr const char* kIntroSubtitles = "\\cr8\\local\\localization\\movies\\intro.sch";
} // namespace sample

/// Adds the cinematic stream, the global animation data and the movie
/// subtitles to `install`.
void addSampleCinematics(SampleInstall& install);

} // namespace qz::testkit
