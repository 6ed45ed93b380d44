#include "formats/level/UberObject.h"
#include "support/archive/ObjectData.h"
#include "support/level/UberObject.h"
#include "support/archive/ErrorText.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <functional>

namespace qz::formats {
namespace {

using testkit::UberObjectRecord;
using testkit::formatErrorOf;

testkit::DrmFile uberFile(const UberObjectRecord& uber, testkit::UberLayout* layout = nullptr) {
    testkit::DrmFile file = testkit::objectDrm(testkit::ObjectData{});
    testkit::addUberObject(file, uber, layout);
    return file;
}

std::optional<UberObject> load(const testkit::DrmFile& file) {
    return loadUberObject(vrx::parseDrm(testkit::writeDrm(file)));
}

std::string errorOf(const UberObjectRecord& uber) { return formatErrorOf([&] { load(uberFile(uber)); }); }

using Triples = std::vector<std::tuple<int32_t, uint32_t, uint32_t>>;
Triples triples(const std::vector<UberCondition>& conditions) {
    Triples out;
    for (const UberCondition& c : conditions) out.emplace_back(c.section, c.kind, c.value);
    return out;
}

TEST(UberObject, IsAbsentWithoutObjectSectionPointerOrHeader) {
    testkit::DrmFile noObject;
    noObject.sections.push_back(testkit::DrmSection{7, 0, 0, 0, 100, 0xFFFFFFFFu, std::vector<uint8_t>(256)});
    EXPECT_FALSE(load(noObject));

    struct Case {
        const char* what;
        std::function<void(UberObjectRecord&)> bend;
    };
    const Case cases[] = {
        {"no pointer at 200", [](UberObjectRecord& u) { u.headerPointer = false; }},
        {"other magic", [](UberObjectRecord& u) { u.magic = 0xB00A; }},
        {"version 78", [](UberObjectRecord& u) { u.version = 78; }},
        {"version 80", [](UberObjectRecord& u) { u.version = 80; }},
    };
    for (const Case& c : cases) {
        UberObjectRecord u = testkit::sampleUberObject();
        c.bend(u);
        EXPECT_FALSE(load(uberFile(u))) << c.what;
    }
}

TEST(UberObject, ReadsTheSampleDescription) {
    testkit::UberLayout layout;
    const std::optional<UberObject> got = load(uberFile(testkit::sampleUberObject(), &layout));
    ASSERT_TRUE(got);
    EXPECT_EQ(got->version, 79);
    ASSERT_EQ(got->sections.size(), 2u);

    const UberSection& s = got->sections[0];
    EXPECT_EQ(s.defaultState, 1u);
    EXPECT_EQ(s.model, 0u);
    EXPECT_EQ(s.floatValue, 1.5f);
    EXPECT_TRUE(s.damageable);
    EXPECT_EQ(s.dataOffset, 8);
    EXPECT_EQ(s.linkedByte, 0x42);
    ASSERT_EQ(s.transitions.size(), 3u);
    const UberTransition& t0 = s.transitions[0];
    EXPECT_EQ(t0.leadingWord, 7u);
    EXPECT_EQ(t0.targetState, 1u);
    EXPECT_EQ(t0.triggerKind, 9u);
    EXPECT_EQ(t0.triggerValue, 0x1234u);
    EXPECT_EQ(triples(t0.conditions), (Triples{{0, 2, 3}, {1, 4, 5}}));
    EXPECT_EQ(t0.clip, 3);
    EXPECT_EQ(t0.clipArgument, 9);
    EXPECT_EQ(t0.auxiliary, 11u);
    EXPECT_EQ(t0.flags, 3u);
    EXPECT_EQ(t0.joint, -1);
    const UberTransition& t1 = s.transitions[1];
    EXPECT_EQ(t1.clip, -1);
    EXPECT_EQ(t1.joint, 0);     // the compound, first referenced here
    EXPECT_EQ(t1.parameter, 0); // P1
    EXPECT_EQ(s.transitions[2].targetState, 0xFFFFFFFFu);

    ASSERT_EQ(s.stateTransitions.size(), 2u);
    EXPECT_EQ(s.stateTransitions[0], (std::vector<uint32_t>{0, 1}));
    EXPECT_EQ(s.stateTransitions[1], (std::vector<uint32_t>{1}));
    ASSERT_EQ(s.stateEntries.size(), 2u);
    const auto& a = s.stateEntries[0];
    ASSERT_EQ(a.size(), 4u);
    EXPECT_EQ(a[0].joint, 2); // J0
    EXPECT_EQ(a[0].parameter, -1);
    EXPECT_EQ(a[1].joint, 1); // J2
    EXPECT_EQ(a[1].parameter, 1); // P0
    EXPECT_EQ(a[2].idValue, 0);
    EXPECT_EQ(a[3].joint, -1); // kind 13 without P1 takes no parameter either
    EXPECT_EQ(a[3].parameter, -1);
    const auto& b = s.stateEntries[1];
    ASSERT_EQ(b.size(), 6u);
    EXPECT_EQ(b[0].kind, 20u);
    EXPECT_EQ(b[0].value, 0x77u);
    EXPECT_EQ(b[0].joint, 2);
    EXPECT_EQ(b[0].parameter, 0);
    EXPECT_EQ(b[1].offset, 12);
    EXPECT_EQ(b[1].joint, -1);
    EXPECT_EQ(b[2].value, 0x0302u);
    EXPECT_EQ(b[2].offset, -1);
    EXPECT_EQ(b[3].idValue, -1);
    EXPECT_EQ(b[4].idValue, 1);
    EXPECT_EQ(b[5].joint, -1); // kind 21 needs both P2 and P3

    const UberSection& s1 = got->sections[1];
    EXPECT_EQ(s1.model, 1u);
    EXPECT_FALSE(s1.damageable);
    EXPECT_EQ(s1.dataOffset, -1);
    EXPECT_EQ(s1.linkedByte, -1);
    EXPECT_EQ(s1.stateTransitions, std::vector<std::vector<uint32_t>>(1));

    // Joints in order of first reference: the compound, then its parts.
    ASSERT_EQ(got->joints.size(), 3u);
    const UberJoint& compound = got->joints[0];
    EXPECT_EQ(compound.kind, 11);
    EXPECT_EQ(compound.weight, 0.5f);
    EXPECT_EQ(compound.first, 1);
    EXPECT_EQ(compound.second, 2);
    EXPECT_EQ(compound.bodyA, -1);
    const UberJoint& ranged = got->joints[1];
    EXPECT_EQ(ranged.kind, 7);
    EXPECT_EQ(ranged.bodyA, 1);
    EXPECT_EQ(ranged.bodyB, -1);
    EXPECT_EQ(ranged.ranges[0], glm::vec3(44, 52, 60));
    EXPECT_EQ(ranged.ranges[1], glm::vec3(48, 56, 64));
    EXPECT_EQ(ranged.ranges[2], glm::vec3(68, 76, 84));
    EXPECT_EQ(ranged.ranges[3], glm::vec3(72, 80, 88));
    EXPECT_EQ(ranged.values, (std::array<float, 4>{44, 48, 52, 56}));
    EXPECT_EQ(ranged.byte60, uint8_t(std::bit_cast<uint32_t>(60.0f)));
    EXPECT_EQ(ranged.byte92, 9);
    EXPECT_EQ(ranged.pair24, (std::array<float, 2>{24, 28}));
    EXPECT_EQ(ranged.byte40, 40);
    EXPECT_EQ(ranged.byte36, 0x36);
    EXPECT_FALSE(ranged.hasTarget);
    EXPECT_EQ(ranged.first, -1);
    const UberJoint& simple = got->joints[2];
    EXPECT_EQ(simple.kind, 0);
    EXPECT_EQ(simple.bodyA, 0);
    EXPECT_EQ(simple.bodyB, 1);
    EXPECT_EQ(simple.byte12, 3);
    EXPECT_EQ(simple.byte13, 4);
    EXPECT_EQ(simple.values, (std::array<float, 4>{1, 2, 3, 4}));
    EXPECT_EQ(simple.byte60, 5);
    EXPECT_EQ(simple.byte36, 0xFF);
    EXPECT_TRUE(simple.hasTarget);
    EXPECT_EQ(simple.target, (vrx::Pointer{0, 4}));
    EXPECT_EQ(simple.ranges[0], glm::vec3(0));

    ASSERT_EQ(got->parameters.size(), 2u);
    const UberParameter& wide = got->parameters[0];
    EXPECT_EQ(wide.kind, 7);
    EXPECT_EQ(wide.a, 3.0f);
    EXPECT_EQ(wide.b, 4.0f);
    EXPECT_FALSE(wide.set);
    EXPECT_EQ(wide.index, std::bit_cast<int32_t>(3.0f));
    EXPECT_EQ(wide.values, (std::array<float, 6>{3, 4, 0, 5, 6, 7}));
    EXPECT_EQ(wide.byte28, 8);
    const UberParameter& plain = got->parameters[1];
    EXPECT_EQ(plain.kind, 0);
    EXPECT_EQ(plain.a, 1.5f);
    EXPECT_EQ(plain.b, -2.0f);
    EXPECT_TRUE(plain.set);
    EXPECT_EQ(plain.index, 0);
    EXPECT_EQ(plain.values, (std::array<float, 6>{}));

    ASSERT_EQ(got->idValues.size(), 2u);
    EXPECT_EQ(got->idValues[0].id, 50);
    EXPECT_EQ(got->idValues[0].byte2, 0);
    EXPECT_EQ(got->idValues[0].value, 7);
    EXPECT_EQ(got->idValues[1].byte2, 255);
    EXPECT_EQ(got->idValues[1].value, -1);

    ASSERT_EQ(got->commands.size(), 2u);
    EXPECT_EQ(got->commands[0].id, 100u);
    ASSERT_EQ(got->commands[0].actions.size(), 2u);
    EXPECT_EQ(got->commands[0].actions[1].section, 1);
    EXPECT_EQ(got->commands[0].actions[1].kind, 4u);
    EXPECT_EQ(got->commands[0].actions[1].value, 6u);
    EXPECT_TRUE(got->commands[1].actions.empty());
    ASSERT_EQ(got->watches.size(), 1u);
    EXPECT_EQ(got->watches[0].signedValue, -3);
    EXPECT_EQ(got->watches[0].valueA, 4u);
    EXPECT_EQ(got->watches[0].valueB, 5u);
    EXPECT_TRUE(got->watches[0].flag);
    ASSERT_EQ(got->watches[0].conditionSets.size(), 2u);
    EXPECT_EQ(triples(got->watches[0].conditionSets[0]), (Triples{{1, 2, 3}}));
    EXPECT_TRUE(got->watches[0].conditionSets[1].empty());
    ASSERT_EQ(got->conditionSets.size(), 2u);
    EXPECT_EQ(triples(got->conditionSets[1]), (Triples{{1, 1, 2}, {0, 3, 4}}));
}

UberObjectRecord bent(const std::function<void(UberObjectRecord&)>& bend) {
    UberObjectRecord u = testkit::sampleUberObject();
    bend(u);
    return u;
}

TEST(UberObject, RejectsMalformedDescriptions) {
    struct Case {
        const char* what;
        std::function<void(UberObjectRecord&)> bend;
        std::string expected;
    };
    using U = UberObjectRecord;
    const Case cases[] = {
        {"header at the data end", [](U& u) { u.headerBytes = 5; }, "uber: read past object section"},
        {"header cut after the version", [](U& u) { u.headerBytes = 6; }, "uber: read past object section"},
        {"default state of one state", [](U& u) { u.sections[1].defaultState = 1; }, "uber: default state"},
        {"default state without states",
         [](U& u) {
             u.sections[1].states.clear();
             u.sections[1].defaultState = 5;
         },
         "no error"},
        {"transition target", [](U& u) { u.sections[0].transitions[0].targetState = 2; },
         "uber: transition target state"},
        {"empty slot with any state count", [](U& u) { u.sections[1].transitions = {u.sections[0].transitions[2]}; },
         "no error"},
        {"empty slot listed by a state", [](U& u) { u.sections[0].states[1].transitionSlots = {112}; },
         "uber: state transition outside its section"},
        {"slot inside a transition", [](U& u) { u.sections[0].states[1].transitionSlots = {28}; },
         "uber: state transition outside its section"},
        {"slot past the transitions", [](U& u) { u.sections[0].states[1].transitionSlots = {168}; },
         "uber: state transition outside its section"},
        {"slot before the transitions", [](U& u) { u.sections[0].states[1].transitionSlots = {uint32_t(-56)}; },
         "uber: state transition outside its section"},
        {"slot in a section without transitions", [](U& u) { u.sections[1].states[0].transitionSlots = {0}; },
         "uber: state transition outside its section"},
        {"action section -1", [](U& u) { u.commands[0].actions[0].section = -1; }, "uber: invalid command target"},
        {"action section past the sections", [](U& u) { u.commands[0].actions[0].section = 2; },
         "uber: invalid command target"},
        {"action kind 5", [](U& u) { u.commands[0].actions[0].kind = 5; }, "uber: invalid command target"},
        {"joint body A at the section count", [](U& u) { u.joints[0].bodyA = 2; },
         "uber: joint body outside the sections"},
        {"joint body B below -1", [](U& u) { u.joints[2].bodyB = -2; }, "uber: joint body outside the sections"},
        {"joint bodies -1", [](U& u) { u.joints[0].bodyA = u.joints[0].bodyB = -1; }, "no error"},
        {"transition array past the data", [](U& u) { u.sections[0].transitionCount = 4096; },
         "uber: nested array outside object section"},
        {"4097 commands that fit", [](U& u) { u.commands.assign(4097, testkit::UberCommandRecord{}); },
         "uber: nested array outside object section"},
        {"4096 commands", [](U& u) { u.commands.assign(4096, testkit::UberCommandRecord{}); }, "no error"},
        {"4097 conditions", [](U& u) { u.conditionSets[0].count = 4097; }, "uber: nested array outside object section"},
        {"wide parameter 16 bytes before the end", [](U& u) { u.parameters[1].size = 16; }, "no error"},
        {"wide parameter 12 bytes before the end", [](U& u) { u.parameters[1].size = 12; },
         "uber: read past object section"},
        {"plain parameter cut",
         [](U& u) {
             std::swap(u.parameters[0], u.parameters[1]);
             u.parameters[1].size = 12;
         },
         "uber: read past object section"},
    };
    for (const Case& c : cases) EXPECT_EQ(errorOf(bent(c.bend)), c.expected) << c.what;
}

TEST(UberObject, NamesTheSlotOfAMissingRequiredPointer) {
    struct Case {
        const char* what;
        std::function<void(UberObjectRecord&)> bend;
        std::function<uint32_t(const testkit::UberLayout&)> slot;
    };
    using U = UberObjectRecord;
    using L = testkit::UberLayout;
    const Case cases[] = {
        {"section array", [](U& u) { u.sectionsPointer = false; }, [](const L& l) { return l.header + 12; }},
        {"command array", [](U& u) { u.commandsPointer = false; }, [](const L& l) { return l.header + 20; }},
        {"watch array", [](U& u) { u.watchesPointer = false; }, [](const L& l) { return l.header + 28; }},
        {"condition sets", [](U& u) { u.setsPointer = false; }, [](const L& l) { return l.header + 44; }},
        {"states", [](U& u) { u.sections[1].statesPointer = false; }, [](const L& l) { return l.sections[1] + 8; }},
        {"transitions", [](U& u) { u.sections[0].transitionsPointer = false; },
         [](const L& l) { return l.sections[0] + 16; }},
        {"compound part", [](U& u) { u.joints[1].second.reset(); }, [](const L& l) { return l.joints[1] + 8; }},
        {"actions", [](U& u) { u.commands[0].pointer = false; }, [](const L& l) { return l.commands[0] + 8; }},
    };
    for (const Case& c : cases) {
        testkit::UberLayout layout;
        const testkit::DrmFile file = uberFile(bent(c.bend), &layout);
        EXPECT_EQ(formatErrorOf([&] { load(file); }),
                  "uber: missing nested array pointer at " + std::to_string(c.slot(layout)))
            << c.what;
    }
}

TEST(UberObject, ResolvesSharedAndCyclicJointsOnce) {
    // The compound's second part is the compound itself.
    UberObjectRecord u = testkit::sampleUberObject();
    u.joints[1].second = 1;
    const std::optional<UberObject> cyclic = load(uberFile(u));
    ASSERT_TRUE(cyclic);
    ASSERT_EQ(cyclic->joints.size(), 3u); // the compound, J2 (its first part), J0 (from a state entry)
    EXPECT_EQ(cyclic->joints[0].first, 1);
    EXPECT_EQ(cyclic->joints[0].second, 0);

    // A chain of 50000 compounds, each naming the next twice, ending in J0.
    UberObjectRecord chain = testkit::sampleUberObject();
    const uint32_t n = 50000;
    const testkit::UberJointRecord last = chain.joints[0];
    chain.joints.clear();
    for (uint32_t k = 0; k < n; ++k) {
        testkit::UberJointRecord c;
        c.kind = 11;
        c.first = c.second = k + 1;
        chain.joints.push_back(c);
    }
    chain.joints.push_back(last);
    chain.sections[0].transitions[1].joint = 0;
    chain.sections[0].states[0].entries = {};
    chain.sections[0].states[1].entries = {};
    const std::optional<UberObject> deep = load(uberFile(chain));
    ASSERT_TRUE(deep);
    ASSERT_EQ(deep->joints.size(), n + 1);
    EXPECT_EQ(deep->joints[0].first, 1);
    EXPECT_EQ(deep->joints[n - 1].second, int32_t(n));
    EXPECT_EQ(deep->joints[n].kind, 0);
}

/// 4096 states of section 1; the first `sharing` of them name the first
/// state's 4096 entries, the others have none.
testkit::DrmFile sharedEntries(uint32_t sharing) {
    UberObjectRecord u = testkit::sampleUberObject();
    testkit::UberSectionRecord& s = u.sections[1];
    s.states.assign(4096, testkit::UberStateRecord{});
    s.states[0].entries.assign(4096, testkit::UberEntryRecord{});
    for (size_t k = 1; k < sharing; ++k) {
        s.states[k].entriesPointer = false;
        s.states[k].entryCount = 4096;
    }
    testkit::UberLayout layout;
    testkit::DrmFile file = uberFile(u, &layout);
    testkit::DrmSection& base = file.sections[testkit::kObjectBaseIndex];
    const auto target = [&](uint32_t slot) {
        return std::find_if(base.localPointers.begin(), base.localPointers.end(),
                            [&](const auto& p) { return p.first == slot; })
            ->second;
    };
    const uint32_t states = target(layout.sections[1] + 8);
    const uint32_t entries = target(states + 24);
    for (uint32_t k = 1; k < sharing; ++k) base.localPointers.emplace_back(states + 28 * k + 24, entries);
    return file;
}

TEST(UberObject, RefusesStatesThatNameOneEntryArrayOverAndOver) {
    // A few states may share an array; all 4096 would make 16 million
    // entries from a section of about 180 KB.
    const std::optional<UberObject> few = load(sharedEntries(3));
    ASSERT_TRUE(few);
    EXPECT_EQ(few->sections[1].stateEntries[2].size(), 4096u);
    EXPECT_EQ(formatErrorOf([&] { load(sharedEntries(4096)); }), "uber: nested array outside object section");
}

TEST(UberObject, KeepsTheFloatsOfAWideParameterThatFitBeforeTheEnd) {
    UberObjectRecord u = testkit::sampleUberObject();
    u.parameters[1].size = 16;
    const std::optional<UberObject> got = load(uberFile(u));
    ASSERT_TRUE(got);
    const UberParameter& wide = got->parameters.at(0);
    EXPECT_EQ(wide.values, (std::array<float, 6>{3, 4, 0, 0, 0, 0}));
    EXPECT_EQ(wide.byte28, 0);
}

} // namespace
} // namespace qz::formats
