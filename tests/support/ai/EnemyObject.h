#pragma once

#include "support/anim/GameObject.h"
#include "support/archive/Bytes.h"
#include "support/archive/Drm.h"
#include "support/physics/PhysicsRagdoll.h"

#include <cstdint>
#include <optional>
#include <vector>

namespace qz::testkit {

/// A pointer slot of an enemy data block: `slot` bytes into the block,
/// naming `target` bytes into block `block`.
struct EnemyBlockPointer {
    uint32_t slot = 0;
    size_t block = 0;
    uint32_t target = 0;
};

/// One record of an object's enemy data, in a dtpdata section of its own
/// (so that its section ends where its bytes end).
struct EnemyBlock {
    Bytes bytes{};
    std::vector<EnemyBlockPointer> pointers{};
};

/// An enemy's object file, on the game object writer: the object's animation
/// list, animation sections and physics models come from `object` (its
/// record stays empty); the ObjectBase gets the object flags at +4, the
/// clip table count at +92 with its pointer at +96, the ragdoll flag at +120
/// with its header pointer at +124, and at +200 a pointer to block 0, the
/// enemy data record. Each block is a dtpdata section (ids from 700) after
/// the object's own sections; the clip table and its index words follow in
/// one more section, the ragdoll's header and bones in one after that.
struct EnemyObjectFile {
    GameObjectFile object{};
    uint32_t objectFlags = 0x00400000;
    /// Per 36-byte clip table entry, the i16 that its pointer at +4 leads
    /// to (an index into the animation list); none: the entry has no pointer.
    std::vector<std::optional<int16_t>> clipTable{};
    std::optional<uint32_t> clipTableCount{}; ///< written instead of clipTable.size()
    bool clipTablePointer = true;
    std::vector<EnemyBlock> blocks{};
    bool dataPointer = true;                  ///< ObjectBase +200 names block 0
    std::optional<PhysicsRagdollRecord> ragdoll{};
};

/// Index of the first enemy data block's section in enemyObjectDrm's file.
unsigned enemyBlockSection(const EnemyObjectFile& file, size_t block);

DrmFile enemyObjectDrm(const EnemyObjectFile& file);
std::vector<uint8_t> enemyObjectBytes(const EnemyObjectFile& file);

} // namespace qz::testkit
