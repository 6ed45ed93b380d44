#pragma once

#include "support/archive/Drm.h"

#include <cstdint>
#include <vector>

namespace qz::testkit {

/// One 120-byte ragdoll bone record: the fallback bone (i16) at +4, the
/// start bone (i16) at +6, the end bone (i16) at +20, the parent (i32) at
/// +36, the mass share at +40, the radius at +44, the joint kind at +56 and
/// the friction at +116 (every other byte zero).
struct RagdollBoneRecord {
    int16_t fallback = 0;
    int16_t start = 0;
    int16_t end = 0;
    int32_t parent = -1;
    float massPercent = 10.0f;
    float radius = 5.0f;
    int32_t jointKind = 1;
    float friction = 0.5f;
};

/// A ragdoll header (52 bytes: total mass at +4, radius scale at +8, a local
/// pointer at +44 to the bone records, the bone count at +48) and its bones.
struct RagdollRecord {
    float totalMass = 70.0f;
    float radiusScale = 1.0f;
    std::vector<RagdollBoneRecord> bones{};
};

/// Appends the ragdoll to an object's ObjectBase section: the flag word 1
/// at +120 and a local pointer at +124 to the header, which follows the
/// section's bytes (padded to 4), the bones after it.
void addRagdoll(DrmSection& objectBase, const RagdollRecord& ragdoll);

} // namespace qz::testkit
