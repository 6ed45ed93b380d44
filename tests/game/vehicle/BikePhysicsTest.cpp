#include "game/vehicle/BikeDescription.h"

#include "support/physics/BikeVehicle.h"
#include "support/archive/ErrorText.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

namespace qz::game {
namespace {

using testkit::BikeVehicleRecord;
using testkit::BikeWheelRecord;

testkit::PhysicsSphereRecord sphere(uint16_t id, uint16_t radius, std::array<int16_t, 3> at, uint16_t mass,
                                    uint8_t subKind = 0) {
    testkit::PhysicsSphereRecord s;
    s.attributes[0] = subKind;
    s.param = id;
    s.radius = radius;
    s.position = at;
    s.mass = mass;
    return s;
}

/// A two-segment bike: segment 1 sits 10 units above segment 0 and carries
/// the markers; segment 0 has the wheel spheres (ids 1 and 2), a sub-kind 2
/// sphere with id 1 before them and a body sphere (id 9).
testkit::PhysicsModelRecord bikeModel() {
    testkit::PhysicsModelRecord model;
    testkit::PhysicsSegmentRecord frame;
    frame.spheres = {sphere(1, 5, {0, 0, 0}, 7, 2), sphere(1, 40, {0, -200, 40}, 11), sphere(2, 50, {3, 250, 50}, 13),
                     sphere(9, 20, {0, 0, 80}, 300)};
    testkit::PhysicsSegmentRecord top;
    top.parent = 0;
    top.offset = {0, 0, 10};
    testkit::PhysicsMarkerRecord front, rear;
    front.id = 21;
    front.position = {0, 0, 30};
    rear.id = 22;
    rear.position = {0, 0, 45};
    top.markers = {front, rear};
    model.segments = {frame, top};
    return model;
}

BikeVehicleRecord bikeRecord() {
    BikeVehicleRecord v;
    v.tuning = {{0x00, 40.0f},     {0x04, 2.0f},    {0x10, 30.0f},   {0x40, 42.5f},   {0x54, 6.0f},
                {0x6C, 4.0f},      {0x74, 15.0f},   {0x78, 1000.0f}, {0x7C, 10000.0f}, {0x80, 18000.0f},
                {0x90, 30.0f},     {0x94, 20.0f},   {0x98, 20.0f},   {0xA4, 1.8f},    {0xA8, 0.35f},
                {0x28, 0.7f},      {0xBC, 20.0f},   {0xC4, -50.0f},  {0x144, 1500.0f}, {0x1D8, 100.0f},
                {0x1EC, 10.0f},    {0x1F8, 6.0f}};
    v.stuntFlags = 4;
    BikeWheelRecord front{.a = 30, .b = 1.5f, .c = 2, .d = 3, .driveShare = 0, .e = 2, .flags = 1, .sphereId = 1,
                          .markerId = 21};
    BikeWheelRecord rear{.a = 35, .b = 1.25f, .c = 4, .d = 5, .driveShare = 1, .e = 3, .flags = 0, .sphereId = 2,
                         .markerId = 22};
    v.wheels = {front, std::nullopt, rear};
    return v;
}

vrx::Drm bikeDrm(const BikeVehicleRecord& v, std::optional<testkit::PhysicsModelRecord> model = bikeModel()) {
    testkit::GameObjectFile object;
    if (model) object.physics.models = {*model};
    object.record = testkit::bikeVehicleRecord(v);
    return vrx::parseDrm(testkit::gameObjectBytes(object));
}

TEST(LoadBikePhysics, ConvertsTheTuningRecord) {
    const BikeDescription b = loadBikePhysics(bikeDrm(bikeRecord()));
    // Expected values: Python float32 arithmetic (struct.pack('f')).
    EXPECT_FLOAT_EQ(b.topSpeed, 5006.705078125f);
    EXPECT_FLOAT_EQ(b.reverseTopSpeed, 1877.5145263671875f);
    EXPECT_FLOAT_EQ(b.maxSteerSlow, 0.5235987901687622f);
    EXPECT_FLOAT_EQ(b.powerslidePush.z, -160.7142791748047f);
    EXPECT_FLOAT_EQ(b.powerslidePush.y, -321.428558f);
    EXPECT_FLOAT_EQ(b.burnoutSpinRate, 157.07965087890625f);
    EXPECT_FLOAT_EQ(b.powerslideHoldTime, 0.3333333432674408f);
    EXPECT_FLOAT_EQ(b.reverseDelay, 0.23333333432674408f);
    EXPECT_EQ(b.stuntFlags, 4);
    // Fields the file leaves at zero are read as zero, the fixed ones stay.
    EXPECT_EQ(b.launchBoost, 0.0f);
    EXPECT_EQ(b.mountRadius, 250.0f);
    EXPECT_EQ(b.ramDamagePerSpeed, 0.5f);
}

TEST(LoadBikePhysics, PlacesTheWheelsAndTakesTheirSpheresOutOfTheModel) {
    const BikeDescription b = loadBikePhysics(bikeDrm(bikeRecord()));
    ASSERT_EQ(b.wheels.size(), 2u);
    // The sub-kind 2 sphere with id 1 is not a wheel; heights come from the
    // markers on the raised segment.
    EXPECT_EQ(b.wheels[0].position, glm::vec3(0, -200, 40));
    EXPECT_EQ(b.wheels[0].radius, 40.0f);
    EXPECT_EQ(b.wheels[0].mass, 11.0f);
    EXPECT_EQ(b.wheels[1].position, glm::vec3(3, 250, 55));
    EXPECT_EQ(b.wheels[1].sphereId, 2);
    ASSERT_TRUE(b.physicsModel);
    ASSERT_EQ(b.physicsModel->primitives.size(), 2u);
    EXPECT_EQ(b.physicsModel->primitives[0].mass, 7);
    EXPECT_EQ(b.physicsModel->primitives[1].param, 9);
    EXPECT_EQ(b.vehicle.physics, b.physicsModel.get());
    // No chain of nine bones: the wheel bones keep their defaults.
    EXPECT_EQ(b.rearWheel, glm::vec3(0.0f, 256.8f, 98.8f));
}

TEST(LoadBikePhysics, DerivesTheVehicleDescription) {
    const BikeDescription b = loadBikePhysics(bikeDrm(bikeRecord()));
    const physics::VehicleDesc& v = b.vehicle;
    // Drive ratios: 2 pi / 60 x maxRpm x (drive share x radius summed).
    const double n = 0.10471976 * 18000.0 * 50.0;
    EXPECT_NEAR(v.gearRatio, n / b.topSpeed, 1e-3);
    EXPECT_NEAR(v.reverseGearRatio, n / b.reverseTopSpeed * 6.0 / 4.0, 1e-3);
    EXPECT_EQ(v.minRpm, 1000.0f);
    EXPECT_EQ(v.maxRpm, 18000.0f);
    EXPECT_EQ(v.reverseTorque, 20.0f);
    EXPECT_FLOAT_EQ(v.maxPitchRollAngle, b.maxLean);
    EXPECT_EQ(v.leanGain, kBikeVehicleConstant);

    // Torque curve: the quadratic through the three points, in exact fractions.
    const double expected[19] = {1.0, 1.0, 0.9455337690631809, 0.8954248366013072, 0.8496732026143791,
                                 0.8082788671023965, 0.7712418300653595, 0.738562091503268, 0.710239651416122,
                                 0.6862745098039216, 0.6666666666666666, 0.6514161220043573, 0.6405228758169934,
                                 0.6339869281045751, 0.6318082788671024, 0.6339869281045751, 0.6405228758169934,
                                 0.6514161220043573, 0.6666666666666666};
    EXPECT_NEAR(v.maxTorque, 30.0, 1e-4);
    ASSERT_EQ(v.torqueCurve.size(), 19u);
    for (size_t i = 0; i < 19; ++i) EXPECT_NEAR(v.torqueCurve[i], expected[i], 1e-5) << i;

    // Wheel setups map positionally; the body mass is 7 + 300 (the wheel
    // spheres removed), shared by the two wheels.
    ASSERT_EQ(v.wheels.size(), 2u);
    const double m0 = 307.0 / 2 * 900 * 40 / 78400, m1 = 307.0 / 2 * 900 * 50 / 78400;
    const physics::VehicleWheelDesc& f = v.wheels[0];
    const physics::VehicleWheelDesc& r = v.wheels[1];
    EXPECT_EQ(f.position, b.wheels[0].position);
    EXPECT_EQ(f.suspensionLength, 30.0f);
    EXPECT_EQ(f.radius, 40.0f);
    EXPECT_EQ(f.width, 0.0f);
    EXPECT_EQ(f.mass, 11.0f);
    EXPECT_FLOAT_EQ(f.springFrequency, 1.8f * 2.0f);
    EXPECT_FLOAT_EQ(f.springDamping, 0.35f);
    EXPECT_EQ(f.driveShare, 0.0f);
    EXPECT_NEAR(f.maxBrakeTorque, 2 * m0, 1e-3);
    EXPECT_NEAR(f.maxHandBrakeTorque, 3 * m0, 1e-3);
    EXPECT_FLOAT_EQ(f.maxSteerAngle, b.maxSteerSlow);
    EXPECT_FLOAT_EQ(f.forcePointFraction, 0.7f);
    EXPECT_EQ(f.friction, 1.5f);
    EXPECT_NEAR(r.maxBrakeTorque, 4 * m1, 1e-3);
    EXPECT_EQ(r.maxSteerAngle, 0.0f);
    EXPECT_EQ(r.friction, 1.25f);

    // Without stunt flag bit 2 the hand-brake torque is zero.
    BikeVehicleRecord plain = bikeRecord();
    plain.stuntFlags = 1;
    EXPECT_EQ(loadBikePhysics(bikeDrm(plain)).vehicle.wheels[0].maxHandBrakeTorque, 0.0f);
}

TEST(LoadBikePhysics, CopiesShareTheModelTheVehiclePointsAt) {
    BikeDescription copy;
    {
        const BikeDescription b = loadBikePhysics(bikeDrm(bikeRecord()));
        copy = b;
    }
    ASSERT_TRUE(copy.physicsModel);
    EXPECT_EQ(copy.vehicle.physics, copy.physicsModel.get());
    EXPECT_EQ(copy.vehicle.physics->primitives.size(), 2u);
}

TEST(LoadBikePhysics, RejectsBadData) {
    using Change = std::function<void(BikeVehicleRecord&)>;
    const std::vector<std::pair<Change, std::string>> cases = {
        {[](BikeVehicleRecord& v) { v.mark = 0xB00C; }, "motorcycle: vehicle data is not a Bike (0xB00B, type 1)"},
        {[](BikeVehicleRecord& v) { v.type = 2; }, "motorcycle: vehicle data is not a Bike (0xB00B, type 1)"},
        {[](BikeVehicleRecord& v) { v.tuningPointer = false; }, "motorcycle: no default tuning record"},
        {[](BikeVehicleRecord& v) { v.wheels[0]->sphereId = 9 + 1; }, "motorcycle: wheel sphere / marker missing"},
        {[](BikeVehicleRecord& v) { v.wheels[2]->markerId = 23; }, "motorcycle: wheel sphere / marker missing"},
        {[](BikeVehicleRecord& v) { v.wheels.clear(); }, "motorcycle: no wheels"},
        {[](BikeVehicleRecord& v) { v.tuning[0x00] = 0.0f; }, "motorcycle: topSpeed is zero"},
        {[](BikeVehicleRecord& v) { v.tuning[0x74] = 0.0f; }, "motorcycle: reverseTopSpeed is zero"},
        {[](BikeVehicleRecord& v) { v.tuning[0x6C] = 0.0f; }, "motorcycle: reverseRatioDen is zero"},
        {[](BikeVehicleRecord& v) { v.tuning[0x7C] = 1000.0f; },
         "motorcycle: idleRpm, midRpm and maxRpm must differ"},
        {[](BikeVehicleRecord& v) { v.tuning[0x80] = 1000.0f; },
         "motorcycle: idleRpm, midRpm and maxRpm must differ"},
        {[](BikeVehicleRecord& v) { v.tuning[0x90] = v.tuning[0x94] = v.tuning[0x98] = 0.0f; },
         "motorcycle: peak torque is not above zero"},
        {[](BikeVehicleRecord& v) { v.tuning[0x90] = v.tuning[0x94] = v.tuning[0x98] = -5.0f; },
         "motorcycle: peak torque is not above zero"},
        // The last tuning field ends past a section that holds nothing after it.
        {[](BikeVehicleRecord& v) {
             v.tuningSize = 0x1F8;
             v.tuning.erase(0x1F8);
             v.wheels.clear();
         },
         "motorcycle data: read past section end"},
    };
    for (const auto& [change, message] : cases) {
        BikeVehicleRecord v = bikeRecord();
        change(v);
        const vrx::Drm drm = bikeDrm(v);
        EXPECT_EQ(testkit::formatErrorOf([&] { loadBikePhysics(drm); }), message);
    }
}

TEST(LoadBikePhysics, NeedsTheVehicleRecordPointer) {
    testkit::GameObjectFile object;
    object.physics.models = {bikeModel()};
    const vrx::Drm drm = vrx::parseDrm(testkit::gameObjectBytes(object));
    EXPECT_EQ(testkit::formatErrorOf([&] { loadBikePhysics(drm); }), "motorcycle: ObjectBase +0xC8 has no vehicle data");
}

TEST(BikeReaders, ThrowPastTheSectionEnd) {
    vrx::Drm drm = bikeDrm(bikeRecord());
    const vrx::Drm::Section& s = drm.sections[0];
    const auto size = uint32_t(s.data.size);
    EXPECT_EQ(testkit::formatErrorOf([&] { readBikeI32(s, size - 3); }), "motorcycle data: read past section end");
    EXPECT_EQ(testkit::formatErrorOf([&] { readBikeFloat(s, 0xFFFFFFFEu); }), "motorcycle data: read past section end");
    EXPECT_EQ(testkit::formatErrorOf([&] { readBikeU8(s, size); }), "motorcycle data: read past section end");
    EXPECT_NO_THROW(readBikeU8(s, size - 1));
}

TEST(BuiltInBike, HasTheHandlingOfTheGame) {
    const BikeDescription b = builtInBikeDescription();
    EXPECT_EQ(b.topSpeed, 5008.0f);
    EXPECT_EQ(b.reverseRatioDen, 4.0f);
    EXPECT_TRUE(b.wheels.empty());
    EXPECT_FALSE(b.physicsModel);
    EXPECT_EQ(b.vehicle.physics, nullptr);
    EXPECT_EQ(b.vehicle.leanGain, 3.0f);
    EXPECT_EQ(b.vehicle.maxTorque, 0.0f);
}

} // namespace
} // namespace qz::game
