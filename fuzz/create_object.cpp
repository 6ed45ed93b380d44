// Script objects from a level unit: the unit's section file is loaded into a
// script runtime over a small fixed install (object list, player script,
// switch and graph models), its objects are made, hear every built-in event,
// advance their graphs, and are put away again. Malformed input may only ever
// raise FormatError.
#include "script/Runtime.h"
#include "formats/ObjectList.h"
#include "scene/UnitLevel.h"
#include "support/archive/Archive.h"
#include "support/archive/ObjectData.h"
#include "support/script/ScriptModel.h"
#include "vrx/BigfileSet.h"
#include "vrx/FormatError.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

namespace {

namespace sa = qz::testkit::script;

/// The install every input is loaded against, written once.
struct Install {
    Install() {
        const std::string list = qz::testkit::writeObjectList(
            {{1, "x_triggervolume"}, {2, "triggerplane"}, {3, "wall_switch"}, {4, "big_door"}, {5, "machine"},
             {6, "crate_pt_a"}});
        sa::ClassDef player;
        player.id = 205;
        player.name = "player";
        sa::GraphRecord graph;
        graph.initialState = 0;
        graph.states = {{.id = 0x8000, .transitions = {0, 1}}, {.id = 1, .clip = 0, .transitions = {1}}};
        graph.transitions = {{.flags = 0x8021, .timeThreshold = 2.0f, .target = 1},
                             {.id = 0x8000, .flags = 0x0801, .amountThreshold = 1.0f, .target = 0}};
        sa::ScriptModel model;
        model.skeletonResource = 7;
        model.flags = 0x100;
        model.animations = {{3, "active_pulling", qz::testkit::AnimSection{}}, {4, "active_idle", qz::testkit::AnimSection{}}};
        model.graph = graph;
        model.tuning = sa::SwitchTuning{15.0f, 0, 2.0f};
        qz::testkit::writeArchive(dir / "bigfile.000",
                                  {{"\\cr8\\pc-w\\objectlist.txt", std::vector<uint8_t>(list.begin(), list.end())},
                                   {"pc-w\\vessra.drm", sa::assembleBytes({player})},
                                   {"pc-w\\wall_switch.drm", sa::writeScriptModel(model)},
                                   {"pc-w\\machine.drm", sa::writeScriptModel(model)},
                                   {"pc-w\\crate_pt_a.drm", sa::writeScriptModel(model)}});
        archive = std::make_unique<qz::vrx::BigfileSet>(dir.path(), 1u);
    }
    qz::testkit::TempDir dir;
    std::unique_ptr<qz::vrx::BigfileSet> archive;
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static Install install;
    qz::script::Runtime rt;
    rt.setTickLength(1.0 / 30.0);
    try {
        rt.loadPlayerScript(install.archive.get());
        qz::script::UnitRef unit;
        unit.name = "fuzz";
        unit.drm = std::make_shared<const qz::vrx::Drm>(qz::vrx::parseDrm(std::vector<uint8_t>(data, data + size)));
        unit.level = std::make_shared<const qz::formats::Level>(qz::scene::loadUnitLevel(*unit.drm));
        unit.scriptClassId = 300;
        unit.objectNames = std::make_shared<const qz::formats::ObjectNames>(qz::formats::readObjectList(*install.archive).value());
        rt.syncUnits({unit});
        std::vector<int> uids;
        // Events for the first few objects only: each run may spend a whole
        // instruction budget, and the creation paths are what is fuzzed.
        for (const qz::script::Object& o : rt.objects())
            if (uids.size() < 4) uids.push_back(o.uid);
        for (const int uid : uids) {
            for (unsigned kind = 1; kind <= 10; ++kind)
                if (qz::script::Object* o = rt.findObject(uid)) rt.fireObjectEvent(kind, *o, true);
            rt.startGrappleHandler(uid);
            for (int step = 0; step < 4; ++step) rt.advanceGraph(uid);
            rt.takeGraphTransition(uid, 1, -1.0f);
        }
        rt.born() = uids;
        rt.syncUnits({unit});
        rt.syncUnits({});
    } catch (const qz::vrx::FormatError&) {
    }
    return 0;
}
