#include "app/front/MapScreens.h"

#include "vrx/BigfileSet.h"
#include "vrx/Drm.h"
#include "vrx/FormatError.h"

#include <algorithm>
#include <bit>
#include <optional>

namespace qz::app {
namespace {

constexpr uint32_t kRecordBytes = 76;
constexpr uint32_t kVertexBytes = 16;
constexpr uint32_t kTriangleBytes = 20;

glm::vec3 vec3(const vrx::ByteView& data, uint64_t at) {
    return {std::bit_cast<float>(data.readU32(at)), std::bit_cast<float>(data.readU32(at + 4)),
            std::bit_cast<float>(data.readU32(at + 8))};
}

std::optional<MapData> readMap(const vrx::Drm& drm) {
    if (drm.sections.size() < 2 || drm.sections[0].type != kPdaMapSection) return std::nullopt;
    const auto head = drm.relocations(0);
    const auto record = head.find(0);
    if (record == head.end()) return std::nullopt;
    const vrx::Pointer at = record->second;
    const vrx::Drm::Section& section = drm.sections.at(at.section);
    const auto slots = drm.relocations(at.section);
    const auto vertexSlot = slots.find(at.offset + 48);
    const auto triangleSlot = slots.find(at.offset + 52);
    const uint64_t size = section.data.size;
    if (vertexSlot == slots.end() || triangleSlot == slots.end() || uint64_t(at.offset) + kRecordBytes > size)
        return std::nullopt;
    const vrx::ByteView& data = section.data;
    const uint64_t r = at.offset;
    const uint64_t vertexAt = vertexSlot->second.offset, vertexCount = data.readU32(r + 72);
    const uint64_t triangleAt = triangleSlot->second.offset, triangleCount = data.readU32(r + 68);
    if (vertexAt + kVertexBytes * vertexCount > size || triangleAt + kTriangleBytes * triangleCount > size)
        return std::nullopt;

    MapData map;
    map.corner0 = vec3(data, r);
    map.corner1 = vec3(data, r + 16);
    map.positions.reserve(vertexCount);
    for (uint64_t i = 0; i < vertexCount; ++i) map.positions.push_back(vec3(data, vertexAt + kVertexBytes * i));
    map.triangles.reserve(triangleCount);
    for (uint64_t i = 0; i < triangleCount; ++i) {
        const uint64_t t = triangleAt + kTriangleBytes * i;
        const std::array<uint32_t, 3> tri{data.readU32(t), data.readU32(t + 4), data.readU32(t + 8)};
        if (std::max({tri[0], tri[1], tri[2]}) < vertexCount) map.triangles.push_back(tri);
    }
    return map;
}

} // namespace

std::optional<MapData> parseMapFile(std::vector<uint8_t> bytes) {
    try {
        return readMap(vrx::parseDrm(std::move(bytes)));
    } catch (const vrx::FormatError&) {
        return std::nullopt;
    }
}

const MapData* MapScreens::get(const game::UnitData& unit) {
    if (const auto hit = cache_.find(unit.name); hit != cache_.end()) return hit->second ? &*hit->second : nullptr;
    std::optional<MapData> map;
    if (std::optional<std::vector<uint8_t>> bytes = archives_.read("pc-w\\" + unit.name + "_map.drm"))
        map = parseMapFile(std::move(*bytes));
    const auto& entry = *cache_.emplace(unit.name, std::move(map)).first;
    return entry.second ? &*entry.second : nullptr;
}

} // namespace qz::app
