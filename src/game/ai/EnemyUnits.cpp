// Following the loaded units: enemies of units that left are parked and
// removed, new units are taken in, their intros placed.
#include "game/ai/Enemies.h"

#include "formats/ObjectList.h"
#include "formats/level/Level.h"
#include "game/ai/EnemyRecords.h"
#include "vrx/FormatError.h"

#include <algorithm>

namespace qz::game::ai {

namespace {

bool loaded(const std::vector<UnitRef>& units, const std::string& name) {
    return std::any_of(units.begin(), units.end(), [&](const UnitRef& u) { return u.unit == name; });
}

} // namespace

bool Enemies::parkEnemy(const std::vector<UnitRef>& units, Enemy& e) {
    if (e.unit.empty() || loaded(units, e.unit)) return false;
    const glm::vec3 origin = unitOrigins.try_emplace(e.unit, glm::vec3(0.0f)).first->second;
    EnemyState s = e.state;
    shiftState(s, -origin);
    parked[e.uid] = std::move(s);
    return true;
}

void Enemies::applyParkedState(Enemy& e, const EnemyState& s) {
    e.prev = s;
    e.state = e.prev;
    const EnemyType& t = *e.type;
    // A saved attack index the type does not have would name no record.
    if (e.state.fire >= int(t.fireRecords.size())) e.state.fire = -1;
    if (e.state.melee >= int(t.fireRecords.size())) e.state.melee = -1;
    e.updatePose(true, 0.0f);
}

void Enemies::syncUnits(const std::vector<UnitRef>& units) {
    const size_t before = enemies.size();
    std::erase_if(enemies, [&](const std::unique_ptr<Enemy>& e) { return parkEnemy(units, *e); });
    std::erase_if(placements, [&](const Placement& p) {
        if (loaded(units, p.unit)) return false;
        if (p.spawned) firedGenerators.insert(p.uid);
        return true;
    });
    if (enemies.size() != before) {
        ++generation;
        publishTargets();
    }
    std::erase_if(knownUnits, [&](const std::string& name) { return !loaded(units, name); });
    std::erase_if(coverSets, [&](const auto& entry) { return !loaded(units, entry.first); });
    std::erase_if(navSets, [&](const auto& entry) { return !loaded(units, entry.first); });
    std::erase_if(navExtras, [&](const auto& entry) { return !loaded(units, entry.first); });
    std::erase_if(deferredIntros, [&](const auto& entry) { return !loaded(units, entry.second.unit); });
    rebuildNavData();
    if (!archives_) return;
    for (const UnitRef& u : units) {
        if (!u.drm || !u.level || std::find(knownUnits.begin(), knownUnits.end(), u.unit) != knownUnits.end())
            continue;
        // The unit is taken in only once the object list is known, so that a
        // failure leaves it to be taken in at a later call.
        if (objectNames.empty()) {
            if (!u.objectNames) throw vrx::FormatError(std::string(formats::kObjectListPath) + " not in bigfile");
            objectNames = *u.objectNames;
        }
        const formats::Level& level = *u.level;
        knownUnits.push_back(u.unit);
        unitOrigins[u.unit] = u.offset;
        coverSets[u.unit] = coverListsOf(level.plannerGroups);
        navSets[u.unit] = level.navNodes;
        navExtras[u.unit] = level.navLinks;
        rebuildNavData();
        for (const formats::Intro& intro : level.intros) {
            const bool flagged = (intro.flags[2] & 0x82u) != 0;
            if (flagged && introFilter && !introFilter(intro.uid))
                deferredIntros[intro.uid] = DeferredIntro{u.unit, intro};
            else
                loadUnitPlacements(u.unit, intro);
        }
    }
}

void Enemies::recordCheckpointDeaths() {
    deadAtCheckpoint.clear();
    for (const std::unique_ptr<Enemy>& e : enemies)
        if (!(e->health() > 0.0f)) deadAtCheckpoint.insert(e->uid);
    for (const auto& [uid, s] : parked)
        if (s.health <= 0.0f) deadAtCheckpoint.insert(uid);
}

void Enemies::restoreCheckpoint() {
    const std::set<int>& dead = deadAtCheckpoint;
    std::erase_if(enemies, [&](const std::unique_ptr<Enemy>& e) {
        return e->placementUid != 0 && !dead.contains(e->uid);
    });
    for (const std::unique_ptr<Enemy>& e : enemies) {
        if (dead.contains(e->uid)) continue;
        e->prev = e->checkpoint;
        e->state = e->prev;
        e->updatePose(true, 0.0f);
    }
    for (Placement& p : placements) p.spawned = p.spawned && dead.contains(p.uid);
    std::erase_if(firedGenerators, [&](int uid) { return !dead.contains(uid); });
    std::erase_if(parked, [&](const auto& entry) { return !dead.contains(entry.first); });
    ++generation;
    publishTargets();
}

} // namespace qz::game::ai
