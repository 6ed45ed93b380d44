// The enemy set: enemy creation, intros turned into enemies or generator
// placements, spawning, guard spots, the voice cue queue and the damage
// target list.
#include "game/ai/Enemies.h"

#include "base/Angles.h"
#include "formats/ObjectBase.h"
#include "game/ai/EnemyRecords.h"

#include <algorithm>

namespace qz::game::ai {

namespace {

constexpr uint32_t kEnemyObjectFlag = 0x00400000;
constexpr float kHeadingOffset = kHalfPi;
constexpr float kPlacementRadius = 2528.45f;
constexpr size_t kSpawnTypeAt = 222;
constexpr size_t kMaxGuardSpots = 6;
constexpr float kVoiceCooldown = 4.0f;
constexpr std::string_view kGeneratorSuffix = "_generator";

bool isGeneratorName(const std::string& name) {
    return name.size() > 9 && name.ends_with(kGeneratorSuffix);
}

/// Starts route 0 as setRoute does, for an enemy made from a placement.
void startFirstRoute(Enemy& e) {
    EnemyState& s = e.state;
    s.path = 0;
    s.patrolIndex = -1;
    s.patrolStep = 1;
    s.visited = 0;
    if (!e.routes.empty() && !e.routes[0].empty()) {
        if (e.patrolPolicy == 3 || e.patrolPolicy == 4)
            e.nextPatrolPoint(3);
        else
            s.patrolIndex = 0;
    }
    if (s.mode == kPatrol) {
        s.mode = kIdle;
        s.modeTime = 0.0f;
        e.playClip(e.type->idleClip, true);
    }
    e.checkpoint.path = s.path;
    e.checkpoint.patrolIndex = s.patrolIndex;
    e.checkpoint.patrolStep = s.patrolStep;
    e.checkpoint.visited = s.visited;
}

} // namespace

void shiftState(EnemyState& s, glm::vec3 by) {
    s.pos += by;
    s.lastSeen += by;
    s.cover += by;
    s.goal += by;
    for (glm::vec3& p : s.recent) p += by;
    s.leapFrom += by;
    s.leapTo += by;
}

std::shared_ptr<const EnemyType> Enemies::enemyType(const std::string& name) {
    return cachedEnemyType(typeCache, archives_, &objectNames, warnings, name);
}

void Enemies::rebuildNavData() {
    coverPoints = assembleCoverPoints(coverSets, unitOrigins);
    navByLayer = assembleNavMeshes(navSets, navExtras, unitOrigins);
}

void Enemies::publishTargets() {
    if (targetList)
        std::erase_if(*targetList, [&](Damageable* d) {
            return std::find(registered.begin(), registered.end(), d) != registered.end();
        });
    registered.clear();
    registered.reserve(enemies.size());
    for (const std::unique_ptr<Enemy>& e : enemies) registered.push_back(e.get());
    if (targetList) targetList->insert(targetList->end(), registered.begin(), registered.end());
}

Enemy& Enemies::createEnemy(std::shared_ptr<const EnemyType>&& type, int uid, bool spawning, glm::vec3 pos,
                            float yaw, glm::vec2 tilt) {
    const auto at = std::upper_bound(enemies.begin(), enemies.end(), uid,
                                     [](int id, const std::unique_ptr<Enemy>& e) { return id < e->uid; });
    auto enemy = std::make_unique<Enemy>(std::move(type), uid);
    Enemy& e = *enemy;
    const EnemyType& t = *e.type;
    EnemyState& s = e.state;
    s.pos = pos;
    s.yaw = yaw;
    s.lastSeen = pos;
    s.rng = uint32_t(uid) * 2654435761u + 1u;
    const bool byDifficulty = difficulty >= 0 && difficulty <= 2 && t.healthByDifficulty[size_t(difficulty)] > 0.0f;
    s.health = byDifficulty ? t.healthByDifficulty[size_t(difficulty)] : t.health;
    if (spawning && t.hasClip(t.spawnClip)) {
        s.mode = kSpawning;
        e.playClip(t.spawnClip, false);
    } else {
        e.playClip(t.idleClip, true);
        const bool climber = t.enemyClass == 5 || t.enemyClass == 6 || t.enemyClass == 7;
        if (climber && (tiltMatrix(tilt) * glm::vec3(0.0f, 0.0f, 1.0f)).z < 0.5f) {
            s.mode = kCling;
            s.tilt = tilt;
        }
    }
    e.checkpoint = s;
    e.prev = e.checkpoint;
    e.updatePose(true, 0.0f);
    Enemy& placed = **enemies.insert(at, std::move(enemy));
    ++generation;
    publishTargets();
    return placed;
}

std::vector<std::vector<RoutePoint>> Enemies::unitRoutes(const std::string& unit, const formats::Intro& intro,
                                                         glm::vec3 origin) {
    const std::vector<std::vector<CoverPoint>>& lists = coverSets[unit];
    std::vector<std::vector<RoutePoint>> routes;
    if (intro.plannerIndex < 0 || size_t(intro.plannerIndex) >= lists.size()) return routes;
    const std::vector<CoverPoint>& list = lists[size_t(intro.plannerIndex)];
    for (const formats::IntroIndexList& descriptor : intro.indexLists) {
        std::vector<RoutePoint>& route = routes.emplace_back();
        for (const int32_t index : descriptor.indices) {
            if (uint32_t(index) >= list.size()) continue;
            const CoverPoint& c = list[uint32_t(index)];
            route.push_back({c.position() + origin, -glm::vec3(c.transform[1]), uint8_t((c.flags >> 1) & 1u),
                             c.action >= 1 ? int32_t(c.action) : int32_t(descriptor.flag)});
        }
    }
    return routes;
}

void Enemies::loadUnitPlacements(const std::string& unit, const formats::Intro& intro) {
    const auto named = objectNames.find(intro.objectId);
    if (named == objectNames.end()) return;
    const std::string& name = named->second;
    const glm::vec3 origin = unitOrigins.try_emplace(unit, glm::vec3(0.0f)).first->second;
    const glm::vec3 pos = intro.position + origin;
    const float yaw = intro.rotation.z - kHeadingOffset;

    if (!isGeneratorName(name)) {
        int& flag = enemyObjectFlags.try_emplace(name, -1).first->second;
        if (flag == -1) {
            flag = 0;
            if (archives_)
                if (const std::optional<vrx::Drm> drm = readObjectFile(*archives_, name))
                    if (const std::optional<unsigned> base = formats::objectBaseSection(*drm))
                        flag = (drm->sections[*base].data.readU32(4) & kEnemyObjectFlag) ? 1 : 0;
        }
        if (flag != 1) return;
        std::shared_ptr<const EnemyType> type = enemyType(name);
        if (!type) return;
        Enemy& e = createEnemy(std::move(type), intro.uid, false, pos, yaw,
                               glm::vec2(intro.rotation.x, intro.rotation.y));
        e.unit = unit;
        e.patrolPolicy = int(intro.dtpValue136);
        e.routes = unitRoutes(unit, intro, origin);
        e.setRoute(0);
        if (const auto p = parked.find(intro.uid); p != parked.end()) {
            EnemyState s = p->second;
            shiftState(s, origin);
            applyParkedState(e, s);
            if (e.state.path == -2) e.setRoute(0);
        }
        return;
    }

    std::string& spawns = generators.try_emplace(name).first->second;
    if (spawns.empty() && archives_)
        if (const std::optional<vrx::Drm> drm = readObjectFile(*archives_, name))
            if (const std::optional<unsigned> base = formats::objectBaseSection(*drm)) {
                const auto id = objectNames.find(drm->sections[*base].data.readU16(kSpawnTypeAt));
                if (id != objectNames.end()) spawns = id->second;
            }
    if (spawns.empty()) return;
    const bool fired = firedGenerators.contains(intro.uid);
    Placement placement{intro.uid, unit, spawns, pos, yaw, kPlacementRadius, fired, true,
                        unitRoutes(unit, intro, origin), int32_t(intro.dtpValue136)};
    const auto at = std::upper_bound(placements.begin(), placements.end(), intro.uid,
                                     [](int id, const Placement& p) { return id < p.uid; });
    const Placement& p = *placements.insert(at, std::move(placement));
    if (!fired) return;
    const auto saved = parked.find(intro.uid);
    if (saved == parked.end()) return;
    std::shared_ptr<const EnemyType> type = enemyType(p.type);
    if (!type) return;
    std::vector<std::vector<RoutePoint>> routes = p.routes;
    const int policy = p.patrolPolicy;
    Enemy& e = createEnemy(std::move(type), intro.uid, false, pos, yaw, glm::vec2(0.0f));
    e.unit = unit;
    e.placementUid = intro.uid;
    e.routes = std::move(routes);
    e.patrolPolicy = policy;
    EnemyState s = saved->second;
    shiftState(s, origin);
    applyParkedState(e, s);
}

void Enemies::spawnPlacement(Placement& p) {
    p.spawned = true;
    std::shared_ptr<const EnemyType> type = enemyType(p.type);
    if (!type) return;
    Enemy& e = createEnemy(std::move(type), p.uid, true, p.pos, p.yaw, glm::vec2(0.0f));
    e.unit = p.unit;
    e.placementUid = p.uid;
    e.routes = p.routes;
    e.patrolPolicy = p.patrolPolicy;
    startFirstRoute(e);
}

void Enemies::releaseIntro(int uid) {
    const auto it = deferredIntros.find(uid);
    if (it == deferredIntros.end()) return;
    const DeferredIntro deferred = std::move(it->second);
    deferredIntros.erase(it);
    loadUnitPlacements(deferred.unit, deferred.intro);
}

void Enemies::addGuardSpot(int uid, uint32_t packed, int inner, int outer) {
    std::vector<GuardSpot>& list = guards[uid];
    const GuardSpot spot{packed >> 16, packed & 0xFFFFu, float(inner), std::max(float(outer), float(inner))};
    if (list.size() < kMaxGuardSpots && std::find(list.begin(), list.end(), spot) == list.end()) list.push_back(spot);
    for (const std::unique_ptr<Enemy>& e : enemies)
        if (e->uid == uid) rebuildGuards(*e);
}

void Enemies::rebuildGuards(Enemy& e) {
    e.territories.clear();
    const auto origin = unitOrigins.find(e.unit);
    const auto spots = guards.find(e.uid);
    const auto lists = coverSets.find(e.unit);
    if (origin == unitOrigins.end() || spots == guards.end() || lists == coverSets.end()) return;
    for (const GuardSpot& spot : spots->second) {
        if (spot.list >= lists->second.size() || spot.index >= lists->second[spot.list].size()) continue;
        e.territories.push_back(
            {lists->second[spot.list][spot.index].position() + origin->second, spot.inner, spot.outer});
    }
}

void Enemies::postVoiceEvent(const Enemy& e, const char* code) {
    if (voiceCooldown > 0.0f) return;
    voiceEvents.push_back({e.uid, code, e.state.pos});
    voiceCooldown = kVoiceCooldown;
}

Placement* Enemies::findPlacement(int uid) {
    const auto it = std::find_if(placements.begin(), placements.end(), [&](const Placement& p) { return p.uid == uid; });
    return it == placements.end() ? nullptr : &*it;
}

Enemy* Enemies::findEnemy(int uid) {
    for (const std::unique_ptr<Enemy>& e : enemies)
        if (e->uid == uid) return e.get();
    return nullptr;
}

} // namespace qz::game::ai
