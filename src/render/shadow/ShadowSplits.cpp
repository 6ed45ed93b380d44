#include "render/shadow/ShadowSplits.h"

#include "base/Angles.h"
#include "scene/model/Environment.h"

#include <glm/geometric.hpp>

#include <algorithm>
#include <cmath>

namespace qz::render::original {
namespace {

constexpr std::array<TileOrigin, 4> kTiles{{{2048, 1024}, {2048, 0}, {1024, 1024}, {1024, 0}}};
constexpr std::array<float, 4> kDepthReach{120000.0f, 90000.0f, 60000.0f, 60000.0f};

/// A matrix given by its four rows.
glm::mat4 fromRows(const glm::vec4& r0, const glm::vec4& r1, const glm::vec4& r2,
                   const glm::vec4& r3) {
    return glm::transpose(glm::mat4(r0, r1, r2, r3));
}

/// The distance along the view axis of the centre of the sphere through
/// both slice ends (half-diagonals squared J at h and G at f).
float sphereCentre(float h, float f, float J, float G) {
    if (h == f) return h;
    const float k = (h * h + J - f * f - G) / (2.0f * (h - f));
    return std::clamp(k, std::min(h, f), std::max(h, f));
}

} // namespace

ShadowSplits sunShadowSplits(const Camera& camera, const scene::Environment& env, float aspect) {
    ShadowSplits out;
    if (!env.present || !env.hasSun) return out;
    out.sun = 1;
    out.biasFactor = env.sunValue100;
    float D = env.value56 > 0.0f ? env.value56 : camera.zFar;
    if (env.fogFar > 0.0f) D = std::min(env.fogFar, D);
    out.far = {env.splits[3] * D, env.splits[2] * D, env.splits[1] * D, env.splits[0] * D};
    out.near = camera.zNear;
    const float t = std::tan(camera.fovDeg * kDegToRad * 0.5f);
    const glm::vec3 F = camera.forward(), E = camera.position;
    const glm::vec3 L = env.sunAxisZ, a = env.sunAxisX, b = env.sunAxisY;
    for (size_t i = 0; i < 4; ++i) {
        const float e = kDepthReach[i];
        const TileOrigin tile = kTiles[i];
        const float h = i < 3 ? out.far[i + 1] : out.near, f = out.far[i];
        const float J = (t * h) * (t * h) + (aspect * t * h) * (aspect * t * h);
        const float G = (t * f) * (t * f) + (aspect * t * f) * (aspect * t * f);
        const float k = sphereCentre(h, f, J, G);
        const float rho = std::max(std::sqrt((h - k) * (h - k) + J), std::sqrt((f - k) * (f - k) + G));
        const float sigma = 512.0f / rho;
        const glm::vec3 C = E + k * F;
        const float ox = std::ceil(-sigma * glm::dot(a, C)) / 512.0f;
        const float oy = std::ceil(-sigma * glm::dot(b, C)) / 512.0f;
        const glm::mat4 M = fromRows(glm::vec4(a / rho, ox), glm::vec4(b / rho, oy),
                                     glm::vec4(L / (rho + e), (e - glm::dot(L, C)) / (rho + e)),
                                     glm::vec4(0.0f, 0.0f, 0.0f, 1.0f));
        glm::mat4 T(0.0f);
        T[0] = glm::vec4(0.125f, 0.0f, 0.0f, 0.0f);
        T[1] = glm::vec4(0.0f, -0.16666667f, 0.0f, 0.0f);
        T[2] = glm::vec4(0.0f, 0.0f, 1.0f, 0.0f);
        T[3] = glm::vec4((float(tile.x) + 512.5f) / 4096.0f, (float(tile.y) + 512.5f) / 3072.0f,
                         0.0f, 1.0f);
        glm::mat4 B(1.0f);
        B[3] = glm::vec4(1.0f / 1024.0f, -1.0f / 1024.0f, env.sunValue96, 1.0f);
        out.lookupMatrices[i] = T * M;
        out.drawMatrices[i] = B * M;
        out.tiles[i] = tile;
    }
    return out;
}

void fillShadowRegisters(QzFrame& block, const ShadowSplits& splits, const Camera& camera) {
    const glm::vec3 F = camera.forward(), E = camera.position;
    const glm::mat4& X = splits.lookupMatrices[0];
    glm::mat4 first = X;
    first[0][3] = F.x;
    first[1][3] = F.y;
    first[2][3] = F.z;
    first[3][3] = -glm::dot(F, E);
    for (int c = 0; c < 4; ++c) block.vs[81 + c] = first[c];
    for (int k = 1; k <= 3; ++k) {
        const glm::mat4& Y = splits.lookupMatrices[size_t(k)];
        glm::vec4 ratio(0.0f), offset(0.0f, 0.0f, 0.0f, 1.0f);
        for (int r = 0; r < 3; ++r) {
            ratio[r] = (Y[0][r] + Y[1][r] + Y[2][r]) / (X[0][r] + X[1][r] + X[2][r]);
            offset[r] = Y[3][r] - ratio[r] * X[3][r];
        }
        block.ps[size_t(78 + 2 * k)] = ratio;
        block.ps[size_t(79 + 2 * k)] = offset;
    }
    block.ps[96] = glm::vec4(splits.far[0], splits.far[1], splits.far[2], splits.far[3]);
    block.ps[161] = block.ps[165] = block.ps[169] = glm::vec4(0.0f, 0.0f, 0.0f, 1.0f);
    block.bools.z = 1;
}

} // namespace qz::render::original
