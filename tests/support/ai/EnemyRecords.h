#pragma once

#include "support/ai/EnemyObject.h"

#include <array>
#include <cstdint>
#include <map>
#include <optional>
#include <vector>

namespace qz::testkit {

// The records of an object's enemy data, laid out as the format's tables
// give them. Bytes the tables do not name are 0xEE, so that a reader that
// takes a field from the wrong place reads nonsense.

/// A 4-byte clip reference {i16 kind; u16 index into the clip table}.
struct EnemyClipRef {
    int16_t kind = 1;
    uint16_t index = 0xFFFF;
};
/// A reference of kind 1 to clip table entry `index`.
inline EnemyClipRef clipRef(uint16_t index) { return {1, index}; }
/// A reference that names no clip (index 0xFFFF).
inline constexpr EnemyClipRef kNoClip{1, 0xFFFF};

/// A block of `size` bytes of 0xEE.
EnemyBlock filledBlock(uint32_t size);
void putClipRef(EnemyBlock& block, uint32_t at, EnemyClipRef ref);
/// Points slot `slot` of `block` at offset 0 of block `target`.
void pointAt(EnemyBlock& block, uint32_t slot, size_t target);

/// The enemy data record (48 bytes): magic at 0, class at 4, locomotion u8
/// at 12, flank search radius i16 at 14, first tuning block pointer at 32,
/// radius at 44.
struct EnemyDataFields {
    uint32_t magic = 0xDAF00018;
    uint32_t enemyClass = 1;
    uint8_t locomotion = 0;
    int16_t flankSearchRadius = 0;
    std::optional<size_t> firstBlock{};
    float radius = 80.0f;
};
EnemyBlock enemyDataRecord(const EnemyDataFields& f);

/// A tuning block (336 bytes): slot n points at the block given for it,
/// slot 28 at the parent block.
EnemyBlock tuningBlock(const std::map<uint32_t, size_t>& slots, std::optional<size_t> parent = std::nullopt);

/// A vision record (72 bytes): i16 near cone at 4/6/8, third cone at
/// 10/12/14, far cone at 16/18/20, f32 sense radius at 32, u8 at 68 (0:
/// sight must be confirmed by a ray).
struct VisionFields {
    std::array<int16_t, 3> nearCone{};
    std::array<int16_t, 3> thirdCone{};
    std::array<int16_t, 3> farCone{};
    float senseRadius = 0.0f;
    uint8_t noSightRay = 0;
    uint32_t size = 72;
};
EnemyBlock visionRecord(const VisionFields& f);

/// A health record: f32 health at difficulty 0, 1, 2, then reaction damage.
EnemyBlock healthRecord(std::array<float, 3> health, float reactionDamage);

/// A weapon record (12 bytes): u16 weapon object id at 2, i16 mount index at 8.
EnemyBlock weaponRecord(uint16_t objectId, int16_t mountIndex);

/// An attack record (500 bytes unless `size`): u32 cooldown ms at 52,
/// clip references at 120, 124, 132, i16 at 314, 318, 324, f32 damage at
/// 340, u32 damage kind at 344, u8 largest angle at 496.
struct AttackFields {
    uint32_t cooldownMs = 0;
    EnemyClipRef attack = kNoClip;
    EnemyClipRef fire = kNoClip;
    EnemyClipRef reload = kNoClip;
    int16_t firstDelay = 0;
    int16_t burst = 0;
    int16_t interval = 0;
    float damage = 0.0f;
    uint32_t damageKind = 0;
    uint8_t maxAngle = 0;
    uint32_t size = 500;
};
EnemyBlock attackRecord(const AttackFields& f);

/// One 20-byte death reaction of the body record.
struct DeathReactionFields {
    EnemyClipRef clip = kNoClip;
    int32_t minFrames = 0;
    int32_t maxFrames = 0;
    uint32_t direction = 0;
    uint8_t condition = 0;
};
/// One 12-byte down rule of the body record.
struct DownRuleFields {
    int32_t damageKind = -1;
    int32_t source = 0;
    uint32_t flags = 0;
};
/// The body record: i16 ragdoll retry delay at 28, clip references at 32
/// and 36, f32 down time at 40, u16 chunk object id at 70, f32 death
/// impulse at 76, down rule count at 100 with entries from 104, death
/// reaction count at 200 with entries from 204. The record is as long as
/// its entries need (at least 204 bytes).
struct BodyFields {
    int16_t ragdollRetryFrames = 0;
    EnemyClipRef down = kNoClip;
    EnemyClipRef rise = kNoClip;
    float downFrames = 0.0f;
    uint16_t chunkObject = 0;
    float deathImpulse = 0.0f;
    std::vector<DownRuleFields> downRules{};
    std::optional<uint32_t> downRuleCount{};
    std::vector<DeathReactionFields> deathReactions{};
    std::optional<uint32_t> deathReactionCount{};
};
EnemyBlock bodyRecord(const BodyFields& f);

/// A move record (452 bytes unless `size`): clip reference at 24, turn
/// clips at 88 and 92, i16 radius candidates at 448 and 450.
struct MoveFields {
    EnemyClipRef clip = kNoClip;
    EnemyClipRef turnLeft = kNoClip;
    EnemyClipRef turnRight = kNoClip;
    int16_t radiusA = 0;
    int16_t radiusB = 0;
    uint32_t size = 452;
};
EnemyBlock moveRecord(const MoveFields& f);

/// One 12-byte variant entry.
struct VariantFields {
    EnemyClipRef clip = kNoClip;
    uint32_t weight = 1;
    int16_t minFrames = 0;
    int16_t maxFrames = 0;
};
/// A variant list: u32 count at 12, entries from 16.
EnemyBlock variantList(const std::vector<VariantFields>& entries, std::optional<uint32_t> count = std::nullopt);

/// A patrol record (24 bytes): pointers at 0 (move), 4 (idle variants), 16
/// and 20 (patrol actions) as the caller points them; i32 at 12.
EnemyBlock patrolRecord(int32_t variantsEnabled);

/// An investigate record (28 bytes): move pointer at 8 (the caller's),
/// clip references at 12 and 16, f32 hearing radius at 24.
EnemyBlock investigateRecord(EnemyClipRef start, EnemyClipRef look, float hearingRadius);

/// A head-shot record (24 bytes): u16 at 14, f32 range at 16, f32 frames at 20.
EnemyBlock headShotRecord(uint16_t marker, float range, float frames);

/// A flank record (88 bytes): move pointer at 16 (the caller's), then the
/// fields of the format's table.
struct FlankFields {
    uint32_t bandFlags = 0;
    std::array<float, 8> weights{}; ///< f32 at 24, 28, 32, 36, 40, 44, 48, 52
    int32_t turnAngle = 0;          ///< 56
    int16_t nearTargetRange = 0;    ///< 60
    float nearTargetPenalty = 0.0f; ///< 64
    float nearEnemyPenalty = 0.0f;  ///< 68
    int16_t preferredEnemyDistance = 0;  ///< 72
    int16_t preferredTargetDistance = 0; ///< 74
    int16_t nearEnemyRange = 0;     ///< 84
};
EnemyBlock flankRecord(const FlankFields& f);

/// A search record (40 bytes): move pointer at 0 and variant pointer at 36
/// (the caller's), look clip reference at 4, i32 duration frames at 24.
EnemyBlock searchRecord(EnemyClipRef look, int32_t durationFrames);

/// A dodge record (20 bytes): i32 distance at 0, clip record pointer at 4
/// (the caller's), f32 at 8, 12, 16.
EnemyBlock dodgeRecord(int32_t distance, float triggerRange, float waitFrames, float retryFrames);
/// A dodge clip record (60 bytes): clip references at 52 and 56.
EnemyBlock dodgeClipRecord(EnemyClipRef left, EnemyClipRef right);

/// Link flags: 16 bytes, byte i not 0 for each bit i of `mask`.
EnemyBlock linkFlags(uint16_t mask);

/// A chunk object's record (32 bytes): i32 at 16 and 20, u32 piece count at
/// 24, the pieces pointer at 28 (the caller's).
EnemyBlock chunkRecord(int32_t valueA, int32_t valueB, uint32_t pieceCount);
/// One 20-byte chunk piece.
struct ChunkPieceFields {
    uint8_t model = 0;
    int16_t a = 0;
    int16_t b = 0;
    float c = 0.0f;
    uint32_t d = 0;
};
EnemyBlock chunkPieces(const std::vector<ChunkPieceFields>& pieces);

} // namespace qz::testkit
