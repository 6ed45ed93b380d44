// The ledge catch search along a jump arc.
#include "game/world/player/LedgeGrab.h"
#include "game/world/player/LedgeGrabSearch.h"

#include "collision/CollisionMesh.h"
#include "game/world/player/Player.h"
#include "game/world/player/TraversalProbes.h"

#include <glm/geometric.hpp>

#include <algorithm>
#include <cmath>
#include <optional>

namespace qz::game {
namespace {

const glm::vec3 kArcAccel(0.0f, 0.0f, -kArcGravity / 2.0f);
constexpr float kEndMargin = 79.0f;     ///< never caught this near a ledge's ends
constexpr float kCullWidening = 424.5f;

double dotd(glm::vec3 a, glm::vec3 b) { return double(a.x) * b.x + double(a.y) * b.y + double(a.z) * b.z; }

/// The part of `x` perpendicular to the unit vector `u`.
glm::vec3 perpendicular(glm::vec3 x, glm::vec3 u) { return x - glm::dot(x, u) * u; }

float horizontalDistance(glm::vec3 a, glm::vec3 b) { return glm::length(glm::vec2(a) - glm::vec2(b)); }

/// The search over one query: the candidate test and the best so far.
class GrabSearch {
public:
    GrabSearch(const Player& player, const LedgeGrabQuery& q, bool cull)
        : player_(player), mesh_(*player.collision), q_(q), rules_(grabRuleSet(q.mode)), cull_(cull) {}

    LedgeGrabResult run() {
        const glm::vec2 a(q_.start), b = glm::vec2(q_.start) + glm::vec2(q_.vel) * q_.horizon;
        boxLo_ = glm::min(a, b);
        boxHi_ = glm::max(a, b);
        for (size_t index = 0; index < mesh_.markups.size(); ++index) {
            const formats::MarkupItem& item = mesh_.markups[index];
            if (item.kind != 1 || int(index) == player_.current.attachMarkup || item.points.size() < 2) continue;
            for (size_t seg = 0; seg + 1 < item.points.size(); ++seg) searchSegment(item, int(index), int(seg));
        }
        if (result_.markupIndex < 0) result_.time = 0.0f;
        return result_;
    }

private:
    void searchSegment(const formats::MarkupItem& item, int index, int seg) {
        const glm::vec3 s = item.points[size_t(seg)];
        const glm::vec3 e = item.points[size_t(seg) + 1];
        if (cull_) {
            const glm::vec2 lo = glm::min(glm::vec2(s), glm::vec2(e)) - kCullWidening;
            const glm::vec2 hi = glm::max(glm::vec2(s), glm::vec2(e)) + kCullWidening;
            if (hi.x < boxLo_.x || lo.x > boxHi_.x || hi.y < boxLo_.y || lo.y > boxHi_.y) return;
        }
        const float w = glm::length(e - s);
        if (!(w >= 0.01f) || !(item.segmentLength(seg) >= 0.01f)) return;
        const glm::vec3 u = (e - s) / w;
        const float from = seg == 0 ? kEndMargin : 0.0f;
        const float to = size_t(seg) + 2 == item.points.size() ? w - kEndMargin : w;
        for (const glm::vec3 g : {q_.grab1, q_.grab2}) {
            const ApproachTimes times = closestApproachTimes(perpendicular(g - s, u), perpendicular(q_.vel, u),
                                                             perpendicular(kArcAccel, u), q_.horizon);
            for (int i = 0; i < times.count; ++i) {
                const float t = times.t[size_t(i)];
                const float k = glm::dot(arc(g, t) - s, u);
                if (to >= from && k >= from && k <= to) {
                    evaluate(item, index, seg, t, s + k * u, g);
                    continue;
                }
                const float clamped = to < from ? w / 2.0f : k < from ? from : to;
                const glm::vec3 c = s + clamped * u;
                const ApproachTimes fixed = closestApproachTimes(g - c, q_.vel, kArcAccel, q_.horizon);
                for (int j = 0; j < fixed.count; ++j) evaluate(item, index, seg, fixed.t[size_t(j)], c, g);
            }
        }
    }

    glm::vec3 arc(glm::vec3 g, float t) const { return g + q_.vel * t + kArcAccel * (t * t); }

