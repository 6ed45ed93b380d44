#include "cine/GlobalAnimInfo.h"

#include "formats/Light.h"
#include "formats/ObjectBase.h"
#include "vrx/BigfileSet.h"
#include "vrx/ByteView.h"
#include "vrx/Drm.h"

namespace qz::app {
namespace {

constexpr const char* kFileName = "pc-w\\globalaniminfo.drm";
constexpr uint32_t kRecordSlot = 200;
constexpr uint64_t kLightIds = 20;
constexpr uint64_t kFilterId = 104;

bool names(uint32_t id) { return id != 0 && id != 0xFFFFFFFFu; }

} // namespace

GlobalAnimInfo::GlobalAnimInfo(const vrx::BigfileSet& archives) {
    std::optional<std::vector<uint8_t>> bytes = archives.read(kFileName);
    if (!bytes) return;
    *this = GlobalAnimInfo(vrx::parseDrm(std::move(*bytes)));
}

GlobalAnimInfo::GlobalAnimInfo(const vrx::Drm& file) {
    const std::optional<unsigned> base = formats::objectBaseSection(file);
    if (!base) return;
    const auto pointers = file.relocations(*base);
    const auto record = pointers.find(kRecordSlot);
    if (record == pointers.end()) return;
    const vrx::Drm::Section& section = file.sections[record->second.section];
    const uint64_t g = record->second.offset;
    const uint64_t size = section.data.size;

    for (uint64_t k = 0; k < kLightCount; ++k) {
        if (size < g + kLightIds + 4 + 4 * k) break;
        const uint32_t id = vrx::loadU32(section.data.data + g + kLightIds + 4 * k);
        if (!names(id)) continue;
        for (unsigned s = 0; s < file.sections.size(); ++s)
            if (file.sections[s].type == vrx::section::kDtpData && file.sections[s].id == id)
                lights[k] = formats::parseLight(file, s);
    }
    if (size >= g + kFilterId + 4) {
        const uint32_t id = vrx::loadU32(section.data.data + g + kFilterId);
        if (names(id)) filter = fx::loadFilterResource(file, id);
    }
}

} // namespace qz::app
