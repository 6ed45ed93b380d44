#include "support/physics/PhysicsModel.h"

#include "support/archive/Bytes.h"

namespace qz::testkit {
namespace {

constexpr uint8_t kDtpData = 7;
constexpr uint8_t kObjectType = 11;
constexpr uint8_t kRenderResource = 12;
constexpr uint32_t kBaseHeader = 204;
constexpr uint32_t kDataBlockSize = 176;
constexpr uint32_t kListId = 99;

/// A section under construction: its bytes and its local pointers.
struct Builder {
    Bytes bytes;
    DrmSection section;

    uint32_t here() {
        bytes.align(4);
        return uint32_t(bytes.size());
    }
    void pointer(uint32_t slot, uint32_t target) { section.localPointers.push_back({slot, target}); }
    void vec3(size_t at, const glm::vec3& v) { bytes.putF32(at, v.x).putF32(at + 4, v.y).putF32(at + 8, v.z); }
};

void attributes(Builder& b, size_t at, const std::array<uint8_t, 4>& a) {
    for (size_t k = 0; k < 4; ++k) b.bytes.putU8(at + k, a[k]);
}

void rotation(Builder& b, size_t at, const glm::vec4& q) {
    b.bytes.putF32(at, q.x).putF32(at + 4, q.y).putF32(at + 8, q.z).putF32(at + 12, q.w);
}

/// Writes a list's records at the end and returns their offset.
template <typename Record, typename Write>
uint32_t records(Builder& b, const std::vector<Record>& list, uint32_t stride, Write write) {
    const uint32_t at = b.here();
    b.bytes.padTo(at + stride * list.size());
    for (size_t k = 0; k < list.size(); ++k) write(at + uint32_t(stride * k), list[k]);
    return at;
}

void hinfo(Builder& b, uint32_t segmentRecord, const PhysicsSegmentRecord& seg) {
    const uint32_t h = b.here();
    b.bytes.padTo(h + 32);
    b.pointer(segmentRecord + 60, h);
    b.bytes.putU32(h + 0, seg.sphereCount.value_or(uint32_t(seg.spheres.size())));
    b.bytes.putU32(h + 8, seg.boxCount.value_or(uint32_t(seg.boxes.size())));
    b.bytes.putU32(h + 16, seg.markerCount.value_or(uint32_t(seg.markers.size())));
    b.bytes.putU32(h + 24, seg.capsuleCount.value_or(uint32_t(seg.capsules.size())));
    if (!seg.spheres.empty())
        b.pointer(h + 4, records(b, seg.spheres, 36, [&](uint32_t at, const PhysicsSphereRecord& s) {
            attributes(b, at, s.attributes);
            b.bytes.putU16(at + 4, s.param).putU16(at + 6, s.radius);
            b.bytes.putU16(at + 8, uint16_t(s.position[0])).putU16(at + 10, uint16_t(s.position[1]));
            b.bytes.putU16(at + 12, uint16_t(s.position[2])).putU16(at + 20, s.mass);
            b.bytes.putU8(at + 24, s.byteParam).putU16(at + 28, uint16_t(s.signedParam));
        }));
    if (!seg.boxes.empty())
        b.pointer(h + 12, records(b, seg.boxes, 80, [&](uint32_t at, const PhysicsBoxRecord& s) {
            b.vec3(at, s.size);
            b.vec3(at + 16, s.position);
            rotation(b, at + 32, s.rotation);
            attributes(b, at + 48, s.attributes);
            b.bytes.putU16(at + 52, s.param).putU16(at + 54, s.mass).putU8(at + 58, s.byteParam);
            b.bytes.putU16(at + 62, uint16_t(s.signedParam));
        }));
    if (!seg.markers.empty())
        b.pointer(h + 20, records(b, seg.markers, 32, [&](uint32_t at, const PhysicsMarkerRecord& m) {
            b.bytes.putU32(at, 0xCCCCCCCCu).putU16(at + 4, m.id).putU16(at + 6, m.extra);
            b.vec3(at + 8, m.position);
            b.vec3(at + 20, m.angles);
        }));
    if (!seg.capsules.empty())
        b.pointer(h + 28, records(b, seg.capsules, 64, [&](uint32_t at, const PhysicsCapsuleRecord& s) {
            b.vec3(at, s.position);
            rotation(b, at + 16, s.rotation);
            attributes(b, at + 32, s.attributes);
            b.bytes.putU16(at + 36, s.param).putU16(at + 38, s.radius).putU16(at + 40, s.length);
            b.bytes.putU16(at + 42, s.mass).putU8(at + 46, s.byteParam).putU16(at + 50, uint16_t(s.signedParam));
        }));
}

/// Writes `value` at `at` of the header when the header holds the word.
void headerWord(Builder& b, uint32_t headerSize, uint32_t at, uint32_t value) {
    if (at + 4 <= headerSize) b.bytes.putU32(at, value);
}

void headerPointer(Builder& b, uint32_t headerSize, uint32_t slot, uint32_t target) {
    if (slot + 4 <= headerSize) b.pointer(slot, target);
}

DrmSection modelDtp(const PhysicsModelRecord& model) {
    Builder b;
    b.section.type = kDtpData;
    b.section.id = model.dtpId;
    const uint32_t size = model.headerSize;
    b.bytes.padTo(size);
    headerWord(b, size, 4, model.segmentCount.value_or(uint32_t(model.segments.size())));
    if (model.renderResource && size >= 104) {
        b.bytes.putU32(100, *model.renderResource);
        b.section.fifthList.push_back({100, kRenderResource});
    }
    if (!model.segments.empty() || model.segmentCount) {
        const uint32_t array = b.here();
        b.bytes.padTo(array + 64 * model.segments.size());
        if (model.segmentPointer) headerPointer(b, size, 12, array);
        for (size_t i = 0; i < model.segments.size(); ++i) {
            const PhysicsSegmentRecord& seg = model.segments[i];
            const uint32_t at = array + uint32_t(64 * i);
            b.vec3(at, seg.boundsMin);
            b.vec3(at + 16, seg.boundsMax);
            b.vec3(at + 32, seg.offset);
            b.bytes.putU32(at + 56, uint32_t(seg.parent));
        }
        for (size_t i = 0; i < model.segments.size(); ++i)
            if (model.segments[i].hinfo) hinfo(b, array + uint32_t(64 * i), model.segments[i]);
    }
    headerWord(b, size, 56, model.jointFrameCount.value_or(uint32_t(model.jointFrames.size())));
    if (!model.jointFrames.empty())
        headerPointer(b, size, 60, records(b, model.jointFrames, 48, [&](uint32_t at, const PhysicsJointFrameRecord& f) {
            b.vec3(at, f.position);
            b.vec3(at + 16, f.angles);
            b.bytes.putU32(at + 32, f.kind).putU32(at + 36, uint32_t(f.value));
        }));
    headerWord(b, size, 84, model.pieceCount.value_or(uint32_t(model.pieces.size())));
    if (!model.pieces.empty()) {
        const uint32_t array = records(b, model.pieces, 92, [&](uint32_t at, const PhysicsPieceRecord& p) {
            b.bytes.putU32(at + 40, p.flags).putU16(at + 46, p.attribute).putU16(at + 48, uint16_t(p.segment));
            b.bytes.putU8(at + 51, p.kind);
        });
        headerPointer(b, size, 88, array);
        for (size_t k = 0; k < model.pieces.size(); ++k) {
            const PhysicsPieceRecord& p = model.pieces[k];
            if (!p.withOutline) continue;
            const uint32_t outline = b.here();
            b.bytes.padTo(outline + 16 + 16 * p.outline.size());
            b.bytes.putU32(outline, p.outlineCount.value_or(uint32_t(p.outline.size())));
            for (size_t q = 0; q < p.outline.size(); ++q) b.vec3(outline + 16 + 16 * q, p.outline[q]);
            b.pointer(array + uint32_t(92 * k) + 88, outline);
        }
    }
    headerWord(b, size, 92, model.pointCount.value_or(uint32_t(model.points.size())));
    if (!model.points.empty())
        headerPointer(b, size, 96, records(b, model.points, 32, [&](uint32_t at, const PhysicsPointRecord& p) {
            b.bytes.putU16(at, p.id).putU16(at + 2, p.flags);
            b.vec3(at + 4, p.position);
        }));
    b.section.data = std::move(b.bytes).data();
    return b.section;
}

/// Writes the spots of a set at the end and its 12-byte header at `header`.
void spotSet(Builder& b, uint32_t header, const PhysicsSpotSetRecord& set) {
    b.bytes.padTo(header + 12);
    b.bytes.putU32(header, set.id).putU32(header + 8, set.count.value_or(uint32_t(set.spots.size())));
    if (!set.withArray) return;
    const uint32_t array = records(b, set.spots, 140, [&](uint32_t at, const PhysicsSpotRecord& s) {
        b.bytes.putU32(at, s.kind).putU32(at + 4, s.id).putU32(at + 16, s.value);
        b.vec3(at + 20, s.position);
        b.bytes.putF32(at + 32, s.sizeA).putF32(at + 36, s.sizeB).putF32(at + 40, s.angleA).putF32(at + 44, s.angleB);
        b.bytes.putU32(at + 112, s.idCount.value_or(uint32_t(s.objectIds.size())));
    });
    b.pointer(header + 4, array);
    for (size_t k = 0; k < set.spots.size(); ++k) {
        if (set.spots[k].objectIds.empty()) continue;
        const uint32_t ids = b.here();
        for (uint16_t id : set.spots[k].objectIds) b.bytes.u16(id);
        b.pointer(array + uint32_t(140 * k) + 108, ids);
    }
}

void dataBlock(Builder& b, const PhysicsDataBlock& d) {
    const uint32_t m = b.here();
    b.bytes.padTo(m + kDataBlockSize);
    b.pointer(200, m);
    b.bytes.putU16(m + 2, d.kind).putU16(m + 4, d.magic);
    const uint32_t list = m + (d.kind == 50 ? 168 : 104);
    b.bytes.putU32(list + 4, d.spotSetCount.value_or(uint32_t(d.spotSets.size())));
    if (!d.spotSets.empty() || d.spotSetCount) {
        const uint32_t headers = b.here();
        b.bytes.padTo(headers + 12 * d.spotSets.size());
        if (d.spotListPointer) b.pointer(list, headers);
        for (size_t k = 0; k < d.spotSets.size(); ++k) spotSet(b, headers + uint32_t(12 * k), d.spotSets[k]);
    }
    if (d.kind34) {
        const uint32_t p = b.here();
        b.bytes.padTo(p + d.kind34->size);
        b.pointer(m + 44, p);
        const auto put = [&](uint32_t at, auto write) {
            if (at < d.kind34->size) write(p + at);
        };
        put(0, [&](uint32_t at) { b.bytes.putF32(at, d.kind34->head.x); });
        put(4, [&](uint32_t at) { b.bytes.putF32(at, d.kind34->head.y); });
        put(8, [&](uint32_t at) { b.bytes.putF32(at, d.kind34->head.z); });
        put(28, [&](uint32_t at) { b.bytes.putF32(at, d.kind34->rangeParams[0]); });
        put(32, [&](uint32_t at) { b.bytes.putF32(at, d.kind34->rangeParams[1]); });
        put(52, [&](uint32_t at) { b.bytes.putU32(at, d.kind34->flags); });
        put(97, [&](uint32_t at) { b.bytes.putU8(at, d.kind34->dataByte); });
        if (d.kind34->linked) {
            const std::array<uint32_t, 2> to = d.kind34->linkTarget.value_or(std::array<uint32_t, 2>{kPhysicsListSection, 4});
            b.section.crossPointers.push_back({p + 100, to[0], to[1]});
        }
    }
    if (d.kind6Set) spotSet(b, m + 112, *d.kind6Set);
    if (d.kind6Value) {
        const uint32_t at = b.here();
        b.bytes.u8(*d.kind6Value);
        b.pointer(m + 60, at);
    }
}

} // namespace

uint32_t appendSpotSet(DrmSection& section, const PhysicsSpotSetRecord& set) {
    Builder b;
    b.bytes = Bytes(std::move(section.data));
    b.section = std::move(section);
    const uint32_t header = b.here();
    spotSet(b, header, set);
    b.section.data = std::move(b.bytes).data();
    section = std::move(b.section);
    return header;
}

DrmFile objectPhysicsDrm(const PhysicsObjectRecord& object, std::vector<uint32_t>* looseSpotOffsets) {
    DrmFile file;
    DrmSection objectSection;
    objectSection.type = kObjectType;
    objectSection.id = 1;
    objectSection.data = Bytes().u32(100).u32(0).u32(0).data();
    objectSection.fifthList.push_back({0, kDtpData});
    file.sections.push_back(std::move(objectSection));

    Builder base;
    base.section.type = kDtpData;
    base.section.id = 100;
    base.bytes.padTo(kBaseHeader);
    base.bytes.putU32(0, object.flags);
    base.bytes.putU16(160, object.modelCount.value_or(uint16_t(object.models.size())));
    if (object.modelListPointer) base.section.crossPointers.push_back({164, kPhysicsListSection, 4});
    if (object.data) dataBlock(base, *object.data);
    for (const PhysicsSpotSetRecord& set : object.looseSpotSets) {
        const uint32_t header = base.here();
        if (looseSpotOffsets) looseSpotOffsets->push_back(header);
        spotSet(base, header, set);
    }
    base.section.data = std::move(base.bytes).data();
    file.sections.push_back(std::move(base.section));

    DrmSection list;
    list.type = kDtpData;
    list.id = kListId;
    Bytes l;
    l.u32(0xDEADBEEF);
    for (size_t k = 0; k < object.models.size(); ++k) {
        if (object.models[k].listReference) list.fifthList.push_back({uint32_t(4 + 4 * k), kDtpData});
        l.u32(object.models[k].dtpId);
    }
    list.data = std::move(l).data();
    file.sections.push_back(std::move(list));

    for (const PhysicsModelRecord& model : object.models)
        if (model.withDtp) file.sections.push_back(modelDtp(model));
    return file;
}

PhysicsModelRecord fullPhysicsModel() {
    PhysicsModelRecord model;
    PhysicsSegmentRecord root;
    root.boundsMin = {-1, -2, -3};
    root.boundsMax = {4, 5, 6};
    root.offset = {10, 0, 0};
    root.spheres.push_back({{0x40, 1, 2, 3}, 7, 12, {1, -2, 3}, 50, 0xF6, -9});
    root.boxes.push_back({{2, 4, 6}, {1, 1, 1}, {0, 0, 0, 2}, {4, 5, 6, 7}, 8, 60, 30, -3});
    root.capsules.push_back({{0, 0, 5}, {0, 0.70710677f, 0, 0.70710677f}, {0, 1, 0, 0}, 9, 3, 8, 70, 0x80, 11});
    root.markers.push_back({7, 33, {1, 2, 3}, {0.1f, 0.2f, 0.3f}});
    PhysicsSegmentRecord child;
    child.parent = 0;
    child.offset = {0, 20, 0};
    child.boundsMin = {9, 9, 9};
    child.spheres.push_back({kSolid, 0, 4, {0, 0, 0}, 5, 0, 0});
    child.markers.push_back({8, 0, {0, 0, 1}, {}});
    model.segments = {root, child};
    model.jointFrames.push_back({{1, 2, 3}, {0.5f, 0.25f, 0.125f}, 2, -4});
    model.pieces.push_back({0, 17, 1, 3, true, {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}}, std::nullopt});
    model.points.push_back({5, 4, {7, 8, 9}});
    return model;
}

} // namespace qz::testkit
