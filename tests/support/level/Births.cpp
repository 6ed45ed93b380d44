#include "support/level/Births.h"

#include "support/archive/Bytes.h"
#include "support/level/LevelUnit.h"

#include <stdexcept>

namespace qz::testkit {
namespace {

constexpr uint8_t kDtpData = 7;
constexpr size_t kBoneBytes = 64;
constexpr uint32_t kMarkerBytes = 32;

uint32_t sectionWithId(const DrmFile& file, uint32_t id) {
    for (size_t i = 0; i < file.sections.size(); ++i)
        if (file.sections[i].type == kDtpData && file.sections[i].id == id) return uint32_t(i);
    throw std::logic_error("testkit: no model DTP with that id");
}

} // namespace

void addBirthBones(DrmFile& file, uint32_t dtpId, const BirthSkeleton& skeleton) {
    const uint32_t s = sectionWithId(file, dtpId);
    {
        Bytes b(std::move(file.sections[s].data));
        b.padTo(16).putU32(4, skeleton.boneCount.value_or(uint32_t(skeleton.bones.size())));
        file.sections[s].data = std::move(b).data();
    }
    Bytes bones;
    for (const BirthBoneRecord& bone : skeleton.bones) {
        Bytes b;
        b.padTo(kBoneBytes);
        putVec3(b, 32, bone.offset);
        b.putU32(56, uint32_t(bone.parent));
        bones.raw(b);
    }
    const Place at = append(file, s, bones);
    if (skeleton.bonesPointer) pointTo(file, s, 12, at);

    for (size_t k = 0; k < skeleton.bones.size(); ++k) {
        const BirthBoneRecord& bone = skeleton.bones[k];
        if (!bone.markers) continue;
        Bytes header;
        header.padTo(24).putU32(16, bone.markerCount.value_or(uint32_t(bone.markers->size())));
        const Place h = append(file, s, header);
        pointTo(file, s, at.offset + uint32_t(kBoneBytes * k) + 60, h);
        Bytes markers;
        for (const BirthMarkerRecord& m : *bone.markers) {
            Bytes b;
            b.padTo(kMarkerBytes);
            b.putU16(6, m.id);
            putVec3(b, 8, m.offset);
            markers.raw(b);
        }
        const Place list = append(file, s, markers);
        if (bone.markersPointer) pointTo(file, s, h.offset + 20, list);
    }
}

UberObjectRecord birthPoints(const std::vector<UberIdValueRecord>& points) {
    UberObjectRecord uber;
    UberStateRecord state;
    for (uint32_t i = 0; i < points.size(); ++i) {
        UberEntryRecord e;
        e.kind = 19;
        e.pointers[0] = uberIdValue(i);
        state.entries.push_back(e);
    }
    UberSectionRecord section;
    section.states.push_back(std::move(state));
    uber.sections.push_back(std::move(section));
    uber.idValues.assign(points.begin(), points.end());
    return uber;
}

} // namespace qz::testkit
