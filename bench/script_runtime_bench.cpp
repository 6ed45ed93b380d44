// The script runtime: making the objects of a unit of 2000 intros (each
// through createObject, with their created handlers) against reading the
// unit's intros and script classes alone.
#include "formats/level/Level.h"
#include "scene/UnitLevel.h"
#include "script/Runtime.h"
#include "script/vm/ReadProgram.h"
#include "support/archive/Archive.h"
#include "support/archive/ObjectData.h"
#include "support/script/ScriptModel.h"
#include "vrx/BigfileSet.h"
#include "vrx/ObjectListPath.h"
#include "formats/ObjectList.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <stdexcept>
#include <vector>

namespace {

using namespace qz;
namespace sa = testkit::script;

constexpr int kIntros = 2000;

/// An install (object list, player script, a switch and a door model) and a
/// unit of kIntros intros: scripted crates, trigger volumes, switches, doors.
struct BigUnit {
    BigUnit() {
        const std::string list = testkit::writeObjectList(
            {{1, "crate"}, {2, "x_triggervolume"}, {3, "wall_switch"}, {4, "big_door"}});
        sa::ClassDef player;
        player.id = 205;
        player.name = "player";
        sa::ScriptModel model;
        model.skeletonResource = 7;
        model.animations = {{3, "active_pulling", testkit::AnimSection{}}, {4, "active_idle", testkit::AnimSection{}},
                            {5, "door_opening", testkit::AnimSection{}}, {6, "idle_open", testkit::AnimSection{}}};
        testkit::writeArchive(dir / "bigfile.000",
                              {{qz::vrx::kObjectListPath, std::vector<uint8_t>(list.begin(), list.end())},
                               {"pc-w\\vessra.drm", sa::assembleBytes({player})},
                               {"pc-w\\wall_switch.drm", sa::writeScriptModel(model)},
                               {"pc-w\\big_door.drm", sa::writeScriptModel(model)}});
        archive = std::make_unique<vrx::BigfileSet>(dir.path(), 1u);

        sa::ClassDef crate;
        crate.id = 101;
        crate.name = "crate";
        crate.fields = {sa::member(3, 12, sa::inPlace(2), 51), sa::member(0x0B, 16, {}, 205), sa::member(1, 20, sa::inPlace(3))};
        crate.functions = {sa::body({sa::op(0x0F, 8), sa::op(3, 42), sa::op(0x2F), sa::op(0x7B)}),
                           sa::handler(55, {sa::op(0x0F, 12), sa::op(0x7B)})};
        sa::ScriptUnit unit;
        unit.classes = {crate};
        for (int i = 0; i < kIntros; ++i) {
            sa::UnitIntro in;
            in.record.uid = i + 1;
            in.record.objectId = uint16_t(1 + i % 4);
            in.record.position = {float(i), 0.0f, 0.0f};
            if (i % 4 == 0) in.record.value124 = 101;
            if (i % 4 == 1) {
                sa::IntroData box;
                box.shape = 1;
                box.extents = {1.0f, 1.0f, 1.0f};
                in.data = box;
            }
            unit.intros.push_back(in);
        }
        ref.name = "big";
        ref.drm = std::make_shared<const vrx::Drm>(vrx::parseDrm(sa::writeScriptUnit(unit)));
        ref.level = std::make_shared<const qz::formats::Level>(qz::scene::loadUnitLevel(*ref.drm));
        ref.objectNames = std::make_shared<const qz::formats::ObjectNames>(*qz::formats::readObjectList(*archive));
    }
    testkit::TempDir dir;
    std::unique_ptr<vrx::BigfileSet> archive;
    script::UnitRef ref;
};

void LoadUnitObjects(benchmark::State& state) {
    const BigUnit unit;
    for (auto _ : state) {
        script::Runtime rt;
        rt.loadPlayerScript(unit.archive.get());
        rt.syncUnits({unit.ref});
        if (rt.objects().size() != size_t(kIntros)) throw std::logic_error("objects missing");
        benchmark::DoNotOptimize(rt.objects().data());
    }
}

void LoadUnitObjects_baseline(benchmark::State& state) {
    const BigUnit unit;
    for (auto _ : state) {
        const formats::Level level =
            formats::loadLevel(*unit.ref.drm, [](const vrx::Drm::Section&) { return std::vector<float>{}; });
        std::vector<script::vm::ScriptClass> classes;
        for (unsigned s = 0; s < unit.ref.drm->sections.size(); ++s)
            if (unit.ref.drm->sections[s].type == vrx::section::kScript)
                classes.push_back(script::vm::readProgram(*unit.ref.drm, s));
        benchmark::DoNotOptimize(level.intros.data());
        benchmark::DoNotOptimize(script::vm::makeProgram(std::move(classes)));
    }
}

BENCHMARK(LoadUnitObjects)->Unit(benchmark::kMillisecond);
BENCHMARK(LoadUnitObjects_baseline)->Unit(benchmark::kMillisecond);

} // namespace
