// The unit loader: one level unit's section file made into a UnitData.

#include "game/world/unit/LoadUnit.h"

#include "base/Angles.h"
#include "formats/ObjectList.h"
#include "formats/level/Births.h"
#include "formats/level/UnitCinematics.h"
#include "formats/level/UnitCollision.h"
#include "game/combat/WeaponList.h"
#include "game/world/unit/IntroRecords.h"
#include "game/world/unit/UnitRules.h"
#include "scene/UnitLevel.h"
#include "script/vm/ReadProgram.h"
#include "vrx/FormatError.h"

#include <optional>

namespace qz::game {
namespace {

constexpr int32_t kBreakableType = 30;
constexpr uint8_t kHeldBack = 0x82;

float heading(const formats::Intro& intro) { return intro.rotation.z - kHalfPi; }
bool startsWith(const std::string& s, const char* prefix) { return s.rfind(prefix, 0) == 0; }

/// The intro rules of one load: the file, its object names and intros.
class UnitLoad {
public:
    UnitLoad(ObjectCaches& caches, const vrx::BigfileSet& bigfiles, const vrx::Drm& file,
             const std::map<uint16_t, std::string>& names, UnitData& unit)
        : caches_(caches), bigfiles_(bigfiles), file_(file), names_(names), unit_(unit) {}

    const std::string* nameOf(const formats::Intro& intro) const {
        const auto it = names_.find(intro.objectId);
        return it == names_.end() ? nullptr : &it->second;
    }

    void births(const std::vector<formats::Intro>& intros, std::vector<formats::Birth> births) {
        std::map<int32_t, const formats::Intro*> byUid;
        for (const formats::Intro& intro : intros) byUid[intro.uid] = &intro;
        for (formats::Birth& birth : births) {
            const std::string* name = nameOf(birth.intro);
            const std::optional<uint8_t> kind = name ? rewardKind(*name) : std::nullopt;
            const auto source = byUid.find(birth.sourceUid);
            if (kind && source != byUid.end())
                unit_.rewards.push_back({birth.intro.uid, *kind, birth.intro.position, birth.sourceUid,
                                         rewardIdOf(file_, *source->second)});
            unit_.births.push_back(std::move(birth));
        }
    }

    void intro(const formats::Intro& intro) {
        unit_.placements.push_back({intro.uid, introId(intro), intro.position});
        const std::string* found = nameOf(intro);
        if (!found) return;
        const std::string& name = *found;
        if (name == "checkpoint" || name == "invis_checkpoint")
            unit_.checkpoints.push_back({intro.uid, intro.position, heading(intro)});
        if (const std::optional<uint8_t> kind = rewardKind(name))
            unit_.rewards.push_back({intro.uid, *kind, intro.position, 0, rewardIdOf(file_, intro)});
        if (weaponFromObjectName(name)) unit_.weaponPickups.push_back({intro.uid, name, intro.position});
        if (name == "motorcycle") unit_.motorcycles.push_back({intro.uid, intro.position, heading(intro)});
        if (startsWith(name, "bend_"))
            if (std::shared_ptr<const BendType> type = loadBendType(caches_, bigfiles_, name))
                unit_.bendObjects.push_back({intro.uid, intro.position, intro.rotation, std::move(type)});
        if (!startsWith(name, "fx_")) {
            if (const std::shared_ptr<const GrappleObject> g = loadGrappleObject(caches_, bigfiles_, name))
                unit_.grapplePoints.push_back(grapplePoint(file_, intro, name, *g));
            if ((placementFlags(intro) & kHeldBack) == 0 && physicsType(name) == kBreakableType)
                unit_.breakables.push_back({intro.uid, name, intro.transform()});
        }
        if (scriptId(intro) != 0 && name == "cinematic_object") cinematicObject(intro);
    }

private:
    std::optional<int32_t> physicsType(const std::string& name) const {
        const std::lock_guard lock(caches_.mutex);
        const auto it = caches_.physicsTypeCache.find(name);
        if (it == caches_.physicsTypeCache.end()) return std::nullopt;
        return it->second;
    }

    void cinematicObject(const formats::Intro& intro) {
        const std::optional<unsigned> section = scriptSection(file_, uint32_t(scriptId(intro)));
        if (!section) return;
        std::vector<std::string> identifiers = chapterIdentifiers(file_, *section);
        if (!identifiers.empty()) {
            std::vector<std::string>& list = unit_.cinematicIdentifiers[intro.uid];
            list.insert(list.end(), identifiers.begin(), identifiers.end());
        }
        if (!cinematics_) cinematics_ = formats::unitCinematicNames(file_);
        std::string name = cinematicName(file_, *section, *cinematics_);
        if (!name.empty()) unit_.cinematicNames[intro.uid] = std::move(name);
    }