    void evaluate(const formats::MarkupItem& item, int index, int seg, float t, glm::vec3 c, glm::vec3 g) {
        if (!(c.z >= q_.minZ) || !(t < result_.time)) return;
        if (q_.descending && !(q_.vel.z - kArcGravity * t < 0.05f)) return;
        if (q_.lineOfSight) {
            const float l = glm::length(c - g);
            if (l > 100.0f && mesh_.raycastDefault(g, (c - g) / l, l - 100.0f).hit) return;
        }
        Candidate cand{item, seg, t, c, g, std::nullopt};
        int accepted = -1;
        for (size_t r = 0; r < rules_.size() && accepted < 0; ++r)
            if (matches(rules_[r], item, cand)) accepted = int(r);
        if (accepted < 0) return;
        const float d = horizontalDistance(item.points[size_t(seg)], c);
        if (!dropBeside(mesh_, index, seg, d, -1.0f)) return;
        result_ = LedgeGrabResult{index, seg, d, -1.0f, t, accepted};
    }

    struct Candidate {
        const formats::MarkupItem& item;
        int segment;
        float t;
        glm::vec3 c;
        glm::vec3 g;
        std::optional<int> dropClass;
    };

    bool matches(const GrabRule& rule, const formats::MarkupItem& item, Candidate& cand) const {
        if (rule.flags & 0x10) {
            const bool in = std::find(rule.kinds.begin(), rule.kinds.end(), item.kind) != rule.kinds.end();
            if (in == bool(rule.flags & 0x01)) return false;
        }
        if ((rule.flags & 0x04) && q_.context != 0) {
            const bool in = std::find(rule.contexts.begin(), rule.contexts.end(), q_.context) != rule.contexts.end();
            if (in == bool(rule.flags & 0x08)) return false;
        }
        for (const GrabCondition& condition : rule.conditions)
            if (!passes(condition, cand)) return false;
        return true;
    }

    glm::vec3 point(uint8_t code, const Candidate& cand) const {
        switch (code) {
        case 0: return player_.current.position;
        case 13: return arc(cand.g, cand.t);
        case 24: return cand.c - (q_.start + q_.vel * cand.t);
        case 28: return q_.ref;
        default: return cand.c;
        }
    }

    int dropClassOf(Candidate& cand) const {
        if (!q_.classOn) return 0;
        if (!cand.dropClass) {
            const glm::vec2 d = cand.item.segmentDirection(cand.segment);
            cand.dropClass = qz::game::dropClass(mesh_, glm::vec2(cand.c), cand.c.z, glm::vec2(d.y, -d.x),
                                                 player_.current.position.z, q_.dir);
        }
        return *cand.dropClass;
    }

    bool passes(const GrabCondition& k, Candidate& cand) const {
        if (!(k.flags & 0x04)) return true;
        const bool ownThreshold = k.flags & 0x01;
        const auto threshold = [&](float fallback) { return ownThreshold ? k.threshold : fallback; };
        bool r = true;
        switch (k.type) {
        case 1: r = horizontalDistance(point(k.a, cand), point(k.b, cand)) < threshold(q_.dist); break;
        case 4: r = point(k.b, cand).z - point(k.a, cand).z <= k.threshold; break;
        case 10: r = withinReach(cand); break;
        case 13: r = cand.t < threshold(q_.minT); break;
        case 14: r = dropClassOf(cand) < 11; break;
        case 18: r = dropClassOf(cand) == 6; break;
        case 19: r = dropClassOf(cand) == 5; break;
        case 20: r = dropClassOf(cand) >= 8 && dropClassOf(cand) < 11; break;
        case 21: r = glm::dot(heading(cand.c), rightNormal(cand)) <= 0.2617994f; break;
        case 22: {
            const glm::vec2 e = glm::vec2(cand.c) - glm::vec2(q_.start);
            const float l = glm::length(e);
            r = l <= 0.001f || std::cos(threshold(q_.angle)) <= glm::dot(e / l, q_.dir);
            break;
        }
        case 31: r = cand.c.z - player_.current.position.z > -threshold(1583.4387f); break;
        case 34: {
            const glm::vec2 axis = k.b == 9 ? q_.dir : glm::vec2(q_.dir.y, -q_.dir.x);
            r = glm::dot(glm::vec2(point(k.a, cand)), axis) < k.threshold;
            break;
        }
        case 36: {
            const glm::vec3 a = point(k.a, cand), b = point(k.b, cand);
            r = horizontalDistance(a, b) < k.threshold + std::max(0.0f, a.z - b.z);
            break;
        }
        default: r = true; break;
        }
        return (k.flags & 0x02) ? !r : r;
    }

