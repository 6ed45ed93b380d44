#include "render/translated/IrradianceTable.h"

#include "scene/model/Environment.h"
#include "scene/model/IrradianceDelta.h"

#include <glm/geometric.hpp>

#include <cstdio>
#include <limits>

namespace qz::render {
namespace {

constexpr float kC1 = 0.429043f, kC2 = 0.511664f, kC3 = 0.743125f, kC4 = 0.886227f,
                kC5 = 0.247708f;

using Coefficients = std::array<float, 27>;
constexpr size_t kNoProbe = ~size_t(0);

bool hasRegion(const scene::Environment& env, const formats::IrradianceProbe& p) {
    return p.region >= 0 && size_t(p.region) < env.regions.size();
}

/// The probe nearest to `p` among those with a valid region (the earlier of
/// equals); null when there is none. `skipped` receives the index of the
/// first probe passed over for its region, when there is one.
const formats::IrradianceProbe* nearestProbe(const scene::Environment& env, const glm::vec3& p,
                                             size_t& skipped) {
    const formats::IrradianceProbe* nearest = nullptr;
    float best = std::numeric_limits<float>::infinity();
    for (const formats::IrradianceProbe& probe : env.probes) {
        if (!hasRegion(env, probe)) {
            if (skipped == kNoProbe) skipped = size_t(&probe - env.probes.data());
            continue;
        }
        const glm::vec3 d = probe.position - p;
        const float d2 = glm::dot(d, d);
        if (!nearest || d2 < best) {
            nearest = &probe;
            best = d2;
        }
    }
    return nearest;
}

/// The coefficients of probe P moved toward p and blended with the vertical
/// neighbour's when there is one.
Coefficients blended(const scene::Environment& env, const formats::IrradianceProbe& P,
                     const glm::vec3& p) {
    Coefficients d1{};
    const glm::vec2 xy(p.x, p.y);
    const formats::IrradianceProbe* Q = formats::irradianceDelta(env.probes, P, d1, true, xy, p.z);
    Coefficients value;
    if (!Q) {
        for (size_t i = 0; i < value.size(); ++i) value[i] = P.coefficients[i] + d1[i];
        return value;
    }
    Coefficients d2{};
    formats::irradianceDelta(env.probes, *Q, d2, false, xy, p.z);
    const glm::vec3 qp = Q->position - P.position;
    const float t = (p.z - P.position.z) * qp.z / glm::dot(qp, qp);
    for (size_t i = 0; i < value.size(); ++i)
        value[i] = (P.coefficients[i] + d1[i]) * (1.0f - t) + (Q->coefficients[i] + d2[i]) * t;
    return value;
}

/// Packs coefficients (index 3k + channel) into the seven shader rows.
IrradianceTable::Entry pack(const Coefficients& v) {
    auto L = [&v](int k, int c) { return v[size_t(3 * k + c)]; };
    IrradianceTable::Entry rows{};
    for (int c = 0; c < 3; ++c) {
        rows[c] = glm::vec4(2 * kC1 * L(4, c), 2 * kC1 * L(7, c), 2 * kC1 * L(5, c), kC3 * L(6, c));
        rows[3 + c] =
            glm::vec4(2 * kC2 * L(3, c), 2 * kC2 * L(1, c), 2 * kC2 * L(2, c), kC1 * L(8, c));
        rows[6][c] = kC4 * L(0, c) - kC5 * L(6, c);
    }
    return rows;
}

bool sameRows(const IrradianceTable::Entry& a, const IrradianceTable::Entry& b) {
    for (size_t r = 0; r < a.size(); ++r)
        for (int c = 0; c < 4; ++c)
            if (!(a[r][c] == b[r][c])) return false;
    return true;
}

} // namespace

void IrradianceTable::reset(size_t meshCount) {
    if (meshCount != objects_.size()) {
        constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
        objects_.assign(meshCount, Object{glm::vec3(kNaN), Entry{}});
        reportedBadRegion_ = false;
    }
    slots_.assign(meshCount, 0);
    entries_.clear();
}

int32_t IrradianceTable::slotFor(const scene::Environment& environment, size_t mesh,
                                 const glm::vec3& position) {
    if (mesh >= objects_.size()) return 0;
    Object& object = objects_[mesh];
    const bool cached = object.position.x == position.x && object.position.y == position.y &&
                        object.position.z == position.z;
    if (!cached && !compute(environment, position, object)) return 0;
    return share(object.rows);
}

bool IrradianceTable::compute(const scene::Environment& env, const glm::vec3& p, Object& object) {
    if (env.probes.empty()) return false;
    size_t skipped = kNoProbe;
    const formats::IrradianceProbe* P = nearestProbe(env, p, skipped);
    if (skipped != kNoProbe && !reportedBadRegion_) {
        std::fprintf(stderr, "qz: irradiance probe %zu names region %d of %zu; probe skipped\n",
                     skipped, env.probes[skipped].region, env.regions.size());
        reportedBadRegion_ = true;
    }
    if (!P) return false;
    Coefficients value = blended(env, *P, p);
    const formats::IrradianceRegion& region = env.regions[size_t(P->region)];
    for (size_t i = 0; i < value.size(); ++i) value[i] *= region.colour[i % 3] * region.value80;
    for (int c = 0; c < 3; ++c) value[size_t(c)] += region.value84;
    object.position = p;
    object.rows = pack(value);
    return true;
}

int32_t IrradianceTable::share(const Entry& rows) {
    for (size_t i = 0; i < entries_.size(); ++i)
        if (sameRows(entries_[i], rows)) return int32_t(i + 1);
    if (entries_.size() >= kMaxEntries) return 0;
    entries_.push_back(rows);
    return int32_t(entries_.size());
}

void IrradianceTable::writeTo(QzFrame& block) const {
    for (size_t n = 1; n <= entries_.size(); ++n)
        for (size_t r = 0; r < kIrradianceRows; ++r)
            block.irradiance[n * kIrradianceRows + r] = entries_[n - 1][r];
}

} // namespace qz::render
