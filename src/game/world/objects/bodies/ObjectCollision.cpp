// The collision objects add to the merged world: the markup items of
// script objects' and uber sections' models follow their carriers every
// tick (the object markup keeps their slots).

#include "game/world/objects/bodies/ObjectCollision.h"

#include "game/playerstate/PlayerStateKind.h"

#include <algorithm>
#include <cstdint>
#include <vector>

namespace qz::game {
namespace {

namespace ps = player_state;

constexpr int32_t kBreakableKind = 30;
constexpr int32_t kSkippedKind = 50;

} // namespace

int attachedMarkupIndex(const PlayerState& player, std::size_t markupCount) {
    const int s = player.state;
    int a = -1;
    if ((s >= ps::kHang && s <= ps::kClimbUp) || (s >= ps::kBeam && s <= ps::kPoleHang) ||
        (s >= ps::kLadder && s <= ps::kPillar))
        a = player.attachMarkup;
    else if (s == ps::kClimb)
        a = player.climbMarkup;
    return a >= 0 && size_t(a) < markupCount ? a : -1;
}

bool carryObjectMarkup(const MarkupCarryContext& c) {
    script::Runtime& script = c.uberContext.script;
    std::vector<formats::MarkupItem>& markups = c.markups;
    SeenSlots seen(markups.size(), 0);
    for (size_t k = 0; k < script.objects().size(); ++k) {
        const script::Object* o = &script.objects()[k];
        if (o->kind == script::ObjectKind::TriggerVolume || o->kind == script::ObjectKind::TriggerPlane) continue;
        const int uid = o->uid;
        const physics::ObjectPhysics* p = c.places.models().objectPhysics(o->name);
        if (!p || p->dataKind == kBreakableKind || p->dataKind == kSkippedKind) continue;
        const glm::mat4 w = o->placementMatrix();
        const auto state = c.uber.states().find(uid);
        const auto data = c.uber.blocks().find(uid);
        if (state != c.uber.states().end() && data != c.uber.blocks().end() && data->second) {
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
                const int m = c.uber.uberSectionModel(u, int(i));
                if (i == root || m <= 0) continue;
                const physics::ObjectPhysics* sm = c.uber.uberModelPhysics(*o, uint32_t(m), c.uberContext);
                o = &script.objects()[k];
                if (!sm || sm->pieces.empty()) continue;
                bool hidden = false;
                const glm::mat4 s =
                    c.uber.uberSectionTransform(script.findObject(uid), uid, u, int(i), &hidden, c.uberContext.view())
                        .value_or(glm::mat4(1.0f));
                if (hidden) continue;
                const UberPose* pose = c.uber.keptUberPose(uid, u, int(i));
                c.markup.carryModelMarkup(seen, markups, *o, *sm, m, w * s, pose ? &pose->skin : nullptr);
            }
            if (!p->pieces.empty() && !rootHidden) {
                const std::optional<std::vector<glm::mat4>> bones = script.objectBoneMatrices(*o);
                c.markup.carryModelMarkup(seen, markups, *o, *p, 0, w, bones ? &*bones : nullptr);
            }
        } else if (!p->pieces.empty()) {
            const std::optional<std::vector<glm::mat4>> bones = script.objectBoneMatrices(*o);
            c.markup.carryModelMarkup(seen, markups, *o, *p, 0, w, bones ? &*bones : nullptr);
        }
    }
    return c.markup.switchOffUnseen(seen, markups, attachedMarkupIndex(c.player, markups.size()));
}

} // namespace qz::game
