#include "render/vk/frame/FxRules.h"

#include "scene/model/Environment.h"

#include <glm/ext/matrix_transform.hpp>
#include <glm/geometric.hpp>

#include <algorithm>
#include <bit>
#include <cmath>

namespace qz::render::vk {

VkDeviceSize grownCapacity(VkDeviceSize need) {
    return std::bit_ceil(std::max(need, kMinFrameBufferBytes));
}

std::vector<LineVertex> lineVertices(std::span<const LineSegment> segments) {
    std::vector<LineVertex> out;
    out.reserve(segments.size() * 2);
    for (LineSegment const& s : segments) {
        out.push_back({s.from, s.colour});
        out.push_back({s.to, s.colour});
    }
    return out;
}

std::optional<VertexRange> clampParticleBatch(ParticleBatch const& batch, size_t vertexCount) {
    if (batch.firstVertex >= vertexCount) return std::nullopt;
    size_t const available = vertexCount - batch.firstVertex;
    auto const count = static_cast<uint32_t>(std::min<size_t>(batch.vertexCount, available));
    if (count == 0) return std::nullopt;
    return VertexRange{batch.firstVertex, count};
}

bool particlesRefractScene(std::span<const ParticleBatch> batches) {
    return std::any_of(batches.begin(), batches.end(),
                       [](ParticleBatch const& b) { return b.distortion > 0.0f; });
}

glm::vec2 particleDepthTerms(float zNear, float zFar) {
    return {-(zFar - zNear) / (zFar * zNear), 1.0f / zNear};
}

glm::vec4 particleDrawValues(ParticleBatch const& batch) {
    return {batch.distortion, batch.softScale, batch.softBias, 0.0f};
}

VkViewport origShadowViewport(original::TileOrigin tile) {
    auto const side = static_cast<float>(kOrigShadowTile);
    return {static_cast<float>(tile.x), static_cast<float>(tile.y) + side, side, -side, 0.0f, 1.0f};
}

VkRect2D origShadowScissor(original::TileOrigin tile) {
    return {{tile.x, tile.y}, {kOrigShadowTile, kOrigShadowTile}};
}

std::vector<OceanDispatch> oceanDispatches(int32_t grid) {
    int32_t const n = grid == 128 ? 128 : 64;
    uint32_t const first = n == 128 ? 0u : 1u;
    auto const perTexel = [](int32_t size) { return static_cast<uint32_t>((size * size + 63) / 64); };
    std::vector<OceanDispatch> out;
    for (int32_t pass = 0; pass < 4; ++pass) {
        bool const byLines = pass == 1 || pass == 2;
        out.push_back({first, pass, n, byLines ? static_cast<uint32_t>(n) : perTexel(n)});
    }
    if (n == 64) out.push_back({7, kOceanUpPass, 128, perTexel(128)});
    for (uint32_t k = first; k <= 6; ++k) {
        int32_t const width = 128 >> (k + 1);
        out.push_back({k, kOceanMipPass, width, perTexel(width)});
    }
    return out;
}

int32_t sunGiSamples(bool rtGi, int32_t raysPerPixel) {
    return rtGi && raysPerPixel > 3 ? 2 : 1;
}

bool indirectHistoryValid(IndirectHistory const& h) {
    // Stamps hold presentCount_ + 1 of the last run, so 0 never marks a
    // previous frame, not even on the very first one.
    if (h.historyFrame == 0 || h.historyFrame != h.presentCount) return false;
    if (h.targetStamp != static_cast<int64_t>(h.historyFrame)) return false;
    return glm::length(h.eye - h.previousEye) < kIndirectHistoryDistance;
}

glm::dmat4 doubleViewProjection(Camera const& camera, glm::mat4 const& zeroOneProjection) {
    glm::dvec3 const eye(camera.position);
    glm::dmat4 const view = glm::lookAt(eye, eye + glm::dvec3(camera.forward()), glm::dvec3(camera.up));
    return glm::dmat4(zeroOneProjection) * view;
}

glm::mat4 reprojectionMatrix(glm::dmat4 const& previousViewProj, glm::dvec3 eye) {
    return glm::mat4(previousViewProj * glm::translate(glm::dmat4(1.0), eye));
}

IndirectPush indirectPush(glm::mat4 const& reprojection, glm::mat4 const& zeroOneProjection,
                          scene::Environment const& environment, uint32_t indirectBits, bool history,
                          uint64_t presentCount, int32_t giSamples) {
    glm::mat4 const& p = zeroOneProjection;
    bool const sun = environment.present && environment.hasSun;
    IndirectPush push;
    push.reprojection = reprojection;
    push.depth = {p[2][2], p[3][2], 250.0f, 2000.0f};
    push.sunLight = glm::vec4(sun ? environment.sunColor * 1.5f : glm::vec3(1.05f), 0.85f);
    push.ambient = glm::vec4(environment.scaledColor * 0.225f, 0.0f);
    int32_t flags = static_cast<int32_t>(indirectBits) & (kIndirectAo | kIndirectGi);
    if (history) flags |= kIndirectHistory;
    push.control = {flags, static_cast<int32_t>(presentCount & 1023u), 0, giSamples};
    return push;
}

VkExtent2D indirectGroups(VkExtent2D extent) {
    return {(extent.width + 7) / 8, (extent.height + 7) / 8};
}

}  // namespace qz::render::vk
