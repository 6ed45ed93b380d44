#include "app/selftest/StepMeasures.h"

#include "app/selftest/Ticks.h"

#include <cmath>

namespace qz::app {
const std::vector<std::string_view>& measurementNames() {
    static const std::vector<std::string_view> names = {
        "start.x", "start.y", "start.z", "end.x", "end.y", "end.z", "moved", "distance", "horizontal",
        "height_gain", "peak_height", "drop", "peak_speed", "peak_rise_speed", "peak_fall_speed", "air_time",
        "air_ticks", "ticks", "seconds", "teleports", "health_start", "health_end", "health_min", "health_lost",
        "states", "clips", "calls", "events", "pickups", "hazards",
    };
    return names;
}

ProbeValue axisValue(std::string_view axis, const glm::vec3& v) {
    if (axis == "x") return double(v.x);
    if (axis == "y") return double(v.y);
    if (axis == "z") return double(v.z);
    return {};
}

ProbeValue measure(const StepMeasures& m, std::string_view name) {
    if (name.size() > 5 && name.substr(0, 6) == "start.") return axisValue(name.substr(6), m.start);
    if (name.substr(0, 4) == "end.") return axisValue(name.substr(4), m.end);
    const float dx = m.end.x - m.start.x;
    const float dy = m.end.y - m.start.y;
    const float dz = m.end.z - m.start.z;
    if (name == "moved") return m.moved;
    if (name == "distance") return double(std::sqrt(dx * dx + dy * dy + dz * dz));
    if (name == "horizontal") return double(std::sqrt(dx * dx + dy * dy));
    if (name == "height_gain") return double(dz);
    if (name == "peak_height") return double(m.peakZ - m.start.z);
    if (name == "drop") return double(m.start.z - m.lowZ);
    if (name == "peak_speed") return double(m.peakSpeed);
    if (name == "peak_rise_speed") return double(m.peakRiseSpeed);
    if (name == "peak_fall_speed") return double(m.peakFallSpeed);
    if (name == "air_time") return m.airTicks * kTickSeconds;
    if (name == "air_ticks") return double(m.airTicks);
    if (name == "ticks") return double(m.ticks);
    if (name == "seconds") return m.ticks * kTickSeconds;
    if (name == "teleports") return double(m.teleports);
    if (name == "health_start") return double(m.healthStart);
    if (name == "health_end") return double(m.healthEnd);
    if (name == "health_min") return double(m.healthMin);
    if (name == "health_lost") return double(m.healthStart - m.healthMin);
    if (name == "states") return m.states;
    if (name == "clips") return m.clips;
    if (name == "calls") return m.calls;
    if (name == "events") return m.events;
    if (name == "pickups") return m.pickups;
    if (name == "hazards") return m.hazards;
    return {};
}

} // namespace qz::app
