#pragma once

// The markup items carried by objects: their slots in the merged markup
// list and their carriers' transforms, the breakables' items, the items the
// scripts switched off, and the pairs of objects whose indices every merge
// resets.
//
// Reads (handed in): the carriers' models and transforms, the breakables.
// Changes: its own state and the merged markup list it is handed.

#include "collision/MarkupItem.h"
#include "game/world/objects/breakables/Breakables.h"
#include "physics/model/ObjectPhysics.h"
#include "script/Runtime.h"

#include <glm/mat4x4.hpp>

#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace qz::game {

/// Marks the merged markup slots a refresh saw (one flag per slot).
using SeenSlots = std::vector<char>;

/// An entry of objectPairs; the merged-world rebuild resets `index`.
struct ObjectPair {
    int index = -1;
    int value = 0;
};

/// The object markup: (object uid, item number) -> merged markup index of
/// every item an object carries. Item numbers are model number x 100 + the
/// item of that model; kBreakableMarkupBase and above are breakable pieces'.
class ObjectMarkup {
public:
    using Key = std::pair<int, int>; ///< (object uid, item number)

    // --- Reading ---
    /// The carried items' merged markup indices; emptied by every merge of
    /// the collision, refilled by the object markup refresh.
    const std::map<Key, int>& objectMarkup() const { return objectMarkup_; }
    /// The carriers' transforms (world space) at the last refresh, by
    /// (object uid, item number); breakable markup has none.
    const std::map<Key, glm::mat4>& sectionTransforms() const { return sectionTransforms_; }
    /// (unit, markup id) of the items scripts switched off: merged with kind 255.
    const std::set<std::pair<std::string, std::uint16_t>>& disabledMarkups() const { return disabledMarkups_; }
    /// The transform of the carrier of merged markup item `markup` at the
    /// last refresh (the first entry in key order carrying it); empty when
    /// none carries it or it has no transform.
    std::optional<glm::mat4> markupCarrierTransform(int32_t markup) const;

    // --- Changing ---
    /// What a merge of the collision starts with: every pair's index -1,
    /// no carried item.
    void startMerge();
    /// Switches item {unit, id} of the scripts on or off; true when that
    /// changed the set of switched-off items.
    bool switchMarkup(const std::pair<std::string, std::uint16_t>& item, bool on);
    /// Brings the items of model `modelNumber` of `object` to `carrier` x
    /// bone x segment rest (world space), appending to `markups` the items
    /// seen for the first time; an item whose carrier stayed put keeps its
    /// points. Hidden or dead objects' items get kind 0. Marks their slots in `seen`.
    void carryModelMarkup(SeenSlots& seen, std::vector<formats::MarkupItem>& markups, const script::Object& object,
                          const physics::ObjectPhysics& model, int32_t modelNumber, const glm::mat4& carrier,
                          const std::vector<glm::mat4>* bones);
    /// Gives kind 0 to every carried non-breakable item of `markups` that
    /// `seen` does not mark; true when merged item `attached` (-1 none) is
    /// among those switched off or already off.
    bool switchOffUnseen(const SeenSlots& seen, std::vector<formats::MarkupItem>& markups, int attached) const;
    /// The breakables' items: made on first sight at their instance's
    /// place, off once broken or once the breakable is gone.
    void refreshBreakableMarkup(const Breakables& breakables, std::vector<formats::MarkupItem>& markups);
    /// Enters carried item `key` at merged index `index`; for tests and
    /// fixtures that place carried markup without a refresh.
    void setCarriedForTest(const Key& key, int index) { objectMarkup_[key] = index; }
    /// Sets the carrier transform of `key`; for tests.
    void setCarrierTransformForTest(const Key& key, const glm::mat4& transform) { sectionTransforms_[key] = transform; }

private:
    std::map<Key, ObjectPair> objectPairs_;
    std::map<Key, int> objectMarkup_;
    std::map<Key, glm::mat4> sectionTransforms_;
    std::set<std::pair<std::string, std::uint16_t>> disabledMarkups_;
};

} // namespace qz::game
