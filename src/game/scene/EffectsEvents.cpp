// The effects view's per-tick effect events: the muzzle and impact effects
// of the tick's shots, and the clip-keyed event lists.

#include "game/scene/EffectsView.h"

#include "game/combat/WeaponList.h"
#include "game/world/World.h"
#include "transform/Transforms.h"

#include <glm/geometric.hpp>

#include <cmath>

namespace qz::app {

namespace {

constexpr unsigned kNoSurfaceSub = 23;

// The frame windows [from, to) of a clip step, split where the clip wrapped;
// a window that starts before frame 0 and ends at it widens to reach 0.5 so
// that frame-0 events fire in the clip's first tick.
std::vector<std::pair<float, float>> adjustWindow(float from, float to) {
    if (to < from) return {{from, 1e9f}, {-1.0f, to}};
    if (from < 0.0f && to <= 0.0f) return {{-1.0f, 0.5f}};
    return {{from, to}};
}

// Whether `event` is due in [from, to) for sub-channel `sub`.
bool due(const fx::Event& event, float from, float to, unsigned sub) {
    const float time = float(event.time);
    if (!(from <= time && time < to)) return false;
    if (((event.code >> 10) & 3) != 0) return false;
    const unsigned channel = (event.code >> 4) & 0xFF;
    return (channel == 0 || channel == sub) && event.isActive();
}

const std::vector<fx::Event>* clipList(const std::shared_ptr<const fx::ObjectFx>& fx, const std::string& clip) {
    if (!fx) return nullptr;
    const auto list = fx->animEvents_.find(clip);
    return list == fx->animEvents_.end() ? nullptr : &list->second;
}

} // namespace

glm::mat4 EffectsView::impactMatrix(glm::vec3 point, glm::vec3 normal) {
    const glm::vec3 up = std::fabs(normal.z) >= 0.9f ? glm::vec3(1.0f, 0.0f, 0.0f) : glm::vec3(0.0f, 0.0f, 1.0f);
    const glm::vec3 x = glm::normalize(glm::cross(up, normal));
    const glm::vec3 y = glm::cross(normal, x);
    glm::mat4 m(1.0f);
    m[0] = glm::vec4(x, 0.0f);
    m[1] = glm::vec4(y, 0.0f);
    m[2] = glm::vec4(normal, 0.0f);
    m[3] = glm::vec4(point, 1.0f);
    return m;
}

void EffectsView::events(const game::World& world) {
    if (!library_) return;
    const game::PlayerState& player = world.player.current;
    const int weapon = world.combat.weapon;
    const std::string shooter =
        weapon >= 0 && size_t(weapon) < game::kWeaponList.size() ? std::string(game::kWeaponList[size_t(weapon)].objectName)
                                                                 : std::string();
    firingWeapon_ = true;
    uint32_t slotsSeen = 0;
    for (const game::ShotRecord& shot : world.combat.shots) {
        const unsigned slot = shot.hand == 1 ? 1u : 0u;
        // A projectile's hit shows its impact but no muzzle flash.
        const bool muzzle = !shot.fromProjectile && (slotsSeen & (1u << (slot & 31))) == 0;
        const glm::mat4 at = transform::worldMatrix(shot.from, player.yaw, player.bodyPitch, player.bodyRoll);
        if (!shooter.empty())
            fireEffects(world, shooter, at, muzzle, shot.target != nullptr, shot.from, shot.to, shot.hit,
                        world.submerged);
        if (!shot.fromProjectile) slotsSeen |= 1u << (slot & 31);
    }
    firingWeapon_ = false;
    for (const game::ai::Shot& shot : world.enemies.shots) {
        const game::ai::Enemy* enemy = nullptr;
        for (const std::unique_ptr<game::ai::Enemy>& e : world.enemies.enemies)
            if (e->uid == shot.uid) enemy = e.get();
        if (!enemy) continue;
        const auto name = objectNames_.find(enemy->type->weaponObjectId);
        if (name == objectNames_.end()) continue;
        const glm::mat4 at = transform::worldMatrix(shot.from, enemy->state.yaw, 0.0f, 0.0f);
        fireEffects(world, name->second, at, true, shot.hitTarget, shot.from, shot.to, true, false);
    }
}

void EffectsView::fireEffects(const game::World& world, const std::string& shooter, const glm::mat4& muzzle,
                              bool muzzleOn, bool hitTarget, glm::vec3 start, glm::vec3 end, bool impact,
                              bool submerged) {
    const glm::vec3 d = end - start;
    const float len = glm::length(d);
    if (!(len >= 1.0f)) return;
    const glm::vec3 dir = d / len;
    if (muzzleOn) {
        const std::shared_ptr<const fx::ObjectFx> fx = loadObjectFx(shooter, nullptr);
        const std::vector<fx::Event>* list = submerged ? clipList(fx, "fire_submerged") : nullptr;
        if (!list) list = clipList(fx, "fire");
        if (list) runtime_.startSequence(fx, *list, muzzle, 0, end, true);
    }
    if (!impact) return;
    const auto projectile = objectNames_.find(library_->objectWord(shooter, 230));
    if (projectile == objectNames_.end()) return;
    const auto impactName = objectNames_.find(library_->objectWord(projectile->second, submerged ? 168 : 60));
    if (impactName == objectNames_.end()) return;
    const std::shared_ptr<const fx::ObjectFx> fx = loadObjectFx(impactName->second, nullptr);
    const std::vector<fx::Event>* idle = clipList(fx, "idle");
    if (!idle) return;
    glm::vec3 point = end;
    glm::vec3 normal = -dir;
    unsigned sub = kNoSurfaceSub;
    if (!hitTarget) {
        const collision::CollisionHit hit = world.collision.raycastDefault(start, dir, len + 20.0f);
        if (hit.hit) {
            point = hit.point;
            normal = hit.normal;
            sub = hit.piece < 0 && hit.face < world.collision.faces.size() ? world.collision.faces[hit.face].surface
                                                                            : 0u;
        }
    }
    runtime_.startSequence(fx, *idle, impactMatrix(point, normal), sub, glm::vec3(0.0f), false);
}

void EffectsView::runClipEvents(const std::shared_ptr<const fx::ObjectFx>& fx, const std::string& clip,
                                const std::string& previous, unsigned sub, const glm::mat4& at, double previousTime,
                                double time, double duration, const BonesProvider& provider, int owner) {
    const std::vector<fx::Event>* list = clipList(fx, clip);
    std::vector<glm::mat4> bones;
    std::vector<std::pair<float, float>> windows;
    if (clip == previous) {
        if (!list || duration <= 0.0) return;
        windows = adjustWindow(float(std::fmod(previousTime, duration) * 30.0), float(std::fmod(time, duration) * 30.0));
    } else {
        runClipTrigger(fx, previous, 2, sub, at, bones, provider, owner);
        runClipTrigger(fx, clip, 1, sub, at, bones, provider, owner);
        if (list && duration > 0.0) windows = adjustWindow(-1.0f, float(std::fmod(time, duration) * 30.0));
    }
    for (const auto& [from, to] : windows) {
        bool any = false;
        for (const fx::Event& e : *list) any = any || due(e, from, to, sub);
        if (!any) continue;
        if (bones.empty() && provider) bones = provider();
        runtime_.runTimedEvents(fx, *list, at, owner, sub, from, to, bones);
    }
}

void EffectsView::runClipTrigger(const std::shared_ptr<const fx::ObjectFx>& fx, const std::string& clip, int trigger,
                                 unsigned sub, const glm::mat4& at, std::vector<glm::mat4>& bones,
                                 const BonesProvider& provider, int owner) {
    if (clip.empty()) return;
    const std::vector<fx::Event>* list = clipList(fx, clip);
    if (!list) return;
    bool any = false;
    for (const fx::Event& e : *list) any = any || int((e.code >> 10) & 3) == trigger;
    if (!any) return;
    if (bones.empty() && provider) bones = provider();
    runtime_.runObjectEvents(fx, *list, at, owner, trigger, sub, bones);
}

} // namespace qz::app
