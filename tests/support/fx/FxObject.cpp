#include "support/fx/FxObject.h"

#include "support/archive/Bytes.h"
#include "support/scene/Pcd9.h"

namespace qz::testkit {
namespace {

constexpr uint8_t kDtpData = 7;
constexpr uint8_t kObjectType = 11;

uint16_t lengthCode(size_t bytes) { return uint16_t((bytes / 4 - 2) << 12); }

FxEvent blank(size_t bytes) { return FxEvent{std::vector<uint8_t>(bytes, 0), std::nullopt, std::nullopt}; }

Bytes& putMatrix(Bytes& b, size_t at, const std::array<float, 16>& m) {
    for (size_t k = 0; k < 16; ++k) b.putF32(at + 4 * k, m[k]);
    return b;
}

} // namespace

FxEvent fxEvent(uint16_t code, uint16_t time, uint8_t mark, int16_t type, uint16_t index, uint16_t segment,
                uint16_t count) {
    Bytes b(std::vector<uint8_t>(4 * (2 + size_t(code >> 12)), 0));
    b.putU16(0, code).putU16(2, time).putU8(4, mark);
    b.putU16(8, uint16_t(type)).putU16(10, index).putU16(12, segment).putU16(14, count);
    std::vector<uint8_t> bytes = std::move(b).data();
    bytes.resize(4 * (2 + size_t(code >> 12)));
    return FxEvent{std::move(bytes), std::nullopt, std::nullopt};
}

FxEvent namedCommandEvent(uint16_t time, std::optional<std::string> name, float first, float second) {
    FxEvent e = fxEvent(uint16_t(1 | lengthCode(24)), time, 0, 13, 0, 0, 0);
    Bytes b(std::move(e.bytes));
    b.putF32(16, first).putF32(20, second);
    e.bytes = std::move(b).data();
    e.name = std::move(name);
    return e;
}

FxEvent targetEvent(uint16_t codeBits, uint16_t time, uint8_t flags, int16_t segment, std::optional<FxTarget> target) {
    FxEvent e = blank(16);
    Bytes b(std::move(e.bytes));
    b.putU16(0, uint16_t(lengthCode(16) | (codeBits & 0x0FFC))).putU16(2, time);
    b.putU8(8, 0).putU8(9, flags).putU16(10, uint16_t(segment));
    e.bytes = std::move(b).data();
    e.target = target;
    return e;
}

FxEvent pointEvent(uint16_t time, int8_t segment, uint8_t scaleA, uint8_t scaleB, int32_t param,
                   std::optional<std::array<int32_t, 4>> extra) {
    const size_t bytes = extra ? 36 : 20;
    Bytes b(std::vector<uint8_t>(bytes, 0));
    b.putU16(0, lengthCode(bytes)).putU16(2, time).putU8(8, 1).putU8(9, uint8_t(segment));
    b.putU8(14, scaleA).putU8(15, scaleB).putU32(16, uint32_t(param));
    if (extra)
        for (size_t k = 0; k < 4; ++k) b.putU32(20 + 4 * k, uint32_t((*extra)[k]));
    return FxEvent{std::move(b).data(), std::nullopt, std::nullopt};
}

FxEvent ownerEvent(uint16_t time, int16_t type, uint16_t word, uint8_t byte, std::array<int32_t, 3> params) {
    Bytes b(std::vector<uint8_t>(32, 0));
    b.putU16(0, uint16_t(3 | lengthCode(32))).putU16(2, time).putU16(8, uint16_t(type)).putU16(10, word);
    b.putU8(12, byte);
    for (size_t k = 0; k < 3; ++k) b.putU32(20 + 4 * k, uint32_t(params[k]));
    return FxEvent{std::move(b).data(), std::nullopt, std::nullopt};
}

DrmSection eventSection(uint32_t id, const std::vector<FxEvent>& events, uint32_t start, uint32_t firstWord,
                        bool terminate) {
    DrmSection s;
    s.type = kDtpData;
    s.id = id;
    Bytes b;
    if (start >= 4) b.u32(firstWord);
    b.padTo(start);
    std::vector<std::pair<uint32_t, const std::string*>> names;
    for (const FxEvent& e : events) {
        const uint32_t at = uint32_t(b.size());
        if (e.name) names.push_back({at + 12, &*e.name});
        if (e.target) s.crossPointers.push_back({at + 12, e.target->section, e.target->offset});
        b.raw(e.bytes);
    }
    if (terminate) b.u16(0xFFFF);
    b.align(4);
    for (const auto& [slot, name] : names) {
        s.localPointers.push_back({slot, uint32_t(b.size())});
        b.str(*name);
    }
    s.data = std::move(b).data();
    return s;
}

DrmSection objectBaseSection(const FxObjectBase& o) {
    DrmSection s;
    s.type = kDtpData;
    s.id = o.id;
    Bytes b(std::vector<uint8_t>(o.headerBytes, kFxFiller));
    b.putU32(0, o.flags);
    b.putU32(84, o.animationCount.value_or(uint32_t(o.animations.size())));
    b.putU32(168, o.soundSlotCount.value_or(uint32_t(o.soundSlots.size())));
    if (o.headerBytes >= 162) b.putU16(160, uint16_t(o.modelDtps.size()));

    if (!o.animations.empty()) {
        const uint32_t first = uint32_t(b.size());
        if (o.animationsElsewhere)
            s.crossPointers.push_back({88, *o.animationsElsewhere, 0});
        else
            s.localPointers.push_back({88, first});
        std::vector<std::pair<uint32_t, const FxAnimationRecord*>> names;
        for (const FxAnimationRecord& a : o.animations) {
            const uint32_t at = uint32_t(b.size());
            b.u16(uint16_t(at)).u16(0).u32(a.eventSectionId).u32(0);
            if (a.nameElsewhere)
                s.crossPointers.push_back({at + 8, *a.nameElsewhere, 0});
            else if (a.name)
                names.push_back({at + 8, &a});
        }
        for (const auto& [slot, a] : names) {
            s.localPointers.push_back({slot, uint32_t(b.size())});
            b.str(*a->name);
        }
        b.align(4);
    }
    if (!o.soundSlots.empty()) {
        s.localPointers.push_back({172, uint32_t(b.size())});
        for (const FxSoundSlotRecord& slot : o.soundSlots) {
            if (slot.sound) s.crossPointers.push_back({uint32_t(b.size()), slot.sound->section, slot.sound->offset});
            b.u32(0).u16(uint16_t(slot.segment)).u16(0);
        }
    }
    if (!o.modelDtps.empty()) {
        b.align(4);
        b.putU16(160, uint16_t(o.modelDtps.size()));
        s.localPointers.push_back({164, uint32_t(b.size())});
        for (uint32_t dtp : o.modelDtps) {
            s.fifthList.push_back({uint32_t(b.size()), kDtpData});
            b.u32(dtp);
        }
    }
    if (o.baseData) {
        s.localPointers.push_back({200, uint32_t(b.size())});
        b.raw(*o.baseData);
    }
    s.data = std::move(b).data();
    return s;
}

DrmSection objectSection(const FxObjectSection& o) {
    DrmSection s;
    s.type = kObjectType;
    s.id = o.id;
    Bytes b(std::vector<uint8_t>(o.size, 0));
    const std::optional<uint32_t> ids[3] = {o.baseId, o.eventsId, o.effectId};
    for (uint32_t k = 0; k < 3; ++k) {
        if (!ids[k]) continue;
        b.putU32(4 * k, *ids[k]);
        s.fifthList.push_back({4 * k, kDtpData});
    }
    std::vector<uint8_t> data = std::move(b).data();
    data.resize(o.size);
    s.data = std::move(data);
    return s;
}

DrmSection pointSetListSection(const FxPointSetList& list) {
    constexpr uint32_t kRecordAt = 128;
    DrmSection s;
    s.type = 0;
    s.id = 1;
    Bytes b(std::vector<uint8_t>(kRecordAt + 296, kFxFiller));
    s.localPointers.push_back({116, kRecordAt});
    b.putU32(kRecordAt + 288, list.count.value_or(uint32_t(list.records.size())));
    if (!list.records.empty()) s.localPointers.push_back({kRecordAt + 292, uint32_t(b.size())});

    std::vector<uint32_t> starts;
    for (const FxPointSetRecord& r : list.records) {
        const uint32_t at = uint32_t(b.size());
        starts.push_back(at);
        b.zeros(112);
        putMatrix(b, at, r.transform);
        b.putU32(at + 68, r.id).putU32(at + 88, r.pointSetId).putU32(at + 92, r.value);
        b.putU32(at + 96, r.extraCount.value_or(uint32_t(r.extraPoints.size())));
    }
    for (size_t i = 0; i < list.records.size(); ++i) {
        const FxPointSetRecord& r = list.records[i];
        if (r.name) {
            s.localPointers.push_back({starts[i] + 64, uint32_t(b.size())});
            b.str(*r.name).align(4);
        }
        if (r.extraPointer && !r.extraPoints.empty()) {
            s.localPointers.push_back({starts[i] + 100, uint32_t(b.size())});
            for (const auto& m : r.extraPoints) {
                const size_t at = b.size();
                b.zeros(80);
                putMatrix(b, at, m);
                b.putU32(at + 64, 0xA7A7A7A7u);
            }
        }
    }
    std::vector<uint8_t> data = std::move(b).data();
    data.resize(data.size() - list.trim);
    s.data = std::move(data);
    return s;
}

DrmSection pointSetSection(uint32_t id, uint32_t effectSectionId, const std::vector<FxEvent>& events) {
    return eventSection(id, events, 4, effectSectionId);
}

DrmFile particleLibraryDrm() {
    DrmFile file;
    for (uint32_t id : {130u, 131u}) {
        Pcd9Texture t;
        t.width = 2;
        t.height = 2;
        t.pixels = pcd9PatternPixels(t, uint8_t(id));
        file.sections.push_back(textureSection(id, writePcd9(t)));
    }
    return file;
}

} // namespace qz::testkit
