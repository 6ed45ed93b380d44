// The object tick's uber steps: the kept poses of objects gone are dropped,
// every section's clip and state machine move on, the watches that fired
// reach the scripts, the joint watches follow a physics step, and the script
// objects of uber objects take the pose of their root section.

#include "game/world/objects/uber/UberObjects.h"

#include "base/Angles.h"

#include <glm/gtc/type_ptr.hpp>

#include <algorithm>
#include <bit>
#include <cmath>

#if defined(__SSE2__)
#include <xmmintrin.h>
#endif

namespace qz::game {
namespace {

constexpr float kTriggerEpsilon = 0.001f;
constexpr uint8_t kThreeAxis = 7;

/// Whether every float of `a` equals that of `b` (a NaN never does).
bool sameMatrices(const std::vector<glm::mat4>& a, const std::vector<glm::mat4>& b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i) {
#if defined(__SSE2__)
        const float* p = glm::value_ptr(a[i]);
        const float* q = glm::value_ptr(b[i]);
        __m128 equal = _mm_cmpeq_ps(_mm_loadu_ps(p), _mm_loadu_ps(q));
        for (int c = 1; c < 4; ++c) equal = _mm_and_ps(equal, _mm_cmpeq_ps(_mm_loadu_ps(p + 4 * c), _mm_loadu_ps(q + 4 * c)));
        if (_mm_movemask_ps(equal) != 0xF) return false;
#else
        for (int c = 0; c < 4; ++c)
            for (int r = 0; r < 4; ++r)
                if (!(a[i][c][r] == b[i][c][r])) return false;
#endif
    }
    return true;
}

/// Advances the section's clip by dt at its rate: wrapped when it loops
/// (each completed loop of a clip with root motion carries that motion into
/// the section's base), else clamped at the clip's end.
void advanceClip(UberSectionState& r, const UberAnims& anims, float dt) {
    if (r.clip < 0 || size_t(r.clip) >= anims.clips.size()) return;
    const anim::Clip& clip = anims.clips[size_t(r.clip)];
    float t = r.clipTime + dt * r.clipRate;
    const float d = float(double(clip.frameCount) * double(clip.frameTicks) / 3000.0);
    const std::optional<glm::mat4>* root =
        size_t(r.clip) < anims.rootMotion.size() ? &anims.rootMotion[size_t(r.clip)] : nullptr;
    if (!r.clipLoop) {
        r.clipTime = std::min(d, t);
    } else if (root && *root && d > 0.0f) {
        const float loop = float(clip.frameCount - 1) * d / float(clip.frameCount);
        // A one-frame clip has no loop length: it stays where it is.
        if (loop > 0.0f)
            while (t >= loop) {
                t -= loop;
                r.baseMatrix = r.baseMatrix * **root;
            }
        r.clipTime = t;
    } else {
        r.clipTime = d > 0.0f ? std::fmod(t, d) : std::min(d, t);
    }
}

} // namespace

void UberObjects::dropStalePoses() {
    for (auto kept = uberPoses_.begin(); kept != uberPoses_.end();) {
        const auto s = uberStates_.find(kept->first);
        if (s == uberStates_.end()) {
            kept = uberPoses_.erase(kept);
            continue;
        }
        if (kept->second.size() > s->second.sections.size()) kept->second.resize(s->second.sections.size());
        ++kept;
    }
}

void UberObjects::tickSections(float dt, const UberContext& c) {
    if (uberData_.empty()) return;
    std::vector<int> uids;
    for (const auto& [uid, state] : uberStates_) uids.push_back(uid);
    for (const int uid : uids) {
        const auto data = uberData_.find(uid);
        if (data == uberData_.end() || !data->second) continue;
        const formats::UberObject& block = *data->second;
        for (size_t i = 0; i < block.sections.size(); ++i) {
            UberState& s = uberStates_[uid];
            if (i >= s.sections.size()) break;
            if (s.anims) advanceClip(s.sections[i], *s.anims, dt);
            UberSectionState& r = s.sections[i];
            const formats::UberSection& def = block.sections[i];
            if (r.transition >= 0) {
                r.timer += dt;
                if (r.timer >= r.duration && size_t(r.transition) < def.transitions.size())
                    setUberSectionStateDirect(uid, int(i), int(def.transitions[size_t(r.transition)].targetState), c);
                continue;
            }
            if (r.state < 0 || size_t(r.state) >= def.stateTransitions.size()) continue;
            r.timer += dt;
            const float timer = r.timer, hitPoints = r.hitPoints;
            for (const uint32_t t : def.stateTransitions[size_t(r.state)]) {
                const formats::UberTransition& tr = def.transitions[t];
                const float value = std::bit_cast<float>(tr.triggerValue);
                const bool fires = tr.triggerKind == 3 || (tr.triggerKind == 1 && timer > value - kTriggerEpsilon) ||
                                   (tr.triggerKind == 9 && uberConditionsMet(uid, tr.conditions)) ||
                                   (tr.triggerKind == 18 && def.damageable && value + kTriggerEpsilon >= hitPoints);
                if (!fires) continue;
                startUberTransition(uid, int(i), int(t));
                break;
            }
        }
    }
}

