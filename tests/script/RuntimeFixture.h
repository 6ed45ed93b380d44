#pragma once

#include "formats/ObjectList.h"
#include "script/Runtime.h"
#include "scene/UnitLevel.h"
#include "support/archive/Archive.h"
#include "support/archive/ObjectData.h"
#include "support/script/ScriptAssembler.h"
#include "support/script/ScriptModel.h"
#include "vrx/BigfileSet.h"
#include "vrx/Drm.h"

#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace qz::script::test {

namespace sa = testkit::script;

/// An install with an object list, a player script and model files, and a
/// runtime reading it, with the unit loader's part the World plays: the
/// units it hands carry the install's object list, and a unit away from
/// the loaded set is read from the install.
struct Game {
    /// `names`: the object list; `player`: the classes of the player script
    /// (none: no player file); `files`: further archive records.
    explicit Game(const std::vector<std::pair<unsigned, std::string>>& names,
                  std::vector<sa::ClassDef> player = {}, std::vector<testkit::ArchiveRecord> files = {}) {
        const std::string list = testkit::writeObjectList(names);
        files.push_back({"\\cr8\\pc-w\\objectlist.txt", std::vector<uint8_t>(list.begin(), list.end())});
        if (!player.empty()) files.push_back({"pc-w\\vessra.drm", sa::assembleBytes(player)});
        testkit::writeArchive(dir / "bigfile.000", std::move(files));
        archive = std::make_unique<vrx::BigfileSet>(dir.path(), 1u);
        objectNames = std::make_shared<const formats::ObjectNames>(*formats::readObjectList(*archive));
        rt.callables().unitFile = [](const vrx::BigfileSet& archives, const std::string& unit) {
            UnitRef read;
            read.name = unit;
            if (std::optional<std::vector<uint8_t>> bytes = archives.read("pc-w\\" + unit + ".drm")) {
                read.drm = std::make_shared<const vrx::Drm>(vrx::parseDrm(std::move(*bytes)));
                read.level = std::make_shared<const formats::Level>(scene::loadUnitLevel(*read.drm));
            }
            return read;
        };
        rt.loadPlayerScript(archive.get());
    }

    /// The World's unit sync: `units`, each carrying the install's object list.
    void sync(std::vector<UnitRef> units) {
        for (UnitRef& unit : units) unit.objectNames = objectNames;
        rt.syncUnits(units);
    }

    Object& object(int uid) {
        Object* o = rt.findObject(uid);
        if (!o) throw std::runtime_error("no object " + std::to_string(uid));
        return *o;
    }

    testkit::TempDir dir;
    std::unique_ptr<vrx::BigfileSet> archive;
    std::shared_ptr<const formats::ObjectNames> objectNames;
    Runtime rt;
};

/// The loaded form of a script unit.
inline UnitRef unitRef(const std::string& name, const sa::ScriptUnit& unit, int32_t scriptClass = 0) {
    UnitRef u;
    u.name = name;
    u.drm = std::make_shared<const vrx::Drm>(vrx::parseDrm(sa::writeScriptUnit(unit)));
    u.level = std::make_shared<const formats::Level>(scene::loadUnitLevel(*u.drm));
    u.origin = unit.origin;
    u.scriptClassId = scriptClass;
    return u;
}

/// The same for a unit of the install `archives`, carrying its object list
/// (none when the install has none) as the unit loader hands it with each
/// unit.
inline UnitRef unitRef(const std::string& name, const sa::ScriptUnit& unit, const vrx::BigfileSet& archives) {
    UnitRef u = unitRef(name, unit);
    if (std::optional<formats::ObjectNames> names = formats::readObjectList(archives))
        u.objectNames = std::make_shared<const formats::ObjectNames>(std::move(*names));
    return u;
}

/// A model file record.
inline testkit::ArchiveRecord modelFile(const std::string& name, const sa::ScriptModel& model) {
    return {"pc-w\\" + name + ".drm", sa::writeScriptModel(model)};
}

inline sa::UnitIntro intro(int32_t uid, uint16_t objectId, uint32_t classId = 0, glm::vec3 position = glm::vec3(0.0f)) {
    sa::UnitIntro i;
    i.record.uid = uid;
    i.record.objectId = objectId;
    i.record.value124 = classId;
    i.record.position = position;
    return i;
}

inline sa::ClassDef scriptClass(uint32_t id, std::string name, std::vector<sa::FunctionDef> functions = {},
                                std::vector<sa::MemberDef> fields = {}) {
    sa::ClassDef c;
    c.id = id;
    c.name = std::move(name);
    c.functions = std::move(functions);
    c.fields = std::move(fields);
    return c;
}

/// field[slot] = value; return.
inline std::vector<sa::Word> storeField(uint32_t slot, int32_t value) {
    return {sa::op(0x0F, int32_t(slot)), sa::op(3, value), sa::op(0x2F), sa::op(0x7B)};
}

/// An object-reference field (type id 51) holding `uid`.
inline sa::MemberDef objectRef(uint16_t slot, uint32_t uid) { return sa::member(3, slot, sa::inPlace(uid), 51); }

} // namespace qz::script::test
