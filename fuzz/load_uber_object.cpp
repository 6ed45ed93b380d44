// Uber descriptions of section files: every input either has none, is
// refused with FormatError, or gives a record whose invariants hold (every
// index names an element of its list, every body and action a section).
#include "formats/level/UberObject.h"
#include "vrx/Drm.h"
#include "vrx/FormatError.h"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace {

using namespace qz::formats;

void require(bool holds) {
    if (!holds) __builtin_trap();
}

bool within(int32_t index, size_t count) { return index >= 0 && size_t(index) < count; }
bool noneOrWithin(int32_t index, size_t count) { return index == -1 || within(index, count); }

void checkSection(const UberObject& u, const UberSection& s) {
    const size_t states = s.stateTransitions.size();
    require(s.stateEntries.size() == states);
    require(states == 0 || s.defaultState < states);
    for (const UberTransition& t : s.transitions) {
        const bool emptySlot = t.leadingWord == 0xFFFFFFFFu && t.targetState == 0xFFFFFFFFu && t.triggerKind == 0;
        require(emptySlot || t.targetState < states);
        require(noneOrWithin(t.joint, u.joints.size()) && noneOrWithin(t.parameter, u.parameters.size()));
    }
    for (const std::vector<uint32_t>& outgoing : s.stateTransitions)
        for (uint32_t t : outgoing) require(t < s.transitions.size() && s.transitions[t].targetState < states);
    for (const std::vector<UberStateEntry>& entries : s.stateEntries)
        for (const UberStateEntry& e : entries)
            require(noneOrWithin(e.joint, u.joints.size()) && noneOrWithin(e.parameter, u.parameters.size()) &&
                    noneOrWithin(e.idValue, u.idValues.size()));
}

void check(const UberObject& u) {
    require(u.version == 79);
    const size_t sections = u.sections.size();
    for (const UberSection& s : u.sections) checkSection(u, s);
    for (const UberJoint& j : u.joints) {
        if (j.kind == 11)
            require(within(j.first, u.joints.size()) && within(j.second, u.joints.size()));
        else
            require(noneOrWithin(j.bodyA, sections) && noneOrWithin(j.bodyB, sections));
    }
    for (const UberCommand& c : u.commands)
        for (const UberAction& a : c.actions) require(within(a.section, sections) && a.kind <= 4);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    qz::vrx::Drm drm;
    try {
        drm = qz::vrx::parseDrm(std::vector<uint8_t>(data, data + size));
    } catch (const qz::vrx::FormatError&) {
        return 0;
    }
    try {
        if (const std::optional<UberObject> uber = loadUberObject(drm)) check(*uber);
    } catch (const qz::vrx::FormatError&) {
    }
    return 0;
}
