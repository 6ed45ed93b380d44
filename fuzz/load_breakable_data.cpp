// Breakable data: every object file either is not breakable, gives a
// record whose pieces, conditions and stage indices hold together, or is
// refused with a FormatError: the breakable reader's own ("breakable: ..."),
// or that of the readers it calls on the file (the ObjectBase lookup, the
// relocations and the piece models' physics loader).
#include "Check.h"
#include "DrmInput.h"
#include "game/world/objects/breakables/BreakableData.h"
#include "vrx/FormatError.h"

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace {

#define require(holds) qz::fuzz::checkThat(holds, #holds)

void check(const qz::game::BreakableData& d) {
    require(d.pieces.size() <= 28);
    require(d.conditions.size() <= 64);
    require(d.stages.size() <= d.conditions.size());
    for (const auto& c : d.conditions) {
        require(c.stage >= -1 && c.stage < int32_t(d.stages.size()));
        require(c.damageTypes.size() <= 32);
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::optional<qz::vrx::Drm> parsed = qz::fuzz::parseDrmInput(data, size);
    if (!parsed) return 0;
    try {
        if (const std::optional<qz::game::BreakableData> d = qz::game::loadBreakableData(*parsed)) check(*d);
    } catch (const qz::vrx::FormatError& e) {
        require(!std::string_view(e.what()).empty());
    }
    return 0;
}
