#include "game/scene/WeatherSources.h"

#include <glm/geometric.hpp>

#include <algorithm>

namespace qz::app {

WeatherSources weatherSources(const formats::ObjectNames& names, const formats::Level& level) {
    struct Candidate {
        uint8_t kind;
        float intensity;
        WeatherSource source;
    };
    std::vector<Candidate> candidates;
    WeatherSources out;
    for (const formats::Intro& intro : level.intros) {
        const auto named = names.find(intro.objectId);
        if (named == names.end()) continue;
        const std::string& name = named->second;
        Candidate c{0, 0.0f, {name, glm::vec2(intro.position), intro.position.z}};
        if (name.starts_with("fx_snow_blizzard") || name.starts_with("fx_snow_white_out"))
            c.kind = 2, c.intensity = 1.0f;
        else if (name.starts_with("fx_snow_falling"))
            c.kind = 2, c.intensity = 0.55f;
        else if (name == "rainfx" || name == "rainfx_mex")
            c.kind = 1, c.intensity = 0.8f;
        else
            continue;
        if (c.intensity > out.intensity) out.kind = c.kind, out.intensity = c.intensity;
        candidates.push_back(std::move(c));
    }
    for (Candidate& c : candidates)
        if (c.kind == out.kind) out.sources.push_back(std::move(c.source));
    return out;
}

void fillWeatherBox(const fx::ObjectFx& effects, WeatherSource& source) {
    for (const fx::ParticleDef& d : effects.particles_) {
        if (d.farDistance > source.reach) source.reach = d.farDistance;
        // A particle moves by its velocity each tick, which grows by its
        // acceleration (the runtime's halved and quartered frame values).
        const double ticks = 2.0 * (double(d.lifeFrames) + double(d.lifeSpread));
        const double v = double(d.velocity.z) * 0.5;
        const double a = double(d.acceleration.z) * 0.25;
        const double fall = -(ticks * v + a * ticks * (ticks - 1.0) * 0.5);
        if (fall > double(source.drop)) source.drop = float(fall);
    }
}

float weatherFalloff(const WeatherSources& sources, glm::vec3 camera) {
    float f = 0.0f;
    for (const WeatherSource& box : sources.sources) {
        const float r = box.reach;
        if (!(r > 0.0f)) return 1.0f;
        if (camera.z < box.z - box.drop || camera.z > box.z + r) continue;
        const float d = glm::distance(glm::vec2(camera), box.position);
        f = std::max(f, std::clamp((r - d) / (0.2f * r), 0.0f, 1.0f));
    }
    return f;
}

} // namespace qz::app
