#pragma once

#include "scene/model/Vertex.h"

#include <glm/mat4x4.hpp>
#include <glm/vec3.hpp>
#include <glm/vec4.hpp>

#include <array>
#include <cfloat>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace qz::scene {

/// One drawable index range of a mesh with its material choices.
struct SubMesh {
    uint32_t firstIndex = 0;  ///< first entry in Mesh::indices
    uint32_t indexCount = 0;  ///< a multiple of 3
    uint32_t texture = 0;     ///< texture id for the generic shaders; 0 = none
    uint8_t blendClass = 0;   ///< 0 modes 0/1, 2 mode 5, 3 mode 8, 1 otherwise
    uint8_t alphaTest = 0;    ///< alpha-test byte (mode 1), 1 for modes 2-5, else 0
    uint8_t blendFlag = 0;    ///< 1 for alpha modes 2 and 3
    uint8_t twoSided = 0;     ///< 1 when drawn without face culling
    uint32_t material = 0;    ///< material id (section id); 0 = none
    std::array<uint32_t, 4> extraTextures{}; ///< further texture ids; 0 = none
    uint8_t groupByte = 0;    ///< low byte of a primitive group value
    uint8_t castsShadow = 0;  ///< 1 when it casts sun shadows
    uint8_t shadowOnly = 0;   ///< 1 for geometry that only casts shadows
    uint8_t layer = 0;        ///< 0 scene geometry, 1 cell render resources
    int16_t lightSet = -1;    ///< index into Mesh::lightBoxes; -1 = the mesh's lights
};

/// Skin binding of one vertex: bones of the mesh's skeleton (already mapped
/// through the batch's palette) and weights 0-255 in the same order.
struct SkinWeight {
    std::array<uint16_t, 4> bones{};
    std::array<uint8_t, 4> weights{};
};

/// An axis-aligned box, minimum then maximum corner.
struct Box {
    glm::vec3 min{0.0f};
    glm::vec3 max{0.0f};
};

/// One mesh of a render scene.
struct Mesh {
    std::vector<Vertex> vertices;
    std::vector<uint32_t> indices;     ///< triangle list; every index < vertices.size()
    std::vector<SubMesh> subMeshes;    ///< ranges inside indices
    glm::mat4 transform{1.0f};         ///< model to world (or to the owning object)
    std::string name;                  ///< carries the tags later code finds meshes by
    std::vector<SkinWeight> skinWeights; ///< empty (rigid) or one per vertex
    int32_t skeleton = -1;             ///< index into SceneData::skeletons; -1 = none
    /// Texture id for material texture slots of the substitutable kind: 1
    /// from every scene producer; a cinematic actor's meshes carry the id its
    /// stream gives them.
    uint32_t substituteTexture = 1;
    std::vector<std::array<glm::vec4, 3>> extraInputs; ///< empty or one per vertex
    std::vector<std::vector<Box>> lightBoxes;          ///< boxes of light set k (terrain only)
    float lodNear = 0.0f;              ///< world units; with lodFar = FLT_MAX: always drawn
    float lodFar = FLT_MAX;            ///< world units
    glm::vec3 lodCentre{0.0f};         ///< model-space point tested against the range
    uint64_t uid = 0;                  ///< renderer cache identity; 0 = not assigned

    /// True when a camera at `distance` world units draws the mesh.
    bool inLodRange(float distance) const {
        if (lodNear == 0.0f && lodFar == FLT_MAX) return true;
        return distance >= lodNear && distance <= lodFar;
    }

    /// Writes the posed vertices into `out` (resized to the vertex count;
    /// every word but position, normal, tangent and binormal copied as is).
    /// `skinning` holds `count` skinning matrices (bone matrix times the inverse
    /// rest translation, indexed by SkinWeight bone number); `model` maps the
    /// skinned model space on. Each vertex is transformed by model times the
    /// weighted mean of the skinning matrices of its slots with a non-zero
    /// weight and a bone below `count` (the weights need not add up to 255;
    /// a vertex bound to one bone with weight 255 takes the per-bone product
    /// cached for the call); a vertex without a usable slot, and every vertex
    /// of a mesh without one skin weight per vertex or when `count` is 0, by
    /// `model` alone. Normals, tangents and binormals are transformed by the
    /// upper 3x3 of that matrix and renormalised (zero vectors stay zero).
    void skin(const glm::mat4* skinning, size_t count, std::vector<Vertex>& out,
              const glm::mat4& model) const;
};

} // namespace qz::scene
