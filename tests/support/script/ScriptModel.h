#pragma once

#include "support/anim/Animation.h"
#include "support/anim/Chain.h"
#include "support/archive/Drm.h"
#include "support/level/LevelUnitIntro.h"
#include "support/script/ScriptAssembler.h"

#include <glm/vec3.hpp>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

// Model files with animation graphs, switch tuning, animation lists and
// skeletons, and level units with script sections and intro data, for the
// script runtime's tests.
namespace qz::testkit::script {

/// A 40-byte graph state record.
struct GraphStateRecord {
    uint16_t tag = 0x2714;
    uint16_t id = 0;
    uint16_t flags = 0;
    uint8_t clip = 0xFF;
    uint32_t word = 0;
    std::vector<int> transitions;       ///< indices into the transition records; -1: a slot without pointer
    std::optional<uint32_t> count;      ///< written at 0x14 instead of transitions.size()
    bool listPointer = true;            ///< relocate the slot at 0x18
};

/// A 52-byte graph transition record.
struct GraphTransitionRecord {
    uint16_t tag = 0x2776;
    uint16_t id = 0;
    uint32_t flags = 0;
    uint8_t clip = 0xFF;
    float timeThreshold = 0.0f;
    float amountThreshold = 0.0f;
    int target = -1;                    ///< a state record index; -1: no pointer; -2: a pointer to the header
    std::vector<uint32_t> events;
    std::optional<uint32_t> eventCount; ///< written at 0x1C instead of events.size()
    bool eventPointer = true;
};

/// The object's data block (ObjectBase slot 200) carrying a graph.
struct GraphRecord {
    uint16_t dataKind = 6;
    uint16_t marker = 0xB00B;
    std::optional<int> initialState; ///< pointer at 0x2C to that state record
    std::vector<GraphStateRecord> states;
    std::vector<GraphTransitionRecord> transitions;
};

/// A switch's tuning in the data block: reset delay (frames) and use distance.
struct SwitchTuning {
    std::optional<float> resetFrames; ///< P+52 -> Q -> R: f32 at R+12
    uint8_t resetFlags = 0;           ///< u8 at R+4 (bit 0 disables the delay)
    std::optional<float> useDistance; ///< P+116 -> U: f32 at U+68, with P+120 non-zero
};

/// One animation of the model: its list entry and, with a clip, its section.
struct ModelAnimation {
    int16_t id = 0;
    std::string name;
    std::optional<AnimSection> clip; ///< an animation section with this id
};

/// A model file: object section, ObjectBase (flags at 0, animation list at
/// 84/88, model list at 160/164, data block pointer at 200), the model DTP
/// of the skeleton, the animation sections.
struct ScriptModel {
    uint32_t flags = 0;
    std::vector<ModelAnimation> animations;
    std::optional<uint32_t> skeletonResource; ///< a model DTP with this render resource id
    std::vector<ChainSegment> bones{ChainSegment{}};
    std::optional<GraphRecord> graph;
    std::optional<SwitchTuning> tuning;
    bool dataBlock = true; ///< false: no pointer at 200 even with a graph or tuning
};

DrmFile scriptModelDrm(const ScriptModel& model);
std::vector<uint8_t> writeScriptModel(const ScriptModel& model);

/// The intro data record of an object (a dtpdata record named by intro slot 120).
struct IntroData {
    std::optional<uint16_t> tag;         ///< 1029 at 0, 1 at 4, the tag at 6
    uint8_t shape = 0;                   ///< volume shape at 48
    glm::vec3 extents{0.0f};             ///< 52, 56, 60
    float radius = 0.0f;                 ///< 64
    bool oneSided = false;               ///< 68
    std::optional<int32_t> graphStart;   ///< i32 at 60 (shares its bytes with extents.z)
    uint32_t size = 72;                  ///< bytes of the record
};
std::vector<uint8_t> introDataBytes(const IntroData& data);

/// One intro of a script unit, with its data record.
struct UnitIntro {
    IntroRecord record;
    std::optional<IntroData> data;
};

/// A level unit with script sections: section 0 the general section, section
/// 1 the intro data records, then one script section per class.
struct ScriptUnit {
    glm::vec3 origin{0.0f};
    std::vector<UnitIntro> intros;
    std::vector<ClassDef> classes;
};

/// Index of the intro data section of a script unit.
inline constexpr uint32_t kIntroDataSection = 1;

DrmFile scriptUnitDrm(const ScriptUnit& unit);
std::vector<uint8_t> writeScriptUnit(const ScriptUnit& unit);

} // namespace qz::testkit::script
