// The autopilot's tick: the plan's verbs played against the world, every
// control change recorded through setAction.

#include "app/selftest/Autopilot.h"

#include "app/selftest/AutopilotPlan.h"
#include "base/Angles.h"
#include "game/playerstate/PlayerStateKind.h"
#include "game/world/World.h"
#include "input/InputScript.h"
#include "script/Object.h"

#include <glm/geometric.hpp>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>
#include <string>

namespace qz::app {
namespace {

constexpr uint64_t kTimeLimit = 1200;
constexpr uint64_t kSwimLimit = 3600;

float flatDistance(glm::vec2 a, glm::vec2 b) { return glm::length(a - b); }

/// x rounded to a stick step of 0.05, halves away from zero.
float stickStep(double x) { return float(std::round(20.0 * x) / 20.0); }

std::string markupWord(int kind) {
    static constexpr const char* kWords[] = {"none", "ledgegrab", "jumplanding", "enemydropdown", "pole", "vertpole",
                                             "horizpole", "zipline", "railslide", "ladder", "water", "rope",
                                             "cover", "perch", "balancebeam", "pillar"};
    return kind >= 0 && kind < 16 ? kWords[kind] : "unknown";
}

/// One tick of the current plan step.
class Driver {
public:
    Driver(Autopilot& pilot, const game::World& world, uint64_t tick, game::Actions& out, uint64_t elapsed)
        : ap_(pilot), w_(world), t_(tick), a_(out), e_(elapsed), p_(world.player().current.position),
          step_(pilot.steps[pilot.current]) {}

    void run() {
        const std::string& v = step_.verb;
        if (v == "go" || v == "engage") approach();
        else if (v == "face") face();
        else if (v == "press" || v == "hold") press();
        else if (v == "stick") stick();
        else if (v == "run") runHeading();
        else if (v == "push") push();
        else if (v == "wait") { if (e_ >= ticks(0)) advance(); }
        else if (v == "swim") swim();
        else if (v == "ride") ride();
        else if (v == "near") near();
        else if (v == "map") map();
    }

private:
    const std::string& arg(std::size_t i) const { return step_.args.at(i); }
    float number(std::size_t i) const { return std::stof(arg(i)); }
    uint64_t ticks(std::size_t i) const { return uint64_t(secondsToTicks(arg(i))); }
    std::size_t count() const { return step_.args.size(); }
    const char* state() const {
        name_ = std::string(game::playerStateName(w_.player().current.state));
        return name_.c_str();
    }

    void set(const std::string& action, float value) { ap_.setAction(t_, action, a_, value); }
    void stop() {
        set("forward", 0.0f);
        set("right", 0.0f);
        set("walk", 0.0f);
    }
    void steer(glm::vec2 d, bool walk) {
        if (e_ % 4 != 0) return;
        const double yaw = double(w_.cameras().camera().yaw);
        const double c = std::cos(yaw), s = std::sin(yaw);
        set("forward", stickStep(c * d.x + s * d.y));
        set("right", stickStep(s * d.x - c * d.y));
        set("walk", walk ? 1.0f : 0.0f);
    }
    void advance() {
        ap_.current += 1;
        ap_.started = false;
        ap_.engageLogged = false;
    }
    void fail(const std::string& text) {
        stop();
        ap_.finishStep(t_, text);
    }
    void logged(const char* verb) const {
        std::fprintf(stderr, "qz-game: autopilot tick %llu %s: state %s at %.1f %.1f %.1f\n",
                     static_cast<unsigned long long>(t_), verb, state(), p_.x, p_.y, p_.z);
    }
    bool anyWalk() const { return std::find(step_.args.begin(), step_.args.end(), "walk") != step_.args.end(); }

