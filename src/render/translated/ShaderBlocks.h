#pragma once

#include <glm/mat4x4.hpp>
#include <glm/vec2.hpp>
#include <glm/vec4.hpp>

#include <array>
#include <cstddef>
#include <cstdint>

namespace qz::render {

/// Rows of one light in QzFrame::lights and lights in the table.
inline constexpr size_t kLightRows = 9;
inline constexpr size_t kMaxLights = 64;
/// Rows of one irradiance entry and entries in QzFrame::irradiance
/// (entry 0 is the ambient-only entry).
inline constexpr size_t kIrradianceRows = 7;
inline constexpr size_t kIrradianceEntries = 128;

/// The per-frame constant block of the game's translated shaders (std140;
/// OpenGL uniform binding 0, Vulkan set 0 binding 0). vs[i] and ps[i] are
/// the game's vertex- and pixel-shader constant registers c[i].
struct QzFrame {
    std::array<glm::vec4, 256> vs{};
    std::array<glm::vec4, 224> ps{};
    std::array<glm::ivec4, 16> vsI{};
    std::array<glm::ivec4, 16> psI{};
    glm::uvec4 bools{0u};
    glm::vec4 screen{0.0f};          ///< (w, h, 1 / w, 1 / h), reciprocals 0 for a zero size
    std::array<glm::vec4, kMaxLights * kLightRows> lights{};
    std::array<glm::vec4, kIrradianceEntries * kIrradianceRows> irradiance{};
};
static_assert(sizeof(QzFrame) == 31776);
static_assert(offsetof(QzFrame, ps) == 4096);
static_assert(offsetof(QzFrame, vsI) == 7680);
static_assert(offsetof(QzFrame, psI) == 7936);
static_assert(offsetof(QzFrame, bools) == 8192);
static_assert(offsetof(QzFrame, screen) == 8208);
static_assert(offsetof(QzFrame, lights) == 8224);
static_assert(offsetof(QzFrame, irradiance) == 17440);

/// The per-material block (std140; OpenGL binding 1, Vulkan set 1 binding 0).
struct QzMaterial {
    std::array<glm::vec4, 40> vs{};  ///< the material's vertex-shader constants
    std::array<glm::vec4, 40> ps{};  ///< the material's pixel-shader constants
    /// (alpha reference, 1, the sub-mesh's alpha reference or -1, flag set).
    glm::vec4 fixedParams{0.0f};
};
static_assert(sizeof(QzMaterial) == 1296);
static_assert(offsetof(QzMaterial, ps) == 640);
static_assert(offsetof(QzMaterial, fixedParams) == 1280);

/// The per-draw block (std140; OpenGL uniform binding 2, Vulkan push
/// constants).
struct QzObject {
    std::array<glm::vec4, 8> v{};    ///< columns of view-projection x model, then of model
    glm::uvec2 lightSet{0u};         ///< six light slots, one byte each (255 = empty)
    float opacity = 1.0f;            ///< the object's fade, 1 = opaque
    uint32_t irradiance = 0;         ///< irradiance entry number, 0 = none
    std::array<glm::vec4, 3> inst{}; ///< reflection texture matrix columns
    std::array<glm::vec4, 4> waves{}; ///< sea-wave rows of the object's water volume (zero = flat)
};
static_assert(sizeof(QzObject) == 256);
static_assert(offsetof(QzObject, lightSet) == 128);
static_assert(offsetof(QzObject, opacity) == 136);
static_assert(offsetof(QzObject, irradiance) == 140);
static_assert(offsetof(QzObject, inst) == 144);
static_assert(offsetof(QzObject, waves) == 192);

/// Fills `v`, `lightSet` and `opacity` of a per-draw block; the caller
/// fills the rest.
void drawConstants(QzObject& out, const glm::mat4& viewProjection, const glm::mat4& model,
                   uint64_t lightSet, float opacity);

} // namespace qz::render
