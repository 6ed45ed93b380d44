#pragma once

#include "formats/level/Intro.h"
#include "fx/EffectLibrary.h"
#include "fx/Event.h"
#include "fx/FilterResource.h"
#include "fx/FxLight.h"
#include "fx/ObjectFx.h"
#include "fx/Runtime.h"
#include "fx/frame/FilterAccumulator.h"
#include "game/scene/Precipitation.h"
#include "game/scene/WeatherSources.h"
#include "render/RenderCommon.h"
#include "render/ScreenFilter.h"
#include "render/water/UnderwaterRays.h"
#include "scene/model/Environment.h"
#include "scene/model/Light.h"
#include "vrx/BigfileSet.h"

#include <glm/mat4x4.hpp>
#include <glm/vec3.hpp>

#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <vector>

namespace qz::game {
class World;
struct LoadedUnit;
struct ObjectClip;
} // namespace qz::game
namespace qz::render {
struct Camera;
}

namespace qz::app {

/// The game program's bridge between the world and the effect runtime: it
/// owns the effect library and the runtime, starts the effects of the
/// loaded units' placed objects and point sets (loadUnits), turns world
/// events into effects, resolves the unit looks and hands the frame's
/// effect sprites and screen filter to the renderer. Its light side turns
/// the running effect lights into scene lights (persistent ones with an
/// owner, rebuilt with the world scene and watched by a hash) and into four
/// per-frame light slots (every other effect light and the weather flash),
/// so that transient lights never force a rebuild. Its water look decides
/// each frame whether the camera is under water and with which fog and
/// filters the frame is drawn. Main thread only.
struct EffectsView {
    /// A placed object's effects where they stand.
    struct PlacedFx {
        int uid = 0;
        glm::mat4 world{1.0f};
        std::shared_ptr<const fx::ObjectFx> fx;
    };
    /// The effects and world matrix of a placement with fade definitions.
    struct FxPlacement {
        std::shared_ptr<const fx::ObjectFx> fx;
        glm::mat4 world{1.0f};
    };
    /// A placement that was not live when its unit loaded.
    struct PendingPlacement {
        std::string unit;     ///< the unit that holds it
        formats::Intro intro; ///< a copy of the placement
    };
    /// One unit's look: its environment and the filters it names.
    struct UnitLook {
        scene::Environment env; ///< the unit's environment, or the defaults without level data
        std::shared_ptr<const fx::FilterResource> underWaterFilter;
        std::shared_ptr<const fx::FilterResource> surfaceFilter;
        /// A copy of the base filter with its colour stage off.
        std::shared_ptr<const fx::FilterResource> baseFilter;
    };
    /// The look of a unit by name, null when no loaded unit has that name.
    using LookLookup = std::function<const UnitLook*(const std::string& unit)>;

    /// The owner ids the view gives its effects besides placement uids.
    static constexpr int kPointSetOwnerBit = 0x40000000;
    static constexpr int kHandlingOwner = -1;
    static constexpr int kPlayerOwner = -2;

