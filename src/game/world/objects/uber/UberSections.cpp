// The state machine of uber sections: transitions and their clips, the
// triggers from scripts and from damage, the conditions, the watch events
// for the scripts, and the player's use animation at an object.

#include "formats/anim/BoneMatrices.h"
#include "game/world/objects/uber/UberObjects.h"

#include <glm/ext/matrix_transform.hpp>

#include <bit>
#include <cmath>
#include <string>

namespace qz::game {
namespace {

constexpr uint32_t kNoClip = 0xFFFF;

float triggerFloat(uint32_t value) { return std::bit_cast<float>(value); }

} // namespace

void UberObjects::startUberTransition(int uid, int section, int transition) {
    const formats::UberObject& block = *uberData_.at(uid);
    const formats::UberTransition& t = block.sections.at(size_t(section)).transitions.at(size_t(transition));
    UberSectionState& r = uberStates_[uid].sections.at(size_t(section));
    const int old = r.state;
    r.transition = transition;
    r.state = -1;
    r.timer = 0.0f;
    r.duration = 0.0f;
    if ((t.flags & 1) != 0 && t.clip >= 0) {
        const float length = startUberSectionClip(uid, section, t.clipArgument, uint32_t(t.clip), false);
        if ((t.flags & 2) != 0) uberStates_[uid].sections.at(size_t(section)).duration = length;
    }
    std::vector<int>& set = uberSetStates_[uid];
    if (size_t(section) < set.size()) set[size_t(section)] = -1;
    if (old >= 0) fireUberWatches(uid, section, 2, old);
    fireUberWatches(uid, section, 3, transition);
}

bool UberObjects::triggerUberSection(int uid, int section, int kind, int value) {
    const auto state = uberStates_.find(uid);
    const auto data = uberData_.find(uid);
    if (state == uberStates_.end() || data == uberData_.end() || !data->second || section < 0 ||
        size_t(section) >= state->second.sections.size() || size_t(section) >= data->second->sections.size())
        return false;
    const UberSectionState& r = state->second.sections[size_t(section)];
    const formats::UberSection& def = data->second->sections[size_t(section)];
    if (r.hidden || r.transition >= 0 || r.state < 0 || size_t(r.state) >= def.stateTransitions.size()) return false;
    for (const uint32_t t : def.stateTransitions[size_t(r.state)]) {
        const formats::UberTransition& tr = def.transitions[t];
        if (int(tr.triggerKind) == kind && int(tr.triggerValue) == value) {
            startUberTransition(uid, section, int(t));
            return true;
        }
    }
    return false;
}

void UberObjects::damageUberObject(int uid, int type, float amount, const UberContext& c) {
    if (c.host.hitBreakable(uid, type, true)) return;
    const auto data = uberData_.find(uid);
    if (!uberStates_.contains(uid) || data == uberData_.end() || !data->second) return;
    const formats::UberObject& block = *data->second;
    for (size_t i = 0; i < block.sections.size(); ++i) {
        UberSectionState* r = &uberStates_[uid].sections.at(i);
        const formats::UberSection& def = block.sections[i];
        if (!def.damageable || r->hidden) continue;
        const float left = std::max(r->hitPoints - amount, 0.0f);
        r->hitPoints = std::isnan(left) ? 0.0f : left;
        if (r->transition >= 0 || r->state < 0 || size_t(r->state) >= def.stateTransitions.size()) continue;
        for (const uint32_t t : def.stateTransitions[size_t(r->state)]) {
            const formats::UberTransition& tr = def.transitions[t];
            if ((tr.triggerKind == 17 && amount > triggerFloat(tr.triggerValue)) ||
                (tr.triggerKind == 19 && type == int(tr.triggerValue))) {
                startUberTransition(uid, int(i), int(t));
                break;
            }
        }
    }
}

float UberObjects::startUberSectionClip(int uid, int section, int source, uint32_t index, bool loop) {
    UberState& s = uberStates_[uid];
    if (!s.anims || section < 0 || size_t(section) >= s.sections.size() || index == kNoClip) return 0.0f;
    const UberAnims& anims = *s.anims;
    uint32_t clip = 0;
    float rate = 1.0f;
    if (source == 1) {
        const UberClipSet* set = index < anims.clipSets.size() ? &anims.clipSets[index] : nullptr;
        if (!set || set->clips.empty()) return 0.0f;
        clip = set->clips.front() < anims.clips.size() ? set->clips.front() : 0;
        rate = set->rate > 0.0f ? set->rate : 0.0f;
    } else if (source == 0) {
        clip = index < anims.clips.size() ? index : 0;
    } else {
        return 0.0f;
    }
    if (clip >= anims.clips.size() || anims.clips[clip].frameCount == 0 || rate == 0.0f) return 0.0f;

    UberSectionState& r = s.sections[size_t(section)];
    if (r.clip >= 0 && size_t(r.clip) < anims.rootMotion.size() &&
        (r.baseMatrix != glm::mat4(1.0f) || (r.clipLoop && anims.rootMotion[size_t(r.clip)]))) {
        const glm::mat4 carried = uberClipRootMatrix(uid, section, r.clip, r.clipTime) *
                                  glm::inverse(uberClipRootMatrix(uid, section, int(clip), 0.0f));
        UberSectionState& again = uberStates_[uid].sections[size_t(section)];
        again.baseMatrix = again.baseMatrix * carried;
    }
    UberSectionState& now = uberStates_[uid].sections[size_t(section)];
    now.clip = int(clip);
    now.clipTime = 0.0f;
    now.clipLoop = loop;
    now.clipRate = rate;
    const anim::Clip& c = anims.clips[clip];
    const float length = float(double(c.frameCount) * double(c.frameTicks) / 3000.0);
    return length / rate;
}

glm::mat4 UberObjects::uberClipRootMatrix(int uid, int section, int clip, float seconds) {
    const auto s = uberStates_.find(uid);
    if (s == uberStates_.end() || !s->second.anims || clip < 0 || size_t(clip) >= s->second.anims->clips.size())
        return glm::mat4(1.0f);
    const UberAnims& anims = *s->second.anims;
    const auto skeleton = anims.skeletons.find(uberSectionModel(uid, section));
    if (skeleton == anims.skeletons.end() || !skeleton->second || skeleton->second->bones.empty()) return glm::mat4(1.0f);
    const anim::Pose pose = anims.clips[size_t(clip)].sample(*skeleton->second, false, double(seconds));
    return anim::boneMatrices(*skeleton->second, pose.data(), pose.size()).at(0);
}

bool UberObjects::uberConditionsMet(int uid, const std::vector<formats::UberCondition>& conditions) {
    const auto s = uberStates_.find(uid);
    if (s == uberStates_.end() || conditions.empty()) return false;
    const std::vector<UberSectionState>& sections = s->second.sections;
    for (const formats::UberCondition& c : conditions) {
        const bool valid = c.section >= 0 && size_t(c.section) < sections.size();
        if (!valid && c.kind == 2) continue;
        if (valid && c.kind == 1 && sections[size_t(c.section)].state == int(c.value)) continue;
        return false;
    }
    return true;
}

bool UberObjects::uberConditionsMet(int uid, int set) {
    const auto data = uberData_.find(uid);
    if (data == uberData_.end() || !data->second || set < 0 || size_t(set) >= data->second->conditionSets.size())
        return false;
    return uberConditionsMet(uid, data->second->conditionSets[size_t(set)]);
}

void UberObjects::fireUberWatches(int uid, int section, int kind, int value) {
    const auto data = uberData_.find(uid);
    if (data == uberData_.end() || !data->second) return;
    const std::vector<formats::UberWatch>& watches = data->second->watches;
    for (size_t i = 0; i < watches.size(); ++i) {
        const formats::UberWatch& w = watches[i];
        if (w.signedValue != section || int(w.valueA) != kind || int(w.valueB) != value) continue;
        const bool tracked = w.flag && i < 64;
        if (tracked && (uberStates_[uid].fired & (uint64_t(1) << i)) != 0) continue;
        bool passes = true;
        for (const std::vector<formats::UberCondition>& list : w.conditionSets) passes = passes && uberConditionsMet(uid, list);
        if (!passes) continue;
        if (tracked) uberStates_[uid].fired |= uint64_t(1) << i;
        uberWatchEvents_.push_back({uid, int32_t(i)});
    }
}

} // namespace qz::game
