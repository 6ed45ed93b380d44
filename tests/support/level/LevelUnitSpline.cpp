#include "support/level/LevelUnitSpline.h"

namespace qz::testkit {
namespace {

constexpr size_t kSplineBytes = 96;

/// Where one kind of segment record keeps its fields.
struct SegmentLayout {
    size_t bytes, endAt, valueAt, tableAt, eventCountAt, eventSlot, eventBytes;
    bool main;
};
constexpr SegmentLayout kMain{192, 32, 48, 52, 180, 184, 8, true};
constexpr SegmentLayout kSecond{176, 16, 32, 36, 168, 172, 12, false};

Bytes segmentBytes(const CameraSegmentRecord& s, const SegmentLayout& layout) {
    Bytes b;
    b.padTo(layout.bytes);
    putVec3(b, 0, s.start);
    putVec3(b, layout.endAt, s.end);
    if (layout.main) putVec4(b, 16, s.rotation);
    else b.putU8(164, s.flag);
    b.putF32(layout.valueAt, s.value);
    for (size_t i = 0; i < s.table.size(); ++i) b.putU16(layout.tableAt + 2 * i, s.table[i]);
    b.putU32(layout.eventCountAt, s.eventCount.value_or(uint32_t(s.events.size())));
    return b;
}

Place appendEvents(DrmFile& file, uint32_t section, const std::vector<SplineEventRecord>& events, bool main) {
    Bytes b;
    for (const SplineEventRecord& e : events) {
        b.i32(e.kind).u32(e.bits);
        if (!main) b.f32(e.extra);
    }
    return append(file, section, b);
}

Place appendSegments(DrmFile& file, uint32_t section, const std::vector<CameraSegmentRecord>& segments,
                     const SegmentLayout& layout) {
    Bytes b;
    for (const CameraSegmentRecord& s : segments) b.raw(segmentBytes(s, layout));
    const Place at = append(file, section, b);
    for (size_t i = 0; i < segments.size(); ++i)
        if (segments[i].eventsPointer)
            pointTo(file, section, at.offset + uint32_t(layout.bytes * i + layout.eventSlot),
                    appendEvents(file, section, segments[i].events, layout.main));
    return at;
}

Place appendSecondTrack(DrmFile& file, uint32_t section, const SecondTrackRecord& track) {
    Bytes b;
    b.padTo(84);
    b.putU32(68, track.mode).putF32(72, track.value72);
    b.putU32(76, track.segmentCount.value_or(uint32_t(track.segments.size())));
    const Place at = append(file, section, b);
    if (track.segmentsPointer)
        pointTo(file, section, at.offset + 80, appendSegments(file, section, track.segments, kSecond));
    return at;
}

} // namespace

Place appendCameraSplines(DrmFile& file, uint32_t section, const std::vector<CameraSplineRecord>& splines) {
    Bytes list;
    for (const CameraSplineRecord& s : splines) {
        Bytes b;
        b.padTo(kSplineBytes);
        putVec3(b, 48, s.position);
        b.putU32(68, s.mode).putF32(72, s.value72).putF32(76, s.value76);
        b.putU32(80, s.segmentCount.value_or(uint32_t(s.segments.size())));
        b.putU8(92, s.secondByte.value_or(s.second ? 1 : 0)).putU8(93, s.flag93);
        list.raw(b);
    }
    const Place at = append(file, section, list);
    for (size_t i = 0; i < splines.size(); ++i) {
        const uint32_t record = at.offset + uint32_t(kSplineBytes * i);
        if (splines[i].segmentsPointer)
            pointTo(file, section, record + 84, appendSegments(file, section, splines[i].segments, kMain));
        if (splines[i].second)
            pointTo(file, section, record + 88, appendSecondTrack(file, section, *splines[i].second));
    }
    return at;
}

} // namespace qz::testkit