    ObjectCaches& caches_;
    const vrx::BigfileSet& bigfiles_;
    const vrx::Drm& file_;
    const std::map<uint16_t, std::string>& names_;
    UnitData& unit_;
    std::optional<std::vector<std::string>> cinematics_;
};

std::string listedName(const std::map<uint16_t, std::string>& names, uint16_t id) {
    if (id == 0) return {};
    const auto it = names.find(id);
    return it == names.end() ? std::string() : it->second;
}

bool musicExists(ObjectCaches& caches, const vrx::BigfileSet& bigfiles, const std::string& key) {
    const std::lock_guard lock(caches.mutex);
    if (const auto it = caches.musicCache.find(key); it != caches.musicCache.end()) return it->second;
    const bool exists = bigfiles.find("pc-w\\music\\" + key + "\\" + key + ".mus").has_value();
    caches.musicCache[key] = exists;
    return exists;
}

std::optional<Spawn> startOf(const std::vector<formats::Intro>& intros, const std::map<uint16_t, std::string>& names) {
    for (const formats::Intro& intro : intros)
        if (const auto it = names.find(intro.objectId); it != names.end() && it->second == "player")
            return Spawn{intro.position, heading(intro), true};
    if (intros.empty()) return std::nullopt;
    return Spawn{intros.front().position, heading(intros.front()), false};
}

/// The unit file at `path`; null when the archives lack it.
std::shared_ptr<const vrx::Drm> readDrm(const vrx::BigfileSet& bigfiles, const std::string& path) {
    std::optional<std::vector<uint8_t>> bytes = bigfiles.read(path);
    if (!bytes) return nullptr;
    return std::make_shared<const vrx::Drm>(vrx::parseDrm(std::move(*bytes)));
}

std::shared_ptr<const formats::Level> levelOf(const vrx::Drm& file) {
    return std::make_shared<const formats::Level>(scene::loadUnitLevel(file));
}

} // namespace

UnitFile readUnitFile(const vrx::BigfileSet& bigfiles, const std::string& unit) {
    UnitFile read;
    read.drm = readDrm(bigfiles, "pc-w\\" + unit + ".drm");
    if (read.drm) read.level = levelOf(*read.drm);
    return read;
}

std::shared_ptr<const formats::ObjectNames> loadObjectNames(const vrx::BigfileSet& bigfiles) {
    std::optional<formats::ObjectNames> listed = formats::readObjectList(bigfiles);
    if (!listed) return nullptr;
    return std::make_shared<const formats::ObjectNames>(std::move(*listed));
}

std::optional<uint8_t> rewardKind(std::string_view objectName) {
    if (objectName.find("_rw_artifact") != std::string_view::npos) return 0;
    if (objectName.find("_rw_treasure") != std::string_view::npos) return 1;
    if (objectName.find("_rw_shard") != std::string_view::npos) return 2;
    return std::nullopt;
}

UnitData loadUnit(const vrx::BigfileSet& bigfiles, const std::string& unit) {
    return loadUnit(ObjectCaches::process(), bigfiles, unit);
}

UnitData loadUnit(ObjectCaches& caches, const vrx::BigfileSet& bigfiles, const std::string& unit) {
    const std::string path = "pc-w\\" + unit + ".drm";
    const std::shared_ptr<const vrx::Drm> file = readDrm(bigfiles, path);
    if (!file) throw vrx::FormatError(path + " not in bigfile");

    UnitData data;
    data.name = unit;
    std::vector<std::string> warnings; // the game does not use them
    data.collision = formats::loadUnitCollision(*file, warnings);
    const std::shared_ptr<const formats::Level> parsed = levelOf(*file);
    const formats::Level& level = *parsed;
    data.objectNames = loadObjectNames(bigfiles);
    const formats::ObjectNames none;
    const formats::ObjectNames& names = data.objectNames ? *data.objectNames : none;
    if (data.objectNames)
        for (formats::MarkupItem& item : waterVolumeItems(*file, level.intros, names))
            data.collision.markups.push_back(std::move(item));

    data.portals = level.portals;
    data.cameraRecords = level.cameraSplines;
    data.flashlightSpot = level.settingsFlag692;
    for (const formats::SettingsEntry& entry : level.settingsEntries) {
        UnitData::Zone zone{entry.flag, {}};
        std::copy(entry.values.begin(), entry.values.end(), zone.values.begin());
        zone.values[8] = entry.last;
        data.zones.push_back(zone);
    }
    data.ceiling = formats::heightGridOf(level);
    data.outfit = listedName(names, level.settingsWord660);
    data.weatherObject = listedName(names, level.settingsWord656);

    UnitLoad load(caches, bigfiles, *file, names, data);
    load.births(level.intros, formats::loadBirths(bigfiles, level.intros, names, data.birthWarnings));
    for (const formats::Intro& intro : level.intros) load.intro(intro);

    if (const std::string key = unit + "_mus_01"; musicExists(caches, bigfiles, key)) data.music = key;
    data.start = startOf(level.intros, names);
    data.scripts = std::make_shared<const std::vector<script::vm::ScriptClass>>(script::vm::readScripts(*file));
    data.drm = file;
    data.level = parsed;
    return data;
}

} // namespace qz::game
