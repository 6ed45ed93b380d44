#include "importer/DrmProbe.h"

#include "importer/Text.h"
#include "vrx/ByteView.h"
#include "vrx/Drm.h"
#include "vrx/FormatError.h"

namespace qz::importer {

uint64_t probeDrmHeader(std::span<const uint8_t> bytes, DrmSummary& summary) {
    constexpr uint64_t kHeader = 24;
    constexpr uint64_t kSectionRecord = 20;
    if (bytes.size() < kHeader) return kHeader;
    const uint8_t* b = bytes.data();
    const uint32_t version = vrx::loadU32(b);
    if (version != 19) throw vrx::FormatError("DRM version " + std::to_string(version));
    summary.version = version;
    summary.objectDependencyBytes = vrx::loadU32(b + 4);
    summary.unitDependencyBytes = vrx::loadU32(b + 8);
    summary.sectionCount = vrx::loadU32(b + 20);
    if (summary.sectionCount > kMaxProbeSections || summary.objectDependencyBytes > kMaxProbeDependencyBytes ||
        summary.unitDependencyBytes > kMaxProbeDependencyBytes)
        throw vrx::FormatError("implausible DRM header");

    const uint64_t table = kHeader + kSectionRecord * summary.sectionCount;
    const uint64_t needed = table + summary.objectDependencyBytes + summary.unitDependencyBytes;
    if (bytes.size() < needed) return needed;

    summary.sectionTypes.clear();
    for (uint64_t i = 0; i < summary.sectionCount; ++i)
        ++summary.sectionTypes[std::string(vrx::sectionTypeName(b[kHeader + kSectionRecord * i + 4]))];
    summary.objectDependencies = splitNul(bytes.subspan(table, summary.objectDependencyBytes));
    summary.unitDependencies =
        splitNul(bytes.subspan(table + summary.objectDependencyBytes, summary.unitDependencyBytes));
    return 0;
}

std::vector<uint8_t> unpackCdrm(std::span<const uint8_t> bytes) {
    if (!vrx::isCdrm(bytes)) throw vrx::FormatError("not a CDRM container");
    return vrx::unpackCdrm(bytes);
}

ValidatedDrm validateDrm(std::vector<uint8_t> bytes) {
    vrx::Drm drm = vrx::parseDrm(std::move(bytes));
    return ValidatedDrm{drm.version, uint32_t(drm.sections.size()), std::move(drm.bytes)};
}

} // namespace qz::importer
