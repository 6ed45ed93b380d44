// The animation library: loadAnimLibrary over an archive of the player
// model, the seven weapons and a switch object (about 1100 clips, each a
// 30-frame clip of 90 bones) against decodeClip of the same clip sections
// alone; findClip of a weapon's clips through weaponClip (no string built)
// against a look-up that builds the key string per call.
// - PosePlayer: PlayerPose::posePlayer of a tick on a 160-bone skeleton with a
//   full blend queue, the combat overlay, inverse kinematics on a floor and
//   the hair; its baseline is Clip::sample plus boneMatrices of one clip
//   alone (the goal: posePlayer within 2 % of a 1/60 s tick).
// - PlayerBonesAt: the interpolated bones of a frame against copying them.
#include "game/anim/AnimLibrary.h"
#include "game/anim/ClipNames.h"
#include "game/anim/WeaponClipLists.h"
#include "formats/anim/BoneMatrices.h"
#include "game/combat/WeaponClipNames.h"
#include "game/combat/WeaponList.h"
#include "game/world/World.h"

#include "support/anim/Animation.h"
#include "support/archive/Archive.h"
#include "support/anim/Chain.h"
#include "support/anim/GameObject.h"
#include "support/collision/CollisionMeshes.h"
#include "support/sample/SampleBody.h"
#include "formats/ObjectList.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

namespace {

using namespace qz;

testkit::AnimSection benchClip() {
    testkit::AnimSection a;
    a.frameCount = 30;
    a.bones.resize(90);
    for (size_t b = 0; b < a.bones.size(); ++b) {
        std::vector<float> frames;
        for (int f = 0; f < 30; ++f) frames.push_back(0.01f * float(f) + float(b));
        a.bones[b].channels[0] = testkit::AnimChannel::raw(frames);
        a.bones[b].channels[6] = testkit::AnimChannel::constant(float(b));
    }
    return a;
}

template <typename Names>
testkit::GameObjectFile clipObject(const Names& names) {
    testkit::GameObjectFile object;
    for (const auto& name : names) object.animations.push_back({1, 0, std::string(name)});
    object.sections.push_back(testkit::animationDrmSection(1, benchClip()));
    return object;
}

struct BenchArchive {
    testkit::TempDir dir;
    std::unique_ptr<vrx::BigfileSet> set;
    size_t clipCount = 0;
    std::vector<uint8_t> clipSection;

