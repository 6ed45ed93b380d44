#pragma once

// Small functions the frame's stages share: the screen position of a world
// point, the camera's billboard basis, the enemy debug lines and two text
// helpers of the status lines.

#include "collision/CollisionMesh.h"
#include "render/RenderCommon.h"
#include "render/camera/Camera.h"

#include <glm/vec2.hpp>
#include <glm/vec3.hpp>

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace qz::app {

class Music;

/// The interpolated eye and the point it looks at.
struct ViewPair {
    glm::vec3 eye{0.0f};
    glm::vec3 target{0.0f};
};

/// The pixel position (origin top left, y down) of `point` on a screen of
/// `width` x `height` seen from `view` with a vertical field of view of
/// `fovDeg` degrees and Z up; empty for a point 1 unit or less in front of
/// the eye (or behind it).
std::optional<glm::vec2> projectToScreen(const ViewPair& view, int32_t width, int32_t height, float fovDeg,
                                         glm::vec3 point);

/// Whether the camera at `eye` sees a screen filter's point: within 1 unit,
/// or no face of `mesh` within the distance less 1 along the line to it.
bool screenFilterVisible(const collision::CollisionMesh& mesh, glm::vec3 eye, glm::vec3 point);

/// What the enemy debug lines need of one enemy.
struct EnemyDebugView {
    glm::vec3 position{0.0f}; ///< base point, world units
    float yaw = 0.0f;         ///< radians
    float radius = 0.0f;      ///< the type's, world units
    float height = 0.0f;      ///< the type's, world units
    int stateIndex = 0;       ///< 0..8 pick the colour; others draw white
    bool seesPlayer = false;  ///< the enemy's sight test of the player
};
/// The eight colours of the enemy states 0..8.
inline constexpr uint32_t kEnemyStateColours[9] = {0xff00ff00, 0xff00ffff, 0xff0080ff, 0xff0000ff, 0xffff00ff,
                                                   0xff808080, 0xffffff00, 0xff8080ff, 0xffff8000};
/// Appends, per enemy in order: two rings of 16 segments (base and top,
/// interleaved per step), the axis, the heading (300 units at 0.8 of the
/// height) and, unless the state is 5 and when it sees the player, a
/// 0xff00ffff sight line to `playerEye` (the player raised by 0.75 of her
/// height).
void enemyDebugLines(std::span<const EnemyDebugView> enemies, glm::vec3 playerEye,
                     std::vector<render::LineSegment>& out);

/// The name of the first of the eight slots, in order, that is playing and
/// has a name; empty without a music manager or such a slot. Valid while
/// that slot keeps its name.
std::string_view playingMusicName(const Music* music);

/// `format` (a printf format taking one unsigned value) applied to `value`;
/// at most 511 characters.
std::string formatUnsigned(const char* format, uint32_t value);

} // namespace qz::app
