// Fuzzes the animation section decoder, then samples and blends whatever it
// accepts: a decoded clip must keep its invariants and pose any skeleton.
#include "Check.h"
#include "formats/anim/BlendQueue.h"
#include "formats/anim/BoneMatrices.h"
#include "formats/anim/Clip.h"
#include "vrx/FormatError.h"

#include <cstddef>
#include <cstdint>

namespace {

using namespace qz;
using fuzz::check;

/// A chain of `count` bones whose offsets come from the input's first bytes.
scene::Skeleton skeletonFor(size_t count, const uint8_t* data, size_t size) {
    scene::Skeleton s;
    for (size_t i = 0; i < count; ++i) {
        const float x = size ? float(int(data[i % size]) - 128) / 64.0f : 0.0f;
        s.bones.push_back({int32_t(i) - 1 - int32_t(i % 3 == 2), {x, 1.0f, -x}});
    }
    return s;
}

void poseClip(const anim::Clip& clip, const uint8_t* data, size_t size) {
    const scene::Skeleton skeleton = skeletonFor(clip.tracks.size() + 1, data, size);
    const double length = double(clip.frameCount) * clip.frameTicks / 3000.0;
    for (double seconds : {0.0, length * 0.37, -length * 1.5, length}) {
        for (bool loop : {false, true}) {
            const anim::Pose pose = clip.sample(skeleton, loop, seconds);
            check(pose.size() == skeleton.bones.size());
            const auto bones = anim::boneMatrices(skeleton, pose.data(), pose.size());
            check(anim::skinMatrices(skeleton, bones.data(), bones.size()).size() == bones.size());
        }
    }
    anim::BlendQueue queue{&skeleton, {}, {}};
    queue.push(&clip, true, false, nullptr, false, 0.0f, 1.0f, 0.0, 0.0f);
    queue.push(&clip, false, false, &clip, true, 0.1f, -1.0f, length * 0.5, 0.5f);
    queue.push(&clip, false, true, nullptr, false, 0.2f, 2.0f, 0.0, 0.0f);
    queue.advance(0.05);
    check(queue.pose().size() == skeleton.bones.size());
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    anim::Clip clip;
    try {
        clip = anim::decodeClip(data, size);
    } catch (const vrx::FormatError&) {
        return 0;
    }
    check(clip.frameCount > 0 && clip.frameTicks > 0);
    check(clip.tracks.size() == (size > 54 ? data[54] : 0));
    for (const anim::BoneTrack& track : clip.tracks)
        for (const auto& channel : track.channels) check(channel.empty() || channel.size() == clip.frameCount);
    poseClip(clip, data, size);
    return 0;
}
