#include "formats/SectionRefs.h"

#include <algorithm>
#include <limits>

namespace qz::formats {

std::optional<unsigned> findSection(const vrx::Drm& drm, uint8_t type, uint32_t id) {
    for (size_t i = 0; i < drm.sections.size(); ++i)
        if (drm.sections[i].type == type && drm.sections[i].id == id) return static_cast<unsigned>(i);
    return std::nullopt;
}

std::optional<uint32_t> referencedId(const vrx::Drm::Section& section, uint64_t offset, uint8_t type) {
    // Slots are 32-bit offsets; a larger offset is clamped to a value that no
    // slot has (slots are multiples of 4) and then fails the bounds test.
    const uint32_t slot = static_cast<uint32_t>(std::min<uint64_t>(offset, std::numeric_limits<uint32_t>::max()));
    if (section.resourceRefType(slot) != type) return std::nullopt;
    if (!vrx::fits(section.data.size, offset, 4)) return std::nullopt;
    const uint32_t id = vrx::loadU32(section.data.data + offset);
    if (id == 0) return std::nullopt;
    return id;
}

} // namespace qz::formats
