#pragma once

#include "fx/EffectInstances.h"
#include "fx/Event.h"
#include "fx/FxLight.h"
#include "fx/ObjectFx.h"
#include "fx/Particles.h"
#include "fx/RuntimeRecords.h"

#include <glm/mat4x4.hpp>
#include <glm/vec3.hpp>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <unordered_map>
#include <vector>

namespace qz::render {
struct Camera;
struct ScreenFilter;
struct ParticleVertex;
struct ParticleBatch;
} // namespace qz::render

namespace qz::fx {

struct FilterAccumulator;
struct FilterResource;

/// A filter resource handed to screen-filter composition with a weight.
struct WeightedFilter {
    const FilterResource* resource = nullptr; ///< may be null (skipped)
    float weight = 0.0f;
};

/// Every running effect of the game: emitters and particles, glows, lights,
/// screen filters, trails and their quads, bolts, timed event sequences, the
/// per-owner fades and the poses of the owners effects follow. Definitions
/// come from shared ObjectFx values that every instance keeps alive.
/// Definitions count 30 Hz frames; the runtime runs in ticks of 1/60 s.
/// An owner is the caller's int; a negative one stands for no owner.
/// Game thread only. Sprite building and screen-filter composition live
/// in qz_fx_frame (fx/frame).
class Runtime {
public:
    using Bones = std::span<const glm::mat4>;
    using FxPtr = std::shared_ptr<const ObjectFx>;
    /// Placed events: (effects, event, world position, sub-channel).
    using EventHook = std::function<void(const ObjectFx&, const Event&, glm::vec3, unsigned char)>;
    /// Slot sounds: (effects, slot, high byte, owner, world position, sub-channel).
    using SlotSoundHook =
        std::function<void(const ObjectFx&, unsigned char, unsigned char, int, glm::vec3, unsigned char)>;
    using OwnerRemovedHook = std::function<void(int)>;
    /// Commands of types 13 to 16, which the runtime does not run itself.
    using CommandHook = std::function<void(const Command&, int, glm::vec3)>;

    /// The particle count at which emission by rate or burst stops.
    static constexpr size_t kMaxParticles = 20000;
    /// Reserved segment numbers.
    static constexpr int16_t kNoSegment = -127;
    static constexpr int16_t kOwnerMatrix = -126;
    static constexpr int16_t kAnchorSegment = -100;

    void setEventHook(EventHook hook) { eventHook_ = std::move(hook); }
    void setSlotSoundHook(SlotSoundHook hook) { slotSoundHook_ = std::move(hook); }
    void setOwnerRemovedHook(OwnerRemovedHook hook) { ownerRemovedHook_ = std::move(hook); }
    void setCommandHook(CommandHook hook) { commandHook_ = std::move(hook); }
    bool hasSlotSoundHook() const { return bool(slotSoundHook_); }

    /// Off: no command starts anything but fades (33, 34) and the hooked types.
    void setEnabled(bool on) { enabled_ = on; }
    bool enabled() const { return enabled_; }
    /// Whether the camera is under water (the emitters' medium rule).
    void setUnderwater(bool on) { underwater_ = on; }
    bool underwater() const { return underwater_; }

    /// Runs one command; autoOnly refuses definitions not marked for
    /// automatic start. True when an instance was started or a fade set.
    bool runCommand(const FxPtr& fx, const Command& command, const glm::mat4& at, int owner, bool autoOnly,
                    Bones bones = {});
    /// Starts the object's automatic effects (withEffects false: only its
    /// slot sounds); the number of effects started.
    int startObject(const FxPtr& fx, const glm::mat4& at, int owner, bool withEffects);
    /// Runs the events of a list matching a trigger and a sub-channel.
    void runObjectEvents(const FxPtr& fx, const std::vector<Event>& events, const glm::mat4& at, int owner,
                         int trigger, unsigned sub, Bones bones = {});
    /// Runs the object's own events with `mark` whose sub-channel is 0 or
    /// `sub`: commands at once, placements through the event hook; no mark
    /// rules and no slot-sound fallback (the weather's events).
    void runMarkedEvents(const FxPtr& fx, char mark, const glm::mat4& at, int owner, uint8_t sub);
    /// Runs the events whose time (30 Hz frames) lies in [from, to).
    void runTimedEvents(const FxPtr& fx, const std::vector<Event>& events, const glm::mat4& at, int owner,
                        unsigned sub, float from, float to, Bones bones = {});
    /// Runs the frame-0 events now and keeps the list running as owner -1;
    /// `events` must lie inside fx.
    void startSequence(FxPtr fx, const std::vector<Event>& events, const glm::mat4& at, unsigned sub,
                       glm::vec3 anchor, bool anchorValid);
    /// Hands one sound slot to the slot sound hook.
    void emitSlotSound(const ObjectFx& fx, unsigned slot, const glm::mat4& at, int owner, unsigned sub,
                       Bones bones = {});
    /// Stops an owner's glows, lights, screen filters, trails and bolts
    /// (stopId -1: all of them), gently or at once.
    void stopEffects(int owner, int stopId, bool immediately);
    /// Starts or retargets the owner's fade (from < 0 keeps the current value).
    void setFade(int owner, int frames, float from, float to);
    /// The owner's pose until the end of the next tick.
    void setOwnerPose(int owner, const glm::mat4& world, Bones bones = {});
    /// Finishes the owner's emitters, stops its effects gently, drops its fade.
    void removeOwner(int owner);
    /// Whether the owner has an effect that would not end on its own.
    bool hasLiveEffects(int owner) const;
    /// Adds `delta` to both points of the owner's emitters.
    void moveOwner(int owner, glm::vec3 delta);
    /// One world tick; `listener` is the camera position.
    void tick(glm::vec3 listener);
    /// One record per light instance, in list order.
    void collectLights(std::vector<FxLight>& out) const;

