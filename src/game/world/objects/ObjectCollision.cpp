// The collision objects add to the merged world: the markup items of
// script objects' and uber sections' models follow their carriers every
// tick (the object markup keeps their slots).

#include "game/playerstate/PlayerStateKind.h"
#include "game/world/World.h"

#include <algorithm>
#include <cstdint>
#include <vector>

namespace qz::game {
namespace {

namespace ps = player_state;

constexpr int32_t kBreakableKind = 30;
constexpr int32_t kSkippedKind = 50;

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
                markup_.carryModelMarkup(seen, units_.collision().markups, *o, *sm, m, w * s, pose ? &pose->skin : nullptr);
            }
            if (!p->pieces.empty() && !rootHidden) {
                const std::optional<std::vector<glm::mat4>> bones = script.objectBoneMatrices(*o);
                markup_.carryModelMarkup(seen, units_.collision().markups, *o, *p, 0, w, bones ? &*bones : nullptr);
            }
        } else if (!p->pieces.empty()) {
            const std::optional<std::vector<glm::mat4>> bones = script.objectBoneMatrices(*o);
            markup_.carryModelMarkup(seen, units_.collision().markups, *o, *p, 0, w, bones ? &*bones : nullptr);
        }
    }
    if (markup_.switchOffUnseen(seen, units_.collision().markups, attachedMarkupIndex()))
        player.startFalling(glm::vec2(0.0f), 0.0f);
    markup_.refreshBreakableMarkup(breakables_, units_.collision().markups);
}

} // namespace qz::game
