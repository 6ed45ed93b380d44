#include "support/physics/PhysicsRagdoll.h"

#include "support/archive/Bytes.h"

namespace qz::testkit {
namespace {

constexpr uint8_t kDtpData = 7;
constexpr uint8_t kObjectType = 11;
constexpr uint32_t kHeaderAt = 16;
constexpr uint32_t kHeaderSize = 52;
constexpr uint32_t kBoneSize = 120;

void vec3(Bytes& b, size_t at, const glm::vec3& v) {
    b.putF32(at, v.x).putF32(at + 4, v.y).putF32(at + 8, v.z);
}

void bone(Bytes& b, size_t at, const PhysicsRagdollBoneRecord& r) {
    b.padTo(at + kBoneSize);
    b.putU16(at + 4, uint16_t(r.fallbackBone)).putU16(at + 6, uint16_t(r.startBone));
    vec3(b, at + 8, r.startOffset);
    b.putU16(at + 20, uint16_t(r.endBone));
    vec3(b, at + 24, r.endOffset);
    b.putU32(at + 36, uint32_t(r.parent)).putF32(at + 40, r.massPercent).putF32(at + 44, r.radius);
    b.putU32(at + 56, uint32_t(r.jointKind));
    vec3(b, at + 60, r.jointPivot);
    vec3(b, at + 72, r.twistAxis);
    vec3(b, at + 84, r.planeAxis);
    for (size_t k = 0; k < 5; ++k) b.putF32(at + 96 + 4 * k, r.limits[k]);
    b.putF32(at + 116, r.jointFriction);
}

} // namespace

DrmFile ragdollDrm(const PhysicsRagdollRecord& ragdoll) {
    DrmFile file;
    DrmSection object;
    object.type = kObjectType;
    object.id = 1;
    object.data = Bytes().u32(100).u32(0).u32(0).data();
    object.fifthList.push_back({0, kDtpData});
    file.sections.push_back(std::move(object));

    DrmSection base;
    base.type = kDtpData;
    base.id = 100;
    Bytes b;
    b.padTo(128);
    b.putU32(120, ragdoll.flag);
    if (ragdoll.headerPointer) base.crossPointers.push_back({124, 2, kHeaderAt});
    base.data = std::move(b).data();
    file.sections.push_back(std::move(base));

    DrmSection header;
    header.type = kDtpData;
    header.id = 101;
    Bytes h;
    h.padTo(kHeaderAt + kHeaderSize);
    h.putF32(kHeaderAt + 4, ragdoll.totalMass).putF32(kHeaderAt + 8, ragdoll.radiusScale);
    h.putU32(kHeaderAt + 48, ragdoll.boneCount.value_or(uint32_t(ragdoll.bones.size())));
    Bytes separate;
    Bytes& bones = ragdoll.bonesWithHeader ? h : separate;
    bones.align(4);
    const uint32_t first = uint32_t(bones.size());
    for (size_t i = 0; i < ragdoll.bones.size(); ++i) bone(bones, first + kBoneSize * i, ragdoll.bones[i]);
    std::vector<uint8_t> boneBytes = std::move(separate).data();
    std::vector<uint8_t> headerBytes = std::move(h).data();
    std::vector<uint8_t>& arraySection = ragdoll.bonesWithHeader ? headerBytes : boneBytes;
    arraySection.resize(arraySection.size() - std::min<size_t>(ragdoll.missingBytes, arraySection.size()));
    if (ragdoll.boneArrayPointer) {
        if (ragdoll.bonesWithHeader)
            header.localPointers.push_back({kHeaderAt + 44, first});
        else
            header.crossPointers.push_back({kHeaderAt + 44, 3, first});
    }
    header.data = std::move(headerBytes);
    file.sections.push_back(std::move(header));

    if (!ragdoll.bonesWithHeader) {
        DrmSection array;
        array.type = kDtpData;
        array.id = 102;
        array.data = std::move(boneBytes);
        file.sections.push_back(std::move(array));
    }
    return file;
}

} // namespace qz::testkit
