#pragma once

// The records a frame is drawn with, built from the world after the last
// tick: the interpolated view, the camera (with the "--camera" override or
// the camera shake), the debug line list, the frame options and the frame's
// lights.

#include "game/camera/CameraPose.h"
#include "render/RenderCommon.h"
#include "render/camera/Camera.h"
#include "scene/model/Light.h"
#include "settings/ResolvedGraphics.h"

#include <glm/vec3.hpp>

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace qz::game {
class World;
class DummyTarget;
}

namespace qz::app {

/// The view between the previous and the current tick.
struct ViewValues {
    glm::vec3 eye{0.0f};
    glm::vec3 target{0.0f};
    glm::vec3 up{0.0f, 0.0f, 1.0f};
    float fov = 0.0f; ///< degrees; 0 or less: the world's setting
};

/// current x t + previous x (1 - t) with t = (float)alpha; `up` normalised;
/// the field of view blended only when both values are above 0.
ViewValues interpolateView(const game::CameraPose& previous, const game::CameraPose& current, double alpha);

/// The camera shake of one tick, as the world's shaker sums it: offsets
/// along the view's right, down and forward axes (world units), pitch, yaw
/// and roll about right, down and forward (radians), and a field of view
/// offset (radians).
struct ShakeValues {
    std::array<float, 7> values{};
};

/// The shake the world's shaker holds for the current and previous tick.
ShakeValues currentShake(const game::World& world);
ShakeValues previousShake(const game::World& world);

/// The frame camera: the interpolated view with near 5 and far 200000, the
/// world's field of view when the view has none, then either `override`
/// (the "--camera" values: eye, target, up, field of view, near) or the
/// shake blended at alpha and applied by the feedback library's
/// applyCameraShake (field of view kept within 0.1 .. pi - 0.1 rad).
render::Camera buildCamera(const ViewValues& view, float worldFov, const std::optional<std::array<float, 11>>& override,
                           const ShakeValues& previous, const ShakeValues& current, double alpha);

/// The water colour preset of a frame: settings 1..7 give 0..6; 0 (auto)
/// takes chapter c's entry of (6, 3, 2, 6, 4, 5, 3, 5, 5), 0 for others.
int chooseWaterColor(int setting, int chapter);
/// Preset names 0..6 and setting names 0..7 as the water colour line prints them.
const char* waterPresetName(int preset);
const char* waterSettingName(int setting);

/// What the water colour line remembers between frames.
struct WaterColourMemory {
    bool printed = false;
    int previous = 0;
};
/// The "qz-game: water colour ..." line when water is on and the chosen
/// preset is new (or no line was printed yet); empty otherwise. Remembers
/// the choice when water is on.
std::string waterColourLine(WaterColourMemory& memory, bool waterOn, int preset, int setting, int chapter);

/// An enemy shot kept for drawing with the world tick it was recorded at.
struct RecentShot {
    glm::vec3 from{0.0f};
    glm::vec3 to{0.0f};
    bool hitPlayer = false;
    uint64_t tick = 0;
};

/// Appends the 41 segments of a practice target (three rings of 12, four
/// uprights and the axis), red while alive, grey otherwise.
void targetLines(const game::DummyTarget& target, std::vector<render::LineSegment>& out);

/// The sources of the frame's debug line list.
struct DebugLineInputs {
    std::span<const render::LineSegment> collision; ///< the collision view's lines
    std::span<const render::LineSegment> triggers;  ///< with "--show-triggers"
    std::span<const render::LineSegment> enemies;   ///< with "--show-enemies"
    std::span<const game::DummyTarget* const> targets;
    bool grapple = false;                            ///< the world's grapple is out
    glm::vec3 playerPosition{0.0f};                  ///< drawn position
    std::span<const glm::vec3> ropePoints;           ///< anchor side first
    glm::vec3 anchor{0.0f};
};
/// The points of the grapple line: the hand (the player's drawn position
/// raised by 400), the rope points from the last to the first, the anchor.
std::vector<glm::vec3> grappleLinePoints(glm::vec3 playerPosition, std::span<const glm::vec3> ropePoints,
                                         glm::vec3 anchor);

/// Rebuilds `out`: the collision lines, triggers, enemies, the recent enemy
/// shots (entries older than 12 ticks are first dropped from `shots`), the
/// practice targets and the grapple line.
void buildDebugLines(std::vector<render::LineSegment>& out, std::vector<RecentShot>& shots, uint64_t worldTick,
                     const DebugLineInputs& inputs);

/// Copies the resolved graphics settings into the frame options' fields:
/// the scene's (render::applySceneGraphics: the fields a cinematic shares,
/// water, water detail, ocean FFT, atmosphere, light shafts, the upscaler
/// with its quality and sharpness, frame generation), then anti-lag.
void applyGraphics(render::FrameOptions& options, const ResolvedGraphics& graphics);

/// The frame's world time: (ticksRun + alpha) / 60 seconds.
float frameTime(uint64_t ticksRun, double alpha);

/// The frame lights: the gear's lights with the flashlight placed (from
/// `flashlight` when set: position and direction; its omni light 1 always,
/// its spot light 0 where the unit casts it) and the grenade flash (light 2
/// at the explosion, colour scaled by 1 - age / 18 ticks).
struct FlashInputs {
    std::optional<std::pair<glm::vec3, glm::vec3>> flashlight; ///< position, direction
    bool spot = false;           ///< the current unit casts the flashlight's spot light
    std::optional<glm::vec3> explosion;
    double explosionAge = 0.0;   ///< ticks since the explosion, alpha included
};
std::vector<scene::Light> frameLights(std::span<const scene::Light> base, const FlashInputs& inputs);

} // namespace qz::app