    /// The nearest (flat) of the object's use markers of `slots`; none without any.
    std::optional<glm::vec2> nearestMarker(int uid, std::initializer_list<int> slots) const {
        std::optional<glm::vec2> best;
        float bestDistance = std::numeric_limits<float>::infinity();
        for (int slot : slots)
            for (const glm::vec3& m : world().useMarkerTransforms(uid, slot)) {
                const float d = flatDistance(glm::vec2(m), glm::vec2(p_));
                if (d < bestDistance) {
                    bestDistance = d;
                    best = glm::vec2(m);
                }
            }
        return best;
    }

    void approach() {
        const bool engage = step_.verb == "engage";
        int uid = 0;
        glm::vec2 target{0.0f};
        if (!engage) {
            target = {number(0), number(1)};
        } else {
            uid = std::stoi(arg(0));
            if (const std::optional<glm::vec3> spot = w_.bikes().bikeMountSpot(uid, w_.bikeView())) {
                if (flatDistance(glm::vec2(*spot), glm::vec2(p_)) <= 40.0f) {
                    stop();
                    std::fprintf(stderr, "qz-game: autopilot tick %llu at bike %d's mount spot %.1f %.1f\n",
                                 static_cast<unsigned long long>(t_), uid, spot->x, spot->y);
                    return advance();
                }
                target = glm::vec2(*spot);
            } else if (count() > 2 && arg(1) != "walk") {
                target = {number(1), number(2)};
            } else {
                const script::Object* object = w_.script().findObject(uid);
                if (!object) {
                    if (e_ > 120) ap_.finishStep(t_, "no such object");
                    return;
                }
                std::optional<glm::vec2> marker;
                if (w_.portables().held() != 0) marker = nearestMarker(uid, {3, 5, 7});
                if (!marker) marker = nearestMarker(uid, {0});
                target = marker ? *marker : glm::vec2(object->position);
            }
            if (const script::Object* object = w_.script().findObject(uid); object && !ap_.engageLogged) {
                ap_.engageLogged = true;
                std::fprintf(stderr,
                             "qz-game: autopilot tick %llu engage %d (%s) at %.1f %.1f %.1f (target %.1f %.1f), "
                             "Vessra at %.1f %.1f %.1f\n",
                             static_cast<unsigned long long>(t_), uid, object->name.c_str(), object->position.x,
                             object->position.y, object->position.z, target.x, target.y, p_.x, p_.y, p_.z);
            }
        }
        float r = 30.0f;
        if (!engage) r = count() > 2 && arg(2) != "walk" ? number(2) : 40.0f;
        const glm::vec2 offset = target - glm::vec2(p_);
        const float dist = glm::length(offset);
        if (!engage && dist <= r) {
            stop();
            return advance();
        }
        if (engage && world().pickupCandidate().uid == uid) {
            stop();
            std::fprintf(stderr, "qz-game: autopilot tick %llu engages %d at %.1f %.1f %.1f yaw %.1f\n",
                         static_cast<unsigned long long>(t_), uid, p_.x, p_.y, p_.z,
                         w_.player().current.yaw * kRadToDeg);
            return advance();
        }
        if (engage && dist <= 30.0f) return fail("reached the point without engaging");
        if (e_ > kTimeLimit) return fail("timed out");
        steer(offset / dist, anyWalk() || dist < 250.0f);
    }

    void face() {
        const float h = number(0) * kDegToRad;
        const double diff = std::remainder(double(w_.player().current.yaw - h), 2.0 * kPiDouble);
        if (std::fabs(diff) < 0.13962634) {
            stop();
            return advance();
        }
        if (e_ > kTimeLimit) return fail("timed out");
        steer({std::cos(h), std::sin(h)}, true);
    }

    void press() {
        const bool hold = step_.verb == "hold";
        const std::string action = count() > 0 ? arg(0) : "interact";
        const uint64_t n = hold ? ticks(1) : 6;
        const uint64_t q = hold ? 0 : 6;
        if (e_ == 0) {
            set(action, 1.0f);
        } else if (e_ == n) {
            set(action, 0.0f);
        } else if (e_ >= n + q) {
            std::fprintf(stderr, "qz-game: autopilot tick %llu %s %s: state %s, holding %d\n",
                         static_cast<unsigned long long>(t_), step_.verb.c_str(), action.c_str(), state(),
                         w_.portables().held());
            advance();
        }
    }

