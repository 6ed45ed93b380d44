#include "render/water/Splash.h"

#include <cmath>

namespace qz::render {
namespace {

/// The two unit axes of a droplet quad, perpendicular to the view direction.
struct QuadAxes {
    glm::vec3 right{0.0f};
    glm::vec3 second{0.0f};
};

QuadAxes quadAxes(const Camera& camera) {
    const float sy = std::sin(camera.yaw);
    const float cy = std::cos(camera.yaw);
    const float sp = std::sin(camera.pitch);
    const float cp = std::cos(camera.pitch);
    return {glm::vec3(sy, -cy, 0.0f), glm::vec3(sp * cy, sp * sy, -cp)};
}

bool drawn(const SplashDroplet& d) { return d.life > 0.0f && d.size > 0.0f; }

void appendQuad(std::vector<SplashVertex>& out, const SplashDroplet& d, const QuadAxes& axes) {
    const glm::vec3 r = axes.right * d.size;
    const glm::vec3 u = axes.second * d.size;
    const SplashVertex c0{d.position - r - u, {-1.0f, -1.0f}, d.life};
    const SplashVertex c1{d.position + r - u, {1.0f, -1.0f}, d.life};
    const SplashVertex c2{d.position + r + u, {1.0f, 1.0f}, d.life};
    const SplashVertex c3{d.position - r + u, {-1.0f, 1.0f}, d.life};
    out.insert(out.end(), {c0, c1, c2, c0, c2, c3});
}

} // namespace

std::vector<SplashVertex> splashVertices(const Camera& camera, std::span<const SplashDroplet> droplets) {
    std::vector<SplashVertex> out;
    out.reserve(kSplashVerticesPerDroplet * droplets.size());
    const QuadAxes axes = quadAxes(camera);
    for (const SplashDroplet& d : droplets)
        if (drawn(d)) appendQuad(out, d, axes);
    return out;
}

} // namespace qz::render
