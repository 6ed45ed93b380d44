#pragma once

// The record an in-game cinematic is drawn with: what the cinematic player
// reads of the game (archives, world, render scene, the player's and gear
// meshes, the effects view) and the frame settings it draws every frame
// with, made from the resolved graphics settings and the command line.

#include "game/scene/SceneState.h"
#include "render/RenderCommon.h"
#include "render/camera/Camera.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace qz::vrx {
class BigfileSet;
}
namespace qz::game {
class World;
}
namespace qz::scene {
struct SceneData;
}
namespace qz::audio {
struct Mixer;
}
namespace qz::fx {
class Runtime;
struct FilterResource;
}
namespace qz::render {
class Renderer;
}
namespace qz::app::sdl {
class SdlWindow;
}
namespace qz::app {
struct UiResources;
}

namespace qz::app {

struct EffectsView;
struct Options;
struct RenderSceneState;

/// Fills the effects frame lists (particles, batches, screen filter, shade)
/// of one frame: the camera, the frame time in seconds, the options to fill.
using EffectsFrameFill = std::function<void(const render::Camera& camera, float frameSeconds,
                                            render::FrameOptions& options)>;

/// What the effects view holds for a cinematic's look. The effects code
/// fills it; left default it stands for "no look, no effects lists".
struct CinematicLookInputs {
    float drawDistance = 0.0f; ///< the look's draw distance, world units; 0 or less: none
    /// The current unit's look, when it is an under-water one.
    std::optional<render::UnderwaterLook> underwater;
    /// The effects frame lists of one frame.
    EffectsFrameFill effectsFrame{};
    /// Ties the effects view to the world for the cinematic.
    std::function<void(game::World&)> tieEffects{};
    /// The shade of the world's current unit: whether it has a look, its
    /// screen filter for the camera's water state (or none) and the base
    /// the filters fold into: colour R, G, B (0..1), fog start and fog end
    /// (world units).
    bool hasLook = false;
    std::shared_ptr<const fx::FilterResource> lookFilter;
    std::array<float, 5> lookBase{};
};

/// The cinematic player's drawing record. Main thread only; the pointers
/// refer to records `main` owns and outlive the cinematic.
struct CinematicView {
    const vrx::BigfileSet* archives = nullptr;
    game::World* world = nullptr;
    scene::SceneData* scene = nullptr;                ///< the uploaded render scene
    const std::vector<std::size_t>* playerMeshes = nullptr; ///< indices into scene->meshes
    std::vector<std::size_t> weaponMeshes;            ///< copied from the streamed scene
    std::vector<std::size_t> grenadeMeshes;           ///< copied from the streamed scene
    EffectsView* effects = nullptr;
    /// Defaults except the graphics fields a cinematic takes (see
    /// makeCinematicView): the game's own water, no atmosphere, no upscaling.
    render::FrameOptions frame{};
    bool overlay = false;          ///< the debug overlay is drawn ("--no-overlay" clears it)
    double renderHz = 0.0;         ///< "--render-hz", frames per second; 0: measured
    float zFar = 0.0f;             ///< the camera's far plane, world units
    std::optional<render::UnderwaterLook> look; ///< the current unit's under-water look
    bool depthOfField = false;     ///< cinematic depth of field (cine_dof with effects on)
    /// Set when effects are on: fills the effects lists of each cinematic frame.
    EffectsFrameFill frameCallback{};
    /// Per loaded unit, in the World's order, the handle the visible-unit
    /// walk hands back: an index into `unitMeshes`.
    std::vector<uint64_t> unitHandles;
    /// The render scene's meshes of each handle's unit.
    std::vector<UnitMeshRange> unitMeshes;
    /// The look every frame is shaded with (see CinematicLookInputs).
    bool hasLook = false;
    std::shared_ptr<const fx::FilterResource> lookFilter;
    std::array<float, 5> lookBase{};

    render::Renderer* renderer = nullptr; ///< draws the cinematic
    sdl::SdlWindow* window = nullptr;     ///< its pixel size is read every frame; null: the viewport below
    render::Viewport viewport{};          ///< the frame size without a window
    audio::Mixer* mixer = nullptr;        ///< null when the game runs without audio
    fx::Runtime* fx = nullptr;            ///< the effects runtime; null when screen effects are off
    /// Meshes of `scene` beside the player's that stay hidden while it plays.
    std::vector<std::size_t> hiddenMeshes;
    int32_t frameLimit = 0;               ///< 0, or the frames after which it stops and reads back
    int32_t shotCount = 0;                ///< screenshots spread evenly over the cinematic
    /// Takes each shot: the stream frame number and the image.
    std::function<void(int frame, const render::Image& image)> shotSink{};
    float musicVolume = 1.0f;             ///< the music bus volume given back at the end, 0..1
    float sfxVolume = 1.0f;               ///< the sound-effect bus volume given back at the end, 0..1
    int32_t language = 0;                 ///< the subtitle cues' language number
    const UiResources* ui = nullptr;      ///< the game font the subtitles are drawn in; null: none drawn
};

/// What `effects` holds for a cinematic's look now: its look override's
/// draw distance, its under-water look when the last frame's camera was
/// under water, its cinematic frame lists (cinematicFrame) and, as the tie
/// to the world, the look of the world's current unit resolved again (a
/// look that fails to read adds to `warnings`). The shade is that unit's
/// resolved look: its fog (the under-water fog when the last frame's
/// camera was under water) and its under-water or base filter. The view
/// and the warnings must outlive the callables.
CinematicLookInputs cinematicLook(EffectsView& effects, const game::World& world,
                                  std::vector<std::string>& warnings);

/// The far plane of a cinematic: 200000, or the look's draw distance with
/// the "original" preset when that distance is above 0.
float cinematicFarPlane(bool originalPreset, float drawDistance);

/// Builds the record for a cinematic about to play: the references, copies
/// of the weapon and grenade mesh lists, the frame options with only msaa,
/// sun and original shadows, fxaa, hdr, original shaders, the ray-tracing
/// mode, rays, lights, reflections, AO and GI, brightness and tone map
/// taken from the resolved graphics, the overlay flag, the render rate, the
/// far plane, the under-water look, the shade, the depth-of-field flag and
/// one handle per unit mesh range of the streamed scene. With
/// effects on it installs the frame callback and ties the effects view to
/// the world.
CinematicView makeCinematicView(const vrx::BigfileSet& archives, game::World& world, RenderSceneState& scene,
                                EffectsView& effects, const Options& options, CinematicLookInputs look);

} // namespace qz::app
