#include "game/world/unit/IntroRecords.h"

namespace qz::game {

std::optional<vrx::ByteView> introRecord(const vrx::Drm& unit, const formats::Intro& intro, uint32_t bytes) {
    if (!intro.dtp || intro.dtp->section >= unit.sections.size()) return std::nullopt;
    const vrx::ByteView data = unit.sections[intro.dtp->section].data;
    if (data.size < uint64_t(intro.dtp->offset) + bytes) return std::nullopt;
    return vrx::ByteView{data.data + intro.dtp->offset, bytes};
}

int16_t rewardIdOf(const vrx::Drm& unit, const formats::Intro& intro) {
    const std::optional<vrx::ByteView> record = introRecord(unit, intro, 52);
    if (!record) return 0;
    const uint32_t v = record->readU32(48);
    return v <= 2047 ? int16_t(v) : int16_t(0);
}

std::optional<unsigned> scriptSection(const vrx::Drm& file, uint32_t id) {
    for (unsigned i = 0; i < file.sections.size(); ++i)
        if (file.sections[i].type == vrx::section::kScript && file.sections[i].id == id) return i;
    return std::nullopt;
}

} // namespace qz::game
