#pragma once

#include "support/archive/Drm.h"
#include "support/level/LevelUnit.h"
#include "support/level/LevelUnitIntro.h"
#include "support/level/LevelUnitIrradiance.h"
#include "support/level/LevelUnitNav.h"
#include "support/level/LevelUnitSpline.h"

#include <glm/mat4x4.hpp>
#include <glm/vec3.hpp>

#include <array>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace qz::testkit {

// The general section of a level unit (section 0, the game's Level
// structure) and a composer that writes a whole unit file from it. Section 0
// starts with the Level structure, then the unit data and the cell group
// data at fixed offsets; every list and record follows them in section 0,
// except the navigation graph and the irradiance data, which get sections of
// their own.

inline constexpr uint32_t kLevelStructBytes = 160;
/// Offset of the unit data in section 0. It is 528 bytes long, through the
/// slots the unit collision data uses (markup at 44/48, unit models at
/// 160/164, camera records at 520/524).
inline constexpr uint32_t kLevelUnitDataAt = kLevelStructBytes;
inline constexpr uint32_t kLevelUnitDataBytes = 528;
/// Offset of the cell group data in section 0 (32 bytes).
inline constexpr uint32_t kLevelCellGroupAt = kLevelUnitDataAt + kLevelUnitDataBytes;
inline constexpr uint32_t kLevelCellGroupBytes = 32;

/// One 100-byte settings entry: flag byte at 0, eight f32 from 4, f32 at 36.
struct SettingsEntryRecord {
    uint8_t flag = 0;
    std::array<float, 8> values{};
    float last = 0.0f;
};

/// The 696-byte level settings record (section 0's pointer at 112).
struct LevelSettingsRecord {
    std::array<uint8_t, 3> fogColour{};      ///< 24..26
    std::array<uint8_t, 3> waterFogColour{}; ///< 28..30
    /// Count 1 at 8 and a pointer at 12 to a 12-byte record: this word at 0,
    /// `targetFlag` at 8. None: count 0 and no pointer.
    std::optional<uint32_t> target;
    uint8_t targetFlag = 1;
    std::array<float, 4> splits{1.0f / 64, 1.0f / 16, 0.25f, 1.0f}; ///< 40..52
    float value56 = 0.0f;
    float fogFar = 0.0f;        ///< 60
    float fogNear = 0.0f;       ///< 64
    float waterFogFar = 0.0f;   ///< 72
    float waterFogNear = 0.0f;  ///< 76
    uint32_t word104 = 0, word108 = 0, word132 = 0, word136 = 0;
    float value140 = 0.0f, value144 = 0.0f;
    uint32_t word448 = 0;
    std::array<uint8_t, 3> scaledColour{}; ///< 484..486
    float colourScale = 0.0f;              ///< 488
    uint16_t word656 = 0, word660 = 0;
    std::vector<SettingsEntryRecord> entries; ///< count at 684, pointer at 688
    std::optional<uint32_t> entryCount;       ///< written instead of entries.size()
    /// A pointer at 692 to a 12-byte record holding this byte at 10.
    std::optional<uint8_t> flagRecordByte;
};

/// A 140-byte light instance of the light list.
struct LightInstanceRecord {
    glm::vec3 axisX{1, 0, 0};    ///< 0
    glm::vec3 axisY{0, 1, 0};    ///< 16
    glm::vec3 axisZ{0, 0, 1};    ///< 32
    glm::vec3 position{0.0f};    ///< 48
    uint32_t lightId = 0;        ///< 72: id of the light DTP
    bool lightReference = true;  ///< mark 72 as a dtpdata id reference (type 7)
    float intensity = 0.0f;      ///< 76
    uint8_t useIntensity = 0;    ///< 80
    std::array<uint8_t, 3> colour{}; ///< 81..83
    uint8_t useColour = 0;       ///< 84
    float radius = 0.0f;         ///< 88
    uint8_t useRadius = 0;       ///< 92
    uint8_t useSunValues = 0;    ///< 93
    float sunValue96 = 0.0f, sunValue100 = 0.0f;
    float zoneInner = 0.0f;      ///< 124
    uint8_t useZone = 0;         ///< 128
    float zoneFade = 0.0f;       ///< 132
    uint8_t enabled = 1;         ///< 138
};

/// A 256-byte water record.
struct WaterRecord {
    glm::vec3 vector64{0.0f};
    float value80 = 0.0f;
    uint32_t secondMaterial = 0;   ///< 104: a material id (no reference)
    uint32_t material = 0;         ///< 116
    bool materialReference = true; ///< mark 116 as a material id reference (type 10)
    uint32_t flags = 1;            ///< 132, bit 0: usable
    int32_t originIndex = -1;      ///< 136: index into intro list B
    int32_t heightAIndex = -1;     ///< 208
    int32_t heightBIndex = -1;     ///< 212
    float value140 = 0.0f;
    std::array<float, 6> values{}; ///< 144, 148, 160, 164, 168, 172
    uint8_t byte184 = 0;
    uint32_t gridId = 0;           ///< 200: id of the water grid DTP
    uint8_t flag240 = 0;
};

