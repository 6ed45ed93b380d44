// Collision meshes, mass properties and attachment matrices of physics
// models; the mass properties against a double-precision voxel integration.
#include "collision/CollisionMesh.h"
#include "physics/HingeObjects.h"
#include "physics/model/ObjectPhysics.h"

#include <gtest/gtest.h>
#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtc/quaternion.hpp>

#include <cmath>
#include <functional>

namespace qz::physics {
namespace {

using Primitive = ObjectPhysics::Primitive;

Primitive sphere(glm::vec3 position, float radius, uint16_t mass = 0, int32_t segment = 0) {
    Primitive p;
    p.kind = 0;
    p.attributes = {0, 1, 0, 0};
    p.position = position;
    p.radius = radius;
    p.mass = mass;
    p.segment = segment;
    return p;
}

Primitive box(glm::vec3 position, glm::vec3 size, glm::quat rotation, uint16_t mass, int32_t segment = 0) {
    Primitive p;
    p.kind = 1;
    p.attributes = {0, 1, 0, 0};
    p.position = position;
    p.size = size;
    p.rotation = rotation;
    p.mass = mass;
    p.segment = segment;
    return p;
}

Primitive capsule(glm::vec3 position, float radius, float length, glm::quat rotation, uint16_t mass, int32_t segment = 0) {
    Primitive p;
    p.kind = 2;
    p.attributes = {0, 1, 0, 0};
    p.position = position;
    p.radius = radius;
    p.length = length;
    p.rotation = rotation;
    p.mass = mass;
    p.segment = segment;
    return p;
}

ObjectPhysics rootModel(std::vector<Primitive> primitives) {
    ObjectPhysics m;
    m.segments = {glm::mat4(1.0f)};
    m.primitives = std::move(primitives);
    return m;
}

TEST(ObjectPhysicsMesh, SolidPrimitivesBecomeBoxes) {
    ObjectPhysics m = rootModel({sphere({0, 0, 0}, 1)});
    m.baseFlags = 0x0A;
    const auto mesh = m.collisionMesh(0);
    ASSERT_TRUE(mesh);
    ASSERT_EQ(mesh->vertices.size(), 8u);
    for (uint32_t i = 0; i < 8; ++i)
        EXPECT_EQ(mesh->vertices[i], glm::vec3(i & 1 ? 1 : -1, i & 2 ? 1 : -1, i & 4 ? 1 : -1)) << i;
    ASSERT_EQ(mesh->faces.size(), 12u);
    for (const collision::CollisionFace& f : mesh->faces) EXPECT_EQ(f.categories, 0x70);
    // The -x side (0, 4, 6, 2) is the first quad, split into (0, 4, 6) and (0, 6, 2).
    EXPECT_EQ(mesh->faces[0].a, 0u);
    EXPECT_EQ(mesh->faces[0].b, 4u);
    EXPECT_EQ(mesh->faces[0].c, 6u);
    EXPECT_EQ(mesh->faces[1].c, 2u);
    EXPECT_EQ(mesh->faceOrder.size(), 12u) << "hierarchy built";
    // Every face points out of the box.
    for (uint32_t f = 0; f < 12; ++f) {
        const collision::CollisionFace& face = mesh->faces[f];
        const glm::vec3 centre = (mesh->vertices[face.a] + mesh->vertices[face.b] + mesh->vertices[face.c]) / 3.0f;
        EXPECT_GT(glm::dot(mesh->faceNormal(f), centre), 0.0f) << f;
    }

    const glm::quat turn = glm::angleAxis(0.5f, glm::vec3(1, 0, 0));
    ObjectPhysics c = rootModel({capsule({5, 0, 0}, 1, 2, turn, 0)});
    const auto capsuleMesh = c.collisionMesh(0);
    ASSERT_TRUE(capsuleMesh);
    EXPECT_EQ(capsuleMesh->faces[0].categories, 0x10);
    const glm::vec3 corner7 = glm::vec3(5, 0, 0) + turn * glm::vec3(1, 1, 2);
    EXPECT_NEAR(glm::distance(capsuleMesh->vertices[7], corner7), 0.0f, 1e-5f);

    ObjectPhysics hollow = rootModel({sphere({0, 0, 0}, 1)});
    hollow.primitives[0].attributes = {0xFF, 0xFE, 0xFF, 0xFF};
    EXPECT_EQ(hollow.collisionMesh(0), nullptr) << "only non-solid primitives";
    EXPECT_EQ(m.collisionMesh(1), nullptr) << "a segment no primitive uses";
}

TEST(ObjectPhysicsMass, FormulasOfThePrimitives) {
    // A flat box is thickened to a fifth of its largest edge.
    const MassProperties flat = rootModel({box({0, 0, 0}, {10, 10, 0}, glm::quat(1, 0, 0, 0), 12)}).massProperties();
    EXPECT_FLOAT_EQ(flat.mass, 12.0f);
    EXPECT_FLOAT_EQ(flat.inertia[0][0], 104.0f);
    EXPECT_FLOAT_EQ(flat.inertia[1][1], 104.0f);
    EXPECT_FLOAT_EQ(flat.inertia[2][2], 200.0f);

    // A thin capsule is widened to a fifth of its length: the same as one of radius 2.
    const glm::quat none(1, 0, 0, 0);
    const MassProperties thin = rootModel({capsule({0, 0, 0}, 1, 10, none, 9)}).massProperties();
    const MassProperties wide = rootModel({capsule({0, 0, 0}, 2, 10, none, 9)}).massProperties();
    EXPECT_EQ(thin.inertia, wide.inertia);

    const MassProperties pair = rootModel({sphere({-1, 0, 0}, 0.5f, 1), sphere({1, 0, 0}, 0.5f, 1)}).massProperties();
    EXPECT_FLOAT_EQ(pair.mass, 2.0f);
    EXPECT_EQ(pair.centreOfMass, glm::vec3(0.0f));
    EXPECT_FLOAT_EQ(pair.inertia[1][1] - pair.inertia[0][0], 2.0f);
    EXPECT_FLOAT_EQ(pair.inertia[2][2], pair.inertia[1][1]);

    const MassProperties massless = rootModel({sphere({3, 0, 0}, 1, 0)}).massProperties();
    EXPECT_EQ(massless.mass, 0.0f);
    EXPECT_EQ(massless.centreOfMass, glm::vec3(0.0f));
    EXPECT_EQ(massless.inertia, glm::mat3(1.0f));
}

/// Mass, centre and inertia of uniform solids by integration over a fine
/// grid of voxel centres, in double precision.
struct VoxelSum {
    double mass = 0;
    glm::dvec3 moment{0.0};
    glm::dmat3 second{0.0}; ///< Σ m r rᵀ about the origin

