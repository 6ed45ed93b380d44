// Free climbing: the grab of a climb hold, the climb state's steered
// moves, reaches, bad grab and letting go, and the climb clip names.

#include "game/world/player/Player.h"

#include "collision/CollisionMesh.h"
#include "game/anim/AnimLibrary.h"
#include "game/anim/ClipNames.h"
#include "game/world/player/climb/ClimbHolds.h"
#include "game/world/player/Heading.h"

#include <glm/geometric.hpp>

#include <algorithm>
#include <array>
#include <cctype>
#include <cmath>
#include <map>

namespace qz::game {
namespace ps = player_state;
namespace {

constexpr std::array<std::string_view, 5> kPoseNames{"b", "l", "lw", "r", "rw"};
constexpr std::array<std::string_view, 4> kDirectionNames{"up", "right", "down", "left"};
constexpr std::array<std::string_view, 12> kTransitionWords{"up",   "upr",       "updiagr", "right",
                                                            "downdiagr", "downr", "down", "downl",
                                                            "downdiagl", "left",  "updiagl", "upl"};

std::string lower(std::string_view s) {
    std::string out(s);
    for (char& c : out) c = char(std::tolower(static_cast<unsigned char>(c)));
    return out;
}

std::string_view poseName(uint8_t pose) { return kPoseNames[std::min<size_t>(pose, 4)]; }

glm::vec3 wallRight(glm::vec3 n) {
    const glm::vec2 r(-n.y, n.x);
    const float l = glm::length(r);
    return l > 0.0f ? glm::vec3(r / l, 0.0f) : glm::vec3(0.0f);
}

} // namespace

bool isClimbHold(const formats::MarkupItem& item) {
    return item.kind >= 16 && item.kind <= 20 && item.points.size() == 3;
}

glm::vec3 holdAnchor(const formats::MarkupItem& item) {
    const glm::vec3 g = item.points[0];
    return {g.x, g.y, g.z - kHoldFeetDrop};
}

std::string_view lookupDiceClipName(const std::string& lowerName) {
    static const std::map<std::string, std::string_view, std::less<>> index = [] {
        std::map<std::string, std::string_view, std::less<>> m;
        for (std::string_view name : kPlayerClipNames)
            if (lower(name.substr(0, 5)) == "dice_") m.emplace(lower(name), name);
        return m;
    }();
    const auto it = index.find(lowerName);
    return it == index.end() ? std::string_view() : it->second;
}

std::string_view climbClipName(uint8_t pose, std::string_view action) {
    std::string a(action);
    if (a == "air_attach") a = pose == 0 ? "air_attach_m" : "air_attach_mid";
    return lookupDiceClipName(lower("dice_" + std::string(poseName(pose)) + "_" + a));
}

std::string_view badAttachClipName(uint8_t pose, std::string_view phase) {
    if (pose == 1) {
        if (phase == "start") return lookupDiceClipName("dice_l_air_attach_bad");
        if (phase == "end") return lookupDiceClipName("dice_l_air_attach_bad_recovery");
        return {};
    }
    return climbClipName(pose, "air_attach_bad_" + std::string(phase));
}

collision::CollisionHit castBetween(const collision::CollisionMesh& mesh, uint32_t ignorePieceId, glm::vec3 from,
                                    glm::vec3 to) {
    const float l = glm::distance(from, to);
    if (!(l >= 0.001f)) return {};
    const glm::vec3 u = (to - from) / l;
    const float inset = std::min(0.45f * l, 9.4815f);
    collision::CollisionHit h = mesh.raycastDefault(from + inset * u, u, l - 2.0f * inset);
    if (h.hit && h.piece >= 0 && size_t(h.piece) < mesh.pieces.size() && mesh.pieces[size_t(h.piece)].id == ignorePieceId)
        return {};
    return h;
}

bool Player::attachToHold(bool inAir) {
    PlayerState& s = current;
    if (s.grabCooldown > 0.0f || !collision) return false;
    const glm::vec3 heading = headingVector(s.yaw);
    if (inAir) {
        if (s.velocity.z < 2.0f * tuning.catchMinFallSpeed) return false;
        const glm::vec3 hands = s.position + rotateByYaw(s.yaw, gripsOf(anims).ledgeGrip);
        for (const formats::MarkupItem& item : collision->markups) {
            if (item.kind != 1) continue;
            for (size_t i = 0; i + 1 < item.points.size(); ++i) {
                const glm::vec3 a = item.points[i], b = item.points[i + 1];
                const glm::vec2 d(b - a);
                const float l2 = glm::dot(d, d);
                if (!(l2 >= 1e-4f)) continue;
                const float t = std::clamp(glm::dot(glm::vec2(hands) - glm::vec2(a), d) / l2, 0.0f, 1.0f);
                const glm::vec3 c = a + (b - a) * t;
                if (glm::length(glm::vec2(c) - glm::vec2(hands)) < 300.0f && std::fabs(c.z - hands.z) < 600.0f)
                    return false;
            }
        }
    }
    const collision::CollisionHit wall = collision->raycastDefault(s.position + glm::vec3(0, 0, 300), heading,
                                                                   90.0f + tuning.wallClearance);
    if (!wall.hit || wall.piece >= 0 || std::fabs(wall.normal.z) > 0.35f || glm::dot(-wall.normal, heading) < 0.6f)
        return false;
    int best = -1;
    float bestDistance = 300.0f;
    glm::vec3 bestFacing(0.0f);
    std::string_view bestClip;
    for (size_t i = 0; i < collision->markups.size(); ++i) {
        const formats::MarkupItem& hold = collision->markups[i];
        if (!isClimbHold(hold)) continue;
        const glm::vec3 anchor = holdAnchor(hold);
        if (glm::distance(hold.points[0], wall.point) > 700.0f ||
            std::fabs(glm::dot(anchor - wall.point, wall.normal)) > 120.0f)
            continue;
        const glm::vec3 hn = hold.planeNormalToward(glm::vec2(wall.normal), wall.normal.z);
        if (glm::dot(hn, wall.normal) < 0.5f) continue;
        const uint8_t pose = uint8_t(hold.kind - 16);
        const std::string_view clip = climbClipName(pose, inAir ? "air_attach" : "ground_attach");
        if (clip.empty() || !findClip(clip)) continue;
        const glm::vec3 end = s.position + rotateByYaw(std::atan2(-hn.y, -hn.x), anims->clipEndOffset(clip));
        const float d = glm::distance(anchor, end);
        if (!(d < bestDistance)) continue;
        best = int(i);
        bestDistance = d;
        bestFacing = hn;
        bestClip = clip;
    }
    if (best < 0) return false;
    const formats::MarkupItem& hold = collision->markups[size_t(best)];
    const glm::vec3 anchor = holdAnchor(hold);
    bool bad = false;
    if (inAir) {
        const bool fromJump = s.state == ps::kJump || s.state == ps::kPerch || s.state == ps::kWallJump;
        bad = s.fallStartZ - anchor.z > (fromJump ? tuning.jumpBadAttachDrop : tuning.fallBadAttachDrop);
    }
    s.climbMarkup = best;
    s.climbPose = uint8_t(hold.kind - 16);
    s.attachNormal = bestFacing;
    s.moveFrom = s.position;
    s.moveFromYaw = s.yaw;
    s.moveTo = anchor;
    s.moveToYaw = std::atan2(-bestFacing.y, -bestFacing.x);
    s.velocity = glm::vec3(0.0f);
    s.attachMarkup = -1;
    s.moveSteered = true;
    s.state = ps::kClimb;
    if (bad) {
        playClip(badAttachClipName(s.climbPose, "start"), false, false, 1.0f);
        s.badAttachTime = tuning.badAttachTime;
    } else {
        playClip(bestClip, false, false, 1.0f);
        s.badAttachTime = 0.0f;
    }
    return true;
}

void Player::letGoOfHold() {
    PlayerState& s = current;
    const glm::vec3 n = s.attachNormal;
    const uint8_t pose = s.climbPose;
    s.climbMarkup = -1;
    s.grabCooldown = 0.4f;
    s.badAttachTime = 0.0f;
    startFalling(150.0f * glm::vec2(n), 150.0f * n.z);
    playClip(climbClipName(pose, "drop"), false, false, 1.0f);
}

bool Player::climbFlight(float dt) {
    PlayerState& s = current;
    advanceClip(dt);
    if (s.velocity == glm::vec3(0.0f) && findClip(s.clip) && !clipDone()) {
        const anim::Clip* clip = findClip(s.clip);
        s.position = s.moveFrom + rotateByYaw(s.moveFromYaw, clip->rootOffset(s.clipTime));
        s.flightTime = std::max(1.0f / 30.0f, s.flightTime - dt);
        return true;
    }
    glm::vec3 aim = s.moveTo;
    if (findClip("DICE_attach_M")) aim -= rotateByYaw(s.moveToYaw, anims->clipEndOffset("DICE_attach_M"));
    if (s.velocity == glm::vec3(0.0f)) {
        const glm::vec2 h = (glm::vec2(aim) - glm::vec2(s.position)) / s.flightTime;
        s.velocity = glm::vec3(h, tuning.gravity * s.flightTime / 2.0f + (aim.z - s.position.z) / s.flightTime);
    }
    const float h = std::min(s.flightTime, dt);
    s.position.x += h * s.velocity.x;
    s.position.y += h * s.velocity.y;
    s.position.z += s.velocity.z * h - tuning.gravity * h * h / 2.0f;
    s.velocity.z -= tuning.gravity * h;
    s.flightTime -= h;
    const glm::vec3 path = aim - s.moveFrom;
    const float l2 = glm::dot(path, path);
    const float p = l2 <= 1.0f ? 1.0f : std::clamp(glm::dot(s.position - s.moveFrom, path) / l2, 0.0f, 1.0f);
    s.yaw = s.moveFromYaw + p * wrapAngle(s.moveToYaw - s.moveFromYaw);
    if (s.flightTime <= 0.0f) {
        s.velocity = glm::vec3(0.0f);
        s.position = aim;
        s.moveFrom = aim;
        s.yaw = s.moveFromYaw = s.moveToYaw;
        s.flightTime = 0.0f;
        s.moveSteered = true;
        playClip(climbClipName(s.climbPose, "air_attach"), false, false, 1.0f);
    }
    return true;
}

void Player::climb(bool jumpPressed, bool dropPressed, glm::vec2 stick, float dt) {
    PlayerState& s = current;
    const formats::MarkupItem* held = markupItem(s.climbMarkup);
    if (!held || !isClimbHold(*held)) {
        startFalling(glm::vec2(s.velocity), s.velocity.z);
        return;
    }
    if (s.flightTime > 0.0f) {
        climbFlight(dt);
        return;
    }
    if (s.badAttachTime > 0.0f) {
        s.badAttachTime = std::max(0.0f, s.badAttachTime - dt);
        if (s.interactButton.buffer > 0.0f) {
            s.interactButton.buffer = 0.0f;
            s.badAttachTime = 0.0f;
            s.moveSteered = true;
            s.moveFrom = s.position;
            s.moveFromYaw = s.yaw;
            playClip(badAttachClipName(s.climbPose, "end"), false, false, 1.0f);
            return;
        }
        if (s.badAttachTime <= 0.0f || dropPressed) {
            letGoOfHold();
            return;
        }
        if (!s.moveSteered) {
            advanceClip(dt);
            return;
        }
    }
    bool transitionEnded = false;
    if (s.moveSteered) {
        if (!advanceSteeredClip(dt)) return;
        s.moveSteered = false;
        if (s.clip.find("step_off") != std::string::npos) {
            s.climbMarkup = -1;
            switchTo(ps::kIdle, "ng_idle", true);
            return;
        }
        if (s.badAttachTime > 0.0f) {
            const std::string_view loop = badAttachClipName(s.climbPose, "loop");
            if (!loop.empty() && findClip(loop)) playClip(loop, true, false, 1.0f);
            return;
        }
        if (s.clip.find("_to_") == std::string::npos)
            playClip(climbClipName(s.climbPose, "idle"), true, false, 1.0f);
        else
            transitionEnded = true;
    } else {
        advanceClip(dt);
    }
    climbInput(jumpPressed, dropPressed, stick, transitionEnded);
}

void Player::climbInput(bool jumpPressed, bool dropPressed, glm::vec2 stick, bool transitionEnded) {
    PlayerState& s = current;
    const formats::MarkupItem& held = collision->markups[size_t(s.climbMarkup)];
    const glm::vec3 n = s.attachNormal;
    const glm::vec3 right = wallRight(n);
    const glm::vec3 anchor = holdAnchor(held);
    const float magnitude = glm::length(stick);
    const int direction = std::fabs(stick.y) >= std::fabs(stick.x) ? (stick.y > 0.0f ? 0 : 2) : (stick.x > 0.0f ? 1 : 3);
    if (jumpPressed) {
        if (direction == 2 || magnitude <= 0.3f)
            climbJumpBack();
        else
            climbJump(direction);
        return;
    }
    if (dropPressed) {
        letGoOfHold();
        return;
    }
    const std::string_view idle = climbClipName(s.climbPose, "idle");
    if (transitionEnded) playClip(idle, true, false, 1.0f);
    if (magnitude <= 0.3f) {
        playClip(idle, true, false, 1.0f);
        return;
    }
    const glm::vec2 st = stick / magnitude;
    // A neighbouring hold in the stick's direction.
    int best = -1;
    float bestScore = 0.0f;
    for (size_t i = 0; i < collision->markups.size(); ++i) {
        const formats::MarkupItem& c = collision->markups[i];
        if (int(i) == s.climbMarkup || !isClimbHold(c)) continue;
        const glm::vec3 d = holdAnchor(c) - anchor;
        if (std::fabs(glm::dot(d, n)) > 150.0f) continue;
        if (glm::dot(c.planeNormalToward(glm::vec2(n), n.z), n) < 0.5f) continue;
        if (glm::dot(d, right) * st.x + d.z * st.y < 0.0f) continue;
        const float time = c.arcReachTime(anchor, right, {15.8f * st.x, 19.28f * st.y}, 0.0f, 0.0f, 10.0f, 30.0f);
        if (time == -1.0f) continue;
        const float score = time + 1e-4f * glm::length(d);
        if (best >= 0 && !(score < bestScore)) continue;
        best = int(i);
        bestScore = score;
    }
    if (best >= 0) {
        const formats::MarkupItem& w = collision->markups[size_t(best)];
        const uint8_t toPose = uint8_t(w.kind - 16);
        const glm::vec3 d = holdAnchor(w) - anchor;
        std::string_view clip;
        float bestMiss = 0.0f;
        for (std::string_view word : kTransitionWords) {
            const std::string_view name = lookupDiceClipName(
                lower("dice_" + std::string(poseName(s.climbPose)) + "_to_" + std::string(poseName(toPose)) + "_" +
                      std::string(word)));
            if (name.empty() || !findClip(name)) continue;
            glm::vec3 miss = rotateByYaw(s.yaw, anims->clipEndOffset(name)) - d;
            miss -= glm::dot(miss, n) * n;
            const float m = glm::length(miss);
            if (!clip.empty() && !(m < bestMiss)) continue;
            clip = name;
            bestMiss = m;
        }
        if (!clip.empty()) {
            s.moveSteered = true;
            s.moveFrom = s.position;
            s.moveFromYaw = s.yaw;
            s.moveTo = holdAnchor(w);
            s.attachNormal = w.planeNormalToward(glm::vec2(n), n.z);
            s.moveToYaw = std::atan2(-s.attachNormal.y, -s.attachNormal.x);
            s.climbMarkup = best;
            s.climbPose = toPose;
            playClip(clip, false, false, 1.0f);
            return;
        }
    } else {
        const ClimbJumpTarget t = findClimbJumpTarget(*this, anchor, n, right, direction);
        const std::string_view antic =
            climbClipName(s.climbPose, "antic_" + std::string(kDirectionNames[size_t(direction)]));
        if ((t.hold >= 0 || t.ledge >= 0) && !antic.empty()) {
            playClip(antic, true, false, 1.0f);
            return;
        }
    }
    if (direction == 2) {
        const std::string_view step = climbClipName(s.climbPose, "step_off_ground");
        if (!step.empty() && findClip(step)) {
            const glm::vec3 e = rotateByYaw(s.yaw, anims->clipEndOffset(step));
            const collision::CollisionHit g =
                collision->raycastDefault(glm::vec3(s.position.x + e.x, s.position.y + e.y, s.position.z + 100.0f),
                                          glm::vec3(0, 0, -1), 600.0f);
            if (g.hit && g.normal.z >= tuning.walkableNormalZ && std::fabs(s.position.z + e.z - g.point.z) < 200.0f) {
                s.moveSteered = true;
                s.moveFrom = s.position;
                s.moveFromYaw = s.moveToYaw = s.yaw;
                s.moveTo = g.point;
                playClip(step, false, false, 1.0f);
                return;
            }
        }
    }
    const std::string_view reach = climbClipName(s.climbPose, "reach_" + std::string(kDirectionNames[size_t(direction)]));
    if (!reach.empty()) playClip(reach, false, false, 1.0f);
}

} // namespace qz::game
