// The object bodies' own operations: the lists of a rebuild, its signature
// and the hinge a grapple ring turns on.

#include "game/world/objects/bodies/ObjectBodies.h"

#include "base/Angles.h"

#include <cmath>

namespace qz::game {

std::optional<RingHinge> ObjectBodies::grappleRingHinge(int uid) const {
    const auto hinges = scene_.hingeJoints();
    for (const PieceSource& source : pieceSources_) {
        if (source.uid != uid || source.joint < 0 || size_t(source.joint) >= hinges.size()) continue;
        const physics::HingeJointDesc& h = hinges[size_t(source.joint)];
        if (!(std::fabs(h.limitMax - h.limitMin) >= kDegToRad)) continue;
        return RingHinge{h.worldPivot, h.worldAxis, h.limitMin, h.limitMax};
    }
    return std::nullopt;
}

void ObjectBodies::clear() {
    pieceSources_.clear();
    pieceAxes_.clear();
    segmentPieces_.clear();
    segmentPieceLocals_.clear();
}

void ObjectBodies::addSegmentPiece(collision::CollisionPiece piece, const glm::mat4& local) {
    segmentPieces_.push_back(std::move(piece));
    segmentPieceLocals_.push_back(local);
}

void ObjectBodies::recordRebuild(std::int64_t objectCount, std::int64_t activeCount, std::int64_t attachmentCount) {
    bodyObjectCount_ = objectCount;
    activeObjectCount_ = activeCount;
    attachmentCount_ = attachmentCount;
}

void ObjectBodies::markRestored() {
    pieceSources_.clear();
    scene_.clearObjects();
    bodyObjectCount_ = -1;
    objectsRestored_ = true;
}

} // namespace qz::game
