// Putting an uber section into a state directly, running an object's
// commands, and the bone matrices of an object's own animation or of one of
// its sections.

#include "formats/anim/BoneMatrices.h"
#include "game/world/World.h"

namespace qz::game {

void World::setUberSectionStateDirect(int uid, int section, int state) {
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
        for (size_t i = 0; i < actions.size(); ++i) runUberAction(uid, section, actions[i]);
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

bool World::runUberCommand(int uid, int command) {
    const script::Object* object = script.findObject(uid);
    if (!object) return false;
    const formats::UberObject* block = uberObject(*object);
    if (!block || command < 0 || size_t(command) >= block->commands.size()) return false;
    const std::vector<formats::UberAction> instructions = block->commands[size_t(command)].actions;
    for (const formats::UberAction& in : instructions) {
        UberState& s = uberStates_[uid];
        if (in.kind == 0 || in.section < 0 || size_t(in.section) >= s.sections.size()) continue;
        const formats::UberSection& def = block->sections[size_t(in.section)];
        if (in.kind == 1) {
            if (in.value < def.stateTransitions.size()) {
                setUberSectionStateDirect(uid, in.section, int(in.value));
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

int World::uberCommandCount(int uid) {
    const script::Object* object = script.findObject(uid);
    const formats::UberObject* block = object ? uberObject(*object) : nullptr;
    return block ? int(block->commands.size()) : 0;
}

int World::uberConditionSetCount(int uid) {
    const script::Object* object = script.findObject(uid);
    const formats::UberObject* block = object ? uberObject(*object) : nullptr;
    return block ? int(block->conditionSets.size()) : 0;
}

std::vector<glm::mat4> World::objectBones(int uid, int section) const {
    if (section >= 0) return uberSectionBones(uid, section);
    const script::Object* o = script.findObject(uid);
    // An object with fewer than two clips has nothing to pose: the second
    // clip plays in every state but the first.
    if (!o || !o->clips || o->clips->size() < 2 || !o->skeleton || o->state == 0) return {};
    const anim::Clip& clip = (*o->clips)[o->state == 1 ? 0 : 1];
    const anim::Pose pose = clip.sample(*o->skeleton, o->state == 2, o->t);
    return anim::boneMatrices(*o->skeleton, pose.data(), pose.size());
}

} // namespace qz::game
