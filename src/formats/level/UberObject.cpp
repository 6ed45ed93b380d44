#include "formats/level/UberObject.h"

#include "formats/ObjectBase.h"
#include "formats/ReadBudget.h"
#include "vrx/FormatError.h"

#include <bit>
#include <limits>
#include <string>
#include <unordered_map>

namespace qz::formats {
namespace {

// Header.
constexpr uint32_t kHeaderSlot = 200;
constexpr uint16_t kMagic = 0xB00B;
constexpr uint16_t kVersion = 79;
constexpr uint32_t kMaxArray = 4096;

// Element sizes of the nested arrays.
constexpr uint64_t kSectionBytes = 84;
constexpr uint64_t kCommandBytes = 12;
constexpr uint64_t kWatchBytes = 28;
constexpr uint64_t kStateBytes = 28;
constexpr uint64_t kTransitionBytes = 56;
constexpr uint64_t kSlotBytes = 4;
constexpr uint64_t kEntryBytes = 16;
constexpr uint64_t kTripleBytes = 12; ///< conditions, actions, condition list headers
constexpr uint64_t kIdValueBytes = 8;

// Trigger and entry kinds that carry references.
constexpr uint32_t kConditionTrigger = 9;
constexpr uint8_t kCompoundJoint = 11;
constexpr uint8_t kRangedJoint = 7;
constexpr uint8_t kWideParameter = 7;
constexpr uint16_t kNoClip = 0xFFFF;
constexpr uint32_t kMaxActionKind = 4;

const char kReadPast[] = "uber: read past object section";
const char kArrayOutside[] = "uber: nested array outside object section";

/// Bounded reads and pointer look-ups over the ObjectBase data, in the
/// uber description's own words.
class UberReader {
public:
    UberReader(const vrx::Drm& drm, unsigned base)
        : drm_(drm), base_(base), data_(drm.sections[base].data), budget_(data_.size, kArrayOutside) {}

    /// Builds the section's relocation table (local and cross-section).
    void loadRelocations() { table_ = drm_.relocations(base_); }

    uint64_t size() const { return data_.size; }
    bool holds(uint64_t at, uint64_t width) const { return vrx::fits(data_.size, at, width); }

    uint8_t u8(uint64_t at) const { return *bytes(at, 1); }
    uint16_t u16(uint64_t at) const { return vrx::loadU16(bytes(at, 2)); }
    uint32_t u32(uint64_t at) const { return vrx::loadU32(bytes(at, 4)); }
    int32_t i32(uint64_t at) const { return static_cast<int32_t>(u32(at)); }
    float f32(uint64_t at) const { return std::bit_cast<float>(u32(at)); }

    /// Tests an array of `count` elements before it is read, and takes its
    /// bytes from the budget that bounds arrays named over and over.
    void checkArray(uint64_t count, uint64_t offset, uint64_t elementBytes) {
        if (count > kMaxArray) throw vrx::FormatError(kArrayOutside);
        if (count == 0) {
            if (offset > data_.size) throw vrx::FormatError(kArrayOutside);
            return;
        }
        if (!holds(offset, count * elementBytes)) throw vrx::FormatError(kArrayOutside);
        budget_.take(count, elementBytes);
    }

    /// Target offset of the local pointer in `slot`, if any.
    std::optional<uint32_t> local(uint64_t slot) const {
        const std::optional<vrx::Pointer> p = any(slot);
        if (!p || p->section != base_) return std::nullopt;
        return p->offset;
    }

    uint32_t required(uint64_t slot) const {
        if (const std::optional<uint32_t> target = local(slot)) return *target;
        throw vrx::FormatError("uber: missing nested array pointer at " + std::to_string(slot));
    }

    /// The pointer of `slot` in the full table, local or cross-section.
    std::optional<vrx::Pointer> any(uint64_t slot) const {
        if (slot > std::numeric_limits<uint32_t>::max()) return std::nullopt;
        const auto it = table_.find(static_cast<uint32_t>(slot));
        if (it == table_.end()) return std::nullopt;
        return it->second;
    }

private:
    const uint8_t* bytes(uint64_t at, uint64_t width) const {
        if (!holds(at, width)) throw vrx::FormatError(kReadPast);
        return data_.data + at;
    }

