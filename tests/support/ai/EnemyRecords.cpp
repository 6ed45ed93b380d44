#include "support/ai/EnemyRecords.h"

namespace qz::testkit {

EnemyBlock filledBlock(uint32_t size) {
    EnemyBlock b;
    b.bytes.zeros(size);
    for (uint32_t i = 0; i < size; ++i) b.bytes.putU8(i, 0xEE);
    return b;
}

void putClipRef(EnemyBlock& block, uint32_t at, EnemyClipRef ref) {
    block.bytes.putU16(at, uint16_t(ref.kind)).putU16(at + 2, ref.index);
}

void pointAt(EnemyBlock& block, uint32_t slot, size_t target) {
    block.bytes.putU32(slot, 0);
    block.pointers.push_back({slot, target, 0});
}

EnemyBlock enemyDataRecord(const EnemyDataFields& f) {
    EnemyBlock b = filledBlock(48);
    b.bytes.putU32(0, f.magic).putU32(4, f.enemyClass).putU8(12, f.locomotion).putU16(14, uint16_t(f.flankSearchRadius));
    b.bytes.putU32(32, 0).putF32(44, f.radius);
    if (f.firstBlock) pointAt(b, 32, *f.firstBlock);
    return b;
}

EnemyBlock tuningBlock(const std::map<uint32_t, size_t>& slots, std::optional<size_t> parent) {
    EnemyBlock b;
    b.bytes.zeros(336);
    for (const auto& [slot, target] : slots) pointAt(b, slot, target);
    if (parent) pointAt(b, 28, *parent);
    return b;
}

EnemyBlock visionRecord(const VisionFields& f) {
    EnemyBlock b = filledBlock(f.size);
    for (size_t k = 0; k < 3; ++k) {
        b.bytes.putU16(4 + 2 * k, uint16_t(f.nearCone[k]));
        b.bytes.putU16(10 + 2 * k, uint16_t(f.thirdCone[k]));
        b.bytes.putU16(16 + 2 * k, uint16_t(f.farCone[k]));
    }
    b.bytes.putF32(32, f.senseRadius);
    if (f.size > 68) b.bytes.putU8(68, f.noSightRay);
    b.bytes = Bytes(std::vector<uint8_t>(b.bytes.data().begin(), b.bytes.data().begin() + f.size));
    return b;
}

EnemyBlock healthRecord(std::array<float, 3> health, float reactionDamage) {
    EnemyBlock b;
    b.bytes.f32(health[0]).f32(health[1]).f32(health[2]).f32(reactionDamage);
    return b;
}

EnemyBlock weaponRecord(uint16_t objectId, int16_t mountIndex) {
    EnemyBlock b = filledBlock(12);
    b.bytes.putU16(2, objectId).putU16(8, uint16_t(mountIndex));
    return b;
}

EnemyBlock attackRecord(const AttackFields& f) {
    EnemyBlock b = filledBlock(500);
    b.bytes.putU32(52, f.cooldownMs);
    putClipRef(b, 120, f.attack);
    putClipRef(b, 124, f.fire);
    putClipRef(b, 132, f.reload);
    b.bytes.putU16(314, uint16_t(f.firstDelay)).putU16(318, uint16_t(f.burst)).putU16(324, uint16_t(f.interval));
    b.bytes.putF32(340, f.damage).putU32(344, f.damageKind).putU8(496, f.maxAngle);
    std::vector<uint8_t> bytes = b.bytes.data();
    bytes.resize(f.size, 0xEE);
    b.bytes = Bytes(std::move(bytes));
    return b;
}

EnemyBlock bodyRecord(const BodyFields& f) {
    const uint32_t reactionsEnd = 204 + 20 * uint32_t(f.deathReactions.size());
    EnemyBlock b = filledBlock(reactionsEnd);
    b.bytes.putU16(28, uint16_t(f.ragdollRetryFrames));
    putClipRef(b, 32, f.down);
    putClipRef(b, 36, f.rise);
    b.bytes.putF32(40, f.downFrames).putU16(70, f.chunkObject).putF32(76, f.deathImpulse);
    b.bytes.putU32(100, f.downRuleCount.value_or(uint32_t(f.downRules.size())));
    for (size_t k = 0; k < f.downRules.size(); ++k) {
        const DownRuleFields& r = f.downRules[k];
        b.bytes.putU32(104 + 12 * k, uint32_t(r.damageKind)).putU32(108 + 12 * k, uint32_t(r.source));
        b.bytes.putU32(112 + 12 * k, r.flags);
    }
    b.bytes.putU32(200, f.deathReactionCount.value_or(uint32_t(f.deathReactions.size())));
    for (size_t k = 0; k < f.deathReactions.size(); ++k) {
        const DeathReactionFields& r = f.deathReactions[k];
        const uint32_t at = 204 + 20 * uint32_t(k);
        putClipRef(b, at, r.clip);
        b.bytes.putU32(at + 4, uint32_t(r.minFrames)).putU32(at + 8, uint32_t(r.maxFrames));
        b.bytes.putU32(at + 12, r.direction).putU8(at + 16, r.condition);
    }
    return b;
}

EnemyBlock moveRecord(const MoveFields& f) {
    EnemyBlock b = filledBlock(452);
    putClipRef(b, 24, f.clip);
    putClipRef(b, 88, f.turnLeft);
    putClipRef(b, 92, f.turnRight);
    b.bytes.putU16(448, uint16_t(f.radiusA)).putU16(450, uint16_t(f.radiusB));
    std::vector<uint8_t> bytes = b.bytes.data();
    bytes.resize(f.size, 0xEE);
    b.bytes = Bytes(std::move(bytes));
    return b;
}

EnemyBlock variantList(const std::vector<VariantFields>& entries, std::optional<uint32_t> count) {
    EnemyBlock b = filledBlock(16 + 12 * uint32_t(entries.size()));
    b.bytes.putU32(12, count.value_or(uint32_t(entries.size())));
    for (size_t k = 0; k < entries.size(); ++k) {
        const uint32_t at = 16 + 12 * uint32_t(k);
        putClipRef(b, at, entries[k].clip);
        b.bytes.putU32(at + 4, entries[k].weight).putU16(at + 8, uint16_t(entries[k].minFrames));
        b.bytes.putU16(at + 10, uint16_t(entries[k].maxFrames));
    }
    return b;
}

EnemyBlock patrolRecord(int32_t variantsEnabled) {
    EnemyBlock b = filledBlock(24);
    b.bytes.putU32(12, uint32_t(variantsEnabled));
    return b;
}

EnemyBlock investigateRecord(EnemyClipRef start, EnemyClipRef look, float hearingRadius) {
    EnemyBlock b = filledBlock(28);
    putClipRef(b, 12, start);
    putClipRef(b, 16, look);
    b.bytes.putF32(24, hearingRadius);
    return b;
}

EnemyBlock headShotRecord(uint16_t marker, float range, float frames) {
    EnemyBlock b = filledBlock(24);
    b.bytes.putU16(14, marker).putF32(16, range).putF32(20, frames);
    return b;
}

EnemyBlock flankRecord(const FlankFields& f) {
    EnemyBlock b = filledBlock(88);
    b.bytes.putU32(20, f.bandFlags);
    for (size_t k = 0; k < f.weights.size(); ++k) b.bytes.putF32(24 + 4 * k, f.weights[k]);
    b.bytes.putU32(56, uint32_t(f.turnAngle)).putU16(60, uint16_t(f.nearTargetRange));
    b.bytes.putF32(64, f.nearTargetPenalty).putF32(68, f.nearEnemyPenalty);
    b.bytes.putU16(72, uint16_t(f.preferredEnemyDistance)).putU16(74, uint16_t(f.preferredTargetDistance));
    b.bytes.putU16(84, uint16_t(f.nearEnemyRange));
    return b;
}

EnemyBlock searchRecord(EnemyClipRef look, int32_t durationFrames) {
    EnemyBlock b = filledBlock(40);
    putClipRef(b, 4, look);
    b.bytes.putU32(24, uint32_t(durationFrames));
    return b;
}

EnemyBlock dodgeRecord(int32_t distance, float triggerRange, float waitFrames, float retryFrames) {
    EnemyBlock b = filledBlock(20);
    b.bytes.putU32(0, uint32_t(distance)).putF32(8, triggerRange).putF32(12, waitFrames).putF32(16, retryFrames);
    return b;
}

EnemyBlock dodgeClipRecord(EnemyClipRef left, EnemyClipRef right) {
    EnemyBlock b = filledBlock(60);
    putClipRef(b, 52, left);
    putClipRef(b, 56, right);
    return b;
}

EnemyBlock linkFlags(uint16_t mask) {
    EnemyBlock b;
    for (int i = 0; i < 16; ++i) b.bytes.u8((mask >> i) & 1 ? uint8_t(0x40 + i) : uint8_t(0));
    return b;
}

EnemyBlock chunkRecord(int32_t valueA, int32_t valueB, uint32_t pieceCount) {
    EnemyBlock b = filledBlock(32);
    b.bytes.putU32(16, uint32_t(valueA)).putU32(20, uint32_t(valueB)).putU32(24, pieceCount);
    return b;
}

EnemyBlock chunkPieces(const std::vector<ChunkPieceFields>& pieces) {
    EnemyBlock b = filledBlock(20 * uint32_t(pieces.size()));
    for (size_t k = 0; k < pieces.size(); ++k) {
        const ChunkPieceFields& p = pieces[k];
        const uint32_t at = 20 * uint32_t(k);
        b.bytes.putU8(at, p.model).putU16(at + 2, uint16_t(p.a)).putU16(at + 4, uint16_t(p.b));
        b.bytes.putF32(at + 8, p.c).putU32(at + 16, p.d);
    }
    return b;
}

} // namespace qz::testkit
