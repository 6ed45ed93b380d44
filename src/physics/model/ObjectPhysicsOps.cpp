// Operations on a loaded physics model: the collision mesh of a segment, the
// mass properties of the whole model and the attachment matrices.
#include "base/Angles.h"
#include "collision/CollisionMesh.h"
#include "physics/model/ObjectPhysics.h"

#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtc/quaternion.hpp>
#include <glm/mat3x3.hpp>

#include <algorithm>
#include <limits>

namespace qz::physics {
namespace {

/// The sides of a box as quads of corner numbers (bit 0 +x, bit 1 +y, bit 2 +z).
constexpr uint32_t kBoxSides[6][4] = {{0, 4, 6, 2}, {1, 3, 7, 5}, {0, 1, 5, 4}, {2, 6, 7, 3}, {0, 2, 3, 1}, {4, 5, 7, 6}};

glm::vec3 boundingEdges(const ObjectPhysics::Primitive& p) {
    if (p.kind == 1) return p.size;
    const float d = 2.0f * p.radius;
    if (p.kind == 0) return {d, d, d};
    return {d, d, p.length + d};
}

void appendBox(collision::CollisionMesh& mesh, const ObjectPhysics::Primitive& p, uint8_t categories) {
    const glm::vec3 half = 0.5f * boundingEdges(p);
    const uint32_t first = uint32_t(mesh.vertices.size());
    for (uint32_t i = 0; i < 8; ++i) {
        const glm::vec3 corner((i & 1) ? half.x : -half.x, (i & 2) ? half.y : -half.y, (i & 4) ? half.z : -half.z);
        mesh.vertices.push_back(p.position + p.rotation * corner);
    }
    for (const auto& side : kBoxSides) {
        for (const auto& [b, c] : {std::pair{side[1], side[2]}, std::pair{side[2], side[3]}}) {
            collision::CollisionFace face;
            face.a = first + side[0];
            face.b = first + b;
            face.c = first + c;
            face.categories = categories;
            mesh.faces.push_back(face);
        }
    }
}

/// Principal moments of one primitive of mass m in its own frame.
glm::vec3 principalMoments(const ObjectPhysics::Primitive& p, float m) {
    if (p.kind == 1) {
        const float largest = std::max({p.size.x, p.size.y, p.size.z});
        const glm::vec3 e = glm::max(p.size, glm::vec3(0.2f * largest));
        return {m * (e.y * e.y + e.z * e.z) / 12.0f, m * (e.x * e.x + e.z * e.z) / 12.0f,
                m * (e.x * e.x + e.y * e.y) / 12.0f};
    }
    if (p.kind == 0) {
        const float i = 0.4f * m * p.radius * p.radius;
        return {i, i, i};
    }
    const float length = p.length;
    const float r = std::max(p.radius, 0.2f * length);
    const float hemisphere = (2.0f / 3.0f) * kPi * r * r * r;
    const float cylinder = kPi * r * r * length;
    const float total = 2.0f * hemisphere + cylinder;
    const float mh = m * hemisphere / total;
    const float mc = m * cylinder / total;
    const float d = 0.5f * length + 0.375f * r;
    const float across = 2.0f * 0.259375f * mh * r * r + mc * length * length / 12.0f + 0.25f * mc * r * r + 2.0f * mh * d * d;
    const float along = 2.0f * 0.4f * mh * r * r + 0.5f * mc * r * r;
    return {across, across, along};
}

glm::mat4 segmentMatrix(const ObjectPhysics& model, int32_t segment) {
    if (segment < 0 || size_t(segment) >= model.segments.size()) return glm::mat4(1.0f);
    return model.segments[size_t(segment)];
}

} // namespace

std::shared_ptr<collision::CollisionMesh> ObjectPhysics::collisionMesh(int segment) const {
    uint8_t categories = 0x10;
    if (baseFlags & 0x2) categories |= 0x20;
    if (baseFlags & 0x8) categories |= 0x40;
    auto mesh = std::make_shared<collision::CollisionMesh>();
    for (const Primitive& p : primitives)
        if (p.segment == segment && p.solid()) appendBox(*mesh, p, categories);
    if (mesh->faces.empty()) return nullptr;
    mesh->buildBih();
    return mesh;
}

MassProperties ObjectPhysics::massProperties() const {
    struct Part {
        float mass;
        glm::vec3 centre;
        glm::mat3 inertia;
    };
    std::vector<Part> parts;
    float total = 0.0f;
    glm::vec3 weighted(0.0f);
    for (const Primitive& p : primitives) {
        if (p.mass == 0) continue;
        const float m = float(p.mass);
        const glm::mat4 s = segmentMatrix(*this, p.segment);
        const glm::vec3 centre = glm::vec3(s * glm::vec4(p.position, 1.0f));
        const glm::mat3 w = glm::mat3(s) * glm::mat3_cast(p.rotation);
        const glm::vec3 moments = principalMoments(p, m);
        parts.push_back({m, centre, w * glm::mat3(moments.x, 0, 0, 0, moments.y, 0, 0, 0, moments.z) * glm::transpose(w)});
        total += m;
        weighted += m * centre;
    }
    MassProperties out;
    if (parts.empty()) return out;
    out.mass = total;
    out.centreOfMass = weighted / total;
    out.inertia = glm::mat3(0.0f);
    for (const Part& part : parts) {
        const glm::vec3 d = part.centre - out.centreOfMass;
        const glm::mat3 shift = glm::dot(d, d) * glm::mat3(1.0f) - glm::outerProduct(d, d);
        out.inertia += part.inertia + part.mass * shift;
    }
    return out;
}

std::optional<glm::mat4> ObjectPhysics::markerTransform(int id) const {
    for (const Marker& m : markers) {
        if (m.id != id || m.segment < 0 || size_t(m.segment) >= segments.size()) continue;
        const glm::quat q = glm::angleAxis(m.angles.x, glm::vec3(1, 0, 0)) * glm::angleAxis(m.angles.y, glm::vec3(0, 1, 0)) *
                            glm::angleAxis(m.angles.z, glm::vec3(0, 0, 1));
        glm::mat4 local = glm::mat4_cast(q);
        local[3] = glm::vec4(m.position, 1.0f);
        return segments[size_t(m.segment)] * local;
    }
    return std::nullopt;
}

std::optional<glm::mat4> ObjectPhysics::attachmentTransform(int index) const {
    if (index < 0) return index == std::numeric_limits<int>::min() ? std::nullopt : markerTransform(-index);
    if (size_t(index) >= segments.size()) return std::nullopt;
    return segments[size_t(index)];
}

} // namespace qz::physics
