#include "formats/ObjectBase.h"

#include "formats/SectionReader.h"
#include "formats/SectionRefs.h"
#include "vrx/FormatError.h"

#include <algorithm>
#include <cstring>
#include <limits>

namespace qz::formats {

namespace {

constexpr uint32_t kFlagsOffset = 0;
constexpr uint32_t kAnimCountOffset = 84;
constexpr uint32_t kAnimListSlot = 88;
constexpr uint32_t kModelCountOffset = 160;
constexpr uint32_t kModelListSlot = 164;
constexpr uint32_t kAnimRecordSize = 12;
constexpr uint32_t kAnimNameSlot = 8;
constexpr uint32_t kModelResourceOffset = 100;
constexpr uint32_t kMaxAnimations = 65535;

/// The render-resource id of the model DTP named at `offset` of `list`, or 0.
uint32_t modelResourceId(const vrx::Drm& drm, const vrx::Drm::Section& list, uint64_t offset) {
    const std::optional<uint32_t> dtpId = referencedId(list, offset, vrx::section::kDtpData);
    if (!dtpId) return 0;
    const std::optional<unsigned> model = findSection(drm, vrx::section::kDtpData, *dtpId);
    if (!model) return 0;
    const vrx::Drm::Section& dtp = drm.sections[*model];
    if (dtp.resourceRefType(kModelResourceOffset) != vrx::section::kRenderResource) return 0;
    if (!vrx::fits(dtp.data.size, kModelResourceOffset, 4)) return 0;
    return vrx::loadU32(dtp.data.data + kModelResourceOffset);
}

/// The NUL-terminated text at `offset` of `data`, cut at the data's end.
std::string textAt(vrx::ByteView data, uint32_t offset) {
    if (offset >= data.size) return {};
    const char* begin = reinterpret_cast<const char*>(data.data + offset);
    const size_t available = data.size - offset;
    const void* nul = std::memchr(begin, 0, available);
    return std::string(begin, nul ? static_cast<const char*>(nul) - begin : available);
}

/// The animation record at `offset` of `dtp`.
AnimRef animationRecord(const vrx::Drm::Section& dtp, uint64_t offset) {
    AnimRef anim;
    anim.id = static_cast<int16_t>(dtp.data.readU16(static_cast<size_t>(offset)));
    const uint64_t nameSlot = offset + kAnimNameSlot;
    if (nameSlot <= std::numeric_limits<uint32_t>::max())
        if (const std::optional<uint32_t> name = dtp.localPointer(static_cast<uint32_t>(nameSlot)))
            anim.name = textAt(dtp.data, *name);
    return anim;
}

} // namespace

std::optional<unsigned> objectBaseSection(const vrx::Drm& drm) {
    const auto object = std::find_if(drm.sections.begin(), drm.sections.end(),
                                     [](const vrx::Drm::Section& s) { return s.type == vrx::section::kObject; });
    if (object == drm.sections.end()) return std::nullopt;
    if (const std::optional<uint32_t> id = referencedId(*object, 0, vrx::section::kDtpData))
        if (const std::optional<unsigned> base = findSection(drm, vrx::section::kDtpData, *id)) return base;
    throw vrx::FormatError("object section without its ObjectBase DTP");
}

uint32_t objectBaseFlags(const vrx::Drm& drm) {
    const std::optional<unsigned> base = objectBaseSection(drm);
    if (!base) return 0;
    return SectionReader::make(drm, *base).readU32(kFlagsOffset);
}

std::vector<uint32_t> objectModelIds(const vrx::Drm& drm) {
    const std::optional<unsigned> base = objectBaseSection(drm);
    if (!base) return {};
    const SectionReader reader = SectionReader::make(drm, *base);
    const uint16_t count = reader.readU16(kModelCountOffset);
    if (count == 0) return {};
    const vrx::Pointer list = reader.pointer(kModelListSlot, "Object model list");
    const vrx::Drm::Section& listSection = drm.sections.at(list.section);

    std::vector<uint32_t> ids;
    ids.reserve(count);
    for (uint32_t j = 0; j < count; ++j) ids.push_back(modelResourceId(drm, listSection, uint64_t(list.offset) + 4 * j));
    return ids;
}

std::vector<AnimRef> objectAnimations(const vrx::Drm& drm) {
    const auto object = std::find_if(drm.sections.begin(), drm.sections.end(), [](const vrx::Drm::Section& s) {
        return s.type == vrx::section::kObject && s.idRefType(0) == vrx::section::kDtpData && s.data.size > 3;
    });
    if (object == drm.sections.end()) return {};
    const std::optional<unsigned> base = findSection(drm, vrx::section::kDtpData, object->data.readU32(0));
    if (!base) return {};
    const vrx::Drm::Section& dtp = drm.sections[*base];

    if (!vrx::fits(dtp.data.size, kAnimCountOffset, 4)) return {};
    const uint32_t count = vrx::loadU32(dtp.data.data + kAnimCountOffset);
    const std::optional<uint32_t> first = dtp.localPointer(kAnimListSlot);
    if (count == 0 || count > kMaxAnimations || !first) return {};

    std::vector<AnimRef> animations;
    for (uint32_t k = 0; k < count; ++k) animations.push_back(animationRecord(dtp, *first + uint64_t(kAnimRecordSize) * k));
    return animations;
}

} // namespace qz::formats
