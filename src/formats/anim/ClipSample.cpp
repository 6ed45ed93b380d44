// Sampling a decoded clip into a pose.
#include "formats/anim/Clip.h"

#include "base/Angles.h"

#include <glm/geometric.hpp>

#include <algorithm>
#include <cmath>

namespace qz::anim {
namespace {

constexpr double kTicksPerSecond = 3000.0;

/// The two stored frames a time falls between, and the weight of the second.
struct FramePair {
    size_t first = 0;
    size_t second = 0;
    float weight = 1.0f;
};

FramePair framePair(uint16_t frameCount, uint16_t frameTicks, bool loop, double seconds) {
    const double ticks = frameTicks;
    const double length = double(frameCount) * ticks;
    double t = seconds * kTicksPerSecond;
    if (loop) {
        const long double l = length;
        t = double(std::fmod(std::fmod(static_cast<long double>(t), l) + l, l));
    }
    if (std::isnan(t)) t = 0.0;
    t = std::clamp(t, 0.0, length);
    const size_t last = frameCount - 1u;
    const size_t k = std::min(last, size_t(t / ticks)); // t / ticks lies in [0, frameCount]
    const float weight = float(std::min(1.0, (t - double(k) * ticks) / ticks));
    if (k >= 1) return {k - 1, k, weight};
    if (loop) return {last, 0, weight};
    return {0, 0, 1.0f};
}

/// The channel's value at `frame`, or `rest` when the channel does not hold it.
float valueAt(const std::vector<float>& channel, size_t frame, float rest) {
    return frame < channel.size() ? channel[frame] : rest;
}

/// Moves `from` by whole turns along its own axis when `to` lies more than
/// half a turn away, so that the pair is interpolated the short way.
glm::vec3 unwrapRotation(glm::vec3 from, glm::vec3 to) {
    const glm::vec3 turns = (to - from) / kTwoPi;
    const float s = turns.x * turns.x + turns.y * turns.y + turns.z * turns.z;
    const float angle = glm::length(from);
    if (s > 0.25f && angle > 0.0f) {
        const float n = std::floor(std::sqrt(s) + 0.5f);
        from = from - (from / angle) * (kTwoPi * n);
    }
    return from;
}

void sampleBone(const BoneTrack& track, const FramePair& pair, BonePose& pose) {
    if (std::all_of(track.channels.begin(), track.channels.end(),
                    [](const std::vector<float>& c) { return c.empty(); }))
        return;
    // The pose holds the rest values, which are also the empty channels' defaults.
    glm::vec3 a[3], b[3];
    const glm::vec3 rest[3] = {pose.rotation, pose.scale, pose.translation};
    for (int c = 0; c < 9; ++c) {
        const std::vector<float>& channel = track.channels[c];
        a[c / 3][c % 3] = valueAt(channel, pair.first, rest[c / 3][c % 3]);
        b[c / 3][c % 3] = valueAt(channel, pair.second, rest[c / 3][c % 3]);
    }
    a[0] = unwrapRotation(a[0], b[0]);
    const float w = pair.weight;
    glm::vec3* out[3] = {&pose.rotation, &pose.scale, &pose.translation};
    for (int v = 0; v < 3; ++v)
        for (int c = 0; c < 3; ++c) (*out[v])[c] = b[v][c] * w + a[v][c] * (1.0f - w);
}

} // namespace

Pose Clip::sample(const scene::Skeleton& skeleton, bool loop, double seconds) const {
    Pose pose = restPose(skeleton);
    if (frameCount == 0 || frameTicks == 0) return pose;
    const FramePair pair = framePair(frameCount, frameTicks, loop, seconds);
    const size_t bones = std::min(pose.size(), tracks.size());
    for (size_t i = 0; i < bones; ++i) sampleBone(tracks[i], pair, pose[i]);
    return pose;
}

} // namespace qz::anim