    /// The world matrix of a segment of the owner at `at`.
    glm::mat4 attachMatrix(const ObjectFx& fx, int segment, const glm::mat4& at, Bones bones) const;

    /// Starts of each kind (after the command's own checks); true when an
    /// instance was appended.
    bool startEmitter(const FxPtr& fx, size_t index, int segment, int segment2, const glm::mat4& at, int owner,
                      bool autoOnly, Bones bones);
    bool startGlow(const FxPtr& fx, size_t index, int segment, const glm::mat4& at, int owner, bool autoOnly,
                   Bones bones);
    bool startLight(const FxPtr& fx, size_t index, int segment, const glm::mat4& at, int owner, bool autoOnly,
                    Bones bones);
    bool startFilter(const FxPtr& fx, size_t index, const glm::mat4& at, int owner, bool autoOnly);
    bool startTrail(const FxPtr& fx, size_t index, int segmentA, int segmentB, const glm::mat4& at, int owner,
                    bool autoOnly, Bones bones);
    bool startBolt(const FxPtr& fx, size_t index, int segmentA, int segmentB, const glm::mat4& at, int owner,
                   bool autoOnly, Bones bones);

    /// Draw lists for one frame: particles, glows, trail quads and bolts as
    /// quads sorted far to near and batched by texture, blend and shading.
    /// Clears both lists first; changes nothing in the runtime.
    void buildSprites(const render::Camera& camera, std::vector<render::ParticleVertex>& vertices,
                      std::vector<render::ParticleBatch>& batches) const;
    /// Blends the running screen filters and the weighted extras into `out`
    /// and, when `accumulator` is given, sums their shade contributions.
    /// `visible` (may be empty) tells whether a world point can be seen.
    void composeScreenFilter(glm::vec3 eye, glm::vec3 focus, render::ScreenFilter& out,
                             const glm::mat4* viewProjection, const std::function<bool(glm::vec3)>& visible,
                             std::span<const WeightedFilter> extras, FilterAccumulator* accumulator);

    // Read access for the frame builder and the screen-filter composition.
    const std::vector<Emitter>& emitters() const { return emitters_; }
    const std::vector<Particle>& particles() const { return particles_; }
    const std::vector<Sequence>& sequences() const { return sequences_; }
    const std::vector<Glow>& glows() const { return glows_; }
    const std::vector<LightInstance>& lights() const { return lights_; }
    const std::vector<FilterInstance>& filters() const { return filters_; }
    const std::vector<Trail>& trails() const { return trails_; }
    const std::vector<TrailSegment>& trailSegments() const { return trailSegments_; }
    const std::vector<Bolt>& bolts() const { return bolts_; }
    const std::unordered_map<int, Fade>& fades() const { return fades_; }
    const std::unordered_map<int, OwnerPose>& poses() const { return poses_; }
    /// The random generator's state (seeded 12345).
    uint32_t randomState() const { return random_; }

private:
    // Random draws: each advances x to x * 1103515245 + 12345.
    uint32_t draw15();
    float drawUniform();
    float drawSigned();
    uint32_t pick(uint32_t n);

    bool runAlias(const FxPtr& fx, const Command& command, const glm::mat4& at, int owner, bool autoOnly,
                  Bones bones);
    bool fadeByDefinition(const ObjectFx& fx, size_t index, int owner);
    void runEvent(const FxPtr& fx, const Event& event, const glm::mat4& at, int owner, unsigned sub, Bones bones);
    void tickFades();
    void tickSequences();
    void moveParticles();
    void tickEmitters(glm::vec3 listener);
    void tickEmitter(Emitter& emitter, glm::vec3 listener);
    void updateEmitterAttachment(Emitter& emitter, const glm::mat4& world, Bones bones) const;
    void spawnParticle(Emitter& emitter);
    void removeExpiredParticles();
    void removeFinishedEmitters();
    void tickGlows();
    void tickLights();
    void tickFilters();
    void tickTrailSegments();
    void tickTrails();
    void tickBolts();
    glm::vec3 boltPoint(const Bolt& bolt, int segment, glm::vec3 offset, glm::vec3 jitter, const glm::mat4& at,
                        Bones bones) const;

    EventHook eventHook_;
    SlotSoundHook slotSoundHook_;
    OwnerRemovedHook ownerRemovedHook_;
    CommandHook commandHook_;
    bool enabled_ = true;
    bool underwater_ = false;
    uint32_t random_ = 12345;
    uint32_t nextId_ = 1;
    std::vector<Emitter> emitters_;
    std::vector<Particle> particles_;
    std::vector<Sequence> sequences_;
    std::vector<Glow> glows_;
    std::vector<LightInstance> lights_;
    std::vector<FilterInstance> filters_;
    std::vector<Trail> trails_;
    std::vector<TrailSegment> trailSegments_;
    std::vector<Bolt> bolts_;
    std::unordered_map<int, OwnerPose> poses_;
    std::unordered_map<int, Fade> fades_;
    glm::vec3 anchor_{0.0f};
    bool anchorValid_ = false;
};

} // namespace qz::fx
