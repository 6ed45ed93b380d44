// Sampling a decoded clip into a pose.
#include "formats/anim/Clip.h"
#include "formats/anim/ClipFrames.h"

#include "base/Angles.h"

#include <glm/geometric.hpp>

#include <algorithm>
#include <cmath>

namespace qz::anim {
namespace {

constexpr double kTicksPerSecond = 3000.0;

} // namespace

namespace detail {

FramePair framePair(uint16_t frameCount, uint16_t frameTicks, bool loop, double seconds) {
    const double ticks = frameTicks;
    const double length = double(frameCount) * ticks;
    double t = seconds * kTicksPerSecond;
    // A time already inside the loop from a 1024th of it on comes out of
    // the wrapping below unchanged (t + length is exact in long double),
    // so it skips it.
    if (loop && !(t >= length * (1.0 / 1024.0) && t < length)) {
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

} // namespace detail

namespace {

using detail::FramePair;
using detail::framePair;
using detail::unwrapRotation;

/// The channel's value at `frame`, or `rest` when the channel does not hold it.
float valueAt(const std::vector<float>& channel, size_t frame, float rest) {
    return frame < channel.size() ? channel[frame] : rest;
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

/// The three channels from `first` of `track` at `frame`; 0 where a channel
/// lacks the frame.
glm::vec3 trackFrame(const BoneTrack& track, int first, size_t frame) {
    glm::vec3 v(0.0f);
    for (int c = 0; c < 3; ++c) v[c] = valueAt(track.channels[size_t(first + c)], frame, 0.0f);
    return v;
}

} // namespace

glm::vec3 Clip::sampleTrack(bool loop, int track, double seconds) const {
    if (frameCount == 0 || frameTicks == 0 || track < 0 || size_t(track / 9) >= tracks.size() || track % 9 > 6)
        return glm::vec3(0.0f);
    const BoneTrack& bone = tracks[size_t(track / 9)];
    const int first = track % 9;
    const size_t last = frameCount - 1u;
    // The drift of one cycle: the per-frame step times the frame count.
    glm::vec3 drift(0.0f);
    if (frameCount > 1)
        drift = (trackFrame(bone, first, last) - trackFrame(bone, first, 0)) *
                (float(frameCount) / float(frameCount - 1));
    // Whole cycles before the wrapped time, counted as framePair wraps it.
    double cycles = 0.0;
    if (loop && std::isfinite(seconds)) {
        const long double length = double(frameCount) * double(frameTicks);
        const long double t = seconds * kTicksPerSecond;
        const long double wrapped = std::fmod(std::fmod(t, length) + length, length);
        cycles = double(std::round((t - wrapped) / length));
    }
    const FramePair pair = framePair(frameCount, frameTicks, loop, seconds);
    glm::vec3 a = trackFrame(bone, first, pair.first);
    // Looping, the first frame time runs from the previous cycle's last frame.
    if (loop && pair.first == last && pair.second == 0) a -= drift;
    const glm::vec3 b = trackFrame(bone, first, pair.second);
    return b * pair.weight + a * (1.0f - pair.weight) + drift * float(cycles);
}

Pose Clip::sample(const scene::Skeleton& skeleton, bool loop, double seconds) const {
    Pose pose;
    sampleInto(skeleton, loop, seconds, pose);
    return pose;
}

void Clip::sampleInto(const scene::Skeleton& skeleton, bool loop, double seconds, Pose& pose) const {
    restPoseInto(skeleton, pose);
    if (frameCount == 0 || frameTicks == 0) return;
    const FramePair pair = framePair(frameCount, frameTicks, loop, seconds);
    const size_t bones = std::min(pose.size(), tracks.size());
    for (size_t i = 0; i < bones; ++i) sampleBone(tracks[i], pair, pose[i]);
}

glm::vec3 Clip::rootOffset(double seconds) const {
    return sampleTrack(false, 6, seconds) - sampleTrack(false, 6, 0.0);
}

} // namespace qz::anim
