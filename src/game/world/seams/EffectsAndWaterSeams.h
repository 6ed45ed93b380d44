#pragma once

// The call into the effects view's water look (EffectsViewSeams, a base of
// the game's EffectsView), until the camera water state replaces it with a
// real member.

#include "collision/MarkupItem.h"
#include "game/world/seams/SeamCall.h"
#include "game/world/unit/UnitData.h"

#include <glm/vec2.hpp>
#include <glm/vec3.hpp>

#include <cstddef>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace qz::render {
struct Camera;
struct FrameOptions;
} // namespace qz::render

namespace qz::game {

class World;
struct BendSource;

/// The water code's look step on the effects view.
struct EffectsViewSeams {
    /// Run once per drawn frame outside the front end, after the unit look
    /// is resolved: (world, camera, frame options, aspect = width / height,
    /// frame time in seconds, effects on, load warnings to append to). Sets
    /// the frame options' under-water `look`, `followAnchor` and
    /// `followSky`, pointing only into the effects view, and the look
    /// override's draw distance.
    SeamCall<void(const World& world, const render::Camera& camera, render::FrameOptions& options, float aspect,
                  float dt, bool effectsOn, std::vector<std::string>& warnings)>
        waterLook;
};

} // namespace qz::game
