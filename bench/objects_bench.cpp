// Uber object posing against the clip sampling it contains.
// - UberPoseSync: one object tick (section clocks and clips, watches, the
//   root pose handed to the script objects) and the section transforms and
//   skinning matrices the scene reads, for 50 sample doors of 4 sections
//   each with a 40-bone clip running on every section. The counter "of_step"
//   is that time as a share of the 1/60 s step (goal: at most 0.02).
// - UberPoseSync_baseline: the 200 clip samples and bone and skinning
//   matrices alone, so the ratio is the cost of the uber records around them.
// - ObjectTick: one whole object tick over the physics scene (bodies,
//   joints, the scene's step, hazards) for 500 script objects on a floor:
//   50 sample doors swinging open, 200 sample spikes (one hazard primitive
//   each) and 250 crates without a file; "of_step" as above (goal: at most
//   0.10). ObjectTick_empty: the same world without objects.
// - PickupCandidate: one candidate search over 500 plain objects each with
//   a spot set (the sample idol's pick-up spot), the player among them;
//   "of_step" as above (goal: at most 0.005 a call).
// - ObjectMarkup: one markup refresh (rebuildObjectCollision) over 500
//   script objects whose model carries 10 markup items each (goal: at most
//   0.02).
#include "formats/anim/BoneMatrices.h"
#include "scene/UnitLevel.h"
#include "formats/anim/Clip.h"
#include "game/world/World.h"

#include "support/archive/Archive.h"
#include "support/archive/ObjectData.h"
#include "support/collision/CollisionMeshes.h"
#include "support/level/SampleBlock.h"
#include "support/level/SamplePortables.h"
#include "support/physics/PhysicsModel.h"
#include "support/level/UberDoor.h"
#include "support/script/ScriptModel.h"
#include "vrx/ObjectListPath.h"
#include "formats/ObjectList.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <functional>
#include <memory>

