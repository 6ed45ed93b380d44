#include "support/level/UberObject.h"

#include "support/archive/Bytes.h"
#include "support/archive/ObjectData.h"

#include <stdexcept>

namespace qz::testkit {
namespace {

constexpr uint32_t kHeaderSlot = 200;
constexpr size_t kHeaderBytes = 48;
constexpr size_t kSectionBytes = 84;
constexpr size_t kTransitionBytes = 56;
constexpr size_t kStateBytes = 28;
constexpr size_t kEntryBytes = 16;
constexpr size_t kTripleBytes = 12;
constexpr size_t kWatchBytes = 28;

/// Writes the records into the ObjectBase data; pointers to joints,
/// parameters and id-value records are recorded once those are placed.
class Writer {
public:
    Writer(DrmFile& file, UberLayout& layout) : file_(file), layout_(layout) {}

    void write(const UberObjectRecord& u) {
        std::vector<uint8_t>& data = file_.sections.at(kObjectBaseIndex).data;
        if (data.size() > kHeaderSlot) throw std::logic_error("testkit: ObjectBase records reach past offset 200");
        data.resize(kHeaderSlot + 4, 0);

        Bytes h;
        h.padTo(kHeaderBytes);
        h.putU16(2, u.version).putU16(4, u.magic);
        h.putU32(8, u.sectionCount.value_or(uint32_t(u.sections.size())));
        h.putU32(16, u.commandCount.value_or(uint32_t(u.commands.size())));
        h.putU32(24, u.watchCount.value_or(uint32_t(u.watches.size())));
        h.putU32(40, u.setCount.value_or(uint32_t(u.conditionSets.size())));
        std::vector<uint8_t> header = std::move(h).data();
        if (u.headerBytes) header.resize(*u.headerBytes);
        const uint32_t at = u.headerBytes ? 0 : put(header);
        layout_.header = at;

        const uint32_t sections = put(Bytes().padTo(kSectionBytes * u.sections.size()));
        if (u.sectionsPointer) point(at + 12, sections);
        for (size_t i = 0; i < u.sections.size(); ++i) section(sections + uint32_t(kSectionBytes * i), u.sections[i]);
        commands(at, u);
        watches(at, u);
        conditionSets(at, u);
        joints(u.joints);
        for (const UberIdValueRecord& r : u.idValues)
            layout_.idValues.push_back(put(Bytes().u16(r.id).u8(r.byte2).u8(0).i32(r.value)));
        parameters(u.parameters);
        for (const auto& [slot, ref] : refs_) point(slot, target(ref));
        if (u.headerBytes) layout_.header = put(header);
        if (u.headerPointer) point(kHeaderSlot, layout_.header);
    }

private:
    uint32_t put(std::span<const uint8_t> bytes) { return append(file_, kObjectBaseIndex, bytes).offset; }
    void point(uint32_t slot, uint32_t target) { pointTo(file_, kObjectBaseIndex, slot, {kObjectBaseIndex, target}); }

    /// Lets `f` overwrite bytes already written to the ObjectBase data.
    template <typename F>
    void patch(F&& f) {
        std::vector<uint8_t>& data = file_.sections[kObjectBaseIndex].data;
        Bytes b(std::move(data));
        f(b);
        data = std::move(b).data();
    }

    uint32_t target(const UberRef& ref) const {
        switch (ref.kind) {
        case UberRef::Kind::Joint: return layout_.joints.at(ref.index);
        case UberRef::Kind::Parameter: return layout_.parameters.at(ref.index);
        case UberRef::Kind::IdValue: return layout_.idValues.at(ref.index);
        case UberRef::Kind::Offset: break;
        }
        return ref.index;
    }

    uint32_t conditionList(const UberConditionListRecord& list) {
        const uint32_t at = put(Bytes().u32(0).u32(list.count.value_or(uint32_t(list.conditions.size()))).u32(0));
        conditions(at, list);
        return at;
    }

    /// The conditions of the header at `at`.
    void conditions(uint32_t at, const UberConditionListRecord& list) {
        Bytes b;
        for (const UberTripleRecord& c : list.conditions) b.i32(c.section).u32(c.kind).u32(c.value);
        const uint32_t first = put(b);
        if (list.pointer) point(at + 8, first);
    }