    std::optional<fx::EffectLibrary> library_; ///< engaged by the first loadUnits
    std::map<uint16_t, std::string> objectNames_; ///< object id to lower-case name
    fx::Runtime runtime_;
    std::map<std::string, std::vector<int>> unitOwners_; ///< per loaded unit, the owners started for it
    std::map<int, PendingPlacement> pendingPlacements_;  ///< by uid
    std::vector<render::ParticleVertex> spriteVertices_; ///< the frame's effect sprites
    std::vector<render::ParticleBatch> spriteBatches_;
    std::map<std::string, std::vector<PlacedFx>> dotPlacements_; ///< per unit, placements with '.' events
    std::vector<PlacedFx> deferredSounds_; ///< started before the slot sound hook existed
    std::string handlingClip_;   ///< the weapon-handling clip of the previous tick
    double handlingTime_ = 0.0;  ///< its clip time, seconds
    bool firingWeapon_ = false;  ///< true while the player's shots start effects
    std::map<int, FxPlacement> pickupFx_; ///< by placement uid
    render::ScreenFilter screenFilter_;   ///< the frame's composed screen filter
    std::map<std::string, UnitLook> unitLooks_; ///< by unit name
    PrecipitationState precipitation_;          ///< the weather's drops and flash
    /// Whether `frame` builds the precipitation streaks: cleared by the game
    /// loop while the renderers draw weather of their own, so that one
    /// layer of rain or snow is drawn, not two.
    bool drawPrecipitation_ = true;
    // The camera's water state of the frame (waterLook).
    std::vector<fx::WeightedFilter> extraFilters_; ///< the water state's screen filters
    fx::FilterAccumulator lookFilters_;            ///< the fog-carrying extra filters, summed
    fx::FilterAccumulator runningFilters_;         ///< what composition collects from running filters
    render::ShadeParams shade_;                    ///< the frame's fog shade
    std::array<float, 5> fogBase_{};               ///< the unfiltered fog: colour, start, end
    bool lookValid_ = false;                       ///< the resolved look is present
    bool wasUnderWater_ = false;                   ///< the camera's water state of the previous frame
    render::UnderwaterRays rays_;                  ///< the current unit's under-water light rays
    std::string raysUnit_;                         ///< the unit rays_ was set up for
    glm::vec3 lastPlayerPosition_{0.0f};
    /// Called by updateLook, once per drawn frame outside the front end:
    /// decides whether the camera is under water (the player's volume, else
    /// the first holding him), fills `look` (surface blend, water pass, the
    /// fog under water), the water filters and the shade, tells the runtime
    /// the medium, animates the unit's light rays and draws them under
    /// water, logs a change of state and points the frame options at the
    /// results (the sky follows the camera from the unit's entry point).
    void waterLook(const game::World& world, const render::Camera& camera, render::FrameOptions& options, float aspect,
                   float dt, bool effectsOn, std::vector<std::string>& warnings);
    /// Under water: the light rays seen by `camera` into `look`, in the
    /// first of `volumes` whose box holds the camera (they first move to
    /// the player when they follow him); rayWeight 1 when drawn.
    void drawRays(const game::World& world, const render::Camera& camera, std::span<const render::WaterVolume> volumes,
                  float aspect);
    float aspect_ = 16.0f / 9.0f;               ///< the last drawn frame's width / height; 16:9 before the first
    /// On a change of the camera's water state (effects on, the unit's file
    /// loaded): the unit's under-water effects as owner -3 going under, or
    /// its out-of-water effects as owner -4 coming out (owner -3 removed
    /// first). Otherwise, under water, owner -3's emitters move with the
    /// player.
    void waterChangeEffects(const game::World& world, const game::LoadedUnit& unit, bool under, bool effectsOn);

    /// The weather step, once per game tick after the world's: rain and
    /// lightning from the script runtime, drops spawned in front of
    /// `camera`, splash events. Returns the flag value (low byte) and
    /// whether to report it to the scripts (high byte); 0 before the first
    /// loadUnits or without loaded units.
    uint16_t weatherTick(const game::World& world, const render::Camera& camera);
    /// The weather emitters of a loaded unit, scanned once per unit name
    /// (none before the first loadUnits, without the unit's file or with a
    /// bad level record).
    const WeatherSources& unitWeather(const game::LoadedUnit& unit);
    /// The automatic weather at `camera` (world space) in `unit`: its
    /// emitters' kind, and their intensity times their falloff around the
    /// camera (weatherFalloff, relative to the unit's origin); empty when
    /// the unit has no weather emitters.
    std::optional<std::pair<int, float>> autoWeather(const game::LoadedUnit& unit, glm::vec3 camera);
    std::map<std::string, WeatherSources> unitWeather_; ///< by unit name