void UberObjects::deliverWatchEvents(script::Runtime& script) {
    for (size_t k = 0; k < uberWatchEvents_.size(); ++k) {
        const UberWatchEvent event = uberWatchEvents_[k];
        const script::vm::Value args[1] = {script::vm::Value::makeNumber(event.watch)};
        script.sendEvent(event.uid, "uberobjectbase", 6, args);
    }
    uberWatchEvents_.clear();
}

void UberObjects::updateJointWatches() {
    std::vector<int> uids;
    for (const auto& [uid, s] : uberStates_) uids.push_back(uid);
    for (const int uid : uids) {
        if (uberData_.empty()) return;
        const auto data = uberData_.find(uid);
        if (data == uberData_.end() || !data->second) continue;
        const formats::UberObject& block = *data->second;
        for (size_t w = 0; w < uberStates_[uid].jointWatches.size(); ++w) {
            UberState& s = uberStates_[uid];
            UberJointWatch& watch = s.jointWatches[w];
            if (watch.kind != 0 && watch.kind != 1) continue;
            if (watch.range < 0 || size_t(watch.range) >= block.parameters.size()) continue;
            const formats::UberParameter& range = block.parameters[size_t(watch.range)];
            float value = 0.0f, low = 0.0f, high = 0.0f;
            if (const auto j3 = s.joints3.find(watch.joint); j3 != s.joints3.end()) {
                if (range.kind != kThreeAxis || range.index < 0 || range.index > 2) continue;
                const int c = range.index;
                value = watch.kind == 0 ? j3->second.offset[c] : 30.0f * j3->second.velocity[c];
                low = range.values[size_t(2 * c)];
                high = range.values[size_t(2 * c + 1)];
            } else if (const auto j = s.joints.find(watch.joint); j != s.joints.end()) {
                value = watch.kind == 0 ? j->second.amount : 30.0f * j->second.velocity;
                if (j->second.hinge) value *= kRadToDeg;
                low = range.a;
                high = range.b;
            } else {
                continue;
            }
            const bool inside = low <= value && value < high;
            if (inside == watch.inside) continue;
            watch.inside = inside;
            const int sectionIndex = watch.section;
            const UberJointWatch fired = watch;
            if (sectionIndex < 0 || size_t(sectionIndex) >= s.sections.size() || size_t(sectionIndex) >= block.sections.size())
                continue;
            const UberSectionState& section = s.sections[size_t(sectionIndex)];
            const formats::UberSection& def = block.sections[size_t(sectionIndex)];
            if (section.transition >= 0 || section.state < 0 || size_t(section.state) >= def.stateTransitions.size()) continue;
            const uint32_t kind = inside ? 14u : 15u;
            for (const uint32_t t : def.stateTransitions[size_t(section.state)]) {
                if (t >= def.transitions.size()) continue;
                const formats::UberTransition& tr = def.transitions[t];
                if (tr.triggerKind != kind || int32_t(tr.triggerValue) != fired.kind || tr.joint != fired.joint ||
                    tr.parameter != fired.range)
                    continue;
                startUberTransition(uid, sectionIndex, int(t));
                break;
            }
        }
    }
}

void UberObjects::syncUberPosesToObjects(script::Runtime& script) {
    std::vector<int> uids;
    for (const auto& [uid, state] : uberStates_) uids.push_back(uid);
    for (const int uid : uids) {
        const UberRecords u = uberRecords(uid);
        if (!u.block) continue;
        const UberPose* kept = nullptr;
        for (size_t i = 0; i < u.block->sections.size(); ++i) {
            if (u.block->sections[i].model != 0) continue;
            if (uberSectionModel(u, int(i)) == 0) kept = keptUberPose(uid, u, int(i));
            break;
        }
        static const std::vector<glm::mat4> kNone;
        const std::vector<glm::mat4>& pose = kept ? kept->skin : kNone;
        script::Object* object = script.findObject(uid);
        if (object && !sameMatrices(object->records, pose)) object->records = pose;
    }
}

} // namespace qz::game
