#include "game/combat/ObjectFields.h"

#include "formats/SectionString.h"

#include <bit>
#include <limits>

namespace qz::game {

namespace {

/// The `width` bytes at `offset`, or null when they do not fit.
const uint8_t* at(const vrx::Drm::Section& section, uint64_t offset, size_t width) {
    if (offset > section.data.size || section.data.size - offset < width) return nullptr;
    return section.data.data + offset;
}

} // namespace

std::optional<uint8_t> fieldU8(const vrx::Drm::Section& section, uint64_t offset) {
    const uint8_t* p = at(section, offset, 1);
    return p ? std::optional<uint8_t>(*p) : std::nullopt;
}

std::optional<int8_t> fieldI8(const vrx::Drm::Section& section, uint64_t offset) {
    const std::optional<uint8_t> v = fieldU8(section, offset);
    return v ? std::optional<int8_t>(int8_t(*v)) : std::nullopt;
}

std::optional<uint16_t> fieldU16(const vrx::Drm::Section& section, uint64_t offset) {
    const uint8_t* p = at(section, offset, 2);
    return p ? std::optional<uint16_t>(vrx::loadU16(p)) : std::nullopt;
}

std::optional<int16_t> fieldI16(const vrx::Drm::Section& section, uint64_t offset) {
    const std::optional<uint16_t> v = fieldU16(section, offset);
    return v ? std::optional<int16_t>(int16_t(*v)) : std::nullopt;
}

std::optional<uint32_t> fieldU32(const vrx::Drm::Section& section, uint64_t offset) {
    const uint8_t* p = at(section, offset, 4);
    return p ? std::optional<uint32_t>(vrx::loadU32(p)) : std::nullopt;
}

std::optional<int32_t> fieldI32(const vrx::Drm::Section& section, uint64_t offset) {
    const std::optional<uint32_t> v = fieldU32(section, offset);
    return v ? std::optional<int32_t>(int32_t(*v)) : std::nullopt;
}

std::optional<float> fieldF32(const vrx::Drm::Section& section, uint64_t offset) {
    const std::optional<uint32_t> v = fieldU32(section, offset);
    return v ? std::optional<float>(std::bit_cast<float>(*v)) : std::nullopt;
}

std::string fieldText(const vrx::Drm& drm, uint32_t section, uint32_t offset) {
    if (section >= drm.sections.size() || offset >= drm.sections[section].data.size) return {};
    return formats::readSectionString(drm, section, offset);
}

SectionFields::SectionFields(const vrx::Drm& drm, unsigned section, uint64_t base)
    : drm_(&drm), section_(section), base_(base),
      pointers_(std::make_shared<const std::unordered_map<uint32_t, vrx::Pointer>>(drm.relocations(section))) {}

SectionFields SectionFields::at(uint64_t base) const {
    SectionFields view = *this;
    view.base_ = base;
    return view;
}

std::optional<vrx::Pointer> SectionFields::pointer(uint64_t k) const {
    const uint64_t slot = base_ + k;
    if (slot > std::numeric_limits<uint32_t>::max()) return std::nullopt;
    const auto found = pointers_->find(uint32_t(slot));
    if (found == pointers_->end()) return std::nullopt;
    return found->second;
}

std::optional<uint32_t> SectionFields::samePointer(uint64_t k) const {
    const std::optional<vrx::Pointer> p = pointer(k);
    if (!p || p->section != section_) return std::nullopt;
    return p->offset;
}

} // namespace qz::game
