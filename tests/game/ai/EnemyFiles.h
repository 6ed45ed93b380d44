#pragma once

// An enemy object to build tests on: clips by name, a four-bone skeleton
// standing in z (root, spine at 90, head at 160, arm at 140) that is also
// physics model 0, and enemy data whose tuning chain starts at one block.

#include "game/ai/EnemyTypeLoader.h"
#include "formats/ObjectList.h"

#include "game/GameFiles.h"
#include "support/ai/EnemyRecords.h"
#include "support/anim/Animation.h"

#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace qz::testkit {

inline constexpr uint32_t kEnemyModelId = 900;
inline constexpr uint16_t kGunMarker = 7;

/// A one-frame clip that leaves the skeleton standing.
inline AnimSection standingClip() {
    AnimSection a;
    a.frameCount = 1;
    a.bones.resize(1);
    a.bones[0].channels[6] = AnimChannel::constant(0.0f);
    return a;
}

/// A one-frame clip that lays the skeleton down: the root turned a quarter
/// turn about x.
inline AnimSection lyingClip() {
    AnimSection a = standingClip();
    a.bones[0].channels[0] = AnimChannel::constant(1.5707964f);
    return a;
}

/// The four segments, with the gun marker on the head.
inline PhysicsModelRecord enemyModel() {
    PhysicsModelRecord m;
    m.headerSize = 104;
    m.renderResource = kEnemyModelId;
    PhysicsSegmentRecord root, spine, head, arm;
    spine.offset = {0, 0, 90};
    spine.parent = 0;
    head.offset = {0, 0, 70};
    head.parent = 1;
    head.markers = {{.id = kGunMarker, .extra = 0, .position = {5, -3, 2}, .angles = {0.3f, -0.2f, 1.1f}}};
    arm.offset = {30, 0, 50};
    arm.parent = 1;
    m.segments = {root, spine, head, arm};
    return m;
}

class EnemyFixture {
public:
    /// Block 0 is the enemy data record, block 1 the first tuning block.
    EnemyFixture() {
        file.object.physics.models = {enemyModel()};
        file.blocks.push_back(enemyDataRecord({.firstBlock = 1}));
        file.blocks.push_back(tuningBlock({}));
    }

    /// Adds a clip; returns the clip table index that names it.
    uint16_t clip(const std::string& name, AnimSection data = standingClip()) {
        const int16_t id = int16_t(1000 + file.object.animations.size());
        file.object.animations.push_back({uint16_t(id), 0, name});
        file.object.sections.push_back(animationDrmSection(uint32_t(id), data));
        file.clipTable.push_back(int16_t(file.clipTable.size()));
        return uint16_t(file.clipTable.size() - 1);
    }
    /// Adds each clip of `names`.
    void clips(std::initializer_list<const char*> names) {
        for (const char* n : names) clip(n);
    }
    /// A reference to the clip `name`, added when missing.
    EnemyClipRef ref(const std::string& name) {
        for (size_t k = 0; k < file.object.animations.size(); ++k)
            if (file.object.animations[k].name == name) return clipRef(uint16_t(k));
        return clipRef(clip(name));
    }
    /// Adds a block; returns its index.
    size_t add(EnemyBlock block) {
        file.blocks.push_back(std::move(block));
        return file.blocks.size() - 1;
    }
    /// Points the first tuning block's `slot` at a new block.
    size_t slot(uint32_t slotNumber, EnemyBlock block) {
        const size_t index = add(std::move(block));
        pointAt(file.blocks[1], slotNumber, index);
        return index;
    }
    /// Points `slotOffset` of block `from` at a new block.
    size_t link(size_t from, uint32_t slotOffset, EnemyBlock block) {
        const size_t index = add(std::move(block));
        pointAt(file.blocks[from], slotOffset, index);
        return index;
    }
    EnemyDataFields& data() { return dataFields_; }
    std::vector<uint8_t> bytes() {
        file.blocks[0] = withPointers(enemyDataRecord(dataFields_), file.blocks[0]);
        return enemyObjectBytes(file);
    }

    /// The type of "grunt" from an archive of this object and `extra` files.
    std::shared_ptr<game::ai::EnemyType> load(std::vector<std::pair<std::string, std::vector<uint8_t>>> extra = {}) {
        extra.emplace_back("pc-w\\grunt.drm", bytes());
        files_ = std::make_unique<GameFiles>(std::move(extra));
        names_ = formats::readObjectList(files_->set());
        return game::ai::loadEnemyType(files_->set(), names_ ? &*names_ : nullptr, "grunt");
    }

    EnemyObjectFile file;

private:
    /// The record's fields, keeping the pointers set on the old block.
    static EnemyBlock withPointers(EnemyBlock fresh, const EnemyBlock& old) {
        fresh.pointers = old.pointers;
        for (const EnemyBlockPointer& p : old.pointers) fresh.bytes.putU32(p.slot, 0);
        return fresh;
    }

    EnemyDataFields dataFields_{.firstBlock = std::nullopt};
    std::unique_ptr<GameFiles> files_;
    std::optional<formats::ObjectNames> names_; ///< the archive's object list, as a unit's load reads it
};

} // namespace qz::testkit
