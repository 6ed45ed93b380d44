#include "formats/anim/ChannelTable.h"

#include "formats/anim/ClipFrames.h"

namespace qz::anim {

bool ChannelTable::fits(const Clip& clip) {
    size_t stored = 0;
    for (const BoneTrack& track : clip.tracks)
        for (const std::vector<float>& channel : track.channels) stored += channel.size() * sizeof(float);
    const size_t groups = (clip.tracks.size() + 3) / 4;
    const size_t table = size_t(clip.frameCount) * groups * sizeof(Frame) + (size_t(clip.frameCount) + 1) * groups * sizeof(From);
    return table <= 16 * stored + (size_t(1) << 20);
}

ChannelTable::ChannelTable(const Clip& clip) {
    if (clip.frameCount == 0 || clip.frameTicks == 0) return;
    frameCount_ = clip.frameCount;
    frameTicks_ = clip.frameTicks;
    groups_ = (clip.tracks.size() + 3) / 4;
    const size_t frames = frameCount_;
    frames_.resize(frames * groups_);
    from_.resize((frames + 1) * groups_);
    restBones_.assign(groups_, 0);
    for (size_t g = 0; g < groups_; ++g)
        for (size_t lane = 0; lane < 4; ++lane) {
            const size_t bone = 4 * g + lane;
            bool stored = false;
            if (bone < clip.tracks.size())
                for (const std::vector<float>& channel : clip.tracks[bone].channels) stored |= !channel.empty();
            if (!stored) restBones_[g] |= uint8_t(1u << lane);
            for (size_t f = 0; f < frames; ++f) {
                Frame& out = frames_[f * groups_ + g];
                for (size_t c = 0; c < 9; ++c) {
                    const std::vector<float>* channel = bone < clip.tracks.size() ? &clip.tracks[bone].channels[c] : nullptr;
                    const bool held = channel && f < channel->size();
                    out.values[c][lane] = held ? (*channel)[f] : c < 3 ? 0.0f : c < 6 ? 1.0f : 0.0f;
                    if (!held && c >= 6) out.restLanes |= 1u << (4 * (c - 6) + lane);
                }
            }
        }
    // The rotation each pair starts from: the pose sampler moves it the
    // short way towards the pair's second frame, always by the same rule.
    for (size_t pair = 0; pair <= frames; ++pair) {
        const size_t second = pair == frames ? 0 : pair;
        const size_t first = pair == frames ? 0 : pair ? pair - 1 : frames - 1;
        for (size_t g = 0; g < groups_; ++g) {
            const Frame& a = frames_[first * groups_ + g];
            const Frame& b = frames_[second * groups_ + g];
            From& out = from_[pair * groups_ + g];
            for (size_t lane = 0; lane < 4; ++lane) {
                const glm::vec3 moved =
                    detail::unwrapRotation({a.values[0][lane], a.values[1][lane], a.values[2][lane]},
                                           {b.values[0][lane], b.values[1][lane], b.values[2][lane]});
                for (int c = 0; c < 3; ++c) out.rotation[c][lane] = moved[c];
            }
        }
    }
}

} // namespace qz::anim
