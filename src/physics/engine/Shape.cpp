#include "physics/engine/Shape.h"

#include "base/Angles.h"

#include <BulletCollision/CollisionDispatch/btInternalEdgeUtility.h>
#include <BulletCollision/CollisionShapes/btBoxShape.h>
#include <BulletCollision/CollisionShapes/btBvhTriangleMeshShape.h>
#include <BulletCollision/CollisionShapes/btCapsuleShape.h>
#include <BulletCollision/CollisionShapes/btCompoundShape.h>
#include <BulletCollision/CollisionShapes/btSphereShape.h>
#include <BulletCollision/CollisionShapes/btTriangleIndexVertexArray.h>
#include <BulletCollision/CollisionShapes/btTriangleInfoMap.h>

#include <algorithm>
#include <set>

namespace qz::physics {
namespace {

/// Squared length of twice a triangle's area below which it counts as degenerate.
constexpr float kDegenerateArea = 1e-12f;

btMatrix3x3 diagonal(float x, float y, float z) {
    return btMatrix3x3(x, 0, 0, 0, y, 0, 0, 0, z);
}

/// The inertia about a point displaced by d from the centre of mass.
btMatrix3x3 shifted(const btMatrix3x3& inertia, float mass, const btVector3& d) {
    const float d2 = d.length2();
    btMatrix3x3 shift(d2 - d.x() * d.x(), -d.x() * d.y(), -d.x() * d.z(), -d.y() * d.x(), d2 - d.y() * d.y(),
                      -d.y() * d.z(), -d.z() * d.x(), -d.z() * d.y(), d2 - d.z() * d.z());
    btMatrix3x3 out = inertia;
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c) out[r][c] += mass * shift[r][c];
    return out;
}

btMatrix3x3 added(const btMatrix3x3& a, const btMatrix3x3& b) {
    btMatrix3x3 out = a;
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c) out[r][c] += b[r][c];
    return out;
}

} // namespace

Shape::~Shape() = default;

void Shape::localBounds(btVector3& min, btVector3& max) const {
    bullet()->getAabb(btTransform::getIdentity(), min, max);
}

ShapeRef makeSphere(float radius) {
    std::shared_ptr<Shape> s(new Shape);
    s->kind_ = Shape::Kind::Sphere;
    s->bullet_ = std::make_unique<btSphereShape>(radius);
    s->volume_ = 4.0f / 3.0f * kPi * radius * radius * radius;
    const float i = 0.4f * s->mass() * radius * radius;
    s->inertia_ = diagonal(i, i, i);
    return s;
}

ShapeRef makeBox(const btVector3& halfExtents, float convexRadius) {
    std::shared_ptr<Shape> s(new Shape);
    s->kind_ = Shape::Kind::Box;
    auto box = std::make_unique<btBoxShape>(halfExtents);
    box->setMargin(convexRadius);
    s->bullet_ = std::move(box);
    const btVector3 h = halfExtents;
    s->volume_ = 8.0f * h.x() * h.y() * h.z();
    const float m3 = s->mass() / 3.0f;
    s->inertia_ = diagonal(m3 * (h.y() * h.y() + h.z() * h.z()), m3 * (h.x() * h.x() + h.z() * h.z()),
                           m3 * (h.x() * h.x() + h.y() * h.y()));
    return s;
}

ShapeRef makeCapsule(float halfHeight, float radius) {
    std::shared_ptr<Shape> s(new Shape);
    s->kind_ = Shape::Kind::Capsule;
    s->bullet_ = std::make_unique<btCapsuleShape>(radius, 2.0f * halfHeight);
    const float height = 2.0f * halfHeight;
    const float cylinder = kPi * radius * radius * height;
    const float spheres = 4.0f / 3.0f * kPi * radius * radius * radius;
    s->volume_ = cylinder + spheres;
    const float mc = kShapeDensity * cylinder;
    const float ms = kShapeDensity * spheres;
    const float r2 = radius * radius;
    const float along = mc * r2 / 2.0f + ms * 0.4f * r2;
    const float across = mc * (height * height / 12.0f + r2 / 4.0f) +
                         ms * (0.4f * r2 + height * height / 4.0f + 0.375f * height * radius);
    s->inertia_ = diagonal(across, along, across);
    return s;
}

