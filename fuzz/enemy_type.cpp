// Enemy types: the input is an enemy's object file in a scratch archive
// whose object list names it under a few ids (so that its weapon and chunk
// objects can be itself). Loading either fails with the loader's own errors
// or gives a type whose clip fields name loaded clips, whose indices are in
// range and whose lists keep their caps; the type cache never throws.
#include "Check.h"
#include "formats/ObjectList.h"
#include "ScratchDirectory.h"
#include "game/ai/EnemyTypeCache.h"
#include "game/ai/EnemyTypeLoader.h"
#include "support/archive/ObjectData.h"
#include "vrx/BigfileSet.h"
#include "vrx/FormatError.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace {

using namespace qz;
using fuzz::check;
using game::ai::EnemyType;

constexpr const char* kName = "fuzz_enemy";

bool named(const EnemyType& t, const std::string& clip) { return clip.empty() || t.clips.contains(clip); }

bool index(int32_t i, size_t count) { return i == -1 || (i >= 0 && size_t(i) < count); }

void checkType(const EnemyType& t) {
    check(t.name == kName && !t.skeleton.bones.empty() && t.restPositions.size() == t.skeleton.bones.size());
    for (const std::string* clip :
         {&t.idleClip, &t.alertIdleClip, &t.walkClip, &t.runClip, &t.attackClip, &t.hitClip, &t.deathClip,
          &t.spawnClip, &t.fallClip, &t.landClip, &t.vaultHitClip, &t.vaultAdrenClip, &t.permanentDeathClip,
          &t.sleepStartClip, &t.sleepLoopClip, &t.sleepEndClip, &t.patrolClip, &t.turnLeftClip, &t.turnRightClip,
          &t.searchClip, &t.searchLookClip, &t.flankClip, &t.investigateClip, &t.investigateStartClip,
          &t.investigateLookClip, &t.knockClips.knockClip, &t.knockClips.getUpClip, &t.knockRearClips.knockClip,
          &t.knockRearClips.getUpClip, &t.dodgeClips[0], &t.dodgeClips[1]})
        check(named(t, *clip));
    for (const game::ai::JumpClips* j : {&t.jumpUp, &t.jumpDown, &t.jumpAcross})
        check(named(t, j->start) && named(t, j->inAir) && named(t, j->end) && (!j->inAir.empty() || j->start.empty()));
    for (const game::ai::HeadShotClip& h : t.headShotClips) check(named(t, h.clip));
    for (const auto* variants : {&t.idleVariants, &t.searchVariants}) {
        check(variants->size() <= 16);
        for (const game::ai::ClipVariant& v : *variants) check(v.weight != 0 && t.clips.contains(v.clip));
    }
    for (const std::string& s : t.settledDeathClips) check(t.clips.contains(s));
    check(t.fireRecords.size() <= 14 && t.deathReactions.size() <= 32 && t.downRules.size() <= 16);
    check(index(t.lungeRecord, t.fireRecords.size()));
    for (int32_t i : t.patrolActionRecords) check(index(i, t.fireRecords.size()));
    if (t.hasRagdoll)
        for (const physics::RagdollBone& b : t.ragdoll.bones)
            check(b.startBone >= 0 && size_t(b.startBone) < t.restPositions.size() && b.endBone >= 0 &&
                  size_t(b.endBone) < t.restPositions.size());
    check(t.muzzleBone >= -1);
    if (t.hasPieces) {
        check(!t.chunkSet.pieces.empty() && t.chunkSet.pieces.size() <= 64);
        for (const game::ai::ChunkPiece& p : t.chunkSet.pieces) check(p.model < t.chunkSet.models.size());
    }
    check(t.height >= t.radius || t.height == 300.0f);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const testkit::TempDir& dir = fuzz::scratchDirectory();
    const std::string list = testkit::writeObjectList({{1, kName}, {2, kName}, {30, kName}, {53, kName}});
    testkit::writeArchive(dir / "bigfile.000", {{"pc-w\\fuzz_enemy.drm", std::vector<uint8_t>(data, data + size)},
                                                {"\\cr8\\pc-w\\objectlist.txt", std::vector<uint8_t>(list.begin(), list.end())}});
    const vrx::BigfileSet archives(dir.path(), 1);
    const std::optional<formats::ObjectNames> names = formats::readObjectList(archives);
    try {
        checkType(*game::ai::loadEnemyType(archives, names ? &*names : nullptr, kName));
    } catch (const vrx::FormatError&) {
    } catch (const std::runtime_error& e) {
        check(std::string(e.what()) == std::string(kName) + ": not an enemy object");
    }
    game::ai::EnemyTypeCache cache;
    std::vector<std::string> warnings;
    const auto type = game::ai::cachedEnemyType(cache, &archives, names ? &*names : nullptr, warnings, kName);
    check(type ? warnings.empty() : warnings.size() == 1);
    check(game::ai::cachedEnemyType(cache, &archives, names ? &*names : nullptr, warnings, kName) == type && warnings.size() <= 1);
    return 0;
}
