#pragma once

// The state of one enemy type build, shared by the loader's steps.

#include "formats/ObjectList.h"
#include "game/ai/ClipLoader.h"
#include "game/ai/EnemyData.h"
#include "game/ai/EnemyType.h"
#include "vrx/BigfileSet.h"
#include "vrx/Drm.h"

#include <optional>
#include <vector>

namespace qz::game::ai {

struct TypeBuild {
    TypeBuild(const vrx::BigfileSet& bigfiles, const formats::ObjectNames* objectNames, EnemyType& type, vrx::Drm file,
              unsigned baseSection, vrx::Pointer enemyRecord);

    const vrx::BigfileSet& bigfiles;
    const formats::ObjectNames* objectNames; ///< the object list; null when the archives hold none
    EnemyType& type;
    vrx::Drm drm;
    PointerSlots slots;
    unsigned base;                       ///< the ObjectBase DTP
    vrx::Pointer record;                 ///< the enemy data record
    TuningChain chain;
    std::vector<formats::AnimRef> animations;
    ClipContext context;
    ClipLoader clips;
    std::vector<vrx::Pointer> attackRecords; ///< where each fire record came from

    const vrx::Drm::Section& section(vrx::Pointer at) const { return slots.section(at.section); }
    std::optional<vrx::Pointer> pointer(vrx::Pointer at, uint32_t offset) const {
        return readPointerSlot(slots, at, offset);
    }
    std::string clipRef(vrx::Pointer at, uint32_t offset) const { return resolveClipRef(context, at, offset); }
    /// The clip reference when it loads, else the empty name.
    std::string loadedRef(vrx::Pointer at, uint32_t offset) { return clips.loaded(clipRef(at, offset)); }
};

/// Field reads at offsets from a record's start.
inline uint64_t fieldOf(vrx::Pointer at, uint32_t offset) { return uint64_t(at.offset) + offset; }

// The build's steps, in the order the loader runs them.
void readHealthAndVision(TypeBuild& b);
void readWeapon(TypeBuild& b);
void readAttackRecords(TypeBuild& b);
void readBodyRecord(TypeBuild& b);
void readSkeletonAndRagdoll(TypeBuild& b);
void pickRoleClips(TypeBuild& b);
void readLinkMaskAndJumps(TypeBuild& b);
void readHeadShot(TypeBuild& b);
void readPatrol(TypeBuild& b);
void readFlank(TypeBuild& b);
void readDodge(TypeBuild& b);
void readInvestigate(TypeBuild& b);
void readSearch(TypeBuild& b);
void loadLateClips(TypeBuild& b);
void findSettledDeathClips(TypeBuild& b);

} // namespace qz::game::ai
