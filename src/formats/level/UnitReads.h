#pragma once

#include "formats/SectionReader.h"

#include <glm/mat4x4.hpp>
#include <glm/vec3.hpp>
#include <glm/vec4.hpp>

#include <cstdint>
#include <optional>

namespace qz::formats {

// Reads shared by the readers of a level unit's records. Offsets are 64-bit
// so that record arithmetic on 32-bit file values cannot wrap; every read is
// bounded by the reader's section and fails with its read-past-end message.

/// The f32 at `offset`, `offset + 4` and `offset + 8`.
glm::vec3 readVec3(const SectionReader& reader, uint64_t offset);
/// The f32 at `offset` .. `offset + 12`.
glm::vec4 readVec4(const SectionReader& reader, uint64_t offset);
/// Sixteen f32 from `offset` in file order, column by column.
glm::mat4 readMat4(const SectionReader& reader, uint64_t offset);

/// The pointer recorded for `slot`; empty when the slot has no relocation.
std::optional<vrx::Pointer> optionalPointer(const SectionReader& reader, uint64_t slot);
/// The pointer recorded for `slot`; throws "no relocated pointer for <what>"
/// when there is none (a slot past 32 bits never has one).
vrx::Pointer requiredPointer(const SectionReader& reader, uint64_t slot, const char* what);

/// Throws the reader's read-past-end FormatError, naming the offset of the
/// first element that does not fit, unless `count` elements of
/// `elementBytes` from `offset` lie wholly inside the section. Readers test
/// an array with it before they allocate anything for it.
void requireArray(const SectionReader& reader, uint64_t offset, uint64_t count, uint64_t elementBytes);

} // namespace qz::formats
