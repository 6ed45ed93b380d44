// Fuzzes the cinematic end state on one stream (the input, served as
// "pc-w\cinstream\fuzz.mul" in a private bigfile.000) applied to a world
// with one unit: a stream that cannot be read adds exactly one
// "cinematic fuzz: ..." message and leaves the player where it was.
#include "Check.h"
#include "ScratchDirectory.h"
#include "game/world/World.h"
#include "support/archive/Archive.h"
#include "support/archive/ObjectData.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace {

using namespace qz;
using fuzz::check;

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const testkit::TempDir& dir = fuzz::scratchDirectory();
    const std::string list = testkit::writeObjectList({{1, "lamp"}});
    testkit::writeArchive(dir / "bigfile.000",
                          {{"\\cr8\\pc-w\\objectlist.txt", std::vector<uint8_t>(list.begin(), list.end())},
                           {"pc-w\\cinstream\\fuzz.mul", std::vector<uint8_t>(data, data + size)}});
    const vrx::BigfileSet archives(dir.path(), 1);
    game::World world(collision::CollisionMesh{}, nullptr, game::Spawn{}, game::PlayerTuning{});
    world.script().loadPlayerScript(&archives);
    game::LoadedUnit unit;
    unit.name = "u1";
    world.units().loadedForTest() = {unit};
    world.player().current.position = {1, 2, 3};
    const game::PlayerState before = world.player().current;
    world.applyCinematicEnd("fuzz");
    check(world.outbox().messages().size() <= 1);
    if (!world.outbox().messages().empty()) {
        check(world.outbox().messages()[0].rfind("cinematic fuzz: ", 0) == 0);
        check(world.player().current == before);
    }
    return 0;
}
