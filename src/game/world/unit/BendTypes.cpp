// Bend types: the bending boxes of wind-bent objects, from the bend
// descriptor that an object's ObjectBase data names at its slot 200.

#include "formats/ObjectBase.h"
#include "game/world/unit/ObjectCaches.h"
#include "game/world/unit/ObjectFile.h"
#include "physics/model/ObjectPhysics.h"
#include "vrx/FormatError.h"

#include <glm/gtc/quaternion.hpp>

#include <algorithm>
#include <cmath>
#include <bit>
#include <cstring>

namespace qz::game {
namespace {

constexpr uint32_t kDescriptorSlot = 200;
constexpr uint16_t kBendKind = 57;
constexpr uint16_t kMagic = 0xB00B;
constexpr int32_t kMaxRecords = 64;
constexpr uint64_t kRecordBytes = 72;
constexpr float kBoundLimit = 10000.0f;

/// Little-endian reads of the bend data, bounded by their section.
struct BendReader {
    const vrx::Drm::Section& section;

    const uint8_t* at(uint64_t offset, uint64_t width) const {
        if (offset + width > section.data.size) throw vrx::FormatError("bend data: read past the section end");
        return section.data.data + offset;
    }
    uint32_t u32(uint64_t offset) const {
        const uint8_t* p = at(offset, 4);
        return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
    }
    uint16_t u16(uint64_t offset) const {
        const uint8_t* p = at(offset, 2);
        return uint16_t(p[0] | p[1] << 8);
    }
    uint8_t u8(uint64_t offset) const { return *at(offset, 1); }
    float f32(uint64_t offset) const { return std::bit_cast<float>(u32(offset)); }
};

std::optional<vrx::Pointer> pointerAt(const vrx::Drm& drm, unsigned section, uint32_t slot) {
    const auto pointers = drm.relocations(section);
    const auto it = pointers.find(slot);
    if (it == pointers.end()) return std::nullopt;
    return it->second;
}

/// The record's box made into a bend record; empty when the record does not
/// describe a usable box.
std::optional<BendType::BendRecord> bendRecord(const BendReader& r, uint64_t at, const physics::ObjectPhysics& model) {
    BendType::BendRecord record;
    record.params[0] = r.f32(at + 8);
    for (size_t i = 1; i < 9; ++i) record.params[i] = r.f32(at + 8 + 4 * i);
    record.segment = int16_t(r.u16(at + 60));

    const auto box = std::find_if(model.primitives.begin(), model.primitives.end(),
                                  [&](const auto& p) { return p.segment == record.segment; });
    if (box == model.primitives.end() || box->kind != 1 || record.params[0] == 0.0f) return std::nullopt;

    const glm::mat3 rotation = glm::mat3_cast(box->rotation);
    const glm::vec3 c1 = rotation * (box->position - box->size * 0.5f);
    const glm::vec3 c2 = rotation * (box->position + box->size * 0.5f);
    record.boundsMin = glm::min(glm::min(c1, c2), glm::vec3(kBoundLimit));
    record.boundsMax = glm::max(glm::max(c1, c2), glm::vec3(-kBoundLimit));
    const bool validSegment = record.segment >= 0 && size_t(record.segment) < model.segments.size();
    const glm::mat4 segment = validSegment ? model.segments[size_t(record.segment)] : glm::mat4(1.0f);
    record.centre = glm::vec3(segment * glm::vec4(box->position, 1.0f));
    // A box without extent on an axis takes no push along it (rather than
    // an infinite factor).
    const auto inverse = [](float size) {
        const float v = 1.0f / (size + size);
        return std::isfinite(v) ? v : 0.0f;
    };
    record.inverseSize = glm::vec2(inverse(box->size.x), inverse(box->size.y));
    return record;
}

std::shared_ptr<const BendType> readBendType(const vrx::BigfileSet& bigfiles, const std::string& name) {
    const std::shared_ptr<const vrx::Drm> file = readObjectFile(bigfiles, name);
    if (!file) return nullptr;
    const std::optional<unsigned> base = formats::objectBaseSection(*file);
    if (!base) return nullptr;
    const std::optional<vrx::Pointer> descriptor = pointerAt(*file, *base, kDescriptorSlot);
    if (!descriptor) return nullptr;
    const BendReader d{file->sections[descriptor->section]};
    if (d.u16(uint64_t(descriptor->offset) + 4) != kMagic || d.u16(uint64_t(descriptor->offset) + 2) != kBendKind)
        return nullptr;

    auto type = std::make_shared<BendType>();
    type->flag = d.u8(uint64_t(descriptor->offset) + 8) != 0;
    const int32_t count = int32_t(d.u32(uint64_t(descriptor->offset) + 40));
    const uint64_t arraySlot = uint64_t(descriptor->offset) + 36;
    const std::optional<vrx::Pointer> array =
        arraySlot <= UINT32_MAX ? pointerAt(*file, descriptor->section, uint32_t(arraySlot)) : std::nullopt;
    if (count < 1 || count > kMaxRecords || !array) return nullptr;

    const physics::ObjectPhysics model = physics::loadObjectPhysics(*file, 0);
    type->segmentCount = int32_t(model.segments.size());
    const BendReader records{file->sections[array->section]};
    for (int32_t k = 0; k < count; ++k) {
        const std::optional<BendType::BendRecord> record =
            bendRecord(records, uint64_t(array->offset) + kRecordBytes * uint64_t(k), model);
        if (!record) return nullptr;
        type->segmentCount = std::max(type->segmentCount, record->segment + 1);
        type->records.push_back(*record);
    }
    return type;
}

} // namespace

std::shared_ptr<const BendType> loadBendType(ObjectCaches& caches, const vrx::BigfileSet& bigfiles,
                                             const std::string& name) {
    const std::lock_guard lock(caches.mutex);
    if (const auto cached = caches.bendTypeCache.find(name); cached != caches.bendTypeCache.end())
        return cached->second;
    std::shared_ptr<const BendType> type;
    try {
        type = readBendType(bigfiles, name);
    } catch (const vrx::FormatError&) {
        type = nullptr;
    }
    caches.bendTypeCache.emplace(name, type);
    return type;
}

} // namespace qz::game