    void transition(uint32_t at, const UberTransitionRecord& t) {
        if (t.conditions) point(at + 28, conditionList(*t.conditions));
        if (t.joint) refs_.emplace_back(at + 32, uberJoint(*t.joint));
        if (t.parameter) refs_.emplace_back(at + 36, uberParameter(*t.parameter));
    }

    void state(uint32_t at, const UberStateRecord& s, uint32_t transitions) {
        Bytes slots;
        slots.padTo(4 * s.transitionSlots.size());
        const uint32_t slotsAt = put(slots);
        if (s.slotsPointer) point(at + 16, slotsAt);
        for (size_t j = 0; j < s.transitionSlots.size(); ++j)
            point(slotsAt + uint32_t(4 * j), transitions + s.transitionSlots[j]);

        Bytes entries;
        for (const UberEntryRecord& e : s.entries) entries.u32(e.kind).u32(e.value).u32(0).u32(0);
        const uint32_t entriesAt = put(entries);
        if (s.entriesPointer) point(at + 24, entriesAt);
        for (size_t i = 0; i < s.entries.size(); ++i)
            for (size_t p = 0; p < 3; ++p)
                if (s.entries[i].pointers[p])
                    refs_.emplace_back(entriesAt + uint32_t(kEntryBytes * i + 4 + 4 * p), *s.entries[i].pointers[p]);
    }

    void section(uint32_t at, const UberSectionRecord& s) {
        patch([&](Bytes& b) {
            b.putU32(at + 4, s.stateCount.value_or(uint32_t(s.states.size())));
            b.putU32(at + 12, s.transitionCount.value_or(uint32_t(s.transitions.size())));
            b.putU32(at + 20, s.defaultState)
                .putU32(at + 24, s.model)
                .putF32(at + 60, s.floatValue)
                .putU8(at + 82, s.byte82);
        });

        Bytes transitions;
        for (const UberTransitionRecord& t : s.transitions) {
            Bytes b;
            b.padTo(kTransitionBytes);
            b.putU32(0, t.leadingWord).putU32(4, t.targetState).putU32(24, t.triggerKind).putU32(28, t.triggerValue);
            b.putU16(40, t.clipArgument).putU16(42, t.clip).putU32(44, t.auxiliary).putU32(52, t.flags);
            transitions.raw(b);
        }
        const uint32_t transitionsAt = put(transitions);
        if (s.transitionsPointer) point(at + 16, transitionsAt);
        layout_.transitions.emplace_back();
        for (size_t j = 0; j < s.transitions.size(); ++j) {
            layout_.transitions.back().push_back(transitionsAt + uint32_t(kTransitionBytes * j));
            transition(transitionsAt + uint32_t(kTransitionBytes * j), s.transitions[j]);
        }

        const uint32_t statesAt = put(Bytes().padTo(kStateBytes * s.states.size()));
        if (s.statesPointer) point(at + 8, statesAt);
        for (size_t k = 0; k < s.states.size(); ++k) {
            const uint32_t state = statesAt + uint32_t(kStateBytes * k);
            const UberStateRecord& r = s.states[k];
            patch([&](Bytes& b) {
                b.putU32(state + 12, r.slotCount.value_or(uint32_t(r.transitionSlots.size())));
                b.putU32(state + 20, r.entryCount.value_or(uint32_t(r.entries.size())));
            });
            this->state(state, r, transitionsAt);
        }
        if (s.dataTarget) point(at + 64, *s.dataTarget);
        if (s.linkedByte) point(at + 76, put(Bytes().u8(*s.linkedByte)));
        layout_.sections.push_back(at);
    }

    void commands(uint32_t header, const UberObjectRecord& u) {
        Bytes records;
        for (const UberCommandRecord& c : u.commands)
            records.u32(c.id).u32(c.count.value_or(uint32_t(c.actions.size()))).u32(0);
        const uint32_t at = put(records);
        if (u.commandsPointer) point(header + 20, at);
        for (size_t i = 0; i < u.commands.size(); ++i) {
            layout_.commands.push_back(at + uint32_t(kTripleBytes * i));
            Bytes actions;
            for (const UberTripleRecord& a : u.commands[i].actions) actions.i32(a.section).u32(a.kind).u32(a.value);
            const uint32_t actionsAt = put(actions);
            if (u.commands[i].pointer) point(at + uint32_t(kTripleBytes * i) + 8, actionsAt);
        }
    }