ShapeRef makeCompound(std::vector<Shape::Child> children) {
    if (children.empty()) return nullptr;
    std::shared_ptr<Shape> s(new Shape);
    s->kind_ = Shape::Kind::Compound;
    auto compound = std::make_unique<btCompoundShape>(false, int(children.size()));
    float volume = 0.0f;
    btVector3 weighted(0, 0, 0);
    for (const Shape::Child& child : children) {
        compound->addChildShape(child.transform, child.shape->bullet());
        volume += child.shape->volume();
        weighted += child.shape->volume() * (child.transform * child.shape->centreOfMass());
    }
    s->volume_ = volume;
    s->centreOfMass_ = volume > 0.0f ? weighted / volume : btVector3(0, 0, 0);
    btMatrix3x3 inertia(0, 0, 0, 0, 0, 0, 0, 0, 0);
    for (const Shape::Child& child : children) {
        const btMatrix3x3& r = child.transform.getBasis();
        const btMatrix3x3 rotated = r * child.shape->inertia() * r.transpose();
        const btVector3 d = child.transform * child.shape->centreOfMass() - s->centreOfMass_;
        inertia = added(inertia, shifted(rotated, child.shape->mass(), d));
    }
    s->inertia_ = inertia;
    s->bullet_ = std::move(compound);
    s->children_ = std::move(children);
    return s;
}

ShapeRef makeRotatedTranslated(ShapeRef inner, const btQuaternion& rotation, const btVector3& translation) {
    std::vector<Shape::Child> one;
    one.push_back({std::move(inner), btTransform(rotation, translation)});
    return makeCompound(std::move(one));
}

ShapeRef makeOffsetCentreOfMass(ShapeRef inner, const btVector3& offset) {
    std::shared_ptr<Shape> s(new Shape);
    s->kind_ = Shape::Kind::Offset;
    s->volume_ = inner->volume();
    s->centreOfMass_ = inner->centreOfMass() + offset;
    s->inertia_ = inner->inertia();
    s->inner_ = std::move(inner);
    return s;
}

ShapeRef makeTriangleMesh(std::vector<btVector3> vertices, const std::vector<std::array<uint32_t, 3>>& triangles) {
    std::vector<std::array<int, 3>> kept;
    std::set<std::array<uint32_t, 3>> seen;
    for (const auto& t : triangles) {
        if (t[0] >= vertices.size() || t[1] >= vertices.size() || t[2] >= vertices.size()) continue;
        if (t[0] == t[1] || t[1] == t[2] || t[0] == t[2]) continue;
        const btVector3 n = (vertices[t[1]] - vertices[t[0]]).cross(vertices[t[2]] - vertices[t[0]]);
        if (!(n.length2() > kDegenerateArea)) continue;
        // One spelling per triangle: the lowest index first, winding kept.
        const size_t first = size_t(std::min_element(t.begin(), t.end()) - t.begin());
        const std::array<uint32_t, 3> key = {t[first], t[(first + 1) % 3], t[(first + 2) % 3]};
        if (!seen.insert(key).second) continue;
        kept.push_back({int(t[0]), int(t[1]), int(t[2])});
    }
    if (kept.empty()) return nullptr;

    std::shared_ptr<Shape> s(new Shape);
    s->kind_ = Shape::Kind::Mesh;
    s->vertices_ = std::move(vertices);
    s->triangles_ = std::move(kept);
    s->inertia_ = btMatrix3x3(0, 0, 0, 0, 0, 0, 0, 0, 0);
    btIndexedMesh mesh;
    mesh.m_numTriangles = int(s->triangles_.size());
    mesh.m_triangleIndexBase = reinterpret_cast<const unsigned char*>(s->triangles_.data());
    mesh.m_triangleIndexStride = int(sizeof(std::array<int, 3>));
    mesh.m_numVertices = int(s->vertices_.size());
    mesh.m_vertexBase = reinterpret_cast<const unsigned char*>(s->vertices_.data());
    mesh.m_vertexStride = int(sizeof(btVector3));
    mesh.m_indexType = PHY_INTEGER;
    mesh.m_vertexType = PHY_FLOAT;
    s->meshArray_ = std::make_unique<btTriangleIndexVertexArray>();
    s->meshArray_->addIndexedMesh(mesh, PHY_INTEGER);
    auto shape = std::make_unique<btBvhTriangleMeshShape>(s->meshArray_.get(), true);
    s->edgeInfo_ = std::make_unique<btTriangleInfoMap>();
    btGenerateInternalEdgeInfo(shape.get(), s->edgeInfo_.get());
    s->bullet_ = std::move(shape);
    return s;
}

} // namespace qz::physics