    /// The optional action tap of "stick" and "run": argument `at` names the
    /// action, `at` + 1 the seconds.
    void tap(std::size_t at) {
        if (count() <= at + 1) return;
        const uint64_t m = ticks(at + 1);
        if (e_ == m) set(arg(at), 1.0f);
        if (e_ == m + 6) set(arg(at), 0.0f);
    }
    void endTimed(std::size_t at, const char* verb) {
        stop();
        if (count() > at + 1) set(arg(at), 0.0f);
        logged(verb);
        advance();
    }

    void stick() {
        if (e_ == 0) {
            set("forward", number(0));
            set("right", number(1));
        }
        tap(3);
        if (e_ >= ticks(2)) endTimed(3, "stick");
    }

    void runHeading() {
        const float h = number(0) * kDegToRad;
        steer({std::cos(h), std::sin(h)}, false);
        tap(2);
        if (e_ >= ticks(1)) endTimed(2, "run");
    }

    void push() {
        const std::string action = count() > 3 ? arg(3) : "interact";
        const uint64_t n = ticks(2);
        if (e_ == 0) set(action, 1.0f);
        if (e_ == 6) {
            set("forward", number(0));
            set("right", number(1));
        }
        if (e_ >= n) {
            stop();
            set(action, 0.0f);
            logged("push");
            advance();
        }
    }

    void swim() {
        const float r = count() > 3 ? number(3) : 150.0f;
        const float dz = number(2) - p_.z;
        const glm::vec2 o = glm::vec2(number(0), number(1)) - glm::vec2(p_);
        const float hl = glm::length(o);
        const float dist = std::sqrt(hl * hl + dz * dz);
        if (dist <= r || e_ > kSwimLimit) {
            stop();
            set("jump", 0.0f);
            set("drop", 0.0f);
            logged("swim");
            ap_.finishStep(t_, dist > r ? std::optional<std::string>("timed out") : std::nullopt);
            return;
        }
        if (hl > 30.0f)
            steer(o / hl * std::min(1.0f, hl / std::max(1.0f, std::fabs(dz))), false);
        else
            stop();
        set("jump", dz > r / 2.0f ? 1.0f : 0.0f);
        set("drop", dz < -r / 2.0f ? 1.0f : 0.0f);
    }

    void ride() {
        const float r = count() > 2 ? number(2) : 300.0f;
        const float throttle = count() > 3 ? number(3) : 1.0f;
        const float top = count() > 4 ? number(4) : 1e9f;
        const float brakeSteering = count() > 5 ? number(5) : 1.0f;
        const game::Bike* bike = w_.bikes().riddenBike();
        const bool riding = bike && bike->phase == game::BikePhase::Ride;
        const glm::vec2 o = glm::vec2(number(0), number(1)) - glm::vec2(p_);
        const float dist = glm::length(o);
        float progress = 0.0f;
        if (e_ == 0) {
            ap_.rideStart = glm::vec2(p_);
            if (!riding) return;
            progress = dist * dist;
        } else if (!riding) {
            if (e_ > 300) fail("not riding");
            return;
        } else {
            progress = (number(0) - ap_.rideStart.x) * o.x + (number(1) - ap_.rideStart.y) * o.y;
        }
        if (dist <= r || progress < 0.0f) {
            stop();
            std::fprintf(stderr, "qz-game: autopilot tick %llu ride: at %.1f %.1f %.1f, %.0f units/s\n",
                         static_cast<unsigned long long>(t_), p_.x, p_.y, p_.z, bike->speed);
            return advance();
        }
        if (e_ > kTimeLimit) return fail("timed out");
        if (e_ % 2 == 1) return;
        const double angle =
            std::remainder(std::atan2(double(o.y), double(o.x)) - double(w_.player().current.yaw), 2.0 * kPiDouble);
        float value = throttle;
        float limit = 1.0f;
        if (bike->speed > 1.25f * top) {
            value = -1.0f;
            limit = brakeSteering;
        } else if (bike->speed > top) {
            value = 0.0f;
        }
        set("forward", value);
        set("right", stickStep(std::clamp(-2.5 * angle, -double(limit), double(limit))));
    }

