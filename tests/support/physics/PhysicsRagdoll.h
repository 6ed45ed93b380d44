#pragma once

#include "support/archive/Drm.h"

#include <glm/vec3.hpp>

#include <array>
#include <cstdint>
#include <optional>
#include <vector>

namespace qz::testkit {

/// A 120-byte ragdoll bone record.
struct PhysicsRagdollBoneRecord {
    int16_t fallbackBone = 0;  ///< +4
    int16_t startBone = 0;     ///< +6
    glm::vec3 startOffset{0.0f};
    int16_t endBone = 0;       ///< +20
    glm::vec3 endOffset{0.0f};
    int32_t parent = -1;       ///< +36
    float massPercent = 0.0f;
    float radius = 0.0f;
    int32_t jointKind = 0;     ///< +56
    glm::vec3 jointPivot{0.0f};
    glm::vec3 twistAxis{0.0f};
    glm::vec3 planeAxis{0.0f};
    std::array<float, 5> limits{}; ///< +96..+112
    float jointFriction = 0.0f;    ///< +116
};

/// An object whose ObjectBase DTP has the ragdoll flag at +120 and the
/// header slot at +124, pointing across to the header (at offset 16 of its
/// own section: +4 total mass, +8 radius scale, +44 slot of the bone array,
/// +48 bone count); the bones lie in a third section, or after the header.
struct PhysicsRagdollRecord {
    uint32_t flag = 1;
    bool headerPointer = true;
    float totalMass = 0.0f;
    float radiusScale = 1.0f;
    std::vector<PhysicsRagdollBoneRecord> bones{};
    std::optional<uint32_t> boneCount = std::nullopt; ///< written instead of bones.size()
    bool boneArrayPointer = true;
    bool bonesWithHeader = false; ///< the bone array in the header's section (a local pointer)
    uint32_t missingBytes = 0;    ///< bytes cut from the end of the bone array's section
};

/// The object's section file: object section, ObjectBase DTP, header DTP and
/// (unless bonesWithHeader) the bone array's DTP.
DrmFile ragdollDrm(const PhysicsRagdollRecord& ragdoll);

} // namespace qz::testkit
