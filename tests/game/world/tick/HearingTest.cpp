// The hearing step: calm enemies whose type has an investigate walk clip
// go to investigate the player's shots within the type's hearing radius.
#include "TickFixture.h"

#include "game/world/tick/TickFrame.h"

#include <gtest/gtest.h>

namespace qz::game {
namespace {

using test::TickWorld;

TEST(Hearing, CalmEnemiesInRangeInvestigateTheShots) {
    ai::EnemyType hearing;
    hearing.investigateClip = "walk";
    hearing.hearingRadius = 3000.0f;
    ai::EnemyType deaf = hearing;
    deaf.investigateClip.clear();
    struct Case {
        const char* what;
        const ai::EnemyType* type;
        glm::vec3 position;
        int mode;
        glm::vec3 goal;
        bool investigates;
    };
    const Case cases[] = {
        {"idle, in range in XY (far below)", &hearing, {2999, 0, -5000}, ai::mode::kIdle, {}, true},
        {"just out of range", &hearing, {3001, 0, 0}, ai::mode::kIdle, {}, false},
        {"no investigate clip", &deaf, {10, 0, 0}, ai::mode::kIdle, {}, false},
        {"patrolling", &hearing, {10, 0, 0}, 17, {}, true},
        {"chasing", &hearing, {10, 0, 0}, 2, {}, false},
        {"investigating near the player", &hearing, {10, 0, 0}, ai::mode::kInvestigate, {1500, 0, 0}, false},
        {"investigating far away", &hearing, {10, 0, 0}, ai::mode::kInvestigate, {1600, 0, 0}, true},
    };
    for (const Case& c : cases) {
        TickWorld w;
        w.world.player.state.position = {0, 0, 0};
        w.world.combat.shots.resize(1);
        ai::Enemy enemy;
        enemy.health = 100;
        enemy.type = c.type;
        enemy.position = c.position;
        enemy.mode = c.mode;
        enemy.investigationPoint = c.goal;
        w.world.enemies.live = {&enemy};
        tick::noiseAlert(w.world);
        EXPECT_EQ(enemy.mode == ai::mode::kInvestigate && enemy.investigationPoint == glm::vec3(0.0f), c.investigates)
            << c.what;
    }
}

} // namespace
} // namespace qz::game
