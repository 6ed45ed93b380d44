// The sample range: flat ground, a wall ahead and two weapon pickups, the
// unit the player's weapons are played on.
#include "support/sample/SampleRange.h"

#include "support/sample/FxSample.h"
#include "support/sample/SampleEnemies.h"
#include "support/sample/SampleGround.h"
#include "support/sample/SampleMelee.h"
#include "support/sample/SampleTour.h"
#include "support/sample/SampleUnit.h"

#include <numbers>

namespace qz::testkit {
namespace {

/// The "player" object of the object list (no section file of its own).

glm::vec3 at(const float (&p)[3]) { return {p[0], p[1], p[2]}; }

/// The pickups between the west entry and the spawn.
void addWayInPickups(LevelUnitRecord& u) {
    using namespace sample;
    u.introsA.push_back(introAt(uint16_t(kHealthPackId), kRangeHealthPackUid, at(kRangeHealthPackAt)));
    u.introsA.push_back(introAt(uint16_t(kTreasureId), kRangeTreasureUid, at(kRangeTreasureAt)));
    u.introsA.push_back(introAt(uint16_t(kEnemyRifleId), kRangeRifleUid, at(kRangeRifleAt)));
    u.introsA.push_back(introAt(uint16_t(kRangeUziId), kRangeAmmoUid, at(kRangeAmmoAt)));
}

} // namespace

IntroRecord introAt(uint16_t object, int32_t uid, glm::vec3 at) {
    IntroRecord r;
    r.objectId = object;
    r.uid = uid;
    r.position = at;
    r.rotation = {0.0f, 0.0f, std::numbers::pi_v<float> / 2.0f}; // the model faces -y: a quarter turn faces +x
    return r;
}

std::vector<std::pair<unsigned, std::string>> sampleRangeObjects() {
    return {{sample::kRangeUziId, "wp_uzi"},
            {sample::kRangeShotgunId, "wp_shotgun"},
            {sample::kTurretId, sample::kTurretName},
            {sample::kTurretProjectileId, sample::kTurretProjectileName},
            {sample::kHxCrateId, sample::kHxCrateName},
            {sample::kHxUrnId, sample::kHxUrnName},
            {sample::kHealthPackId, sample::kHealthPackName}};
}

GameRecord turretShooterRecord(uint16_t projectileId, float speed) {
    GameRecord r;
    r.bytes.zeros(244).putU16(230, projectileId).putF32(240, speed);
    return r;
}

GameRecord turretProjectileRecord() {
    using namespace sample;
    GameRecord r;
    r.bytes.zeros(132).putU32(24, 2).putF32(52, kTurretDirectDamage).putU32(68, 2);
    r.bytes.putF32(72, kTurretBlastMax).putF32(76, kTurretBlastRadius).putF32(80, kTurretBlastMin);
    r.bytes.putF32(84, kTurretBlastLift).putF32(88, kTurretNearPush).putF32(92, kTurretFarPush);
    r.bytes.putU32(128, uint32_t(kTurretLifeFrames));
    return r;
}

LevelUnitRecord sampleRange() {
    LevelUnitRecord u;
    u.introsA = {introAt(sample::kPlayerObjectId, sample::kRangePlayerUid, {0.0f, 0.0f, 0.0f}),
                 introAt(uint16_t(sample::kRangeUziId), sample::kRangeUziUid, {0.0f, 300.0f, 0.0f}),
                 introAt(uint16_t(sample::kRangeShotgunId), sample::kRangeShotgunUid, {0.0f, -300.0f, 0.0f})};
    addMeleeIntros(u);
    addWayInPickups(u);
    u.portals = tourPortals("sample_range"); // west back to the course, north to the objects
    return u;
}

UnitCollisionRecord sampleRangeCollision() {
    UnitCollisionRecord c;
    c.modelFlags = {0};
    CollisionMeshRecord mesh;
    const float h = sample::kRangeHalfSize, x = sample::kRangeWallX;
    // The ground, then the wall: a vertical quad across the range facing -x.
    mesh.vertices = {{-h, -h, 0}, {h, -h, 0}, {h, h, 0}, {-h, h, 0},
                     {x, -h, 0}, {x, h, 0}, {x, h, 1000}, {x, -h, 1000}};
    mesh.faces = {CollisionFaceRecord{{0, 1, 2}, 0, 0x01}, CollisionFaceRecord{{0, 2, 3}, 0, 0x01},
                  CollisionFaceRecord{{4, 7, 6}, 0, 0x01}, CollisionFaceRecord{{4, 6, 5}, 0, 0x01}};
    c.groups = {TerrainGroupRecord{.model = 0, .mesh = mesh}};
    return c;
}

void addSampleRange(SampleInstall& install) {
    LevelUnitRecord unit = sampleRange();
    const UnitCollisionRecord collision = sampleRangeCollision();
    addCollisionGround(unit, collision, groundLook(9710, {175, 175, 170}, {125, 135, 95}));
    ComposedLevelUnit range = composeLevelUnit(unit);
    addUnitCollision(range, collision);
    install.bigfile.push_back({sample::kRange, writeDrm(range.file)});
    GameObjectFile turret, bolt;
    turret.record = turretShooterRecord(uint16_t(sample::kTurretProjectileId), sample::kTurretSpeed);
    bolt.record = turretProjectileRecord();
    install.bigfile.push_back({"pc-w\\" + std::string(sample::kTurretName) + ".drm", gameObjectBytes(turret)});
    install.bigfile.push_back({"pc-w\\" + std::string(sample::kTurretProjectileName) + ".drm", gameObjectBytes(bolt)});
    // The health pack looks and glints like the treasure: its object file
    // is the treasure's (a "pickup" effect list, a fade definition).
    install.bigfile.push_back({sample::kHealthPack, writeDrm(sampleTreasureDrm())});
    addMeleeFiles(install);
}

} // namespace qz::testkit
