// Scripted weapons: the shooter's weapon data over damaged shooter,
// projectile and object-list bytes. The input is three parts, each led by
// its u16 length (a short input leaves the later parts empty); every input
// gives the World's cache either a record or an empty entry with at most one
// warning "tx_fuzz: <text>", and never a crash.
#include "Check.h"
#include "ScratchDirectory.h"
#include "formats/ObjectList.h"
#include "game/world/World.h"
#include "game/world/combat/ShotStep.h"
#include "support/archive/Archive.h"

#include <memory>
#include <string>
#include <vector>

namespace {

#define require(holds) qz::fuzz::checkThat(holds, #holds)

std::vector<uint8_t> part(const uint8_t*& data, size_t& size) {
    if (size < 2) {
        size = 0;
        return {};
    }
    const size_t n = std::min<size_t>(size_t(data[0]) | size_t(data[1]) << 8, size - 2);
    std::vector<uint8_t> out(data + 2, data + 2 + n);
    data += 2 + n;
    size -= 2 + n;
    return out;
}

qz::game::World& world() {
    static const std::unique_ptr<qz::game::World> w = std::make_unique<qz::game::World>(
        qz::collision::CollisionMesh{}, nullptr, qz::game::Spawn{}, qz::game::PlayerTuning{});
    return *w;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::vector<qz::testkit::ArchiveRecord> files(3);
    files[0].name = "pc-w\\tx_fuzz.drm";
    files[1].name = "pc-w\\pr_fuzz.drm";
    files[2].name = qz::formats::kObjectListPath;
    for (qz::testkit::ArchiveRecord& f : files) f.data = part(data, size);
    const qz::testkit::TempDir& dir = qz::fuzz::scratchDirectory();
    qz::testkit::writeArchive(dir / "bigfile.000", files);
    const qz::vrx::BigfileSet set(dir.path(), 1);

    qz::game::World& w = world();
    w.script().loadPlayerScript(&set);
    w.combat().shooterWeapons().clear();
    w.outbox().takeMessages();
    const qz::game::ShooterWeapon* weapon = w.combat().shooterWeapon("tx_fuzz", w.combatView(), w.combatHost());
    require(w.combat().shooterWeapons().size() == 1);
    if (weapon) {
        require(w.outbox().messages().empty());
        require(weapon->speed > 0.0f && weapon->blast.radius > 0.0f && weapon->lifetime > 0.0f);
        require(weapon->objectName == "tx_fuzz" && !weapon->projectileName.empty());
    } else {
        require(w.outbox().messages().size() <= 1);
        if (!w.outbox().messages().empty()) require(w.outbox().messages()[0].rfind("tx_fuzz: ", 0) == 0);
    }
    require(w.combat().shooterWeapon("tx_fuzz", w.combatView(), w.combatHost()) == weapon); // cached
    w.script().loadPlayerScript(nullptr);
    return 0;
}