    void watches(uint32_t header, const UberObjectRecord& u) {
        Bytes records;
        for (const UberWatchRecord& w : u.watches) {
            Bytes b;
            b.padTo(kWatchBytes);
            b.putU32(4, w.count.value_or(uint32_t(w.lists.size()))).putU32(12, uint32_t(w.signedValue));
            b.putU32(16, w.valueA).putU32(20, w.valueB).putU8(24, w.flag);
            records.raw(b);
        }
        const uint32_t at = put(records);
        if (u.watchesPointer) point(header + 28, at);
        for (size_t i = 0; i < u.watches.size(); ++i) {
            const UberWatchRecord& w = u.watches[i];
            const uint32_t slots = put(Bytes().padTo(4 * w.lists.size()));
            if (w.pointer) point(at + uint32_t(kWatchBytes * i) + 8, slots);
            for (size_t j = 0; j < w.lists.size(); ++j) point(slots + uint32_t(4 * j), conditionList(w.lists[j]));
        }
    }

    void conditionSets(uint32_t header, const UberObjectRecord& u) {
        Bytes headers;
        for (const UberConditionListRecord& l : u.conditionSets)
            headers.u32(0).u32(l.count.value_or(uint32_t(l.conditions.size()))).u32(0);
        const uint32_t at = put(headers);
        if (u.setsPointer) point(header + 44, at);
        for (size_t i = 0; i < u.conditionSets.size(); ++i)
            conditions(at + uint32_t(kTripleBytes * i), u.conditionSets[i]);
    }

    void joints(const std::vector<UberJointRecord>& joints) {
        for (const UberJointRecord& j : joints) {
            Bytes b;
            b.u8(j.kind);
            if (j.kind == 11) {
                b.padTo(16).putF32(12, j.weight);
            } else {
                b.padTo(j.kind == 7 ? 96 : 64);
                b.putU32(4, uint32_t(j.bodyA)).putU32(8, uint32_t(j.bodyB)).putU8(12, j.byte12).putU8(13, j.byte13);
                b.putU32(36, j.word36);
                if (j.kind == 7) {
                    for (size_t i = 0; i < j.floats44.size(); ++i) b.putF32(44 + 4 * i, j.floats44[i]);
                    b.putU8(92, j.byte92).putF32(24, j.pair24[0]).putF32(28, j.pair24[1]).putU8(40, j.byte40);
                } else {
                    for (size_t i = 0; i < j.values.size(); ++i) b.putF32(44 + 4 * i, j.values[i]);
                    b.putU8(60, j.byte60);
                }
            }
            const uint32_t at = put(b);
            layout_.joints.push_back(at);
            if (j.kind == 11) {
                if (j.first) refs_.emplace_back(at + 4, uberJoint(*j.first));
                if (j.second) refs_.emplace_back(at + 8, uberJoint(*j.second));
            } else if (j.target) {
                pointTo(file_, kObjectBaseIndex, at + 16, *j.target);
            }
        }
    }

    void parameters(const std::vector<UberParameterRecord>& parameters) {
        for (const UberParameterRecord& p : parameters) {
            Bytes b;
            b.u8(p.kind).zeros(3).f32(p.a).f32(p.b).u8(p.set);
            if (p.kind == 7) {
                b.zeros(3);
                for (float v : p.more) b.f32(v);
                b.u8(p.byte28);
            }
            std::vector<uint8_t> bytes = std::move(b).data();
            if (p.size) bytes.resize(*p.size);
            layout_.parameters.push_back(put(bytes));
        }
    }

    DrmFile& file_;
    UberLayout& layout_;
    std::vector<std::pair<uint32_t, UberRef>> refs_;
};

} // namespace

void addUberObject(DrmFile& file, const UberObjectRecord& uber, UberLayout* layout) {
    UberLayout own;
    Writer(file, layout ? *layout : own).write(uber);
}

} // namespace qz::testkit

