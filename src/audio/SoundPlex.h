#pragma once

#include "audio/DspParams.h"
#include "audio/SoundNode.h"
#include "vrx/Drm.h"

#include <cstdint>
#include <map>
#include <optional>
#include <unordered_map>

namespace qz::audio {

/// The word at `at` of `drm`. Throws FormatError "soundplex: read past
/// section end" when it does not lie in its section, std::out_of_range for
/// a section index past the file's sections.
uint32_t readPlexU32(const vrx::Drm& drm, vrx::Pointer at);

/// The context of one parse: the file, the relocation maps of the sections
/// asked so far, and the number of records the parse may still read.
struct SoundPlexReader {
    /// Records (nodes, keys, entries, delay pairs) one parse may read. Trees
    /// that share sub-trees are copied once per path, so a few hundred bytes
    /// can describe billions of nodes; such a parse fails instead.
    static constexpr uint32_t kRecordBudget = 1u << 17;

    explicit SoundPlexReader(const vrx::Drm& file) : drm(file) {}

    /// The target recorded for the pointer slot, if any.
    std::optional<vrx::Pointer> pointerAt(vrx::Pointer slot);
    /// pointerAt, throwing "soundplex: missing pointer at section <s> +<offset>".
    vrx::Pointer requirePointer(vrx::Pointer slot);
    /// Takes `count` records from the budget; throws "soundplex: node budget
    /// exceeded" past it.
    void spend(uint64_t count);

    const vrx::Drm& drm;
    std::map<uint32_t, std::unordered_map<uint32_t, vrx::Pointer>> relocations;
    uint64_t budget = kRecordBudget;
};

/// Parses the node record at `node` (depth 0 for a root; at most 32).
SoundNode parseNode(SoundPlexReader& reader, vrx::Pointer node, int depth);
/// Parses a child list: a count and a slot to an array of node slots.
std::vector<SoundNode> parseChildList(SoundPlexReader& reader, vrx::Pointer list, int depth);
/// Reads a DSP block: the u16 type and the parameters behind its slot.
DspParams readDspParams(SoundPlexReader& reader, vrx::Pointer block);
/// A fresh reader over `drm` and parseNode at depth 0.
SoundNode parseSoundNode(const vrx::Drm& drm, vrx::Pointer node);

} // namespace qz::audio
