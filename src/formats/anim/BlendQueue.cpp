#include "formats/anim/BlendQueue.h"

#include "formats/anim/Blend.h"
#include "formats/anim/BoneMatrices.h"
#include "formats/anim/Rotation.h"

#include <glm/gtc/quaternion.hpp>

#include <algorithm>
#include <cmath>

namespace qz::anim {
namespace {

constexpr double kTicksPerSecond = 3000.0;

/// The clip's length in seconds.
double duration(const Clip& clip) {
    return double(clip.frameTicks) * double(clip.frameCount) / kTicksPerSecond;
}

/// Parent index with every root (any negative value) as -1.
int32_t parentOf(const scene::Bone& bone) {
    return bone.parent < 0 ? -1 : bone.parent;
}

/// For each bone the bone nearest to its mirror image across x = 0 (cost:
/// distance of the rest positions, plus 0.5 unless the candidate's parent is
/// the mirror of the bone's parent; only costs below 1 count, the first of
/// equal costs wins), then every pair that is not mutual falls back to
/// identity.
std::vector<int32_t> buildMirrorMap(const scene::Skeleton& skeleton) {
    const std::vector<glm::vec3> rest = restPositions(skeleton);
    const size_t n = rest.size();
    std::vector<int32_t> map(n);
    for (size_t i = 0; i < n; ++i) map[i] = int32_t(i);
    for (size_t i = 0; i < n; ++i) {
        const int32_t parent = parentOf(skeleton.bones[i]);
        // A parent at or after the bone has no final entry yet; it counts as itself.
        const int32_t mirroredParent =
            parent < 0 ? -1 : (size_t(parent) < n ? map[size_t(parent)] : parent);
        const glm::vec3 image(-rest[i].x, rest[i].y, rest[i].z);
        float best = 1.0f;
        for (size_t j = 0; j < n; ++j) {
            const float dy = image.y - rest[j].y, dx = image.x - rest[j].x, dz = image.z - rest[j].z;
            float cost = std::sqrt((dy * dy + dx * dx) + dz * dz);
            if (parentOf(skeleton.bones[j]) != mirroredParent) cost += 0.5f;
            if (cost < best) {
                map[i] = int32_t(j);
                best = cost;
            }
        }
    }
    for (size_t k = 0; k < n; ++k)
        if (map[size_t(map[k])] != int32_t(k)) map[k] = int32_t(k);
    return map;
}

/// Mirrors `pose` across x = 0 with `map`: bone i takes bone map[i]'s values
/// (its own when map[i] lies outside the pose), with rotation y and z and
/// translation x negated.
void mirrorPose(Pose& pose, const std::vector<int32_t>& map) {
    const Pose source = pose;
    const size_t n = std::min(map.size(), pose.size());
    for (size_t i = 0; i < n; ++i) {
        const bool inPose = map[i] >= 0 && size_t(map[i]) < source.size();
        const BonePose& src = source[inPose ? size_t(map[i]) : i];
        pose[i].rotation = glm::vec3(src.rotation.x, -src.rotation.y, -src.rotation.z);
        pose[i].scale = src.scale;
        pose[i].translation = glm::vec3(-src.translation.x, src.translation.y, src.translation.z);
    }
}

bool storesRotation(const BoneTrack& track) {
    return !track.channels[0].empty() || !track.channels[1].empty() || !track.channels[2].empty();
}

} // namespace

float BlendQueue::Entry::fadeWeight() const {
    return fadeIn <= 0.0f ? 1.0f : std::min(elapsed / fadeIn, 1.0f);
}

void BlendQueue::push(const Clip* clip, bool loop, bool additive, const Clip* next, bool mirror,
                      float fadeIn, float speed, double startTime, float nextWeight) {
    if (entries.size() >= kMaxEntries) entries.erase(entries.begin());
    Entry e;
    e.clip = clip;
    e.time = startTime;
    e.speed = speed;
    e.fadeIn = fadeIn;
    e.elapsed = 0.0f;
    e.loop = loop;
    e.additive = additive;
    e.next = next;
    e.nextWeight = nextWeight;
    e.mirror = mirror;
    entries.push_back(e);
}

void BlendQueue::advance(double dt) {
    for (Entry& e : entries) {
        e.time = double(e.speed) * dt + e.time;
        if (!e.loop && e.clip) e.time = std::clamp(e.time, 0.0, duration(*e.clip));
        e.elapsed += float(dt);
    }
    for (size_t i = entries.size(); i-- > 1;) {
        const Entry& e = entries[i];
        if (!e.additive && e.fadeWeight() >= 1.0f) {
            entries.erase(entries.begin(), entries.begin() + std::ptrdiff_t(i));
            break;
        }
    }
}

void BlendQueue::updateMirrorMap() const {
    if (mirrorMap.size() != skeleton->bones.size()) mirrorMap = buildMirrorMap(*skeleton);
}

Pose BlendQueue::sampleEntry(const Entry& entry) const {
    if (!skeleton) return {};
    if (!entry.clip) return restPose(*skeleton);
    Pose p = entry.clip->sample(*skeleton, entry.loop, entry.time);
    if (entry.next && entry.nextWeight > 0.0f) {
        const double phaseTime = entry.time / duration(*entry.clip) * duration(*entry.next);
        const Pose q = entry.next->sample(*skeleton, entry.loop, phaseTime);
        blendPoses(p.data(), p.size(), q.data(), q.size(), p.data(), p.size(), entry.nextWeight);
    }
    if (entry.mirror && !p.empty()) {
        updateMirrorMap();
        mirrorPose(p, mirrorMap);
    }
    return p;
}

void BlendQueue::addEntry(Pose& base, const Entry& entry) const {
    const Clip& clip = *entry.clip;
    const float w = entry.fadeWeight();
    const Pose p = clip.sample(*skeleton, entry.loop, entry.time);
    const Pose r = clip.sample(*skeleton, false, duration(clip)); // the last frame
    const size_t n = std::min({base.size(), clip.tracks.size(), p.size()});
    for (size_t j = 0; j < n; ++j) {
        if (storesRotation(clip.tracks[j])) {
            const glm::quat delta = glm::inverse(quatFromRotationVector(r[j].rotation)) *
                                    quatFromRotationVector(p[j].rotation);
            const glm::quat partial = glm::slerp(glm::quat(1.0f, 0.0f, 0.0f, 0.0f), delta, w);
            base[j].rotation = rotationVectorFromQuat(quatFromRotationVector(base[j].rotation) * partial);
        }
        base[j].translation += (p[j].translation - r[j].translation) * w;
    }
}

Pose BlendQueue::pose() const {
    if (!skeleton) return {};
    if (entries.empty()) return restPose(*skeleton);
    Pose base = sampleEntry(entries.front());
    for (size_t i = 1; i < entries.size(); ++i) {
        const Entry& e = entries[i];
        if (!e.additive) {
            const Pose layer = sampleEntry(e);
            blendPoses(base.data(), base.size(), layer.data(), layer.size(), base.data(), base.size(),
                       e.fadeWeight());
        } else if (e.clip) {
            addEntry(base, e);
        }
    }
    return base;
}

} // namespace qz::anim