namespace qz::testkit {

UberObjectRecord sampleUberObject() {
    UberObjectRecord u;

    UberJointRecord j0;
    j0.kind = 0;
    j0.bodyA = 0;
    j0.bodyB = 1;
    j0.byte12 = 3;
    j0.byte13 = 4;
    j0.values = {1, 2, 3, 4};
    j0.byte60 = 5;
    j0.word36 = 0x1FF;
    j0.target = Place{0, 4};
    UberJointRecord j1;
    j1.kind = 11;
    j1.weight = 0.5f;
    j1.first = 2;
    j1.second = 0;
    UberJointRecord j2;
    j2.kind = 7;
    j2.bodyA = 1;
    j2.bodyB = -1;
    for (size_t i = 0; i < j2.floats44.size(); ++i) j2.floats44[i] = float(44 + 4 * i);
    j2.byte92 = 9;
    j2.pair24 = {24, 28};
    j2.byte40 = 40;
    j2.word36 = 0x36;
    u.joints = {j0, j1, j2};

    u.parameters = {UberParameterRecord{0, 1.5f, -2.0f, 1, {}, 0, std::nullopt},
                    UberParameterRecord{7, 3.0f, 4.0f, 0, {5, 6, 7}, 8, std::nullopt}};
    u.idValues = {{50, 0, 7}, {51, 255, -1}};

    UberSectionRecord s0;
    s0.defaultState = 1;
    s0.model = 0;
    s0.floatValue = 1.5f;
    s0.byte82 = 3;
    s0.dataTarget = 8;
    s0.linkedByte = 0x42;
    UberTransitionRecord t0;
    t0.leadingWord = 7;
    t0.targetState = 1;
    t0.triggerKind = 9;
    t0.triggerValue = 0x1234;
    t0.conditions = UberConditionListRecord{{{0, 2, 3}, {1, 4, 5}}, std::nullopt, true};
    t0.clipArgument = 9;
    t0.clip = 3;
    t0.auxiliary = 11;
    t0.flags = 3;
    UberTransitionRecord t1;
    t1.triggerKind = 14;
    t1.joint = 1;
    t1.parameter = 1;
    UberTransitionRecord t2;
    t2.leadingWord = 0xFFFFFFFFu;
    t2.targetState = 0xFFFFFFFFu;
    s0.transitions = {t0, t1, t2};

    UberStateRecord a;
    a.transitionSlots = {0, 56};
    a.entries = {{9, 0, {uberJoint(0), std::nullopt, std::nullopt}},
                 {12, 0, {uberJoint(2), uberParameter(0), std::nullopt}},
                 {19, 0, {uberIdValue(0), std::nullopt, std::nullopt}},
                 {13, 0, {std::nullopt, uberParameter(0), std::nullopt}}};
    UberStateRecord b;
    b.transitionSlots = {56};
    b.entries = {{20, 0x77, {std::nullopt, uberJoint(0), uberParameter(1)}},
                 {29, 0, {uberOffset(12), std::nullopt, std::nullopt}},
                 {1, 0x0302, {}},
                 {19, 0, {}},
                 {19, 0, {uberIdValue(1), std::nullopt, std::nullopt}},
                 {21, 0, {std::nullopt, uberJoint(2), std::nullopt}}};
    s0.states = {a, b};

    UberSectionRecord s1;
    s1.model = 1;
    s1.states = {UberStateRecord{}};
    u.sections = {s0, s1};

    u.commands = {UberCommandRecord{100, {{0, 1, 5}, {1, 4, 6}}, std::nullopt, true},
                  UberCommandRecord{101, {}, std::nullopt, true}};
    u.watches = {UberWatchRecord{-3,
                                 4,
                                 5,
                                 1,
                                 {UberConditionListRecord{{{1, 2, 3}}, std::nullopt, true}, UberConditionListRecord{}},
                                 std::nullopt,
                                 true}};
    u.conditionSets = {UberConditionListRecord{{{0, 0, 1}}, std::nullopt, true},
                       UberConditionListRecord{{{1, 1, 2}, {0, 3, 4}}, std::nullopt, true}};
    return u;
}

} // namespace qz::testkit