    const vrx::Drm& drm_;
    unsigned base_;
    vrx::ByteView data_;
    ReadBudget budget_;
    std::unordered_map<uint32_t, vrx::Pointer> table_;
};

/// Reads the description into one record, with the joint and parameter
/// caches keyed by record offset.
class Builder {
public:
    Builder(UberReader& r, uint32_t sectionCount) : r_(r), sectionCount_(sectionCount) {}

    UberObject out;

    UberSection readSection(uint64_t at);
    UberCommand readCommand(uint64_t at);
    UberWatch readWatch(uint64_t at);
    std::vector<UberCondition> readConditionList(uint64_t at);

private:
    UberTransition readTransition(uint64_t at, uint32_t stateCount);
    std::vector<uint32_t> readStateTransitions(uint64_t state, const UberSection& section, uint64_t transitionsAt,
                                               uint32_t stateCount);
    std::vector<UberStateEntry> readStateEntries(uint64_t state);
    UberStateEntry readEntry(uint64_t at);
    struct JointStart {
        int32_t index;
        bool newCompound; ///< a compound just appended, whose parts are still to resolve
    };
    int32_t resolveJoint(uint64_t at);
    JointStart beginJoint(uint64_t at);
    UberJoint readSimpleJoint(uint64_t at, uint8_t kind) const;
    int32_t resolveParameter(uint64_t at);
    bool isSection(int32_t index) const { return index >= 0 && uint32_t(index) < sectionCount_; }

