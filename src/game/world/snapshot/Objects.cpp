// The "objects" part of the world snapshot: the writer.

#include "game/world/snapshot/ObjectsSnapshot.h"

#include <algorithm>
#include <map>
#include <string>
#include <string_view>

namespace qz::game {
namespace {

using Json = nlohmann::json;

Json number(float v) { return double(v); }

Json vec3(const glm::vec3& v) { return Json::array({number(v.x), number(v.y), number(v.z)}); }

Json mat4(const glm::mat4& m) {
    Json out = Json::array();
    for (int c = 0; c < 4; ++c)
        for (int r = 0; r < 4; ++r) out.push_back(number(m[c][r]));
    return out;
}

Json bools(const std::array<bool, 3>& b) { return Json::array({b[0], b[1], b[2]}); }

Json section(const UberSectionState& r) {
    Json a = Json::array({r.state, r.transition, number(r.timer), number(r.duration), number(r.hitPoints), r.hidden,
                          r.slotList, r.clip, number(r.clipTime), number(r.clipRate), r.clipLoop, r.modelOverride,
                          r.jointed, r.detached, mat4(r.detachMatrix)});
    if (r.baseMatrix != glm::mat4(1.0f) || r.hingeParent >= 0) a.push_back(mat4(r.baseMatrix));
    if (r.hingeParent >= 0)
        a.push_back(Json::array({double(r.hingeParent), number(r.hingePivot.x), number(r.hingePivot.y),
                                 number(r.hingePivot.z), number(r.hingeAxis.x), number(r.hingeAxis.y),
                                 number(r.hingeAxis.z), number(r.hingeLower), number(r.hingeUpper),
                                 r.hingeLimited ? 1.0 : 0.0}));
    return a;
}

Json uberEntry(const UberState& s, const formats::UberObject& data) {
    Json sections = Json::array();
    for (const UberSectionState& r : s.sections) sections.push_back(section(r));
    Json joints = Json::array();
    for (const auto& [j, st] : s.joints)
        joints.push_back(Json::array({j, number(st.amount), number(st.velocity), number(st.lower), number(st.upper),
                                      st.limited, number(st.motorSpeed), number(st.motorForce), st.motorOn}));
    Json links = Json::array();
    for (const int l : s.links) links.push_back(l);
    Json watches = Json::array();
    for (const UberJointWatch& w : s.jointWatches)
        watches.push_back(Json::array({w.section, w.joint, w.range, uint32_t(w.kind), w.inside}));
    Json out = {{"sections", std::move(sections)}, {"fired", s.fired},          {"commanded", s.commanded},
                {"intangible", s.intangible},      {"grappleOff", s.grappleOff}, {"joints", std::move(joints)},
                {"links", std::move(links)},       {"watches", std::move(watches)}};
    const bool threeAxis =
        std::any_of(data.joints.begin(), data.joints.end(), [](const formats::UberJoint& j) { return j.kind == 7; });
    if (threeAxis) {
        Json joints3 = Json::array();
        for (const auto& [j, st] : s.joints3)
            joints3.push_back(Json::array({j, vec3(st.offset), vec3(st.velocity), vec3(st.lower), vec3(st.upper),
                                           bools(st.limited), vec3(st.motorSpeed), vec3(st.motorForce),
                                           bools(st.motorOn), number(st.extra)}));
        out["joints3"] = std::move(joints3);
    }
    return out;
}

std::string hex(std::string_view bytes) {
    static constexpr char kDigits[] = "0123456789abcdef";
    std::string out;
    out.reserve(bytes.size() * 2);
    for (const char c : bytes) {
        const auto b = uint8_t(c);
        out.push_back(kDigits[b >> 4]);
        out.push_back(kDigits[b & 15]);
    }
    return out;
}

} // namespace

glm::vec3 objectsFrame(const Units& units) {
    return units.loaded().empty() ? glm::vec3(0.0f) : units.currentUnit().offset;
}

nlohmann::json saveObjectsState(const ObjectsView& parts, const std::optional<glm::vec3>& frame) {
    Json uber = Json::object();
    for (const auto& [uid, saved] : parts.uber.pendingStates()) uber[std::to_string(uid)] = saved;
    for (const auto& [uid, state] : parts.uber.states()) {
        const auto data = parts.uber.blocks().find(uid);
        if (data == parts.uber.blocks().end() || !data->second) continue;
        uber[std::to_string(uid)] = uberEntry(state, *data->second);
    }
    Json inserted = Json::array(), sections = Json::array(), slides = Json::array(), placed = Json::array();
    for (const auto& [uid, in] : parts.portables.insertions()) {
        inserted.push_back(Json::array({uid, in.receiverUid}));
        if (in.section >= 0) sections.push_back(Json::array({uid, in.section}));
    }
    for (const auto& [uid, value] : parts.portables.slides()) slides.push_back(Json::array({uid, number(value)}));
    for (const int32_t uid : parts.portables.everInserted()) placed.push_back(uid);
    Json breakableStates = Json::array();
    for (const auto& [uid, s] : parts.breakables.states()) {
        if (s.phase == BreakablePhase::Intact && !parts.breakables.instances().contains(uid)) continue;
        breakableStates.push_back(
            Json::array({uid, int(s.phase), s.hitsLeft, s.stage, number(s.timer), number(s.idleTime)}));
    }
    Json hazards = Json::array();
    std::map<int, int> occurrences;
    for (const HazardPrimitive& h : parts.hazards.primitives()) {
        const int occurrence = occurrences[h.uid]++;
        if (!h.lastValid || !frame) continue;
        const glm::vec3 at = h.lastPosition - *frame;
        hazards.push_back(Json::array({h.uid, occurrence, number(at.x), number(at.y), number(at.z)}));
    }
    // Released objects' last places are written in the same frame as the
    // hazards' and the bodies', so the first tick after a load does not read
    // a unit's offset as a jump.
    Json melee = parts.combat.saveMelee(frame);
    Json physicsState = {{"version", 0}, {"state", ""}};
    if (frame) physicsState = {{"version", 1}, {"state", hex(parts.bodies.scene().saveState(*frame))}};
    Json out = {{"uber", std::move(uber)},
                {"held", parts.portables.held()},
                {"melee", melee.is_null() ? Json::object() : std::move(melee)},
                {"inserted", std::move(inserted)},
                {"slides", std::move(slides)},
                {"insertedSections", std::move(sections)},
                {"placed", std::move(placed)},
                {"breakables", std::move(breakableStates)},
                {"physics", std::move(physicsState)}};
    if (!hazards.empty()) out["hazards"] = std::move(hazards);
    if (!parts.portables.stowed().empty()) out["stowed"] = parts.portables.stowed();
    return out;
}

} // namespace qz::game
