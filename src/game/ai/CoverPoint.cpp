#include "game/ai/CoverPoint.h"

namespace qz::game::ai {

CoverPoint coverPointOf(const formats::PlannerPoint& p) {
    return {p.transform, p.value68, p.value72, p.value76, int8_t(p.byte64), p.value80};
}

std::vector<std::vector<CoverPoint>> coverListsOf(const std::vector<std::vector<formats::PlannerPoint>>& planners) {
    std::vector<std::vector<CoverPoint>> lists;
    lists.reserve(planners.size());
    for (const std::vector<formats::PlannerPoint>& group : planners) {
        std::vector<CoverPoint>& list = lists.emplace_back();
        list.reserve(group.size());
        for (const formats::PlannerPoint& p : group) list.push_back(coverPointOf(p));
    }
    return lists;
}

} // namespace qz::game::ai
