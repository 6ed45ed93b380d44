#include "support/game/WorldUnits.h"

#include "support/archive/ObjectData.h"
#include "support/sample/SampleSinking.h"

#include <algorithm>
#include <cstring>
#include <stdexcept>

namespace qz::testkit {
namespace {

/// The unit's intro data records live in a section of their own.
constexpr uint32_t kIntroDataSection = 1;
constexpr uint32_t kIntroDataId = 900;
constexpr uint32_t kCinematicCountAt = 476;
constexpr uint32_t kCinematicTableAt = 648;

std::string unitPath(const std::string& name) { return "pc-w\\" + name + ".drm"; }

void putU32(std::vector<uint8_t>& data, size_t at, uint32_t v) { std::memcpy(data.data() + at, &v, 4); }

} // namespace

void addCinematicTable(ComposedLevelUnit& unit, const std::vector<std::string>& names) {
    const Place settings = *unit.layout.settings;
    putU32(unit.file.sections[settings.section].data, settings.offset + kCinematicCountAt, uint32_t(names.size()));
    std::vector<Place> texts;
    for (const std::string& name : names) {
        std::vector<uint8_t> bytes(name.begin(), name.end());
        bytes.push_back(0);
        texts.push_back(append(unit.file, 0, bytes));
    }
    const Place table = append(unit.file, 0, std::vector<uint8_t>(4 * std::max<size_t>(names.size(), 1)));
    for (size_t i = 0; i < texts.size(); ++i) pointTo(unit.file, 0, table.offset + uint32_t(4 * i), texts[i]);
    pointTo(unit.file, settings.section, settings.offset + kCinematicTableAt, table);
}

namespace {

/// Where slot 200 of the ObjectBase section points.
Place dataBlockOf(const DrmFile& file) {
    const DrmSection& base = file.sections[kPhysicsBaseSection];
    for (const auto& [slot, target] : base.localPointers)
        if (slot == 200) return {kPhysicsBaseSection, target};
    for (const CrossPointer& p : base.crossPointers)
        if (p.slot == 200) return {p.section, p.target};
    throw std::logic_error("object without a data block");
}

} // namespace

DrmFile bendObjectDrm(const BendObjectRecord& bend) {
    PhysicsObjectRecord o = bend.object;
    o.data = PhysicsDataBlock{.kind = bend.kind, .magic = bend.magic};
    DrmFile f = objectPhysicsDrm(o);
    const Place d = dataBlockOf(f);
    std::vector<uint8_t>& data = f.sections[d.section].data;
    data[d.offset + 8] = bend.flag;
    putU32(data, d.offset + 40, uint32_t(bend.count.value_or(int32_t(bend.records.size()))));
    Bytes records(std::vector<uint8_t>(72 * bend.records.size()));
    for (size_t k = 0; k < bend.records.size(); ++k) {
        for (size_t i = 0; i < 9; ++i) records.putF32(72 * k + 8 + 4 * i, bend.records[k].params[i]);
        records.putU16(72 * k + 60, uint16_t(bend.records[k].segment));
    }
    const uint32_t arraySection = uint32_t(f.sections.size());
    f.sections.push_back({.type = 7, .id = 777});
    const Place array = append(f, arraySection, records.data());
    removePointer(f.sections[d.section], d.offset + 36);
    if (bend.arrayPointer) pointTo(f, d.section, d.offset + 36, array);
    return f;
}

UnitCollisionRecord WorldUnitRecord::floorCollision() { return sampleUnitCollision(); }

std::vector<uint8_t> writeWaterVolumeRecord(const WaterVolumeRecord& r) {
    Bytes b(std::vector<uint8_t>(std::max<uint32_t>(r.size, 176)));
    b.putF32(52, r.depth);
    b.putU16(56, uint16_t(r.highLink));
    b.putU16(58, uint16_t(r.lowLink));
    b.putF32(60, r.param60);
    b.putF32(64, r.param64);
    b.putU16(78, r.flags);
    for (int k = 0; k < 3; ++k) b.putF32(84 + 4 * size_t(k), r.halfExtents[k]);
    b.putF32(108, r.flowScale);
    for (size_t k = 0; k < 4; ++k) {
        b.putF32(112 + 8 * k, r.flow[k].x);
        b.putF32(116 + 8 * k, r.flow[k].y);
        b.putF32(144 + 4 * k, r.flowValues[k]);
        b.putF32(160 + 4 * k, r.flow[k].z);
    }
    std::vector<uint8_t> bytes = std::move(b).data();
    bytes.resize(r.size);
    return bytes;
}

uint16_t WorldInstall::objectId(const std::string& name) {
    const auto [it, added] = ids_.try_emplace(name, uint16_t(ids_.size() + 1));
    return it->second;
}

DrmFile WorldInstall::unitFile(const WorldUnitRecord& unit) {
    LevelUnitRecord level;
    level.unitOrigin = unit.origin;
    DrmSection introData{.type = 7, .id = kIntroDataId};
    for (const WorldIntro& intro : unit.intros) {
        IntroRecord r;
        r.rotation = intro.rotation;
        r.position = intro.position;
        r.scale = intro.scale;
        // An empty name is an id that the object list does not hold.
        r.objectId = intro.object.empty() ? uint16_t(0xFFFF) : objectId(intro.object);
        r.value82 = intro.introId;
        r.uid = intro.uid;
        r.flags[1] = intro.scaled ? 0x10 : 0;
        r.flags[2] = intro.placementFlags;
        r.value124 = uint32_t(intro.scriptId);
        if (intro.record) {
            while (introData.data.size() % 4) introData.data.push_back(0);
            r.dtp = Place{kIntroDataSection, uint32_t(introData.data.size())};
            introData.data.insert(introData.data.end(), intro.record->begin(), intro.record->end());
        }
        level.introsA.push_back(r);
    }
    if (introData.data.empty()) introData.data.resize(4);
    level.sections.push_back(introData);
    level.sections.insert(level.sections.end(), unit.sections.begin(), unit.sections.end());
    for (const WorldPortal& p : unit.portals) {
        PortalRecord r;
        r.unitName = p.unit;
        r.value128 = p.number;
        r.value130 = p.partner;
        r.boxLow = p.boxLow;
        r.boxHigh = p.boxHigh.value_or(p.boxLow + glm::vec3(1.0f));
        r.corners[0] = p.corner;
        r.normal = p.normal;
        level.portals.push_back(r);
    }
    level.settings = unit.settings;
    if (!unit.cinematics.empty() && !level.settings) level.settings = LevelSettingsRecord{};
    ComposedLevelUnit composed = composeLevelUnit(level);
    if (unit.collision) addUnitCollision(composed, *unit.collision);
    if (!unit.cinematics.empty()) addCinematicTable(composed, unit.cinematics);
    return std::move(composed.file);
}

void WorldInstall::addUnit(const std::string& name, const WorldUnitRecord& unit) {
    records_.push_back({.name = unitPath(name), .data = writeDrm(unitFile(unit))});
}

void WorldInstall::addObject(const std::string& name, const DrmFile& file) {
    objectId(name);
    records_.push_back({.name = unitPath(name), .data = writeDrm(file)});
}

void WorldInstall::addRecord(ArchiveRecord record) { records_.push_back(std::move(record)); }

std::vector<ArchiveRecord> WorldInstall::records() const {
    std::vector<ArchiveRecord> all = records_;
    if (withObjectList) {
        std::vector<std::pair<unsigned, std::string>> entries;
        for (const auto& [name, id] : ids_) entries.emplace_back(id, name);
        std::sort(entries.begin(), entries.end());
        const std::string text = writeObjectList(entries);
        all.push_back({.name = sample::kObjectList, .data = {text.begin(), text.end()}});
    }
    return all;
}

void WorldInstall::write(const std::filesystem::path& dir) const { writeArchive(dir / "bigfile.000", records()); }

void addCinematicUnits(WorldInstall& install) {
    WorldUnitRecord empty;
    empty.collision.reset();
    for (const char* name : sample::kCinematicUnitNames) install.addUnit(name, empty);
}

} // namespace qz::testkit
