#include "support/level/LevelUnitGeneral.h"

#include "support/archive/Bytes.h"

#include <utility>

namespace qz::testkit {
namespace {

// Level structure (section 0).
constexpr uint32_t kTerrainSlot = 0;
constexpr uint32_t kGeneralWord44At = 44;
constexpr uint32_t kHeightIndexSlot = 84;
constexpr uint32_t kNavGraphSlot = 96;
constexpr uint32_t kSettingsSlot = 112;
constexpr uint32_t kUnitDataSlot = 116;
constexpr uint32_t kUnitOriginAt = 128;
constexpr uint32_t kCellGroupSlot = 144;

// Unit data: counts; each list's pointer slot follows its count.
constexpr uint32_t kLightsAt = 0;
constexpr uint32_t kIntrosAAt = 12;
constexpr uint32_t kIntrosBAt = 28;
constexpr uint32_t kNavLinksAt = 68;
constexpr uint32_t kSplinesAt = 104;
constexpr uint32_t kPlannersAt = 280;
constexpr uint32_t kWaterAt = 352;

// Cell group data and its header.
constexpr uint32_t kHeaderSlot = 0;
constexpr uint32_t kStreamGroupsSlot = 8;
constexpr uint32_t kResourceTableSlot = 20;
constexpr uint32_t kImfSlot = 24;
constexpr uint32_t kIrradianceIdAt = 28;
constexpr size_t kHeaderBytes = 32;

constexpr uint8_t kDtpData = 7;
constexpr uint8_t kTexture = 5;
constexpr uint8_t kMaterial = 10;
constexpr uint8_t kRenderResource = 12;
constexpr uint32_t kNavGraphId = 0x4E415600;

/// Rewrites bytes of section `section` already written.
template <typename F>
void patch(DrmFile& file, uint32_t section, F&& f) {
    Bytes b(std::move(file.sections[section].data));
    f(b);
    file.sections[section].data = std::move(b).data();
}

/// Writes `count` at `countAt` of the unit data and points the next slot at `list`.
void unitList(DrmFile& file, uint32_t countAt, uint32_t count, Place list) {
    patch(file, 0, [&](Bytes& b) { b.putU32(kLevelUnitDataAt + countAt, count); });
    pointTo(file, 0, kLevelUnitDataAt + countAt + 4, list);
}

/// Appends a zeroed record of `bytes` bytes, lets `fill` write it, and returns its place.
template <typename F>
Place appendRecord(DrmFile& file, size_t bytes, F&& fill) {
    Bytes b;
    b.padTo(bytes);
    fill(b);
    return append(file, 0, b);
}

Place appendString(DrmFile& file, const std::string& text) { return append(file, 0, Bytes().str(text)); }

void writeSettingsEntries(DrmFile& file, Place at, const LevelSettingsRecord& s) {
    patch(file, 0, [&](Bytes& b) { b.putU32(at.offset + 684, s.entryCount.value_or(uint32_t(s.entries.size()))); });
    if (s.entries.empty()) return;
    Bytes list;
    for (const SettingsEntryRecord& e : s.entries) {
        Bytes r;
        r.padTo(100);
        r.putU8(0, e.flag);
        for (size_t k = 0; k < e.values.size(); ++k) r.putF32(4 + 4 * k, e.values[k]);
        r.putF32(36, e.last);
        list.raw(r);
    }
    pointTo(file, 0, at.offset + 688, append(file, 0, list));
}

Place writeSettings(DrmFile& file, const LevelSettingsRecord& s) {
    const Place at = appendRecord(file, 696, [&](Bytes& b) {
        for (size_t k = 0; k < 3; ++k) {
            b.putU8(24 + k, s.fogColour[k]);
            b.putU8(28 + k, s.waterFogColour[k]);
            b.putU8(484 + k, s.scaledColour[k]);
        }
        for (size_t k = 0; k < 4; ++k) b.putF32(40 + 4 * k, s.splits[k]);
        b.putF32(56, s.value56).putF32(60, s.fogFar).putF32(64, s.fogNear);
        b.putF32(72, s.waterFogFar).putF32(76, s.waterFogNear);
        b.putU32(104, s.word104).putU32(108, s.word108).putU32(132, s.word132).putU32(136, s.word136);
        b.putF32(140, s.value140).putF32(144, s.value144).putU32(448, s.word448).putF32(488, s.colourScale);
        b.putU16(656, s.word656).putU16(660, s.word660);
        if (s.target) b.putU32(8, 1);
    });
    if (s.target) {
        Bytes t;
        t.u32(*s.target).u32(0).u8(s.targetFlag).padTo(12);
        pointTo(file, 0, at.offset + 12, append(file, 0, t));
    }
    writeSettingsEntries(file, at, s);
    if (s.flagRecordByte) {
        Bytes r;
        r.padTo(12).putU8(10, *s.flagRecordByte);
        pointTo(file, 0, at.offset + 692, append(file, 0, r));
    }
    return at;
}

Place writeLights(DrmFile& file, const std::vector<std::optional<LightInstanceRecord>>& lights) {
    std::vector<std::optional<Place>> instances;
    for (const std::optional<LightInstanceRecord>& light : lights) {
        if (!light) {
            instances.emplace_back();
            continue;
        }
        const LightInstanceRecord& l = *light;
        const Place at = appendRecord(file, 140, [&](Bytes& b) {
            putVec3(b, 0, l.axisX);
            putVec3(b, 16, l.axisY);
            putVec3(b, 32, l.axisZ);
            putVec3(b, 48, l.position);
            b.putU32(72, l.lightId).putF32(76, l.intensity).putU8(80, l.useIntensity);
            for (size_t k = 0; k < 3; ++k) b.putU8(81 + k, l.colour[k]);
            b.putU8(84, l.useColour).putF32(88, l.radius).putU8(92, l.useRadius).putU8(93, l.useSunValues);
            b.putF32(96, l.sunValue96).putF32(100, l.sunValue100);
            b.putF32(124, l.zoneInner).putU8(128, l.useZone).putF32(132, l.zoneFade).putU8(138, l.enabled);
        });
        if (l.lightReference) file.sections[0].fifthList.push_back({at.offset + 72, kDtpData});
        instances.push_back(at);
    }
    const Place slots = append(file, 0, Bytes().zeros(4 * lights.size()));
    for (size_t k = 0; k < instances.size(); ++k)
        if (instances[k]) pointTo(file, 0, slots.offset + uint32_t(4 * k), *instances[k]);
    return slots;
}

Place writeWater(DrmFile& file, const std::vector<WaterRecord>& water) {
    Bytes list;
    for (const WaterRecord& w : water) {
        Bytes b;
        b.padTo(256);
        putVec3(b, 64, w.vector64);
        b.putF32(80, w.value80).putU32(104, w.secondMaterial).putU32(116, w.material).putU32(132, w.flags);
        b.putU32(136, uint32_t(w.originIndex)).putF32(140, w.value140);
        const size_t valuesAt[6] = {144, 148, 160, 164, 168, 172};
        for (size_t k = 0; k < 6; ++k) b.putF32(valuesAt[k], w.values[k]);
        b.putU8(184, w.byte184).putU32(200, w.gridId);
        b.putU32(208, uint32_t(w.heightAIndex)).putU32(212, uint32_t(w.heightBIndex)).putU8(240, w.flag240);
        list.raw(b);
    }
    const Place at = append(file, 0, list);
    for (size_t i = 0; i < water.size(); ++i)
        if (water[i].materialReference)
            file.sections[0].fifthList.push_back({at.offset + uint32_t(256 * i) + 116, kMaterial});
    return at;
}

Place writeStreamGroups(DrmFile& file, const std::vector<StreamGroupRecord>& groups) {
    Bytes list;
    for (const StreamGroupRecord& g : groups) list.zeros(16).u32(g.value16);
    const Place at = append(file, 0, list);
    for (size_t i = 0; i < groups.size(); ++i)
        if (groups[i].name) pointTo(file, 0, at.offset + uint32_t(20 * i) + 12, appendString(file, *groups[i].name));
    return at;
}

Place writeCellResources(DrmFile& file, const std::vector<CellResourceEntry>& entries) {
    Bytes table;
    table.u32(uint32_t(entries.size()));
    for (const CellResourceEntry& e : entries) table.u32(e.id).zeros(12);
    const Place at = append(file, 0, table);
    for (size_t i = 0; i < entries.size(); ++i)
        if (entries[i].reference)
            file.sections[0].fifthList.push_back({at.offset + 4 + uint32_t(16 * i), kRenderResource});
    return at;
}

Place writeImfs(DrmFile& file, const std::vector<ImfRecord>& imfs) {
    Bytes list;
    for (const ImfRecord& imf : imfs) {
        Bytes b;
        b.padTo(112);
        putMat4(b, 0, imf.transform);
        b.putU32(72, imf.modelDtpId);
        for (size_t k = 0; k < 4; ++k) b.putU32(76 + 4 * k, imf.textures[k]);
        list.raw(b);
    }
    const Place at = append(file, 0, list);
    for (size_t i = 0; i < imfs.size(); ++i) {
        const uint32_t record = at.offset + uint32_t(112 * i);
        for (size_t k = 0; k < 4; ++k)
            if (imfs[i].textures[k] != 0 && imfs[i].textureReferences[k])
                file.sections[0].fifthList.push_back({record + 76 + uint32_t(4 * k), kTexture});
        if (imfs[i].name) pointTo(file, 0, record + 68, appendString(file, *imfs[i].name));
    }
    return at;
}

void writeCellGroupData(DrmFile& file, const LevelUnitRecord& unit, LevelUnitLayout& layout) {
    layout.cellGroup = {0, kLevelCellGroupAt};
    layout.cellHeader = append(file, 0, Bytes().padTo(kHeaderBytes));
    patch(file, 0, [&](Bytes& b) {
        b.putU32(layout.cellHeader.offset + 12, uint32_t(unit.streamGroups.size()));
        b.putU32(layout.cellHeader.offset + 28, uint32_t(unit.imfs.size()));
    });
    pointTo(file, 0, kLevelCellGroupAt + kHeaderSlot, layout.cellHeader);
    if (!unit.streamGroups.empty())
        pointTo(file, 0, kLevelCellGroupAt + kStreamGroupsSlot, writeStreamGroups(file, unit.streamGroups));
    if (unit.cellResources)
        pointTo(file, 0, kLevelCellGroupAt + kResourceTableSlot, writeCellResources(file, *unit.cellResources));
    if (!unit.imfs.empty()) {
        layout.imfs = writeImfs(file, unit.imfs);
        pointTo(file, 0, kLevelCellGroupAt + kImfSlot, *layout.imfs);
    }
}

Bytes portalBytes(const PortalRecord& p) {
    Bytes b;
    b.padTo(256);
    if (p.terminated)
        b.putStr(0, p.unitName);
    else
        for (size_t k = 0; k < 128; ++k) b.putU8(k, 'x');
    b.putU16(128, p.value128).putU16(130, p.value130).putU16(132, p.value132).putF32(136, p.value136);
    putVec3(b, 144, p.boxLow);
    putVec3(b, 160, p.boxHigh);
    for (size_t k = 0; k < 4; ++k) putVec3(b, 176 + 16 * k, p.corners[k]);
    putVec3(b, 240, p.normal);
    b.putF32(252, p.value252);
    return b;
}

void writeTerrain(DrmFile& file, const LevelUnitRecord& unit, LevelUnitLayout& layout) {
    if (!unit.terrain) return;
    const int16_t count = unit.portalCount.value_or(int16_t(unit.portals.size()));
    layout.terrain = append(file, 0, Bytes().u16(0).i16(count).padTo(24));
    pointTo(file, 0, kTerrainSlot, *layout.terrain);
    if (unit.portals.empty()) return;
    Bytes list;
    for (const PortalRecord& p : unit.portals) list.raw(portalBytes(p));
    layout.portals = append(file, 0, list);
    pointTo(file, 0, layout.terrain->offset + 4, *layout.portals);
}

void writeHeights(DrmFile& file, const HeightIndexRecord& heights, LevelUnitLayout& layout) {
    for (const HeightBlockRecord& block : heights.blocks) {
        Bytes b;
        b.u32(block.header);
        for (int16_t d : block.deltas) b.i16(d);
        layout.heightBlocks.push_back(append(file, 0, b));
    }
    const Place table = append(file, 0, Bytes().zeros(4 * 256));
    pointTo(file, 0, kHeightIndexSlot, table);
    for (const auto& [root, slots] : heights.pages) {
        const Place page = append(file, 0, Bytes().zeros(4 * 256));
        pointTo(file, 0, table.offset + 4 * root, page);
        for (const auto& [slot, block] : slots) pointTo(file, 0, page.offset + 4 * slot, layout.heightBlocks.at(block));
    }
}

void writeUnitLists(DrmFile& file, const LevelUnitRecord& unit, LevelUnitLayout& layout) {
    if (!unit.introsA.empty()) unitList(file, kIntrosAAt, uint32_t(unit.introsA.size()), appendIntroList(file, 0, unit.introsA));
    if (!unit.introsB.empty()) unitList(file, kIntrosBAt, uint32_t(unit.introsB.size()), appendIntroList(file, 0, unit.introsB));
    if (!unit.planners.empty()) {
        layout.planners = appendPlannerRecords(file, 0, unit.planners);
        unitList(file, kPlannersAt, uint32_t(unit.planners.size()), *layout.planners);
    }
    if (!unit.navLinks.empty()) unitList(file, kNavLinksAt, uint32_t(unit.navLinks.size()), appendNavLinks(file, 0, unit.navLinks));
    if (!unit.cameraSplines.empty())
        unitList(file, kSplinesAt, uint32_t(unit.cameraSplines.size()), appendCameraSplines(file, 0, unit.cameraSplines));
    if (!unit.lights.empty()) {
        layout.lightSlots = writeLights(file, unit.lights);
        unitList(file, kLightsAt, uint32_t(unit.lights.size()), *layout.lightSlots);
    }
    if (!unit.water.empty() || unit.waterCount) {
        layout.water = writeWater(file, unit.water);
        unitList(file, kWaterAt, unit.waterCount.value_or(uint32_t(unit.water.size())), *layout.water);
    }
}

} // namespace

DrmSection waterGridSection(uint32_t id, int32_t n, const std::vector<uint8_t>& cells) {
    Bytes b;
    b.i32(n).padTo(18);
    for (size_t k = 0; k < cells.size(); ++k) b.putU8(18 + 4 * k, cells[k]);
    b.padTo(18 + 4 * cells.size());
    DrmSection s;
    s.type = kDtpData;
    s.id = id;
    s.data = std::move(b).data();
    return s;
}

ComposedLevelUnit composeLevelUnit(const LevelUnitRecord& unit) {
    ComposedLevelUnit out;
    DrmFile& file = out.file;
    LevelUnitLayout& layout = out.layout;
    file.sections.resize(1);
    file.sections[0].type = 0;
    file.sections[0].id = 1;
    file.sections[0].data.resize(kLevelCellGroupAt + kLevelCellGroupBytes, 0);
    patch(file, 0, [&](Bytes& b) {
        b.putU32(kGeneralWord44At, unit.generalWord44);
        putVec3(b, kUnitOriginAt, unit.unitOrigin);
    });
    layout.unitData = {0, kLevelUnitDataAt};
    pointTo(file, 0, kUnitDataSlot, layout.unitData);
    pointTo(file, 0, kCellGroupSlot, {0, kLevelCellGroupAt});

    if (unit.navGraph) {
        DrmSection nav;
        nav.type = kDtpData;
        nav.id = kNavGraphId;
        nav.data = navGraphData(*unit.navGraph);
        file.sections.push_back(std::move(nav));
        pointTo(file, 0, kNavGraphSlot, {uint32_t(file.sections.size() - 1), 0});
    }
    if (unit.irradiance) {
        file.sections.push_back(irradianceSection(unit.irradiance->first, unit.irradiance->second));
        putIdReference(file.sections[0], kLevelCellGroupAt + kIrradianceIdAt, unit.irradiance->first, kDtpData);
    }

    writeUnitLists(file, unit, layout);
    if (unit.settings) {
        layout.settings = writeSettings(file, *unit.settings);
        pointTo(file, 0, kSettingsSlot, *layout.settings);
    }
    writeCellGroupData(file, unit, layout);
    writeTerrain(file, unit, layout);
    if (unit.heights) writeHeights(file, *unit.heights, layout);
    file.sections.insert(file.sections.end(), unit.sections.begin(), unit.sections.end());
    return out;
}

std::vector<uint8_t> writeLevelUnit(const LevelUnitRecord& unit) { return writeDrm(composeLevelUnit(unit).file); }

} // namespace qz::testkit
