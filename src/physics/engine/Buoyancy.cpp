#include "physics/engine/Buoyancy.h"

#include "base/Angles.h"

#include <BulletCollision/CollisionShapes/btBoxShape.h>
#include <BulletCollision/CollisionShapes/btCapsuleShape.h>
#include <BulletCollision/CollisionShapes/btSphereShape.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <vector>

namespace qz::physics {
namespace {

constexpr int kCapsuleSegments = 32; ///< around the axis
constexpr int kCapsuleRings = 16;    ///< per hemisphere, pole to equator

using Triangle = std::array<btVector3, 3>;

/// Volume and first moment (volume times centroid) of a solid.
struct Moments {
    double volume = 0.0;
    btVector3 moment{0, 0, 0};

    void add(const Moments& other) {
        volume += other.volume;
        moment += other.moment;
    }
};

/// A cap of a sphere of radius r centred at height c, below z = s.
Moments sphereCap(const btVector3& centre, float r, float s) {
    const float h = std::clamp(s - (centre.z() - r), 0.0f, 2.0f * r);
    Moments m;
    if (!(h > 0.0f)) return m;
    m.volume = kPi * h * h * (3.0f * r - h) / 3.0f;
    // The centroid of a cap of height h lies 3 (2r - h)² / (4 (3r - h)) below the centre.
    const float below = 3.0f * (2.0f * r - h) * (2.0f * r - h) / (4.0f * (3.0f * r - h));
    m.moment = btVector3(centre.x(), centre.y(), centre.z() - below) * float(m.volume);
    return m;
}

/// The part of a closed, outward-wound triangle mesh below z = s. Every
/// triangle is clipped to the plane and joined to a point on the plane, so
/// the missing lid, lying in the plane, adds nothing.
Moments clippedMesh(const std::vector<Triangle>& triangles, const btVector3& planePoint, float s) {
    Moments m;
    const btVector3 o(planePoint.x(), planePoint.y(), s);
    const auto tetra = [&](const btVector3& a, const btVector3& b, const btVector3& c) {
        const double v = double((a - o).dot((b - o).cross(c - o))) / 6.0;
        m.volume += v;
        m.moment += (a + b + c + o) * float(v / 4.0);
    };
    for (const Triangle& t : triangles) {
        std::array<btVector3, 4> kept{};
        int count = 0;
        for (int k = 0; k < 3; ++k) {
            const btVector3& p = t[size_t(k)];
            const btVector3& q = t[size_t((k + 1) % 3)];
            const bool pIn = p.z() <= s, qIn = q.z() <= s;
            if (pIn) kept[size_t(count++)] = p;
            if (pIn != qIn) kept[size_t(count++)] = p + (q - p) * ((s - p.z()) / (q.z() - p.z()));
        }
        for (int k = 1; k + 1 < count; ++k) tetra(kept[0], kept[size_t(k)], kept[size_t(k + 1)]);
    }
    return m;
}

std::vector<Triangle> boxTriangles(const btVector3& h, const btTransform& t) {
    const auto corner = [&](int i) {
        return t * btVector3(i & 1 ? h.x() : -h.x(), i & 2 ? h.y() : -h.y(), i & 4 ? h.z() : -h.z());
    };
    // Each face as two outward-wound triangles (corner bits: x 1, y 2, z 4).
    static const int faces[6][4] = {{0, 2, 3, 1}, {4, 5, 7, 6}, {0, 1, 5, 4}, {2, 6, 7, 3}, {0, 4, 6, 2}, {1, 3, 7, 5}};
    std::vector<Triangle> out;
    for (const auto& f : faces) {
        out.push_back({corner(f[0]), corner(f[1]), corner(f[2])});
        out.push_back({corner(f[0]), corner(f[2]), corner(f[3])});
    }
    return out;
}

/// A capsule along Y as rings of points from the bottom pole to the top.
std::vector<Triangle> capsuleTriangles(float halfHeight, float r, const btTransform& t) {
    std::vector<std::vector<btVector3>> rings;
    const auto ring = [&](float y, float radius) {
        std::vector<btVector3> points;
        for (int k = 0; k < kCapsuleSegments; ++k) {
            const float a = 2.0f * kPi * float(k) / float(kCapsuleSegments);
            points.push_back(t * btVector3(radius * std::cos(a), y, -radius * std::sin(a)));
        }
        rings.push_back(std::move(points));
    };
    for (int i = 1; i <= kCapsuleRings; ++i) {
        const float a = 0.5f * kPi * float(i) / float(kCapsuleRings); // from the pole
        ring(-halfHeight - r * std::cos(a), r * std::sin(a));
    }
    for (int i = kCapsuleRings; i >= 1; --i) {
        const float a = 0.5f * kPi * float(i) / float(kCapsuleRings);
        ring(halfHeight + r * std::cos(a), r * std::sin(a));
    }
    const btVector3 bottom = t * btVector3(0, -halfHeight - r, 0), top = t * btVector3(0, halfHeight + r, 0);
    std::vector<Triangle> out;
    const int n = kCapsuleSegments;
    for (int k = 0; k < n; ++k) {
        const size_t a = size_t(k), b = size_t((k + 1) % n);
        out.push_back({bottom, rings.front()[b], rings.front()[a]});
        for (size_t i = 0; i + 1 < rings.size(); ++i) {
            out.push_back({rings[i][a], rings[i][b], rings[i + 1][b]});
            out.push_back({rings[i][a], rings[i + 1][b], rings[i + 1][a]});
        }
        out.push_back({top, rings.back()[a], rings.back()[b]});
    }
    return out;
}

Moments submergedMoments(const Shape& shape, const btTransform& t, float s) {
    switch (shape.kind()) {
    case Shape::Kind::Sphere: {
        const auto* sphere = static_cast<const btSphereShape*>(shape.bullet());
        return sphereCap(t.getOrigin(), sphere->getRadius(), s);
    }
    case Shape::Kind::Box: {
        const auto* box = static_cast<const btBoxShape*>(shape.bullet());
        return clippedMesh(boxTriangles(box->getHalfExtentsWithMargin(), t), t.getOrigin(), s);
    }
    case Shape::Kind::Capsule: {
        const auto* capsule = static_cast<const btCapsuleShape*>(shape.bullet());
        const float r = capsule->getRadius(), half = capsule->getHalfHeight();
        const std::vector<Triangle> triangles = capsuleTriangles(half, r, t);
        Moments whole = clippedMesh(triangles, t.getOrigin(), t.getOrigin().z() + half + r + 1.0f);
        Moments part = clippedMesh(triangles, t.getOrigin(), s);
        if (whole.volume > 0.0) {
            const double scale = double(shape.volume()) / whole.volume;
            part.volume *= scale;
            part.moment *= float(scale);
        }
        return part;
    }
    case Shape::Kind::Mesh:
        return {};
    case Shape::Kind::Compound:
    case Shape::Kind::Offset: {
        if (shape.inner()) return submergedMoments(*shape.inner(), t, s);
        Moments sum;
        for (const Shape::Child& child : shape.children()) sum.add(submergedMoments(*child.shape, t * child.transform, s));
        return sum;
    }
    }
    return {};
}

} // namespace

Submerged submergedPart(const Shape& shape, const btTransform& transform, float surface) {
    const Moments m = submergedMoments(shape, transform, surface);
    Submerged out;
    if (!(m.volume > 0.0)) return out;
    out.volume = float(m.volume);
    out.centre = m.moment / float(m.volume);
    return out;
}

} // namespace qz::physics
