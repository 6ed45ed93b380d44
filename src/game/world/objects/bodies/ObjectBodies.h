#pragma once

// What gives the script objects a physical presence: the sources of the
// collision pieces attached to the merged collision, the segment pieces
// weapon rays test, the slide axes of sliding objects, the signature of the
// last rebuild, the object model cache and the physics scene that simulates
// them.
//
// Reads: nothing of the other parts; the body rebuild (addObjectBodies,
// BodySteps.h) fills it from the script objects, uber objects and
// breakables. Changes: its own state.

#include "collision/CollisionPiece.h"
#include "game/world/objects/bodies/ObjectModels.h"
#include "game/world/objects/bodies/BodyRecords.h"
#include "physics/Scene.h"

#include <glm/mat4x4.hpp>
#include <glm/vec3.hpp>

#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <vector>

namespace qz::game {

/// The object bodies: rebuilt as a whole by addObjectBodies
/// when its signature is stale, refreshed every tick by the piece syncs.
class ObjectBodies {
public:
    // --- Reading ---
    /// One per attached piece of the merged collision, in the same order.
    const std::vector<PieceSource>& pieceSources() const { return pieceSources_; }
    /// Pieces only weapon rays test, of objects without physical treatment.
    const std::vector<collision::CollisionPiece>& segmentPieces() const { return segmentPieces_; }
    /// The rest matrix of each segment piece's segment, parallel to segmentPieces().
    const std::vector<glm::mat4>& segmentPieceLocals() const { return segmentPieceLocals_; }
    /// Slide directions of two-part sliding objects by uid: [own model, second model].
    const std::map<int32_t, std::vector<glm::vec3>>& pieceAxes() const { return pieceAxes_; }
    /// The object-body signature: the script-object count at the last
    /// rebuild; -1 forces a rebuild.
    std::int64_t bodyObjectCount() const { return bodyObjectCount_; }
    /// Script objects that were loose or had a physical joint at the rebuild.
    std::int64_t activeObjectCount() const { return activeObjectCount_; }
    /// Entries of the runtime's attachment map at the rebuild.
    std::int64_t attachmentCount() const { return attachmentCount_; }
    /// Whether the bodies need a rebuild for `objectCount` script objects and
    /// `pieceCount` attached collision pieces: either differs from the last rebuild.
    bool stale(std::size_t objectCount, std::size_t pieceCount) const {
        return std::int64_t(objectCount) != bodyObjectCount_ || pieceCount != pieceSources_.size();
    }
    /// Set by the objects snapshot reader after it cleared the bodies; the
    /// body rebuild then poses the pieces; cleared by every object tick.
    bool objectsRestored() const { return objectsRestored_; }
    /// The first scene hinge of object `uid`'s pieces turning at least 1
    /// degree; empty when none.
    std::optional<RingHinge> grappleRingHinge(int uid) const;

    // --- The rebuild ---
    /// Empties the piece sources, segment pieces and slide axes (the start of a rebuild).
    void clear();
    /// Appends the source of the collision piece attached next.
    void addPieceSource(const PieceSource& source) { pieceSources_.push_back(source); }
    /// Appends a segment piece with its segment's rest matrix.
    void addSegmentPiece(collision::CollisionPiece piece, const glm::mat4& local);
    /// Moves segment piece `index` (in range) to `transform` (world space).
    void setSegmentPieceTransform(std::size_t index, const glm::mat4& transform) {
        segmentPieces_[index].transform = transform;
    }
    /// Sets the slide directions of sliding object `uid`: [own model, second model].
    void setSlideAxes(int32_t uid, std::vector<glm::vec3> axes) { pieceAxes_[uid] = std::move(axes); }
    /// Records the rebuild's signature: the script-object count, the loose
    /// or physically jointed ones among them and the attachment entries.
    void recordRebuild(std::int64_t objectCount, std::int64_t activeCount, std::int64_t attachmentCount);
    /// Forces a rebuild at the next check (the signature becomes -1).
    void requestRebuild() { bodyObjectCount_ = -1; }
    /// What a restored objects state leaves: no piece sources, no object
    /// bodies in the scene, a rebuild forced and the restored mark set.
    void markRestored();
    /// Clears the restored mark (the end of every object tick).
    void clearRestored() { objectsRestored_ = false; }

    // --- Models and the scene ---
    /// The physics models of the object names and the sections' spot sets.
    ObjectModels& models() { return models_; }
    const ObjectModels& models() const { return models_; }
    /// The rigid-body world that simulates the objects, ragdolls, chunks and
    /// the ridden bike (game units outside).
    physics::Scene& scene() { return scene_; }
    const physics::Scene& scene() const { return scene_; }

private:
    std::vector<PieceSource> pieceSources_;
    std::vector<collision::CollisionPiece> segmentPieces_;
    std::vector<glm::mat4> segmentPieceLocals_;
    std::map<int32_t, std::vector<glm::vec3>> pieceAxes_;
    std::int64_t activeObjectCount_ = 0;
    std::int64_t attachmentCount_ = 0;
    std::int64_t bodyObjectCount_ = 0;
    bool objectsRestored_ = false;
    ObjectModels models_; ///< before the scene, which may point into its models
    physics::Scene scene_;
};

} // namespace qz::game
