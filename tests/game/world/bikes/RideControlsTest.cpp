// The ride tick apart from the World: steering against its formula in
// double precision, the stunt machine and the controls handed to the
// physics vehicle as tables of inputs, launches and the reverse timer, and
// the rider's clip.

#include "game/world/bikes/BikeFixture.h"
#include "game/world/bikes/RideControls.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

namespace qz::game {
namespace {

constexpr float kDt = 1.0f / 60.0f;

Bike rolling(float speed, BikeStunt stunt = BikeStunt::None, float stuntTime = 0.0f) {
    Bike b;
    b.speed = speed;
    b.stunt = stunt;
    b.stuntTime = stuntTime;
    return b;
}

TEST(RideSteering, RangeAndRateFadeWithSpeed) {
    const BikeDescription d = test::rideDescription();
    for (const double s : {0.0, 900.0, 1000.0, 3000.0, 5000.0, -3000.0}) {
        for (const double x : {1.0, -0.4}) {
            Bike b = rolling(float(s));
            b.steer = 0.05f;
            rideStep(b, d, {float(x), 0.0f, false}, kDt);
            const double fade = 0.2 * 5000.0;
            const double u = std::clamp((std::fabs(s) - fade) / std::max(1.0, 5000.0 - fade), 0.0, 1.0);
            const double range = 0.5 * (1 - u) + 0.1 * u;
            const double rate = (2.0 * (1 - u) + 1.0 * u) * double(kDt);
            const double steer = 0.05 + std::clamp(-x * range - 0.05, -rate, rate);
            EXPECT_NEAR(b.steer, steer, 1e-6) << s << " " << x;
            EXPECT_NEAR(b.controls.steer, -steer / 0.5, 1e-5) << s << " " << x; // over the slow range, always
            // On the ground the lean follows the steering, full from half the top speed.
            const double frac = std::clamp(steer / range, -1.0, 1.0);
            EXPECT_NEAR(b.controls.leanTarget, 0.4 * frac * std::min(1.0, std::fabs(s) / 2500.0), 1e-5) << s << " " << x;
        }
    }
}

TEST(RideStunts, ChosenFromTheOldStunt) {
    struct Case {
        const char* what;
        BikeStunt old;
        float speed;
        float x, y;
        bool jump;
        BikeStunt next;
        bool donuts = true;
    };
    using S = BikeStunt;
    const Case cases[] = {
        {"throttle and brake, straight: burnout", S::None, 0, 0, 1, true, S::Burnout},
        {"the same without donuts: only a charge", S::None, 0, 0, 1, true, S::None, false},
        {"hard steer at standstill: donut", S::None, 100, 1, 1, true, S::Donut},
        {"hard steer at speed: powerslide", S::None, 2000, -1, 1, true, S::Powerslide},
        {"hard steer between: nothing", S::None, 1000, -1, 1, true, S::None},
        {"pulling back and steering at speed: powerslide", S::None, 2000, 1, -0.5f, false, S::Powerslide},
        {"brake button and steering without throttle", S::None, 2000, 1, 0, true, S::Powerslide},
        {"soft steer does not enter", S::None, 2000, 0.4f, -1, false, S::None},
        {"burnout kept", S::Burnout, 0, 0, 1, true, S::Burnout},
        {"burnout turns into a donut", S::Burnout, 0, 1, 1, true, S::Donut},
        {"burnout ends with the brake released", S::Burnout, 0, 0, 1, false, S::None},
        {"powerslide kept down to walking pace", S::Powerslide, 250, 0.2f, 0, true, S::Powerslide},
        {"powerslide ends below walking pace", S::Powerslide, 249, 0.2f, 0, true, S::None},
        {"pulling back at walking pace is no brake intent", S::Powerslide, 250, 0.2f, -1, false, S::None},
        {"powerslide ends with the stick centred", S::Powerslide, 2000, 0, -1, false, S::None},
        {"powerslide slowed into a donut", S::Powerslide, 1000, 1, 1, true, S::Donut},
        {"donut kept", S::Donut, 50, -1, 1, true, S::Donut},
        {"donut ends with the steer", S::Donut, 50, 0.3f, 1, true, S::None},
    };
    for (const Case& c : cases) {
        BikeDescription d = test::rideDescription();
        d.stuntFlags = c.donuts ? 1 : 0;
        Bike b = rolling(c.speed, c.old, 0.5f);
        rideStep(b, d, {c.x, c.y, c.jump}, kDt);
        EXPECT_EQ(b.stunt, c.next) << c.what;
        EXPECT_FLOAT_EQ(b.stuntTime, c.next == c.old ? 0.5f + kDt : 0.0f) << c.what;
        Bike air = rolling(c.speed, c.old, 0.5f);
        air.airborne = true;
        rideStep(air, d, {c.x, c.y, c.jump}, kDt);
        EXPECT_EQ(air.stunt, S::None) << c.what << " (in the air)";
    }
}

TEST(RideControls, OneCasePerInput) {
    struct Case {
        const char* what;
        Bike bike;
        RideInput in;
        physics::VehicleDrive want;
        float brakeTime; ///< after the tick
    };
    const auto drive = [](auto edit) {
        physics::VehicleDrive c = idleBikeControls();
        edit(c);
        return c;
    };
    Bike braking = rolling(2000);
    braking.brakeTime = 0.25f - kDt; // half way up the 0.5 s ramp after this tick
    Bike reversing = rolling(100);
    reversing.reverseTime = 0.5f;
    Bike charged = rolling(100);
    charged.launchCharge = 0.5f;
    charged.launchTime = 0.1f;
    charged.launchRpm = 6500.0f;
    const Case cases[] = {
        {"burnout: the hand brake ramps over the stunt", rolling(0, BikeStunt::Burnout, 0.1f), {0, 1, true},
         drive([](auto& c) { c.handBrake = (0.1f + kDt) / 0.25f; }), 0.0f},
        {"donut", rolling(0, BikeStunt::Donut, 0.2f), {-1, 1, true}, drive([](auto& c) {
             c.handBrake = std::min(1.0f, (0.2f + kDt) / 0.25f);
             c.leanTarget = 0.2f;
             c.maxYawRate = 2.5f;
             c.forceWheel = 1;
             c.pinWheel = 0;
             c.wheelForce = {-400.0f * (0.2f + kDt) / 0.5f, 0, 0};
         }), 0.0f},
        {"powerslide in its hold: the full push", rolling(3000, BikeStunt::Powerslide, 0.3f), {1, 1, true},
         drive([](auto& c) {
             c.brake = (0.3f + kDt) / 0.5f;
             c.leanTarget = -0.3f;
             c.maxYawRate = 2.5f;
             c.forceWheel = 1;
             c.wheelForce = {100.0f, 200.0f, 300.0f};
         }), 0.0f},
        {"brake button alone: the hand brake", rolling(900), {0, 0, true},
         drive([](auto& c) { c.handBrake = kDt / 0.25f; }), kDt},
        {"pulling back at speed brakes", braking, {0, -1, false}, drive([](auto& c) { c.brake = 0.5f; }), 0.25f},
        {"pulling back at walking pace past the delay reverses", reversing, {0, -0.5f, false},
         drive([](auto& c) {
             c.throttle = 0.5f;
             c.reverse = true;
         }), 0.0f},
        {"rolling backwards reverses at once", rolling(-300), {0, -1, false}, drive([](auto& c) {
             c.throttle = 1.0f;
             c.reverse = true;
         }), 0.0f},
        {"throttle while rolling backwards brakes", rolling(-300), {0, 1, false},
         drive([](auto& c) { c.brake = kDt / 0.5f; }), kDt},
        {"throttle", rolling(600), {0, 0.75f, false}, drive([](auto& c) { c.throttle = 0.75f; }), 0.0f},
        {"throttle during a launch", charged, {0, 1, false}, drive([](auto& c) {
             c.throttle = 1.0f;
             c.torqueScale = 0.5f * 2.0f;
             c.rpmOverride = 6500.0f;
         }), 0.0f},
        {"no input at walking pace holds", rolling(100), {0, 0, false},
         drive([](auto& c) { c.brake = kDt / 0.5f; }), kDt},
        {"no input at speed coasts", rolling(900), {0, 0, false}, idleBikeControls(), 0.0f},
    };
    for (const Case& c : cases) {
        Bike b = c.bike;
        rideStep(b, test::rideDescription(), c.in, kDt);
        const physics::VehicleDrive& got = b.controls;
        EXPECT_NEAR(got.throttle, c.want.throttle, 1e-6) << c.what;
        EXPECT_NEAR(got.brake, c.want.brake, 1e-5) << c.what;
        EXPECT_NEAR(got.handBrake, c.want.handBrake, 1e-5) << c.what;
        EXPECT_EQ(got.reverse, c.want.reverse) << c.what;
        EXPECT_NEAR(got.maxYawRate, c.want.maxYawRate, 1e-6) << c.what;
        EXPECT_EQ(got.forceWheel, c.want.forceWheel) << c.what;
        EXPECT_EQ(got.pinWheel, c.want.pinWheel) << c.what;
        EXPECT_NEAR(got.wheelForce.x, c.want.wheelForce.x, 1e-3) << c.what;
        EXPECT_NEAR(got.wheelForce.y, c.want.wheelForce.y, 1e-3) << c.what;
        EXPECT_NEAR(got.wheelForce.z, c.want.wheelForce.z, 1e-3) << c.what;
        EXPECT_NEAR(got.rpmOverride, c.want.rpmOverride, 1e-3) << c.what;
        EXPECT_NEAR(got.torqueScale, c.want.torqueScale, 1e-6) << c.what;
        if (b.stunt != BikeStunt::None) {
            EXPECT_NEAR(got.leanTarget, c.want.leanTarget, 1e-6) << c.what;
        }
        EXPECT_NEAR(b.brakeTime, c.brakeTime, 1e-6) << c.what;
        EXPECT_EQ(b.throttle, got.throttle) << c.what;
    }
}

TEST(RideControls, InTheAirOnlyTheAirControlsSteer) {
    Bike b = rolling(2500);
    b.airborne = true;
    b.steer = -0.2f;
    rideStep(b, test::rideDescription(), {0.0f, 1.0f, false}, kDt);
    // At 2500 the steering range has faded by u = (2500 - 1000) / 4000.
    const float u = 0.375f;
    const float frac = b.steer / (0.5f * (1.0f - u) + 0.1f * u);
    EXPECT_EQ(b.controls.leanTarget, 0.0f);
    EXPECT_NEAR(b.controls.yawTorque, 3.0f * frac * 0.5f, 1e-5);
    EXPECT_NEAR(b.controls.sideForce, 5.0f * frac * 0.5f, 1e-5);
    EXPECT_EQ(b.controls.throttle, 1.0f);
}

TEST(RideLaunch, ChargeReleaseAndDrop) {
    const BikeDescription d = test::rideDescription();
    Bike b = rolling(0);
    // Charging: 30 ticks of throttle with the brake button, straight ahead
    // (a burnout, which keeps the charge while the button is held).
    for (int i = 0; i < 30; ++i) rideStep(b, d, {0.0f, 1.0f, true}, kDt);
    EXPECT_NEAR(b.launchCharge, 0.5f, 1e-5);
    EXPECT_NEAR(b.launchRpm, 6500.0f, 0.5f);
    EXPECT_EQ(b.launchTime, -1.0f);
    // Released on the ground: the launch runs with the charge's boost.
    rideStep(b, d, {0.0f, 1.0f, false}, kDt);
    EXPECT_NEAR(b.launchTime, kDt, 1e-6);
    EXPECT_NEAR(b.controls.torqueScale, 0.5f * 2.0f, 1e-5);
    EXPECT_NEAR(b.controls.rpmOverride, b.launchRpm, 1e-3);
    for (int i = 0; i < 60; ++i) rideStep(b, d, {0.0f, 1.0f, false}, kDt);
    EXPECT_EQ(b.launchTime, -1.0f); // over at its duration
    EXPECT_EQ(b.controls.torqueScale, 1.0f);

    // Without donuts the button only charges, with the hand brake ramping in.
    BikeDescription noDonuts = d;
    noDonuts.stuntFlags = 0;
    Bike c = rolling(0);
    for (int i = 0; i < 6; ++i) rideStep(c, noDonuts, {0.0f, 1.0f, true}, kDt);
    EXPECT_EQ(c.stunt, BikeStunt::None);
    EXPECT_NEAR(c.launchCharge, 6 * kDt, 1e-5);
    EXPECT_NEAR(c.controls.handBrake, 6 * kDt / 0.25f, 1e-5);

    // Released in the air, the charge is lost.
    c.airborne = true;
    rideStep(c, noDonuts, {0.0f, 1.0f, false}, kDt);
    EXPECT_EQ(c.launchCharge, 0.0f);
    EXPECT_EQ(c.launchTime, -1.0f);
}

TEST(RideReverse, BrakesForTheDelayThenReverses) {
    const BikeDescription d = test::rideDescription();
    Bike b = rolling(0);
    int braked = 0;
    while (!b.controls.reverse && braked < 100) {
        rideStep(b, d, {0.0f, -1.0f, false}, kDt);
        if (!b.controls.reverse) {
            EXPECT_GT(b.controls.brake, 0.0f);
            ++braked;
        }
    }
    // 0.5 s of braking, then the reverse drive (the timer's float sum may
    // pass the delay one tick early).
    EXPECT_NEAR(braked, 30, 1);
    EXPECT_EQ(b.controls.throttle, 1.0f);
    b.speed = 300.0f; // rolling at more than walking pace clears the timer
    rideStep(b, d, {0.0f, 0.0f, false}, kDt);
    EXPECT_EQ(b.reverseTime, 0.0f);
}

TEST(RiderClip, FirstMatchingRule) {
    struct Case {
        const char* what;
        Bike bike;
        RideInput in;
        const char* clip;
    };
    Bike takeOff = rolling(2000);
    takeOff.airborne = true;
    takeOff.airTime = 0.1f;
    Bike flying = takeOff;
    flying.airTime = 0.5f;
    Bike landed = rolling(2000);
    landed.landTime = 0.3f;
    Bike donut = rolling(0, BikeStunt::Donut);
    donut.stuntDir = 1;
    const Case cases[] = {
        {"take-off", takeOff, {1, 0, false}, "motorcycle:motorcycle_jump"},
        {"tilting in the air", flying, {-1, 0, false}, "motorcycle:motorcycle_air_tilt_left"},
        {"in the air", flying, {0.2f, 0, false}, "motorcycle:motorcycle_jump_inair"},
        {"landing", landed, {0, 1, false}, "motorcycle:motorcycle_jump_land"},
        {"donut to the left", donut, {1, 1, true}, "motorcycle:motorcycle_donut_left"},
        {"hard brake", rolling(400), {0, 0, true}, "motorcycle:motorcycle_hard_brake"},
        {"reversing", rolling(-100), {0.5f, -1, false}, "motorcycle:motorcycle_reverse_right"},
        {"standing", rolling(30), {0, 0, false}, "motorcycle:motorcycle_idle_foot_down"},
        {"braking", rolling(400), {0, -1, false}, "motorcycle:motorcycle_braking"},
        {"leaning", rolling(400), {-0.8f, 0.5f, false}, "motorcycle:motorcycle_lean_left"},
        {"accelerating", rolling(1000), {0, 1, false}, "motorcycle:motorcycle_accelerate_loop"},
        {"fast", rolling(3500), {0, 0, false}, "motorcycle:motorcycle_ride_fast"},
        {"slow", rolling(2000), {0, 0, false}, "motorcycle:motorcycle_ride_slow"},
    };
    for (const Case& c : cases) EXPECT_EQ(riderClip(c.bike, test::rideDescription(), c.in), c.clip) << c.what;
    EXPECT_FALSE(riderClipLoops("motorcycle:motorcycle_jump_land"));
    EXPECT_TRUE(riderClipLoops("motorcycle:motorcycle_ride_slow"));
}

} // namespace
} // namespace qz::game
