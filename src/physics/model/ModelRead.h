#pragma once

#include "physics/model/SpotSet.h"
#include "vrx/Drm.h"

#include <glm/vec3.hpp>

#include <cstdint>
#include <optional>

namespace qz::physics {

/// Bounded little-endian reads of the physics readers: each throws
/// vrx::FormatError "physics: read past section end" unless the value lies
/// wholly inside the section's data.
uint8_t readModelU8(const vrx::Drm::Section& section, uint32_t offset);
uint16_t readModelU16(const vrx::Drm::Section& section, uint32_t offset);
int16_t readModelI16(const vrx::Drm::Section& section, uint32_t offset);
uint32_t readModelU32(const vrx::Drm::Section& section, uint32_t offset);
int32_t readModelI32(const vrx::Drm::Section& section, uint32_t offset);
float readModelFloat(const vrx::Drm::Section& section, uint32_t offset);
glm::vec3 readModelVec3(const vrx::Drm::Section& section, uint32_t offset);

/// True when the section's data holds at least `bytes` bytes.
inline bool sectionHolds(const vrx::Drm::Section& section, uint64_t bytes) {
    return section.data.size >= bytes;
}

/// The spot set whose 12-byte header lies at `offset`: id, local pointer to
/// 140-byte spot records, count. Empty when the header does not fit. Reads
/// at most 32 spots (stopping at the first record that does not fit) and at
/// most 16 object ids per spot.
std::optional<SpotSet> readSpotSet(const vrx::Drm::Section& section, uint32_t offset);

} // namespace qz::physics
