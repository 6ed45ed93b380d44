#pragma once

// The frame at the end of a self-test step that names a subject (an enemy,
// a placed object, a motorcycle): where the subject stands, the view that
// frames it, the render scene's meshes that draw it, and the share of the
// frame those meshes cover (the frame drawn with them and without them).
// Everything here only reads the World and the render scene.

#include "app/frame/FrameCamera.h"
#include "app/frame/SceneRefresh.h"
#include "app/selftest/Scenario.h"
#include "render/RenderCommon.h"

#include <glm/vec3.hpp>

#include <cstddef>
#include <optional>
#include <vector>

namespace qz::game {
class World;
}

namespace qz::app {

/// Where a subject stands in the World this tick.
struct SubjectPlace {
    glm::vec3 centre{0.0f}; ///< world units: the enemy's middle, the object's origin raised by half its height, the bike's origin
    float radius = 0.0f;    ///< world units: half the diagonal of its meshes' bounds
};

/// The scene indices of the meshes that draw `subject`: an enemy's body,
/// gun and body parts, an object's own and its sections' meshes, a bike's
/// meshes; ascending, each once. Empty when none is in the scene.
std::vector<size_t> subjectMeshes(const RenderSceneState& scene, const game::World& world,
                                  const StepSubject& subject);

/// The subject's place now, its radius from the bounds of `meshes` (their
/// vertices as uploaded); none when the World has no such enemy, object or
/// bike.
std::optional<SubjectPlace> subjectPlace(const game::World& world, const scene::SceneData& scene,
                                         const std::vector<size_t>& meshes, const StepSubject& subject);

/// The view that frames a subject: the eye 3.2 radii (at least 300 units)
/// from the point looked at, 25 degrees above it, on the side of the player
/// turned 70 degrees about the vertical, so that the player stands beside
/// the subject rather than in front of it. With the player within 1200
/// units (horizontally) the point looked at is a third of the way from the
/// subject's centre toward the player and the eye at least 1.2 times that
/// span away, so that both are in the frame; else it is the centre. With the
/// player within half a radius of the centre (on the bike) the side is the
/// game camera's `eye`'s and the point the centre.
ViewValues subjectView(const SubjectPlace& place, glm::vec3 player, glm::vec3 eye);

/// The share of pixels, 0..1, in which `shown` and `hidden` differ by more
/// than 8 in some channel; 0 when their sizes differ or they are empty.
double changedShare(const render::Image& shown, const render::Image& hidden);

/// What the frame of a step with a subject measured.
struct SubjectCover {
    StepSubject subject;
    size_t meshes = 0;   ///< subject meshes in the render scene
    double share = 0.0;  ///< changedShare of the frame with and without them
};

} // namespace qz::app
