// The ride tick of the ridden bike: what the rider's input asks of the
// physics vehicle, and which clip the rider plays.

#include "game/world/bikes/RideControls.h"

#include <algorithm>
#include <cmath>

namespace qz::game {
namespace {

constexpr float kMinDivisor = 0.001f;

/// `part` of the way to full over `ramp` seconds, at most 1.
float ramp(float part, float ramp) { return std::min(1.0f, part / std::max(kMinDivisor, ramp)); }

/// `v` over the top speed; 0 for a description without one.
float perTopSpeed(float v, const BikeDescription& d) { return d.topSpeed > 0.0f ? v / d.topSpeed : 0.0f; }

/// What the ride tick derives from the input and the bike's speed.
struct Intent {
    float x, y, s;  ///< right, forward, speed
    float t, p;     ///< throttle and pull, 0..1
    bool hard;      ///< a hard steer
    bool brake;     ///< the brake button, or pulling back while rolling forward
    bool donuts;    ///< the description allows donuts
    bool jump;
};

void steer(Bike& b, const BikeDescription& d, const Intent& i, float dt, float& steerFrac) {
    const float fade = d.steerFadeStart * d.topSpeed;
    const float u = std::clamp((std::fabs(i.s) - fade) / std::max(1.0f, d.topSpeed - fade), 0.0f, 1.0f);
    const float range = d.maxSteerSlow * (1.0f - u) + d.maxSteerFast * u;
    const float rate = (d.steerRateSlow * (1.0f - u) + d.steerRateFast * u) * dt;
    b.steer += std::clamp(-i.x * range - b.steer, -rate, rate);
    steerFrac = std::clamp(b.steer / std::max(kMinDivisor, range), -1.0f, 1.0f);
}

BikeStunt nextStunt(const Bike& b, const BikeDescription& d, const Intent& i) {
    const bool charging = i.t > 0.0f && i.jump;
    const auto keep = [&] {
        if (i.x != 0.0f && i.brake) return i.s >= d.slowSpeed ? BikeStunt::Powerslide : BikeStunt::None;
        return BikeStunt::None;
    };
    const auto enter = [&] {
        return i.brake && i.hard && i.s > d.powerslideMinSpeed ? BikeStunt::Powerslide : BikeStunt::None;
    };
    switch (b.stunt) {
    case BikeStunt::None:
        if (!charging || !i.donuts) return enter();
        if (!i.hard) return BikeStunt::Burnout;
        if (std::fabs(i.s) < d.slowSpeed) return BikeStunt::Donut;
        return i.s > d.powerslideMinSpeed ? BikeStunt::Powerslide : BikeStunt::None;
    case BikeStunt::Burnout:
        if (!charging || !i.donuts) return BikeStunt::None;
        return i.hard ? BikeStunt::Donut : BikeStunt::Burnout;
    case BikeStunt::Powerslide:
        if (charging && i.donuts && i.hard && i.s < d.powerslideMinSpeed) return BikeStunt::Donut;
        return keep();
    case BikeStunt::Donut:
        return charging && i.donuts && i.hard ? BikeStunt::Donut : BikeStunt::None;
    }
    return BikeStunt::None;
}

void launchAndReverse(Bike& b, const BikeDescription& d, const Intent& i, float dt) {
    if (i.t > 0.0f && i.jump) {
        if (b.launchCharge <= 0.0f) {
            b.launchRpm = std::max(d.launchRpmStart, d.maxRpm * perTopSpeed(std::fabs(i.s), d));
            b.launchTime = -1.0f;
        }
        b.launchCharge = std::min(d.launchChargeTime, b.launchCharge + dt);
        const float f = b.launchCharge / std::max(kMinDivisor, d.launchChargeTime);
        b.launchRpm = std::max(b.launchRpm, std::min(d.launchRpmEnd, (1.0f - f) * d.launchRpmStart + f * d.launchRpmEnd));
        b.reverseTime = 0.0f;
    } else if (i.t > 0.0f) {
        if (b.launchTime < 0.0f && b.launchCharge > 0.0f) {
            if (b.airborne)
                b.launchCharge = 0.0f;
            else
                b.launchTime = 0.0f;
        }
        b.reverseTime = 0.0f;
    } else {
        if (b.launchTime < 0.0f) b.launchCharge = 0.0f;
        if (i.p > 0.0f && !i.jump && std::fabs(i.s) < d.slowSpeed)
            b.reverseTime += dt;
        else if (std::fabs(i.s) >= d.slowSpeed || (b.reverseTime > d.reverseDelay && (i.p == 0.0f || i.jump)))
            b.reverseTime = 0.0f;
    }
}

/// The powerslide push's envelope over the stunt's time.
float powerslideEnvelope(const Bike& b, const BikeDescription& d) {
    const float rise = d.powerslideRiseTime, hold = d.powerslideHoldTime;
    if (b.stuntTime < rise) return b.stuntTime / rise;
    if (b.stuntTime < rise + hold) return 1.0f;
    return 1.0f - std::min(1.0f, (b.stuntTime - rise - hold) / d.powerslideFadeTime);
}

void resetLaunch(Bike& b) {
    b.launchCharge = 0.0f;
    b.launchTime = -1.0f;
}

physics::VehicleDrive controls(Bike& b, const BikeDescription& d, const Intent& i, float dt, float steerFrac) {
    physics::VehicleDrive c = idleBikeControls();
    c.steer = -b.steer / std::max(kMinDivisor, d.maxSteerSlow);
    const float dirF = float(b.stuntDir);
    const int driven = drivenBikeWheel(d);
    bool brakeRuns = false;
    bool stunt = true;
    const auto runBrake = [&] {
        brakeRuns = true;
        b.brakeTime += dt;
    };
    if (b.stunt == BikeStunt::Burnout) {
        c.handBrake = ramp(b.stuntTime, d.handBrakeRampTime);
        if (!i.jump) resetLaunch(b);
    } else if (b.stunt == BikeStunt::Powerslide) {
        const float g = powerslideEnvelope(b, d);
        c.brake = ramp(b.stuntTime, d.powerslideBrakeRampTime);
        c.leanTarget = dirF * d.powerslideLean;
        c.maxYawRate = d.stuntMaxTurnRate;
        c.forceWheel = driven;
        c.wheelForce = {-dirF * d.powerslidePush.x * g, d.powerslidePush.y * g, d.powerslidePush.z * g};
        if (!i.jump) resetLaunch(b);
    } else if (b.stunt == BikeStunt::Donut) {
        c.handBrake = ramp(b.stuntTime, d.handBrakeRampTime);
        c.leanTarget = dirF * d.donutLean;
        c.maxYawRate = d.stuntMaxTurnRate;
        c.forceWheel = driven;
        c.pinWheel = driven < 0 ? -1 : (driven == 0 ? 1 : 0);
        c.wheelForce = {-dirF * d.donutPush * ramp(b.stuntTime, d.donutPushRampTime), 0.0f, 0.0f};
        if (!i.jump) resetLaunch(b);
    } else {
        stunt = false;
        const float slow = d.slowSpeed;
        if (i.jump) {
            runBrake();
            c.handBrake = ramp(b.brakeTime, d.handBrakeRampTime);
            // Throttle with the brake button charges a launch (see
            // launchAndReverse): only a plain hand brake drops it.
            if (i.t <= 0.0f) resetLaunch(b);
        } else if (i.p > 0.0f && (i.s <= -slow || b.reverseTime > d.reverseDelay)) {
            c.throttle = i.p;
            c.reverse = true;
            resetLaunch(b);
        } else if (i.p > 0.0f || (i.t > 0.0f && i.s <= -slow)) {
            runBrake();
            c.brake = (i.t + i.p) * ramp(b.brakeTime, d.brakeRampTime);
            resetLaunch(b);
        } else if (i.t > 0.0f) {
            c.throttle = i.t;
            if (b.launchTime >= 0.0f && b.launchTime < d.launchDuration) {
                b.launchTime += dt;
                c.torqueScale = ramp(b.launchCharge, d.launchChargeTime) * d.launchBoost;
                c.rpmOverride = b.launchRpm;
            } else if (b.launchTime >= d.launchDuration) {
                resetLaunch(b);
            }
        } else if (std::fabs(i.s) < slow) {
            runBrake();
            c.brake = ramp(b.brakeTime, d.brakeRampTime);
            resetLaunch(b);
        } else {
            resetLaunch(b);
        }
    }
    if (!brakeRuns) b.brakeTime = 0.0f;
    if (b.airborne) {
        physics::VehicleDrive air = idleBikeControls();
        air.steer = c.steer;
        air.throttle = c.throttle;
        air.reverse = c.reverse;
        air.brake = c.brake;
        air.handBrake = c.handBrake;
        air.rpmOverride = c.rpmOverride;
        air.torqueScale = c.torqueScale;
        const float q = steerFrac * perTopSpeed(i.s, d);
        air.yawTorque = d.airControl1 * q;
        air.sideForce = d.airControl2 * q;
        return air;
    }
    if (!stunt)
        c.leanTarget = d.rideLean * steerFrac *
                       std::min(1.0f, std::fabs(i.s) / std::max(1.0f, d.rideLeanSpeed * d.topSpeed));
    return c;
}

} // namespace

int drivenBikeWheel(const BikeDescription& d) {
    for (size_t k = 0; k < d.wheels.size(); ++k)
        if ((d.wheels[k].flags & 1) == 0) return int(k);
    return -1;
}

void rideStep(Bike& b, const BikeDescription& d, const RideInput& in, float dt) {
    if (b.airTime >= 0.0f) b.airTime += dt;
    if (b.landTime >= 0.0f) b.landTime += dt;
    const float s = b.speed;
    const Intent i{in.right,
                   in.forward,
                   s,
                   std::max(in.forward, 0.0f),
                   std::max(-in.forward, 0.0f),
                   std::fabs(in.right) > 0.5f,
                   in.jump || (in.forward < 0.0f && s > d.slowSpeed),
                   (d.stuntFlags & 1) != 0,
                   in.jump};
    float steerFrac = 0.0f;
    steer(b, d, i, dt, steerFrac);

    BikeStunt next = nextStunt(b, d, i);
    if (b.airborne) next = BikeStunt::None;
    b.stuntTime = next != b.stunt ? 0.0f : b.stuntTime + dt;
    b.stunt = next;
    if (i.hard) b.stuntDir = i.x < 0.0f ? 1 : -1;

    launchAndReverse(b, d, i, dt);
    b.controls = controls(b, d, i, dt, steerFrac);
    b.throttle = b.controls.throttle;
}

std::string_view riderClip(const Bike& b, const BikeDescription& d, const RideInput& in) {
    const float x = in.right, y = in.forward, s = b.speed;
    const bool left = x < 0.0f;
    const bool stuntLeft = b.stuntDir > 0;
    if (b.airborne) {
        if (b.airTime >= 0.0f && b.airTime < 0.4f) return "motorcycle:motorcycle_jump";
        if (std::fabs(x) > 0.5f)
            return left ? "motorcycle:motorcycle_air_tilt_left" : "motorcycle:motorcycle_air_tilt_right";
        return "motorcycle:motorcycle_jump_inair";
    }
    if (b.landTime >= 0.0f && b.landTime < 0.6f) return "motorcycle:motorcycle_jump_land";
    switch (b.stunt) {
    case BikeStunt::Donut: return stuntLeft ? "motorcycle:motorcycle_donut_left" : "motorcycle:motorcycle_donut_right";
    case BikeStunt::Powerslide:
        return stuntLeft ? "motorcycle:motorcycle_power_skid_left" : "motorcycle:motorcycle_power_skid_right";
    case BikeStunt::Burnout: return "motorcycle:motorcycle_accelerate_loop";
    case BikeStunt::None: break;
    }
    if (in.jump && s > 300.0f) return "motorcycle:motorcycle_hard_brake";
    if (s < -60.0f) return left ? "motorcycle:motorcycle_reverse_left" : "motorcycle:motorcycle_reverse_right";
    if (s < 60.0f && y <= 0.0f) return "motorcycle:motorcycle_idle_foot_down";
    if (!in.jump && y < 0.0f && s > 300.0f) return "motorcycle:motorcycle_braking";
    if (!in.jump && y >= 0.0f && std::fabs(x) > 0.5f && s > 300.0f)
        return left ? "motorcycle:motorcycle_lean_left" : "motorcycle:motorcycle_lean_right";
    if (y > 0.0f && s < 0.3f * d.topSpeed) return "motorcycle:motorcycle_accelerate_loop";
    if (s > 0.6f * d.topSpeed) return "motorcycle:motorcycle_ride_fast";
    return "motorcycle:motorcycle_ride_slow";
}

bool riderClipLoops(std::string_view clip) {
    return clip != "motorcycle:motorcycle_jump" && clip != "motorcycle:motorcycle_jump_land";
}

} // namespace qz::game
