#pragma once

// The arithmetic of the cinematic player that depends on nothing but its
// inputs: the camera's vertical field of view, the depth-of-field limits and
// blur table, the default actor light, the screenshot schedule and the
// per-bone vertex tint.

#include "scene/model/Light.h"
#include "scene/model/Mesh.h"

#include <array>
#include <cstdint>
#include <span>
#include <vector>

namespace qz::app {

/// The vertical field of view, degrees, of a horizontal field of view of
/// `horizontal` radians at `aspect` (width / height).
float cinematicVerticalFov(float horizontal, float aspect);

/// The depth of field of a camera focused at `focus` (world units) with
/// f-number `aperture` and focal length `focal`.
struct CinematicDepthOfField {
    float blurScale = 0.0f;   ///< 4 / aperture, limited to 0..4 (4 when not a number)
    float circleLimit = 0.0f; ///< 0.1 x blurScale
    float nearLimit = 0.0f;   ///< world units
    float farLimit = 0.0f;    ///< world units
    std::array<uint8_t, 256> table{}; ///< blur per depth step from near to far
};
CinematicDepthOfField cinematicDepthOfField(float focus, float aperture, float focal);

/// Game units per depth-of-field unit of the filter resource.
inline constexpr float kDofGameUnits = 3.1605f;

/// The light an actor light gets without a predefined one: omni, range
/// 5000, a 1 - x^2 falloff ramp (entry 255 = 0), enabled, parked.
scene::Light defaultCinematicLight();

/// Where a light that is off, or not yet placed, is parked.
inline constexpr float kParkedLight = 1e9f;

/// Whether the shot after `shotsTaken` is due at stream frame `frame` of a
/// stream of `streamFrames` frames spread over `shotCount` shots; always on
/// the final frame while shots remain.
bool cinematicShotDue(int frame, int shotsTaken, int shotCount, int streamFrames, bool finalFrame);

/// The vertex colour words of `mesh` tinted by the per-bone colours
/// `colours` (0 to 1 each): every vertex with a skin weight record takes the
/// weighted sum of its bones' colours (bones past the list add nothing),
/// rounded and clamped to 0..255, as red | green << 8 | blue << 16 | alpha
/// << 24. One word per vertex with a record.
std::vector<uint32_t> cinematicTint(const scene::Mesh& mesh, std::span<const glm::vec4> colours);

/// `vertices` with every position moved onto the first vertex's, so the
/// mesh collapses to a point; the other vertex data stay.
std::vector<scene::Vertex> collapsedVertices(const std::vector<scene::Vertex>& vertices);

} // namespace qz::app
