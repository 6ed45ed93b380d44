#pragma once

// A World whose script runtime reads a small install (an object list) and
// holds the objects of one script unit "u1", for the natives and the
// cinematic objects.

#include "TickFixture.h"
#include "scene/UnitLevel.h"

#include "support/archive/Archive.h"
#include "support/archive/ObjectData.h"
#include "support/script/ScriptModel.h"
#include "vrx/BigfileSet.h"
#include "vrx/Drm.h"
#include "formats/ObjectList.h"

#include <memory>
#include <optional>

namespace qz::game::test {

namespace sa = testkit::script;

/// The script class every test object has (objects are made only for
/// intros with a class or a path).
inline constexpr uint32_t kThingClass = 101;

inline sa::UnitIntro scriptIntro(int32_t uid, uint16_t objectId, glm::vec3 position = glm::vec3(0.0f)) {
    sa::UnitIntro i;
    i.record.uid = uid;
    i.record.objectId = objectId;
    i.record.value124 = kThingClass;
    i.record.position = position;
    return i;
}

/// A script unit of these intros with the class they use.
inline sa::ScriptUnit scriptUnit(std::vector<sa::UnitIntro> intros) {
    sa::ScriptUnit unit;
    sa::ClassDef thing;
    thing.id = kThingClass;
    thing.name = "thing";
    unit.classes = {thing};
    unit.intros = std::move(intros);
    return unit;
}

/// Objects 1 "lamp" at (10, 0, 0), 2 "crate" at (100, 0, 0), 3 "hook_grapple"
/// (the object list also names 4 "motorcycle").
struct ScriptWorld : TickWorld {
    testkit::TempDir dir;
    std::unique_ptr<vrx::BigfileSet> archive;
    std::shared_ptr<const vrx::Drm> unitDrm;
    /// The install's object list, as the unit loader hands it with each unit.
    std::shared_ptr<const formats::ObjectNames> objectNames;

    /// `base`: a class the objects' class derives from (none by default).
    explicit ScriptWorld(std::vector<testkit::ArchiveRecord> files = {}, std::optional<sa::ClassDef> base = std::nullopt) {
        const std::string list = testkit::writeObjectList({{1, "lamp"}, {2, "crate"}, {3, "hook_grapple"}, {4, "motorcycle"}});
        files.push_back({"\\cr8\\pc-w\\objectlist.txt", std::vector<uint8_t>(list.begin(), list.end())});
        testkit::writeArchive(dir / "bigfile.000", std::move(files));
        archive = std::make_unique<vrx::BigfileSet>(dir.path(), 1u);
        world.script().loadPlayerScript(archive.get());
        objectNames = std::make_shared<const formats::ObjectNames>(*formats::readObjectList(*archive));
        sa::ScriptUnit unit = scriptUnit({scriptIntro(1, 1, {10, 0, 0}), scriptIntro(2, 2, {100, 0, 0}), scriptIntro(3, 3)});
        if (base) {
            unit.classes[0].baseId = base->id;
            unit.classes.push_back(std::move(*base));
        }
        unitDrm = std::make_shared<const vrx::Drm>(vrx::parseDrm(sa::writeScriptUnit(unit)));
        script::UnitRef ref;
        ref.name = "u1";
        ref.drm = unitDrm;
        ref.level = std::make_shared<const formats::Level>(scene::loadUnitLevel(*unitDrm));
        ref.objectNames = objectNames;
        world.script().syncUnits({ref});
    }
};

} // namespace qz::game::test
