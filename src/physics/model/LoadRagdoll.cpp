// The ragdoll description of an object: a header reached through slot 124
// of the ObjectBase section, and an array of 120-byte bone records.
#include "formats/ObjectBase.h"
#include "physics/model/ModelRead.h"
#include "physics/model/Ragdoll.h"
#include "vrx/FormatError.h"

#include <algorithm>
#include <string>

namespace qz::physics {
namespace {

using Section = vrx::Drm::Section;

constexpr uint32_t kHasRagdoll = 120;
constexpr uint32_t kHeaderSlot = 124;
constexpr uint32_t kMaxBones = 24;
constexpr uint32_t kBoneSize = 120;
constexpr float kMinFriction = 0.01f;

RagdollBone readBone(const Section& s, uint32_t at, float radiusScale, uint32_t index) {
    RagdollBone bone;
    const int16_t fallback = readModelI16(s, at + 4);
    const int16_t start = readModelI16(s, at + 6);
    const int16_t end = readModelI16(s, at + 20);
    bone.startBone = start < 0 ? fallback : start;
    bone.endBone = end < 0 ? fallback : end;
    bone.startOffset = readModelVec3(s, at + 8);
    bone.endOffset = readModelVec3(s, at + 24);
    bone.parent = readModelI32(s, at + 36);
    if (bone.parent >= 0 && uint32_t(bone.parent) >= index) throw vrx::FormatError("physics: ragdoll bone parent out of order");
    bone.massPercent = readModelFloat(s, at + 40);
    bone.radius = readModelFloat(s, at + 44) * radiusScale;
    bone.jointKind = readModelI32(s, at + 56);
    bone.jointPivot = readModelVec3(s, at + 60);
    bone.twistAxis = readModelVec3(s, at + 72);
    bone.planeAxis = readModelVec3(s, at + 84);
    for (uint32_t k = 0; k < 5; ++k) bone.limits[k] = readModelFloat(s, at + 96 + 4 * k);
    // NaN stays NaN: the comparison keeps what the file says unless it is smaller.
    const float friction = readModelFloat(s, at + 116);
    bone.jointFriction = friction < kMinFriction ? kMinFriction : friction;
    return bone;
}

} // namespace

std::optional<RagdollDesc> loadRagdoll(const vrx::Drm& drm) {
    const std::optional<unsigned> baseIndex = formats::objectBaseSection(drm);
    if (!baseIndex) return std::nullopt;
    const Section& base = drm.sections[*baseIndex];
    if (readModelU32(base, kHasRagdoll) == 0) return std::nullopt;
    const auto baseRelocations = drm.relocations(*baseIndex);
    const auto header = baseRelocations.find(kHeaderSlot);
    if (header == baseRelocations.end()) return std::nullopt;
    const uint32_t h = header->second.section, a = header->second.offset;
    const Section& headerSection = drm.sections.at(h);
    // The header's words up to +52 are read; tested first so that no offset wraps.
    if (!sectionHolds(headerSection, uint64_t(a) + 52)) throw vrx::FormatError("physics: read past section end");
    const uint32_t count = readModelU32(headerSection, a + 48);
    if (count > kMaxBones) throw vrx::FormatError("physics: ragdoll of " + std::to_string(count) + " bones");
    const auto headerRelocations = drm.relocations(h);
    const auto array = headerRelocations.find(a + 44);
    if (array == headerRelocations.end() || count == 0) return std::nullopt;

    RagdollDesc desc;
    desc.totalMass = readModelFloat(headerSection, a + 4);
    desc.radiusScale = readModelFloat(headerSection, a + 8);
    const Section& bones = drm.sections.at(array->second.section);
    for (uint32_t i = 0; i < count; ++i) {
        const uint64_t at = uint64_t(array->second.offset) + uint64_t(kBoneSize) * i;
        if (!sectionHolds(bones, at + kBoneSize)) throw vrx::FormatError("physics: read past section end");
        desc.bones.push_back(readBone(bones, uint32_t(at), desc.radiusScale, i));
    }
    return desc;
}

} // namespace qz::physics
