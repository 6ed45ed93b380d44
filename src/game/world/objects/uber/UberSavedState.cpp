// A saved uber state meets its freshly made object: read and checked whole
// into a copy of the run-time state, then committed, then the entry actions
// that older, shorter section records lack are run again.

#include "game/world/objects/uber/UberObjects.h"

#include <stdexcept>
#include <string>

namespace qz::game {
namespace {

using Json = nlohmann::json;

/// Why a saved state cannot be applied; never leaves this file.
struct Mismatch : std::runtime_error {
    using std::runtime_error::runtime_error;
};

bool asBool(const Json& j) {
    if (j.is_boolean()) return j.get<bool>();
    if (j.is_number()) return j.get<double>() != 0.0;
    throw Mismatch("a flag is neither a boolean nor a number");
}

float asFloat(const Json& j) {
    if (!j.is_number()) throw Mismatch("a value is not a number");
    return j.get<float>();
}

int asInt(const Json& j) {
    if (!j.is_number()) throw Mismatch("a value is not a number");
    return j.get<int>();
}

glm::vec3 asVec3(const Json& j) {
    if (!j.is_array() || j.size() != 3) throw Mismatch("a vector is not three numbers");
    return {asFloat(j[0]), asFloat(j[1]), asFloat(j[2])};
}

std::array<bool, 3> asFlags3(const Json& j) {
    if (!j.is_array() || j.size() != 3) throw Mismatch("a flag triple is not three values");
    return {asBool(j[0]), asBool(j[1]), asBool(j[2])};
}

glm::mat4 asMat4(const Json& j) {
    if (!j.is_array() || j.size() != 16) throw Mismatch("a matrix is not sixteen numbers");
    glm::mat4 m(1.0f);
    for (int c = 0; c < 4; ++c)
        for (int r = 0; r < 4; ++r) m[c][r] = asFloat(j[size_t(c * 4 + r)]);
    return m;
}

const Json& item(const Json& array, size_t i) {
    if (!array.is_array() || i >= array.size()) throw Mismatch("a record is too short");
    return array[i];
}

/// The element count of "sections" as the saved format counts it.
size_t elementCount(const Json& j) {
    if (j.is_object() || j.is_array()) return j.size();
    return j.is_null() ? 0 : 1;
}

struct Parsed {
    UberState state;
    std::vector<int> setStates;
    std::vector<size_t> itemCounts; ///< per section, the saved record's length
    bool defaultJoints3 = false;
};

void readSection(const formats::UberSection& def, const UberAnims* anims, const Json& e, UberSectionState& r) {
    if (!e.is_array()) throw Mismatch("a section record is not an array");
    const size_t n = e.size();
    r.state = asInt(item(e, 0));
    r.transition = asInt(item(e, 1));
    r.timer = asFloat(item(e, 2));
    r.duration = asFloat(item(e, 3));
    if (r.state < -1 || r.state >= int(def.stateTransitions.size())) throw Mismatch("a section state outside its section");
    if (r.transition < -1 || r.transition >= int(def.transitions.size()))
        throw Mismatch("a section transition outside its section");
    if (n > 5) {
        r.hitPoints = asFloat(e[4]);
        r.hidden = asBool(e[5]);
    }
    if (n > 6) r.slotList = asInt(e[6]);
    if (n >= 11) {
        r.clip = asInt(e[7]);
        if (!anims || r.clip < 0 || size_t(r.clip) >= anims->clips.size()) r.clip = -1;
        r.clipTime = asFloat(e[8]);
        r.clipRate = asFloat(e[9]);
        r.clipLoop = asBool(e[10]);
    }
    if (n > 11) r.modelOverride = asInt(e[11]);
    if (n >= 15) {
        r.jointed = asBool(e[12]);
        r.detached = asBool(e[13]);
        r.detachMatrix = asMat4(e[14]);
    }
    if (n > 15) r.baseMatrix = asMat4(e[15]);
    if (n > 16) {
        const Json& h = e[16];
        r.hingeParent = int(asFloat(item(h, 0)));
        r.hingePivot = {asFloat(item(h, 1)), asFloat(item(h, 2)), asFloat(item(h, 3))};
        r.hingeAxis = {asFloat(item(h, 4)), asFloat(item(h, 5)), asFloat(item(h, 6))};
        r.hingeLower = asFloat(item(h, 7));
        r.hingeUpper = asFloat(item(h, 8));
        r.hingeLimited = asFloat(item(h, 9)) != 0.0f;
    }
}

void readJoints(UberObjects& w, int uid, const Json& joints, UberState& s, const UberContext& c) {
    for (const Json& e : joints) {
        std::optional<UberJointState> j = w.uberJointState(uid, asInt(item(e, 0)), c);
        if (!j) continue;
        j->amount = asFloat(item(e, 1));
        j->velocity = asFloat(item(e, 2));
        j->lower = asFloat(item(e, 3));
        j->upper = asFloat(item(e, 4));
        j->limited = asBool(item(e, 5));
        j->motorSpeed = asFloat(item(e, 6));
        j->motorForce = asFloat(item(e, 7));
        j->motorOn = asBool(item(e, 8));
        s.joints[asInt(e[0])] = *j;
    }
}

void readJoints3(UberObjects& w, int uid, const Json& joints, UberState& s, const UberContext& c) {
    for (const Json& e : joints) {
        std::optional<UberJoint3State> j = w.uberJoint3State(uid, asInt(item(e, 0)), c);
        if (!j) continue;
        j->offset = asVec3(item(e, 1));
        j->velocity = asVec3(item(e, 2));
        j->lower = asVec3(item(e, 3));
        j->upper = asVec3(item(e, 4));
        j->limited = asFlags3(item(e, 5));
        j->motorSpeed = asVec3(item(e, 6));
        j->motorForce = asVec3(item(e, 7));
        j->motorOn = asFlags3(item(e, 8));
        j->extra = asFloat(item(e, 9));
        s.joints3[asInt(e[0])] = *j;
    }
}

void defaultJoints3(UberObjects& w, int uid, const formats::UberObject& block, UberState& s, const UberContext& c) {
    for (size_t k = 0; k < block.joints.size(); ++k) {
        const formats::UberJoint& def = block.joints[k];
        if (def.kind != 7 || def.bodyB < 0 || size_t(def.bodyB) >= s.sections.size() || s.sections[size_t(def.bodyB)].hidden)
            continue;
        if (std::optional<UberJoint3State> j = w.uberJoint3State(uid, int(k), c)) s.joints3[int(k)] = *j;
    }
}

Parsed parse(UberObjects& w, int uid, const formats::UberObject& block, const Json& saved, const UberContext& c) {
    if (!saved.is_object() || !saved.contains("sections")) throw Mismatch("no \"sections\"");
    const Json& sections = saved["sections"];
    if (elementCount(sections) != block.sections.size()) throw Mismatch("the section count differs");
    Parsed p;
    p.state = w.states().at(uid);
    p.setStates = w.setStates().at(uid);
    size_t i = 0;
    for (const Json& e : sections) {
        readSection(block.sections[i], p.state.anims.get(), e, p.state.sections[i]);
        p.itemCounts.push_back(e.size());
        if (p.state.sections[i].state >= 0) p.setStates[i] = p.state.sections[i].state;
        ++i;
    }
    if (!saved.contains("fired") || !saved["fired"].is_number_unsigned()) throw Mismatch("no unsigned \"fired\"");
    p.state.fired = saved["fired"].get<uint64_t>();
    if (!saved.contains("commanded")) throw Mismatch("no \"commanded\"");
    p.state.commanded = asBool(saved["commanded"]);
    p.state.intangible = saved.contains("intangible") && asBool(saved["intangible"]);
    p.state.grappleOff = saved.contains("grappleOff") && asBool(saved["grappleOff"]);
    if (saved.contains("joints")) readJoints(w, uid, saved["joints"], p.state, c);
    if (saved.contains("joints3"))
        readJoints3(w, uid, saved["joints3"], p.state, c);
    else
        p.defaultJoints3 = true;
    if (saved.contains("links"))
        for (const Json& e : saved["links"]) p.state.links.insert(asInt(e));
    if (saved.contains("watches"))
        for (const Json& e : saved["watches"])
            p.state.jointWatches.push_back({asInt(item(e, 0)), asInt(item(e, 1)), asInt(item(e, 2)), asInt(item(e, 3)),
                                            asBool(item(e, 4))});
    if (p.defaultJoints3) defaultJoints3(w, uid, block, p.state, c);
    return p;
}

/// Re-runs what a short section record lacks: with fewer than 11 items the
/// model-override and clip actions of its state, with 11 to 14 the
/// model-override actions only.
void rerunActions(UberObjects& w, int uid, const formats::UberObject& block, const std::vector<size_t>& itemCounts,
                  const UberContext& c) {
    for (size_t i = 0; i < itemCounts.size(); ++i) {
        if (itemCounts[i] >= 15) continue;
        const int state = w.states().at(uid).sections.at(i).state;
        if (state < 0 || size_t(state) >= block.sections[i].stateEntries.size()) continue;
        const std::vector<formats::UberStateEntry> actions = block.sections[i].stateEntries[size_t(state)];
        for (const formats::UberStateEntry& a : actions)
            if (a.kind == 1 || (itemCounts[i] < 11 && (a.kind == 2 || a.kind == 3))) w.runUberAction(uid, int(i), a, c);
    }
}

} // namespace

bool UberObjects::applySavedUberState(int uid, const Json& saved, const UberContext& c) {
    const formats::UberObject& block = *uberData_.at(uid);
    script::Object* object = c.script.findObject(uid);
    Parsed p;
    try {
        p = parse(*this, uid, block, saved, c);
    } catch (const Mismatch& e) {
        c.host.warn((object ? object->name : std::to_string(uid)) + ": saved uber state of " +
                             std::to_string(uid) + " does not match its object: " + e.what());
        return false;
    } catch (const nlohmann::json::exception& e) {
        c.host.warn((object ? object->name : std::to_string(uid)) + ": saved uber state of " +
                             std::to_string(uid) + " does not match its object: " + e.what());
        return false;
    }
    uberStates_[uid] = std::move(p.state);
    uberSetStates_[uid] = std::move(p.setStates);
    rerunActions(*this, uid, block, p.itemCounts, c);
    if (p.defaultJoints3 && object && !object->loose && object->offset != glm::vec3(0.0f))
        if (glm::vec3* root = editRootOffset(uid)) {
            *root = object->offset;
            object->offset = glm::vec3(0.0f);
        }
    return true;
}

} // namespace qz::game
