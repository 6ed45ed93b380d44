#pragma once

#include "vrx/Drm.h"

#include <cstdint>
#include <optional>
#include <string>

namespace qz::game {

/// Reads of game object records that treat a value reaching past the end of
/// its section as absent instead of an error. Offsets are 64-bit so that
/// record + field sums never wrap. Little-endian, any alignment.
std::optional<uint8_t> fieldU8(const vrx::Drm::Section& section, uint64_t offset);
std::optional<int8_t> fieldI8(const vrx::Drm::Section& section, uint64_t offset);
std::optional<uint16_t> fieldU16(const vrx::Drm::Section& section, uint64_t offset);
std::optional<int16_t> fieldI16(const vrx::Drm::Section& section, uint64_t offset);
std::optional<uint32_t> fieldU32(const vrx::Drm::Section& section, uint64_t offset);
std::optional<int32_t> fieldI32(const vrx::Drm::Section& section, uint64_t offset);
std::optional<float> fieldF32(const vrx::Drm::Section& section, uint64_t offset);

/// The text a name pointer leads to: the bytes of section `section` from
/// `offset` up to the first NUL or the section's end; empty for an offset at
/// or past the end.
std::string fieldText(const vrx::Drm& drm, uint32_t section, uint32_t offset);

} // namespace qz::game