    void near() {
        const float r = number(0);
        for (const formats::MarkupItem& m : w_.units().collision().markups) {
            const bool close = std::any_of(m.points.begin(), m.points.end(),
                                           [&](const glm::vec3& q) { return glm::distance(q, p_) <= r; });
            if (!close) continue;
            std::string points;
            for (const glm::vec3& q : m.points)
                points += " (" + std::to_string(int(q.x)) + " " + std::to_string(int(q.y)) + " " +
                          std::to_string(int(q.z)) + ")";
            std::fprintf(stderr, "qz-game: autopilot markup %d %s:%s\n", int(m.id), markupWord(m.kind).c_str(),
                         points.c_str());
        }
        advance();
    }

    char mapCell(glm::vec3 from, float height, float cell) const {
        const collision::CollisionHit down = w_.units().collision().raycastDefault(from, {0.0f, 0.0f, -1.0f},
                                                                                   height + 2500.0f);
        if (!down.hit) return ' ';
        const float dz = down.point.z - p_.z;
        char c = '.';
        if (std::fabs(dz) >= 50.0f) {
            const long k = std::lround(std::fabs(dz) / 100.0f);
            c = dz > 0.0f ? char('0' + std::min(k, 9L)) : k >= 10 ? 'z' : char('a' - 1 + k);
        }
        const glm::vec3 at(down.point.x, down.point.y, down.point.z + 150.0f);
        for (const glm::vec3 d : {glm::vec3(1, 0, 0), glm::vec3(-1, 0, 0), glm::vec3(0, 1, 0), glm::vec3(0, -1, 0)})
            if (w_.units().collision().raycastDefault(at, d, cell / 2.0f).hit) return '#';
        return c;
    }

    void map() {
        const float range = number(0);
        const float cell = count() > 1 ? number(1) : 100.0f;
        const float height = count() > 2 ? number(2) : 300.0f;
        const int n = int(range / cell);
        const float e = float(n) * cell;
        std::fprintf(stderr, "qz-game: autopilot map centre %.0f %.0f %.0f cell %.0f (x %.0f..%.0f, y %.0f..%.0f)\n",
                     p_.x, p_.y, p_.z, cell, p_.x - e, p_.x + e, p_.y + e, p_.y - e);
        for (int j = n; j >= -n; --j) {
            std::string row;
            for (int i = -n; i <= n; ++i)
                row += i == 0 && j == 0 ? '@'
                                        : mapCell({p_.x + float(i) * cell, p_.y + float(j) * cell, p_.z + height},
                                                  height, cell);
            std::fprintf(stderr, "qz-game: autopilot map %7.0f %s\n", p_.y + float(j) * cell, row.c_str());
        }
        advance();
    }

    Autopilot& ap_;
    const game::World& w_;
    /// The spot searches make an object's uber state on first use, as the
    /// tick's own search would; nothing else of the World changes.
    game::World& world() const { return const_cast<game::World&>(w_); }
    uint64_t t_;
    game::Actions& a_;
    uint64_t e_;
    glm::vec3 p_;
    const AutopilotStep& step_;
    mutable std::string name_;
};

} // namespace

game::Actions Autopilot::tick(uint64_t t, const game::World& world) {
    game::Actions a = script.empty() ? game::Actions{} : scriptedActions(parseInputScript(script), t);
    if (current >= steps.size()) return a;
    uint64_t e = 0;
    if (!started) {
        stepStart = t;
        started = true;
    } else {
        e = t - stepStart;
    }
    Driver(*this, world, t, a, e).run();
    if (current >= steps.size()) writeScript(t + 1);
    return a;
}

} // namespace qz::app
