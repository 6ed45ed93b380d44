// The World's water members: volume lookup by script uid, the script's
// water modifiers and damage zones, their per-tick step, and the player's
// water questions.
#include "game/world/World.h"

#include <glm/geometric.hpp>

#include <bit>
#include <cmath>

namespace qz::game {
namespace {

constexpr float kScriptUnit = 3.1605f;       ///< world units per script unit of level and rate
constexpr float kToScriptUnit = 0.31640562f; ///< its inverse, as the level is read back
constexpr size_t kTopFloat = 5;
constexpr size_t kToFloat = 39, kFromFloat = 42, kSpeedFloat = 45, kWordFloat = 50;
constexpr size_t kFromGroupFloat = 48, kToGroupFloat = 49;
constexpr int kWaterDamageKind = 8;
constexpr uint8_t kContactMask = 16;

/// The 16-bit id a script uid addresses.
uint16_t volumeId(int uid) { return uint16_t(uint32_t(uid) & 0xFFFFu); }

bool holdsCurrent(const formats::MarkupItem& item, uint16_t id) {
    return item.kind == WaterVolume::kKind && item.id == id &&
           WaterVolume::recordBytes(item) > WaterVolume::kCurrentlessBytes;
}

/// trunc(v x 3.1605 + 0.5): a script length in whole world units.
float scriptLength(int v) { return std::trunc(float(v) * kScriptUnit + 0.5f); }

/// A group number read from a record float, as a 16-bit word.
int16_t groupWord(float v) { return std::isfinite(v) && std::fabs(v) < 32768.0f ? int16_t(int(v)) : int16_t(0); }

/// The last placement-index entry with `tag`, unit-local.
std::optional<glm::vec3> taggedPosition(const LoadedUnit& unit, uint16_t tag) {
    std::optional<glm::vec3> found;
    for (const UnitData::Placement& p : unit.placements)
        if (p.introId == tag) found = p.position;
    return found;
}

const UnitData::Placement* placementById(const LoadedUnit& unit, int id) {
    for (const UnitData::Placement& p : unit.placements)
        if (p.uid == id) return &p;
    return nullptr;
}

void rateRule(WaterModifier& m, float k) {
    const float u = m.targetLevel - m.level;
    if (k == 0.0f)
        m.rate = u * 100.0f;
    else if (u * (k + m.rate) > 0.0f)
        m.rate = k + m.rate;
    else if (u * k > 0.0f)
        m.rate = k;
    else if (!(u * m.rate > 0.0f))
        m.rate = -k;
}

} // namespace

std::pair<const formats::MarkupItem*, const LoadedUnit*> World::waterVolumeById(int id) const {
    const uint16_t want = volumeId(id);
    for (const LoadedUnit& unit : units) {
        const std::vector<formats::MarkupItem>& own = unit.collision.markups;
        for (size_t i = 0; i < own.size(); ++i) {
            const size_t live = unit.markupBase + i;
            if (live >= collision.markups.size()) break;
            if (own[i].kind == WaterVolume::kKind && own[i].id == want && holdsCurrent(collision.markups[live], want))
                return {&collision.markups[live], &unit};
        }
    }
    return {nullptr, nullptr};
}

std::pair<formats::MarkupItem*, const LoadedUnit*> World::waterVolumeById(int id) {
    const auto [item, unit] = std::as_const(*this).waterVolumeById(id);
    return {const_cast<formats::MarkupItem*>(item), unit};
}

void World::applyWaterModifier(formats::MarkupItem& volume, glm::vec2 originXY, float originZ) {
    const auto it = waterModifiers.find(int(volume.id));
    if (it == waterModifiers.end()) return;
    const WaterModifier& m = it->second;
    const glm::vec3 origin(originXY, originZ);
    const glm::vec3 to = m.to + origin, from = m.from + origin;
    WaterVolume::setRecordFloat(volume, kTopFloat, m.level + originZ);
    for (int k = 0; k < 3; ++k) {
        WaterVolume::setRecordFloat(volume, kToFloat + size_t(k), to[k]);
        WaterVolume::setRecordFloat(volume, kFromFloat + size_t(k), from[k]);
    }
    WaterVolume::setRecordFloat(volume, kSpeedFloat, m.speed);
    WaterVolume::setRecordFloat(volume, kWordFloat, 0.0f);
    WaterVolume::setRecordFloat(volume, kFromGroupFloat, float(m.fromGroup));
    WaterVolume::setRecordFloat(volume, kToGroupFloat, float(m.toGroup));
}

namespace {

/// The player is in `volume`: his water search finds that same item and he
/// is below its surface at his position.
bool playerIn(const World& w, const formats::MarkupItem& volume) {
    const glm::vec3 p = w.player.current.position;
    const int index = w.player.findWaterVolume(glm::vec2(p), p.z);
    if (index < 0 || size_t(index) >= w.collision.markups.size() || &w.collision.markups[size_t(index)] != &volume)
        return false;
    return p.z < WaterVolume::top(volume) + WaterVolume::waveHeight(volume, glm::vec2(p), double(w.ticks) / 60.0);
}

/// How far, in whole units, the player's body presses into object `uid`.
unsigned contactDepth(const World& w, int uid) {
    const glm::vec3 p = w.player.current.position;
    const float r = w.player.tuning.capsuleRadius, h = w.player.tuning.bodyHeight;
    float depth = 0.0f;
    for (const float z : {p.z + r, p.z + h / 2.0f, p.z + h - r}) {
        const collision::CollisionHit hit = w.collision.closestPoint(kContactMask, glm::vec3(p.x, p.y, z), r);
        if (hit.hit && hit.piece >= 0 && size_t(hit.piece) < w.collision.pieces.size() &&
            int(w.collision.pieces[size_t(hit.piece)].id) == uid)
            depth = std::max(depth, r - hit.distance);
    }
    return unsigned(std::lround(depth));
}

} // namespace

bool World::waterMember(int uid, std::string_view className, unsigned member, std::span<const int> args,
                        unsigned& out) {
    if (className == "vessrabase") {
        if (member == 6) {
            out = contactDepth(*this, uid);
        } else if (member == 54) {
            const Bike* bike = bikes().riddenBike();
            out = bike && bike->uid == uid ? 1u : 0u;
        } else {
            const auto [volume, unit] = std::as_const(*this).waterVolumeById(uid);
            out = volume && playerIn(*this, *volume) ? 1u : 0u;
        }
        return true;
    }
    if (className == "modifiable") {
        if (args.size() == 2 && args[0] > 0 && args[1] > 0)
            waterDamage[uid] = WaterDamageZone{float(args[0]), float(args[1])};
        else
            waterDamage.erase(uid);
        return true;
    }

    const auto [volume, unit] = waterVolumeById(uid);
    if (!volume) return false;
    const uint16_t id = volumeId(uid);
    const formats::MarkupItem* local = nullptr;
    for (const formats::MarkupItem& item : unit->collision.markups)
        if (item.kind == WaterVolume::kKind && item.id == id) local = &item;
    if (!local || !WaterVolume::hasBox(*local)) return false;
    const float floor = WaterVolume::recordFloat(*local, 2), top = WaterVolume::top(*local);
    // Keyed by the volume's 16-bit id, which is what applyWaterModifier finds
    // a live volume's modifier by.
    auto [it, created] = waterModifiers.try_emplace(int(id));
    WaterModifier& m = it->second;
    if (created) {
        m.level = m.targetLevel = top;
        m.rate = 0.0f;
        m.fromGroup = groupWord(WaterVolume::recordFloat(*local, kFromGroupFloat));
        m.toGroup = groupWord(WaterVolume::recordFloat(*local, kToGroupFloat));
        m.speed = WaterVolume::recordFloat(*local, kSpeedFloat);
        for (int k = 0; k < 3; ++k) {
            m.from[k] = WaterVolume::recordFloat(*local, kFromFloat + size_t(k));
            m.to[k] = WaterVolume::recordFloat(*local, kToFloat + size_t(k));
        }
    }
    switch (member) {
    case 0: {
        const UnitData::Placement* a = args.size() > 2 ? placementById(*unit, args[0]) : nullptr;
        const UnitData::Placement* b = args.size() > 2 ? placementById(*unit, args[1]) : nullptr;
        if (!a || !b) break;
        m.fromGroup = int16_t(a->introId);
        m.toGroup = int16_t(b->introId);
        if (args[2] >= 0) m.speed = float(args[2]);
        m.from = taggedPosition(*unit, a->introId).value_or(m.from);
        m.to = taggedPosition(*unit, b->introId).value_or(m.to);
        break;
    }
    case 1: {
        if (args.size() < 2) return false;
        const float d = std::max(0.0f, scriptLength(args[0]));
        m.targetLevel = floor + d;
        if (m.targetLevel > top) m.targetLevel = floor + std::trunc(top - floor);
        rateRule(m, scriptLength(args[1]));
        break;
    }
    case 2: {
        if (args.size() < 2) return false;
        const UnitData::Placement* p = placementById(*unit, args[0]);
        if (!p) break;
        m.targetLevel = taggedPosition(*unit, p->introId)->z;
        rateRule(m, scriptLength(args[1]));
        break;
    }
    case 3:
        if (!args.empty() && args[0] >= 0) m.speed = float(args[0]);
        break;
    case 4: out = std::bit_cast<uint32_t>((m.level - floor) * kToScriptUnit); break;
    default: return false;
    }
    applyWaterModifier(*volume, glm::vec2(unit->offset), unit->offset.z);
    return true;
}

void World::tickWaterDamage(float worldDt) {
    const double time = double(ticks) / 60.0;
    for (auto it = waterDamage.begin(); it != waterDamage.end();) {
        const int uid = it->first;
        WaterDamageZone zone = it->second;
        it->second.remaining -= 30.0f * worldDt;
        it = it->second.remaining <= 0.0f ? waterDamage.erase(it) : std::next(it);
        const auto [volume, unit] = std::as_const(*this).waterVolumeById(uid);
        if (!volume) continue;
        if (health.health > 0.0f && playerIn(*this, *volume))
            damagePlayer(kWaterDamageKind, zone.amount, player.current.position.x, player.current.position.y);
        const glm::vec3 lo = volume->points[0], hi = volume->points[1];
        std::vector<int> hit;
        for (const std::unique_ptr<ai::Enemy>& e : enemies.enemies) {
            const glm::vec3 p = e->state.pos;
            if (p.x >= lo.x && p.x <= hi.x && p.y >= lo.y && p.y <= hi.y && p.z >= lo.z &&
                p.z < hi.z + WaterVolume::waveHeight(*volume, glm::vec2(p), time))
                hit.push_back(e->uid);
        }
        for (const int id : hit)
            if (ai::Enemy* e = enemies.findEnemy(id)) {
                DamageEvent event;
                event.amount = zone.amount;
                event.point = e->state.pos;
                event.severity = 2;
                e->applyDamage(event);
            }
    }
    for (auto& [uid, m] : waterModifiers) {
        if (m.level == m.targetLevel) continue;
        const float diff = m.targetLevel - m.level, step = worldDt * m.rate * 30.0f;
        if ((diff > 0.0f && diff > step) || (diff < 0.0f && diff < step)) {
            m.level += step;
        } else {
            m.level = m.targetLevel;
            m.rate = 0.0f;
        }
        const auto [volume, unit] = waterVolumeById(uid);
        if (volume) applyWaterModifier(*volume, glm::vec2(unit->offset), unit->offset.z);
    }
}

} // namespace qz::game
