#include "script/GraphSet.h"

#include <cmath>

namespace qz::script {
namespace {

constexpr float kImmediateDistance = 0.1f;

} // namespace

double nextRandom(uint32_t& seed) {
    seed = seed * 1103515245u + 12345u;
    return double((seed >> 16) & 0x7FFF) / 32767.0;
}

int GraphSet::stateIndex(int id) const {
    if (!graph) return -1;
    for (size_t i = 0; i < graph->states.size(); ++i)
        if (graph->states[i].id == id) return int(i);
    return -1;
}

int GraphSet::transitionIndex(int id) const {
    if (!graph) return -1;
    for (size_t i = 0; i < graph->transitions.size(); ++i)
        if (graph->transitions[i].id == id) return int(i);
    return -1;
}

int GraphSet::immediateTransition(int state, uint32_t& seed) const {
    if (!graph || state < 0 || size_t(state) >= graph->states.size()) return -1;
    int kept = -1;
    float best = 0.0f;
    int tied = 0;
    for (const uint32_t t : graph->states[size_t(state)].transitions) {
        if (t >= graph->transitions.size()) continue;
        const Transition& tr = graph->transitions[t];
        if (!(tr.flags & 1) || !tr.events.empty()) continue;
        const float distance = tr.timeThreshold == 0.0f ? kImmediateDistance : std::fabs(tr.timeThreshold);
        if (kept < 0 || distance < best) {
            kept = int(t);
            best = distance;
            tied = 1;
        } else if (distance == best) {
            ++tied;
            if (nextRandom(seed) * tied < 1.0) kept = int(t);
        }
    }
    return kept >= 0 && best <= kImmediateDistance ? kept : -1;
}

} // namespace qz::script
