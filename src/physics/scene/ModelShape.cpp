#include "physics/scene/ModelShape.h"

#include "collision/CollisionMesh.h"
#include "physics/Units.h"
#include "physics/model/ObjectPhysics.h"
#include "physics/scene/SceneImpl.h"

#include <glm/gtc/matrix_transform.hpp>

#include <algorithm>
#include <cmath>

namespace qz::physics {
namespace {

constexpr float kMinSize = 0.002f;     ///< m, smallest radius or half extent
constexpr float kMaxConvexRadius = 0.05f;
constexpr float kPlaceholderRadius = 20.0f * kMetresPerUnit;

bool usable(const ObjectPhysics::Primitive& p) {
    return p.solid() && (p.attributes[0] & 0x40) == 0 && !(p.kind == 0 && p.attributes[2] == 2);
}

bool finite(const btVector3& v) {
    return std::isfinite(v.x()) && std::isfinite(v.y()) && std::isfinite(v.z());
}

/// The primitive's own shape in its frame; null when its numbers are not finite.
ShapeRef primitiveShape(const ObjectPhysics::Primitive& p) {
    if (p.kind == 1) {
        const btVector3 half(std::max(p.size.x / 560.0f, kMinSize), std::max(p.size.y / 560.0f, kMinSize),
                             std::max(p.size.z / 560.0f, kMinSize));
        if (!finite(half)) return nullptr;
        const float radius = std::min(0.5f * std::min({half.x(), half.y(), half.z()}), kMaxConvexRadius);
        return makeBox(half, radius);
    }
    const float radius = std::max(p.radius * kMetresPerUnit, kMinSize);
    if (!std::isfinite(radius)) return nullptr;
    if (p.kind == 2 && p.length > 0.0f) {
        const float halfHeight = p.length * 0.5f * kMetresPerUnit;
        if (!std::isfinite(halfHeight)) return nullptr;
        return makeCapsule(halfHeight, radius);
    }
    return makeSphere(radius);
}

} // namespace

ShapeRef makeMeshShape(const collision::CollisionMesh& mesh, const glm::mat4& transform) {
    if (mesh.faces.empty()) return nullptr;
    std::vector<btVector3> vertices;
    vertices.reserve(mesh.vertices.size());
    for (const glm::vec3& v : mesh.vertices) vertices.push_back(toBullet(glm::vec3(transform * glm::vec4(v, 1.0f)) * kMetresPerUnit));
    std::vector<std::array<uint32_t, 3>> triangles;
    triangles.reserve(mesh.faces.size());
    for (const collision::CollisionFace& f : mesh.faces) triangles.push_back({f.a, f.b, f.c});
    return makeTriangleMesh(std::move(vertices), triangles);
}

ShapeRef makeModelShape(const ObjectPhysics& model, glm::vec3 origin) {
    const bool anyUsable = std::any_of(model.primitives.begin(), model.primitives.end(), usable);
    std::vector<Shape::Child> children;
    bool valid = true;
    for (const ObjectPhysics::Primitive& p : model.primitives) {
        if (anyUsable && !usable(p)) continue;
        const glm::mat4 segment = p.segment >= 0 && size_t(p.segment) < model.segments.size()
                                      ? model.segments[size_t(p.segment)]
                                      : glm::mat4(1.0f);
        const glm::mat4 transform = segment * glm::translate(glm::mat4(1.0f), p.position) * glm::mat4_cast(p.rotation);
        const btVector3 position = toBullet((glm::vec3(transform[3]) - origin) * kMetresPerUnit);
        btQuaternion rotation = toBullet(rotationOf(transform));
        if (p.kind == 2 && p.length > 0.0f) rotation = rotation * btQuaternion(btVector3(1, 0, 0), SIMD_HALF_PI);
        ShapeRef shape = primitiveShape(p);
        if (!shape || !finite(position)) {
            valid = false;
            break;
        }
        children.push_back({std::move(shape), btTransform(rotation, position)});
    }
    if (valid && children.empty()) {
        const btVector3 above = toBullet((glm::vec3(0, 0, 20) - origin) * kMetresPerUnit);
        valid = finite(above);
        if (valid) children.push_back({makeSphere(kPlaceholderRadius), btTransform(btQuaternion::getIdentity(), above)});
    }
    ShapeRef compound = valid ? makeCompound(std::move(children)) : nullptr;
    if (!compound) return makeSphere(kPlaceholderRadius);
    return makeOffsetCentreOfMass(compound, -compound->centreOfMass());
}

} // namespace qz::physics
