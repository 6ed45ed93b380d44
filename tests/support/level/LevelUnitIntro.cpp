#include "support/level/LevelUnitIntro.h"

#include <algorithm>

namespace qz::testkit {
namespace {

constexpr size_t kIntroBytes = 144;
constexpr size_t kPathBytes = 72;
constexpr size_t kTrackHeaderBytes = 16;

Bytes introBytes(const IntroRecord& r) {
    Bytes b;
    b.padTo(kIntroBytes);
    putVec3(b, 0, r.rotation);
    putVec3(b, 16, r.position);
    putVec3(b, 64, r.scale);
    b.putU16(80, r.objectId).putU16(82, r.value82).putU32(88, uint32_t(r.uid));
    b.putU16(98, r.pathValue98).putU32(100, r.pathValue100).putU16(108, r.pathValue108).putU16(110, r.pathValue110);
    for (size_t i = 0; i < r.flags.size(); ++i) b.putU8(112 + i, r.flags[i]);
    b.putU32(124, r.value124);
    return b;
}

Place appendTrack(DrmFile& file, uint32_t section, const IntroPathTrackRecord& track, size_t floatsPerKey) {
    Bytes b;
    b.u16(track.keyCount.value_or(uint16_t(track.keys.size() / floatsPerKey))).u8(0).u8(track.kind).f32(track.value4);
    b.padTo(kTrackHeaderBytes);
    for (float k : track.keys) b.f32(k);
    return append(file, section, b);
}

Place appendIndexList(DrmFile& file, uint32_t section, const IntroIndexListRecord& list) {
    Bytes b;
    b.u8(0).u8(0).u8(list.flag).u8(0).u32(list.count.value_or(uint32_t(list.indices.size()))).u32(0);
    const Place at = append(file, section, b);
    Bytes values;
    for (int32_t i : list.indices) values.i32(i);
    const Place indices = append(file, section, values);
    if (list.indicesPointer) pointTo(file, section, at.offset + 8, indices);
    return at;
}

} // namespace

Place appendIntroPath(DrmFile& file, uint32_t section, const IntroPathRecord& path) {
    const Place at = append(file, section, Bytes().padTo(kPathBytes));
    if (path.mainTrack) pointTo(file, section, at.offset + 64, appendTrack(file, section, *path.mainTrack, 16));
    if (path.secondTrack) pointTo(file, section, at.offset + 68, appendTrack(file, section, *path.secondTrack, 8));
    return at;
}

Place appendIntroList(DrmFile& file, uint32_t section, const std::vector<IntroRecord>& intros) {
    Bytes list;
    for (const IntroRecord& r : intros) list.raw(introBytes(r));
    const Place at = append(file, section, list);
    for (size_t i = 0; i < intros.size(); ++i) {
        const uint32_t record = at.offset + uint32_t(kIntroBytes * i);
        const IntroRecord& r = intros[i];
        if (r.path) pointTo(file, section, record + 104, appendIntroPath(file, section, *r.path));
        else if (r.pathAt) pointTo(file, section, record + 104, *r.pathAt);
        if (r.dtp) pointTo(file, section, record + 120, *r.dtp);
    }
    return at;
}

Place appendIntroData(DrmFile& file, uint32_t section, const IntroDataRecord& record) {
    const uint8_t further = record.furtherCount.value_or(uint8_t(record.furtherLists.size()));
    Bytes b;
    b.padTo(std::max<size_t>(140, 64 + 4 * record.furtherLists.size()));
    b.putU32(0, record.kind).putU8(60, further).putU32(108, uint32_t(record.value108)).putU32(136, record.value136);
    const Place at = append(file, section, b);
    if (record.planner) pointTo(file, section, at.offset + 52, *record.planner);
    if (record.firstList) pointTo(file, section, at.offset + 56, appendIndexList(file, section, *record.firstList));
    for (size_t k = 0; k < record.furtherLists.size(); ++k)
        if (record.furtherLists[k])
            pointTo(file, section, at.offset + 64 + uint32_t(4 * k),
                    appendIndexList(file, section, *record.furtherLists[k]));
    return at;
}

} // namespace qz::testkit