namespace {

using namespace qz;
namespace sa = testkit::script;

constexpr int kObjects = 50;
constexpr int kSections = 4;
constexpr int kBones = 40;

benchmark::Counter stepShare() {
    return benchmark::Counter(1.0 / 60.0, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

/// A one-second clip (30 frames) that turns every bone of the chain about all
/// three axes, each bone on its own phase, as a section's animation does.
anim::Clip turningClip() {
    anim::Clip clip;
    clip.frameCount = 30;
    clip.frameTicks = 100;
    clip.tracks.resize(kBones);
    for (int b = 0; b < kBones; ++b)
        for (int c = 0; c < 3; ++c)
            for (int f = 0; f < clip.frameCount; ++f)
                clip.tracks[size_t(b)].channels[size_t(c)].push_back(0.4f * std::sin(0.21f * float(f) + 0.7f * float(b + c)));
    return clip;
}

std::shared_ptr<const scene::Skeleton> chain() {
    auto s = std::make_shared<scene::Skeleton>();
    for (int b = 0; b < kBones; ++b) s->bones.push_back({b - 1, glm::vec3(0.0f, 0.0f, b ? 5.0f : 0.0f)});
    return s;
}

/// A World holding `count` script objects of one object file (object list
/// id `objectId`, archive name `file`), uids from 1000, object `k` at `at(k)`.
struct ObjectsScene {
    testkit::TempDir dir;
    std::unique_ptr<vrx::BigfileSet> archive;
    game::World world{collision::CollisionMesh{}, nullptr, game::Spawn{}, game::PlayerTuning{}};

    ObjectsScene(unsigned objectId, const std::string& name, const std::string& file, std::vector<uint8_t> bytes,
                 const char* className, int count, const std::function<glm::vec3(int)>& at) {
        const std::string list = testkit::writeObjectList({{objectId, name}});
        testkit::writeArchive(dir / "bigfile.000",
                              {{qz::vrx::kObjectListPath, std::vector<uint8_t>(list.begin(), list.end())},
                               {file, std::move(bytes)}});
        archive = std::make_unique<vrx::BigfileSet>(dir.path(), 1u);
        world.script().loadPlayerScript(archive.get());
        sa::ScriptUnit unit;
        sa::ClassDef cls;
        cls.id = 101;
        cls.name = className;
        unit.classes = {cls};
        for (int k = 0; k < count; ++k) {
            sa::UnitIntro intro;
            intro.record.uid = 1000 + k;
            intro.record.objectId = uint16_t(objectId);
            intro.record.value124 = cls.id;
            intro.record.position = at(k);
            unit.intros.push_back(intro);
        }
        script::UnitRef ref;
        ref.name = "u1";
        ref.drm = std::make_shared<const vrx::Drm>(vrx::parseDrm(sa::writeScriptUnit(unit)));
        ref.level = std::make_shared<const qz::formats::Level>(qz::scene::loadUnitLevel(*ref.drm));
        ref.objectNames = std::make_shared<const qz::formats::ObjectNames>(*qz::formats::readObjectList(*archive));
        world.script().syncUnits({ref});
    }
};

/// 50 sample doors, each widened to 4 sections (the leaf repeated) whose
/// models carry a 40-bone skeleton and play, in a loop, an "open" clip that
/// turns all 40 bones; each section started at its own time.
struct DoorScene : ObjectsScene {
    DoorScene()
        : ObjectsScene(testkit::door::kObjectId, testkit::door::kName, testkit::door::kFile,
                       testkit::writeDrm(testkit::sampleDoorFile()), "door", kObjects,
                       [](int k) { return glm::vec3(float(k % 10) * 300.0f, float(k / 10) * 300.0f, 0.0f); }) {
        const auto skeleton = chain();
        for (int k = 0; k < kObjects; ++k) {
            const int uid = 1000 + k;
            world.uber().uberObject(*world.script().findObject(uid), world.uberContext());
            auto& block = *world.uber().blocksForTest().at(uid);
            block.sections.resize(kSections, block.sections.back());
            game::UberState& state = world.uber().statesForTest().at(uid);
            state.sections.resize(kSections, state.sections.back());
            for (int m = 0; m < 2; ++m) state.anims->skeletons[m] = skeleton;
            if (k == 0) state.anims->setClip(0, turningClip());
            for (int s = 0; s < kSections; ++s) {
                world.uber().startUberSectionClip(uid, s, 0, 0, true);
                state.sections[size_t(s)].clipTime = float((k * 7 + s * 13) % 60) / 60.0f;
            }
        }
    }
};

void BM_UberPoseSync(benchmark::State& state) {
    DoorScene scene;
    size_t matrices = 0;
    for (auto _ : state) {
        scene.world.tickObjects(1.0f / 60.0f);
        for (int k = 0; k < kObjects; ++k)
            for (int s = 0; s < kSections; ++s) {
                benchmark::DoNotOptimize(
                    scene.world.uber().uberSectionTransform(1000 + k, s, nullptr, scene.world.uberView()));
                // As the scene reads them: the kept pose in place.
                const std::vector<glm::mat4>* pose = scene.world.uber().keptUberSectionPose(1000 + k, s);
                benchmark::DoNotOptimize(pose);
                matrices += pose ? pose->size() : 0;
            }
    }
    if (matrices != size_t(state.iterations()) * kObjects * kSections * kBones) state.SkipWithError("no pose");
    state.counters["of_step"] = stepShare();
}

void BM_UberPoseSync_baseline(benchmark::State& state) {
    DoorScene scene;
    const auto skeleton = chain();
    const anim::Clip& clip = scene.world.uber().states().at(1000).anims->clips.at(0);
    double t = 0.0;
    for (auto _ : state) {
        t += 1.0 / 60.0;
        for (int n = 0; n < kObjects * kSections; ++n) {
            const anim::Pose pose = clip.sample(*skeleton, true, t);
            const std::vector<glm::mat4> bones = anim::boneMatrices(*skeleton, pose.data(), pose.size());
            benchmark::DoNotOptimize(anim::skinMatrices(*skeleton, bones.data(), bones.size()));
        }
    }
    state.counters["of_step"] = stepShare();
}

/// A floor with 50 doors (opening), 200 spikes and 250 crates, or nothing.
struct ObjectTickScene {
    static constexpr int kDoors = 50, kSpikes = 200, kCrates = 250;
    testkit::TempDir dir;
    std::unique_ptr<vrx::BigfileSet> archive;
    game::World world{collision::CollisionMesh{}, nullptr, game::Spawn{}, game::PlayerTuning{}};

    explicit ObjectTickScene(bool withObjects) {
        const std::string list = testkit::writeObjectList({{testkit::door::kObjectId, testkit::door::kName},
                                                           {testkit::spikes::kObjectId, testkit::spikes::kName},
                                                           {90, "crate"}});
        testkit::writeArchive(dir / "bigfile.000",
                              {{qz::vrx::kObjectListPath, std::vector<uint8_t>(list.begin(), list.end())},
                               {testkit::door::kFile, testkit::writeDrm(testkit::sampleDoorFile())},
                               {testkit::spikes::kFile, testkit::writeDrm(testkit::sampleSpikesFile())}});
        archive = std::make_unique<vrx::BigfileSet>(dir.path(), 1u);
        world.script().loadPlayerScript(archive.get());
        sa::ScriptUnit unit;
        sa::ClassDef thing;
        thing.id = 101;
        thing.name = "thing";
        unit.classes = {thing};
        int uid = 1000;
        const auto place = [&](unsigned object, int count) {
            for (int k = 0; k < count; ++k, ++uid) {
                sa::UnitIntro intro;
                intro.record.uid = uid;
                intro.record.objectId = uint16_t(object);
                intro.record.value124 = thing.id;
                intro.record.position = {float(uid % 25) * 200.0f - 2500.0f, float(uid / 25 % 25) * 200.0f - 2500.0f, 0.0f};
                unit.intros.push_back(intro);
            }
        };
        if (withObjects) {
            place(testkit::door::kObjectId, kDoors);
            place(testkit::spikes::kObjectId, kSpikes);
            place(90, kCrates);
        }
        script::UnitRef ref;
        ref.name = "u1";
        ref.drm = std::make_shared<const vrx::Drm>(vrx::parseDrm(sa::writeScriptUnit(unit)));
        ref.level = std::make_shared<const qz::formats::Level>(qz::scene::loadUnitLevel(*ref.drm));
        ref.objectNames = std::make_shared<const qz::formats::ObjectNames>(*qz::formats::readObjectList(*archive));
        world.script().syncUnits({ref});
        game::LoadedUnit floor;
        floor.name = "u1";
        floor.collision = testkit::meshOf({{glm::vec3(-4000, -4000, 0), glm::vec3(4000, -4000, 0), glm::vec3(4000, 4000, 0)},
                                           {glm::vec3(-4000, -4000, 0), glm::vec3(4000, 4000, 0), glm::vec3(-4000, 4000, 0)}});
        world.units().loadedForTest().push_back(std::move(floor));
        world.combat().health().health = 1000.0f;
        for (int k = 0; k < (withObjects ? kDoors : 0); ++k)
            world.uber().runUberCommand(1000 + k, 0, world.uberContext());
        world.tickObjects(1.0f / 60.0f); // bodies and hazards built
    }
};

void BM_ObjectTick(benchmark::State& state) {
    ObjectTickScene scene(true);
    if (scene.world.hazards().primitives().size() != size_t(ObjectTickScene::kSpikes)) state.SkipWithError("no hazards");
    for (auto _ : state) scene.world.tickObjects(1.0f / 60.0f);
    state.counters["of_step"] = stepShare();
}

void BM_ObjectTick_empty(benchmark::State& state) {
    ObjectTickScene scene(false);
    for (auto _ : state) scene.world.tickObjects(1.0f / 60.0f);
    state.counters["of_step"] = stepShare();
}

/// 500 script objects of one object file on a 25 x 20 grid 200 apart.
struct ManyObjects : ObjectsScene {
    static constexpr int kCount = 500;

    ManyObjects(const char* name, std::vector<uint8_t> file)
        : ObjectsScene(91, name, std::string("pc-w\\") + name + ".drm", std::move(file), "thing", kCount, [](int k) {
              return glm::vec3(float(k % 25) * 200.0f - 2500.0f, float(k / 25) * 200.0f - 2000.0f, 0.0f);
          }) {}
};

void BM_PickupCandidate(benchmark::State& state) {
    ManyObjects scene(testkit::idol::kName, testkit::writeDrm(testkit::sampleIdolFile()));
    scene.world.player().current.position = {-2500.0f, -2000.0f, 0.0f};
    if (scene.world.pickupCandidate().uid != 1000) state.SkipWithError("no candidate");
    for (auto _ : state) benchmark::DoNotOptimize(scene.world.pickupCandidate());
    state.counters["of_step"] = stepShare();
}

void BM_ObjectMarkup(benchmark::State& state) {
    testkit::PhysicsObjectRecord object;
    testkit::PhysicsModelRecord model;
    model.segments = {testkit::PhysicsSegmentRecord{.boxes = {testkit::PhysicsBoxRecord{.size = {50, 50, 50}}}}};
    for (int i = 0; i < 10; ++i)
        model.pieces.push_back(testkit::PhysicsPieceRecord{.kind = 1, .outline = {{0, float(i), 50}, {50, float(i), 50}}});
    object.models = {model};
    ManyObjects scene("marked", testkit::writeDrm(testkit::objectPhysicsDrm(object)));
    scene.world.rebuildObjectCollision();
    if (scene.world.units().collision().markups.size() != size_t(ManyObjects::kCount * 10))
        state.SkipWithError("no markup");
    for (auto _ : state) scene.world.rebuildObjectCollision();
    state.counters["of_step"] = stepShare();
}

BENCHMARK(BM_UberPoseSync);
BENCHMARK(BM_UberPoseSync_baseline);
BENCHMARK(BM_ObjectTick);
BENCHMARK(BM_ObjectTick_empty);
BENCHMARK(BM_PickupCandidate);
BENCHMARK(BM_ObjectMarkup);

} // namespace
