// Portal streaming: which units are wanted around the focus, their loading
// and placing by stream portal pairs, and the loaded-unit list.

#include "game/world/World.h"
#include "game/world/water/WaterVolume.h"

#include <algorithm>

namespace qz::game {
namespace {

constexpr std::uint64_t kTransitionDelay = 60;

bool listed(const std::vector<std::string>& names, const std::string& name) {
    return std::find(names.begin(), names.end(), name) != names.end();
}

/// The offset that makes portal `placed` of the new unit meet portal
/// `partner` of the loaded unit. A portal's box carries its unit's origin,
/// so the box corners are the points the pairing joins.
glm::vec3 pairOffset(const formats::StreamPortal& partner, glm::vec3 partnerOffset,
                     const formats::StreamPortal& placed) {
    return partner.boxLow + partnerOffset - placed.boxLow;
}

/// The new unit's offset from the first portal pair with `partner`; empty
/// when their portals do not pair. A portal's number is its value at 128,
/// the number of the portal it pairs with its value at 130.
std::optional<glm::vec3> pairedOffset(const UnitData& unit, const LoadedUnit& partner) {
    for (const formats::StreamPortal& p : unit.portals) {
        if (p.unitName != partner.name) continue;
        for (const formats::StreamPortal& q : partner.portals)
            if (q.value130 == p.value128) return pairOffset(q, partner.offset, p);
    }
    for (const formats::StreamPortal& s : partner.portals) {
        if (s.unitName != unit.name) continue;
        for (const formats::StreamPortal& r : unit.portals)
            if (r.value130 == s.value128) return pairOffset(s, partner.offset, r);
    }
    return std::nullopt;
}

} // namespace

void World::streamUnits(std::size_t focus, bool rebuild) {
    const std::optional<MarkupRef> hang = playerRef(player.current.attachMarkup);
    const std::optional<MarkupRef> climb = playerRef(player.current.climbMarkup);

    const std::string focusName = units.at(focus).name;
    std::vector<std::string> wanted{focusName};
    for (const formats::StreamPortal& portal : units[focus].portals) wanted.push_back(portal.unitName);

    std::vector<UnitTransition> kept;
    for (UnitTransition& t : transitions) {
        if (listed(wanted, t.unit)) {
            kept.push_back(std::move(t));
        } else if (streamer) {
            streamer->cancel(t.unit);
        }
    }
    transitions = std::move(kept);

    bool changed = false;
    for (size_t i = 1; i < wanted.size(); ++i) {
        const std::string& name = wanted[i];
        const bool loaded = std::any_of(units.begin(), units.end(), [&](const LoadedUnit& u) { return u.name == name; });
        const bool pending = std::any_of(transitions.begin(), transitions.end(),
                                         [&](const UnitTransition& t) { return t.unit == name; });
        if (loaded || pending) continue;
        // A neighbour joins at the same tick whether the streamer loads it
        // in the background or, without one, the game thread loads it when
        // it falls due (applyUnitTransitions): the world then runs the same
        // with and without the streamer.
        if (streamer) streamer->request(name);
        transitions.push_back({name, focusName, ticks + kTransitionDelay});
    }

    const size_t before = units.size();
    std::erase_if(units, [&](const LoadedUnit& u) { return !listed(wanted, u.name); });
    if (units.size() != before) changed = true;
    const auto focused =
        std::find_if(units.begin(), units.end(), [&](const LoadedUnit& u) { return u.name == focusName; });
    current = size_t(focused - units.begin());

    if (changed || rebuild) rebuildUnitSet(hang, climb);
}

bool World::attachUnit(UnitData unit, const std::string& from) {
    const auto named = std::find_if(units.begin(), units.end(), [&](const LoadedUnit& u) { return u.name == from; });
    const LoadedUnit& partner = named != units.end() ? *named : units.at(current);
    const std::optional<glm::vec3> offset = pairedOffset(unit, partner);
    if (!offset) {
        messages.push_back("stream " + unit.name + ": no portal pair with " + partner.name);
        return false;
    }
    LoadedUnit placed;
    static_cast<UnitData&>(placed) = std::move(unit);
    placed.offset = *offset;
    units.push_back(std::move(placed));
    return true;
}

std::vector<UnitRef> World::loadedUnits() const {
    std::vector<UnitRef> list;
    list.reserve(units.size() + extraUnits.size());
    for (const LoadedUnit& u : units) list.push_back({u.name, u.drm, u.offset, false, u.level, u.objectNames});
    list.insert(list.end(), extraUnits.begin(), extraUnits.end());
    return list;
}

void World::restoreEnemies(const nlohmann::json& state) {
    enemies.load(state);
    if (!units.empty()) enemies.syncUnits(loadedUnits());
}

int World::enemyUid(const Damageable* target) const {
    const ai::Enemy* e = asEnemy(target);
    return e ? e->uid : 0;
}

ai::Enemy* World::asEnemy(const Damageable* target) const {
    if (!target) return nullptr;
    for (const std::unique_ptr<ai::Enemy>& e : enemies.enemies)
        if (e.get() == target) return e.get();
    return nullptr;
}

Damageable* World::enemyTarget(int uid) {
    Damageable* found = nullptr;
    for (const std::unique_ptr<ai::Enemy>& e : enemies.enemies)
        if (e->uid == uid) found = e.get();
    return found;
}

ai::Target World::enemyTargetOfPlayer() const {
    return {player.current.position, combat_.health().health > 0.0f, player.tuning.bodyHeight, player.tuning.capsuleRadius,
            player.current.waterIndex >= 0};
}

std::vector<ai::WaterBox> World::enemyWaterBoxes() const {
    std::vector<ai::WaterBox> boxes;
    for (const formats::MarkupItem& item : collision.markups)
        if (item.kind == WaterVolume::kKind && WaterVolume::hasBox(item))
            boxes.push_back({glm::min(item.points[0], item.points[1]), glm::max(item.points[0], item.points[1])});
    return boxes;
}

} // namespace qz::game