    /// The catch lies within 316.06 of the body's reach line at time t.
    bool withinReach(const Candidate& cand) const {
        const glm::vec3 r = arc(cand.g, cand.t) - 12.64f * glm::vec3(q_.dir, 0.0f) - glm::vec3(0.0f, 0.0f, 219.03f);
        const float z = std::clamp(cand.c.z, r.z - 126.42f, r.z + 126.42f);
        return glm::length(cand.c - glm::vec3(r.x, r.y, z)) <= 316.06f;
    }

    glm::vec2 heading(glm::vec3 c) const {
        const glm::vec2 v(q_.vel);
        if (glm::length(v) >= 0.001f) return glm::normalize(v);
        const glm::vec2 e = glm::vec2(c) - glm::vec2(q_.start);
        if (glm::length(e) > 0.001f) return glm::normalize(e);
        return q_.dir;
    }

    glm::vec2 rightNormal(const Candidate& cand) const {
        const glm::vec2 d = cand.item.segmentDirection(cand.segment);
        return {d.y, -d.x};
    }

    const Player& player_;
    const collision::CollisionMesh& mesh_;
    const LedgeGrabQuery& q_;
    std::span<const GrabRule> rules_;
    bool cull_ = true;
    glm::vec2 boxLo_{0.0f}, boxHi_{0.0f};
    LedgeGrabResult result_{-1, 0, 0.0f, 1.0f, 1e9f, -1};
};

} // namespace

ApproachTimes closestApproachTimes(glm::vec3 a, glm::vec3 v, glm::vec3 g, float horizon) {
    const double gg = dotd(g, g), vg = dotd(v, g), c1 = dotd(v, v) + 2.0 * dotd(a, g), c0 = dotd(a, v);
    const auto C = [&](double t) { return ((2.0 * gg * t + 3.0 * vg) * t + c1) * t + c0; };
    const double h = double(horizon);
    std::array<double, 4> breaks{0.0};
    int n = 1;
    const auto addBreak = [&](double t) {
        if (t > 0.0 && t < h) breaks[size_t(n++)] = t;
    };
    const double qa = 6.0 * gg, qb = 6.0 * vg;
    if (std::fabs(qa) <= 1e-9) {
        if (std::fabs(qb) > 1e-9) addBreak(-c1 / qb);
    } else {
        const double disc = qb * qb - 4.0 * qa * c1;
        if (disc >= 0.0) {
            const double r = std::sqrt(disc);
            const double t1 = (-qb - r) / (2.0 * qa), t2 = (-qb + r) / (2.0 * qa);
            addBreak(std::min(t1, t2));
            if (t2 != t1) addBreak(std::max(t1, t2));
        }
    }
    ApproachTimes out;
    if (!(h > 0.0)) return out;
    breaks[size_t(n++)] = h;
    for (int i = 0; i + 1 < n && out.count < 2; ++i) {
        double lo = breaks[size_t(i)], hi = breaks[size_t(i) + 1];
        if (!(C(lo) < 0.0) || !(C(hi) >= 0.0)) continue;
        for (int k = 0; k < 40; ++k) {
            const double m = 0.5 * (lo + hi);
            (C(m) < 0.0 ? lo : hi) = m;
        }
        out.t[size_t(out.count++)] = float(hi);
    }
    if (out.count < 2 && C(h) < 0.0) out.t[size_t(out.count++)] = float(h);
    return out;
}

LedgeGrabResult searchLedgeGrab(const Player& player, const LedgeGrabQuery& query, bool cull) {
    if (!player.collision) return {};
    return GrabSearch(player, query, cull).run();
}

LedgeGrabResult findLedgeGrab(const Player& player, const LedgeGrabQuery& query) {
    return searchLedgeGrab(player, query, true);
}

LedgeGrabResult Player::findLedgeGrab(const LedgeGrabQuery& query) const {
    return qz::game::findLedgeGrab(*this, query);
}

} // namespace qz::game
