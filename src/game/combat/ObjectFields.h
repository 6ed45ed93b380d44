#pragma once

#include "vrx/Drm.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>

namespace qz::game {

/// Reads of game object records that treat a value reaching past the end of
/// its section as absent instead of an error. Offsets are 64-bit so that
/// record + field sums never wrap. Little-endian, any alignment.
std::optional<uint8_t> fieldU8(const vrx::Drm::Section& section, uint64_t offset);
std::optional<int8_t> fieldI8(const vrx::Drm::Section& section, uint64_t offset);
std::optional<uint16_t> fieldU16(const vrx::Drm::Section& section, uint64_t offset);
std::optional<int16_t> fieldI16(const vrx::Drm::Section& section, uint64_t offset);
std::optional<uint32_t> fieldU32(const vrx::Drm::Section& section, uint64_t offset);
std::optional<int32_t> fieldI32(const vrx::Drm::Section& section, uint64_t offset);
std::optional<float> fieldF32(const vrx::Drm::Section& section, uint64_t offset);

/// The text a name pointer leads to: the bytes of section `section` from
/// `offset` up to the first NUL or the section's end; empty for an offset at
/// or past the end.
std::string fieldText(const vrx::Drm& drm, uint32_t section, uint32_t offset);

/// Bounded field reads at offsets from a base point of one section, with
/// that section's pointer map (built once and shared by the views that at()
/// makes). A field reaching past the section's end is absent.
class SectionFields {
public:
    SectionFields(const vrx::Drm& drm, unsigned section, uint64_t base = 0);

    /// The same section viewed from another base offset.
    SectionFields at(uint64_t base) const;

    std::optional<uint8_t> u8(uint64_t k) const { return fieldU8(section(), base_ + k); }
    std::optional<int8_t> i8(uint64_t k) const { return fieldI8(section(), base_ + k); }
    std::optional<uint16_t> u16(uint64_t k) const { return fieldU16(section(), base_ + k); }
    std::optional<int16_t> i16(uint64_t k) const { return fieldI16(section(), base_ + k); }
    std::optional<uint32_t> u32(uint64_t k) const { return fieldU32(section(), base_ + k); }
    std::optional<int32_t> i32(uint64_t k) const { return fieldI32(section(), base_ + k); }
    std::optional<float> f32(uint64_t k) const { return fieldF32(section(), base_ + k); }

    /// The relocated pointer of the slot at base + k, into any section.
    std::optional<vrx::Pointer> pointer(uint64_t k) const;
    /// The target offset of the slot's pointer when it points into this same
    /// section; a pointer elsewhere counts as absent.
    std::optional<uint32_t> samePointer(uint64_t k) const;

    const vrx::Drm::Section& section() const { return drm_->sections[section_]; }
    unsigned sectionIndex() const { return section_; }
    uint64_t base() const { return base_; }

private:
    const vrx::Drm* drm_;
    unsigned section_;
    uint64_t base_;
    std::shared_ptr<const std::unordered_map<uint32_t, vrx::Pointer>> pointers_;
};

} // namespace qz::game
