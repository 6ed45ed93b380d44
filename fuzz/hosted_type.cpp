// Hosted object types over a damaged object file ("pc-w\hx_fuzz.drm"):
// relocations, animation counts and cut event sections. Every input gives
// the World's cache one entry, a type or a null with at most one warning
// "hx_fuzz: <text>", the same answer when asked again, and never a crash.
#include "Check.h"
#include "ScratchDirectory.h"
#include "game/anim/AnimLibrary.h"
#include "game/world/World.h"
#include "support/archive/Archive.h"

#include <memory>
#include <string>
#include <vector>

namespace {

#define require(holds) qz::fuzz::checkThat(holds, #holds)

struct Fixture {
    qz::game::AnimLibrary library;
    std::unique_ptr<qz::game::World> world = std::make_unique<qz::game::World>(
        qz::collision::CollisionMesh{}, &library, qz::game::Spawn{}, qz::game::PlayerTuning{});
    Fixture() { world->setClipLibrary(&library); }
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::vector<qz::testkit::ArchiveRecord> files(1);
    files[0].name = "pc-w\\hx_fuzz.drm";
    files[0].data.assign(data, data + size);
    const qz::testkit::TempDir& dir = qz::fuzz::scratchDirectory();
    qz::testkit::writeArchive(dir / "bigfile.000", files);
    const qz::vrx::BigfileSet set(dir.path(), 1);

    static Fixture f;
    qz::game::World& w = *f.world;
    w.script().loadPlayerScript(&set);
    w.combat().hostedTypes().clear();
    w.bodies().models().clearObjectPhysics();
    w.outbox().takeMessages();
    f.library.clips.clear();
    const qz::game::HostedType* type = w.hostedType("hx_fuzz");
    require(w.combat().hostedTypes().size() == 1);
    if (type) {
        require(type->holdRadius >= 10.0f || type->holdRadius == 20.0f);
        for (const auto& [role, clip] : type->roles) require(role.rfind("hosted_", 0) == 0 && clip.rfind("hosted:", 0) == 0);
    }
    const size_t warnings = w.outbox().messages().size();
    for (const std::string& m : w.outbox().messages()) require(m.rfind("hx_fuzz: ", 0) == 0);
    require(warnings <= 2); // the type's read and the physics model's
    require(w.hostedType("hx_fuzz") == type); // cached, also a null
    require(w.outbox().messages().size() == warnings);
    w.script().loadPlayerScript(nullptr);
    return 0;
}
