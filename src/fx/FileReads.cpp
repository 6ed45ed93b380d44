#include "fx/FileReads.h"

#include "formats/SectionString.h"
#include "formats/level/UnitReads.h"

#include <algorithm>

namespace qz::fx::detail {

namespace {
constexpr uint32_t kMaxListIds = 256;
} // namespace

std::optional<unsigned> FileReads::find(uint8_t type, uint32_t id) {
    if (!index_) index_.emplace(*drm_);
    return index_->find(type, id);
}

std::optional<vrx::Pointer> FileReads::pointer(unsigned section, uint64_t slot) {
    return formats::optionalPointer(readers_.emplace(section), slot);
}

std::vector<uint32_t> FileReads::idList(unsigned section, uint64_t slot) {
    const std::optional<vrx::Pointer> list = pointer(section, slot);
    if (!list || !recordFits(*drm_, *list, 0, 4)) return {};
    const formats::ZeroFilled r = fieldsAt(*drm_, *list);
    const uint32_t count = std::min(r.u32(0), kMaxListIds);
    std::vector<uint32_t> ids(count);
    // Whole ids in the section are loaded directly; the rest read as the
    // bounded reads do (bytes inside, zeros past the end).
    const vrx::ByteView data = drm_->sections[list->section].data;
    const uint64_t first = uint64_t(list->offset) + 4;
    const uint64_t whole = first <= data.size ? std::min<uint64_t>(count, (data.size - first) / 4) : 0;
    for (uint64_t k = 0; k < whole; ++k) ids[k] = vrx::loadU32(data.data + first + 4 * k);
    for (uint64_t k = whole; k < count; ++k) ids[k] = r.u32(4 + 4 * k);
    return ids;
}

const MaterialInfo& FileReads::material(uint32_t id) {
    if (const auto it = materials_.find(id); it != materials_.end()) return it->second;
    return materials_.emplace(id, materialInfoAt(*drm_, find(vrx::section::kMaterial, id), id)).first->second;
}

std::string textAt(const vrx::Drm& drm, vrx::Pointer at) {
    if (at.offset >= sectionSize(drm, at.section)) return {};
    return formats::readSectionString(drm, at.section, at.offset);
}

} // namespace qz::fx::detail
