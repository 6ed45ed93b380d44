// The hearing step: calm enemies whose type has an investigate walk clip
// go to investigate the player's shots within the type's hearing radius.
#include "TickFixture.h"

#include "game/world/tick/TickFrame.h"
#include "support/ai/EnemyRoster.h"

#include <gtest/gtest.h>

namespace qz::game {
namespace {

using test::TickWorld;

TEST(Hearing, CalmEnemiesInRangeInvestigateTheShots) {
    ai::EnemyType hearingType;
    hearingType.investigateClip = "walk";
    hearingType.investigateStartClip = "look";
    hearingType.hearingRadius = 3000.0f;
    ai::EnemyType deafType = hearingType;
    deafType.investigateClip.clear();
    const auto hearing = std::make_shared<const ai::EnemyType>(hearingType);
    const auto deaf = std::make_shared<const ai::EnemyType>(deafType);
    struct Case {
        const char* what;
        std::shared_ptr<const ai::EnemyType> type;
        glm::vec3 position;
        int mode;
        glm::vec3 goal;
        bool investigates;
    };
    const Case cases[] = {
        {"idle, in range in XY (far below)", hearing, {2999, 0, -5000}, ai::kIdle, {}, true},
        {"just out of range", hearing, {3001, 0, 0}, ai::kIdle, {}, false},
        {"no investigate clip", deaf, {10, 0, 0}, ai::kIdle, {}, false},
        {"patrolling", hearing, {10, 0, 0}, ai::kPatrol, {}, true},
        {"chasing", hearing, {10, 0, 0}, ai::kChase, {}, false},
        {"investigating near the player", hearing, {10, 0, 0}, ai::kInvestigate, {1500, 0, 0}, false},
        {"investigating far away", hearing, {10, 0, 0}, ai::kInvestigate, {1600, 0, 0}, true},
    };
    for (const Case& c : cases) {
        TickWorld w;
        w.world.player().current.position = {0, 0, 0};
        w.world.combat().state().shots.resize(1);
        ai::Enemy& enemy = testkit::addEnemy(w.world.enemies(), c.type, 7, c.position, 100.0f);
        enemy.state.mode = c.mode;
        enemy.state.goal = c.goal;
        tick::noiseAlert(w.world);
        // Entering investigate through setMode plays the start clip in phase 0.
        const bool investigates = enemy.state.mode == ai::kInvestigate && enemy.state.goal == glm::vec3(0.0f) &&
                                  enemy.state.clip == "look" && enemy.state.phase == 0;
        EXPECT_EQ(investigates, c.investigates) << c.what;
    }
}

} // namespace
} // namespace qz::game
