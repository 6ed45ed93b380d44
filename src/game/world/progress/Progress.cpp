// The progress's own operations: the finds, the chapter start, the snapshot
// requests, the reveal trail and this part's share of the saved state.

#include "game/world/progress/Progress.h"

#include <algorithm>
#include <utility>

namespace qz::game {
namespace {

using nlohmann::json;

constexpr float kRevealSpacing = 1000.0f;

json setJson(const std::set<int>& values) {
    json out = json::array();
    for (int v : values) out.push_back(v);
    return out;
}

std::set<int> readSet(const json& list) {
    std::set<int> out;
    for (const json& v : list) out.insert(v.get<int>());
    return out;
}

} // namespace

void Progress::forgetFinds() {
    finds_.collected.clear();
    finds_.found = {};
}

void Progress::adoptFinds(std::set<int> collected, const std::array<int, 3>& found) {
    finds_.collected = std::move(collected);
    finds_.found = found;
}

void Progress::startChapter(int chapter) {
    chapter_ = chapter;
    restart_.reset();
    restartOffset_.reset();
    heldSnapshot_ = nullptr;
    snapshotWanted_ = false;
    finds_.found[2] = 0;
}

void Progress::holdSnapshot(json snapshot) {
    heldSnapshot_ = std::move(snapshot);
    snapshotWanted_ = false;
}

bool Progress::takeRestoreRequest() { return std::exchange(restorePending_, false); }

void Progress::finishRestore() {
    ++restoreCount_;
    snapshotWanted_ = false;
}

void Progress::loadCheckpoint(std::optional<Checkpoint> checkpoint, json snapshot) {
    restart_ = std::move(checkpoint);
    restartOffset_.reset();
    heldSnapshot_ = std::move(snapshot);
    snapshotWanted_ = false;
}

void Progress::recordReveal(std::span<const LoadedUnit> units, std::size_t current, glm::vec3 playerPosition) {
    if (current >= units.size()) return;
    const LoadedUnit& unit = units[current];
    const glm::vec3 position = playerPosition - unit.offset;
    std::vector<glm::vec3>& points = reveal_[unit.name];
    const bool near = std::any_of(points.begin(), points.end(), [&](const glm::vec3& p) {
        const glm::vec3 d = p - position;
        return d.x * d.x + d.y * d.y + d.z * d.z < kRevealSpacing * kRevealSpacing;
    });
    if (!near) points.push_back(position);
}

void Progress::save(json& snapshot) const {
    snapshot["collected"] = setJson(finds_.collected);
    snapshot["born"] = setJson(finds_.born);
    snapshot["found"] = json::array({finds_.found[0], finds_.found[1], finds_.found[2]});
}

Finds Progress::parse(const json& snapshot) {
    Finds out;
    out.collected = readSet(snapshot.at("collected"));
    out.born = readSet(snapshot.at("born"));
    const json& found = snapshot.at("found");
    out.found = {found.at(0).get<int>(), found.at(1).get<int>(), found.at(2).get<int>()};
    return out;
}

} // namespace qz::game
