#pragma once

#include "support/archive/Archive.h"
#include "support/level/LevelUnitGeneral.h"
#include "support/physics/PhysicsModel.h"
#include "support/sample/SampleInstall.h"
#include "support/level/UnitCollision.h"

#include <glm/vec3.hpp>

#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace qz::testkit {

// Level units and installs for the world's tests: units written from
// placed objects by name (the install assigns the object ids), with stream
// portals, a floor and markup, settings and the unit's cinematic table.

/// One placed object of a world unit (a 144-byte intro record).
struct WorldIntro {
    std::string object;          ///< object name; empty: an id the object list does not hold
    int32_t uid = 0;
    glm::vec3 position{0.0f};
    glm::vec3 rotation{0.0f};    ///< radians; z is the heading + pi/2 of markers
    uint16_t introId = 0;        ///< record offset 82
    uint8_t placementFlags = 0;  ///< flags byte 2
    int32_t scriptId = 0;        ///< record offset 124: the class id of the intro's script
    glm::vec3 scale{1.0f};
    bool scaled = false;         ///< flags byte 1 bit 0x10
    /// The intro's own data record (slot 120), written in the unit's intro
    /// data section.
    std::optional<std::vector<uint8_t>> record;
};

/// A stream portal: its neighbour, number (value at 128), partner number
/// (value at 130), box corners and plane as stored.
struct WorldPortal {
    std::string unit;
    uint16_t number = 0;
    uint16_t partner = 0;
    glm::vec3 boxLow{0.0f};
    std::optional<glm::vec3> boxHigh; ///< none: boxLow + (1, 1, 1)
    glm::vec3 corner{0.0f};           ///< the first corner, a point of the plane
    glm::vec3 normal{0.0f};
};

/// Everything a world unit holds.
struct WorldUnitRecord {
    std::vector<WorldIntro> intros;
    std::vector<WorldPortal> portals;
    glm::vec3 origin{0.0f};                ///< the unit origin (added to the portal boxes)
    /// None: no collision records (no groups, no markup).
    std::optional<UnitCollisionRecord> collision = floorCollision();
    /// The level settings record; needed for the cinematic table.
    std::optional<LevelSettingsRecord> settings;
    std::vector<std::string> cinematics;   ///< the cinematic table (settings are added for it)
    /// Sections appended after the unit's own (the intro data section is
    /// the unit's section 1, these follow it).
    std::vector<DrmSection> sections;

    /// The sample unit's collision: a 40 x 40 floor at height 0 around the
    /// origin, a ledge (id 700) and a ladder (id 701), in unit space.
    static UnitCollisionRecord floorCollision();
};

/// The bytes of a 176-byte water volume data record: half extents at 84,
/// depth at 52, flags (u16) at 78, the two link ids at 56 (high, low), the
/// flow record (112..175, 108) and the two parameters at 60 and 64.
struct WaterVolumeRecord {
    glm::vec3 halfExtents{0.0f};
    float depth = 0.0f;
    uint16_t flags = 0;
    int16_t highLink = -1;
    int16_t lowLink = -1;
    std::array<glm::vec3, 4> flow{};      ///< x at 112 + 8k, y at 116 + 8k, z at 160 + 4k
    float flowScale = 0.0f;               ///< 108
    std::array<float, 4> flowValues{};    ///< 144 + 4k
    float param60 = 0.0f, param64 = 0.0f;
    uint32_t size = 176;                  ///< bytes written
};
std::vector<uint8_t> writeWaterVolumeRecord(const WaterVolumeRecord& record);

/// A 72-byte bend record: the nine parameters at 8, 12, ..., 40 and the
/// segment id (i16) at 60.
struct BendRecordBytes {
    std::array<float, 9> params{1, 2, 3, 4, 5, 6, 7, 8, 9};
    int16_t segment = 0;
};

/// An object whose data block (ObjectBase slot 200) is a bend descriptor:
/// kind at 2, magic at 4, flag at 8, the record array through the pointer at
/// 36 (in a section of its own, ending with the records), the count at 40.
struct BendObjectRecord {
    PhysicsObjectRecord object;
    std::vector<BendRecordBytes> records;
    uint8_t flag = 1;
    uint16_t kind = 57;
    uint16_t magic = 0xB00B;
    std::optional<int32_t> count; ///< written instead of records.size()
    bool arrayPointer = true;
};
DrmFile bendObjectDrm(const BendObjectRecord& bend);

/// The synthetic install of a world test: object names get ids on first
/// use; units and object files are added by name.
class WorldInstall {
public:
    /// The object-list id of `name` (assigned on first use, from 1).
    uint16_t objectId(const std::string& name);
    /// Adds unit `name` ("pc-w\<name>.drm").
    void addUnit(const std::string& name, const WorldUnitRecord& unit);
    /// Adds an object's section file ("pc-w\<name>.drm").
    void addObject(const std::string& name, const DrmFile& file);
    /// Adds any archive record.
    void addRecord(ArchiveRecord record);
    /// Leaves the object list out of the archive.
    bool withObjectList = true;

    /// The archive records, the object list included.
    std::vector<ArchiveRecord> records() const;
    /// Writes bigfile.000 into `dir`.
    void write(const std::filesystem::path& dir) const;

    /// The unit file of `unit` as addUnit writes it, with the ids of this install.
    DrmFile unitFile(const WorldUnitRecord& unit);

private:
    std::map<std::string, uint16_t> ids_;
    std::vector<ArchiveRecord> records_;
};

/// Writes the unit's cinematic table (the names in table order) behind the
/// settings record of `unit`, which must have one.
void addCinematicTable(ComposedLevelUnit& unit, const std::vector<std::string>& names);

/// Adds the three cinematic units every World loads when it is made
/// (sample::kCinematicUnitNames), each a unit without objects.
void addCinematicUnits(WorldInstall& install);

} // namespace qz::testkit
