// The object markup's own operations: the items of a carrier's model
// brought to its transform, the unseen items switched off, the breakables'
// items following their phase, the scripts' switches and the carriers'
// transforms.

#include "game/world/objects/bodies/ObjectMarkup.h"

#include <algorithm>
#include <cstddef>

namespace qz::game {
namespace {

constexpr size_t kModelItems = 100;  ///< markup items per object model
constexpr size_t kPieceItems = 32;   ///< markup items per breakable piece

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

} // namespace

std::optional<glm::mat4> ObjectMarkup::markupCarrierTransform(int32_t markup) const {
    for (const auto& [key, index] : objectMarkup_) {
        if (index != markup) continue;
        const auto transform = sectionTransforms_.find(key);
        if (transform == sectionTransforms_.end()) return std::nullopt;
        return transform->second;
    }
    return std::nullopt;
}

void ObjectMarkup::startMerge() {
    for (auto& [key, pair] : objectPairs_) pair.index = -1;
    objectMarkup_.clear();
}

bool ObjectMarkup::switchMarkup(const std::pair<std::string, std::uint16_t>& item, bool on) {
    return on ? disabledMarkups_.erase(item) > 0 : disabledMarkups_.insert(item).second;
}

void ObjectMarkup::carryModelMarkup(SeenSlots& seen, std::vector<formats::MarkupItem>& markups,
                                    const script::Object& object, const physics::ObjectPhysics& model,
                                    int32_t modelNumber, const glm::mat4& carrier, const std::vector<glm::mat4>* bones) {
    const bool off = object.hidden || object.dead;
    // The model's keys follow one another in both maps: one search each,
    // then every item's entry is the next one (or goes in just before it).
    const Key first{object.uid, modelNumber * int(kModelItems)};
    auto transform = sectionTransforms_.lower_bound(first);
    auto carried = objectMarkup_.lower_bound(first);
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
        const Key key{object.uid, modelNumber * int(kModelItems) + int(i)};
        bool still = false; // the carrier has not moved since the last refresh
        if (transform != sectionTransforms_.end() && transform->first == key) {
            still = transform->second == m;
            if (!still) transform->second = m;
        } else {
            transform = sectionTransforms_.emplace_hint(transform, key, m);
        }
        ++transform;
        const physics::ObjectPhysics::Piece& piece = model.pieces[i];
        if (carried == objectMarkup_.end() || carried->first != key) {
            carried = objectMarkup_.emplace_hint(carried, key, int(markups.size()));
            markups.push_back(modelItem(model, i));
            still = false;
        }
        const size_t slot = size_t(carried->second);
        ++carried;
        formats::MarkupItem& item = markups[slot];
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

bool ObjectMarkup::switchOffUnseen(const SeenSlots& seen, std::vector<formats::MarkupItem>& markups, int attached) const {
    bool fall = false;
    for (const auto& [key, index] : objectMarkup_) {
        if (key.second >= kBreakableMarkupBase || index < 0 || size_t(index) >= markups.size()) continue;
        formats::MarkupItem& item = markups[size_t(index)];
        if (size_t(index) >= seen.size() || !seen[size_t(index)]) item.kind = 0;
        if (index == attached && item.kind == 0) fall = true;
    }
    return fall;
}

void ObjectMarkup::refreshBreakableMarkup(const Breakables& breakables, std::vector<formats::MarkupItem>& markups) {
    for (const auto& [uid, instance] : breakables.instances()) {
        const BreakableState& s = breakables.states().at(uid);
        for (size_t p = 0; p < instance.data->pieces.size(); ++p) {
            const physics::ObjectPhysics& model = instance.data->pieces[p].physics;
            for (size_t j = 0; j < model.pieces.size() && j < kPieceItems; ++j) {
                const Key key{uid, kBreakableMarkupBase + int(kPieceItems * p + j)};
                auto known = objectMarkup_.find(key);
                if (known == objectMarkup_.end()) {
                    formats::MarkupItem item = modelItem(model, j);
                    item.points = transformed(item.points, instance.transform);
                    known = objectMarkup_.emplace(key, int(markups.size())).first;
                    markups.push_back(std::move(item));
                }
                if (known->second >= 0 && size_t(known->second) < markups.size())
                    markups[size_t(known->second)].kind = s.phase == BreakablePhase::Broken ? 0 : model.pieces[j].kind;
            }
        }
    }
    for (const auto& [key, index] : objectMarkup_)
        if (key.second >= kBreakableMarkupBase && !breakables.instances().contains(key.first) && index >= 0 &&
            size_t(index) < markups.size())
            markups[size_t(index)].kind = 0;
}

} // namespace qz::game
