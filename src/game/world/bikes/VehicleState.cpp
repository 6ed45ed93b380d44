// The motorcycles in the world state: the "vehicles" object written and
// read back.

#include "game/world/bikes/Bikes.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstdint>
#include <stdexcept>
#include <string>

namespace qz::game {
namespace {

using json = nlohmann::json;

json vec(glm::vec3 v) { return json::array({v.x, v.y, v.z}); }

/// The JSON library's error for a number its field cannot hold.
[[noreturn]] void outOfRange(const json& v) { throw json::out_of_range::create(406, "number out of range for its field", &v); }

/// A float field: a number (or a boolean as 0 or 1) within the float range.
float real(const json& v) {
    if (v.is_number_float()) {
        const double d = v.get<double>();
        if (!std::isfinite(d) || std::fabs(d) > double(FLT_MAX)) outOfRange(v);
    }
    return v.get<float>();
}

/// An integer field within [lo, hi].
int64_t integer(const json& v, int64_t lo, int64_t hi) {
    int64_t i = 0;
    if (v.is_number_unsigned()) {
        if (v.get<uint64_t>() > uint64_t(hi)) outOfRange(v);
        i = int64_t(v.get<uint64_t>());
    } else if (v.is_number_float()) {
        const double d = v.get<double>();
        if (!(d >= double(lo) && d <= double(hi))) outOfRange(v);
        i = int64_t(d);
    } else {
        i = v.get<int64_t>();
    }
    if (i < lo || i > hi) outOfRange(v);
    return i;
}
int32_t int32(const json& v) { return int32_t(integer(v, INT32_MIN, INT32_MAX)); }

glm::vec3 vec3(const json& v) { return {real(v.at(0)), real(v.at(1)), real(v.at(2))}; }

float optionalReal(const json& o, const char* key, float fallback) {
    const auto it = o.find(key);
    return it == o.end() ? fallback : real(*it);
}

BikePhase phaseNamed(const std::string& name) {
    if (name == "mount") return BikePhase::Mount;
    if (name == "ride") return BikePhase::Ride;
    if (name == "dismount") return BikePhase::Dismount;
    return BikePhase::Parked;
}

json bikeJson(const Bike& b, float offsetZ) {
    return json{{"uid", b.uid},
                {"unit", b.unit},
                {"pos", vec(b.position)},
                {"yaw", b.yaw},
                {"pitch", b.pitch},
                {"roll", b.roll},
                {"speed", b.speed},
                {"steer", b.steer},
                {"wheel", b.wheelAngle},
                {"rearWheel", b.rearWheelAngle},
                {"vel", vec(b.velocity)},
                {"air", b.airborne},
                {"airStartZ", b.airStartZ - offsetZ},
                {"airT", b.airTime},
                {"landT", b.landTime},
                {"brakeT", b.brakeTime},
                {"launchCharge", b.launchCharge},
                {"launchT", b.launchTime},
                {"launchRpm", b.launchRpm},
                {"reverseT", b.reverseTime},
                {"stunt", int(b.stunt)},
                {"stuntT", b.stuntTime},
                {"stuntDir", int(b.stuntDir)},
                {"kick", vec(b.kick)},
                {"phase", bikePhaseName(int(b.phase))},
                {"t", b.phaseTime}};
}

/// A bike read from its object, with the new-bike defaults for what it
/// leaves out; `offsetOf` gives the offset of a loaded unit by name.
template <typename OffsetOf>
Bike readBike(const json& o, OffsetOf offsetOf) {
    if (!o.is_object()) throw json::type_error::create(302, std::string("bike must be an object, but is ") + o.type_name(), &o);
    Bike b;
    b.uid = int32(o.at("uid"));
    b.unit = o.at("unit").get<std::string>();
    b.position = vec3(o.at("pos"));
    b.yaw = real(o.at("yaw"));
    b.pitch = optionalReal(o, "pitch", 0.0f);
    b.roll = optionalReal(o, "roll", 0.0f);
    b.speed = optionalReal(o, "speed", 0.0f);
    b.steer = optionalReal(o, "steer", 0.0f);
    b.wheelAngle = optionalReal(o, "wheel", 0.0f);
    b.rearWheelAngle = optionalReal(o, "rearWheel", 0.0f);
    if (const auto v = o.find("vel"); v != o.end()) b.velocity = vec3(*v);
    if (const auto a = o.find("air"); a != o.end()) b.airborne = a->get<bool>();
    const float airStartZ = optionalReal(o, "airStartZ", b.position.z);
    b.airTime = optionalReal(o, "airT", -1.0f);
    b.landTime = optionalReal(o, "landT", -1.0f);
    b.brakeTime = optionalReal(o, "brakeT", 0.0f);
    b.launchCharge = optionalReal(o, "launchCharge", 0.0f);
    b.launchTime = optionalReal(o, "launchT", -1.0f);
    b.launchRpm = optionalReal(o, "launchRpm", 0.0f);
    b.reverseTime = optionalReal(o, "reverseT", 0.0f);
    if (const auto s = o.find("stunt"); s != o.end()) b.stunt = BikeStunt(std::clamp<int32_t>(int32(*s), 0, 3));
    b.stuntTime = optionalReal(o, "stuntT", 0.0f);
    if (const auto s = o.find("stuntDir"); s != o.end()) b.stuntDir = int8_t(int32(*s));
    if (const auto k = o.find("kick"); k != o.end()) b.kick = vec3(*k);
    if (const auto p = o.find("phase"); p != o.end()) b.phase = phaseNamed(p->get<std::string>());
    if (const auto t = o.find("t"); t != o.end()) b.phaseTime = t->get<double>();

    const glm::vec3 offset = offsetOf(b.unit);
    b.airStartZ = airStartZ + offset.z;
    keepPreviousPose(b, b.position + offset);
    return b;
}

} // namespace

json Bikes::save(const BikeView& view) const {
    json list = json::array();
    for (const auto& [uid, b] : bikes_) list.push_back(bikeJson(b, view.unitOffset(b.unit).z));
    return json{{"bikes", std::move(list)}, {"riding", riding_}, {"mounts", mounts_}};
}

void Bikes::restore(const json& state, const BikeView& view) {
    if (!state.is_object()) throw std::runtime_error("vehicle state is not an object");
    // Everything is read into a copy first, so a failure changes nothing.
    std::map<int, Bike> loaded = bikes_;
    const auto offsetOf = [&view](const std::string& unit) { return view.unitOffset(unit); };
    const json& list = state.at("bikes");
    if (!list.is_array()) throw json::type_error::create(302, std::string("type must be array, but is ") + list.type_name(), &list);
    for (const json& entry : list) {
        Bike b = readBike(entry, offsetOf);
        loaded.insert_or_assign(b.uid, std::move(b));
    }
    const auto r = state.find("riding");
    const int ridingUid = r == state.end() ? 0 : int32(*r);
    const auto m = state.find("mounts");
    const int mountCount = m == state.end() ? 0 : int32(*m);
    if (ridingUid != 0 && !loaded.contains(ridingUid))
        throw std::runtime_error("vehicle state: ridden bike " + std::to_string(ridingUid) + " unknown");
    bikes_ = std::move(loaded);
    riding_ = ridingUid;
    mounts_ = mountCount;
    interactHeld_ = true;
}

} // namespace qz::game
