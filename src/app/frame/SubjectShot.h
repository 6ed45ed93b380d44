#pragma once

#include "collision/CollisionMesh.h"

// The frame at the end of a self-test step that names a subject (an enemy,
// a placed object, a motorcycle): where the subject stands, the view that
// frames it, the render scene's meshes that draw it, and the share of the
// frame those meshes cover (the frame drawn with them and without them).
// Everything here only reads the World and the render scene.

#include "app/frame/FrameCamera.h"
#include "app/frame/SceneRefresh.h"
#include "app/selftest/Scenario.h"
#include "render/RenderCommon.h"
#include "render/camera/Camera.h"

#include <glm/vec3.hpp>

#include <array>
#include <cstddef>
#include <cstdint>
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
/// from the point looked at, `riseDegrees` above it, on the side of the player
/// turned 90 degrees about the vertical, so that the player stands beside
/// the subject rather than in front of it. With the player within 1200
/// units (horizontally) the point looked at is a third of the way from the
/// subject's centre toward the player and the eye at least 0.8 times that
/// span away, so that both are in the frame; else it is the centre. With the
/// player within half a radius of the centre (on the bike) the side is the
/// game camera's `eye`'s and the point the centre.
ViewValues subjectView(const SubjectPlace& place, glm::vec3 player, glm::vec3 eye, float riseDegrees = 25.0f);

/// subjectView from 25 degrees above, or from 45, 65 or 80 when the
/// collision stands between the eye and the subject (a subject down a pit
/// is seen over its wall): the first rise with a clear sight of a point a
/// quarter of the subject's radius short of its centre, else the steepest.
ViewValues framedView(const collision::CollisionMesh& collision, const SubjectPlace& place, glm::vec3 player,
                      glm::vec3 eye);

/// Where two frames of one size differ: the pixels in which some channel
/// differs by more than 8.
struct ChangedPixels {
    double share = 0.0;           ///< of all pixels, 0..1
    std::array<int32_t, 4> box{}; ///< x0, y0, x1, y1 inclusive, rows from the top; meaningful when share > 0
};

/// The pixels in which `shown` and `hidden` differ; none when their sizes
/// differ or they are empty.
ChangedPixels changedPixels(const render::Image& shown, const render::Image& hidden);

/// The pixel (x right, y down from the top row) at which `camera` sees the
/// world point `p` in a frame of `viewport`; none behind the eye.
std::optional<glm::vec2> pixelOf(const render::Camera& camera, render::Viewport viewport, glm::vec3 p);

/// Whether `pixel` lies in `changed`'s box grown by 2 % of the frame's
/// width on every side.
bool withinChanged(const ChangedPixels& changed, render::Viewport viewport, glm::vec2 pixel);

/// What the frame of a step with a subject measured.
struct SubjectCover {
    StepSubject subject;
    size_t meshes = 0;          ///< subject meshes in the render scene
    ChangedPixels changed;      ///< the frame with and without them
    std::optional<glm::vec3> at;     ///< the World's subject centre (subjectPlace), world units
    std::optional<glm::vec2> centre; ///< the pixel of the World's subject centre
    bool placed = false;        ///< the centre lies within the changed pixels (withinChanged)
};

} // namespace qz::app
