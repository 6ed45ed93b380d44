#include "formats/level/Level.h"

#include "formats/level/IrradianceLoad.h"
#include "formats/level/LevelCells.h"
#include "formats/level/LevelEnvironment.h"
#include "formats/level/SectionReaderCache.h"
#include "formats/level/UnitReads.h"
#include "vrx/FormatError.h"

#include <optional>

namespace qz::formats {
namespace {

// Section 0: the Level structure.
constexpr uint64_t kTerrainSlot = 0;
constexpr uint64_t kGeneralWord44At = 44;
constexpr uint64_t kHeightIndexSlot = 84;
constexpr uint64_t kNavGraphSlot = 96;
constexpr uint64_t kSettingsSlot = 112;
constexpr uint64_t kUnitDataSlot = 116;
constexpr uint64_t kUnitOriginAt = 128;
constexpr uint64_t kCellGroupSlot = 144;

// Unit data: count, then the list's pointer slot 4 bytes on.
constexpr uint64_t kLightsAt = 0;
constexpr uint64_t kIntrosAAt = 12;
constexpr uint64_t kIntrosBAt = 28;
constexpr uint64_t kNavLinksAt = 68;
constexpr uint64_t kSplinesAt = 104;
constexpr uint64_t kPlannersAt = 280;
constexpr uint64_t kWaterAt = 352;
constexpr uint64_t kWaterUnitDataBytes = 360;

/// One counted list of the unit data: its count and, when relocated, its
/// pointer. Required lists with a non-zero count throw without a pointer.
struct UnitList {
    uint32_t count = 0;
    std::optional<vrx::Pointer> list;
};

UnitList unitList(const SectionReader& unit, uint64_t at) {
    return {unit.readU32(at), optionalPointer(unit, at + 4)};
}

class LevelLoader {
public:
    LevelLoader(const vrx::Drm& drm, const MaterialConstants& materialConstants)
        : readers_(drm), general_(readers_.emplace(0)), materialConstants_(materialConstants),
          unitData_(requiredPointer(general_, kUnitDataSlot, "Level.unitData")),
          unit_(readers_.emplace(unitData_.section)),
          context_{readers_, optionalPointer(unit_, uint64_t(unitData_.offset) + kPlannersAt + 4), unitData_,
                   readVec3(general_, kUnitOriginAt)} {}

    Level load() {
        readIntroList(kIntrosAAt);
        readIntroList(kIntrosBAt);
        if (const UnitList planners = at(kPlannersAt); planners.count != 0 && planners.list)
            level_.plannerGroups = readPlannerGroups(readers_, *planners.list, planners.count);
        if (const std::optional<vrx::Pointer> graph = optionalPointer(general_, kNavGraphSlot))
            level_.navNodes = readNavGraph(readers_, *graph);
        if (const UnitList links = at(kNavLinksAt); links.count != 0 && links.list)
            level_.navLinks = readNavLinks(readers_, *links.list, links.count);
        if (const UnitList splines = at(kSplinesAt); splines.count != 0 && splines.list)
            level_.cameraSplines = readCameraSplines(readers_, *splines.list, splines.count);
        if (const UnitList lights = at(kLightsAt); lights.count != 0 && lights.list)
            readUnitLights(readers_, *lights.list, lights.count, context_.unitOrigin, level_.environment);
        readGeneralWords();
        if (const std::optional<vrx::Pointer> settings = optionalPointer(general_, kSettingsSlot))
            readLevelSettings(readers_, *settings, level_);
        readWater();
        readCellGroupData(readers_, requiredPointer(general_, kCellGroupSlot, "Level.cellGroupData"), level_);
        IrradianceLists irradiance = loadIrradiance(readers_);
        level_.environment.probes = std::move(irradiance.probes);
        level_.environment.regions = std::move(irradiance.regions);
        if (const std::optional<vrx::Pointer> terrain = optionalPointer(general_, kTerrainSlot))
            level_.portals = readStreamPortals(readers_, *terrain, level_.unitOrigin);
        return std::move(level_);
    }

private:
    UnitList at(uint64_t countAt) const { return unitList(unit_, uint64_t(unitData_.offset) + countAt); }

    void readIntroList(uint64_t countAt) {
        const uint32_t count = unit_.readU32(uint64_t(unitData_.offset) + countAt);
        if (count == 0) return;
        const vrx::Pointer list = requiredPointer(unit_, uint64_t(unitData_.offset) + countAt + 4, "unit intro list");
        readIntros(context_, list, count, level_.intros);
    }

    void readGeneralWords() {
        level_.heightRoots.fill(-1);
        level_.generalWord44 = general_.readU32(kGeneralWord44At);
        level_.unitOrigin = context_.unitOrigin;
        if (const std::optional<vrx::Pointer> table = optionalPointer(general_, kHeightIndexSlot))
            readHeightIndex(readers_, *table, level_);
    }

    void readWater() {
        const uint64_t size = unit_.data().data.size;
        if (size < unitData_.offset || size - unitData_.offset < kWaterUnitDataBytes) return;
        const UnitList water = at(kWaterAt);
        if (water.list) readUnitWater(context_, *water.list, water.count, materialConstants_, level_.environment);
    }

    SectionReaderCache readers_;
    const SectionReader& general_;
    const MaterialConstants& materialConstants_;
    vrx::Pointer unitData_;
    const SectionReader& unit_;
    IntroContext context_;
    Level level_;
};

} // namespace

Level loadLevel(const vrx::Drm& unit, const MaterialConstants& materialConstants) {
    if (unit.sections.empty() || unit.sections[0].type != vrx::section::kGeneral)
        throw vrx::FormatError("unit DRM: section 0 is not a general (level) section");
    return LevelLoader(unit, materialConstants).load();
}

} // namespace qz::formats