    UberReader& r_;
    uint32_t sectionCount_;
    std::unordered_map<uint64_t, int32_t> joints_;
    std::unordered_map<uint64_t, int32_t> parameters_;
};

/// The required pointer of a count's array, or 0 when the count is 0.
uint64_t arrayAt(const UberReader& r, uint32_t count, uint64_t slot) { return count ? r.required(slot) : 0; }

std::vector<UberCondition> Builder::readConditionList(uint64_t at) {
    const uint32_t count = r_.u32(at + 4);
    const uint64_t first = arrayAt(r_, count, at + 8);
    r_.checkArray(count, first, kTripleBytes);
    std::vector<UberCondition> conditions;
    conditions.reserve(count);
    for (uint32_t i = 0; i < count; ++i) {
        const uint64_t c = first + kTripleBytes * i;
        conditions.push_back({r_.i32(c), r_.u32(c + 4), r_.u32(c + 8)});
    }
    return conditions;
}

UberJoint Builder::readSimpleJoint(uint64_t at, uint8_t kind) const {
    UberJoint joint;
    joint.kind = kind;
    joint.bodyA = r_.i32(at + 4);
    joint.bodyB = r_.i32(at + 8);
    joint.byte12 = r_.u8(at + 12);
    joint.byte13 = r_.u8(at + 13);
    for (size_t i = 0; i < joint.values.size(); ++i) joint.values[i] = r_.f32(at + 44 + 4 * i);
    joint.byte60 = r_.u8(at + 60);
    if (const std::optional<vrx::Pointer> target = r_.any(at + 16)) {
        joint.target = *target;
        joint.hasTarget = true;
    }
    joint.byte36 = static_cast<uint8_t>(r_.u32(at + 36));
    if (kind == kRangedJoint) {
        // Each range takes the floats at its first offset and then 8 and 16 on.
        const std::array<uint64_t, 4> firsts = {44, 48, 68, 72};
        for (size_t i = 0; i < firsts.size(); ++i)
            joint.ranges[i] = {r_.f32(at + firsts[i]), r_.f32(at + firsts[i] + 8), r_.f32(at + firsts[i] + 16)};
        joint.byte92 = r_.u8(at + 92);
        joint.pair24 = {r_.f32(at + 24), r_.f32(at + 28)};
        joint.byte40 = r_.u8(at + 40);
    }
    if (!isSection(joint.bodyA) && joint.bodyA != -1) throw vrx::FormatError("uber: joint body outside the sections");
    if (!isSection(joint.bodyB) && joint.bodyB != -1) throw vrx::FormatError("uber: joint body outside the sections");
    return joint;
}

/// Gives the joint at `at` its index: from the cache, or by appending it
/// (a placeholder first, so that parts naming a joint under construction get
/// its index). A new compound's parts are left to the caller.
Builder::JointStart Builder::beginJoint(uint64_t at) {
    if (const auto it = joints_.find(at); it != joints_.end()) return {it->second, false};
    const auto index = static_cast<int32_t>(out.joints.size());
    joints_.emplace(at, index);
    out.joints.emplace_back();
    const uint8_t kind = r_.u8(at);
    if (kind != kCompoundJoint) {
        out.joints[size_t(index)] = readSimpleJoint(at, kind);
        return {index, false};
    }
    out.joints[size_t(index)].kind = kind;
    out.joints[size_t(index)].weight = r_.f32(at + 12);
    return {index, true};
}

int32_t Builder::resolveJoint(uint64_t at) {
    // Depth first, a compound before its first part's joints and those
    // before its second part's, as a recursive descent would take them; an
    // explicit stack keeps long chains of compounds off the call stack.
    struct Pending {
        int32_t index;
        uint64_t at;
        int part; ///< the next part to resolve: 0 (slot 4), 1 (slot 8), 2 done
    };
    std::vector<Pending> pending;
    const auto start = [&](uint64_t joint) {
        const JointStart begun = beginJoint(joint);
        if (begun.newCompound) pending.push_back({begun.index, joint, 0});
        return begun.index;
    };

    const int32_t root = start(at);
    while (!pending.empty()) {
        Pending& top = pending.back();
        if (top.part == 2) {
            pending.pop_back();
            continue;
        }
        const int part = top.part++;
        const int32_t owner = top.index;
        const uint32_t target = r_.required(top.at + (part == 0 ? 4 : 8));
        const int32_t index = start(target); // may grow `pending`
        UberJoint& compound = out.joints[size_t(owner)];
        (part == 0 ? compound.first : compound.second) = index;
    }
    return root;
}

int32_t Builder::resolveParameter(uint64_t at) {
    if (const auto it = parameters_.find(at); it != parameters_.end()) return it->second;
    UberParameter p;
    p.kind = r_.u8(at);
    p.a = r_.f32(at + 4);
    p.b = r_.f32(at + 8);
    p.set = r_.u8(at + 12) != 0;
    if (p.kind == kWideParameter) {
        p.index = r_.i32(at + 4);
        for (size_t i = 0; i < p.values.size() && r_.holds(at + 4 + 4 * i, 4); ++i)
            p.values[i] = r_.f32(at + 4 + 4 * i);
        if (r_.holds(at + 28, 1)) p.byte28 = r_.u8(at + 28);
    }
    const auto index = static_cast<int32_t>(out.parameters.size());
    out.parameters.push_back(p);
    parameters_.emplace(at, index);
    return index;
}

UberTransition Builder::readTransition(uint64_t at, uint32_t stateCount) {
    UberTransition t;
    t.leadingWord = r_.u32(at);
    t.targetState = r_.u32(at + 4);
    t.triggerKind = r_.u32(at + 24);
    t.triggerValue = r_.u32(at + 28);
    if (t.triggerKind == kConditionTrigger)
        if (const std::optional<uint32_t> list = r_.local(at + 28)) t.conditions = readConditionList(*list);
    if (t.triggerKind == 14 || t.triggerKind == 15) {
        if (const std::optional<uint32_t> joint = r_.local(at + 32)) t.joint = resolveJoint(*joint);
        if (const std::optional<uint32_t> parameter = r_.local(at + 36)) t.parameter = resolveParameter(*parameter);
    }
    const uint16_t clip = r_.u16(at + 42);
    t.clip = clip == kNoClip ? -1 : clip;
    t.clipArgument = r_.u16(at + 40);
    t.auxiliary = r_.u32(at + 44);
    t.flags = r_.u32(at + 52);
    const bool emptySlot = t.leadingWord == 0xFFFFFFFFu && t.targetState == 0xFFFFFFFFu && t.triggerKind == 0;
    if (!emptySlot && t.targetState >= stateCount) throw vrx::FormatError("uber: transition target state");
    return t;
}

UberStateEntry Builder::readEntry(uint64_t at) {
    UberStateEntry e;
    e.kind = r_.u32(at);
    e.value = r_.u32(at + 4);
    const std::optional<uint32_t> p1 = r_.local(at + 4);
    const std::optional<uint32_t> p2 = r_.local(at + 8);
    const std::optional<uint32_t> p3 = r_.local(at + 12);
    switch (e.kind) {
    case 9:
    case 10:
        if (p1) e.joint = resolveJoint(*p1);
        break;
    case 12:
    case 13:
        if (p1) e.joint = resolveJoint(*p1);
        if (p1 && p2) e.parameter = resolveParameter(*p2);
        break;
    case 20:
    case 21:
        if (p2 && p3) {
            e.joint = resolveJoint(*p2);
            e.parameter = resolveParameter(*p3);
        }
        break;
    case 29:
        if (p1) e.offset = static_cast<int32_t>(*p1);
        break;
    case 19:
        if (p1 && r_.holds(*p1, kIdValueBytes)) {
            e.idValue = static_cast<int32_t>(out.idValues.size());
            out.idValues.push_back({r_.u16(*p1), r_.u8(*p1 + 2), r_.i32(*p1 + 4)});
        }
        break;
    default:
        break;
    }
    return e;
}

std::vector<uint32_t> Builder::readStateTransitions(uint64_t state, const UberSection& section,
                                                    uint64_t transitionsAt, uint32_t stateCount) {
    const uint32_t count = r_.u32(state + 12);
    const uint64_t slots = arrayAt(r_, count, state + 16);
    r_.checkArray(count, slots, kSlotBytes);
    std::vector<uint32_t> indices;
    indices.reserve(count);
    for (uint32_t q = 0; q < count; ++q) {
        const uint64_t target = r_.required(slots + kSlotBytes * q);
        const uint64_t distance = target - transitionsAt;
        const bool inside = target >= transitionsAt && distance % kTransitionBytes == 0 &&
                            distance / kTransitionBytes < section.transitions.size() &&
                            section.transitions[distance / kTransitionBytes].targetState < stateCount;
        if (!inside) throw vrx::FormatError("uber: state transition outside its section");
        indices.push_back(static_cast<uint32_t>(distance / kTransitionBytes));
    }
    return indices;
}

std::vector<UberStateEntry> Builder::readStateEntries(uint64_t state) {
    const uint32_t count = r_.u32(state + 20);
    const uint64_t first = arrayAt(r_, count, state + 24);
    r_.checkArray(count, first, kEntryBytes);
    std::vector<UberStateEntry> entries;
    entries.reserve(count);
    for (uint32_t i = 0; i < count; ++i) entries.push_back(readEntry(first + kEntryBytes * i));
    return entries;
}

UberSection Builder::readSection(uint64_t at) {
    const uint32_t stateCount = r_.u32(at + 4);
    const uint64_t states = arrayAt(r_, stateCount, at + 8);
    const uint32_t transitionCount = r_.u32(at + 12);
    const uint64_t transitions = arrayAt(r_, transitionCount, at + 16);
    r_.checkArray(stateCount, states, kStateBytes);
    r_.checkArray(transitionCount, transitions, kTransitionBytes);

    UberSection s;
    s.defaultState = r_.u32(at + 20);
    s.model = r_.u32(at + 24);
    s.floatValue = r_.f32(at + 60);
    s.damageable = (r_.u8(at + 82) & 1) != 0;
    if (const std::optional<uint32_t> data = r_.local(at + 64)) s.dataOffset = static_cast<int32_t>(*data);
    if (const std::optional<uint32_t> linked = r_.local(at + 76)) s.linkedByte = r_.u8(*linked);

    s.transitions.reserve(transitionCount);
    for (uint32_t j = 0; j < transitionCount; ++j)
        s.transitions.push_back(readTransition(transitions + kTransitionBytes * j, stateCount));
    s.stateTransitions.reserve(stateCount);
    s.stateEntries.reserve(stateCount);
    for (uint32_t k = 0; k < stateCount; ++k) {
        const uint64_t state = states + kStateBytes * k;
        s.stateTransitions.push_back(readStateTransitions(state, s, transitions, stateCount));
        s.stateEntries.push_back(readStateEntries(state));
    }
    if (stateCount != 0 && s.defaultState >= stateCount) throw vrx::FormatError("uber: default state");
    return s;
}

UberCommand Builder::readCommand(uint64_t at) {
    UberCommand command;
    command.id = r_.u32(at);
    const uint32_t count = r_.u32(at + 4);
    const uint64_t first = arrayAt(r_, count, at + 8);
    r_.checkArray(count, first, kTripleBytes);
    command.actions.reserve(count);
    for (uint32_t i = 0; i < count; ++i) {
        const uint64_t a = first + kTripleBytes * i;
        const UberAction action{r_.i32(a), r_.u32(a + 4), r_.u32(a + 8)};
        if (!isSection(action.section) || action.kind > kMaxActionKind)
            throw vrx::FormatError("uber: invalid command target");
        command.actions.push_back(action);
    }
    return command;
}

UberWatch Builder::readWatch(uint64_t at) {
    UberWatch watch;
    watch.signedValue = r_.i32(at + 12);
    watch.valueA = r_.u32(at + 16);
    watch.valueB = r_.u32(at + 20);
    watch.flag = r_.u8(at + 24) != 0;
    const uint32_t count = r_.u32(at + 4);
    const uint64_t slots = arrayAt(r_, count, at + 8);
    r_.checkArray(count, slots, kSlotBytes);
    watch.conditionSets.reserve(count);
    for (uint32_t j = 0; j < count; ++j)
        watch.conditionSets.push_back(readConditionList(r_.required(slots + kSlotBytes * j)));
    return watch;
}

} // namespace

std::optional<UberObject> loadUberObject(const vrx::Drm& drm) {
    const std::optional<unsigned> base = objectBaseSection(drm);
    if (!base) return std::nullopt;
    const std::optional<uint32_t> header = drm.sections[*base].localPointer(kHeaderSlot);
    if (!header) return std::nullopt;
    UberReader r(drm, *base);
    const uint64_t h = *header;
    if (r.u16(h + 4) != kMagic || r.u16(h + 2) != kVersion) return std::nullopt;
    r.loadRelocations();

    const uint32_t sectionCount = r.u32(h + 8);
    const uint64_t sections = arrayAt(r, sectionCount, h + 12);
    const uint32_t commandCount = r.u32(h + 16);
    const uint64_t commands = arrayAt(r, commandCount, h + 20);
    const uint32_t watchCount = r.u32(h + 24);
    const uint64_t watches = arrayAt(r, watchCount, h + 28);
    r.checkArray(sectionCount, sections, kSectionBytes);
    r.checkArray(commandCount, commands, kCommandBytes);
    r.checkArray(watchCount, watches, kWatchBytes);

    Builder b(r, sectionCount);
    b.out.version = kVersion;
    b.out.sections.reserve(sectionCount);
    for (uint32_t i = 0; i < sectionCount; ++i) b.out.sections.push_back(b.readSection(sections + kSectionBytes * i));
    b.out.commands.reserve(commandCount);
    for (uint32_t i = 0; i < commandCount; ++i) b.out.commands.push_back(b.readCommand(commands + kCommandBytes * i));
    b.out.watches.reserve(watchCount);
    for (uint32_t i = 0; i < watchCount; ++i) b.out.watches.push_back(b.readWatch(watches + kWatchBytes * i));

    const uint32_t setCount = r.u32(h + 40);
    if (setCount != 0) {
        const uint64_t sets = r.required(h + 44);
        r.checkArray(setCount, sets, kTripleBytes);
        b.out.conditionSets.reserve(setCount);
        for (uint32_t i = 0; i < setCount; ++i)
            b.out.conditionSets.push_back(b.readConditionList(sets + kTripleBytes * i));
    }
    return std::move(b.out);
}

} // namespace qz::formats
