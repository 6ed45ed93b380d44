// Clip playback on the player: which clip plays from which time, how its
// time advances and the root motion taken from its tracks.
#include "game/world/player/Player.h"

#include "formats/anim/Clip.h"
#include "game/anim/AnimLibrary.h"
#include "game/world/player/ClipTracks.h"
#include "game/world/player/ClipTransition.h"
#include "game/world/player/Heading.h"

#include <glm/gtc/constants.hpp>

#include <algorithm>
#include <cmath>

namespace qz::game {
namespace {

/// The row-6 root translation at `t`, measured from time 0, not looping.
glm::vec3 steeredTrack(const anim::Clip& c, double t) {
    return c.sampleTrack(false, kRootTranslationTrack, t) - c.sampleTrack(false, kRootTranslationTrack, 0.0);
}

/// One axis of a steered move: the clip's own path, corrected towards the
/// target gradually or stretched when the two are alike.
float steerAxis(float now, float total, float target, float a) {
    if (std::fabs(total) > 20.0f) {
        const float ratio = target / total;
        if (ratio > 0.33f && ratio < 3.0f) return now * ratio;
    }
    return now + (target - total) * a;
}

} // namespace

const anim::Clip* Player::findClip(std::string_view name) const { return anims ? anims->findClip(name) : nullptr; }

void Player::playClip(std::string_view name, bool loop, bool mirror, float speed) {
    PlayerState& s = current;
    if (name == s.clip && loop == s.clipLoop && speed == s.clipSpeed && mirror == s.clipMirror) return;
    double start = 0.0;
    if (name != s.clip) {
        const anim::Clip* from = findClip(s.clip);
        const anim::Clip* to = findClip(name);
        const int group = clipCycleGroup(name);
        if (from && to && s.clipLoop && loop && group != 0 && group == clipCycleGroup(s.clip)) {
            const double d0 = clipDuration(*from);
            const double d1 = clipDuration(*to);
            if (d0 > 0.0 && d1 > 0.0) {
                const double phase = s.clipTime / d0;
                start = d1 * (phase - std::floor(phase));
            }
        } else {
            start = clipTransition(s.clip, name).start;
        }
    }
    s.clip = std::string(name);
    s.clipLoop = loop;
    s.clipSpeed = speed;
    s.clipMirror = mirror;
    s.clipTime = start;
    s.blendClip.clear();
    s.blendWeight = 0.0f;
}

void Player::switchTo(int state, std::string_view clip, bool loop) {
    current.state = state;
    playClip(clip, loop, false, 1.0f);
}

void Player::playBlendedClip(std::string_view name, std::string_view blendName, float weight) {
    playClip(name, false, false, 1.0f);
    if (weight > 0.0f && findClip(blendName)) {
        current.blendClip = std::string(blendName);
        current.blendWeight = std::min(1.0f, weight);
    }
}

glm::vec3 clipRootDelta(const AnimLibrary& library, const PlayerState& s, std::string_view name, double t0, double t1) {
    const anim::Clip* clip = library.findClip(name);
    if (!clip) return glm::vec3(0.0f);
    glm::vec3 d = clip->sampleTrack(s.clipLoop, kRootTranslationTrack, t1) - clip->sampleTrack(s.clipLoop, kRootTranslationTrack, t0);
    const anim::Clip* blend = s.blendWeight > 0.0f ? library.findClip(s.blendClip) : nullptr;
    if (blend && clipDuration(*clip) > 0.0) {
        const double r = clipDuration(*blend) / clipDuration(*clip);
        const glm::vec3 b =
            blend->sampleTrack(s.clipLoop, kRootTranslationTrack, t1 * r) - blend->sampleTrack(s.clipLoop, kRootTranslationTrack, t0 * r);
        const float w = s.blendWeight;
        d = d * (1.0f - w) + b * w;
    }
    if (s.clipMirror) d.x = -d.x;
    return d;
}

glm::vec3 Player::advanceClip(float dt) {
    PlayerState& s = current;
    const anim::Clip* clip = findClip(s.clip);
    if (!clip) return glm::vec3(0.0f);
    const double t0 = s.clipTime;
    double t1 = t0 + double(s.clipSpeed) * double(dt);
    if (!s.clipLoop) t1 = std::clamp(t1, std::min(0.0, t0), clipDuration(*clip));
    s.clipTime = t1;
    return clipRootDelta(*anims, s, s.clip, t0, t1);
}

std::optional<glm::vec3> Player::blendedHandsMidpoint() const {
    const PlayerState& s = current;
    const anim::Clip* clip = findClip(s.clip);
    if (!clip) return std::nullopt;
    const std::optional<glm::vec3> own = anims->skeleton.handsMidpoint(*clip, s.clipTime);
    if (!own) return std::nullopt;
    const anim::Clip* blend = s.blendWeight > 0.0f ? findClip(s.blendClip) : nullptr;
    if (!blend || !(clipDuration(*clip) > 0.0)) return own;
    const std::optional<glm::vec3> other =
        anims->skeleton.handsMidpoint(*blend, s.clipTime * clipDuration(*blend) / clipDuration(*clip));
    if (!other) return own;
    return *own * (1.0f - s.blendWeight) + *other * s.blendWeight;
}

glm::vec3 Player::advanceClipTurning(float dt) {
    PlayerState& s = current;
    const anim::Clip* clip = findClip(s.clip);
    if (!clip) {
        advanceClip(dt);
        return glm::vec3(0.0f);
    }
    const double t0 = s.clipTime;
    const glm::vec3 d = advanceClip(dt);
    const double t1 = s.clipTime;
    const float m = s.clipMirror ? -1.0f : 1.0f;
    const float base = s.yaw - m * clip->sampleTrack(s.clipLoop, kRootRotationTrack, t0).z;
    s.yaw = wrapAngle(base + m * clip->sampleTrack(s.clipLoop, kRootRotationTrack, t1).z);
    const glm::vec3 w = rotateByYaw(base, d);
    return {w.x, w.y, d.z};
}

bool Player::clipDone() const {
    const anim::Clip* clip = findClip(current.clip);
    if (!clip) return true;
    if (current.clipLoop) return false;
    return current.clipTime >= clipDuration(*clip);
}

bool Player::advanceSteeredClip(float dt) {
    PlayerState& s = current;
    advanceClip(dt);
    const anim::Clip* clip = findClip(s.clip);
    const double length = clip ? clipDuration(*clip) : 0.0;
    float a = 1.0f;
    if (clip && length > 0.0) {
        const double p = s.clipTime / length;
        a = p < 0.0 ? 0.0f : p > 1.0 ? 1.0f : float(3.0 * p * p - 2.0 * p * p * p);
    }
    const glm::vec3 offset = s.moveTo - s.moveFrom;
    const float back = -(s.moveFromYaw + glm::half_pi<float>());
    const float c = std::cos(back), sn = std::sin(back);
    const float ox = c * offset.x - sn * offset.y;
    const float oy = sn * offset.x + c * offset.y;
    glm::vec3 step(ox * a, oy * a, offset.z * a);
    if (clip && length > 0.0) {
        glm::vec3 total = steeredTrack(*clip, length);
        glm::vec3 now = steeredTrack(*clip, s.clipTime);
        if (s.clipMirror) {
            total.x = -total.x;
            now.x = -now.x;
        }
        step = {steerAxis(now.x, total.x, ox, a), steerAxis(now.y, total.y, oy, a), steerAxis(now.z, total.z, offset.z, a)};
    }
    const glm::vec3 w = rotateByYaw(s.moveFromYaw, glm::vec3(step.x, step.y, 0.0f));
    s.position = s.moveFrom + glm::vec3(w.x, w.y, step.z);
    s.yaw = s.moveFromYaw + a * std::remainder(s.moveToYaw - s.moveFromYaw, 2.0f * glm::pi<float>());
    const bool done = clipDone();
    if (done) {
        s.position = s.moveTo;
        s.yaw = s.moveToYaw;
    }
    return done;
}

} // namespace qz::game
