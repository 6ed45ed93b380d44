// The loader's steps over the behaviour records: link mask, jumps, head
// shot, patrol, flank, dodge, investigate and search.
#include "base/Angles.h"
#include "game/ai/EnemyRecords.h"
#include "game/ai/TypeBuild.h"

namespace qz::game::ai {
namespace {

constexpr uint32_t kPatrolSlot = 72;
constexpr uint32_t kInvestigateSlot = 76;
constexpr uint32_t kHeadShotSlot = 84;
constexpr uint32_t kFlankSlot = 204;
constexpr uint32_t kSearchSlot = 216;
constexpr uint32_t kDodgeSlot = 228;
constexpr uint32_t kLinkFlagsSlot = 332;
constexpr float kSearchStep = 1264.22f;
constexpr float kSearchSpread = kHalfPi;

constexpr const char* kHeadShotClipNames[4] = {"hosted_enemy_aa_handguns", "hosted_enemy_aa_shotgun",
                                               "hosted_enemy_aa_rifle", "hosted_enemy_aa_hammer"};

} // namespace

void readLinkMaskAndJumps(TypeBuild& b) {
    EnemyType& t = b.type;
    if (const std::optional<vrx::Pointer> flags = b.chain.find(kLinkFlagsSlot)) {
        const vrx::Drm::Section& s = b.section(*flags);
        requireEnemyBytes(s, flags->offset, 16);
        for (uint32_t i = 0; i < 16; ++i)
            if (readEnemyU8(s, fieldOf(*flags, i)) != 0) t.linkMask = uint16_t(t.linkMask | (1u << i));
    }
    ClipLoader& c = b.clips;
    t.jumpUp = c.pickJumpSet("jump_up_start", "jump_up_inair_static", "jump_up_end");
    t.jumpDown = c.pickJumpSet("jump_down_start", "jump_down_inair_static", "jump_down_end");
    t.jumpAcross = c.pickJumpSet("jump_across_start", "jump_across_inair_static", "jump_across_end");
    if (t.jumpUp.inAir.empty() && t.jumpDown.inAir.empty() && t.jumpAcross.inAir.empty()) {
        t.jumpAcross = c.pickJumpSet("jump_start", "jump_loop", "jump_end");
        t.jumpDown = t.jumpAcross;
        t.jumpUp = t.jumpDown;
    }
}

void readHeadShot(TypeBuild& b) {
    EnemyType& t = b.type;
    if (const std::optional<vrx::Pointer> h = b.chain.find(kHeadShotSlot)) {
        const vrx::Drm::Section& s = b.section(*h);
        if (readEnemyU16(s, fieldOf(*h, 14)) != 0xFFFF) {
            t.headShotRange = readEnemyFloat(s, fieldOf(*h, 16));
            t.headShotTime = framesToSeconds(readEnemyFloat(s, fieldOf(*h, 20)));
        }
    }
    if (t.headShotRange > 0.0f)
        for (size_t k = 0; k < 4; ++k) {
            const std::string name = kHeadShotClipNames[k];
            if (b.clips.ensureClip(name))
                t.headShotClips[k] = {name, animEventTime(b.context, name, 5), animEventTime(b.context, name, 4)};
        }
    t.vaultAdrenClip = b.clips.firstLoaded({"hitreact_vault_adren", "hit_react_vault_adren"});
}

void readPatrol(TypeBuild& b) {
    EnemyType& t = b.type;
    const std::optional<vrx::Pointer> patrol = b.chain.find(kPatrolSlot);
    if (!patrol) return;
    if (const std::optional<vrx::Pointer> move = b.pointer(*patrol, 0)) {
        readMoveRecord(b.context, b.clips, *move, t.patrolClip, t.patrolArriveRadius);
        t.turnLeftClip = b.loadedRef(*move, 88);
        t.turnRightClip = b.loadedRef(*move, 92);
    }
    if (const std::optional<vrx::Pointer> idles = b.pointer(*patrol, 4))
        if (readEnemyI32(b.section(*patrol), fieldOf(*patrol, 12)) > 0)
            t.idleVariants = readVariantList(b.context, b.clips, *idles);
    for (size_t j = 0; j < 2; ++j) {
        const std::optional<vrx::Pointer> action = b.pointer(*patrol, uint32_t(16 + 4 * j));
        if (!action) continue;
        for (size_t i = 0; i < b.attackRecords.size(); ++i)
            if (b.attackRecords[i] == *action) {
                t.patrolActionRecords[j] = int32_t(i);
                break;
            }
    }
}

void readFlank(TypeBuild& b) {
    EnemyType& t = b.type;
    const std::optional<vrx::Pointer> flank = b.chain.find(kFlankSlot);
    if (!flank) return;
    if (const std::optional<vrx::Pointer> move = b.pointer(*flank, 16))
        readMoveRecord(b.context, b.clips, *move, t.flankClip, t.flankArriveRadius);
    t.flankEnabled = true;
    const vrx::Drm::Section& s = b.section(*flank);
    const auto f32 = [&](uint32_t offset) { return readEnemyFloat(s, fieldOf(*flank, offset)); };
    const auto i16 = [&](uint32_t offset) { return float(readEnemyI16(s, fieldOf(*flank, offset))); };
    t.flankBand = (readEnemyU32(s, fieldOf(*flank, 20)) & 1) != 0;
    t.flankEnemyDistanceWeight = f32(24);
    t.flankTargetDistanceWeight = f32(28);
    t.flankDirectionWeight = f32(32);
    t.flankExposedPenalty = f32(36);
    t.flankMaxScore = f32(40);
    t.flankTurnRange = f32(44);
    t.flankBandNear = f32(48);
    t.flankBandFar = f32(52);
    t.flankTurnAngle = float(readEnemyI32(s, fieldOf(*flank, 56)));
    t.flankNearTargetRange = i16(60);
    t.flankNearTargetPenalty = f32(64);
    t.flankNearEnemyPenalty = f32(68);
    t.flankPreferredEnemyDistance = i16(72);
    t.flankPreferredTargetDistance = i16(74);
    t.flankNearEnemyRange = i16(84);
    t.flankSearchRadius = float(readEnemyI16(b.section(b.record), fieldOf(b.record, 14)));
}

void readDodge(TypeBuild& b) {
    EnemyType& t = b.type;
    const std::optional<vrx::Pointer> dodge = b.chain.find(kDodgeSlot);
    if (!dodge) return;
    const vrx::Drm::Section& s = b.section(*dodge);
    t.dodgeDistance = float(readEnemyI32(s, fieldOf(*dodge, 0)));
    t.dodgeTriggerRange = readEnemyFloat(s, fieldOf(*dodge, 8));
    t.dodgeWait = framesToSeconds(readEnemyFloat(s, fieldOf(*dodge, 12)));
    t.dodgeRetryWait = framesToSeconds(readEnemyFloat(s, fieldOf(*dodge, 16)));
    if (const std::optional<vrx::Pointer> clips = b.pointer(*dodge, 4)) {
        const std::string left = b.clipRef(*clips, 52);
        const std::string right = b.clipRef(*clips, 56);
        const bool leftLoads = b.clips.ensureClip(left);
        const bool rightLoads = b.clips.ensureClip(right);
        t.dodgeClips = leftLoads && rightLoads ? std::array<std::string, 2>{left, right} : std::array<std::string, 2>{};
    }
}

void readInvestigate(TypeBuild& b) {
    EnemyType& t = b.type;
    const std::optional<vrx::Pointer> investigate = b.chain.find(kInvestigateSlot);
    if (!investigate) return;
    if (const std::optional<vrx::Pointer> move = b.pointer(*investigate, 8))
        readMoveRecord(b.context, b.clips, *move, t.investigateClip, t.investigateArriveRadius);
    t.investigateStartClip = b.loadedRef(*investigate, 12);
    t.investigateLookClip = b.loadedRef(*investigate, 16);
    t.hearingRadius = readEnemyFloat(b.section(*investigate), fieldOf(*investigate, 24));
}

void readSearch(TypeBuild& b) {
    EnemyType& t = b.type;
    const std::optional<vrx::Pointer> search = b.chain.find(kSearchSlot);
    if (!search) return;
    const std::optional<vrx::Pointer> move = b.pointer(*search, 0);
    if (!move) return;
    readMoveRecord(b.context, b.clips, *move, t.searchClip, t.searchArriveRadius);
    t.searchLookClip = b.loadedRef(*search, 4);
    if (const std::optional<vrx::Pointer> variants = b.pointer(*search, 36))
        t.searchVariants = readVariantList(b.context, b.clips, *variants);
    t.searchDuration = framesToSeconds(float(readEnemyI32(b.section(*search), fieldOf(*search, 24))));
    t.searchStep = kSearchStep;
    t.searchSpread = kSearchSpread;
}

} // namespace qz::game::ai