    /// Brings the unit effects in line with the world's loaded units;
    /// appends the library's and the point sets' warnings, and "effects of
    /// UNIT: TEXT" for a unit whose level record or point sets are bad (the
    /// unit stays recorded and is not read again).
    void loadUnits(const vrx::BigfileSet& archives, const game::World& world, std::vector<std::string>& warnings);
    /// The library's cached object effects; empty before the first loadUnits
    /// or when the object has none.
    std::shared_ptr<const fx::ObjectFx> loadObjectFx(const std::string& name, std::vector<std::string>* warnings);
    /// Installs the runtime's hooks (the command hook through `commandHook`,
    /// the others as given).
    void installHooks(fx::Runtime::EventHook eventHook, fx::Runtime::SlotSoundHook slotSoundHook,
                      fx::Runtime::OwnerRemovedHook ownerRemovedHook);
    /// Starts the slot sounds of the placements started before the slot
    /// sound hook existed (their sounds only), once whoever plays them is
    /// there, and forgets them.
    void replayDeferredSounds();
    /// Runs the "pickup" event list (trigger 1) of the placement's effects.
    void startPickupEffect(int uid);
    /// Returns an owner's bone matrices; called at most once per clip step
    /// and only when some event is due.
    using BonesProvider = std::function<std::vector<glm::mat4>()>;
    /// Once per world tick, after the world's tick and before the runtime's:
    /// the muzzle and impact effects of the tick's player and enemy shots,
    /// then the events of the player's clip, his weapon-handling clip, the
    /// hammer's clip, the enemies' clips and the drawn objects' clips.
    /// Nothing before the first loadUnits.
    void events(const game::World& world);
    /// The events of the player's current clip ("OBJECT:CLIP" names run on
    /// that object's effects, plain names on the player's), owner -2.
    void playerClipEvents(const game::World& world);
    /// The events of the draw, holster or reload clip playing, on the
    /// player's and `weaponObject`'s effects, owner -1; keeps the clip and
    /// its time for the next tick.
    void handlingEvents(const game::World& world, const std::string& weaponObject);
    /// The events of the hammer's clip between its last and current time.
    void hammerEvents(const game::World& world);
    /// The events of every enemy's current clip, on its type's effects,
    /// with the ground under it as sub-channel; owner `enemyOwner`.
    void enemyClipEvents(const game::World& world);
    /// The owner of an enemy's clip effects: its uid's low 28 bits with
    /// bit 28 set, negated.
    static int enemyOwner(int uid);
    /// An object's model-space bones by uid and section (World::objectBones).
    using ObjectBones = std::function<std::vector<glm::mat4>(int uid, int section)>;
    /// The events of the drawn objects' clips (the world's object clip
    /// list, owner the uid), then the end events of the clips of objects no
    /// longer listed; the list becomes `objectClips_`.
    void objectClipEvents(const std::vector<game::ObjectClip>& list, const ObjectBones& objectBones);
    /// What an object played at the last tick (objectClips_).
    struct ObjectClipState {
        std::string model;     ///< the object's model name (its effects are found by it)
        std::string clip;
        double time = 0.0;     ///< seconds
        glm::mat4 world{1.0f}; ///< the object's world matrix at that tick
    };
    std::map<std::pair<int, int>, ObjectClipState> objectClips_; ///< by uid and section
    /// The effects of one shot from `start` to `end` (world units): the
    /// shooter's "fire" sequence ("fire_submerged" first when submerged) at
    /// `muzzle` when `muzzleOn`, and its projectile's impact object's "idle"
    /// sequence where the shot ends when `impact`. Shots shorter than 1 unit
    /// show nothing.
    void fireEffects(const game::World& world, const std::string& shooter, const glm::mat4& muzzle, bool muzzleOn,
                     bool hitTarget, glm::vec3 start, glm::vec3 end, bool impact, bool submerged);
    /// Runs the events of `clip` that fell due between two clip times
    /// (seconds; `duration` seconds, the clip wraps), after the end events
    /// of `previous` and the start events of `clip` when the clip changed.
    void runClipEvents(const std::shared_ptr<const fx::ObjectFx>& fx, const std::string& clip,
                       const std::string& previous, unsigned sub, const glm::mat4& at, double previousTime,
                       double time, double duration, const BonesProvider& provider, int owner);
    /// Runs the start (trigger 1) or end (trigger 2) events of `clip`;
    /// `bones` is filled from `provider` when empty and an event runs.
    void runClipTrigger(const std::shared_ptr<const fx::ObjectFx>& fx, const std::string& clip, int trigger,
                        unsigned sub, const glm::mat4& at, std::vector<glm::mat4>& bones,
                        const BonesProvider& provider, int owner);
    /// An impact's matrix: Z along `normal`, X across it and the world's Z
    /// (the world's X for steep normals), origin `point`.
    static glm::mat4 impactMatrix(glm::vec3 point, glm::vec3 normal);
    /// The effect textures loaded so far (none before the first loadUnits);
    /// the world scene carries them for the sprites.
    std::span<const scene::Texture> effectTextures() const {
        return library_ ? std::span<const scene::Texture>(library_->textures()) : std::span<const scene::Texture>();
    }
    /// The live particle count.
    std::size_t liveParticles() const { return runtime_.particles().size(); }
    /// The effects runtime, which a cinematic steps and poses itself.
    fx::Runtime& runtime() { return runtime_; }
    /// Every owner's fade value, in owner order.
    std::vector<std::pair<int32_t, float>> objectFades() const;

