#include "physics/model/ModelRead.h"

#include "base/Angles.h"
#include "vrx/FormatError.h"

#include <bit>
#include <cstring>

namespace qz::physics {
namespace {

constexpr uint32_t kSpotRecord = 140;
constexpr uint32_t kMaxSpots = 32;
constexpr uint32_t kMaxSpotIds = 16;
constexpr float kSpotScale = 3.1605f;

const uint8_t* at(const vrx::Drm::Section& section, uint32_t offset, uint32_t width) {
    if (!sectionHolds(section, uint64_t(offset) + width)) throw vrx::FormatError("physics: read past section end");
    return section.data.data + offset;
}

Spot readSpot(const vrx::Drm::Section& section, uint32_t record) {
    Spot spot;
    spot.kind = readModelU32(section, record);
    spot.id = readModelU32(section, record + 4);
    spot.value = readModelU32(section, record + 16);
    spot.position = readModelVec3(section, record + 20) * kSpotScale;
    spot.sizeA = readModelFloat(section, record + 32) * kSpotScale;
    spot.sizeB = readModelFloat(section, record + 36) * kSpotScale;
    spot.angleA = readModelFloat(section, record + 40) * kDegToRad;
    spot.angleB = readModelFloat(section, record + 44) * kDegToRad;

    const std::optional<uint32_t> ids = section.localPointer(record + 108);
    const uint32_t idCount = readModelU32(section, record + 112);
    if (!ids || !sectionHolds(section, uint64_t(record) + 116)) return spot;
    for (uint32_t k = 0; k < idCount && k < kMaxSpotIds; ++k) {
        const uint64_t idAt = uint64_t(*ids) + 2 * k;
        if (!sectionHolds(section, idAt + 2)) break;
        spot.objectIds.push_back(readModelU16(section, uint32_t(idAt)));
    }
    return spot;
}

} // namespace

uint8_t readModelU8(const vrx::Drm::Section& section, uint32_t offset) {
    return *at(section, offset, 1);
}

uint16_t readModelU16(const vrx::Drm::Section& section, uint32_t offset) {
    return vrx::loadU16(at(section, offset, 2));
}

int16_t readModelI16(const vrx::Drm::Section& section, uint32_t offset) {
    return static_cast<int16_t>(readModelU16(section, offset));
}

uint32_t readModelU32(const vrx::Drm::Section& section, uint32_t offset) {
    return vrx::loadU32(at(section, offset, 4));
}

int32_t readModelI32(const vrx::Drm::Section& section, uint32_t offset) {
    return static_cast<int32_t>(readModelU32(section, offset));
}

float readModelFloat(const vrx::Drm::Section& section, uint32_t offset) {
    return std::bit_cast<float>(readModelU32(section, offset));
}

glm::vec3 readModelVec3(const vrx::Drm::Section& section, uint32_t offset) {
    at(section, offset, 12);
    return {readModelFloat(section, offset), readModelFloat(section, offset + 4), readModelFloat(section, offset + 8)};
}

std::optional<SpotSet> readSpotSet(const vrx::Drm::Section& section, uint32_t offset) {
    if (!sectionHolds(section, uint64_t(offset) + 12)) return std::nullopt;
    SpotSet set;
    set.id = readModelU32(section, offset);
    const std::optional<uint32_t> array = section.localPointer(offset + 4);
    const uint32_t count = readModelU32(section, offset + 8);
    if (!array) return set;
    for (uint32_t i = 0; i < count && i < kMaxSpots; ++i) {
        const uint64_t record = uint64_t(*array) + uint64_t(kSpotRecord) * i;
        if (!sectionHolds(section, record + kSpotRecord)) break;
        set.spots.push_back(readSpot(section, uint32_t(record)));
    }
    return set;
}

} // namespace qz::physics
