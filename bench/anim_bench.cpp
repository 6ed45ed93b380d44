// The animation library: loadAnimLibrary over an archive of the player
// model, the seven weapons and a switch object (about 1100 clips, each a
// 30-frame clip of 90 bones) against decodeClip of the same clip sections
// alone; findClip of a weapon's clips through weaponClip (no string built)
// against a look-up that builds the key string per call.
#include "game/anim/AnimLibrary.h"
#include "game/anim/ClipNames.h"
#include "game/anim/WeaponClipLists.h"
#include "game/combat/WeaponList.h"

#include "support/anim/Animation.h"
#include "support/archive/Archive.h"
#include "support/anim/Chain.h"
#include "support/anim/GameObject.h"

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
        game::AnimLibrary lib = game::loadAnimLibrary(*a.set, "vessra");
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
    static const game::AnimLibrary lib = game::loadAnimLibrary(*archive().set, "vessra");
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

} // namespace
