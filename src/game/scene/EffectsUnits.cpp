// The effects view's unit effects: loading the loaded units' placed
// objects and point sets, the runtime's hooks and the pickup effect.

#include "game/scene/EffectsView.h"

#include "game/combat/WeaponList.h"
#include "game/world/World.h"
#include "vrx/Drm.h"
#include "vrx/FormatError.h"

#include <glm/gtc/matrix_transform.hpp>

#include <algorithm>
#include <set>

namespace qz::app {

namespace {

constexpr uint32_t kNoAutomaticEffects = 0x01000000;
constexpr int kCreatedUidBit = 0x20000000;
constexpr uint32_t kDefaultParticleTexture = 131;

bool dormant(const formats::Intro& intro) { return (intro.flags[2] & 0x82) != 0; }

bool woken(const game::World& world, int uid) { return world.intros().awakened(uid); }

// A placement is live when the world knows its uid: created objects by the
// born set, level placements by the woken list.
bool live(const game::World& world, int uid) {
    if (uid > 0 && (uid & kCreatedUidBit) != 0) return world.progress().born().contains(uid);
    return woken(world, uid);
}

const game::LoadedUnit* findUnit(const game::World& world, const std::string& name) {
    for (const game::LoadedUnit& u : world.units().loaded())
        if (u.name == name) return &u;
    return nullptr;
}

// The environment's effect ids: the under-water and out-of-water point sets.
uint32_t underWaterEffectId(const scene::Environment& env) { return env.settingsWords[2]; }
uint32_t outOfWaterEffectId(const scene::Environment& env) { return env.settingsWords[3]; }

} // namespace

std::shared_ptr<const fx::ObjectFx> EffectsView::loadObjectFx(const std::string& name,
                                                              std::vector<std::string>* warnings) {
    if (!library_) return nullptr;
    return library_->loadObjectFx(name, warnings);
}

void EffectsView::loadUnits(const vrx::BigfileSet& archives, const game::World& world,
                            std::vector<std::string>& warnings) {
    if (!library_) library_.emplace(&archives);
    if (objectNames_.empty())
        for (const game::LoadedUnit& u : world.units().loaded())
            if (u.objectNames) {
                objectNames_ = *u.objectNames;
                break;
            }
    library_->weatherParams("rainfx", &warnings);
    for (const game::LoadedUnit& u : world.units().loaded())
        if (!u.weatherObject.empty()) library_->weatherParams(u.weatherObject, &warnings);

    // Units that left: their owners go, their pending placements too.
    for (auto it = unitOwners_.begin(); it != unitOwners_.end();) {
        if (findUnit(world, it->first)) {
            ++it;
            continue;
        }
        for (int owner : it->second) runtime_.removeOwner(owner);
        dotPlacements_.erase(it->first);
        std::erase_if(pendingPlacements_, [&](const auto& entry) { return entry.second.unit == it->first; });
        it = unitOwners_.erase(it);
    }

    for (const game::LoadedUnit& u : world.units().loaded()) {
        if (unitOwners_.contains(u.name) || !u.drm) continue;
        unitOwners_[u.name];
        try {
            loadUnit(archives, u, world, warnings);
        } catch (const std::exception& e) {
            warnings.push_back("effects of " + u.name + ": " + e.what());
        }
    }

    for (auto it = pendingPlacements_.begin(); it != pendingPlacements_.end();) {
        const game::LoadedUnit* unit = findUnit(world, it->second.unit);
        if (!unit || !live(world, it->first)) {
            ++it;
            continue;
        }
        const formats::Intro intro = it->second.intro;
        it = pendingPlacements_.erase(it);
        startPlacement(*unit, intro, warnings);
    }

    loadObjectFx("vessra", &warnings);
    for (const game::WeaponInfo& weapon : game::kWeaponList) {
        const std::string name(weapon.objectName);
        loadObjectFx(name, &warnings);
        preloadImpactChain(name);
    }
    for (const std::unique_ptr<game::ai::Enemy>& enemy : world.enemies().enemies) {
        loadObjectFx(enemy->type->name, &warnings);
        if (!enemy->type->weaponObjectName.empty()) {
            loadObjectFx(enemy->type->weaponObjectName, &warnings);
            preloadImpactChain(enemy->type->weaponObjectName);
        }
    }
}

void EffectsView::preloadImpactChain(const std::string& shooter) {
    const auto projectile = objectNames_.find(library_->objectWord(shooter, 230));
    if (projectile == objectNames_.end()) return;
    for (const uint64_t offset : {60u, 168u}) {
        const auto impact = objectNames_.find(library_->objectWord(projectile->second, offset));
        if (impact != objectNames_.end()) loadObjectFx(impact->second, nullptr);
    }
}

void EffectsView::loadUnit(const vrx::BigfileSet& archives, const game::LoadedUnit& u, const game::World& world,
                           std::vector<std::string>& warnings) {
    if (!u.level) throw vrx::FormatError("no level record");
    const formats::Level& level = *u.level;
    library_->unitSectionFx(*u.drm, u.name, underWaterEffectId(level.environment), &warnings);
    library_->unitSectionFx(*u.drm, u.name, outOfWaterEffectId(level.environment), &warnings);
    for (const formats::Intro& intro : level.intros) {
        if (!dormant(intro) || woken(world, intro.uid))
            startPlacement(u, intro, warnings);
        else
            pendingPlacements_[intro.uid] = PendingPlacement{u.name, intro};
    }
    startPointSets(archives, u, warnings);
}

void EffectsView::startPointSets(const vrx::BigfileSet& archives, const game::LoadedUnit& u,
                                 std::vector<std::string>& warnings) {
    const std::vector<fx::PointSetFx>& sets = library_->unitPointSets(*u.drm, u.name, &warnings);
    std::set<const fx::ObjectFx*> seen;
    for (const fx::PointSetFx& set : sets) {
        if (!set.fx || !seen.insert(set.fx.get()).second) continue;
        library_->loadFxTextures(*u.drm, u.name, set.fx->textureIds(), &warnings);
        if (set.fx->usesDefaultTexture() && !library_->textureIds().contains(kDefaultParticleTexture)) {
            if (std::optional<std::vector<uint8_t>> bytes = archives.read("pc-w\\particle.drm")) {
                const vrx::Drm particle = vrx::parseDrm(std::move(*bytes));
                library_->loadFxTextures(particle, "particle", {130, kDefaultParticleTexture}, &warnings);
            }
        }
    }
    const glm::mat4 placement = glm::translate(glm::mat4(1.0f), u.offset);
    for (const fx::PointSetFx& set : sets) {
        if (!set.fx || !runtime_.enabled()) continue;
        const int owner = set.id | kPointSetOwnerBit;
        bool started = false;
        for (const fx::Event& e : set.events) {
            if ((e.code & 7) != 1 || e.mark != 0 || ((e.code >> 4) & 0x3F) != 0) continue;
            started = (e.command.type == 11
                           ? runtime_.startFilter(set.fx, e.command.index, placement, owner, false)
                           : runtime_.runCommand(set.fx, e.command, placement, owner, false, set.points)) ||
                      started;
        }
        if (started) unitOwners_[u.name].push_back(owner);
    }
}

void EffectsView::startPlacement(const game::LoadedUnit& unit, const formats::Intro& intro,
                                 std::vector<std::string>& warnings) {
    const auto name = objectNames_.find(intro.objectId);
    if (name == objectNames_.end()) return;
    const std::shared_ptr<const fx::ObjectFx> fx = loadObjectFx(name->second, &warnings);
    if (!fx) return;
    glm::mat4 world = intro.transform();
    world[3] += glm::vec4(unit.offset, 0.0f);
    if (!fx->fades_.empty()) pickupFx_[intro.uid] = FxPlacement{fx, world};
    if (std::any_of(fx->events_.begin(), fx->events_.end(), [](const fx::Event& e) { return e.mark == '.'; }))
        dotPlacements_[unit.name].push_back({intro.uid, world, fx});
    const fx::EffectLibrary::ObjectEntry* entry = library_->objectEntry(name->second);
    if (entry && (entry->objectFlags & kNoAutomaticEffects) != 0) return;
    if (!runtime_.hasSlotSoundHook() && !fx->soundSlots_.empty()) deferredSounds_.push_back({intro.uid, world, fx});
    if (runtime_.startObject(fx, world, intro.uid, true) > 0 || !fx->soundSlots_.empty())
        unitOwners_[unit.name].push_back(intro.uid);
}

void EffectsView::installHooks(fx::Runtime::EventHook eventHook, fx::Runtime::SlotSoundHook slotSoundHook,
                               fx::Runtime::OwnerRemovedHook ownerRemovedHook) {
    runtime_.setCommandHook([this](const fx::Command& command, int owner, glm::vec3 position) {
        playerWeaponEffects = firingWeapon_;
        if (commandHook) commandHook(command, owner, position);
    });
    runtime_.setEventHook(std::move(eventHook));
    runtime_.setSlotSoundHook(std::move(slotSoundHook));
    runtime_.setOwnerRemovedHook(std::move(ownerRemovedHook));
}

void EffectsView::replayDeferredSounds() {
    for (const PlacedFx& placed : deferredSounds_) runtime_.startObject(placed.fx, placed.world, placed.uid, false);
    deferredSounds_.clear();
}

void EffectsView::startPickupEffect(int uid) {
    const auto placed = pickupFx_.find(uid);
    if (placed == pickupFx_.end() || !placed->second.fx) return;
    const auto list = placed->second.fx->animEvents_.find("pickup");
    if (list == placed->second.fx->animEvents_.end()) return;
    runtime_.runObjectEvents(placed->second.fx, list->second, placed->second.world, uid, 1, 0);
}

std::vector<std::pair<int32_t, float>> EffectsView::objectFades() const {
    std::vector<std::pair<int32_t, float>> out;
    for (const auto& [owner, fade] : runtime_.fades()) out.emplace_back(owner, fade.current);
    std::sort(out.begin(), out.end());
    return out;
}

} // namespace qz::app
