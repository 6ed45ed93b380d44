#pragma once

#include "audio/DspParams.h"
#include "vrx/Drm.h"

#include <cstdint>
#include <vector>

namespace qz::audio {

/// One global sound category: its parent and its effect.
struct SoundCategory {
    int32_t parent = -1; ///< index of the parent category; negative = none
    DspParams effect;    ///< type 0 = none
};

/// The sound categories of the global sound data (`pc-w\globalsoundinfo.drm`):
/// the first dtpdata section with a relocated pointer at offset 200 gives the
/// header H; H + 4 holds the count (at most 1024), H + 8 a pointer to the
/// 132-byte records, each with its parent at +104 and its DSP block at +124.
/// Throws FormatError "globalsoundinfo: no object data", "globalsoundinfo:
/// category count" or the sound-plex reader's errors.
std::vector<SoundCategory> readSoundCategories(const vrx::Drm& drm);

} // namespace qz::audio
