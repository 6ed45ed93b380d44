#pragma once

#include "support/anim/Animation.h"
#include "support/anim/Chain.h"
#include "support/anim/GameObject.h"

#include <string>
#include <string_view>
#include <vector>

namespace qz::testkit {

/// A one-frame clip whose root bone is translated by (rootX, 0, 0).
inline AnimSection tinyClip(float rootX) {
    AnimSection a;
    a.frameCount = 1;
    a.bones.resize(1);
    a.bones[0].channels[6] = AnimChannel::constant(rootX);
    return a;
}

/// A game object whose animation list names every clip of `names` (each
/// one the same animation, id `clipId`) with that animation's section.
template <typename Names>
GameObjectFile clipObject(const Names& names, uint16_t clipId = 1, float rootX = 1.0f) {
    GameObjectFile object;
    for (const auto& name : names) object.animations.push_back({clipId, 0, std::string(name)});
    object.sections.push_back(animationDrmSection(clipId, tinyClip(rootX)));
    return object;
}

/// A model DTP of `bones` bones: bone 0 at (0, 0, 100), every other bone a
/// child of bone 0 offset by (index, 0, 0).
inline DrmSection skeletonSection(uint32_t sectionId, uint32_t resourceId, size_t bones) {
    ModelDtp dtp;
    dtp.sectionId = sectionId;
    dtp.resourceId = resourceId;
    dtp.segments.push_back({{0, 0, 100}, -1});
    for (size_t i = 1; i < bones; ++i) dtp.segments.push_back({{float(i), 0, 0}, 0});
    return modelDtpSection(dtp);
}

} // namespace qz::testkit
