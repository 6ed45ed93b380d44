// An enemy's modes and their entry actions, clip playing and its random
// generator.
#include "game/ai/Enemy.h"

#include <array>

namespace qz::game::ai {

namespace {

constexpr std::array<std::string_view, 23> kModeNames{
    "idle",  "alert", "chase", "attack", "hit",   "dead",   "spawning", "fire",   "reload", "sleep",  "cling",      "drop",
    "down",  "rise",  "return", "cover", "crawl", "patrol", "search",   "flank",  "dodge",  "investigate", "knocked"};

constexpr float kFrameSeconds = 0.033333335f;
constexpr float kSleepSeconds = 20.0f;


} // namespace

std::string_view modeName(int mode) {
    return mode >= 0 && mode < int(kModeNames.size()) ? kModeNames[size_t(mode)] : std::string_view("unknown");
}

Enemy::Enemy(std::shared_ptr<const EnemyType> t, int id) : type(std::move(t)), uid(id) {
    anim.skeleton = &type->skeleton;
}

uint32_t Enemy::choose(uint32_t n) {
    state.rng = stepRng(state.rng);
    return state.rng % n;
}

void Enemy::playClip(const std::string& clip, bool loop) {
    if (state.clip == clip && state.loop && loop) return;
    ++clipChanges;
    state.clip = clip;
    state.loop = loop;
    state.clipTime = 0.0;
}

bool Enemy::clipDone() const {
    const auto it = type->clips.find(state.clip);
    if (it == type->clips.end()) return true;
    if (state.loop) return false;
    return state.clipTime >= double(it->second.frameCount) * double(it->second.frameTicks) / 3000.0;
}

void Enemy::setMode(int m) {
    const EnemyType& t = *type;
    EnemyState& s = state;
    if (m == kDead || m == kSleep || m == kDown) s.leap = 0;
    s.mode = m;
    s.modeTime = 0.0f;
    switch (m) {
    case kIdle:
    case kCling: playClip(t.idleClip, true); break;
    case kAlert: playClip(either(t.alertIdleClip, t.idleClip), true); break;
    case kChase:
    case kCover:
    case kCrawl: playClip(either(t.runClip, t.walkClip), true); break;
    case kAttack:
        s.blowLanded = false;
        if (s.melee >= 0 && size_t(s.melee) < t.fireRecords.size())
            playClip(t.fireRecords[size_t(s.melee)].attackClip, false);
        else
            playClip(either(t.attackClip, t.idleClip), false);
        break;
    case kHit: playClip(either(t.hitClip, t.idleClip), false); break;
    case kDead: playClip(either(t.deathClip, t.idleClip), false); break;
    case kSpawning: playClip(either(t.spawnClip, t.idleClip), false); break;
    case kFire:
        if (s.fire >= 0 && size_t(s.fire) < t.fireRecords.size()) {
            const FireRecord& r = t.fireRecords[size_t(s.fire)];
            s.shotsLeft = r.burst;
            s.shotTimer = float(r.firstDelay) * kFrameSeconds;
        }
        playClip(either(t.alertIdleClip, t.idleClip), true);
        break;
    case kReload:
        if (s.fire >= 0 && size_t(s.fire) < t.fireRecords.size())
            playClip(t.fireRecords[size_t(s.fire)].reloadClip, false);
        break;
    case kSleep:
        s.sleep = kSleepSeconds;
        s.drowsy = 0.0f;
        playClip(t.sleepStartClip, false);
        break;
    case kDrop:
        s.pos += t.radius * (tiltMatrix(s.tilt) * glm::vec3(0.0f, 0.0f, 1.0f));
        s.tilt = glm::vec2(0.0f);
        s.vz = 0.0f;
        if (!t.fallClip.empty()) playClip(t.fallClip, true);
        break;
    case kDown:
        s.health = checkpoint.health;
        s.damageSinceReaction = 0.0f;
        s.down = t.downTime;
        playClip(either(t.downClip, either(t.deathClip, t.idleClip)), false);
        break;
    case kRise:
        s.unseenTime = 0.0f;
        playClip(t.riseClip, false);
        break;
    case kReturn: playClip(either(t.walkClip, t.runClip), true); break;
    case kPatrol:
        s.phase = 0;
        s.phaseTime = 0.0f;
        break;
    case kSearch:
        s.phase = 0;
        s.phaseTime = 0.0f;
        s.searchTime = 0.0f;
        s.goal = s.lastSeen;
        if (t.hasClip(t.searchLookClip))
            playClip(t.searchLookClip, false);
        else
            s.phase = 1;
        break;
    case kFlank:
        if (t.hasClip(t.flankClip))
            playClip(t.flankClip, true);
        else
            playClip(either(t.runClip, t.walkClip), true);
        break;
    case kInvestigate:
        s.phase = 1;
        s.phaseTime = 0.0f;
        if (!t.investigateStartClip.empty()) {
            s.phase = 0;
            playClip(t.investigateStartClip, false);
        }
        break;
    default: break; // dodge, knocked: the caller plays the clip
    }
}

} // namespace qz::game::ai
