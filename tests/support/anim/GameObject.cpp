#include "support/anim/GameObject.h"

namespace qz::testkit {

namespace {

constexpr uint8_t kDtpData = 7;
constexpr uint32_t kAnimationCountOffset = 84;
constexpr uint32_t kAnimationListSlot = 88;
constexpr uint32_t kRecordSlot = 200;

/// Writes the animation table and its names at the end of the ObjectBase.
void animationTable(DrmSection& base, const GameObjectFile& object) {
    Bytes b(std::move(base.data));
    b.padTo(204).align(4);
    b.putU32(kAnimationCountOffset, object.animationCount.value_or(uint32_t(object.animations.size())));
    if (object.animations.empty() && !object.animationCount) {
        base.data = std::move(b).data();
        return;
    }
    const uint32_t table = uint32_t(b.size());
    if (object.animationPointer) base.localPointers.push_back({kAnimationListSlot, table});
    for (const GameAnimationEntry& e : object.animations) b.u16(e.index).u16(0xEEEE).u32(e.eventSection).u32(0);
    for (size_t k = 0; k < object.animations.size(); ++k) {
        const GameAnimationEntry& e = object.animations[k];
        if (!e.name) continue;
        base.localPointers.push_back({uint32_t(table + 12 * k + 8), uint32_t(b.size())});
        b.str(*e.name);
    }
    b.align(4);
    base.data = std::move(b).data();
}

} // namespace

DrmSection gameEventSection(uint32_t id, const std::vector<GameEvent>& events, bool terminated) {
    Bytes b;
    b.u32(0);
    for (const GameEvent& e : events) {
        const size_t at = b.size();
        const size_t size = 8 + size_t(e.head >> 12) * 4;
        b.zeros(size);
        for (size_t k = 4; k < size; ++k) b.putU8(at + k, 0xEE);
        b.putU16(at, e.head).putU16(at + 2, e.frame);
        if (size >= 12) b.putU16(at + 8, uint16_t(e.id)).putU16(at + 10, uint16_t(e.value));
    }
    if (terminated) b.u16(0xFFFF).u16(0);
    DrmSection s;
    s.type = kDtpData;
    s.id = id;
    s.data = std::move(b).data();
    return s;
}

DrmFile gameObjectDrm(const GameObjectFile& object, unsigned* recordSection) {
    PhysicsObjectRecord physics = object.physics;
    physics.data.reset();
    DrmFile file = objectPhysicsDrm(physics);
    DrmSection& objectSection = file.sections[0];
    if (!object.baseReference) objectSection.fifthList.clear();
    if (object.objectWord) {
        Bytes b(std::move(objectSection.data));
        b.putU32(0, *object.objectWord);
        objectSection.data = std::move(b).data();
    }
    animationTable(file.sections[kGameBaseSection], object);

    if (object.record) {
        const GameRecord& r = *object.record;
        DrmSection s;
        s.type = kDtpData;
        s.id = r.sectionId;
        Bytes b;
        b.zeros(r.offset).raw(r.bytes);
        s.data = std::move(b).data();
        for (auto [slot, target] : r.pointers) s.localPointers.push_back({slot + r.offset, target + r.offset});
        for (CrossPointer c : r.crossPointers) {
            c.slot += r.offset;
            s.crossPointers.push_back(c);
        }
        const unsigned index = unsigned(file.sections.size());
        if (recordSection) *recordSection = index;
        file.sections[kGameBaseSection].crossPointers.push_back({kRecordSlot, index, r.offset});
        file.sections.push_back(std::move(s));
    }
    for (const DrmSection& s : object.sections) file.sections.push_back(s);
    return file;
}

std::vector<uint8_t> gameObjectBytes(const GameObjectFile& object) { return writeDrm(gameObjectDrm(object)); }

} // namespace qz::testkit
