// Fuzzes the grapple object reader on one object file (the input,
// "pc-w\fuzz_grapple.drm" in a private bigfile.000): it may not throw for
// bad data, records the physics type whenever the models could be read, and
// a second request gives the cached pointer.
#include "Check.h"
#include "ScratchDirectory.h"
#include "game/world/unit/ObjectCaches.h"
#include "support/archive/Archive.h"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace {

using namespace qz;
using fuzz::check;

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const testkit::TempDir& dir = fuzz::scratchDirectory();
    testkit::writeArchive(dir / "bigfile.000", {{"pc-w\\fuzz_grapple.drm", std::vector<uint8_t>(data, data + size)}});
    const vrx::BigfileSet archives(dir.path(), 1);
    game::ObjectCaches caches;
    const auto object = game::loadGrappleObject(caches, archives, "fuzz_grapple");
    check(game::loadGrappleObject(caches, archives, "fuzz_grapple") == object);
    if (object) {
        check(object->drm != nullptr && object->model >= 0);
        check(caches.physicsTypeCache.contains("fuzz_grapple"));
        check(!(object->pullable && object->uberWithoutPull));
    }
    return 0;
}
