#include "fx/SectionIndex.h"

#include "formats/SectionRefs.h"
#include "fx/FileReads.h"

#include <algorithm>
#include <limits>

namespace qz::fx {

SectionIndex::SectionIndex(const vrx::Drm& drm) {
    sorted_.reserve(drm.sections.size());
    for (size_t i = 0; i < drm.sections.size(); ++i)
        sorted_.emplace_back(drm.sections[i].type, drm.sections[i].id, static_cast<unsigned>(i));
    std::sort(sorted_.begin(), sorted_.end());
}

std::optional<unsigned> SectionIndex::find(uint8_t type, uint32_t id) const {
    const auto it = std::lower_bound(sorted_.begin(), sorted_.end(), std::make_tuple(type, id, 0u));
    if (it == sorted_.end() || std::get<0>(*it) != type || std::get<1>(*it) != id) return std::nullopt;
    return std::get<2>(*it);
}

int sectionOfIdRef(const vrx::Drm& drm, unsigned section, uint64_t offset) {
    const vrx::Drm::Section& s = drm.sections.at(section);
    // Reference slots are 32-bit offsets: a larger offset has none.
    if (offset > std::numeric_limits<uint32_t>::max()) return -1;
    if (s.idRefType(static_cast<uint32_t>(offset)) != vrx::section::kDtpData) return -1;
    const uint32_t id = detail::wholeU32(drm, {section, 0}, offset);
    const std::optional<unsigned> found = formats::findSection(drm, vrx::section::kDtpData, id);
    return found ? static_cast<int>(*found) : -1;
}

} // namespace qz::fx
