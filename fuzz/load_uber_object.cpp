// Uber descriptions of section files: every input either has none, is
// refused with FormatError, or gives a record whose invariants hold (every
// index names an element of its list, every body and action a section).
#include "Check.h"
#include "DrmInput.h"
#include "formats/level/UberObject.h"
#include "vrx/Drm.h"
#include "vrx/FormatError.h"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace {

using namespace qz::formats;

using qz::fuzz::check;

bool within(int32_t index, size_t count) { return index >= 0 && size_t(index) < count; }
bool noneOrWithin(int32_t index, size_t count) { return index == -1 || within(index, count); }

void checkSection(const UberObject& u, const UberSection& s) {
    const size_t states = s.stateTransitions.size();
    check(s.stateEntries.size() == states);
    check(states == 0 || s.defaultState < states);
    for (const UberTransition& t : s.transitions) {
        const bool emptySlot = t.leadingWord == 0xFFFFFFFFu && t.targetState == 0xFFFFFFFFu && t.triggerKind == 0;
        check(emptySlot || t.targetState < states);
        check(noneOrWithin(t.joint, u.joints.size()) && noneOrWithin(t.parameter, u.parameters.size()));
    }
    for (const std::vector<uint32_t>& outgoing : s.stateTransitions)
        for (uint32_t t : outgoing) check(t < s.transitions.size() && s.transitions[t].targetState < states);
    for (const std::vector<UberStateEntry>& entries : s.stateEntries)
        for (const UberStateEntry& e : entries)
            check(noneOrWithin(e.joint, u.joints.size()) && noneOrWithin(e.parameter, u.parameters.size()) &&
                  noneOrWithin(e.idValue, u.idValues.size()));
}

void check(const UberObject& u) {
    check(u.version == 79);
    const size_t sections = u.sections.size();
    for (const UberSection& s : u.sections) checkSection(u, s);
    for (const UberJoint& j : u.joints) {
        if (j.kind == 11)
            check(within(j.first, u.joints.size()) && within(j.second, u.joints.size()));
        else
            check(noneOrWithin(j.bodyA, sections) && noneOrWithin(j.bodyB, sections));
    }
    for (const UberCommand& c : u.commands)
        for (const UberAction& a : c.actions) check(within(a.section, sections) && a.kind <= 4);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::optional<qz::vrx::Drm> parsed = qz::fuzz::parseDrmInput(data, size);
    if (!parsed) return 0;
    qz::vrx::Drm& drm = *parsed;
    try {
        if (const std::optional<UberObject> uber = loadUberObject(drm)) check(*uber);
    } catch (const qz::vrx::FormatError&) {
    }
    return 0;
}
