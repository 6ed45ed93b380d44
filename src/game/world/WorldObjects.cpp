// What the World answers about the script objects for the parts it holds:
// the clips they play and their bones; and the refresh of the markup they
// carry; what the physics step asks of the bikes and the water.

#include "formats/anim/BoneMatrices.h"
#include "game/world/World.h"

namespace qz::game {
namespace {

double clipSeconds(const anim::Clip& clip) { return double(clip.frameCount) * double(clip.frameTicks) / 3000.0; }

} // namespace

std::vector<ObjectClip> World::objectClipList() const {
    std::vector<ObjectClip> out;
    for (const script::Object& o : script_.objects()) {
        const glm::mat4 placement = o.placementMatrix();
        // A switch's or door's state animation: [active, idle].
        if (o.clips && o.clipNames && o.clipNames->size() == 2 && o.state != 0) {
            const size_t which = o.state == 1 ? 0 : 1;
            // A clip list too short for the clip the state plays lists nothing.
            if (which < o.clips->size())
                out.push_back({o.uid, o.name, (*o.clipNames)[which], o.t, clipSeconds((*o.clips)[which]), o.state == 2,
                               placement, -1});
            continue;
        }
        if (const auto state = uber_.states().find(o.uid); state != uber_.states().end()) {
            const UberState& s = state->second;
            if (!s.anims) continue;
            for (size_t i = 0; i < s.sections.size(); ++i) {
                const UberSectionState& r = s.sections[i];
                if (r.clip < 0 || size_t(r.clip) >= s.anims->clips.size() || size_t(r.clip) >= s.anims->names.size()) continue;
                const double duration = clipSeconds(s.anims->clips[size_t(r.clip)]);
                if (!r.clipLoop && !(double(r.clipTime) < duration)) continue;
                const glm::mat4 section =
                    uber_.uberSectionTransform(o.uid, int(i), nullptr, uberView()).value_or(glm::mat4(1.0f));
                out.push_back({o.uid, o.name, s.anims->names[size_t(r.clip)], double(r.clipTime), duration, r.clipLoop,
                               placement * section, int32_t(i)});
            }
            continue;
        }
        if (o.graph && o.graph->set) {
            const script::GraphSet& set = *o.graph->set;
            const int c = o.graph->clip;
            if (c >= 0 && size_t(c) < set.clipNames.size()) {
                const double duration = size_t(c) < set.clips.size() ? clipSeconds(set.clips[size_t(c)]) : 0.0;
                out.push_back({o.uid, o.name, set.clipNames[size_t(c)], o.graph->clipTime, duration, o.graph->loop, placement, -1});
            }
        }
    }
    return out;
}

} // namespace qz::game

namespace qz::game {

std::vector<glm::mat4> World::objectBones(int uid, int section) const {
    if (section >= 0) return uber_.uberSectionBones(uid, section);
    const script::Object* o = script_.findObject(uid);
    if (!o || !o->clips || !o->skeleton || o->state == 0) return {};
    // The first clip plays in state 1, the second in every other state; a
    // state whose clip the object lacks has nothing to pose.
    const std::size_t which = o->state == 1 ? 0 : 1;
    if (which >= o->clips->size()) return {};
    const anim::Clip& clip = (*o->clips)[which];
    const anim::Pose pose = clip.sample(*o->skeleton, o->state == 2, o->t);
    return anim::boneMatrices(*o->skeleton, pose.data(), pose.size());
}

} // namespace qz::game

namespace qz::game {

int World::attachedMarkupIndex() const {
    return qz::game::attachedMarkupIndex(player_.current, units_.collision().markups.size());
}

void World::rebuildObjectCollision() {
    const MarkupCarryContext carry{markup_, units_.collision().markups, uber_, uberContext(), objectPlaces(),
                                   player_.current};
    qz::game::rebuildObjectCollision(carry, player_, breakables_);
}

} // namespace qz::game

namespace qz::game {

std::optional<physics::VehicleRequest> World::PhysicsRequests::vehicleRequest() {
    return world_.bikes_.bikeVehicleRequest(world_.bikeView());
}

std::span<const physics::WaterVolume> World::PhysicsRequests::waterVolumes() {
    return world_.water_.collectWaterVolumes(world_.units_.collision().markups);
}

void World::PhysicsRequests::pullVehicle(const physics::Scene& scene, float dt) {
    world_.bikes_.pullBikeFromPhysics(scene, dt, world_.bikeView(), world_.bikeRider(), world_.bikeHost_,
                                      world_.combat_.damageables());
}

} // namespace qz::game
