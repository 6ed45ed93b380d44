#pragma once

#include "support/archive/Bytes.h"
#include "support/archive/Drm.h"

#include <glm/mat4x4.hpp>
#include <glm/vec3.hpp>
#include <glm/vec4.hpp>

#include <cstdint>
#include <span>

namespace qz::testkit {

// Shared pieces of the level unit writers: records are appended to the data
// of one section of a DrmFile, and pointers between them are recorded as the
// format does (local pointers inside a section, cross-section pointers
// between sections).

/// A place in the file being written: a section index and a byte offset into
/// that section's data.
struct Place {
    uint32_t section = 0;
    uint32_t offset = 0;
};

/// Appends `bytes` to the data of section `section` of `file`, after padding
/// the data to a multiple of 4 bytes; returns where they start.
Place append(DrmFile& file, uint32_t section, std::span<const uint8_t> bytes);

/// Records in section `from` a pointer in `slot` to `target`: a local pointer
/// when the target lies in the same section, else a cross-section pointer.
void pointTo(DrmFile& file, uint32_t from, uint32_t slot, Place target);

/// Removes every pointer (local and cross-section) recorded for `slot`.
void removePointer(DrmSection& section, uint32_t slot);

/// Writes `id` at `at` of the section's data and marks the word as a
/// reference to a section of `type` (fifth relocation list).
void putIdReference(DrmSection& section, uint32_t at, uint32_t id, uint8_t type);

/// Writes the three floats of `v` from `at`.
void putVec3(Bytes& bytes, size_t at, const glm::vec3& v);
/// Writes the four floats of `v` from `at`.
void putVec4(Bytes& bytes, size_t at, const glm::vec4& v);
/// Writes the sixteen floats of `m` from `at`, column by column.
void putMat4(Bytes& bytes, size_t at, const glm::mat4& m);

} // namespace qz::testkit
