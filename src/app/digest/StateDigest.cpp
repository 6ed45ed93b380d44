#include "app/digest/StateDigest.h"

#include "game/world/World.h"
#include "game/world/combat/ShotStep.h"

#include <bit>
#include <cstdio>
#include <cstring>

namespace qz::app {

void StateHasher::u32(uint32_t v) {
    for (int i = 0; i < 4; ++i) byte(uint8_t(v >> (8 * i)));
}

void StateHasher::f32(float v) { u32(std::bit_cast<uint32_t>(v)); }

void StateHasher::f64(double v) { word(std::bit_cast<uint64_t>(v)); }

void StateHasher::vec3(const glm::vec3& v) {
    uint64_t xy = 0;
    std::memcpy(&xy, &v.x, 8);
    word(xy);
    f32(v.z);
}

void StateHasher::block16(const void* bytes) {
    uint64_t w[2];
    std::memcpy(w, bytes, 16);
    word(w[0]);
    word(w[1]);
}

void StateHasher::mat4(const glm::mat4& m) {
    const auto* bytes = reinterpret_cast<const unsigned char*>(&m[0][0]);
    for (int i = 0; i < 8; ++i) {
        uint64_t w = 0;
        std::memcpy(&w, bytes + 8 * i, 8);
        word(w);
    }
}

void StateHasher::bytes(std::span<const uint8_t> data) {
    size_t i = 0;
    for (; i + 8 <= data.size(); i += 8) {
        uint64_t w = 0;
        std::memcpy(&w, data.data() + i, 8);
        word(w);
    }
    for (; i < data.size(); ++i) byte(data[i]);
    word(uint64_t(data.size()));
}

void StateHasher::string(std::string_view text) {
    bytes({reinterpret_cast<const uint8_t*>(text.data()), text.size()});
}

namespace {

class Parts {
public:
    StateHasher add(std::string name) {
        parts_.push_back({std::move(name), kStateSeed});
        return StateHasher(parts_.back().hash);
    }
    std::vector<StatePart> take() { return std::move(parts_); }

private:
    std::vector<StatePart> parts_;
};

void button(StateHasher& h, const game::ButtonState& b) {
    h.flag(b.down);
    h.flag(b.changed);
    h.f32(b.heldTime);
    h.f32(b.buffer);
}

void vec2(StateHasher& h, const glm::vec2& v) {
    h.f32(v.x);
    h.f32(v.y);
}

void beam(StateHasher& h, const game::BeamBalance& b) {
    h.f32(b.unbalanceFrames);
    h.flag(b.balancing);
    for (float v : {b.graceFrames, b.leanFrames, b.centredFrames, b.driftFrames, b.fullLeanFrames, b.totalFrames,
                    b.lastReversal, b.reversalPeriod, b.lastStickAngle, b.stickAngle, b.lean, b.leanDrive})
        h.f32(v);
    h.u8(b.leanSide);
    h.u8(b.rotationSide);
    h.flag(b.willFall);
}

// The whole movement record, member by member in its order, then health and air.
void player(Parts& parts, const game::World& world) {
    // The hasher refers into the part list: finish one part before the next.
    StateHasher h = parts.add("player");
    const game::PlayerState& s = world.player().current;
    h.u64(world.ticks());
    h.i32(s.state);
    h.vec3(s.position);
    h.f32(s.yaw);
    h.vec3(s.velocity);
    h.string(s.clip);
    h.f64(s.clipTime);
    h.f32(s.clipSpeed);
    h.flag(s.clipLoop);
    h.string(s.blendClip);
    h.f32(s.blendWeight);
    h.flag(s.clipMirror);
    h.u8(s.hurdleKind);
    h.f32(s.hurdleWeight);
    h.flag(s.hurdleAlt);
    h.flag(s.hurdleDrift);
    vec2(h, s.hurdleDriftXY);
    vec2(h, s.hurdleContact);
    h.f32(s.hurdleTopZ);
    vec2(h, s.hurdleNormal);
    h.f32(s.hurdleTargetZ);
    h.i32(s.hurdleLedge.markup);
    h.i32(s.hurdleLedge.segment);
    h.f32(s.hurdleLedge.param);
    h.f32(s.hurdleLedge.side);
    h.i32(s.attachMarkup);
    h.i32(s.attachSegment);
    h.f32(s.attachParam);
    h.f32(s.attachDir);
    h.flag(s.attachFlag);
    h.flag(s.runningJump);
    h.f32(s.grabCooldown);
    h.f32(s.badAttachTime);
    h.i32(s.waterIndex);
    h.f32(s.bodyPitch);
    h.f32(s.bodyRoll);
    h.f32(s.flightTime);
    h.f32(s.fallStartZ);
    h.f32(s.fallDrop);
    h.i32(s.climbMarkup);
    h.u8(s.climbPose);
    h.flag(s.moveSteered);
    h.vec3(s.attachNormal);
    h.vec3(s.moveFrom);
    h.vec3(s.moveTo);
    h.f32(s.moveFromYaw);
    h.f32(s.moveToYaw);
    h.i32(s.grappleTarget);
    h.vec3(s.grappleAnchor);
    h.f32(s.ropeLength);
    h.u8(s.grappleKind);
    h.f32(s.ropeLimit);
    h.u8(s.ropeBendCount);
    for (const glm::vec3& b : s.ropeBends) h.vec3(b);
    for (uint8_t t : s.ropeBendClearTicks) h.u8(t);
    h.f32(s.sprintTime);
    h.f32(s.runTime);
    h.flag(s.encumbered);
    button(h, s.jumpButton);
    button(h, s.interactButton);
    button(h, s.dropButton);
    button(h, s.grappleButton);
    h.i32(s.releasedPoleMarkup);
    h.f32(s.stuckTime);
    h.f32(s.landTime);
    h.f32(s.jumpPrepTime);
    h.flag(s.jumpFromBeam);
    h.f32(s.hangTime);
    h.vec3(s.takeoffPosition);
    h.f32(s.airTime);
    h.flag(s.launchAimed);
    h.u8(s.wallJumpCount);
    h.f32(s.ropeTurnTime);
    h.vec3(s.lastHangPoint);
    h.flag(s.lastHangPointValid);
    vec2(h, s.launchVelocity);
    h.f32(s.launchInput);
    beam(h, s.beamBalance);
    h.f32(world.combat().health().health);
    h.f32(world.water().air());
    // The shots' lasting effects: the combat generator and counters, the
    // gauge and the head shot, the grenades, and the health of every target
    // but the enemies (each enemy's is in its own part).
    const game::PlayerCombat& c = world.combat().state();
    h.u64(c.rng);
    h.u64(c.shotsFired);
    h.f32(c.adrenaline);
    h.flag(c.headShotReady);
    h.f32(c.headShot.time);
    h.f32(c.slowMo);
    h.f32(c.timeScale);
    h.f32(c.spread);
    h.i32(world.combat().targetKey(c.target, world.combatSaveView()));
    h.flag(c.locked);
    h.f32(c.hammer.time);
    h.u64(c.projectiles.size());
    h.u64(world.combat().hostile().size());
    h.i32(world.combat().grenades());
    for (const game::Grenade& g : world.combat().grenadeList()) {
        h.vec3(g.position);
        h.f32(g.fuse);
    }
    for (const game::Damageable* d : world.combat().damageables())
        if (!d || !world.asEnemy(d)) h.f32(d ? d->health() : 0.0f);
}

void camera(Parts& parts, const game::World& world) {
    StateHasher h = parts.add("camera");
    const game::CameraPose& c = world.cameras().camera();
    h.vec3(c.position);
    h.vec3(c.target);
    h.f32(c.yaw);
    h.f32(c.pitch);
    h.vec3(c.up);
    h.f32(c.fov);
    h.f32(world.cameras().blendOut());
    h.flag(world.cameras().splineCamera() != nullptr);
}

void bones(Parts& parts, const game::World& world) {
    StateHasher h = parts.add("bones");
    for (const glm::mat4& m : world.pose().playerBones()) h.mat4(m);
}

// The physics scene's rigid bodies of swinging objects, in list order.
void bodies(Parts& parts, const game::World& world) {
    static_assert(sizeof(physics::HingeBodyState::rotation) == 16, "a rotation is hashed as one 16-byte block");
    const std::vector<physics::HingeBodyState>& list = world.bodies().scene().hingeBodies();
    for (size_t i = 0; i < list.size(); ++i) {
        StateHasher h = parts.add("body " + std::to_string(i));
        h.vec3(list[i].position);
        h.block16(&list[i].rotation);
        h.vec3(list[i].linearVelocity);
        h.vec3(list[i].angularVelocity);
    }
}

void objects(Parts& parts, const game::World& world) {
    for (const script::Object& o : world.script().objects()) {
        StateHasher h = parts.add("object " + std::to_string(o.uid) + " " + o.name);
        h.i32(o.uid);
        h.i32(o.state);
        h.f64(o.t);
        h.vec3(o.position);
        h.vec3(o.offset);
        h.mat4(o.motion);
        h.flag(o.inside);
        h.flag(o.hidden);
        h.flag(o.dead);
        if (o.path) {
            h.f32(o.path->time);
            h.i32(o.path->direction);
            h.flag(o.path->playing);
        }
        if (o.joint) h.f32(o.joint->value);
        h.flag(o.loose);
        if (o.graph) {
            h.f32(o.graph->pendingAmount); // damage taken since the last script step
            h.i32(o.graph->state);
            h.i32(o.graph->startState);
            h.i32(o.graph->transition);
            h.i32(o.graph->clip);
            h.f64(o.graph->clipTime);
        }
    }
}

void enemies(Parts& parts, const game::World& world) {
    for (const std::unique_ptr<game::ai::Enemy>& e : world.enemies().enemies) {
        const game::ai::EnemyState& s = e->state;
        StateHasher h = parts.add("enemy " + std::to_string(e->uid));
        h.i32(e->uid);
        h.i32(s.mode);
        h.vec3(s.pos);
        h.f32(s.yaw);
        h.f64(s.clipTime);
        h.f32(s.health);
        h.string(s.clip);
        h.i32(s.ragdollPhase);
        h.u64(s.pieces.size());
        for (const glm::mat4& m : s.pieces) h.mat4(m);
        h.u64(s.ragdoll.size());
        for (const glm::mat4& m : s.ragdoll) h.mat4(m);
    }
}

/// Per uber object: its fired watches and commanded flag, per section the
/// state machine and clip fields with the root motion base, per engaged
/// joint its key, motion, limits and motor, the engaged links, and the
/// joint watches.
void ubers(Parts& parts, const game::World& world) {
    for (const auto& [uid, uber] : world.uber().states()) {
        StateHasher h = parts.add("uber " + std::to_string(uid));
        h.i32(uid);
        h.u64(uber.fired);
        h.flag(uber.commanded);
        for (const game::UberSectionState& s : uber.sections) {
            h.i32(s.state);
            h.i32(s.transition);
            h.f32(s.timer);
            h.f32(s.duration);
            h.i32(s.clip);
            h.f32(s.clipTime);
            h.f32(s.clipRate);
            h.flag(s.clipLoop);
            h.i32(s.modelOverride);
            h.mat4(s.baseMatrix);
        }
        for (const auto& [key, joint] : uber.joints) {
            h.i32(key);
            h.f32(joint.amount);
            h.f32(joint.velocity);
            h.f32(joint.lower);
            h.f32(joint.upper);
            h.f32(joint.motorSpeed);
            h.f32(joint.motorForce);
            h.flag(joint.motorOn);
            h.f32(joint.push);
        }
        for (const int link : uber.links) h.i32(link);
        for (const game::UberJointWatch& w : uber.jointWatches) {
            h.i32(w.section);
            h.i32(w.joint);
            h.i32(w.range);
            h.i32(w.kind);
            h.flag(w.inside);
        }
    }
}

/// Per object the physics step moves, its drawn transforms.
void dynamics(Parts& parts, const game::World& world) {
    for (const auto& [uid, transforms] : dynamicObjects(world.dynamicObjectsView())) {
        StateHasher h = parts.add("dynamic " + std::to_string(uid));
        h.i32(uid);
        for (const glm::mat4& m : transforms) h.mat4(m);
    }
}

void bookkeeping(Parts& parts, const game::World& world) {
    {
        StateHasher h = parts.add("held");
        h.i32(world.portables().held());
        // The melee record: the running move and the released objects.
        const game::MeleeState& m = world.combat().melee();
        h.u8(uint8_t(m.move));
        h.i32(m.target);
        h.i32(m.object);
        h.flag(m.landed);
        h.flag(m.sprint);
        h.i32(m.phase);
        h.vec3(m.vel);
        h.f32(m.timer);
        h.flag(m.swallow);
        for (const bool b : m.held) h.flag(b);
        h.u32(uint32_t(m.thrown.size()));
        for (const auto& [uid, seconds] : m.thrown) {
            h.i32(uid);
            h.f32(seconds);
        }
        h.u32(uint32_t(m.launch.size()));
        for (const auto& [uid, v] : m.launch) {
            h.i32(uid);
            h.vec3(v);
        }
        h.u32(uint32_t(m.lastPos.size()));
        for (const auto& [uid, p] : m.lastPos) {
            h.i32(uid);
            h.vec3(p);
        }
    }
    for (const int32_t uid : world.portables().stowed()) {
        StateHasher h = parts.add("stowed " + std::to_string(uid));
        h.i32(uid);
    }
    for (const auto& [uid, insertion] : world.portables().insertions()) {
        StateHasher h = parts.add("inserted " + std::to_string(uid));
        h.i32(uid);
        h.i32(insertion.receiverUid);
    }
    for (const auto& [uid, slide] : world.portables().slides()) {
        StateHasher h = parts.add("slide " + std::to_string(uid));
        h.i32(uid);
        h.f32(slide);
    }
    for (int32_t uid : world.portables().everInserted()) {
        StateHasher h = parts.add("placed " + std::to_string(uid));
        h.i32(uid);
    }
}

void water(Parts& parts, const game::World& world) {
    for (const auto& [id, m] : world.water().waterModifiers()) {
        StateHasher h = parts.add("water " + std::to_string(id));
        h.i32(id);
        h.f32(m.level);
        h.f32(m.targetLevel);
        h.f32(m.rate);
        // The two 16-bit groups as their four bytes, lowest first.
        for (int16_t w : {m.fromGroup, m.toGroup}) {
            h.byte(uint8_t(uint16_t(w)));
            h.byte(uint8_t(uint16_t(w) >> 8));
        }
        h.f32(m.speed);
        h.vec3(m.from);
        h.vec3(m.to);
    }
    for (const auto& [id, zone] : world.water().waterDamage()) {
        StateHasher h = parts.add("water damage " + std::to_string(id));
        h.i32(id);
        h.f32(zone.amount);
        h.f32(zone.remaining);
    }
}

} // namespace

std::vector<StatePart> stateParts(const game::World& world) {
    Parts parts;
    player(parts, world);
    camera(parts, world);
    bones(parts, world);
    bodies(parts, world);
    objects(parts, world);
    enemies(parts, world);
    ubers(parts, world);
    dynamics(parts, world);
    bookkeeping(parts, world);
    water(parts, world);
    return parts.take();
}

uint64_t foldStateParts(std::span<const StatePart> parts) {
    uint64_t d = kStateSeed;
    for (const StatePart& part : parts) d = (d ^ part.hash) * kStatePrime;
    return d;
}

uint64_t stateDigest(const game::World& world) { return foldStateParts(stateParts(world)); }

std::string digestText(uint64_t digest) {
    char text[17];
    std::snprintf(text, sizeof text, "%016llx", static_cast<unsigned long long>(digest));
    return text;
}

} // namespace qz::app