/// A water grid DTP (type 7): i32 n at 0, cell k at 18 + 4 k.
DrmSection waterGridSection(uint32_t id, int32_t n, const std::vector<uint8_t>& cells);

/// A 20-byte stream group record: name pointer at 12, u32 at 16.
struct StreamGroupRecord {
    std::optional<std::string> name; ///< none: slot 12 without pointer
    uint32_t value16 = 0;
};

/// One entry of the cell resource table (u32 at 4 + 16 i).
struct CellResourceEntry {
    uint32_t id = 0;
    bool reference = true; ///< mark it as a render resource reference (type 12)
};

/// A 112-byte IMF record: matrix at 0, name pointer at 68, model DTP id at
/// 72, texture slots at 76..88.
struct ImfRecord {
    glm::mat4 transform{1.0f};
    std::optional<std::string> name;
    uint32_t modelDtpId = 0;
    std::array<uint32_t, 4> textures{};
    std::array<bool, 4> textureReferences{true, true, true, true}; ///< mark non-zero slots as texture references
};

/// A 256-byte stream unit portal record.
struct PortalRecord {
    std::string unitName;     ///< 0..127
    bool terminated = true;   ///< false: all 128 name bytes are 'x'
    uint16_t value128 = 0, value130 = 0, value132 = 0;
    float value136 = 0.0f;
    glm::vec3 boxLow{0.0f}, boxHigh{0.0f};  ///< 144, 160
    std::array<glm::vec3, 4> corners{};     ///< 176, 192, 208, 224
    glm::vec3 normal{0.0f};                 ///< 240
    float value252 = 0.0f;
};

/// A height block record: u32 header, then 64 i16 deltas from 4.
struct HeightBlockRecord {
    uint32_t header = 0;
    std::array<int16_t, 64> deltas{};
};

/// The height index: the blocks, and for each root slot that names a page,
/// the page slots that name a block (by index into `blocks`; several slots
/// may name the same block record).
struct HeightIndexRecord {
    std::vector<HeightBlockRecord> blocks;
    std::map<unsigned, std::map<unsigned, size_t>> pages;
};

/// Everything a composed unit holds. Lists become the unit data's counted
/// lists; empty lists get count 0 and no pointer.
struct LevelUnitRecord {
    uint32_t generalWord44 = 0;
    glm::vec3 unitOrigin{0.0f};
    std::vector<IntroRecord> introsA, introsB;
    std::vector<PlannerRecord> planners;
    std::optional<NavGraphRecord> navGraph; ///< a dtpdata section of its own, pointed at by 96
    std::vector<NavLinkRecord> navLinks;
    std::vector<CameraSplineRecord> cameraSplines;
    std::vector<std::optional<LightInstanceRecord>> lights; ///< none: a slot without pointer
    std::optional<LevelSettingsRecord> settings;
    std::vector<WaterRecord> water;
    std::optional<uint32_t> waterCount; ///< written instead of water.size()
    std::vector<StreamGroupRecord> streamGroups;
    std::optional<std::vector<CellResourceEntry>> cellResources; ///< none: no table pointer at 20
    std::vector<ImfRecord> imfs;
    /// The irradiance DTP (its section id and records); the cell group data
    /// names it at 28.
    std::optional<std::pair<uint32_t, IrradianceData>> irradiance;
    bool terrain = true;                ///< write the 24-byte terrain record (pointer at 0)
    std::vector<PortalRecord> portals;
    std::optional<int16_t> portalCount; ///< written at terrain + 2 instead of portals.size()
    std::optional<HeightIndexRecord> heights;
    std::vector<DrmSection> sections;   ///< appended after the unit's own sections
};

/// Where the composer put the records, for tests that patch the file and for
/// the writers of other unit data (the unit collision writer fills the
/// terrain record's slots 8/12 and the unit data's collision slots).
struct LevelUnitLayout {
    Place unitData;                 ///< section 0, kLevelUnitDataAt
    Place cellGroup;                ///< section 0, kLevelCellGroupAt
    Place cellHeader;
    std::optional<Place> terrain;   ///< the 24-byte terrain record
    std::optional<Place> settings;
    std::optional<Place> lightSlots;
    std::optional<Place> water;
    std::optional<Place> imfs;
    std::optional<Place> portals;
    std::optional<Place> planners;  ///< the planner base (unit data slot 284)
    std::vector<Place> heightBlocks; ///< per HeightIndexRecord::blocks entry
};

struct ComposedLevelUnit {
    DrmFile file;
    LevelUnitLayout layout;
};

/// The unit file of `unit`. Sections: 0 the general section; then the
/// navigation graph section when there is one, the irradiance DTP when there
/// is one, then `unit.sections` in order.
ComposedLevelUnit composeLevelUnit(const LevelUnitRecord& unit);

/// The bytes of composeLevelUnit(unit).file.
std::vector<uint8_t> writeLevelUnit(const LevelUnitRecord& unit);

} // namespace qz::testkit
