#pragma once

#include "audio/DspParams.h"
#include "audio/SoundNode.h"
#include "audio/SoundTable.h"
#include "vrx/Drm.h"

#include <cstddef>
#include <cstdio>
#include <map>
#include <ostream>
#include <string>

namespace qz::tools::audio {

/// Feature texts counted over an install, in byte-wise order.
using FeatureCounts = std::map<std::string, size_t>;

/// A feature text formatted as printf would into a 64-byte buffer: at most
/// 63 characters are kept.
template <typename... Args>
std::string featureText(const char* format, Args... args) {
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, format, args...);
    return buffer;
}

/// Counts the node's type, an Assignment's category, an Effect's DSP type
/// and parameters and an Oscillator's settings, then its children's.
void describePlexNode(FeatureCounts& features, const qz::audio::SoundNode& node);

/// The effect of the first Effect node in pre-order, or null.
const qz::audio::DspParams* findEffectNode(const qz::audio::SoundNode& node);

/// For each dtpdata section of `drm`, in section order, whose tree (from
/// `table`) holds an Effect node: "DTP <id>: Effect DSP type <t> params
/// <p0> <p1> <p2>".
void listEffectDtps(const vrx::Drm& drm, qz::audio::SoundTable& table, std::ostream& out);

} // namespace qz::tools::audio
