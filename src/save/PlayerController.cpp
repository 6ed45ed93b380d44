#include "save/PlayerController.h"

#include "base/JsonMember.h"
#include "save/SaveError.h"
#include "save/SaveJson.h"

#include <cstdint>
#include <exception>
#include <string>

namespace qz::save {
namespace {

using nlohmann::json;

/// Writes positions relative to the player's unit.
struct Offset {
    glm::vec3 by{0.0f};
    json pos(glm::vec3 p) const { return vec3Json(p - by); }
    double z(float value) const { return double(value - by.z); }
};

json button(const game::ButtonState& b) {
    return json::array({b.down, b.changed, double(b.heldTime), double(b.buffer)});
}

json balance(const game::BeamBalance& b) {
    return json::array({double(b.unbalanceFrames), b.balancing, double(b.graceFrames), double(b.leanFrames),
                        double(b.centredFrames), double(b.driftFrames), double(b.fullLeanFrames),
                        double(b.totalFrames), double(b.lastReversal), double(b.reversalPeriod),
                        double(b.lastStickAngle), double(b.stickAngle), double(b.lean), double(b.leanDrive),
                        int(b.leanSide), int(b.rotationSide), b.willFall});
}

json grapple(const game::PlayerState& s, const Offset& o) {
    json bends = json::array();
    for (std::size_t i = 0; i < s.ropeBendCount && i < s.ropeBends.size(); ++i)
        bends.push_back(json::array({o.pos(s.ropeBends[i]), s.ropeBendClearTicks[i]}));
    return json::array({s.grappleTarget, o.pos(s.grappleAnchor), double(s.ropeLength), int(s.grappleKind),
                        std::move(bends), double(s.ropeLimit)});
}

// --- Reading ---

float real(const json& v) { return readFloat(v); }
std::int32_t integer(const json& v) { return readInt32(v); }
bool flag(const json& v) { return v.get<bool>(); }
std::uint8_t byte(const json& v) { return std::uint8_t(std::uint32_t(readInt32(v)) & 0xFFu); }
glm::vec2 vec2(const json& v) { return {real(v.at(0)), real(v.at(1))}; }

float realOr(const json& record, const char* key, float fallback) {
    const json* m = findMember(record, key);
    return m ? real(*m) : fallback;
}
bool flagOr(const json& record, const char* key, bool fallback) {
    const json* m = findMember(record, key);
    return m ? flag(*m) : fallback;
}

void readHurdle(const RefResolver& resolve, const json& h, game::PlayerState& s) {
    const std::int32_t kind = integer(h.at(0));
    if (kind < 0 || kind > 3) throw SaveError("bad hurdle " + h.dump());
    s.hurdleKind = std::uint8_t(kind);
    s.hurdleWeight = real(h.at(1));
    s.hurdleAlt = flag(h.at(2));
    s.hurdleDrift = flag(h.at(3));
    s.hurdleDriftXY = vec2(h.at(4));
    const glm::vec3 contact = readVec3(h.at(5));
    s.hurdleContact = glm::vec2(contact);
    s.hurdleTopZ = contact.z;
    s.hurdleNormal = vec2(h.at(6));
    (void)real(h.at(7)); // the unused slot must still be a number
    s.hurdleTargetZ = real(h.at(8));
    s.hurdleLedge.markup = resolve(h.at(9));
    s.hurdleLedge.segment = integer(h.at(10));
    s.hurdleLedge.param = real(h.at(11));
    s.hurdleLedge.side = real(h.at(12));
}

void readButtons(const json& record, game::PlayerState& s) {
    game::ButtonState* const buttons[4] = {&s.jumpButton, &s.interactButton, &s.dropButton, &s.grappleButton};
    for (game::ButtonState* b : buttons) *b = {true, false, 0.0f, 0.0f};
    const json* list = findMember(record, "buttons");
    if (!list) return;
    const auto bad = [list] { return SaveError("bad buttons " + list->dump()); };
    if (!list->is_array() || list->size() != 4) throw bad();
    game::ButtonState read[4];
    for (std::size_t i = 0; i < 4; ++i) {
        const json& e = (*list)[i];
        if (!e.is_array() || e.size() != 4 || !e[0].is_boolean() || !e[1].is_boolean() ||
            !(e[2].is_number() || e[2].is_boolean()) || !(e[3].is_number() || e[3].is_boolean()))
            throw bad();
        read[i] = {e[0].get<bool>(), e[1].get<bool>(), real(e[2]), real(e[3])};
    }
    for (std::size_t i = 0; i < 4; ++i) *buttons[i] = read[i];
}

void readClimb(const RefResolver& resolve, const json& c, game::PlayerState& s) {
    s.climbMarkup = resolve(c.at(0));
    s.climbPose = byte(c.at(1));
    s.moveSteered = flag(c.at(2));
    s.attachNormal = readVec3(c.at(3));
    s.moveFrom = readVec3(c.at(4));
    s.moveTo = readVec3(c.at(5));
    s.moveFromYaw = real(c.at(6));
    s.moveToYaw = real(c.at(7));
}

void readGrapple(const json& g, game::PlayerState& s) {
    const std::int32_t kind = integer(g.at(3));
    if (kind < 0 || kind > 3) throw SaveError("bad grapple kind " + g.dump());
    s.grappleKind = std::uint8_t(kind);
    s.grappleTarget = integer(g.at(0));
    s.grappleAnchor = readVec3(g.at(1));
    s.ropeLength = real(g.at(2));
    s.ropeBendCount = 0;
    s.ropeBends.fill(glm::vec3(0.0f));
    s.ropeBendClearTicks.fill(0);
    if (g.size() > 4) {
        for (const json& bend : g[4]) {
            if (s.ropeBendCount == s.ropeBends.size()) throw SaveError("too many rope bends " + g.dump());
            s.ropeBends[s.ropeBendCount] = readVec3(bend.at(0));
            s.ropeBendClearTicks[s.ropeBendCount] = byte(bend.at(1));
            ++s.ropeBendCount;
        }
    }
    s.ropeLimit = g.size() >= 6 ? real(g[5]) : 0.0f;
}

void readWallJump(const json& record, game::PlayerState& s) {
    s.takeoffPosition = s.position;
    s.airTime = 0.0f;
    s.launchAimed = false;
    s.wallJumpCount = 0;
    s.ropeTurnTime = 0.0f;
    s.lastHangPoint = glm::vec3(0.0f);
    s.lastHangPointValid = false;
    const json* w = findMember(record, "wallJump");
    if (!w) return;
    if (!w->is_array() || w->size() != 7) throw SaveError("bad wallJump " + w->dump());
    s.takeoffPosition = readVec3((*w)[0]);
    s.airTime = real((*w)[1]);
    s.launchAimed = flag((*w)[2]);
    s.wallJumpCount = byte((*w)[3]);
    s.ropeTurnTime = real((*w)[4]);
    s.lastHangPoint = readVec3((*w)[5]);
    s.lastHangPointValid = flag((*w)[6]);
}

void readBalance(const json& record, game::PlayerState& s) {
    s.beamBalance = {};
    const json* b = findMember(record, "balance");
    if (!b) return;
    if (!b->is_array() || b->size() != 17) throw SaveError("bad balance " + b->dump());
    const json& a = *b;
    game::BeamBalance& m = s.beamBalance;
    m.unbalanceFrames = real(a[0]);
    m.balancing = flag(a[1]);
    float* const frames[12] = {&m.graceFrames,    &m.leanFrames,     &m.centredFrames, &m.driftFrames,
                               &m.fullLeanFrames, &m.totalFrames,    &m.lastReversal,  &m.reversalPeriod,
                               &m.lastStickAngle, &m.stickAngle,     &m.lean,          &m.leanDrive};
    for (std::size_t i = 0; i < 12; ++i) *frames[i] = real(a[2 + i]);
    m.leanSide = std::uint8_t(integer(a[14]));
    m.rotationSide = std::uint8_t(integer(a[15]));
    m.willFall = flag(a[16]);
}

void readRecord(const RefResolver& resolve, const json& r, game::PlayerState& s) {
    s.blendClip = r.at("clipMix").get<std::string>();
    s.blendWeight = real(r.at("mix"));
    s.clipMirror = flagOr(r, "mirror", false);
    readHurdle(resolve, r.at("hurdle"), s);
    s.badAttachTime = real(r.at("savingGrab"));
    s.flightTime = real(r.at("flight"));
    s.fallDrop = real(r.at("fallHeight"));
    readButtons(r, s);
    const json* pole = findMember(r, "droppedPole");
    s.releasedPoleMarkup = pole ? resolve(*pole) : -1;
    s.stuckTime = realOr(r, "fallStall", 0.0f);
    s.landTime = realOr(r, "landTime", 0.0f);
    s.jumpPrepTime = realOr(r, "prepTime", 0.0f);
    s.jumpFromBeam = flagOr(r, "prepInPlace", false);
    s.hangTime = realOr(r, "pullWait", -1.0f);
    s.runTime = realOr(r, "runTime", 1.0f);
    s.launchVelocity = glm::vec2(s.velocity);
    s.launchInput = 0.0f;
    if (const json* brake = findMember(r, "airBrake")) {
        s.launchVelocity = vec2(brake->at(0));
        s.launchInput = real(brake->at(1));
    }
    readClimb(resolve, r.at("climb"), s);
    readGrapple(r.at("grapple"), s);
    s.sprintTime = real(r.at("sprintUsed"));
    s.attachFlag = flagOr(r, "polePara", false);
    readWallJump(r, s);
    readBalance(r, s);
}

} // namespace

json controllerToJson(const game::World& world, const game::PlayerState& s, glm::vec2 offsetXY, float offsetZ) {
    const Offset o{glm::vec3(offsetXY, offsetZ)};
    const json hurdle = json::array(
        {int(s.hurdleKind), double(s.hurdleWeight), s.hurdleAlt, s.hurdleDrift, vec2Json(s.hurdleDriftXY),
         o.pos(glm::vec3(s.hurdleContact, s.hurdleTopZ)), vec2Json(s.hurdleNormal), 0.0, o.z(s.hurdleTargetZ),
         markupRefJson(world, s.hurdleLedge.markup), s.hurdleLedge.segment, double(s.hurdleLedge.param),
         double(s.hurdleLedge.side)});
    const json climb = json::array({markupRefJson(world, s.climbMarkup), s.climbPose, s.moveSteered,
                                    vec3Json(s.attachNormal), o.pos(s.moveFrom), o.pos(s.moveTo),
                                    double(s.moveFromYaw), double(s.moveToYaw)});
    const json wallJump =
        json::array({o.pos(s.takeoffPosition), double(s.airTime), s.launchAimed, s.wallJumpCount,
                     double(s.ropeTurnTime), s.lastHangPointValid ? o.pos(s.lastHangPoint) : vec3Json(glm::vec3(0.0f)),
                     s.lastHangPointValid});
    return {
        {"clipMix", s.blendClip},
        {"mix", double(s.blendWeight)},
        {"mirror", s.clipMirror},
        {"hurdle", hurdle},
        {"savingGrab", double(s.badAttachTime)},
        {"flight", double(s.flightTime)},
        {"fallHeight", double(s.fallDrop)},
        {"buttons", json::array({button(s.jumpButton), button(s.interactButton), button(s.dropButton),
                                 button(s.grappleButton)})},
        {"droppedPole", markupRefJson(world, s.releasedPoleMarkup)},
        {"fallStall", double(s.stuckTime)},
        {"landTime", double(s.landTime)},
        {"prepTime", double(s.jumpPrepTime)},
        {"prepInPlace", s.jumpFromBeam},
        {"pullWait", double(s.hangTime)},
        {"runTime", double(s.runTime)},
        {"airBrake", json::array({vec2Json(s.launchVelocity), double(s.launchInput)})},
        {"climb", climb},
        {"grapple", grapple(s, o)},
        {"sprintUsed", double(s.sprintTime)},
        {"polePara", s.attachFlag},
        {"wallJump", wallJump},
        {"balance", balance(s.beamBalance)},
    };
}

void controllerFromJson(const RefResolver& resolve, const json& record, game::PlayerState& state) {
    try {
        game::PlayerState s = state;
        readRecord(resolve, record, s);
        state = std::move(s);
    } catch (const std::exception& e) {
        throw SaveError(std::string("player controller: ") + e.what());
    }
}

void controllerFromJson(const game::World& world, const json& record, game::PlayerState& state) {
    controllerFromJson([&world](const json& ref) { return resolveMarkupRef(world, ref); }, record, state);
}

} // namespace qz::save
