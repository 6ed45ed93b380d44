#pragma once

// The markup items the script objects' and uber sections' models carry,
// brought to their carriers every tick.
//
// Reads (through MarkupCarryContext): the script objects, the uber objects'
// sections and poses, the object models, the player's attachment. Changes:
// the object markup and the merged markup list; the uber objects and the
// model cache make their records on first sight.

#include "collision/MarkupItem.h"
#include "game/world/objects/bodies/ObjectMarkup.h"
#include "game/world/objects/bodies/ObjectTransforms.h"
#include "game/world/objects/uber/UberObjects.h"
#include "game/world/player/PlayerState.h"

#include <cstddef>
#include <vector>

namespace qz::game {

/// What the markup carry reads and changes of the other parts (live references).
struct MarkupCarryContext {
    ObjectMarkup& markup;                       ///< the carried items' slots and carriers
    std::vector<formats::MarkupItem>& markups;  ///< the merged markup list
    UberObjects& uber;                          ///< the uber sections, their models and kept poses
    UberContext uberContext;                    ///< what the uber objects are handed (the script objects among it)
    ObjectPlaces places;                        ///< the object models
    const PlayerState& player;                  ///< what he hangs from or climbs
};

/// The merged markup index the player is attached to (hanging, on a beam or
/// pole, on a ladder or pillar, or climbing), -1 none or outside the
/// `markupCount` items.
int attachedMarkupIndex(const PlayerState& player, std::size_t markupCount);

/// The items of every script object's and uber section's model follow their
/// carriers; the carried items no longer seen are switched off. True when
/// the player is attached to one of those switched off (he must fall).
bool carryObjectMarkup(const MarkupCarryContext& context);

} // namespace qz::game
