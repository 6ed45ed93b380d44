// The effects view's per-tick effect events: the muzzle and impact effects
// of the tick's shots, and the clip-keyed event lists.

#include "game/scene/EffectsView.h"

#include "game/combat/WeaponList.h"
#include "game/ai/Enemy.h"
#include "game/world/World.h"
#include "game/world/pose/HandlingClips.h"
#include "transform/Transforms.h"

#include <glm/geometric.hpp>

#include <algorithm>
#include <cmath>

namespace qz::app {

namespace {

constexpr unsigned kNoSurfaceSub = 23;
constexpr unsigned kSubmergedSub = 3;
constexpr unsigned kInWaterSub = 2;
constexpr float kGroundRayLift = 50.0f;   ///< the ground ray starts this far above the position
constexpr float kGroundRayLength = 250.0f;
constexpr double kNoWrap = 1e9;           ///< the duration of clips that never wrap, seconds
constexpr const char* kPlayerObject = "vessra";
constexpr const char* kHammerObject = "wp_vuzovozivu";

// The frame windows [from, to) of a clip step, split where the clip wrapped;
// a window that starts before frame 0 and ends at it widens to reach 0.5 so
// that frame-0 events fire in the clip's first tick.
// A window that ends at frame 0 (a clip just started, or a loop wrapped to
// exactly its start) is widened to 0.5 so that the frame-0 events run in
// that tick; the next window then starts past them (sameClipWindows).
std::pair<float, float> widenAtStart(float from, float to) {
    if (from < 0.0f && to <= 0.0f) return {-1.0f, 0.5f};
    return {from, to};
}

std::vector<std::pair<float, float>> adjustWindow(float from, float to) {
    if (to < from) return {{from, 1e9f}, widenAtStart(-1.0f, to)};
    return {widenAtStart(from, to)};
}

// The windows of a clip still playing, from frame `from` to frame `to`. A
// tick that ended at frame 0 has run the frame-0 events already, so they do
// not run a second time from here.
std::vector<std::pair<float, float>> sameClipWindows(float from, float to) {
    if (from == 0.0f) from = std::min(0.5f, to);
    return adjustWindow(from, to);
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

bool followsBones(const std::shared_ptr<const fx::ObjectFx>& fx) {
    return fx && (!fx->trails_.empty() || !fx->bolts_.empty());
}

/// The surface material of a ray hit: the hit face's material byte for the
/// level's own faces, 0 for a moving piece or a face outside the table.
unsigned surfaceMaterial(const collision::CollisionMesh& mesh, const collision::CollisionHit& hit) {
    return hit.piece < 0 && hit.face < mesh.faces.size() ? mesh.faces[hit.face].surface : 0u;
}

/// The material of the ground under `at`: a ray from 50 above it, 250 down.
unsigned groundMaterial(const collision::CollisionMesh& mesh, glm::vec3 at) {
    const collision::CollisionHit hit =
        mesh.raycastDefault(at + glm::vec3(0.0f, 0.0f, kGroundRayLift), glm::vec3(0.0f, 0.0f, -1.0f), kGroundRayLength);
    return hit.hit ? surfaceMaterial(mesh, hit) : 0u;
}

/// The part of a clip name before its first colon (the object prefix), or
/// the whole name.
std::string_view clipPrefix(std::string_view name) { return name.substr(0, name.find(':')); }

/// The part after the first colon, or the whole name.
std::string_view clipBody(std::string_view name) {
    const size_t colon = name.find(':');
    return colon == std::string_view::npos ? name : name.substr(colon + 1);
}

glm::mat4 playerMatrix(const game::PlayerState& p) {
    return transform::worldMatrix(p.position, p.yaw, p.bodyPitch, p.bodyRoll);
}

/// The weapon-handling clip playing and its time: reload while reloading,
/// else draw or holster while the draw progress is strictly between 0 and 1.
std::pair<std::string, double> handlingClip(const game::HandlingClips& clips, float progress, float reloadLeft,
                                            bool drawing) {
    if (progress <= 0.0f) return {};
    if (reloadLeft > 0.0f) return {clips.reloadClip, double(clips.reloadTime) - double(reloadLeft)};
    if (progress >= 1.0f) return {};
    if (drawing) return {clips.drawClip, double(clips.drawTime) * double(progress)};
    return {clips.holsterClip, double(clips.holsterTime) * (1.0 - double(progress))};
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
    const game::PlayerState& player = world.player().current;
    const int weapon = world.combat().state().weapon;
    const std::string shooter =
        weapon >= 0 && size_t(weapon) < game::kWeaponList.size() ? std::string(game::kWeaponList[size_t(weapon)].objectName)
                                                                 : std::string();
    firingWeapon_ = true;
    uint32_t slotsSeen = 0;
    for (const game::ShotRecord& shot : world.combat().state().shots) {
        const unsigned slot = shot.hand == 1 ? 1u : 0u;
        // A projectile's hit shows its impact but no muzzle flash.
        const bool muzzle = !shot.fromProjectile && (slotsSeen & (1u << (slot & 31))) == 0;
        const glm::mat4 at = transform::worldMatrix(shot.from, player.yaw, player.bodyPitch, player.bodyRoll);
        if (!shooter.empty())
            fireEffects(world, shooter, at, muzzle, shot.target != nullptr, shot.from, shot.to, shot.hit,
                        world.water().submerged());
        if (!shot.fromProjectile) slotsSeen |= 1u << (slot & 31);
    }
    firingWeapon_ = false;
    for (const game::ai::Shot& shot : world.enemies().shots) {
        const game::ai::Enemy* enemy = nullptr;
        for (const std::unique_ptr<game::ai::Enemy>& e : world.enemies().enemies)
            if (e->uid == shot.uid) enemy = e.get();
        if (!enemy) continue;
        const auto name = objectNames_.find(enemy->type->weaponObjectId);
        if (name == objectNames_.end()) continue;
        const glm::mat4 at = transform::worldMatrix(shot.from, enemy->state.yaw, 0.0f, 0.0f);
        fireEffects(world, name->second, at, true, shot.hitTarget, shot.from, shot.to, true, false);
    }
    playerClipEvents(world);
    handlingEvents(world, shooter);
    hammerEvents(world);
    enemyClipEvents(world);
    objectClipEvents(world.objectClipList(),
                     [&world](int uid, int section) { return world.objectBones(uid, section); });
}

int EffectsView::enemyOwner(int uid) { return -((uid & 0x0FFFFFFF) | 0x10000000); }

void EffectsView::enemyClipEvents(const game::World& world) {
    for (const std::unique_ptr<game::ai::Enemy>& e : world.enemies().enemies) {
        const game::ai::Enemy& enemy = *e;
        const auto clip = enemy.type->clips.find(enemy.state.clip);
        if (clip == enemy.type->clips.end()) continue;
        const std::shared_ptr<const fx::ObjectFx> fx = loadObjectFx(enemy.type->name, nullptr);
        const glm::mat4 at =
            game::ai::enemyTransform(enemy.state.pos, enemy.state.yaw, enemy.state.tip, enemy.state.tilt);
        const int owner = enemyOwner(enemy.uid);
        std::vector<glm::mat4> posed;
        if (followsBones(fx)) {
            posed = enemy.blendedBones(1.0);
            runtime_.setOwnerPose(owner, at, posed);
        }
        const BonesProvider bones = [&enemy, &posed] { return posed.empty() ? enemy.blendedBones(1.0) : posed; };
        runClipEvents(fx, enemy.state.clip, enemy.prev.clip, groundMaterial(world.units().collision(),
                                                                            enemy.state.pos), at,
                      enemy.prev.clipTime, enemy.state.clipTime, clip->second.duration(), bones, owner);
    }
}

void EffectsView::objectClipEvents(const std::vector<game::ObjectClip>& list, const ObjectBones& objectBones) {
    std::map<std::pair<int, int>, ObjectClipState> now;
    for (const game::ObjectClip& entry : list) {
        const std::shared_ptr<const fx::ObjectFx> fx = loadObjectFx(entry.model, nullptr);
        const std::pair<int, int> key{entry.uid, entry.section};
        now[key] = {entry.model, entry.clip, entry.time, entry.transform};
        if (!fx) continue;
        std::vector<glm::mat4> posed;
        if (followsBones(fx)) {
            posed = objectBones(entry.uid, entry.section);
            runtime_.setOwnerPose(entry.uid, entry.transform, posed);
        }
        const auto before = objectClips_.find(key);
        const bool known = before != objectClips_.end();
        const double duration = entry.loop ? std::max(entry.duration, 0.001) : kNoWrap;
        const BonesProvider bones = [&objectBones, &posed, &entry] {
            return posed.empty() ? objectBones(entry.uid, entry.section) : posed;
        };
        runClipEvents(fx, entry.clip, known ? before->second.clip : std::string(), 0, entry.transform,
                      known ? before->second.time : 0.0, entry.time, duration, bones, entry.uid);
    }
    // Objects no longer drawn get their clip's end events once.
    for (const auto& [key, gone] : objectClips_) {
        if (now.contains(key)) continue;
        std::vector<glm::mat4> bones;
        const int uid = key.first, section = key.second;
        const BonesProvider provider = [&objectBones, uid, section] { return objectBones(uid, section); };
        runClipTrigger(loadObjectFx(gone.model, nullptr), gone.clip, 2, 0, gone.world, bones, provider, uid);
    }
    objectClips_ = std::move(now);
}

void EffectsView::playerClipEvents(const game::World& world) {
    const game::PlayerState& player = world.player().current;
    const anim::Clip* clip = world.anims() ? world.anims()->findClip(player.clip) : nullptr;
    if (!clip) return;
    const std::string_view prefix = clipPrefix(player.clip);
    const bool prefixed = player.clip.find(':') != std::string::npos;
    const std::string object = prefixed ? std::string(prefix) : std::string(kPlayerObject);
    const std::shared_ptr<const fx::ObjectFx> fx = loadObjectFx(object, nullptr);
    const glm::mat4 at = playerMatrix(player);
    std::vector<glm::mat4> posed;
    if (followsBones(fx)) {
        posed = world.pose().playerBonesAt(1.0);
        runtime_.setOwnerPose(kPlayerOwner, at, posed);
    }
    const std::string& previousName = world.previousPlayer().clip;
    const std::string previous =
        clipPrefix(previousName) == prefix ? std::string(clipBody(previousName)) : std::string();
    const unsigned sub = world.water().submerged() ? kSubmergedSub
                         : player.waterIndex >= 0  ? kInWaterSub
                                                   : groundMaterial(world.units().collision(), player.position);
    const double duration = double(clip->frameCount) * double(clip->frameTicks) / 3000.0;
    const BonesProvider bones = [&world, &posed] { return posed.empty() ? world.pose().playerBonesAt(1.0) : posed; };
    runClipEvents(fx, std::string(clipBody(player.clip)), previous, sub, at, world.previousPlayer().clipTime,
                  player.clipTime, duration, bones, kPlayerOwner);
}

void EffectsView::handlingEvents(const game::World& world, const std::string& weaponObject) {
    const int weapon = world.combat().state().weapon;
    std::pair<std::string, double> now;
    if (weapon >= 0 && size_t(weapon) < game::kWeaponList.size()) {
        const game::HandlingClips clips = game::weaponHandlingClips(world.anims(), world.player().current, weapon);
        now = handlingClip(clips, world.combat().state().drawT, world.combat().state().reload, world.combat().state().drawn);
    }
    if (now.first.empty() && handlingClip_.empty()) return;
    const glm::mat4 at = playerMatrix(world.player().current);
    const BonesProvider bones = [&world] { return world.pose().playerBonesAt(1.0); };
    for (const std::string& object : {std::string(kPlayerObject), weaponObject}) {
        if (object.empty()) continue;
        runClipEvents(loadObjectFx(object, nullptr), now.first, handlingClip_, 0, at, handlingTime_, now.second,
                      kNoWrap, bones, kHandlingOwner);
    }
    handlingClip_ = std::move(now.first);
    handlingTime_ = now.second;
}

void EffectsView::hammerEvents(const game::World& world) {
    const game::PlayerCombat::Hammer& hammer = world.combat().state().hammer;
    if (hammer.clip.empty()) return;
    const std::shared_ptr<const fx::ObjectFx> fx = loadObjectFx(kHammerObject, nullptr);
    const std::vector<fx::Event>* list = clipList(fx, hammer.clip);
    if (!list) return;
    const glm::mat4 at = playerMatrix(world.player().current);
    const std::vector<glm::mat4> bones = world.pose().playerBonesAt(1.0);
    if (followsBones(fx)) runtime_.setOwnerPose(kPlayerOwner, at, bones);
    runtime_.runTimedEvents(fx, *list, at, kPlayerOwner, world.water().submerged() ? kSubmergedSub : 0u,
                            30.0f * hammer.prevTime + 0.001f, 30.0f * hammer.time + 0.001f, bones);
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
        const collision::CollisionHit hit = world.units().collision().raycastDefault(start, dir, len + 20.0f);
        if (hit.hit) {
            point = hit.point;
            normal = hit.normal;
            sub = surfaceMaterial(world.units().collision(), hit);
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
        windows = sameClipWindows(float(std::fmod(previousTime, duration) * 30.0),
                                  float(std::fmod(time, duration) * 30.0));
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
