#include "app/cine/CinematicMath.h"

#include "base/Angles.h"

#include <algorithm>
#include <cmath>

namespace qz::app {

float cinematicVerticalFov(float horizontal, float aspect) {
    return 2.0f * std::atan(std::tan(horizontal / 2.0f) / aspect) * kRadToDeg;
}

CinematicDepthOfField cinematicDepthOfField(float focus, float aperture, float focal) {
    CinematicDepthOfField dof;
    float g = 4.0f / aperture;
    if (std::isnan(g) || g >= 4.0f) g = 4.0f;
    if (g < 0.0f) g = 0.0f;
    dof.blurScale = g;
    dof.circleLimit = 0.1f * g;
    const float c = dof.circleLimit;
    const float k = aperture * c * (focus - focal) / (focal * focal);
    dof.nearLimit = focus / (1.0f + std::clamp(k, -0.99f, 0.99f));
    dof.farLimit = focus / (1.0f - std::clamp(k, -0.8f, 0.8f));
    for (int i = 0; i < 256; ++i) {
        const float depth = (float(256 - i) * dof.nearLimit + float(i) * dof.farLimit) / 256.0f;
        const float circle = std::fabs(depth - focus) * focal * focal / (depth * aperture * (focus - focal));
        const float value = 255.0f * circle / c;
        dof.table[size_t(i)] = value >= 255.0f ? 255 : value > 0.0f ? uint8_t(value) : 0;
    }
    return dof;
}

scene::Light defaultCinematicLight() {
    scene::Light light;
    light.radius = 5000.0f;
    light.rampScale = 1.0f;
    light.enabled = 1;
    light.ramp.resize(256);
    for (int i = 0; i < 255; ++i) {
        const double x = double(i) / 255.0;
        light.ramp[size_t(i)] = uint8_t(std::lround(255.0 * (1.0 - x * x)));
    }
    light.ramp[255] = 0;
    light.position = glm::vec3(kParkedLight);
    light.colour = glm::vec3(0.0f);
    return light;
}

bool cinematicShotDue(int frame, int shotsTaken, int shotCount, int streamFrames, bool finalFrame) {
    if (shotCount <= 0 || shotsTaken >= shotCount) return false;
    if (finalFrame) return true;
    const long long at = (long long)shotsTaken * (streamFrames - 1) / std::max(1, shotCount - 1);
    return frame >= at;
}

std::vector<uint32_t> cinematicTint(const scene::Mesh& mesh, std::span<const glm::vec4> colours) {
    const size_t count = std::min(mesh.vertices.size(), mesh.skinWeights.size());
    std::vector<uint32_t> words(count);
    for (size_t v = 0; v < count; ++v) {
        const scene::SkinWeight& w = mesh.skinWeights[v];
        glm::vec4 sum(0.0f);
        for (size_t k = 0; k < 4; ++k)
            if (w.bones[k] < colours.size()) sum += float(w.weights[k]) * colours[w.bones[k]];
        uint32_t word = 0;
        for (int c = 0; c < 4; ++c) {
            const long byte = std::clamp(std::lround(sum[c]), 0L, 255L);
            word |= uint32_t(byte) << (8 * c);
        }
        words[v] = word;
    }
    return words;
}

std::vector<scene::Vertex> collapsedVertices(const std::vector<scene::Vertex>& vertices) {
    std::vector<scene::Vertex> out = vertices;
    if (out.empty()) return out;
    const glm::vec3 at = out.front().position;
    for (scene::Vertex& v : out) v.position = at;
    return out;
}

} // namespace qz::app
