#include "game/vehicle/BikeDescription.h"

#include "base/Angles.h"
#include "formats/ObjectBase.h"
#include "formats/anim/BoneMatrices.h"
#include "formats/anim/Chain.h"
#include "vrx/FormatError.h"

#include <algorithm>
#include <array>
#include <bit>
#include <string>

namespace qz::game {

namespace {

constexpr uint32_t kVehicleSlot = 0xC8;
constexpr uint16_t kVehicleMark = 0xB00B;
constexpr int32_t kBikeType = 1;
constexpr uint32_t kTuningSlot = 16;
constexpr std::array<uint32_t, 4> kWheelSlots{0x90, 0x94, 0x98, 0x9C};
constexpr float kSpeedFactor = 125.16763f;
constexpr float kPushFactor = 0.31111112f;
constexpr float kFramesPerSecond = 30.0f;
constexpr float kRpmToAngularSpeed = 0.10471976f;
constexpr int kTorqueSamples = 19;
constexpr size_t kFrontWheelBone = 5;
constexpr size_t kRearWheelBone = 8;

[[noreturn]] void fail(const std::string& message) { throw vrx::FormatError(message); }

/// The value's first byte, after the bounds test of the readers.
const uint8_t* bikeBytes(const vrx::Drm::Section& section, uint64_t offset, size_t width) {
    if (offset + width > section.data.size) fail("motorcycle data: read past section end");
    return section.data.data + offset;
}

float floatAt(const vrx::Drm::Section& s, uint64_t offset) {
    return std::bit_cast<float>(vrx::loadU32(bikeBytes(s, offset, 4)));
}
int32_t i32At(const vrx::Drm::Section& s, uint64_t offset) { return int32_t(vrx::loadU32(bikeBytes(s, offset, 4))); }
uint8_t u8At(const vrx::Drm::Section& s, uint64_t offset) { return *bikeBytes(s, offset, 1); }

std::optional<vrx::Pointer> pointerAt(const vrx::Drm& drm, unsigned section, uint64_t slot) {
    if (slot > UINT32_MAX) return std::nullopt;
    return readBikePointer(drm, section, uint32_t(slot));
}

/// The tuning record's fields, converted.
void readTuning(const vrx::Drm::Section& s, uint64_t l, BikeDescription& b) {
    const auto f = [&](uint32_t at) { return floatAt(s, l + at); };
    b.topSpeed = f(0x00) * kSpeedFactor;
    b.slowSpeed = f(0x04) * kSpeedFactor;
    b.launchBoost = f(0x0C);
    b.maxSteerSlow = f(0x10) * kDegToRad;
    b.maxSteerFast = f(0x14) * kDegToRad;
    b.steerRateSlow = f(0x18) * kDegToRad;
    b.steerFadeStart = f(0x1C);
    b.wheelSetupC = f(0x28);
    b.brakeRampTime = f(0x30);
    b.burnoutSpinUpTime = f(0x34);
    b.handBrakeRampTime = f(0x38);
    b.maxLean = f(0x40) * kDegToRad;
    b.airControl1 = f(0x44);
    b.airControl2 = f(0x48);
    b.stuntFlags = u8At(s, l + 0x52);
    b.reverseRatioNum = f(0x54);
    b.reverseRatioDen = f(0x6C);
    b.reverseTopSpeed = f(0x74) * kSpeedFactor;
    b.idleRpm = f(0x78);
    b.midRpm = f(0x7C);
    b.maxRpm = f(0x80);
    b.launchRpmStart = f(0x88);
    b.launchRpmEnd = f(0x8C);
    b.idleTorque = f(0x90);
    b.midTorque = f(0x94);
    b.maxTorque = f(0x98);
    b.wheelSetupA = f(0xA4);
    b.wheelSetupB = f(0xA8);
    b.rideLean = f(0xB0) * kDegToRad;
    b.rideLeanSpeed = f(0xB8);
    b.engineValue = f(0xBC);
    b.powerslidePush.z = f(0xC4) / kPushFactor;
    b.powerslideMinSpeed = f(0xE0) * kSpeedFactor;
    b.powerslideLean = f(0xE4) * kDegToRad;
    b.donutPush = f(0xEC) / kPushFactor;
    b.donutPushRampTime = f(0xF4) / kFramesPerSecond;
    b.donutLean = f(0x114) * kDegToRad;
    b.burnoutSpinRate = f(0x144) / 286.47888f * kFramesPerSecond;
    b.dropDamage1 = f(0x184);
    b.dropDamage2 = f(0x188);
    b.dropDamage3 = f(0x18C);
    b.dropHeight1 = f(0x190);
    b.dropHeight2 = f(0x194);
    b.dropHeight3 = f(0x198);
    b.steerRateFast = f(0x1B4) * kDegToRad;
    b.powerslideBrakeRampTime = f(0x1B8);
    b.launchDuration = f(0x1C0);
    b.launchChargeTime = f(0x1C4);
    b.powerslidePush.x = f(0x1D4) / kPushFactor;
    b.powerslidePush.y = -f(0x1D8) / kPushFactor;
    b.powerslideRiseTime = f(0x1E4) / kFramesPerSecond;
    b.powerslideHoldTime = f(0x1EC) / kFramesPerSecond;
    b.powerslideFadeTime = f(0x1F4) / kFramesPerSecond;
    b.reverseDelay = (f(0x1F8) + 1.0f) / kFramesPerSecond;
}

/// Model-space point of a segment-space point.
glm::vec3 inModel(const physics::ObjectPhysics& model, int32_t segment, const glm::vec3& p) {
    return glm::vec3(model.segmentMatrixOrIdentity(segment) * glm::vec4(p, 1.0f));
}

/// The wheel sphere of a wheel record: the model's first sphere that is not
/// of sub-kind 2 (first attribute byte) whose id (param) is `id`.
std::optional<size_t> wheelSphere(const physics::ObjectPhysics& model, uint8_t id) {
    for (size_t k = 0; k < model.primitives.size(); ++k) {
        const physics::ObjectPhysics::Primitive& p = model.primitives[k];
        if (p.kind == 0 && p.attributes[0] != 2 && p.param == id) return k;
    }
    return std::nullopt;
}

/// Reads the wheels; returns the indices of their spheres in the model.
std::vector<size_t> readWheels(const vrx::Drm& drm, unsigned s1, uint64_t v, const physics::ObjectPhysics& model,
                               BikeDescription& b) {
    std::vector<size_t> spheres;
    for (const uint32_t slot : kWheelSlots) {
        const std::optional<vrx::Pointer> u = pointerAt(drm, s1, v + slot);
        if (!u) continue;
        const vrx::Drm::Section& s = drm.sections[u->section];
        BikeWheel w;
        w.a = floatAt(s, uint64_t(u->offset) + 0);
        w.b = floatAt(s, uint64_t(u->offset) + 8);
        w.c = floatAt(s, uint64_t(u->offset) + 12);
        w.d = floatAt(s, uint64_t(u->offset) + 16);
        w.driveShare = floatAt(s, uint64_t(u->offset) + 20);
        w.e = floatAt(s, uint64_t(u->offset) + 24);
        w.flags = i32At(s, uint64_t(u->offset) + 28);
        w.sphereId = u8At(s, uint64_t(u->offset) + 34);
        const uint8_t markerId = u8At(s, uint64_t(u->offset) + 35);
        const std::optional<size_t> sphere = wheelSphere(model, w.sphereId);
        const auto marker = std::find_if(model.markers.begin(), model.markers.end(),
                                         [&](const physics::ObjectPhysics::Marker& m) { return m.id == markerId; });
        if (!sphere || marker == model.markers.end()) fail("motorcycle: wheel sphere / marker missing");
        const physics::ObjectPhysics::Primitive& p = model.primitives[*sphere];
        const glm::vec3 centre = inModel(model, p.segment, p.position);
        const glm::vec3 height = inModel(model, marker->segment, marker->position);
        w.position = {centre.x, centre.y, height.z};
        w.radius = p.radius;
        w.mass = float(p.mass);
        b.wheels.push_back(w);
        spheres.push_back(*sphere);
    }
    if (b.wheels.empty()) fail("motorcycle: no wheels");
    return spheres;
}

void removePrimitives(physics::ObjectPhysics& model, std::vector<size_t> indices) {
    std::sort(indices.begin(), indices.end());
    indices.erase(std::unique(indices.begin(), indices.end()), indices.end());
    for (auto it = indices.rbegin(); it != indices.rend(); ++it)
        model.primitives.erase(model.primitives.begin() + std::ptrdiff_t(*it));
}

/// The drive ratios; a zero denominator would make them infinite.
void driveRatios(BikeDescription& b) {
    if (b.topSpeed == 0.0f) fail("motorcycle: topSpeed is zero");
    if (b.reverseTopSpeed == 0.0f) fail("motorcycle: reverseTopSpeed is zero");
    if (b.reverseRatioDen == 0.0f) fail("motorcycle: reverseRatioDen is zero");
    float reach = 0.0f;
    for (const BikeWheel& w : b.wheels) reach += w.driveShare * w.radius;
    const float n = kRpmToAngularSpeed * b.maxRpm * reach;
    b.vehicle.gearRatio = n / b.topSpeed;
    b.vehicle.reverseGearRatio = n / b.reverseTopSpeed * b.reverseRatioNum / b.reverseRatioDen;
}

/// The engine torque curve: 19 samples from 0 to maxRpm (held at idleRpm
/// below it) of the quadratic through the three torque points, over its peak.
void torqueCurve(BikeDescription& b) {
    const float x0 = b.idleRpm, x1 = b.midRpm, x2 = b.maxRpm;
    if (x0 == x1 || x1 == x2 || x0 == x2) fail("motorcycle: idleRpm, midRpm and maxRpm must differ");
    std::vector<float> curve;
    for (int i = 0; i < kTorqueSamples; ++i) {
        const float r = std::min(x2, std::max(x0, float(i) * x2 / float(kTorqueSamples - 1)));
        curve.push_back(b.idleTorque * ((r - x1) * (r - x2)) / ((x0 - x1) * (x0 - x2)) +
                        b.midTorque * ((r - x0) * (r - x2)) / ((x1 - x0) * (x1 - x2)) +
                        b.maxTorque * ((r - x0) * (r - x1)) / ((x2 - x0) * (x2 - x1)));
    }
    const float peak = *std::max_element(curve.begin(), curve.end());
    if (!(peak > 0.0f)) fail("motorcycle: peak torque is not above zero");
    for (float& t : curve) t /= peak;
    b.vehicle.maxTorque = peak;
    b.vehicle.torqueCurve = std::move(curve);
}

/// One physics wheel per bike wheel, its fifteen values in order: position,
/// a, radius, width 0, mass, A x e, B, drive share, c x m, d x m (with stunt
/// flag bit 2), the slow steering range (steering wheels), C, b.
void wheelSetups(BikeDescription& b, const physics::ObjectPhysics& model) {
    float bodyMass = 0.0f;
    for (const physics::ObjectPhysics::Primitive& p : model.primitives) bodyMass += float(p.mass);
    for (const BikeWheel& w : b.wheels) {
        const float m = bodyMass / float(b.wheels.size()) * 900.0f * w.radius / 78400.0f;
        physics::VehicleWheelDesc d;
        d.position = w.position;
        d.suspensionLength = w.a;
        d.radius = w.radius;
        d.width = 0.0f;
        d.mass = w.mass;
        d.springFrequency = b.wheelSetupA * w.e;
        d.springDamping = b.wheelSetupB;
        d.driveShare = w.driveShare;
        d.maxBrakeTorque = w.c * m;
        d.maxHandBrakeTorque = (b.stuntFlags & 4) != 0 ? w.d * m : 0.0f;
        d.maxSteerAngle = (w.flags & 1) != 0 ? b.maxSteerSlow : 0.0f;
        d.forcePointFraction = b.wheelSetupC;
        d.friction = w.b;
        b.vehicle.wheels.push_back(d);
    }
}

void wheelBones(const vrx::Drm& drm, BikeDescription& b) {
    std::vector<std::string> warnings;
    for (const scene::Skeleton& chain : formats::loadChains(drm, warnings)) {
        if (chain.bones.size() <= kRearWheelBone) continue;
        const std::vector<glm::vec3> rest = anim::restPositions(chain);
        b.frontWheel = rest[kFrontWheelBone];
        b.rearWheel = rest[kRearWheelBone];
        b.wheelRadius = (rest[kFrontWheelBone].z + rest[kRearWheelBone].z) / 2.0f;
        return;
    }
}

} // namespace

int32_t readBikeI32(const vrx::Drm::Section& section, uint32_t offset) { return i32At(section, offset); }
float readBikeFloat(const vrx::Drm::Section& section, uint32_t offset) { return floatAt(section, offset); }
uint8_t readBikeU8(const vrx::Drm::Section& section, uint32_t offset) { return u8At(section, offset); }

std::optional<vrx::Pointer> readBikePointer(const vrx::Drm& drm, unsigned section, uint32_t slotOffset) {
    const auto pointers = drm.relocations(section);
    const auto found = pointers.find(slotOffset);
    if (found == pointers.end()) return std::nullopt;
    return found->second;
}

BikeDescription builtInBikeDescription() {
    BikeDescription b;
    b.topSpeed = 5008.0f;
    b.slowSpeed = 250.4f;
    b.steerFadeStart = 0.3f;
    b.maxSteerSlow = 0.5236f;
    b.maxSteerFast = 0.1745f;
    b.steerRateSlow = 1.658f;
    b.steerRateFast = 1.309f;
    b.brakeRampTime = 1.25f;
    b.maxLean = 0.7418f;
    b.idleRpm = 1000.0f;
    b.midRpm = 10000.0f;
    b.maxRpm = 18000.0f;
    b.idleTorque = 30.0f;
    b.midTorque = 20.0f;
    b.maxTorque = 20.0f;
    b.reverseTopSpeed = 1877.6f;
    b.reverseRatioNum = 6.0f;
    b.reverseRatioDen = 4.0f;
    b.engineValue = 20.0f;
    b.reverseDelay = 7.0f / 30.0f;
    b.launchRpmStart = 3000.0f;
    b.launchRpmEnd = 18000.0f;
    b.launchChargeTime = 0.3f;
    b.launchDuration = 0.1f;
    b.launchBoost = 10.0f;
    b.wheelSetupA = 1.8f;
    b.wheelSetupB = 0.35f;
    b.wheelSetupC = 0.7f;
    b.vehicle.leanGain = kBikeVehicleConstant;
    b.dropHeight1 = 3792.67f;
    b.dropHeight2 = 4819.85f;
    b.dropHeight3 = 4977.88f;
    b.dropDamage1 = 5.0f;
    b.dropDamage2 = 100.0f;
    b.dropDamage3 = 1650.0f;
    b.rideLean = 0.5236f;
    b.rideLeanSpeed = 0.675f;
    b.airControl1 = 300.0f;
    b.airControl2 = 2600.0f;
    b.stuntFlags = 5;
    b.handBrakeRampTime = 0.5f;
    b.burnoutSpinUpTime = 0.2f;
    b.burnoutSpinRate = 52.36f;
    b.powerslideMinSpeed = 2087.0f;
    b.powerslideLean = 0.2618f;
    b.powerslideBrakeRampTime = 4.25f;
    b.powerslidePush = {1523.8f, 1015.9f, -160.7f};
    b.powerslideRiseTime = 1.0f / 6.0f;
    b.powerslideHoldTime = 1.0f / 3.0f;
    b.powerslideFadeTime = 1.0f / 6.0f;
    b.donutPush = 6750.0f;
    b.donutPushRampTime = 1.0f / 3.0f;
    b.donutLean = 0.1745f;
    return b;
}

BikeDescription loadBikePhysics(const vrx::Drm& drm) {
    const std::optional<unsigned> s0 = formats::objectBaseSection(drm);
    if (!s0) fail("motorcycle: no object section");
    const std::optional<vrx::Pointer> v = readBikePointer(drm, *s0, kVehicleSlot);
    if (!v) fail("motorcycle: ObjectBase +0xC8 has no vehicle data");
    const vrx::Drm::Section& s1 = drm.sections[v->section];
    const uint16_t mark = vrx::loadU16(bikeBytes(s1, uint64_t(v->offset) + 4, 2));
    if (mark != kVehicleMark || i32At(s1, uint64_t(v->offset) + 8) != kBikeType)
        fail("motorcycle: vehicle data is not a Bike (0xB00B, type 1)");
    const std::optional<vrx::Pointer> l = pointerAt(drm, v->section, uint64_t(v->offset) + kTuningSlot);
    if (!l) fail("motorcycle: no default tuning record");

    BikeDescription b = builtInBikeDescription();
    readTuning(drm.sections[l->section], l->offset, b);
    auto model = std::make_shared<physics::ObjectPhysics>(physics::loadObjectPhysics(drm, 0));
    removePrimitives(*model, readWheels(drm, v->section, v->offset, *model, b));
    driveRatios(b);
    torqueCurve(b);
    wheelSetups(b, *model);
    b.vehicle.physics = model.get();
    b.vehicle.minRpm = b.idleRpm;
    b.vehicle.maxRpm = b.maxRpm;
    b.vehicle.maxPitchRollAngle = b.maxLean;
    b.vehicle.reverseTorque = b.engineValue;
    b.vehicle.leanGain = kBikeVehicleConstant;
    b.physicsModel = std::move(model);
    wheelBones(drm, b);
    return b;
}

} // namespace qz::game
