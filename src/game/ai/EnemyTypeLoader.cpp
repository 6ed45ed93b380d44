#include "game/ai/EnemyTypeLoader.h"

#include "game/ai/EnemyRecords.h"
#include "game/ai/TypeBuild.h"
#include "vrx/FormatError.h"

#include <stdexcept>

namespace qz::game::ai {
namespace {

constexpr uint32_t kEnemyObjectFlag = 0x00400000;
constexpr uint32_t kEnemyMagic = 0xDAF00018;
constexpr uint32_t kEnemyRecordSlot = 200;
constexpr uint32_t kFirstBlockSlot = 32;

/// The id of the last object section, as the type keeps it.
int16_t lastObjectId(const vrx::Drm& drm) {
    int16_t id = 0;
    for (const vrx::Drm::Section& s : drm.sections)
        if (s.type == vrx::section::kObject) id = int16_t(s.id);
    return id;
}

} // namespace

TypeBuild::TypeBuild(const vrx::BigfileSet& archives, const formats::ObjectNames* names, EnemyType& built,
                     vrx::Drm file, unsigned baseSection, vrx::Pointer enemyRecord)
    : bigfiles(archives), objectNames(names), type(built), drm(std::move(file)), slots(drm), base(baseSection), record(enemyRecord),
      chain(slots, readPointerSlot(slots, enemyRecord, kFirstBlockSlot)), animations(formats::objectAnimations(drm)),
      context{slots, base, 0, std::nullopt, animations}, clips(type, drm, animations) {}

std::shared_ptr<EnemyType> loadEnemyType(const vrx::BigfileSet& bigfiles, const formats::ObjectNames* objectNames,
                                         const std::string& name) {
    std::optional<vrx::Drm> drm = readObjectFile(bigfiles, name);
    if (!drm) throw std::runtime_error("pc-w\\" + name + ".drm not in bigfile");
    const std::optional<unsigned> base = formats::objectBaseSection(*drm);
    if (!base || (readEnemyU32(drm->sections[*base], 4) & kEnemyObjectFlag) == 0)
        throw std::runtime_error(name + ": not an enemy object");

    auto type = std::make_shared<EnemyType>();
    type->name = name;
    type->objectId = lastObjectId(*drm);
    const std::optional<vrx::Pointer> record = PointerSlots(*drm).find(*base, kEnemyRecordSlot);
    if (!record) throw vrx::FormatError(name + ": ObjectBase +0xC8 has no enemy data");
    const vrx::Drm::Section& data = drm->sections[record->section];
    if (readEnemyU32(data, fieldOf(*record, 0)) != kEnemyMagic)
        throw vrx::FormatError(name + ": enemy data magic mismatch");
    type->enemyClass = readEnemyU32(data, fieldOf(*record, 4));
    type->locomotion = readEnemyU8(data, fieldOf(*record, 12));
    type->radius = readEnemyFloat(data, fieldOf(*record, 44));

    TypeBuild b(bigfiles, objectNames, *type, std::move(*drm), *base, *record);
    readHealthAndVision(b);
    readWeapon(b);
    const vrx::Drm::Section& objectBase = b.slots.section(b.base);
    b.context.clipTableCount = readEnemyU32(objectBase, 92);
    b.context.clipTable = b.slots.find(b.base, 96);
    readAttackRecords(b);
    readBodyRecord(b);
    readSkeletonAndRagdoll(b);
    pickRoleClips(b);
    readLinkMaskAndJumps(b);
    readHeadShot(b);
    readPatrol(b);
    readFlank(b);
    readDodge(b);
    readInvestigate(b);
    readSearch(b);
    loadLateClips(b);
    findSettledDeathClips(b);
    return type;
}

} // namespace qz::game::ai
