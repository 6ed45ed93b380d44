#pragma once

#include "vrx/Drm.h"

#include <glm/vec3.hpp>

#include <bit>
#include <cstdint>

namespace qz::formats {

/// Lenient little-endian reads of one record: a value of w bytes at record
/// offset o takes the bytes of its section that lie inside the section's
/// data and zeros for the rest, so a value at or past the section's end
/// reads as 0. Offsets are 64-bit, so record arithmetic on 32-bit file
/// values never wraps. Used where a format reads fields without failing and
/// tests sizes only before it decodes arrays.
class ZeroFilled {
public:
    /// The record at `at`; throws std::out_of_range for a section the file
    /// does not have. The view must not outlive `drm`.
    ZeroFilled(const vrx::Drm& drm, vrx::Pointer at) : data_(drm.sections.at(at.section).data), base_(at.offset) {}

    uint8_t u8(uint64_t offset) const { return uint8_t(value(offset, 1)); }
    uint16_t u16(uint64_t offset) const { return uint16_t(value(offset, 2)); }
    uint32_t u32(uint64_t offset) const { return uint32_t(value(offset, 4)); }
    float f32(uint64_t offset) const { return std::bit_cast<float>(u32(offset)); }
    /// The floats at `offset`, + 4 and + 8.
    glm::vec3 vec3(uint64_t offset) const { return {f32(offset), f32(offset + 4), f32(offset + 8)}; }

    /// How many of `count` entries of `stride` bytes from the record's start
    /// begin inside the section; entries after them read as zeros only.
    uint64_t entriesInside(uint64_t count, uint64_t stride) const {
        if (base_ >= data_.size) return 0;
        const uint64_t inside = (data_.size - base_ + stride - 1) / stride;
        return count < inside ? count : inside;
    }

private:
    uint64_t value(uint64_t offset, unsigned width) const {
        const uint64_t at = base_ + offset;
        uint64_t v = 0;
        for (unsigned k = 0; k < width; ++k)
            if (at + k < data_.size) v |= uint64_t(data_.data[at + k]) << (8 * k);
        return v;
    }

    vrx::ByteView data_;
    uint64_t base_;
};

} // namespace qz::formats
