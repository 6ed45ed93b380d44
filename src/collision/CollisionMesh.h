#pragma once

#include "collision/BihNode.h"
#include "collision/CollisionFace.h"
#include "collision/CollisionHit.h"
#include "collision/CollisionPiece.h"
#include "collision/MarkupItem.h"
#include "collision/SweepQuery.h"

#include <glm/vec3.hpp>

#include <cstdint>
#include <memory>
#include <vector>

namespace qz::collision {

class RayIndex;

/// Category mask of raycastDefault: bits 0, 1, 2, 4, 5 and 6.
constexpr uint8_t kDefaultRayMask = 0x77;

/// Collision triangles with a bounding-interval hierarchy over them, plus
/// attached pieces (other meshes placed by a transform) through which moving
/// objects take part in the same queries.
///
/// A value type: a copy duplicates every member and shares the pieces'
/// meshes. Queries only read the mesh and allocate nothing; the owner
/// changes it only between queries.
///
/// Invariants kept by buildBih and append: the hierarchy is current when
/// faceOrder has one entry per face; within one hierarchy the leaves cover
/// disjoint faceOrder ranges that together cover its faces; the children of
/// an inner node are adjacent, left first. Empty nodes: no hierarchy, and
/// the mesh's own part of every query reports no hit.
struct CollisionMesh {
    std::vector<glm::vec3> vertices;          ///< positions in the mesh's space
    std::vector<CollisionFace> faces;         ///< every index a, b, c below vertices.size()
    std::vector<formats::MarkupItem> markups; ///< the unit's markup items; no query reads them
    std::vector<CollisionPiece> pieces;       ///< attached meshes, replaced as objects move
    std::vector<BihNode> nodes;               ///< the hierarchy (and appended ones)
    std::vector<uint32_t> faceOrder;          ///< face indices in hierarchy order
    uint32_t root = 0;                        ///< index of the root node in nodes
    std::vector<uint32_t> roots;              ///< root indices of the appended hierarchies
    /// Per terrain group, the loader's value; only carried and concatenated.
    /// Sized like groupEnabled (one entry per terrain group): append rebases
    /// the appended faces' groups by this size.
    std::vector<int32_t> groupTable;
    /// Per terrain group: a face of a group whose bit is clear takes part in
    /// no query; a group at or beyond the bit count counts as enabled.
    std::vector<bool> groupEnabled;
    /// The layout the ray casts walk, derived from the hierarchy by buildBih
    /// and finishMerge and shared between copies (see RayIndex). Not part of
    /// the mesh's value: while the mesh's sizes or root differ from the ones
    /// it was made for, or when it is empty, the ray casts walk `nodes`.
    std::shared_ptr<const RayIndex> rayIndex;

    /// Rebuilds faceOrder and nodes from vertices and faces by median
    /// splits, sets root to 0 and empties roots. Call again after editing
    /// vertices or faces. Throws std::runtime_error ("collision mesh: ...")
    /// when a face names a vertex that does not exist, leaving the mesh as
    /// it was.
    void buildBih();

    /// True when faceOrder has exactly one entry per face.
    bool hierarchyCurrent() const { return faceOrder.size() == faces.size(); }

    /// Adds other's vertices moved by `offset`, its faces, group data and
    /// hierarchy (rebuilt on a copy first when not current). Pieces and
    /// markups are not taken over; `root` is not changed (see finishMerge).
    /// This mesh's own hierarchy must be current or empty. Throws
    /// std::runtime_error when the result would exceed 32-bit indices.
    void append(const CollisionMesh& other, glm::vec3 offset);

    /// The face filter of every query: bit 0x40 clear, a category shared
    /// with `mask`, and the face's group enabled (or beyond groupEnabled).
    bool isCandidate(const CollisionFace& face, uint8_t mask) const;

    /// Unit normal of face `face` from cross(b - a, c - a); (0, 0, 1) for a
    /// face of zero area.
    glm::vec3 faceNormal(uint32_t face) const;

    /// Nearest candidate face of the mesh's own hierarchy along the ray
    /// within maxDistance (inclusive). `distance` is measured along the
    /// normalised direction; the normal faces the ray's origin. A direction
    /// of length 0 never hits.
    CollisionHit raycastStatic(uint8_t mask, glm::vec3 origin, glm::vec3 direction, float maxDistance) const;

    /// The same ray against every piece, in the piece's space; returns
    /// `best` unless a piece is hit strictly nearer. The search limit is
    /// best's distance when best is a hit, else maxDistance.
    CollisionHit raycastPieces(uint8_t mask, glm::vec3 origin, glm::vec3 direction, float maxDistance,
                               CollisionHit best) const;

    /// raycastStatic, then raycastPieces with its result.
    CollisionHit raycast(uint8_t mask, glm::vec3 origin, glm::vec3 direction, float maxDistance) const;

    /// raycast with kDefaultRayMask.
    CollisionHit raycastDefault(glm::vec3 origin, glm::vec3 direction, float maxDistance) const;

    /// Nearest point of the mesh's own candidate faces within maxDistance
    /// (inclusive). The normal points from the surface to `point`, or is the
    /// face's normal when the point lies on the face.
    CollisionHit closestPointStatic(uint8_t mask, glm::vec3 point, float maxDistance) const;

    /// closestPointStatic, then every piece; a piece replaces the result
    /// only when strictly nearer.
    CollisionHit closestPoint(uint8_t mask, glm::vec3 point, float maxDistance) const;

    /// Earliest contact of the capsule a..b of `radius` moved by `motion`
    /// with the mesh's own candidate faces; `distance` is the time 0 to 1,
    /// the normal points from the face towards the capsule's axis.
    CollisionHit sweepCapsule(uint8_t mask, glm::vec3 a, glm::vec3 b, float radius, glm::vec3 motion) const;

    /// The traversal behind sweepCapsule: advances the query against every
    /// candidate face of the leaves whose boxes overlap [boxMin, boxMax]
    /// (touching included), updating query.result.
    void sweepCapsuleInBox(SweepQuery& query, glm::vec3 boxMin, glm::vec3 boxMax) const;

    /// The same sweep against every piece; returns `best` unless a piece is
    /// touched strictly earlier.
    CollisionHit sweepCapsulePieces(uint8_t mask, glm::vec3 a, glm::vec3 b, float radius, glm::vec3 motion,
                                    CollisionHit best) const;

    /// sweepCapsule with kDefaultRayMask, then sweepCapsulePieces with its
    /// result: the earliest contact with the mesh's own faces or a piece.
    CollisionHit sweepCapsuleDefault(glm::vec3 a, glm::vec3 b, float radius, glm::vec3 motion) const;
};

} // namespace qz::collision
