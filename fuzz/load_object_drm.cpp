// Hosted objects: every section file is refused with FormatError or gives
// an object record whose readers (weapon record and clip events, inverse
// kinematics setup, melee and object tuning) return bounded results. The
// weapon reader runs over a fixed archive without the object list, so it
// stops after the weapon's own fields.
#include "Check.h"
#include "game/anim/IkSetup.h"
#include "game/anim/MeleeTuning.h"
#include "game/anim/ObjectTuning.h"
#include "game/anim/WeaponObject.h"
#include "support/archive/Archive.h"
#include "vrx/FormatError.h"

#include <memory>
#include <vector>

namespace {

#define require(holds) qz::fuzz::checkThat(holds, #holds)

/// An archive of one file that no reader here asks for.
const qz::vrx::BigfileSet& emptyArchive() {
    static const qz::testkit::TempDir dir;
    static const std::unique_ptr<qz::vrx::BigfileSet> set = [] {
        qz::testkit::ArchiveRecord r;
        r.name = "pc-w\\unused.drm";
        r.data = {0};
        qz::testkit::writeArchive(dir / "bigfile.000", {r});
        return std::make_unique<qz::vrx::BigfileSet>(dir.path(), 1);
    }();
    return *set;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    try {
        std::optional<qz::game::ObjectRef> ref = qz::game::objectRecordOf(
            qz::vrx::parseDrm(std::vector<uint8_t>(data, data + size)));
        if (!ref) return 0;
        require(ref->record.section < ref->drm.sections.size());
        if (const auto ik = qz::game::ikSetupFrom(*ref)) require(!ik->chains.empty() && ik->chains.size() <= 256);
        for (const auto& [name, events] : qz::game::weaponClipEvents(*ref)) {
            require(!name.empty() && !events.empty());
            for (const auto& e : events) require(e.id >= 0 && e.id <= 255 && e.frame >= 0 && e.frame <= 0xFFFF);
        }
        (void)qz::game::meleeTuningFrom(*ref);
        if (const auto g = qz::game::grappleTuningFrom(*ref)) require(g->grappleSegments >= 1 && g->grappleSegments <= 8);
        (void)qz::game::playerObjectTuningFrom(*ref);
        (void)qz::game::generalBankTuningFrom(*ref);
        (void)qz::game::grenadeTuningFrom(*ref, *ref);
        require(!qz::game::weaponFromObject(emptyArchive(), {}, *ref, "wp_handgun", &*ref));
    } catch (const qz::vrx::FormatError&) {
    }
    return 0;
}
