#include "formats/level/CameraSpline.h"

#include "formats/ReadBudget.h"
#include "formats/level/UnitReads.h"
#include "vrx/FormatError.h"

#include <bit>

namespace qz::formats {
namespace {

// Path and track records.
constexpr uint64_t kMainTrackSlot = 64;
constexpr uint64_t kSecondTrackSlot = 68;
constexpr uint64_t kTrackKindAt = 3;
constexpr uint64_t kTrackValueAt = 4;
constexpr uint64_t kTrackKeysAt = 16;
constexpr uint32_t kMainKeyFloats = 16;
constexpr uint32_t kSecondKeyFloats = 8;

// Camera spline record.
constexpr uint64_t kSplineBytes = 96;
constexpr uint64_t kPositionAt = 48;
constexpr uint64_t kModeAt = 68;
constexpr uint64_t kValue72At = 72;
constexpr uint64_t kValue76At = 76;
constexpr uint64_t kMainCountAt = 80;
constexpr uint64_t kMainSlot = 84;
constexpr uint64_t kSecondSlot = 88;
constexpr uint64_t kSecondPresentAt = 92;
constexpr uint64_t kFlag93At = 93;

// Second track record.
constexpr uint64_t kSecondModeAt = 68;
constexpr uint64_t kSecondValue72At = 72;
constexpr uint64_t kSecondCountAt = 76;
constexpr uint64_t kSecondSegmentsSlot = 80;

/// Where the fields of one kind of segment record lie.
struct SegmentLayout {
    uint64_t bytes;
    uint64_t endAt;
    std::optional<uint64_t> rotationAt;
    uint64_t valueAt;
    uint64_t tableAt;
    std::optional<uint64_t> flagAt;
    uint64_t eventCountAt;
    uint64_t eventSlot;
    uint64_t eventBytes;
    bool eventExtra;
};

constexpr SegmentLayout kMainSegment{192, 32, 16, 48, 52, std::nullopt, 180, 184, 8, false};
constexpr SegmentLayout kSecondSegment{176, 16, std::nullopt, 32, 36, 164, 168, 172, 12, true};

SplineTrack readTrack(SectionReaderCache& readers, vrx::Pointer at, uint32_t floatsPerKey) {
    const SectionReader& r = readers.emplace(at.section);
    const uint16_t keyCount = r.readU16(at.offset);
    if (keyCount == 0) throw vrx::FormatError("spline track without keys");
    SplineTrack track;
    track.kind = r.readU8(at.offset + kTrackKindAt);
    track.value4 = r.readF32(at.offset + kTrackValueAt);
    const uint64_t floats = uint64_t(keyCount) * floatsPerKey;
    requireArray(r, at.offset + kTrackKeysAt, floats, 4);
    track.keys.reserve(floats);
    for (uint64_t i = 0; i < floats; ++i) track.keys.push_back(r.readF32(at.offset + kTrackKeysAt + 4 * i));
    return track;
}

std::vector<SplineEvent> readEvents(SectionReaderCache& readers, vrx::Pointer at, uint32_t count,
                                    const SegmentLayout& layout, ReadBudget& budget) {
    const SectionReader& r = readers.emplace(at.section);
    requireArray(r, at.offset, count, layout.eventBytes);
    budget.take(count, layout.eventBytes);
    std::vector<SplineEvent> events;
    events.reserve(count);
    for (uint32_t i = 0; i < count; ++i) {
        const uint64_t e = at.offset + layout.eventBytes * i;
        SplineEvent event;
        event.kind = r.readI32(e);
        event.bits = r.readU32(e + 4);
        event.asFloat = std::bit_cast<float>(event.bits);
        if (layout.eventExtra) event.extra = r.readF32(e + 8);
        events.push_back(event);
    }
    return events;
}

CameraSplineSegment readSegment(SectionReaderCache& readers, const SectionReader& r, uint64_t at,
                                const SegmentLayout& layout, ReadBudget& budget) {
    CameraSplineSegment segment;
    segment.start = readVec3(r, at);
    if (layout.rotationAt) segment.rotation = readVec4(r, at + *layout.rotationAt);
    segment.end = readVec3(r, at + layout.endAt);
    segment.value = r.readF32(at + layout.valueAt);
    for (size_t i = 0; i < segment.table.size(); ++i) segment.table[i] = r.readU16(at + layout.tableAt + 2 * i);
    if (layout.flagAt) segment.flag = r.readU8(at + *layout.flagAt) != 0;
    const uint32_t eventCount = r.readU32(at + layout.eventCountAt);
    if (const std::optional<vrx::Pointer> events = optionalPointer(r, at + layout.eventSlot))
        segment.events = readEvents(readers, *events, eventCount, layout, budget);
    return segment;
}

std::vector<CameraSplineSegment> readSegments(SectionReaderCache& readers, vrx::Pointer at, uint32_t count,
                                              const SegmentLayout& layout, ReadBudget& budget) {
    const SectionReader& r = readers.emplace(at.section);
    requireArray(r, at.offset, count, layout.bytes);
    budget.take(count, layout.bytes);
    std::vector<CameraSplineSegment> segments;
    segments.reserve(count);
    for (uint32_t i = 0; i < count; ++i)
        segments.push_back(readSegment(readers, r, at.offset + layout.bytes * i, layout, budget));
    return segments;
}

uint32_t mainMode(uint32_t word) { return word == 2 ? 2 : word == 3 ? 3 : 1; }
uint32_t secondMode(uint32_t word) { return word == 0 ? 2 : word == 2 ? 3 : 1; }

SegmentTrack readSecondTrack(SectionReaderCache& readers, vrx::Pointer at, ReadBudget& budget) {
    const SectionReader& r = readers.emplace(at.section);
    SegmentTrack track;
    track.mode = secondMode(r.readU32(at.offset + kSecondModeAt));
    track.value72 = r.readF32(at.offset + kSecondValue72At);
    const uint32_t count = r.readU32(at.offset + kSecondCountAt);
    if (const std::optional<vrx::Pointer> segments = optionalPointer(r, at.offset + kSecondSegmentsSlot))
        track.segments = readSegments(readers, *segments, count, kSecondSegment, budget);
    return track;
}

CameraSpline readSpline(SectionReaderCache& readers, const SectionReader& r, uint64_t at, ReadBudget& budget) {
    CameraSpline spline;
    spline.position = readVec3(r, at + kPositionAt);
    spline.mainSegments.mode = mainMode(r.readU32(at + kModeAt));
    spline.mainSegments.value72 = r.readF32(at + kValue72At);
    spline.value76 = r.readF32(at + kValue76At);
    const uint32_t mainCount = r.readU32(at + kMainCountAt);
    if (const std::optional<vrx::Pointer> main = optionalPointer(r, at + kMainSlot))
        spline.mainSegments.segments = readSegments(readers, *main, mainCount, kMainSegment, budget);
    if (r.readU8(at + kSecondPresentAt) != 0)
        if (const std::optional<vrx::Pointer> second = optionalPointer(r, at + kSecondSlot))
            spline.secondSegments = readSecondTrack(readers, *second, budget);
    spline.flag93 = r.readU8(at + kFlag93At) != 0;
    return spline;
}

} // namespace

std::shared_ptr<const MultiSpline> readMultiSpline(SectionReaderCache& readers, vrx::Pointer path,
                                                   const glm::vec3& origin) {
    auto spline = std::make_shared<MultiSpline>();
    spline->origin = origin;
    const SectionReader& r = readers.emplace(path.section);
    if (const std::optional<vrx::Pointer> main = optionalPointer(r, path.offset + kMainTrackSlot))
        spline->mainTrack = readTrack(readers, *main, kMainKeyFloats);
    if (const std::optional<vrx::Pointer> second = optionalPointer(r, path.offset + kSecondTrackSlot))
        spline->secondTrack = readTrack(readers, *second, kSecondKeyFloats);
    return spline;
}

std::vector<CameraSpline> readCameraSplines(SectionReaderCache& readers, vrx::Pointer list, uint32_t count) {
    const SectionReader& r = readers.emplace(list.section);
    requireArray(r, list.offset, count, kSplineBytes);
    ReadBudget budget(readers.drm().bytes.size(), "camera splines: segment records exceed the file");
    std::vector<CameraSpline> splines;
    splines.reserve(count);
    for (uint32_t i = 0; i < count; ++i)
        splines.push_back(readSpline(readers, r, list.offset + kSplineBytes * i, budget));
    return splines;
}

} // namespace qz::formats
