#pragma once

#include "vrx/Drm.h"

#include <cstdint>
#include <unordered_map>

namespace qz::formats {

/// Typed, bounded reads over the data of one section, with the section's
/// pointer map. Reads are little-endian at any alignment and throw FormatError
/// "section <index>: read past end at <offset>"; a missing pointer throws
/// "no relocated pointer for <what>".
struct SectionReader {
    /// Builds the reader with the section's pointer map (Drm::relocations).
    static SectionReader make(const vrx::Drm& drm, unsigned section);

    const vrx::Drm* drm = nullptr; ///< must outlive the reader
    unsigned section = 0;          ///< a valid index into drm->sections
    std::unordered_map<uint32_t, vrx::Pointer> pointers; ///< slot offset to target

    uint8_t readU8(size_t offset) const;
    uint16_t readU16(size_t offset) const;
    int16_t readI16(size_t offset) const;
    uint32_t readU32(size_t offset) const;
    int32_t readI32(size_t offset) const;
    float readF32(size_t offset) const;

    /// The pointer recorded for `slot`; `what` names the expected target.
    vrx::Pointer pointer(uint32_t slot, const char* what) const;

    const vrx::Drm::Section& data() const { return drm->sections[section]; }

private:
    const uint8_t* at(size_t offset, size_t width) const;
};

} // namespace qz::formats
