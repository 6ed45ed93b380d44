#include "support/fx/FxRecords.h"

#include "support/archive/Bytes.h"

#include <stdexcept>

namespace qz::testkit {
namespace {

constexpr uint8_t kDtpData = 7;
constexpr uint8_t kMaterial = 10;
constexpr size_t kHeaderBytes = 76;

Bytes filled(size_t size) { return Bytes(std::vector<uint8_t>(size, kFxFiller)); }

Bytes& putI16(Bytes& b, size_t at, int16_t v) { return b.putU16(at, uint16_t(v)); }

Bytes particleBytes(const FxParticleRecord& p) {
    Bytes b = filled(380);
    b.putF32(0, p.firstSize).putU8(4, p.flags).putU8(5, p.byte5).putU8(6, p.mode);
    b.putU16(10, p.segment).putU16(12, p.segment2).putF32(16, p.radiusMax);
    for (size_t k = 0; k < 3; ++k) {
        b.putF32(20 + 4 * k, p.velocity[k]).putF32(32 + 4 * k, p.velocitySpread[k]);
        b.putF32(44 + 4 * k, p.acceleration[k]).putF32(76 + 4 * k, p.offset[k]);
    }
    b.putU32(56, p.firstColour).putU32(60, p.lastColour);
    putI16(b, 68, p.emitterFrames).putU16(70, p.lifeFrames).putF32(72, p.rate);
    b.putU16(90, p.nearFadeEnd).putU16(92, p.nearFadeStart);
    b.putF32(96, p.screenSizeLimits[0]).putF32(100, p.screenSizeLimits[1]).putU8(104, p.shape);
    b.putF32(108, p.radiusMin).putF32(116, p.farDistance).putF32(120, p.nearDistance).putU8(124, p.lifeSpread);
    b.putF32(128, p.lastSize);
    putI16(b, 132, p.lastSizeSpread);
    putI16(b, 134, p.firstSizeSpread).putU8(136, p.byte136).putU8(145, uint8_t(p.frameOffset));
    b.putU16(148, p.unused148).putU16(150, p.velocitySegment).putU16(170, p.shapeSegment).putU8(177, p.frameMode);
    b.putU32(184, p.key1.colour).putF32(188, p.key1.size);
    putI16(b, 192, p.key1.sizeSpread);
    b.putU32(196, p.key2.colour).putF32(200, p.key2.size);
    putI16(b, 204, p.key2.sizeSpread);
    putI16(b, 206, p.key1.time100);
    putI16(b, 208, p.key2.time100);
    for (size_t k = 0; k < 4; ++k) b.putF32(224 + 4 * k, p.sizeFactors[k]).putU8(284 + k, p.blends[k]);
    putI16(b, 244, p.angle);
    putI16(b, 246, p.angleSpread).putF32(248, p.spin).putF32(252, p.spinSpread).putU32(272, p.texture);
    b.putU8(332, p.byte332);
    putI16(b, 350, p.distanceBias);
    putI16(b, 356, p.lengthUnit).putU32(360, p.materialRef.value_or(p.word360));
    b.putU8(372, p.atlasColumns).putU8(373, p.atlasRows).putU8(374, p.frameCount).putU8(375, p.firstFrame);
    return b;
}

Bytes glowBytes(const FxGlowRecord& g) {
    Bytes b = filled(88);
    b.putU8(0, g.flags).putU8(1, g.kind).putU16(2, g.segment).putU8(12, g.stopId).putU8(15, g.sizeSpread);
    putI16(b, 16, g.size).putU16(20, g.startScale[0]).putU16(22, g.startScale[1]);
    putI16(b, 24, g.endScale[0]);
    putI16(b, 26, g.endScale[1]).putU32(28, g.lifeFrames).putU16(34, g.fadeOutFrames).putU8(38, g.axisByte);
    b.putU16(40, g.axisFrom).putU16(42, g.axisTo);
    for (size_t k = 0; k < 4; ++k) b.putF32(44 + 4 * k, g.angles[k]);
    b.putU8(60, g.frameRate).putU32(64, g.texture);
    for (size_t k = 0; k < 3; ++k) putI16(b, 72 + 2 * k, g.offset[k]);
    return b;
}

Bytes lightBytes(const FxLightRecord& l) {
    Bytes b = filled(36);
    b.putU16(2, l.lifeFrames);
    putI16(b, 6, l.segment);
    for (size_t k = 0; k < 3; ++k) b.putU8(10 + k, l.startColour[k]).putU8(14 + k, l.endColour[k]);
    b.putU8(17, l.flags).putU16(18, l.startRadius).putU16(20, l.endRadius);
    putI16(b, 22, l.lifeFrames2);
    putI16(b, 24, l.fadeInFrames);
    putI16(b, 26, l.fadeOutFrames).putU32(32, l.lightId);
    return b;
}

Bytes filterBytes(const FxFilterRecord& f) {
    Bytes b = filled(40);
    b.putU8(1, f.flags);
    putI16(b, 2, f.fadeInFrames).putU32(4, f.colour).putU8(9, f.stopId);
    putI16(b, 10, f.fadeOutFrames);
    putI16(b, 12, f.holdFrames);
    putI16(b, 14, f.intensity128).putU16(16, f.radius);
    putI16(b, 18, f.falloff4096).putU32(20, f.resourceId).putF32(24, f.screenRadius);
    return b;
}

Bytes trailBytes(const FxTrailRecord& t) {
    Bytes b = filled(44);
    b.putU8(0, t.stopId).putU8(1, t.flags).putU32(4, t.materialId);
    putI16(b, 8, t.segmentA);
    putI16(b, 10, t.segmentB).putU8(12, t.blocked);
    putI16(b, 14, t.lifeFrames);
    putI16(b, 16, t.segmentFrames);
    putI16(b, 18, t.fade4096).putU32(32, t.texture).putU8(37, t.fadeInFrames).putU8(38, t.fadeOutFrames);
    return b;
}

Bytes boltBytes(const FxBoltRecord& r) {
    Bytes b = filled(184);
    b.putU16(2, r.lifeFrames);
    for (size_t k = 0; k < 3; ++k) {
        putI16(b, 16 + 2 * k, r.offsetA[k]);
        putI16(b, 24 + 2 * k, r.offsetB[k]);
    }
    putI16(b, 22, r.segmentA).putU16(32, r.segmentB).putU8(76, r.flags).putU8(77, r.stopId);
    putI16(b, 88, r.fadeOutFrames).putU32(100, r.textureA).putU32(104, r.textureB);
    b.putU16(108, r.jitterA).putU16(110, r.jitterB);
    return b;
}

Bytes fadeBytes(const FxFadeRecord& f) {
    Bytes b = filled(12);
    putI16(b, 0, f.from4096);
    putI16(b, 2, f.to4096).putU32(4, uint32_t(f.frames)).putU8(11, f.flags);
    return b;
}

Bytes aliasBytes(const FxAliasRecord& a) { return filled(4).putU8(0, a.id).putU8(1, a.kind).putU8(2, a.index); }

/// Lays out the id lists and records of an effect section in one buffer,
/// recording the records' pointers and id references in `owner`, the
/// section the buffer becomes (`base`: where the buffer starts in it).
class RecordArea {
public:
    RecordArea(DrmSection& owner, size_t base) : owner_(owner), base_(base) {}

