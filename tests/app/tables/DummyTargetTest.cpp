#include "app/tables/DummyTarget.h"

#include "game/scene/SceneFixtures.h"
#include "game/world/World.h"

#include <gtest/gtest.h>

namespace qz::game {
namespace {

TEST(DummyTarget, TakesDamageWithoutBoundOrReaction) {
    DummyTarget target;
    EXPECT_EQ(target.health(), 700.0f);
    EXPECT_EQ(target.faction(), 1);
    EXPECT_EQ(target.aimPoint(), glm::vec3(0.0f, 0.0f, 350.0f));
    DamageEvent hit;
    hit.amount = 1000.0f;
    target.applyDamage(hit);
    EXPECT_EQ(target.health(), -300.0f);
    EXPECT_EQ(target.hits, 1);
    hit.amount = 5.0f;
    target.applyDamage(hit);
    EXPECT_EQ(target.health(), -305.0f);
    EXPECT_EQ(target.hits, 2);
}

TEST(DummyTarget, PlacedRelativeToTheCurrentUnitAndRegisteredInOrder) {
    auto world = app::fixtures::emptyWorld();
    std::vector<std::unique_ptr<DummyTarget>> owned;
    // No unit loaded: the positions stand as given.
    const glm::vec3 first[] = {{10.0f, 0.0f, 0.0f}};
    placeTargets(*world, first, owned);
    app::fixtures::addUnit(*world, "a", {1000.0f, 2000.0f, -50.0f}, nullptr);
    const glm::vec3 more[] = {{0.0f, 0.0f, 0.0f}, {1.0f, 2.0f, 3.0f}};
    placeTargets(*world, more, owned);
    DummyTarget& fixture = placeTarget(*world, {5.0f, 5.0f, 5.0f}, 250.0f, owned);

    ASSERT_EQ(owned.size(), 4u);
    EXPECT_EQ(owned[0]->position(), glm::vec3(10.0f, 0.0f, 0.0f));
    EXPECT_EQ(owned[1]->position(), glm::vec3(1000.0f, 2000.0f, -50.0f));
    EXPECT_EQ(owned[2]->position(), glm::vec3(1001.0f, 2002.0f, -47.0f));
    EXPECT_EQ(fixture.health(), 250.0f);
    EXPECT_EQ(owned[1]->health(), 700.0f);
    ASSERT_EQ(world->combat().damageables().size(), 4u);
    for (size_t i = 0; i < owned.size(); ++i) EXPECT_EQ(world->combat().damageables()[i], owned[i].get());
}

} // namespace
} // namespace qz::game
