#pragma once

#include <glm/vec2.hpp>
#include <glm/vec3.hpp>

#include <cstddef>
#include <cstdint>

namespace qz::scene {

/// One vertex in the fixed GPU layout shared by every renderer: 18 four-byte
/// words, 72 bytes. Words 0-8 feed the generic shaders, words 9-17 the game's
/// own translated shaders. Colours are RGBA8 with red in the lowest byte.
struct Vertex {
    glm::vec3 position{0.0f};         ///< words 0-2, model space
    glm::vec3 normal{0.0f, 0.0f, 1.0f}; ///< words 3-5, unit length
    glm::vec2 uv{0.0f};               ///< words 6-7, texture coordinate 0
    uint32_t colour = 0xFFFFFFFFu;    ///< word 8, colour for the generic shaders
    glm::vec2 uv2{0.0f};              ///< words 9-10, texture coordinate 1
    uint32_t vertexColour = 0;        ///< word 11, the game data's vertex colour
    glm::vec3 tangent{0.0f};          ///< words 12-14
    glm::vec3 binormal{0.0f};         ///< words 15-17
};

static_assert(sizeof(Vertex) == 72, "the vertex layout is 18 words");
static_assert(offsetof(Vertex, normal) == 12);
static_assert(offsetof(Vertex, uv) == 24);
static_assert(offsetof(Vertex, colour) == 32);
static_assert(offsetof(Vertex, uv2) == 36);
static_assert(offsetof(Vertex, vertexColour) == 44);
static_assert(offsetof(Vertex, tangent) == 48);
static_assert(offsetof(Vertex, binormal) == 60);

} // namespace qz::scene
