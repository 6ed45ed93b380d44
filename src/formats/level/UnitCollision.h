#pragma once

#include "collision/CollisionMesh.h"
#include "formats/ReadBudget.h"
#include "formats/level/SectionReaderCache.h"
#include "vrx/Drm.h"

#include <glm/vec3.hpp>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace qz::formats {

/// The static collision of a level unit as one mesh: every terrain group's
/// triangles in one vertex and one face array (vertices in world space:
/// raw position + group origin + unit origin), the faces' category bits
/// rewritten from the flags of the unit model that owns each group, per
/// group its unit model index (`groupTable`, -1 for none) and whether it
/// starts enabled (`groupEnabled`), the unit's markup items, and the mesh's
/// own hierarchy built once at the end (the file's prebuilt one is only
/// checked against the face count).
///
/// Non-fatal problems (an unsupported vertex type, a prebuilt hierarchy
/// whose leaves do not cover the faces, an absent markup item, a camera
/// markup slot naming no item, a camera list running past its section) are
/// appended to `warnings`; malformed data throws vrx::FormatError and no
/// mesh is returned. Every count is tested against its section and the
/// decoded bytes are bounded by four times the file size ("unit collision:
/// records exceed the file") before anything is allocated for them. Keeps
/// no state between calls; `unit` is only read.
collision::CollisionMesh loadUnitCollision(const vrx::Drm& unit, std::vector<std::string>& warnings);

/// The u32 at `at` + `offset`, read zero-filled: bytes past the section's
/// end read as 0 (a value wholly past it is 0). Throws std::out_of_range
/// for a section the file does not have.
uint32_t peekU32(const vrx::Drm& drm, vrx::Pointer at, uint64_t offset);

/// The state of one loadUnitCollision call: the file, the relocation map of
/// every section it turned to (built once a section, on the first slot
/// followed there) and the read budget. Positions are a pointer plus a
/// 64-bit byte offset, so that record arithmetic on file values never wraps;
/// a position past 32 bits has no relocation and reads as zeros.
class UnitCollisionReader {
public:
    explicit UnitCollisionReader(const vrx::Drm& drm);

    const vrx::Drm& drm() const { return readers_.drm(); }

    /// The target of the pointer slot at `at` + `offset`; empty when the
    /// slot has no relocation.
    std::optional<vrx::Pointer> pointerAt(vrx::Pointer at, uint64_t offset);
    /// pointerAt, throwing FormatError "missing pointer: <name>" when empty.
    vrx::Pointer requirePointer(vrx::Pointer at, uint64_t offset, const char* name);

    /// The three floats at `at` + `offset`, + 4 and + 8, each zero-filled.
    glm::vec3 readVec3(vrx::Pointer at, uint64_t offset) const;

    /// Appends the vertices (moved by the header's group origin + `unitOrigin`)
    /// and faces of the terrain group whose collision mesh header is
    /// `header`; its faces get `group` = index mod 65536 and keep the file's
    /// category bits. Messages begin "terrain group <index>". A vertex type
    /// other than 1 adds nothing and warns; a face count of 0 adds nothing.
    /// Throws FormatError for a short header or array, a missing slot or a
    /// face vertex index not below the group's vertex count (the group's
    /// vertices may then already be in `mesh`).
    void readTerrainGroup(vrx::Pointer header, uint32_t index, collision::CollisionMesh& mesh,
                          std::vector<std::string>& warnings, glm::vec3 unitOrigin);

    /// Takes `count` elements of `elementBytes` from the read budget;
    /// throws FormatError "unit collision: records exceed the file" when the
    /// decoded bytes would pass four times the file size.
    void spend(uint64_t count, uint64_t elementBytes) { budget_.take(count, elementBytes); }

private:
    SectionReaderCache readers_;
    ReadBudget budget_;
};

} // namespace qz::formats
