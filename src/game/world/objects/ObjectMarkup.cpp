// Markup carried by objects: the items of script objects' and uber
// sections' models follow their carriers every tick; the breakables' items
// follow their phase; the breakables' solid pieces join the collision mesh.

#include "game/playerstate/PlayerStateKind.h"
#include "game/world/World.h"

#include <algorithm>
#include <cstdint>
#include <vector>

namespace qz::game {
namespace {

namespace ps = player_state;

constexpr size_t kModelItems = 100;  ///< markup items per object model
constexpr size_t kPieceItems = 32;   ///< markup items per breakable piece
constexpr int32_t kBreakableKind = 30;
constexpr int32_t kSkippedKind = 50;

using MarkupKey = std::pair<int, int>;

/// A model's markup item `i` as a markup item of the merged list, in the
/// model's space.
formats::MarkupItem modelItem(const physics::ObjectPhysics& model, size_t i) {
    const physics::ObjectPhysics::Piece& piece = model.pieces[i];
    formats::MarkupItem item;
    item.kind = piece.kind;
    item.id = piece.attribute;
    item.points = piece.outline;
    return item;
}

std::vector<glm::vec3> transformed(const std::vector<glm::vec3>& points, const glm::mat4& m) {
    std::vector<glm::vec3> out;
    out.reserve(points.size());
    for (const glm::vec3& p : points) out.emplace_back(m * glm::vec4(p, 1.0f));
    return out;
}

/// The segment item `i` hangs on: its per-item entry clamped to the model's
/// segments (0 without segments or past the entries).
size_t itemSegment(const physics::ObjectPhysics& model, size_t i) {
    if (i >= model.pieceSegments.size() || model.segments.empty()) return 0;
    const int d = model.pieceSegments[i];
    return size_t(std::clamp(d, 0, int(model.segments.size()) - 1));
}

/// Marks the merged markup slots a refresh saw (one flag per slot).
using SeenSlots = std::vector<char>;

void addModelMarkup(SeenSlots& seen, World& w, const script::Object& object, const physics::ObjectPhysics& model,
                    int32_t modelNumber, const glm::mat4& carrier, const std::vector<glm::mat4>* bones) {
    const bool off = object.hidden || object.dead;
    // The model's keys follow one another in both maps: one search each,
    // then every item's entry is the next one (or goes in just before it).
    const MarkupKey first{object.uid, modelNumber * int(kModelItems)};
    auto transform = w.sectionTransforms.lower_bound(first);
    auto carried = w.objectMarkup.lower_bound(first);
    // Items mostly share a segment: its matrix is made once for a run of them.
    size_t segment = SIZE_MAX;
    glm::mat4 m(1.0f);
    for (size_t i = 0; i < model.pieces.size() && i < kModelItems; ++i) {
        const size_t d = itemSegment(model, i);
        if (d != segment) {
            segment = d;
            m = carrier;
            if (bones && !bones->empty()) m = m * (*bones)[std::min(d, bones->size() - 1)];
            if (d < model.segments.size()) m = m * model.segments[d];
        }
        const MarkupKey key{object.uid, modelNumber * int(kModelItems) + int(i)};
        bool still = false; // the carrier has not moved since the last refresh
        if (transform != w.sectionTransforms.end() && transform->first == key) {
            still = transform->second == m;
            if (!still) transform->second = m;
        } else {
            transform = w.sectionTransforms.emplace_hint(transform, key, m);
        }
        ++transform;
        const physics::ObjectPhysics::Piece& piece = model.pieces[i];
        if (carried == w.objectMarkup.end() || carried->first != key) {
            carried = w.objectMarkup.emplace_hint(carried, key, int(w.units().collision().markups.size()));
            w.units().collision().markups.push_back(modelItem(model, i));
            still = false;
        }
        const size_t slot = size_t(carried->second);
        ++carried;
        formats::MarkupItem& item = w.units().collision().markups[slot];
        // A carrier that stayed put leaves the item's points as they are.
        if (!still || item.points.size() != piece.outline.size()) {
            item.points.resize(piece.outline.size());
            for (size_t k = 0; k < piece.outline.size(); ++k)
                item.points[k] = glm::vec3(m * glm::vec4(piece.outline[k], 1.0f));
        }
        item.kind = off ? 0 : piece.kind;
        if (seen.size() <= slot) seen.resize(slot + 1, 0);
        seen[slot] = 1;
    }
}

} // namespace

int World::attachedMarkupIndex() const {
    const int s = player.current.state;
    int a = -1;
    if ((s >= ps::kHang && s <= ps::kClimbUp) || (s >= ps::kBeam && s <= ps::kPoleHang) ||
        (s >= ps::kLadder && s <= ps::kPillar))
        a = player.current.attachMarkup;
    else if (s == ps::kClimb)
        a = player.current.climbMarkup;
    return a >= 0 && size_t(a) < units_.collision().markups.size() ? a : -1;
}

void World::rebuildObjectCollision() {
    SeenSlots seen(units_.collision().markups.size(), 0);
    for (size_t k = 0; k < script.objects().size(); ++k) {
        const script::Object* o = &script.objects()[k];
        if (o->kind == script::ObjectKind::TriggerVolume || o->kind == script::ObjectKind::TriggerPlane) continue;
        const int uid = o->uid;
        const physics::ObjectPhysics* p = objectPhysics(o->name);
        if (!p || p->dataKind == kBreakableKind || p->dataKind == kSkippedKind) continue;
        const glm::mat4 w = o->placementMatrix();
        const auto state = uber_.states().find(uid);
        const auto data = uber_.blocks().find(uid);
        if (state != uber_.states().end() && data != uber_.blocks().end() && data->second) {
            if (state->second.intangible) continue;
            const formats::UberObject& block = *data->second;
            size_t root = block.sections.size();
            for (size_t i = 0; i < block.sections.size(); ++i)
                if (block.sections[i].model == 0) {
                    root = i;
                    break;
                }
            const bool rootHidden = root < state->second.sections.size() && state->second.sections[root].hidden;
            const UberObjects::UberRecords u{&state->second, &block};
            for (size_t i = 0; i < state->second.sections.size() && i < block.sections.size(); ++i) {
                const int m = uber_.uberSectionModel(u, int(i));
                if (i == root || m <= 0) continue;
                const physics::ObjectPhysics* sm = uber_.uberModelPhysics(*o, uint32_t(m), uberContext());
                o = &script.objects()[k];
                if (!sm || sm->pieces.empty()) continue;
                bool hidden = false;
                const glm::mat4 s =
                    uber_.uberSectionTransform(script.findObject(uid), uid, u, int(i), &hidden, uberView())
                        .value_or(glm::mat4(1.0f));
                if (hidden) continue;
                const UberPose* pose = uber_.keptUberPose(uid, u, int(i));
                addModelMarkup(seen, *this, *o, *sm, m, w * s, pose ? &pose->skin : nullptr);
            }
            if (!p->pieces.empty() && !rootHidden) {
                const std::optional<std::vector<glm::mat4>> bones = script.objectBoneMatrices(*o);
                addModelMarkup(seen, *this, *o, *p, 0, w, bones ? &*bones : nullptr);
            }
        } else if (!p->pieces.empty()) {
            const std::optional<std::vector<glm::mat4>> bones = script.objectBoneMatrices(*o);
            addModelMarkup(seen, *this, *o, *p, 0, w, bones ? &*bones : nullptr);
        }
    }
    const int a = attachedMarkupIndex();
    bool fall = false;
    for (const auto& [key, index] : objectMarkup) {
        if (key.second >= kBreakableMarkupBase || index < 0 ||
            size_t(index) >= units_.collision().markups.size()) continue;
        formats::MarkupItem& item = units_.collision().markups[size_t(index)];
        if (size_t(index) >= seen.size() || !seen[size_t(index)]) item.kind = 0;
        if (index == a && item.kind == 0) fall = true;
    }
    if (fall) player.startFalling(glm::vec2(0.0f), 0.0f);
    refreshBreakableMarkup();
}

void World::refreshBreakableMarkup() {
    for (const auto& [uid, instance] : breakables_.instances()) {
        const BreakableState& s = breakables_.states().at(uid);
        for (size_t p = 0; p < instance.data->pieces.size(); ++p) {
            const physics::ObjectPhysics& model = instance.data->pieces[p].physics;
            for (size_t j = 0; j < model.pieces.size() && j < kPieceItems; ++j) {
                const MarkupKey key{uid, kBreakableMarkupBase + int(kPieceItems * p + j)};
                auto known = objectMarkup.find(key);
                if (known == objectMarkup.end()) {
                    formats::MarkupItem item = modelItem(model, j);
                    item.points = transformed(item.points, instance.transform);
                    known = objectMarkup.emplace(key, int(units_.collision().markups.size())).first;
                    units_.collision().markups.push_back(std::move(item));
                }
                if (known->second >= 0 && size_t(known->second) < units_.collision().markups.size())
                    units_.collision().markups[size_t(known->second)].kind =
                        s.phase == BreakablePhase::Broken ? 0 : model.pieces[j].kind;
            }
        }
    }
    for (const auto& [key, index] : objectMarkup)
        if (key.second >= kBreakableMarkupBase && !breakables_.instances().contains(key.first) && index >= 0 &&
            size_t(index) < units_.collision().markups.size())
            units_.collision().markups[size_t(index)].kind = 0;
}

void World::addBreakableCollision() {
    for (const auto& [uid, instance] : breakables_.instances()) {
        if (breakables_.states().at(uid).phase == BreakablePhase::Broken) continue;
        for (const BreakablePiece& piece : instance.data->pieces) {
            for (size_t g = 0; g < piece.physics.segments.size(); ++g) {
                std::shared_ptr<collision::CollisionMesh> mesh = piece.physics.collisionMesh(int(g));
                if (!mesh) continue;
                const glm::mat4& rest = piece.physics.segments[g];
                units_.collision().pieces.push_back({uint32_t(uid), std::move(mesh), instance.transform * rest});
                objectBodies.pieceSources_.push_back({uid, int32_t(g), -1, instance.transform, rest, -1, 0});
            }
        }
    }
}

} // namespace qz::game
