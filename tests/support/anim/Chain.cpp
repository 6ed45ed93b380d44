#include "support/anim/Chain.h"

#include "support/archive/Bytes.h"

namespace qz::testkit {
namespace {

constexpr uint8_t kFiller = 0xEE;
constexpr uint32_t kDtpHeaderBytes = 104;
constexpr uint32_t kSegmentBytes = 64;
constexpr uint32_t kResourceHeaderAt = 16;
constexpr uint32_t kRecordsAt = 24;
constexpr uint32_t kRecordBytes = 20;
constexpr uint32_t kPointBytes = 48;

std::vector<uint8_t> filler(size_t count) { return std::vector<uint8_t>(count, kFiller); }

void putVec3(Bytes& b, size_t at, glm::vec3 v) { b.putF32(at, v.x).putF32(at + 4, v.y).putF32(at + 8, v.z); }

} // namespace

DrmSection modelDtpSection(const ModelDtp& dtp) {
    Bytes b(filler(kDtpHeaderBytes + kSegmentBytes * dtp.segments.size()));
    b.putU32(4, dtp.segmentCount.value_or(uint32_t(dtp.segments.size())));
    b.putU32(12, kDtpHeaderBytes);
    b.putU32(100, dtp.resourceId);
    for (size_t i = 0; i < dtp.segments.size(); ++i) {
        const size_t at = kDtpHeaderBytes + kSegmentBytes * i;
        putVec3(b, at + 32, dtp.segments[i].offset);
        b.putU32(at + 56, uint32_t(dtp.segments[i].parent));
    }
    DrmSection section;
    section.type = 7;
    section.id = dtp.sectionId;
    section.data = std::move(b).data();
    if (dtp.segmentPointer) section.localPointers.push_back({12, kDtpHeaderBytes});
    if (dtp.resourceRefType != 0) section.fifthList.push_back({100, dtp.resourceRefType});
    section.alwaysWriteBlock = true;
    return section;
}

DrmSection chainResourceSection(const ChainResource& resource) {
    DrmSection section;
    section.type = 12;
    section.subtype = resource.resourceType;
    section.id = resource.sectionId;
    section.alwaysWriteBlock = true;

    const size_t records = resource.records.size();
    Bytes b(filler(kRecordsAt + kRecordBytes * records));
    b.putU32(12, kResourceHeaderAt);
    b.putU32(kResourceHeaderAt, kRecordsAt);
    b.putU32(kResourceHeaderAt + 4, resource.recordCount.value_or(uint32_t(records)));
    if (resource.headerPointer) section.localPointers.push_back({12, kResourceHeaderAt});
    if (resource.recordsPointer) section.localPointers.push_back({kResourceHeaderAt, kRecordsAt});

    for (size_t r = 0; r < records; ++r) {
        const ChainAttach& record = resource.records[r];
        const uint32_t at = kRecordsAt + kRecordBytes * uint32_t(r);
        const uint32_t points = uint32_t(b.size());
        b.putU32(at, points);
        b.putU32(at + 8, record.segment);
        b.putU16(at + 12, record.pointCount.value_or(uint16_t(record.points.size())));
        if (record.pointsPointer) section.localPointers.push_back({at, points});
        for (const ChainPoint& point : record.points) {
            const size_t p = b.size();
            b.raw(filler(kPointBytes));
            putVec3(b, p, point.position);
            b.putU32(p + 28, uint32_t(point.segment) << 16 | 0xBEEF);
        }
    }
    section.data = std::move(b).data();
    return section;
}

} // namespace qz::testkit
