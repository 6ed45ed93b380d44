// The loaded set: entering a unit, which units are wanted around the focus,
// their loading and placing by stream portal pairs, and the loaded-unit list.

#include "game/world/units/Units.h"

#include <algorithm>
#include <exception>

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

Units::Units(collision::CollisionMesh collision, std::optional<Spawn> startSpawn)
    : collision_(std::move(collision)), startSpawn_(startSpawn) {}

LoadedUnit& Units::currentUnit() { return units_.at(current_); }
const LoadedUnit& Units::currentUnit() const { return units_.at(current_); }

std::vector<UnitRef> Units::loadedUnits() const {
    std::vector<UnitRef> list;
    list.reserve(units_.size() + extraUnits_.size());
    for (const LoadedUnit& u : units_) list.push_back({u.name, u.drm, u.offset, false, u.level, u.objectNames, u.scripts});
    list.insert(list.end(), extraUnits_.begin(), extraUnits_.end());
    return list;
}

glm::vec3 Units::unitOffset(const std::string& unit) const { return loadedUnitOffset(unit).value_or(glm::vec3(0.0f)); }

std::optional<glm::vec3> Units::loadedUnitOffset(const std::string& unit) const {
    for (const LoadedUnit& u : units_)
        if (u.name == unit) return u.offset;
    return std::nullopt;
}

LoadedUnit Units::load(const std::string& unit) const {
    if (!unitLoader_) throw std::bad_function_call();
    LoadedUnit loaded;
    static_cast<UnitData&>(loaded) = unitLoader_(unit);
    return loaded;
}

void Units::enter(LoadedUnit unit) {
    for (const UnitTransition& t : transitions_)
        if (streamer_) streamer_->cancel(t.unit);
    transitions_.clear();
    units_.clear();
    units_.push_back(std::move(unit));
    current_ = 0;
    playerUnit_.clear();
}

bool Units::refocus(std::size_t focus, std::uint64_t ticks) {
    const std::string focusName = units_.at(focus).name;
    std::vector<std::string> wanted{focusName};
    for (const formats::StreamPortal& portal : units_[focus].portals) wanted.push_back(portal.unitName);

    std::vector<UnitTransition> kept;
    for (UnitTransition& t : transitions_) {
        if (listed(wanted, t.unit)) {
            kept.push_back(std::move(t));
        } else if (streamer_) {
            streamer_->cancel(t.unit);
        }
    }
    transitions_ = std::move(kept);

    for (size_t i = 1; i < wanted.size(); ++i) {
        const std::string& name = wanted[i];
        const bool loaded = std::any_of(units_.begin(), units_.end(), [&](const LoadedUnit& u) { return u.name == name; });
        const bool pending = std::any_of(transitions_.begin(), transitions_.end(),
                                         [&](const UnitTransition& t) { return t.unit == name; });
        if (loaded || pending) continue;
        // A neighbour joins at the same tick whether the streamer loads it
        // in the background or, without one, the game thread loads it when
        // it falls due (joinDue): the world then runs the same with and
        // without the streamer.
        if (streamer_) streamer_->request(name);
        transitions_.push_back({name, focusName, ticks + kTransitionDelay});
    }

    const size_t before = units_.size();
    std::erase_if(units_, [&](const LoadedUnit& u) { return !listed(wanted, u.name); });
    const auto focused =
        std::find_if(units_.begin(), units_.end(), [&](const LoadedUnit& u) { return u.name == focusName; });
    current_ = size_t(focused - units_.begin());
    return units_.size() != before;
}

bool Units::attachUnit(UnitData unit, const std::string& from, std::vector<std::string>& messages) {
    const auto named = std::find_if(units_.begin(), units_.end(), [&](const LoadedUnit& u) { return u.name == from; });
    const LoadedUnit& partner = named != units_.end() ? *named : units_.at(current_);
    const std::optional<glm::vec3> offset = pairedOffset(unit, partner);
    if (!offset) {
        messages.push_back("stream " + unit.name + ": no portal pair with " + partner.name);
        return false;
    }
    LoadedUnit placed;
    static_cast<UnitData&>(placed) = std::move(unit);
    placed.offset = *offset;
    units_.push_back(std::move(placed));
    return true;
}

bool Units::joinDue(bool all, std::uint64_t ticks, std::vector<std::string>& messages) {
    bool changed = false;
    size_t i = 0;
    while (i < transitions_.size()) {
        if (!all) {
            while (i < transitions_.size() && transitions_[i].dueTick > ticks) ++i;
            if (i == transitions_.size()) break;
        }
        const std::string unit = std::move(transitions_[i].unit);
        const std::string from = std::move(transitions_[i].from);
        transitions_.erase(transitions_.begin() + std::ptrdiff_t(i));
        try {
            UnitData data = streamer_ ? streamer_->take(unit) : unitLoader_(unit);
            if (attachUnit(std::move(data), from, messages)) changed = true;
        } catch (const std::exception& e) {
            messages.push_back("stream " + unit + ": " + e.what());
        }
    }
    return changed;
}

void Units::switchGroup(std::size_t unit, std::size_t position, bool on) {
    collision::CollisionMesh& mesh = units_.at(unit).collision;
    std::vector<bool>& enabled = mesh.groupEnabled;
    if (enabled.size() <= position) enabled.resize(mesh.groupTable.size(), true);
    enabled[position] = on;
}

void Units::setStart(std::string unit, std::optional<Spawn> spawn) {
    startUnit_ = std::move(unit);
    startSpawn_ = spawn;
}

} // namespace qz::game
