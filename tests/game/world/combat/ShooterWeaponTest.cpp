// Scripted weapon fire: the shooter's weapon data from the two object
// records and the object list, every way it comes out empty, the cache, a
// malformed file's warning.

#include "game/world/combat/ShotStep.h"
#include "formats/ObjectList.h"
#include "game/GameFiles.h"
#include "support/anim/GameObject.h"
#include "support/archive/ObjectData.h"
#include "support/sample/SampleRange.h"
#include "vrx/FormatError.h"
#include "CombatFixture.h"
#include "script/RuntimeFixture.h"
#include "CombatCalls.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace qz::game {
namespace {

using testing::tickProjectiles;

/// The archive's object list, as a unit's load reads it; empty when absent.
formats::ObjectNames listOf(const vrx::BigfileSet& archives) {
    return formats::readObjectList(archives).value_or(formats::ObjectNames{});
}

using Files = std::vector<std::pair<std::string, std::vector<uint8_t>>>;

std::vector<uint8_t> objectFile(testkit::GameRecord record) {
    testkit::GameObjectFile object;
    object.record = std::move(record);
    return testkit::gameObjectBytes(object);
}

/// The sample range's turret, its projectile and the object list.
Files turretFiles() {
    const std::string list = testkit::writeObjectList({{841, "pr_turret"}, {842, "pr_short"}});
    testkit::GameRecord shortRecord;
    shortRecord.bytes.zeros(100).putU32(24, 2); // ends before the blast
    return {{"pc-w\\tx_turret.drm", objectFile(testkit::turretShooterRecord(841, 50.0f))},
            {"pc-w\\pr_turret.drm", objectFile(testkit::turretProjectileRecord())},
            {"pc-w\\tx_short.drm", objectFile(testkit::turretShooterRecord(842, 50.0f))},
            {"pc-w\\pr_short.drm", objectFile(shortRecord)},
            {"pc-w\\tx_slow.drm", objectFile(testkit::turretShooterRecord(841, 0.0f))},
            {"pc-w\\tx_lost.drm", objectFile(testkit::turretShooterRecord(900, 50.0f))},
            {"pc-w\\tx_broken.drm", std::vector<uint8_t>{1, 2, 3, 4, 5, 6, 7, 8}},
            {formats::kObjectListPath, std::vector<uint8_t>(list.begin(), list.end())}};
}

TEST(ShooterWeapon, ReadFromTheShooterItsProjectileAndTheObjectList) {
    const testkit::GameFiles files(turretFiles());
    const std::optional<ShooterWeapon> w = readShooterWeapon(files.set(), listOf(files.set()), "tx_turret");
    ASSERT_TRUE(w);
    using namespace testkit::sample;
    EXPECT_EQ(w->objectName, "tx_turret");
    EXPECT_EQ(w->projectileName, "pr_turret");
    EXPECT_EQ(w->speed, 1500.0f);
    EXPECT_EQ(w->directDamage, kTurretDirectDamage);
    EXPECT_EQ(w->blast.maxDamage, kTurretBlastMax);
    EXPECT_EQ(w->blast.minDamage, kTurretBlastMin);
    EXPECT_EQ(w->blast.radius, kTurretBlastRadius);
    EXPECT_EQ(w->blast.nearPush, kTurretNearPush);
    EXPECT_EQ(w->blast.farPush, kTurretFarPush);
    EXPECT_EQ(w->blast.liftAngle, kTurretBlastLift);
    EXPECT_FLOAT_EQ(w->lifetime, 3.0f);

    for (const char* empty : {"tx_short", "tx_slow", "tx_lost", "tx_missing"})
        EXPECT_FALSE(readShooterWeapon(files.set(), listOf(files.set()), empty)) << empty;
    EXPECT_THROW(readShooterWeapon(files.set(), listOf(files.set()), "tx_broken"), vrx::FormatError);
}

TEST(ShooterWeapon, EachBadProjectileFieldEmptiesTheResult) {
    const std::vector<std::function<void(testkit::Bytes&)>> spoil{
        [](testkit::Bytes& b) { b.putU32(24, 1); },       // not a projectile
        [](testkit::Bytes& b) { b.putU32(68, 3); },       // no blast of kind 2
        [](testkit::Bytes& b) { b.putF32(76, 0.0f); },    // blast radius 0
        [](testkit::Bytes& b) { b.putU32(128, 0); },      // no lifetime
        [](testkit::Bytes& b) { b.putU32(128, uint32_t(-30)); },
    };
    for (std::size_t i = 0; i < spoil.size(); ++i) {
        testkit::GameRecord r = testkit::turretProjectileRecord();
        spoil[i](r.bytes);
        Files files = turretFiles();
        files[1].second = objectFile(r);
        const testkit::GameFiles set(files);
        EXPECT_FALSE(readShooterWeapon(set.set(), listOf(set.set()), "tx_turret")) << i;
    }
}

/// Adds the unit the shooters stand in, as its load leaves it for them:
/// carrying the archives' object list.
void addListedUnit(World& world, const vrx::BigfileSet& archives) {
    LoadedUnit unit;
    unit.name = "u1";
    unit.objectNames = std::make_shared<const formats::ObjectNames>(listOf(archives));
    world.units().loadedForTest().push_back(std::move(unit));
}

struct ScriptedWorld : testing::CombatWorld {
    testkit::GameFiles files{turretFiles()};
    ScriptedWorld() {
        world.script().loadPlayerScript(&files.set());
        addListedUnit(world, files.set());
    }
};

/// The cached weapon data of `name`, through the World's view and requests.
const ShooterWeapon* shooterWeapon(World& world, const std::string& name) {
    return world.combat().shooterWeapon(name, world.combatView(), world.combatHost());
}

TEST(ShooterWeapon, TheCacheKeepsResultsAndEmptiesAndWarnsOnceForABrokenFile) {
    ScriptedWorld w;
    const ShooterWeapon* first = shooterWeapon(w.world, "tx_turret");
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(shooterWeapon(w.world, "tx_turret"), first);
    EXPECT_EQ(shooterWeapon(w.world, "tx_slow"), nullptr);
    EXPECT_TRUE(w.world.combat().shooterWeapons().contains("tx_slow")); // the empty result is kept
    w.world.outbox().takeMessages();
    EXPECT_EQ(shooterWeapon(w.world, "tx_broken"), nullptr);
    EXPECT_EQ(shooterWeapon(w.world, "tx_broken"), nullptr);
    ASSERT_EQ(w.world.outbox().messages().size(), 1u);
    EXPECT_EQ(w.world.outbox().messages()[0].rfind("tx_broken: ", 0), 0u) << w.world.outbox().messages()[0];
}

TEST(ShooterWeapon, AFireRequestFromNoObjectMakesNothing) {
    ScriptedWorld w;
    EXPECT_FALSE(w.world.combat().fireScriptedWeapon(12345, 0, w.world.combatView(), w.world.combatHost()));
    EXPECT_TRUE(w.world.combat().hostile().empty());
}

/// A unit with the turret (a "weaponbase" object, uid 7) at `turretAt` and
/// a plain object (uid 8) at `markAt`, on the sample range's files.
struct TurretUnit : testing::CombatWorld {
    testkit::GameFiles files{[] {
        Files f = turretFiles();
        const std::string list = testkit::writeObjectList(
            {{testkit::sample::kTurretId, "tx_turret"}, {841, "pr_turret"}, {850, "mark"}});
        f.back().second.assign(list.begin(), list.end());
        return f;
    }()};
    TurretUnit(glm::vec3 turretAt, glm::vec3 markAt) {
        namespace st = script::test;
        world.script().loadPlayerScript(&files.set());
        testkit::script::ScriptUnit unit;
        unit.classes = {st::scriptClass(101, "weaponbase"), st::scriptClass(102, "lamp")};
        unit.intros = {st::intro(7, uint16_t(testkit::sample::kTurretId), 101, turretAt), st::intro(8, 850, 102, markAt)};
        world.script().syncUnits({st::unitRef("u1", unit, *world.script().archive())});
        addListedUnit(world, files.set());
    }
    /// The turret's script asks it to fire at object `target`, as message 0 does.
    bool fireAt(int target) {
        script::vm::NativeContext c;
        c.className = "weaponbase";
        c.method = 0;
        c.self = script::vm::Value::makeObject(7);
        const script::vm::Value arg = script::vm::Value::makeObject(target);
        c.args = &arg;
        c.argCount = 1;
        return world.script().callNative(7, c);
    }
    void fly(float seconds) {
        for (int i = 0; i < int(seconds * 60.0f); ++i) tickProjectiles(world, 1.0f / 60.0f);
    }
};

TEST(ScriptedFire, AScriptsFireRequestLaunchesABoltThatFliesToThePlayerAndHurts) {
    // The turret 1500 ahead fires at a mark standing where the player does:
    // 1500 units a second, so the bolt arrives within a second.
    TurretUnit t(glm::vec3(1500, 0, 200), glm::vec3(0, 0, 200));
    World& w = t.world;
    ASSERT_TRUE(t.fireAt(8));
    ASSERT_EQ(w.combat().hostile().size(), 1u);
    EXPECT_EQ(w.combat().hostile()[0].name, "tx_turret");
    EXPECT_EQ(w.combat().hostile()[0].shooterUid, 7);
    EXPECT_LT(glm::distance(w.combat().hostile()[0].velocity, glm::vec3(-1500, 0, 0)), 0.01f);
    t.fly(0.5f);
    ASSERT_EQ(w.combat().hostile().size(), 1u); // half way
    EXPECT_FLOAT_EQ(w.combat().health().health, 1000.0f);
    bool impact = false;
    for (int i = 0; i < 60 && !w.combat().hostile().empty(); ++i) {
        tickProjectiles(w, 1.0f / 60.0f);
        impact = impact || !w.combat().hostileImpacts().empty();
    }
    EXPECT_TRUE(w.combat().hostile().empty());
    ASSERT_TRUE(impact);
    // The direct hit, and the blast at the capsule's edge on top of it while
    // the hit's reaction runs with the same kind: only the direct damage.
    EXPECT_FLOAT_EQ(w.combat().health().health, 1000.0f - testkit::sample::kTurretDirectDamage);
    EXPECT_EQ(w.combat().health().lastKind, 2);
}

TEST(ScriptedFire, ADeadPlayerIsFlownThroughAndTheBoltEndsAtItsLifetime) {
    TurretUnit t(glm::vec3(1500, 0, 200), glm::vec3(0, 0, 200));
    World& w = t.world;
    w.combat().health().health = 0.0f;
    ASSERT_TRUE(t.fireAt(8));
    t.fly(2.9f);
    ASSERT_EQ(w.combat().hostile().size(), 1u); // past the player, still flying
    EXPECT_LT(w.combat().hostile()[0].position.x, -1000.0f);
    t.fly(0.2f); // three seconds of lifetime
    EXPECT_TRUE(w.combat().hostile().empty());
    EXPECT_TRUE(w.combat().hostileImpacts().empty());
}

} // namespace
} // namespace qz::game
