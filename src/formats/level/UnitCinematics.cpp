#include "formats/level/UnitCinematics.h"

#include "vrx/FormatError.h"

#include <cstring>

namespace qz::formats {
namespace {

constexpr uint32_t kSettingsSlot = 112;
constexpr uint32_t kCountAt = 476;
constexpr uint32_t kTableAt = 648;
constexpr uint64_t kSettingsBytes = 652;

} // namespace

std::vector<std::string> unitCinematicNames(const vrx::Drm& unit) {
    std::vector<std::string> names;
    if (unit.sections.empty()) return names;
    const auto general = unit.relocations(0);
    const auto settings = general.find(kSettingsSlot);
    if (settings == general.end()) return names;
    const vrx::Pointer r = settings->second;
    const vrx::Drm::Section& rs = unit.sections[r.section];
    if (rs.data.size < uint64_t(r.offset) + kSettingsBytes) return names;

    const uint32_t count = rs.data.readU32(size_t(r.offset) + kCountAt);
    const auto settingsPointers = unit.relocations(r.section);
    const auto table = settingsPointers.find(r.offset + kTableAt);
    if (table == settingsPointers.end()) return names;
    const vrx::Pointer t = table->second;
    const auto tablePointers = t.section == r.section ? settingsPointers : unit.relocations(t.section);

    for (uint32_t i = 0; i < count; ++i) {
        const uint64_t slot = uint64_t(t.offset) + 4 * uint64_t(i);
        const auto entry = slot <= UINT32_MAX ? tablePointers.find(uint32_t(slot)) : tablePointers.end();
        if (entry == tablePointers.end())
            throw vrx::FormatError("cinematic table entry " + std::to_string(i) + " not relocated");
        const vrx::Drm::Section& ns = unit.sections[entry->second.section];
        const size_t at = entry->second.offset;
        if (at >= ns.data.size) throw vrx::FormatError("cinematic name out of range");
        const char* begin = reinterpret_cast<const char*>(ns.data.data) + at;
        const size_t length = strnlen(begin, ns.data.size - at);
        names.emplace_back(begin, length);
    }
    return names;
}

} // namespace qz::formats
