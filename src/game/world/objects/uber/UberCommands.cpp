// Putting an uber section into a state directly and running an object's
// commands.

#include "game/world/objects/uber/UberObjects.h"

namespace qz::game {

void UberObjects::setUberSectionStateDirect(int uid, int section, int state, const UberContext& c) {
    // The block is looked up before anything changes, so that a uid without
    // uber data throws with its section untouched.
    const std::optional<formats::UberObject>& data = uberData_.at(uid);
    UberSectionState& r = uberStates_[uid].sections.at(size_t(section));
    if (r.state == state) return;
    const int old = r.transition;
    r.state = state;
    if (data && size_t(section) < data->sections.size() && state >= 0 &&
        size_t(state) < data->sections[size_t(section)].stateEntries.size()) {
        const std::vector<formats::UberStateEntry>& actions = data->sections[size_t(section)].stateEntries[size_t(state)];
        for (size_t i = 0; i < actions.size(); ++i) runUberAction(uid, section, actions[i], c);
    }
    UberSectionState& again = uberStates_[uid].sections.at(size_t(section));
    again.transition = -1;
    again.timer = 0.0f;
    again.duration = 0.0f;
    std::vector<int>& set = uberSetStates_[uid];
    if (set.size() <= size_t(section)) set.resize(size_t(section) + 1, -1);
    set[size_t(section)] = state;
    if (old >= 0) fireUberWatches(uid, section, 4, old);
    fireUberWatches(uid, section, 1, state);
}

bool UberObjects::runUberCommand(int uid, int command, const UberContext& c) {
    const script::Object* object = c.script.findObject(uid);
    if (!object) return false;
    const formats::UberObject* block = uberObject(*object, c);
    if (!block || command < 0 || size_t(command) >= block->commands.size()) return false;
    const std::vector<formats::UberAction> instructions = block->commands[size_t(command)].actions;
    for (const formats::UberAction& in : instructions) {
        UberState& s = uberStates_[uid];
        if (in.kind == 0 || in.section < 0 || size_t(in.section) >= s.sections.size()) continue;
        const formats::UberSection& def = block->sections[size_t(in.section)];
        if (in.kind == 1) {
            if (in.value < def.stateTransitions.size()) {
                setUberSectionStateDirect(uid, in.section, int(in.value), c);
                uberStates_[uid].commanded = true;
            }
            continue;
        }
        const UberSectionState& r = s.sections[size_t(in.section)];
        if (r.transition >= 0 || r.state < 0 || size_t(r.state) >= def.stateTransitions.size()) continue;
        for (const uint32_t t : def.stateTransitions[size_t(r.state)]) {
            const formats::UberTransition& tr = def.transitions[t];
            const bool match = in.kind == 2   ? tr.triggerKind == in.value
                               : in.kind == 3 ? tr.triggerKind == 13 && tr.triggerValue == in.value
                                              : tr.triggerKind == 16 && tr.triggerValue == in.value;
            if (!match) continue;
            startUberTransition(uid, in.section, int(t));
            uberStates_[uid].commanded = true;
            break;
        }
    }
    return true;
}

int UberObjects::uberCommandCount(int uid, const UberContext& c) {
    const script::Object* object = c.script.findObject(uid);
    const formats::UberObject* block = object ? uberObject(*object, c) : nullptr;
    return block ? int(block->commands.size()) : 0;
}

int UberObjects::uberConditionSetCount(int uid, const UberContext& c) {
    const script::Object* object = c.script.findObject(uid);
    const formats::UberObject* block = object ? uberObject(*object, c) : nullptr;
    return block ? int(block->conditionSets.size()) : 0;
}

} // namespace qz::game
