#pragma once

#include "collision/CollisionHit.h"

#include <glm/mat3x3.hpp>
#include <glm/mat4x4.hpp>
#include <glm/matrix.hpp>
#include <glm/vec3.hpp>
#include <glm/vec4.hpp>

#include <cstdint>

namespace qz::collision {

/// The two spaces of an attached piece: queries are moved into the piece's
/// space by the inverse of its transform and their hits brought back by the
/// transform. A singular transform gives non-finite query values, which
/// every query treats as no hit.
class PieceFrame {
public:
    explicit PieceFrame(const glm::mat4& transform) : transform_(transform), inverse_(glm::inverse(transform)) {}

    glm::vec3 pointToPiece(glm::vec3 p) const { return glm::vec3(inverse_ * glm::vec4(p, 1.0f)); }
    glm::vec3 vectorToPiece(glm::vec3 v) const { return glm::mat3(inverse_) * v; }

    /// A hit found in the piece, in the owning mesh's space: point moved by
    /// the transform, normal by its upper 3 x 3 (not renormalised),
    /// distance and face as found, piece = index.
    CollisionHit hitFromPiece(CollisionHit hit, int32_t index) const {
        hit.point = glm::vec3(transform_ * glm::vec4(hit.point, 1.0f));
        hit.normal = glm::mat3(transform_) * hit.normal;
        hit.piece = index;
        return hit;
    }

private:
    glm::mat4 transform_;
    glm::mat4 inverse_;
};

/// True when a piece hit replaces the current result: there is none yet, or
/// the piece's is strictly nearer (or earlier). Ties keep the current one.
inline bool pieceHitWins(const CollisionHit& pieceHit, const CollisionHit& current) {
    return pieceHit.hit && (!current.hit || pieceHit.distance < current.distance);
}

} // namespace qz::collision
