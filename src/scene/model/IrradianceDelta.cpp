#include "scene/model/IrradianceDelta.h"

#include <glm/geometric.hpp>

#include <cstddef>

namespace qz::formats {
namespace {

constexpr size_t kNone = ~size_t(0);

/// The projection ratio of the target along `axis` relative to `from`
/// toward `to`: (target - from)[axis] (to - from)[axis] / |to - from|^2, 0
/// when the two probes coincide.
float ratio(const glm::vec3& from, const glm::vec3& to, const glm::vec3& target, int axis) {
    const glm::vec3 d = to - from;
    const float q = glm::dot(d, d);
    if (q == 0.0f) return 0.0f;
    return (target[axis] - from[axis]) * d[axis] / q;
}

struct Pick {
    size_t index = kNone;
    float value = 0.0f;
};

/// Among the neighbours of `from` other than the excluded indices, the one
/// with the largest positive ratio along `axis` (the first of equals).
Pick best(std::span<const IrradianceProbe> probes, const IrradianceProbe& from,
          const glm::vec3& target, int axis, size_t skipA, size_t skipB) {
    Pick pick;
    for (uint32_t n : from.neighbours) {
        if (n >= probes.size() || n == skipA || n == skipB) continue;
        const float r = ratio(from.position, probes[n].position, target, axis);
        if (r > pick.value) pick = {n, r};
    }
    return pick;
}

} // namespace

const IrradianceProbe* irradianceDelta(std::span<const IrradianceProbe> probes,
                                       const IrradianceProbe& probe, std::span<float, 27> out,
                                       bool vertical, glm::vec2 xy, float z) {
    if (probe.neighbours.empty()) return nullptr;
    const glm::vec3 target(xy, z);
    const Pick h = best(probes, probe, target, 0, kNone, kNone);
    const Pick m = best(probes, probe, target, 1, h.index, kNone);
    Pick v;
    if (vertical) {
        v = best(probes, probe, target, 2, h.index, m.index);
    }
    const auto& c = probe.coefficients;
    if (h.index != kNone) {
        const auto& hc = probes[h.index].coefficients;
        for (size_t i = 0; i < out.size(); ++i) out[i] = (hc[i] - c[i]) * h.value;
    }
    if (m.index != kNone) {
        const IrradianceProbe& mp = probes[m.index];
        const Pick a = best(probes, mp, target, 0, h.index, v.index);
        if (a.index != kNone) {
            const auto& ac = probes[a.index].coefficients;
            const auto& mc = mp.coefficients;
            const float o = m.value;
            for (size_t i = 0; i < out.size(); ++i)
                out[i] = ((ac[i] - mc[i]) * a.value + mc[i] - c[i]) * o + out[i] * (1.0f - o);
        }
    }
    return v.index == kNone ? nullptr : &probes[v.index];
}

} // namespace qz::formats
