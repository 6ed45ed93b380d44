#pragma once

#include <LinearMath/btMatrix3x3.h>
#include <LinearMath/btTransform.h>
#include <LinearMath/btVector3.h>

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

class btCollisionShape;
class btTriangleIndexVertexArray;
struct btTriangleInfoMap;

namespace qz::physics {

/// Density of every shape the scene builds, kg/m³.
inline constexpr float kShapeDensity = 1000.0f;

/// An immutable collision shape in its own frame (metres), with the mass
/// properties it has at kShapeDensity. Bodies share shapes through
/// ShapeRef; a shape outlives every body that uses it.
///
/// The centre of mass is where a body made from the shape has its centre of
/// mass, in the shape's frame: compounds take the volume-weighted centre of
/// their children, offset shapes move it without moving the geometry.
class Shape {
public:
    enum class Kind : uint8_t { Sphere, Box, Capsule, Mesh, Compound, Offset };

    /// A child of a compound, placed in the compound's frame.
    struct Child {
        std::shared_ptr<const Shape> shape;
        btTransform transform = btTransform::getIdentity();
    };

    ~Shape();
    Shape(const Shape&) = delete;
    Shape& operator=(const Shape&) = delete;

    Kind kind() const { return kind_; }
    /// The Bullet geometry in this shape's frame (shared by every body).
    btCollisionShape* bullet() const { return inner_ ? inner_->bullet() : bullet_.get(); }
    /// The children of a compound (a rotated and translated shape is a
    /// compound of one; an offset shape has its inner shape's), else empty.
    const std::vector<Child>& children() const { return inner_ ? inner_->children() : children_; }
    /// The shape an offset shape wraps, else null.
    const std::shared_ptr<const Shape>& inner() const { return inner_; }
    float volume() const { return volume_; }                         ///< m³
    float mass() const { return kShapeDensity * volume_; }           ///< kg
    const btVector3& centreOfMass() const { return centreOfMass_; }  ///< shape frame, m
    const btMatrix3x3& inertia() const { return inertia_; }          ///< about the centre of mass, kg·m²
    /// Corners of the shape's box in its frame, margins included.
    void localBounds(btVector3& min, btVector3& max) const;

    /// Mesh shapes only: the triangles that survived sanitising, as vertex
    /// index triples into meshVertices().
    const std::vector<btVector3>& meshVertices() const { return vertices_; }
    const std::vector<std::array<int, 3>>& meshTriangles() const { return triangles_; }

    friend std::shared_ptr<const Shape> makeSphere(float radius);
    friend std::shared_ptr<const Shape> makeBox(const btVector3& halfExtents, float convexRadius);
    friend std::shared_ptr<const Shape> makeCapsule(float halfHeight, float radius);
    friend std::shared_ptr<const Shape> makeCompound(std::vector<Child> children);
    friend std::shared_ptr<const Shape> makeOffsetCentreOfMass(std::shared_ptr<const Shape> inner, const btVector3& offset);
    friend std::shared_ptr<const Shape> makeTriangleMesh(std::vector<btVector3> vertices,
                                                         const std::vector<std::array<uint32_t, 3>>& triangles);

private:
    Shape() = default;

    Kind kind_ = Kind::Sphere;
    std::unique_ptr<btCollisionShape> bullet_;
    std::vector<Child> children_;
    std::shared_ptr<const Shape> inner_;
    float volume_ = 0.0f;
    btVector3 centreOfMass_{0, 0, 0};
    btMatrix3x3 inertia_ = btMatrix3x3::getIdentity();
    std::vector<btVector3> vertices_;
    std::vector<std::array<int, 3>> triangles_;
    std::unique_ptr<btTriangleIndexVertexArray> meshArray_;
    std::unique_ptr<btTriangleInfoMap> edgeInfo_;
};

using ShapeRef = std::shared_ptr<const Shape>;

ShapeRef makeSphere(float radius);
/// A box of these outer half extents with rounded edges of `convexRadius`.
ShapeRef makeBox(const btVector3& halfExtents, float convexRadius);
/// A capsule along its Y axis: a cylinder of half height `halfHeight` with
/// hemispheres of `radius`.
ShapeRef makeCapsule(float halfHeight, float radius);
/// A static compound of the children; null without children.
ShapeRef makeCompound(std::vector<Shape::Child> children);
/// A compound of one child placed by `rotation` and `translation`.
ShapeRef makeRotatedTranslated(ShapeRef inner, const btQuaternion& rotation, const btVector3& translation);
/// The inner shape with its centre of mass moved by `offset`; the geometry
/// stays where it is.
ShapeRef makeOffsetCentreOfMass(ShapeRef inner, const btVector3& offset);
/// A triangle mesh over the vertices. Triangles naming a vertex that does
/// not exist, with a repeated index or an area of (nearly) zero, and
/// repeats of an earlier triangle (the same corners in the same winding)
/// are removed first; null when none is left. Internal-edge information is
/// generated so that bodies slide over shared edges.
ShapeRef makeTriangleMesh(std::vector<btVector3> vertices, const std::vector<std::array<uint32_t, 3>>& triangles);

} // namespace qz::physics