    /// The look of a loaded unit, built on first use and cached by name.
    const UnitLook* unitLook(const game::LoadedUnit& unit);
    /// Resolves the frame's look for the world's current unit into `out`,
    /// blending the neighbours' looks near the unit's look volumes.
    static void resolveLook(const game::World& world, const LookLookup& lookup, scene::Environment& out);
    /// Resolves the look of the world's current unit into
    /// `lookOverride.environment` (the step updateLook starts with, which a
    /// cinematic runs for its world too); false when no unit is loaded or
    /// the look is absent. A unit whose look fails to read adds a warning.
    bool resolveWorldLook(const game::World& world, std::vector<std::string>& warnings);
    /// Whether the camera of the last drawn frame was under water (then
    /// `look` holds the under-water look).
    bool cameraUnderWater() const { return wasUnderWater_; }
    /// Once per drawn frame outside the front end: resolves the look into
    /// `lookOverride.environment` and points the frame options at it, then
    /// runs the water look. Arguments as the water look's.
    void updateLook(const game::World& world, const render::Camera& camera, render::FrameOptions& options,
                    float aspect, float dt, bool effectsOn, std::vector<std::string>& warnings);
    /// The effect hand-over of one frame while effects are on: the sprite
    /// lists and the composed screen filter into `options`. `visible` tells
    /// whether a world point can be seen (may be empty); `focus` is the
    /// player's position.
    void frame(const render::Camera& camera, float aspect, glm::vec3 focus, const std::function<bool(glm::vec3)>& visible,
               render::FrameOptions& options);
    /// The same for a cinematic frame: seen from the camera position, no
    /// projection (screen-radius filters stay off) and no visibility test.
    /// A screen filter `options` already holds (the cinematic's depth of
    /// field, composed with the running filters) is kept.
    void cinematicFrame(const render::Camera& camera, render::FrameOptions& options);
    /// The weather flash as the weather update keeps it.
    struct Flash {
        uint8_t enabled = 0;
        float intensity = 0.0f;
        glm::vec3 position{0.0f};
        glm::vec3 colour{0.0f};
        float radius = 0.0f;
    };

    std::vector<fx::FxLight> scratch; ///< refilled from the runtime by every light operation
    Flash flash;

    /// The command hook: the effects runtime hands it each command it does
    /// not carry out itself (the pad feedback commands among them), with
    /// the command's owner (-2: not gated) and where it happens. The game
    /// installs it at start-up; empty, such commands do nothing.
    std::function<void(const fx::Command& command, int32_t owner, glm::vec3 position)> commandHook;
    /// Set from `firingWeapon_` as the runtime hands a command to the hook:
    /// the effects of the player's current weapon run (the pad feedback gate).
    bool playerWeaponEffects = false;

    /// An environment whose fog and water look replace the scene's, with
    /// the draw distance it asks of the camera.
    struct LookOverride {
        scene::Environment environment; ///< what FrameOptions::lookOverride points at
        float drawDistance = 0.0f;      ///< world units; 0 or less asks nothing of the far plane
    };
    /// The under-water look and the look override of the frame, filled by
    /// updateLook; the frame options point into them until the draw returns.
    render::UnderwaterLook look;
    LookOverride lookOverride;

    /// Refills the scratch list and hashes its scene-bound lights (template
    /// and owner, in order); 0 without any.
    uint64_t refreshHash();
    /// One scene light per scene-bound effect light, in order.
    std::vector<scene::Light> sceneLights();
    /// The frame's slots for passing effect lights behind its base lights.
    static constexpr size_t kSpareLights = 4;
    /// Makes `frameLights` the `base` lights followed by four spare slots
    /// holding the weather flash and the transient effect lights (the rest
    /// parked far away, dark). Spare slots keep the members not written.
    void updateSceneLights(const std::vector<scene::Light>& base, std::vector<scene::Light>& frameLights);

    /// Whether an effect light becomes a scene light: persistent with an owner.
    static bool sceneBound(const fx::FxLight& light) { return light.persistent != 0 && light.owner >= 0; }
    /// The light new records start from.
    static scene::Light defaultLight();

private:
    void refill();
    void startPlacement(const game::LoadedUnit& unit, const formats::Intro& intro, std::vector<std::string>& warnings);
    void loadUnit(const vrx::BigfileSet& archives, const game::LoadedUnit& unit, const game::World& world,
                  std::vector<std::string>& warnings);
    void startPointSets(const vrx::BigfileSet& archives, const game::LoadedUnit& unit,
                        std::vector<std::string>& warnings);
    void preloadImpactChain(const std::string& shooter);
};

} // namespace qz::app
