#include "game/anim/HairSim.h"

#include "formats/anim/BoneMatrices.h"

#include <glm/geometric.hpp>
#include <glm/gtc/quaternion.hpp>
#include <glm/mat3x3.hpp>

#include <algorithm>
#include <cmath>

namespace qz::game {

namespace {

glm::vec3 worldOf(const glm::mat4& model, const glm::mat4& bone) { return glm::vec3(model * bone[3]); }

/// The point of segment [a, b] nearest `p` (a when the segment is shorter
/// than 1e-4).
glm::vec3 nearestOnSegment(glm::vec3 a, glm::vec3 b, glm::vec3 p) {
    const glm::vec3 ab = b - a;
    const float len2 = glm::dot(ab, ab);
    if (len2 < 1e-8f) return a;
    return a + ab * std::clamp(glm::dot(p - a, ab) / len2, 0.0f, 1.0f);
}

bool validBone(int32_t bone, std::size_t count) { return bone >= 0 && std::size_t(bone) < count; }

/// The shortest-arc rotation from unit `r` to unit `s`.
glm::quat shortestArc(glm::vec3 r, glm::vec3 s) {
    const float d = glm::dot(r, s);
    if (d > 0.999999f) return glm::quat(1.0f, 0.0f, 0.0f, 0.0f);
    if (d < -0.999999f) {
        glm::vec3 axis = glm::cross(r, glm::vec3(1.0f, 0.0f, 0.0f));
        if (glm::dot(axis, axis) < 1e-8f) axis = glm::cross(r, glm::vec3(0.0f, 1.0f, 0.0f));
        axis = glm::normalize(axis);
        return glm::quat(0.0f, axis.x, axis.y, axis.z);
    }
    const glm::vec3 c = glm::cross(r, s);
    return glm::normalize(glm::quat(1.0f + d, c.x, c.y, c.z));
}

} // namespace

HairSim::HairSim(std::span<const HairSegment> hairSegments, std::span<const HairLink> hairLinks,
                 const scene::Skeleton& skeleton, HairSettings settings)
    : segments(hairSegments.begin(), hairSegments.end()),
      links(hairLinks.begin(), hairLinks.end()),
      gravity(settings.gravity),
      damping(settings.damping),
      follow(settings.follow),
      chainParams(std::move(settings.chainParams)),
      carry(settings.carry),
      iterations(settings.iterations),
      colliders(std::move(settings.colliders)),
      restPositions(anim::restPositions(skeleton)) {
    const std::size_t bones = skeleton.bones.size();
    const bool inside = std::all_of(segments.begin(), segments.end(),
                                    [&](const HairSegment& s) { return validBone(s.bone, bones); });
    if (!inside) {
        segments.clear();
        links.clear();
        return;
    }
    firstChild.assign(segments.size(), -1);
    for (std::size_t i = 0; i < segments.size(); ++i) {
        const int32_t parent = segments[i].parent;
        if (validBone(parent, segments.size()) && firstChild[std::size_t(parent)] < 0)
            firstChild[std::size_t(parent)] = int32_t(i);
    }
    for (HairCollider& c : colliders) {
        if (!validBone(c.boneA, bones) || !validBone(c.boneB, bones)) {
            c.radius = 0.0f;
            continue;
        }
        const glm::vec3 a = restPositions[std::size_t(c.boneA)];
        const glm::vec3 b = restPositions[std::size_t(c.boneB)] + c.offset;
        for (const HairSegment& s : segments) {
            if (s.anchored) continue;
            const glm::vec3 p = restPositions[std::size_t(s.bone)];
            c.radius = std::min(c.radius, 0.9f * glm::length(p - nearestOnSegment(a, b, p)));
        }
    }
}

void HairSim::reset(std::span<const glm::mat4> bones, const glm::mat4& model) {
    positions.assign(segments.size(), glm::vec3(0.0f));
    for (std::size_t i = 0; i < segments.size(); ++i) {
        const std::size_t bone = std::size_t(segments[i].bone);
        if (bone < bones.size()) positions[i] = worldOf(model, bones[bone]);
    }
    previousPositions = positions;
    previousTargets = positions;
}

void HairSim::step(std::span<const glm::mat4> bones, const glm::mat4& model, float dt) {
    if (segments.empty()) return;
    if (positions.size() != segments.size() || previousPositions.size() != segments.size() ||
        previousTargets.size() != segments.size())
        reset(bones, model);
    for (std::size_t i = 0; i < segments.size(); ++i) {
        const std::size_t bone = std::size_t(segments[i].bone);
        const glm::vec3 target = bone < bones.size() ? worldOf(model, bones[bone]) : previousTargets[i];
        const glm::vec3 lastTarget = previousTargets[i];
        previousTargets[i] = target;
        if (segments[i].anchored) {
            positions[i] = previousPositions[i] = target;
            continue;
        }
        const std::size_t chain = segments[i].chain;
        const HairChainParams p = chain < chainParams.size() ? chainParams[chain] : HairChainParams{gravity, damping, follow};
        const glm::vec3 c = carry * (target - lastTarget);
        const glm::vec3 now = positions[i];
        glm::vec3 next = now + (now - previousPositions[i]) * (1.0f - p.damping) + c -
                         glm::vec3(0.0f, 0.0f, p.gravity * dt * dt);
        next += (target - next) * p.follow;
        previousPositions[i] = now + c;
        positions[i] = next;
    }
    struct Capsule {
        glm::vec3 a, b;
        float radius;
    };
    std::vector<Capsule> capsules;
    for (const HairCollider& c : colliders) {
        if (!(c.radius > 0.0f) || !validBone(c.boneA, bones.size()) || !validBone(c.boneB, bones.size())) continue;
        capsules.push_back({worldOf(model, bones[std::size_t(c.boneA)]),
                            glm::vec3(model * bones[std::size_t(c.boneB)] * glm::vec4(c.offset, 1.0f)), c.radius});
    }
    for (int32_t pass = 0; pass < iterations; ++pass) {
        for (const HairLink& link : links) {
            if (!validBone(link.first, segments.size()) || !validBone(link.second, segments.size())) continue;
            const std::size_t a = std::size_t(link.first), b = std::size_t(link.second);
            const bool freeA = !segments[a].anchored, freeB = !segments[b].anchored;
            if (!freeA && !freeB) continue;
            const glm::vec3 d = positions[b] - positions[a];
            const float l = glm::length(d);
            if (l < 1e-6f) continue;
            const float s = (l - link.length) / (l * (freeA && freeB ? 2.0f : 1.0f));
            if (freeA) positions[a] += d * s;
            if (freeB) positions[b] -= d * s;
        }
        for (const Capsule& c : capsules)
            for (std::size_t i = 0; i < segments.size(); ++i) {
                if (segments[i].anchored) continue;
                const glm::vec3 near = nearestOnSegment(c.a, c.b, positions[i]);
                const float dist = glm::length(positions[i] - near);
                if (dist > 1e-6f && dist < c.radius) positions[i] = near + (positions[i] - near) * (c.radius / dist);
            }
    }
}

void HairSim::applyToBones(std::span<glm::mat4> bones, const glm::mat4& model) const {
    if (positions.size() != segments.size()) return;
    const glm::mat4 toModel = glm::inverse(model);
    std::vector<glm::vec3> local(positions.size());
    for (std::size_t i = 0; i < positions.size(); ++i) local[i] = glm::vec3(toModel * glm::vec4(positions[i], 1.0f));
    for (std::size_t i = 0; i < segments.size(); ++i) {
        const std::size_t bone = std::size_t(segments[i].bone);
        if (bone >= bones.size()) continue;
        int32_t from = int32_t(i), to = firstChild.size() > i ? firstChild[i] : -1;
        if (to < 0) {
            from = segments[i].parent;
            to = int32_t(i);
        }
        glm::mat4& m = bones[bone];
        if (validBone(from, segments.size())) {
            const std::size_t fromBone = std::size_t(segments[std::size_t(from)].bone);
            const std::size_t toBone = std::size_t(segments[std::size_t(to)].bone);
            const glm::mat3 basis(m);
            const glm::vec3 r =
                fromBone < restPositions.size() && toBone < restPositions.size()
                    ? basis * (restPositions[toBone] - restPositions[fromBone])
                    : glm::vec3(0.0f);
            const glm::vec3 s = local[std::size_t(to)] - local[std::size_t(from)];
            if (glm::dot(r, r) > 1e-8f && glm::dot(s, s) > 1e-8f) {
                const glm::mat3 turned = glm::mat3_cast(shortestArc(glm::normalize(r), glm::normalize(s))) * basis;
                for (int c = 0; c < 3; ++c) m[c] = glm::vec4(turned[c], 0.0f);
            }
        }
        m[3] = glm::vec4(local[i], 1.0f);
    }
}

} // namespace qz::game
