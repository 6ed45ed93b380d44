#pragma once

#include "vrx/Drm.h"

#include <glm/vec3.hpp>

#include <array>
#include <cstdint>
#include <optional>
#include <vector>

namespace qz::formats {

// The description of a multi-part interactive object (door, lift, collapsing
// structure), read from its ObjectBase data. Fields the objects runtime
// interprets are kept as read; indices refer into the object-wide lists.

/// One condition of a condition list.
struct UberCondition {
    int32_t section = 0;
    uint32_t kind = 0;
    uint32_t value = 0;
};

/// One action of a command. Invariant: 0 <= section < section count, kind <= 4.
struct UberAction {
    int32_t section = 0;
    uint32_t kind = 0;
    uint32_t value = 0;
};

struct UberCommand {
    uint32_t id = 0;
    std::vector<UberAction> actions;
};

struct UberWatch {
    int32_t signedValue = 0; ///< offset 12
    uint32_t valueA = 0;     ///< offset 16
    uint32_t valueB = 0;     ///< offset 20
    bool flag = false;       ///< offset 24
    std::vector<std::vector<UberCondition>> conditionSets;
};

/// One transition of a section's state machine.
struct UberTransition {
    uint32_t leadingWord = 0;
    uint32_t targetState = 0; ///< a valid state unless the transition is an empty slot
    uint32_t triggerKind = 0;
    uint32_t triggerValue = 0;
    std::vector<UberCondition> conditions; ///< trigger kind 9 only
    int32_t joint = -1;     ///< index into UberObject::joints (trigger kinds 14, 15), -1 = none
    int32_t parameter = -1; ///< index into UberObject::parameters, -1 = none
    int32_t clip = -1;      ///< clip index, -1 = none
    uint16_t clipArgument = 0;
    uint32_t auxiliary = 0;
    uint32_t flags = 0; ///< bit 0: start the clip on entry; bit 1: keep its handle
};

/// One entry of a state; references that do not apply to its kind are -1.
struct UberStateEntry {
    uint32_t kind = 0;
    uint32_t value = 0; ///< the raw word at 4
    int32_t joint = -1;
    int32_t parameter = -1;
    int32_t offset = -1;  ///< kind 29: target offset of the pointer at 4
    int32_t idValue = -1; ///< kind 19: index into UberObject::idValues
};

/// One part of the object with its state machine.
struct UberSection {
    uint32_t defaultState = 0; ///< a valid state whenever the section has states
    uint32_t model = 0;        ///< index into the object's model list
    std::vector<std::vector<uint32_t>> stateTransitions;  ///< per state, outgoing transition indices
    std::vector<std::vector<UberStateEntry>> stateEntries; ///< per state
    std::vector<UberTransition> transitions;
    float floatValue = 0.0f;
    bool damageable = false;
    int32_t dataOffset = -1; ///< target of the pointer at 64, -1 = none
    int32_t linkedByte = -1; ///< the byte the pointer at 76 names, -1 = none
};

/// A physics joint between sections (bodies are section indices, -1 = none).
struct UberJoint {
    uint8_t kind = 0; ///< 11: compound of `first` and `second`
    int32_t bodyA = -1;
    int32_t bodyB = -1;
    uint8_t byte12 = 0;
    uint8_t byte13 = 0;
    std::array<float, 4> values{}; ///< offsets 44..59
    uint8_t byte60 = 0;
    int32_t first = -1;  ///< kind 11: index of the first part joint
    int32_t second = -1; ///< kind 11: index of the second part joint
    float weight = 0.0f; ///< kind 11
    vrx::Pointer target{}; ///< the pointer of slot 16, when `hasTarget`
    bool hasTarget = false;
    uint8_t byte36 = 0;
    std::array<glm::vec3, 4> ranges{}; ///< kind 7: floats at 44/52/60, 48/56/64, 68/76/84, 72/80/88
    uint8_t byte92 = 0;                ///< kind 7
    std::array<float, 2> pair24{};     ///< kind 7: offsets 24, 28
    uint8_t byte40 = 0;                ///< kind 7
    /// The joint's sound: the sound definition that slot 16 points at (a
    /// joint sounds only with one), as its section index and byte offset in
    /// the object's file, and where it plays along a slider (the low byte
    /// of the word at 36: 1 the moved end, 2 half way, else the pivot).
    bool soundFlag() const { return hasTarget; }
    std::array<int32_t, 2> sounds() const { return {int32_t(target.section), int32_t(target.offset)}; }
    uint8_t soundMode() const { return byte36; }
};

struct UberParameter {
    uint8_t kind = 0;
    float a = 0.0f; ///< offset 4
    float b = 0.0f; ///< offset 8
    bool set = false;
    int32_t index = 0;              ///< kind 7: i32 at 4
    std::array<float, 6> values{};  ///< kind 7: f32 from 4, as far as the section reaches
    uint8_t byte28 = 0;             ///< kind 7, when inside the section
};

/// The 8-byte record of a kind-19 state entry.
struct UberIdValue {
    uint16_t id = 0;
    uint8_t byte2 = 0;
    int32_t value = 0;
};

struct UberObject {
    uint16_t version = 79;
    std::vector<UberSection> sections;
    std::vector<UberCommand> commands;
    std::vector<UberWatch> watches;
    std::vector<std::vector<UberCondition>> conditionSets;
    std::vector<UberJoint> joints;         ///< in order of first reference, a compound before its parts
    std::vector<UberParameter> parameters; ///< in order of first reference
    std::vector<UberIdValue> idValues;     ///< in order of the kind-19 entries
};

/// Reads the uber description of an object's file: the header named by the
/// pointer at offset 200 of its ObjectBase data. Empty when the file has no
/// object section, no such pointer, or a header whose magic is not 0xB00B or
/// whose version is not 79.
///
/// Throws FormatError for a malformed description ("uber: read past object
/// section", "uber: nested array outside object section" (also for a count
/// above 4096, or when the arrays read, naming the same bytes over and over,
/// pass four times the section's size), "uber: missing nested array pointer
/// at <slot>", "uber: transition target state", "uber: state transition
/// outside its section", "uber: default state", "uber: invalid command
/// target", "uber: joint body outside the sections") and what
/// objectBaseSection and Drm::relocations throw. Reads only; any thread.
std::optional<UberObject> loadUberObject(const vrx::Drm& drm);

} // namespace qz::formats
