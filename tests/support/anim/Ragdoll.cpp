#include "support/anim/Ragdoll.h"

#include "support/archive/Bytes.h"

namespace qz::testkit {

namespace {

constexpr uint32_t kHeaderSize = 52;
constexpr uint32_t kBoneSize = 120;

} // namespace

void addRagdoll(DrmSection& objectBase, const RagdollRecord& ragdoll) {
    Bytes b(std::move(objectBase.data));
    b.padTo(128).align(4);
    b.putU32(120, 1);
    const auto header = uint32_t(b.size());
    objectBase.localPointers.push_back({124, header});
    b.zeros(kHeaderSize);
    b.putF32(header + 4, ragdoll.totalMass).putF32(header + 8, ragdoll.radiusScale);
    b.putU32(header + 48, uint32_t(ragdoll.bones.size()));
    const auto bones = uint32_t(b.size());
    objectBase.localPointers.push_back({header + 44, bones});
    for (const RagdollBoneRecord& bone : ragdoll.bones) {
        const size_t at = b.size();
        b.zeros(kBoneSize);
        b.putU16(at + 4, uint16_t(bone.fallback)).putU16(at + 6, uint16_t(bone.start)).putU16(at + 20, uint16_t(bone.end));
        b.putU32(at + 36, uint32_t(bone.parent)).putF32(at + 40, bone.massPercent).putF32(at + 44, bone.radius);
        b.putU32(at + 56, uint32_t(bone.jointKind)).putF32(at + 116, bone.friction);
    }
    objectBase.data = std::move(b).data();
}

} // namespace qz::testkit
