#pragma once

// The traversal states' probes of the level around markup items: the pose
// of a hanging body, a drop beside a ledge, room above a spot and how far
// the ground falls away in front of it. Rays use the default mask (static
// faces and moving pieces); all are queries that change nothing.

#include <glm/vec2.hpp>
#include <glm/vec3.hpp>

#include <optional>

namespace qz::collision {
struct CollisionMesh;
}

namespace qz::game {

struct AnimLibrary;

/// The hand-anchored body position and yaw of a hang on a markup item.
struct HangPoseResult {
    glm::vec3 position{0.0f}; ///< feet, world space
    float yaw = 0.0f;         ///< radians
};

/// The library's grips, or the built-in ones without a library.
const AnimLibrary& gripsOf(const AnimLibrary* library);

/// Where the body is while the hands hold item `index` at `distance` along
/// `segment`, facing by `side`: a ledge hang faces the segment's left
/// normal for side -1; a pole hang runs across the pole, or along it with
/// `alongPole`. Empty when the index or segment names nothing.
std::optional<HangPoseResult> hangPose(const collision::CollisionMesh& mesh, const AnimLibrary* library, int index,
                                       int segment, bool alongPole, float distance, float side);

/// Whether the ground falls more than 200 below a ledge on side `side`
/// (+1 left of the segment's direction), probed at 40 to 240 from the
/// edge; false when the index or segment names nothing.
bool dropBeside(const collision::CollisionMesh& mesh, int index, int segment, float distance, float side);

/// Whether the ground falls more than 200 below the ledge point `point`
/// right beside the edge, where a body hanging from it goes: the first
/// probe of dropBeside, 40 from the edge on side `side` of a segment running
/// along `direction` (unit, horizontal; zero for a point-like segment).
bool dropAtEdge(const collision::CollisionMesh& mesh, glm::vec3 point, glm::vec2 direction, float side);

/// Whether a standing body has room stepping along `direction` (unit) over
/// the spot (`position`, `z`).
bool isClearAbove(const collision::CollisionMesh& mesh, glm::vec2 position, float z, glm::vec2 direction);

/// The drop in front of a spot along `direction`: 4 nothing usable, 5, 6,
/// 7 a low, middle and high drop (8, 9, 10 when the spot is level with the
/// reference height and lies ahead along `refDirection`), 11 a step down of
/// less than 154.86726.
int dropClass(const collision::CollisionMesh& mesh, glm::vec2 position, float z, glm::vec2 direction, float refZ,
              glm::vec2 refDirection);

/// The height class bounds shared by the drop classes and the hurdles:
/// low (kLow, kMiddle], middle (kMiddle, kHigh], high (kHigh, kTop].
inline constexpr float kDropLow = 154.86726f;
inline constexpr float kDropMiddle = 312.89508f;
inline constexpr float kDropHigh = 474.08347f;
inline constexpr float kDropTop = 635.27185f;

} // namespace qz::game
