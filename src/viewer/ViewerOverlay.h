#pragma once

#include "settings/ResolvedGraphics.h"

#include <glm/vec3.hpp>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace qz::viewer {

/// How many warnings the overlay lists before it points to standard error.
inline constexpr size_t kOverlayWarnings = 8;

/// Everything the status overlay shows of one frame.
struct OverlayStatus {
    std::string description;    ///< where the scene came from
    bool placeholder = false;   ///< the scene is synthetic (drawn as a warning line)
    double fps = 0.0;           ///< last reported frame rate
    double frameMs = 0.0;       ///< last reported frame time, milliseconds
    bool vsync = false;
    bool lighting = true;
    bool cullBackFaces = true;
    std::string renderer;       ///< "opengl" or "vulkan"
    std::string preset;         ///< the graphics preset's name
    app::ResolvedGraphics graphics;
    std::string describe;       ///< the renderer's status line
    std::string rtStatus;       ///< the ray-tracing line
    std::string fsrStatus;      ///< the renderer's FSR line
    int32_t width = 0;          ///< drawable, pixels
    int32_t height = 0;
    float fovDeg = 0.0f;        ///< vertical field of view
    glm::vec3 position{0.0f};   ///< the camera's interpolated position
    float yaw = 0.0f;           ///< radians
    float pitch = 0.0f;         ///< radians
    float speed = 0.0f;         ///< fly speed, units per second
    uint64_t ticks = 0;
    bool gamepad = false;       ///< a gamepad is open
    size_t meshes = 0;
    size_t textures = 0;
    std::optional<std::string> animLine; ///< the preview's line while it runs
    std::string collisionSummary;        ///< empty without a collision view
    std::vector<std::string> warnings;
};

/// The overlay's lines in order: the source, the frame rate and toggles, the
/// graphics choices, the renderer's status, ray-tracing and FSR lines, the
/// viewport, the camera, the scene counts, the preview and collision lines
/// when present, the first kOverlayWarnings warnings (then a count of the
/// rest) and the controls. A line beginning "!" is drawn in the warning
/// colour; each is cut at 511 characters.
std::vector<std::string> overlayLines(const OverlayStatus& status);

} // namespace qz::viewer
