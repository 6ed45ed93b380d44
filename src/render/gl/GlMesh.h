#pragma once

#include "render/gl/GlObjects.h"
#include "scene/model/Mesh.h"

#include <glm/mat4x4.hpp>
#include <glm/vec3.hpp>
#include <glm/vec4.hpp>

#include <array>
#include <cfloat>
#include <cmath>
#include <cstdint>
#include <limits>
#include <vector>

namespace qz::render {

/// Sixteen GL texture names, one per texture unit 0-15 of a translated draw.
using StageTextures = std::array<uint32_t, 16>;

/// One uploaded mesh of the OpenGL renderer. Move-only: it owns its vertex
/// array and its two buffers.
///
/// Scene fields are read from the scene mesh as: box groups = lightBoxes,
/// draw range = lodNear / lodFar, distance reference point = lodCentre,
/// key = uid. The scene model has no light-group mask, so `lightGroups` has
/// all bits set.
struct GlMesh {
    GlVertexArrayName vao;
    GlBufferName vertexBuffer;  ///< vertexCount x 72 bytes, dynamic storage (updateVertices)
    GlBufferName indexBuffer;   ///< indexCount x 4 bytes, immutable
    std::vector<scene::SubMesh> submeshes; ///< those that passed the range check, scene order

    // Translated-shader bindings, one entry per submesh (filled by bindOriginals).
    std::vector<int32_t> programs;          ///< translated program index, -1 = generic
    std::vector<uint64_t> materialOffsets;  ///< byte offset into materialBuffer
    std::vector<StageTextures> stageTextures;
    std::vector<uint32_t> sceneCopyMasks;   ///< bit b colour copy, bit 16 + b depth copy on unit b
    std::vector<uint32_t> reflectionMasks;  ///< bit b: unit b takes the reflection texture
    float reflectionHeight = std::numeric_limits<float>::quiet_NaN(); ///< world z; NaN = none

    glm::mat4 model{1.0f};
    glm::vec3 skyOffset{0.0f};   ///< sky-follow shift already added to model and sphere
    glm::vec4 sphere{0.0f};      ///< world bounding sphere: centre xyz, radius w
    float drawNear = 0.0f;       ///< world units
    float drawFar = FLT_MAX;     ///< world units; FLT_MAX = unbounded
    glm::vec3 distanceOffset{0.0f}; ///< world distance reference point minus sphere centre
    uint32_t lightGroups = 0xFFFFFFFFu;
    std::vector<std::vector<scene::Box>> boxGroups;
    uint32_t firstGroupSlot = 0; ///< object slot of box group 0
    uint8_t isWater = 0;         ///< the name contains "watersurface"
    uint8_t usesIrradiance = 0;  ///< some submesh's program reads the irradiance table
    std::vector<uint8_t> hasReflectionStage; ///< per submesh
    uint64_t meshIndex = 0;      ///< index in the uploaded scene's mesh list
    uint64_t vertexCount = 0;
    uint64_t indexCount = 0;
    uint64_t key = 0;            ///< scene mesh key; 0 = none or a repeated key
    uint64_t ownerKey = 0;       ///< retained part that brought it in; 0 = none
    uint8_t verticesUpdated = 0; ///< updateVertices rewrote the vertex buffer
    std::array<float, 6> bounds{}; ///< world box: min xyz, max xyz

    /// True when a camera at `eye` may draw the mesh: the distance from the
    /// eye to the distance reference point lies in [drawNear, drawFar]
    /// (always true for the unbounded range 0 .. FLT_MAX).
    bool inDrawRange(const glm::vec3& eye) const {
        if (!(drawNear > 0.0f) && !(drawFar < FLT_MAX)) return true;
        const glm::vec3 d = glm::vec3(sphere) + distanceOffset - eye;
        const float distance = std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z);
        return distance >= drawNear && distance <= drawFar;
    }
};

// Submesh fields as the OpenGL passes read them from the scene model.
/// Blend mode: 0 opaque, 1 alpha blend, 2 additive, 3 constant-colour blend.
inline uint8_t blendMode(const scene::SubMesh& s) { return s.blendClass; }
/// Alpha reference 0-255 (used divided by 255).
inline uint8_t alphaReference(const scene::SubMesh& s) { return s.alphaTest; }
/// A blended submesh that still writes depth (when fully opaque).
inline bool depthWriteWhenBlended(const scene::SubMesh& s) { return s.blendFlag != 0; }
/// Left out of the draw list (shadow-only geometry); it still casts shadows.
inline bool hiddenSubmesh(const scene::SubMesh& s) { return s.shadowOnly != 0; }
/// Sky geometry: drawn first and followed by the camera. The scene model
/// marks none.
inline bool skySubmesh(const scene::SubMesh&) { return false; }
/// Box group of the submesh, 0xFFFF = none (the mesh's own slot).
inline uint16_t boxGroupIndex(const scene::SubMesh& s) {
    return s.lightSet < 0 ? uint16_t(0xFFFF) : uint16_t(s.lightSet);
}

} // namespace qz::render
