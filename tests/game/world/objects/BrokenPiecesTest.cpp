// The pieces of the sample plank once it shatters over its pit: they fall
// and come to rest on the pit's floor, wherever the unit is placed.
#include "game/world/World.h"
#include "game/anim/AnimLibrary.h"
#include "game/world/unit/LoadUnit.h"

#include "support/archive/Archive.h"
#include "support/level/SamplePortables.h"
#include "support/sample/SampleInstall.h"
#include "support/sample/SampleObjects.h"
#include "vrx/BigfileSet.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace qz::game {
namespace {

namespace s = testkit::sample;

/// The physics key of piece `index` of breakable `uid`.
int pieceKey(int uid, int index) { return ~(uid * 64 + index); }

TEST(BrokenPieces, ThePlanksPiecesComeToRestOnThePitsFloor) {
    testkit::TempDir dir;
    testkit::writeInstall(dir.path(), testkit::makeSampleInstall());
    const vrx::BigfileSet bigfiles(dir.path(), 1);
    static const AnimLibrary library;
    // Loaded as the first unit (at the world's origin) and streamed in from
    // the range (at its offset from it).
    for (const char* start : {"sample_objects", "sample_range"}) {
        SCOPED_TRACE(start);
        ObjectCaches caches;
        const auto world = makeWorld([&](const std::string& n) { return loadUnit(caches, bigfiles, n); }, start,
                                     library, Spawn{});
        world->script().loadPlayerScript(&bigfiles); // the objects' files are read from the archives
        world->streamUnits(0, false);
        world->applyUnitTransitions(true);
        std::optional<glm::vec3> offset;
        for (const LoadedUnit& u : world->units().loaded())
            if (u.name == "sample_objects") offset = u.offset;
        ASSERT_TRUE(offset);
        world->tick({}); // the breakables of the loaded units are found
        ASSERT_TRUE(world->breakables().instances().contains(s::kPlankUid));
        world->breakables().shatterBreakable(s::kPlankUid, world->breakableView(), world->breakableHost());
        for (int i = 0; i < 180; ++i) world->tick({}); // 3 s
        const float floor = -s::kPitDepth;
        for (int piece = 0; piece < 2; ++piece) {
            SCOPED_TRACE(piece);
            const std::optional<glm::mat4> m = world->bodies().scene().bodyMatrix(pieceKey(s::kPlankUid, piece));
            ASSERT_TRUE(m);
            const glm::vec3 at(m->operator[](3));
            // At rest on the pit's floor or its rim (the pieces are a few
            // units thick), never through the floor, and where the plank was.
            EXPECT_GT(at.z, floor - 5.0f);
            EXPECT_LT(at.z, 60.0f);
            EXPECT_NEAR(at.x, offset->x + s::kPlankAt[0], testkit::plank::kLength);
            EXPECT_NEAR(at.y, offset->y + s::kPlankAt[1], testkit::plank::kWidth);
        }
    }
}

} // namespace
} // namespace qz::game
