#include "game/scene/WeatherSources.h"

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

} // namespace qz::app