    void add(const std::function<bool(glm::dvec3)>& inside, glm::dvec3 lo, glm::dvec3 hi, double totalMass, int n) {
        const glm::dvec3 step = (hi - lo) / double(n);
        std::vector<glm::dvec3> cells;
        for (int i = 0; i < n; ++i)
            for (int j = 0; j < n; ++j)
                for (int k = 0; k < n; ++k) {
                    const glm::dvec3 p = lo + step * glm::dvec3(i + 0.5, j + 0.5, k + 0.5);
                    if (inside(p)) cells.push_back(p);
                }
        const double each = totalMass / double(cells.size());
        for (const glm::dvec3& p : cells) {
            mass += each;
            moment += each * p;
            second += each * glm::outerProduct(p, p);
        }
    }
    glm::dvec3 centre() const { return moment / mass; }
    glm::dmat3 inertia() const {
        const glm::dvec3 c = centre();
        const glm::dmat3 about = second - mass * glm::outerProduct(c, c);
        const double trace = about[0][0] + about[1][1] + about[2][2];
        return trace * glm::dmat3(1.0) - about;
    }
};

TEST(ObjectPhysicsMass, AgreesWithVoxelIntegration) {
    // A model of three segments: a turned box on the root, an offset sphere
    // on a child, a turned capsule on a grandchild.
    ObjectPhysics m;
    m.segments = {glm::translate(glm::mat4(1.0f), glm::vec3(1, 2, 3)), glm::translate(glm::mat4(1.0f), glm::vec3(4, 2, 3)),
                  glm::translate(glm::mat4(1.0f), glm::vec3(4, -3, 3))};
    const glm::quat boxTurn = glm::normalize(glm::quat(0.9f, 0.2f, -0.3f, 0.1f));
    const glm::quat capsuleTurn = glm::angleAxis(0.8f, glm::normalize(glm::vec3(1, 1, 0)));
    m.primitives = {box({0, 0, 0}, {4, 2, 3}, boxTurn, 30, 0), sphere({0, 1, 0}, 1.5f, 12, 1),
                    capsule({0, 0, 1}, 1, 3, capsuleTurn, 20, 2)};
    const MassProperties got = m.massProperties();

    const int n = 80;
    VoxelSum ref;
    const glm::dmat3 boxInverse = glm::transpose(glm::dmat3(glm::mat3_cast(boxTurn)));
    ref.add([&](glm::dvec3 p) {
        const glm::dvec3 q = boxInverse * (p - glm::dvec3(1, 2, 3));
        return std::abs(q.x) <= 2 && std::abs(q.y) <= 1 && std::abs(q.z) <= 1.5;
    }, glm::dvec3(-2, -1, 0), glm::dvec3(4, 5, 6), 30, n);
    ref.add([&](glm::dvec3 p) { return glm::length(p - glm::dvec3(4, 3, 3)) <= 1.5; }, glm::dvec3(2.5, 1.5, 1.5),
            glm::dvec3(5.5, 4.5, 4.5), 12, n);
    const glm::dmat3 capsuleInverse = glm::transpose(glm::dmat3(glm::mat3_cast(capsuleTurn)));
    ref.add([&](glm::dvec3 p) {
        const glm::dvec3 q = capsuleInverse * (p - glm::dvec3(4, -3, 4));
        const double z = std::clamp(q.z, -1.5, 1.5);
        return glm::length(q - glm::dvec3(0, 0, z)) <= 1.0;
    }, glm::dvec3(1.5, -5.5, 1.5), glm::dvec3(6.5, -0.5, 6.5), 20, n);

    EXPECT_NEAR(got.mass, ref.mass, 1e-4);
    for (int i = 0; i < 3; ++i) EXPECT_NEAR(got.centreOfMass[i], ref.centre()[i], 5e-3) << i;
    const glm::dmat3 inertia = ref.inertia();
    for (int c = 0; c < 3; ++c)
        for (int r = 0; r < 3; ++r) EXPECT_NEAR(got.inertia[c][r], inertia[c][r], 0.001 * inertia[0][0]) << c << r;
}

TEST(ObjectPhysicsAttachments, SegmentsAndMarkers) {
    ObjectPhysics m;
    for (int i = 0; i < 5; ++i) m.segments.push_back(glm::translate(glm::mat4(1.0f), glm::vec3(float(i), 0, 0)));
    m.markers = {{7, 7, {9, 9, 9}, {0, 0, 0}, 0}, {2, 7, {0, 1, 0}, {0.3f, 0.4f, 0.5f}, 0}};
    const auto marker = m.attachmentTransform(-7);
    ASSERT_TRUE(marker.has_value());
    const glm::quat turn = glm::angleAxis(0.3f, glm::vec3(1, 0, 0)) * glm::angleAxis(0.4f, glm::vec3(0, 1, 0)) *
                           glm::angleAxis(0.5f, glm::vec3(0, 0, 1));
    const glm::mat4 expected = m.segments[2] * glm::translate(glm::mat4(1.0f), glm::vec3(0, 1, 0)) * glm::mat4_cast(turn);
    for (int c = 0; c < 4; ++c)
        for (int r = 0; r < 4; ++r) EXPECT_NEAR((*marker)[c][r], expected[c][r], 1e-6f);
    EXPECT_EQ(m.attachmentTransform(4), m.segments[4]);
    EXPECT_FALSE(m.attachmentTransform(5).has_value());
    EXPECT_FALSE(m.attachmentTransform(-8).has_value());
    EXPECT_FALSE(m.attachmentTransform(std::numeric_limits<int>::min()).has_value());
}

TEST(ObjectPhysicsAttachments, PartMatrixPutsTheModelOriginAtMinusTheCentre) {
    HingeBodyState body;
    body.position = {0, 0, 10};
    body.centreOfMass = {1, 0, 0};
    EXPECT_EQ(glm::vec3(partMatrix(body) * glm::vec4(0, 0, 0, 1)), glm::vec3(-1, 0, 10));
}

} // namespace
} // namespace qz::physics
