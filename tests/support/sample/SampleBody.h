#pragma once

#include "support/anim/Animation.h"
#include "support/archive/Drm.h"

#include "support/anim/Chain.h"

#include <cstdint>
#include <vector>

namespace qz::testkit {

/// The sample player's 110-bone body, as a model DTP (section `sectionId`,
/// resource `resourceId`): root 0, pelvis 1, legs 4-5-6 (left foot 6) and
/// 9-10-11 (right foot 11), upper body 14, chest 15, neck 16 (the look
/// reference), head 17 (the look bone) with face bones 18-51, arms 52-53-
/// 54-55 (right hand 55) and 77-78-79-80 (left hand 80) with fingers, two
/// hair chains 102-104 and 105-107 on the head and the camera bone 108.
/// The hands rest at (±60, 0, 235), their midpoint where the straight
/// chain it replaces had it. Feet 30 units above the model origin.
DrmSection sampleBodySkeleton(uint32_t sectionId, uint32_t resourceId);

/// The bones of the body (rest offset and parent each), for tests that build
/// the skeleton directly.
std::vector<ChainSegment> sampleBodyBones();

/// The body's skinned mesh (resource `resourceId`): a box around each limb,
/// each box bound wholly to its bone, all drawn with material `material`.
DrmSection sampleBodyMesh(uint32_t resourceId, uint32_t material);

/// The body's look: material `material` (groundMaterial, the lit programs)
/// drawing texture material + 1, blue bricks, and the lit programs' shader
/// libraries.
std::vector<DrmSection> sampleBodyLook(uint32_t material);

/// The hair of the body: two chains of three segments (anchored at the
/// head, then two free), resource `resourceId`.
DrmSection sampleBodyHair(uint32_t resourceId);

/// `clip` with the legs stepping: the hips (bones 4 and 9) lifted in turn
/// by up to `lift` units, left in the first half of the clip.
AnimSection withSteppingLegs(AnimSection clip, float lift);

/// The standing clip: 30 frames, the upper body (bone 14) breathing.
AnimSection sampleIdleClip();

} // namespace qz::testkit
