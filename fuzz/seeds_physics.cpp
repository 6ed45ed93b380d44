// Seeds of the physics fuzz targets, made by the test kit.
#include "Seeds.h"

#include "support/archive/Archive.h"
#include "support/physics/PhysicsModel.h"
#include "support/physics/PhysicsRagdoll.h"
#include "support/physics/PhysicsWorld.h"

#include "physics/Scene.h"

#include <string>

namespace qz::fuzzseeds {
namespace {

using namespace testkit;

PhysicsSpotSetRecord spots(uint32_t id) {
    PhysicsSpotRecord spot{.kind = 1, .id = 2, .value = 3, .position = {1, 2, 3}, .sizeA = 10, .sizeB = 20,
                           .angleA = 90, .angleB = 180, .objectIds = {100, 101}};
    return {.id = id, .spots = {spot, spot}};
}

std::vector<uint8_t> file(const PhysicsObjectRecord& object) {
    return writeDrm(objectPhysicsDrm(object));
}

} // namespace

void writeLoadObjectPhysicsSeeds(const std::filesystem::path& dir) {
    PhysicsObjectRecord full;
    full.flags = 0xA;
    full.models = {fullPhysicsModel(), fullPhysicsModel()};
    full.data = PhysicsDataBlock{.kind = 12, .spotSets = {spots(5), {.id = 6, .withArray = false}}};
    full.looseSpotSets = {spots(77)};
    writeFile(dir / "two-models", file(full));

    PhysicsObjectRecord ring;
    ring.models = {fullPhysicsModel()};
    ring.data = PhysicsDataBlock{.kind = 34};
    ring.data->kind34 = PhysicsDataBlock::Kind34{{0, 2.5f, 7.5f}, {30, 4}, 0x9, 0xAB, true, 104};
    writeFile(dir / "kind-34", file(ring));

    PhysicsObjectRecord six;
    six.data = PhysicsDataBlock{.kind = 6};
    six.data->kind6Set = spots(4);
    six.data->kind6Value = 0xC8;
    writeFile(dir / "kind-6", file(six));

    PhysicsObjectRecord fifty;
    fifty.data = PhysicsDataBlock{.kind = 50, .spotSets = {spots(9)}};
    writeFile(dir / "kind-50", file(fifty));

    PhysicsObjectRecord counts;
    PhysicsModelRecord odd = fullPhysicsModel();
    odd.segments[0].sphereCount = 40;
    odd.pieces[0].outlineCount = 2000;
    odd.pointCount = 9;
    counts.models = {odd};
    writeFile(dir / "bad-counts", file(counts));

    writeFile(dir / "empty-object", file(PhysicsObjectRecord{}));
}

void writeLoadRagdollSeeds(const std::filesystem::path& dir) {
    // A spine of three bones with each kind of joint, then variations.
    PhysicsRagdollRecord spine{.totalMass = 60, .radiusScale = 1.5f};
    spine.bones = {{.fallbackBone = 0, .startBone = 0, .endBone = 1, .parent = -1, .massPercent = 50, .radius = 8},
                   {.startBone = 1, .endBone = 2, .endOffset = {0, 2, 0}, .parent = 0, .massPercent = 30, .radius = 6,
                    .jointKind = 2, .jointPivot = {0, 0, 1}, .twistAxis = {0, 0, 1}, .planeAxis = {1, 0, 0},
                    .limits = {-20, 20, -45, 90, 0}, .jointFriction = 0.5f},
                   {.fallbackBone = 3, .startBone = -1, .endBone = -1, .parent = 1, .massPercent = 20, .radius = 4,
                    .jointKind = 3, .limits = {-10, 10, 0, 0, 60}}};
    writeFile(dir / "spine", writeDrm(ragdollDrm(spine)));
    PhysicsRagdollRecord local = spine;
    local.bonesWithHeader = true;
    writeFile(dir / "bones-with-header", writeDrm(ragdollDrm(local)));
    PhysicsRagdollRecord cut = spine;
    cut.missingBytes = 60;
    writeFile(dir / "cut-bones", writeDrm(ragdollDrm(cut)));
    PhysicsRagdollRecord many = spine;
    many.boneCount = 25;
    writeFile(dir / "too-many", writeDrm(ragdollDrm(many)));
    writeFile(dir / "no-flag", writeDrm(ragdollDrm({.flag = 0})));
}

void writeRestorePhysicsStateSeeds(const std::filesystem::path& dir) {
    // Saves of the scene that the target rebuilds, after a few ticks and
    // after many, an empty scene's, and a save cut inside its recording.
    const auto save = [](int ticks) {
        physics::PhysicsWorld world;
        physics::Scene scene;
        physics::PhysicsWorld::addHinges(scene);
        world.run(scene, 0, ticks);
        return scene.saveState();
    };
    const auto bytes = [](const std::string& s) { return std::vector<uint8_t>(s.begin(), s.end()); };
    const std::string early = save(3);
    writeFile(dir / "early", bytes(early));
    writeFile(dir / "late", bytes(save(90)));
    writeFile(dir / "empty-scene", bytes(physics::Scene().saveState()));
    writeFile(dir / "cut", bytes(early.substr(0, early.size() - 40)));
}

} // namespace qz::fuzzseeds
