// Fuzzes the bend type reader on one object file (the input,
// "pc-w\bend_fuzz.drm" in a private bigfile.000): it may not throw for bad
// data, every bend record keeps its invariants, and a second request gives
// the cached pointer.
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
    testkit::writeArchive(dir / "bigfile.000", {{"pc-w\\bend_fuzz.drm", std::vector<uint8_t>(data, data + size)}});
    const vrx::BigfileSet archives(dir.path(), 1);
    game::ObjectCaches caches;
    const auto type = game::loadBendType(caches, archives, "bend_fuzz");
    check(game::loadBendType(caches, archives, "bend_fuzz") == type);
    if (type) {
        check(!type->records.empty() && type->records.size() <= 64);
        for (const game::BendType::BendRecord& r : type->records) {
            check(r.params[0] != 0.0f && r.segment < type->segmentCount);
            for (int a = 0; a < 3; ++a) check(!(r.boundsMin[a] > 10000.0f) && !(r.boundsMax[a] < -10000.0f));
        }
    }
    return 0;
}
