#pragma once

#include "render/translated/ShaderBlocks.h"

#include <glm/vec3.hpp>
#include <glm/vec4.hpp>

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace qz::scene {
struct Environment;
}

namespace qz::render {

/// The irradiance entries of the translated shaders: one cached entry per
/// uploaded mesh, recomputed only when the mesh moved, and the frame's
/// distinct entries (at most 127) for the frame block. Entry number n
/// (1..127) is entries[n - 1]; 0 means none (the ambient-only entry).
/// The environment's regions are read as colour, intensity (`value80`) and
/// offset (`value84`).
class IrradianceTable {
public:
    /// Seven vec4 rows evaluated by the shader for a normal.
    using Entry = std::array<glm::vec4, kIrradianceRows>;
    /// The most distinct entries of one frame.
    static constexpr size_t kMaxEntries = kIrradianceEntries - 1;

    /// The cached entry of one mesh; a NaN position means none computed.
    struct Object {
        glm::vec3 position{0.0f};
        Entry rows{};
    };

    /// Called once per frame before any slotFor. A changed mesh count drops
    /// every cached entry; the same count keeps them.
    void reset(size_t meshCount);

    /// The entry number of mesh `mesh` at `position` (the centre of its
    /// bounding sphere), 0 when the scene has no usable probe or the frame's
    /// list is full. A probe whose region index lies outside the region list
    /// is not used; the first one met is reported once on the standard error
    /// stream.
    int32_t slotFor(const scene::Environment& environment, size_t mesh, const glm::vec3& position);

    /// Copies the frame's entries into irradiance rows 7n to 7n + 6.
    void writeTo(QzFrame& block) const;

    const std::vector<Object>& objects() const { return objects_; }
    /// The entry number of each mesh this frame, stored by the back end.
    std::vector<int32_t>& slots() { return slots_; }
    const std::vector<int32_t>& slots() const { return slots_; }
    const std::vector<Entry>& entries() const { return entries_; }

private:
    bool compute(const scene::Environment& environment, const glm::vec3& position, Object& object);
    int32_t share(const Entry& rows);

    std::vector<Object> objects_;  ///< one per uploaded mesh
    std::vector<int32_t> slots_;   ///< one per uploaded mesh
    std::vector<Entry> entries_;   ///< the frame's distinct entries, at most kMaxEntries
    bool reportedBadRegion_ = false; ///< the bad-region warning was printed for these meshes
};

} // namespace qz::render
