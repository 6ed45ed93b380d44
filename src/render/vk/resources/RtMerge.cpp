#include "render/vk/resources/RtMerge.h"

#include <algorithm>
#include <cmath>
#include <set>
#include <tuple>

namespace qz::render::vk {

bool bandInRange(std::array<float, 2> band, glm::vec3 centre, glm::vec3 eye) {
    if (unboundedBand(band)) return true;
    const glm::vec3 d = centre - eye;
    const float distance = std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z);
    return distance >= band[0] && distance <= band[1];
}

bool MergeKey::operator<(MergeKey const& o) const {
    return std::tie(source, band[0], band[1], centre[0], centre[1], centre[2]) <
           std::tie(o.source, o.band[0], o.band[1], o.centre[0], o.centre[1], o.centre[2]);
}

namespace {

/// A place where level-of-detail variants of one object sit.
using Place = std::tuple<float, float, float, uint64_t>;

Place placeOf(MergeCandidate const& c) { return {c.centre.x, c.centre.y, c.centre.z, c.source}; }

}  // namespace

std::vector<MergePlan> planMerges(std::span<MergeCandidate const> candidates) {
    // Distinct bands per place, counted over the banded meshes only.
    std::map<Place, std::set<std::pair<float, float>>> bands;
    for (MergeCandidate const& c : candidates)
        if (!unboundedBand(c.band)) bands[placeOf(c)].insert({c.band[0], c.band[1]});

    std::map<MergeKey, std::vector<MergeCandidate const*>> groups;
    for (MergeCandidate const& c : candidates) {
        MergeKey key;
        key.source = c.source;
        if (!unboundedBand(c.band) && bands[placeOf(c)].size() >= 2) {
            key.band = c.band;
            key.centre = {c.centre.x, c.centre.y, c.centre.z};
        }
        groups[key].push_back(&c);
    }

    std::vector<MergePlan> out;
    out.reserve(groups.size());
    for (auto& [key, members] : groups) {
        std::stable_sort(members.begin(), members.end(),
                         [](MergeCandidate const* a, MergeCandidate const* b) { return a->version < b->version; });
        MergePlan plan{key, {}};
        for (MergeCandidate const* m : members) plan.members.push_back(m->mesh);
        out.push_back(std::move(plan));
    }
    return out;
}

}  // namespace qz::render::vk
