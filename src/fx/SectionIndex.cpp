#include "fx/SectionIndex.h"

#include "formats/SectionRefs.h"
#include "fx/FileReads.h"

#include <limits>

namespace qz::fx {

SectionIndex::SectionIndex(const vrx::Drm& drm) {
    for (size_t i = 0; i < drm.sections.size(); ++i)
        first_.try_emplace({drm.sections[i].type, drm.sections[i].id}, static_cast<unsigned>(i));
}

std::optional<unsigned> SectionIndex::find(uint8_t type, uint32_t id) const {
    const auto it = first_.find({type, id});
    if (it == first_.end()) return std::nullopt;
    return it->second;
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