    /// Writes `list` (unless it lies elsewhere) and adds the record slot
    /// `slot` with its target to `later`.
    void idList(uint32_t slot, const std::optional<FxIdList>& list, std::vector<std::pair<uint32_t, FxTarget>>& later) {
        if (!list) return;
        if (list->elsewhere) {
            later.push_back({slot, *list->elsewhere});
            return;
        }
        later.push_back({slot, FxTarget{kHere, offset()}});
        bytes_.u32(list->count.value_or(uint32_t(list->ids.size())));
        for (uint32_t id : list->ids) bytes_.u32(id);
    }

    uint32_t offset() const { return uint32_t(base_ + bytes_.size()); }
    Bytes& bytes() { return bytes_; }

    void pointAll(uint32_t recordAt, const std::vector<std::pair<uint32_t, FxTarget>>& slots) {
        for (const auto& [slot, target] : slots) {
            if (target.section == kHere)
                owner_.localPointers.push_back({recordAt + slot, target.offset});
            else
                owner_.crossPointers.push_back({recordAt + slot, target.section, target.offset});
        }
    }

    static constexpr uint32_t kHere = 0xFFFFFFFFu;

private:
    DrmSection& owner_;
    size_t base_;
    Bytes bytes_;
};

/// One header list: count slot, its records' bytes and each record's slots.
struct ListOut {
    uint32_t countAt;
    uint32_t count;
    std::vector<Bytes> records;
    std::vector<std::vector<std::pair<uint32_t, FxTarget>>> slots;
    std::vector<bool> materialRef;
};

} // namespace

std::vector<DrmSection> effectSections(const FxEffectSection& e) {
    DrmSection header;
    header.type = kDtpData;
    header.id = e.id;
    DrmSection records;
    records.type = kDtpData;
    records.id = e.recordsId;
    const bool split = e.recordsIn.has_value();
    DrmSection& owner = split ? records : header;
    RecordArea area(owner, split ? 0 : e.headerBytes);

    ListOut particles{12, e.particleCount.value_or(uint32_t(e.particles.size())), {}, {}, {}};
    for (const FxParticleRecord& p : e.particles) {
        particles.slots.emplace_back();
        area.idList(276, p.frames, particles.slots.back());
        area.idList(364, p.materials, particles.slots.back());
        particles.records.push_back(particleBytes(p));
        particles.materialRef.push_back(p.materialRef.has_value());
    }
    ListOut glows{28, e.glowCount.value_or(uint32_t(e.glows.size())), {}, {}, {}};
    for (const FxGlowRecord& g : e.glows) {
        glows.slots.emplace_back();
        area.idList(68, g.frames, glows.slots.back());
        glows.records.push_back(glowBytes(g));
    }
    const auto plain = [](uint32_t countAt, std::optional<uint32_t> count, const auto& list, auto bytesOf) {
        ListOut out{countAt, count.value_or(uint32_t(list.size())), {}, {}, {}};
        for (const auto& r : list) {
            out.records.push_back(bytesOf(r));
            out.slots.emplace_back();
        }
        return out;
    };
    ListOut trails = plain(20, e.trailCount, e.trails, trailBytes);
    ListOut bolts = plain(36, e.boltCount, e.bolts, boltBytes);
    ListOut filters = plain(52, e.filterCount, e.filters, filterBytes);
    ListOut lights = plain(60, e.lightCount, e.lights, lightBytes);
    ListOut fades = plain(68, e.fadeCount, e.fades, fadeBytes);
    ListOut aliases = plain(4, std::nullopt, e.aliases, aliasBytes);

    Bytes head = filled(kHeaderBytes);
    const auto pointHeader = [&](uint32_t slot, uint32_t target) {
        if (split)
            header.crossPointers.push_back({slot, *e.recordsIn, target});
        else
            header.localPointers.push_back({slot, target});
    };
    for (FxList which : e.order) {
        ListOut* list = nullptr;
        switch (which) {
        case FxList::Particles: list = &particles; break;
        case FxList::Trails: list = &trails; break;
        case FxList::Glows: list = &glows; break;
        case FxList::Bolts: list = &bolts; break;
        case FxList::Filters: list = &filters; break;
        case FxList::Lights: list = &lights; break;
        case FxList::Fades: list = &fades; break;
        case FxList::Aliases: list = &aliases; break;
        }
        if (list->records.empty()) continue;
        pointHeader(list->countAt + 4, area.offset());
        for (size_t i = 0; i < list->records.size(); ++i) {
            const uint32_t at = area.offset();
            area.pointAll(at, list->slots[i]);
            if (which == FxList::Particles && list->materialRef[i]) owner.fifthList.push_back({at + 360, kMaterial});
            area.bytes().raw(list->records[i]);
        }
    }
    for (const ListOut* list : {&particles, &trails, &glows, &bolts, &filters, &lights, &fades})
        head.putU32(list->countAt, list->count);
    head.putU16(4, e.aliasCount.value_or(uint16_t(e.aliases.size())));

    std::vector<uint8_t> headBytes = std::move(head).data();
    headBytes.resize(e.headerBytes, kFxFiller);
    std::vector<uint8_t> body = std::move(area.bytes()).data();
    if (e.trim > body.size()) throw std::invalid_argument("effectSections: trim exceeds the records");
    body.resize(body.size() - e.trim);
    if (split) {
        header.data = std::move(headBytes);
        records.data = std::move(body);
        return {std::move(header), std::move(records)};
    }
    header.data = std::move(headBytes);
    header.data.insert(header.data.end(), body.begin(), body.end());
    return {std::move(header)};
}

DrmSection effectSection(const FxEffectSection& effect) {
    if (effect.recordsIn) throw std::invalid_argument("effectSection: the records lie in a second section");
    return effectSections(effect).front();
}

} // namespace qz::testkit