    BenchArchive() {
        std::vector<std::string_view> player(game::kPlayerClipNames.begin(), game::kPlayerClipNames.end());
        player.insert(player.end(), game::kPlayerActionClipNames.begin(), game::kPlayerActionClipNames.end());
        testkit::GameObjectFile vessra = clipObject(player);
        testkit::ModelDtp dtp;
        dtp.sectionId = 10;
        dtp.resourceId = 77;
        dtp.segments.push_back({{0, 0, 100}, -1});
        for (int i = 1; i < 90; ++i) dtp.segments.push_back({{float(i), 0, 0}, i - 1});
        vessra.sections.push_back(testkit::modelDtpSection(dtp));
        std::vector<testkit::ArchiveRecord> records;
        records.push_back({"pc-w\\vessra.drm", testkit::gameObjectBytes(vessra)});
        clipCount = player.size();
        for (size_t i = 0; i < game::kWeaponCount; ++i) {
            records.push_back({"pc-w\\" + std::string(game::kWeaponList[i].objectName) + ".drm",
                               testkit::gameObjectBytes(clipObject(game::weaponClipLists()[i]))});
            clipCount += game::weaponClipLists()[i].size();
        }
        clipSection = testkit::writeAnimation(benchClip());
        testkit::writeArchive(dir / "bigfile.000", std::move(records));
        set = std::make_unique<vrx::BigfileSet>(dir.path(), 1);
    }
};

const BenchArchive& archive() {
    static const BenchArchive a;
    return a;
}

void BM_LoadAnimLibrary(benchmark::State& state) {
    const BenchArchive& a = archive();
    for (auto _ : state) {
        game::AnimLibrary lib =
            game::loadAnimLibrary(*a.set, "vessra", formats::readObjectList(*a.set).value_or(formats::ObjectNames{}));
        benchmark::DoNotOptimize(lib.clips.size());
    }
}
// Ten passes each: one pass takes long enough that a single, cold pass
// would otherwise be all that is measured.
BENCHMARK(BM_LoadAnimLibrary)->Unit(benchmark::kMillisecond)->Iterations(10);

// The decoded clips are kept until the end of the pass, as the library keeps
// them: decoding into memory freed by the previous clip would measure the
// allocator's reuse instead of the decoding.
void BM_LoadAnimLibrary_baseline(benchmark::State& state) {
    const BenchArchive& a = archive();
    for (auto _ : state) {
        std::vector<anim::Clip> clips;
        clips.reserve(a.clipCount);
        for (size_t i = 0; i < a.clipCount; ++i)
            clips.push_back(anim::decodeClip(a.clipSection.data(), a.clipSection.size()));
        benchmark::DoNotOptimize(clips.data());
    }
}
BENCHMARK(BM_LoadAnimLibrary_baseline)->Unit(benchmark::kMillisecond)->Iterations(10);

const game::AnimLibrary& library() {
    static const game::AnimLibrary lib = game::loadAnimLibrary(
        *archive().set, "vessra", formats::readObjectList(*archive().set).value_or(formats::ObjectNames{}));
    return lib;
}

void BM_FindClip(benchmark::State& state) {
    const game::AnimLibrary& lib = library();
    const std::vector<std::string>& names = game::weaponClipLists()[5];
    for (auto _ : state)
        for (const std::string& name : names) benchmark::DoNotOptimize(lib.weaponClip(5, name));
}
BENCHMARK(BM_FindClip);

void BM_FindClip_baseline(benchmark::State& state) {
    const game::AnimLibrary& lib = library();
    const std::vector<std::string>& names = game::weaponClipLists()[5];
    for (auto _ : state)
        for (const std::string& name : names) {
            const std::string key = std::string(game::kWeaponList[5].objectName) + ":" + name;
            benchmark::DoNotOptimize(lib.findClip(key));
        }
}
BENCHMARK(BM_FindClip_baseline);

/// A clip of 30 frames turning and moving every one of `bones` bones.
anim::Clip fullClip(size_t bones, float phase) {
    anim::Clip clip;
    clip.frameCount = 30;
    clip.frameTicks = 100;
    clip.tracks.resize(bones);
    for (size_t b = 0; b < bones; ++b)
        for (int f = 0; f < 30; ++f) {
            clip.tracks[b].channels[0].push_back(0.01f * std::sin(float(f) * 0.2f + phase + float(b)));
            clip.tracks[b].channels[1].push_back(0.01f * std::cos(float(f) * 0.2f + phase));
        }
    return clip;
}

/// The sample body grown to 160 bones (the extra ones on the chest) with
/// its hair, two full-body clips, the pistols' aim clip, on a floor.
struct PoseBench {
    game::AnimLibrary lib;
    std::unique_ptr<game::World> world;
    PoseBench() {
        for (const testkit::ChainSegment& b : testkit::sampleBodyBones()) lib.skeleton.bones.push_back({b.parent, b.offset});
        while (lib.skeleton.bones.size() < 160) lib.skeleton.bones.push_back({15, {0, 5, 5}});
        lib.restPositions = anim::restPositions(lib.skeleton);
        lib.hairSegments = {{102, -1, true, 0}, {103, 0, false, 0}, {104, 1, false, 0},
                            {105, -1, true, 1}, {106, 3, false, 1}, {107, 4, false, 1}};
        lib.hairLinks = {{1, 0, 25}, {2, 1, 25}, {4, 3, 25}, {5, 4, 25}};
        lib.clips.insert_or_assign("ng_walk", fullClip(160, 0.0f));
        lib.clips.insert_or_assign("ng_run", fullClip(160, 1.0f));
        lib.clips.insert_or_assign("wp_handgun:" + game::aimPoseClipName(game::kWeaponList[0], 1, 1), fullClip(160, 2.0f));
        world = std::make_unique<game::World>(
            testkit::meshOf({{glm::vec3(-5000, -5000, 0), glm::vec3(5000, -5000, 0), glm::vec3(5000, 5000, 0)},
                             {glm::vec3(-5000, -5000, 0), glm::vec3(5000, 5000, 0), glm::vec3(-5000, 5000, 0)}}),
            &lib, game::Spawn{}, game::PlayerTuning{});
        world->combat().state().drawn = true;
        world->combat().state().drawT = 1.0f;
        world->player().current.clip = "ng_walk";
        world->pose().posePlayer(true, 0.0f, world->poseView(), world->poseRagdoll());
    }
    /// One tick: the clip switches every tick, so that the queue stays full.
    void tick(int n) {
        game::PlayerState& s = world->player().current;
        world->previousPlayerForTest() = s;
        s.clip = n % 2 ? "ng_run" : "ng_walk";
        s.clipTime += 1.0 / 60.0;
        world->pose().posePlayer(false, 1.0f / 60.0f, world->poseView(), world->poseRagdoll());
    }
};

void BM_PosePlayer(benchmark::State& state) {
    static PoseBench bench;
    int n = 0;
    for (auto _ : state) {
        bench.tick(++n);
        benchmark::DoNotOptimize(bench.world->pose().playerBones().data());
    }
    state.counters["queue"] = double(bench.world->pose().playerAnim().entries.size());
    state.counters["feet"] = bench.world->pose().ikReport().feet ? 1 : 0;
}
BENCHMARK(BM_PosePlayer);

void BM_PosePlayer_baseline(benchmark::State& state) {
    static PoseBench bench;
    const anim::Clip& clip = bench.lib.clips.at("ng_walk");
    double t = 0.0;
    for (auto _ : state) {
        t += 1.0 / 60.0;
        const anim::Pose pose = clip.sample(bench.lib.skeleton, true, t);
        benchmark::DoNotOptimize(anim::boneMatrices(bench.lib.skeleton, pose.data(), pose.size()));
    }
}
BENCHMARK(BM_PosePlayer_baseline);

void BM_PlayerBonesAt(benchmark::State& state) {
    static PoseBench bench;
    bench.tick(1);
    for (auto _ : state) benchmark::DoNotOptimize(bench.world->pose().playerBonesAt(0.4));
}
BENCHMARK(BM_PlayerBonesAt);

void BM_PlayerBonesAt_baseline(benchmark::State& state) {
    static PoseBench bench;
    for (auto _ : state) {
        std::vector<glm::mat4> copy = bench.world->pose().playerBones();
        benchmark::DoNotOptimize(copy.data());
    }
}
BENCHMARK(BM_PlayerBonesAt_baseline);

} // namespace
