// Object physics models: every section file either is refused with
// FormatError or gives a model whose records are consistent, and the
// operations on the model (collision meshes, mass, attachments, spots) hold
// their invariants on whatever was read.
#include "Check.h"
#include "DrmInput.h"
#include "collision/CollisionMesh.h"
#include "physics/model/ObjectPhysics.h"
#include "vrx/Drm.h"
#include "vrx/FormatError.h"

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace {

#define require(holds) qz::fuzz::checkThat(holds, #holds)

void check(const qz::collision::CollisionMesh& mesh) {
    require(mesh.hierarchyCurrent());
    const size_t vertices = mesh.vertices.size();
    for (const qz::collision::CollisionFace& f : mesh.faces) require(f.a < vertices && f.b < vertices && f.c < vertices);
}

void check(const qz::physics::ObjectPhysics& model) {
    const size_t segments = model.segments.size();
    for (const auto& p : model.primitives) {
        require(p.kind <= 2);
        require(p.segment >= 0 && size_t(p.segment) < segments);
    }
    for (const auto& m : model.markers) require(m.segment >= 0 && size_t(m.segment) < segments);
    require(model.pieces.size() == model.pieceSegments.size());
    for (const auto& piece : model.pieces) {
        require(piece.kind >= 1);
        require(piece.outline.size() >= 2 && piece.outline.size() <= 1024);
    }
    for (const auto& set : model.spotSets)
        for (const auto& spot : set.spots) require(spot.objectIds.size() <= 16);
    for (int segment = -1; segment <= int(segments); ++segment)
        if (const auto mesh = model.collisionMesh(segment)) check(*mesh);
    const qz::physics::MassProperties mass = model.massProperties();
    require(!(mass.mass < 0.0f));
    for (int index = -3; index <= int(segments) + 1; ++index) (void)model.attachmentTransform(index);
    for (const auto& m : model.markers) require(model.markerTransform(m.id).has_value());
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::optional<qz::vrx::Drm> parsed = qz::fuzz::parseDrmInput(data, size);
    if (!parsed) return 0;
    qz::vrx::Drm& drm = *parsed;
    for (int model = 0; model < 3; ++model) {
        try {
            check(qz::physics::loadObjectPhysics(drm, model));
        } catch (const qz::vrx::FormatError&) {
        }
    }
    // Spot set headers at a few offsets the input itself names.
    for (size_t at = 0; at + 4 <= size && at < 64; at += 16) {
        const uint32_t offset = uint32_t(data[at]) | uint32_t(data[at + 1]) << 8 | uint32_t(data[at + 2]) << 16 |
                                uint32_t(data[at + 3]) << 24;
        try {
            if (const auto set = qz::physics::readObjectSpots(drm, offset))
                for (const auto& spot : set->spots) require(spot.objectIds.size() <= 16);
        } catch (const qz::vrx::FormatError&) {
        }
    }
    return 0;
}
