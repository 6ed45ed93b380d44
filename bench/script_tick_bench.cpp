// The script runtime tick over 100, 1000 and 10000 objects (a fifth of them
// trigger volumes, 50 machines waiting in a native) against a bare loop of
// the same trigger tests; one native call through the dispatcher against
// calling the same native's body directly.
#include "script/Natives.h"
#include "script/Runtime.h"
#include "script/Transforms.h"
#include "support/archive/Archive.h"
#include "support/archive/ObjectData.h"
#include "support/script/ScriptModel.h"
#include "vrx/BigfileSet.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <stdexcept>
#include <vector>

namespace {

using namespace qz;
namespace sa = testkit::script;

constexpr int kWaiting = 50;

/// An install with an object list and a unit of `count` objects: every fifth
/// a box trigger volume, the others crates whose handler 72 waits for an
/// instance that never comes (`instanceref` 6).
struct TickUnit {
    explicit TickUnit(int count) {
        const std::string list = testkit::writeObjectList({{1, "crate"}, {2, "x_triggervolume"}});
        sa::ClassDef player;
        player.id = 205;
        player.name = "player";
        testkit::writeArchive(dir / "bigfile.000",
                              {{"\\cr8\\pc-w\\objectlist.txt", std::vector<uint8_t>(list.begin(), list.end())},
                               {"pc-w\\vessra.drm", sa::assembleBytes({player})}});
        archive = std::make_unique<vrx::BigfileSet>(dir.path(), 1u);

        sa::ClassDef ref;
        ref.id = 200;
        ref.name = "instanceref";
        for (int16_t m = 0; m < 7; ++m) ref.functions.push_back(sa::nativeFunction(m));
        sa::ClassDef crate;
        crate.id = 101;
        crate.name = "crate";
        crate.functions = {
            sa::handler(72, {sa::op(3, 0x7FFFFF), sa::op(0x69), sa::pointer(sa::function(6, 0)), sa::op(0x7B)})};
        sa::ScriptUnit unit;
        unit.classes = {ref, crate};
        for (int i = 0; i < count; ++i) {
            sa::UnitIntro in;
            in.record.uid = i + 1;
            in.record.position = {float(i % 100) * 10.0f, float(i / 100) * 10.0f, 0.0f};
            if (i % 5 == 0) {
                in.record.objectId = 2;
                sa::IntroData box;
                box.shape = 1;
                box.extents = {4.0f, 4.0f, 4.0f};
                in.data = box;
            } else {
                in.record.objectId = 1;
                in.record.value124 = 101;
            }
            unit.intros.push_back(in);
        }
        unitRef.name = "tick";
        unitRef.drm = std::make_shared<const vrx::Drm>(vrx::parseDrm(sa::writeScriptUnit(unit)));
    }

    /// A runtime with the unit's objects and kWaiting waiting machines.
    std::unique_ptr<script::Runtime> runtime() const {
        auto rt = std::make_unique<script::Runtime>();
        rt->loadPlayerScript(archive.get());
        rt->syncUnits({unitRef});
        rt->setTickLength(1.0 / 60.0);
        int started = 0;
        for (const script::Object& o : rt->objects())
            if (o.instance && started < kWaiting) {
                rt->startHandler(o.uid, 72, {});
                ++started;
            }
        return rt;
    }

    testkit::TempDir dir;
    std::unique_ptr<vrx::BigfileSet> archive;
    script::UnitRef unitRef;
};

/// The player walks along the first row of volumes.
glm::vec3 playerAt(uint64_t tick) { return {float(tick % 1000), 0.0f, -200.0f}; }

void RuntimeTick(benchmark::State& state) {
    const TickUnit unit(int(state.range(0)));
    const std::unique_ptr<script::Runtime> rt = unit.runtime();
    uint64_t tick = 0;
    for (auto _ : state) {
        rt->tick({playerAt(tick++), false, 0});
        benchmark::DoNotOptimize(rt->eventLog().data());
    }
    if (rt->objectlessMachines().size() + rt->objects().size() == 0) throw std::logic_error("no objects");
}

void RuntimeTick_baseline(benchmark::State& state) {
    const TickUnit unit(int(state.range(0)));
    const std::unique_ptr<script::Runtime> rt = unit.runtime();
    std::vector<const script::Object*> volumes;
    for (const script::Object& o : rt->objects())
        if (o.kind == script::ObjectKind::TriggerVolume) volumes.push_back(&o);
    std::vector<uint8_t> inside(volumes.size());
    uint64_t tick = 0;
    for (auto _ : state) {
        const glm::vec3 p = playerAt(tick++) + glm::vec3(0.0f, 0.0f, 200.0f);
        for (size_t i = 0; i < volumes.size(); ++i)
            inside[i] = script::triggerContains(volumes[i]->trigger, volumes[i]->position, volumes[i]->angles, p);
        benchmark::DoNotOptimize(inside.data());
    }
}

BENCHMARK(RuntimeTick)->Arg(100)->Arg(1000)->Arg(10000)->Unit(benchmark::kMicrosecond);
BENCHMARK(RuntimeTick_baseline)->Arg(100)->Arg(1000)->Arg(10000)->Unit(benchmark::kMicrosecond);

/// `gamebase` 4 (read a game value) with one argument.
struct GameValueCall {
    script::Runtime rt;
    script::vm::Value arg = script::vm::Value::makeNumber(17);
    script::vm::NativeContext context() const {
        script::vm::NativeContext c;
        c.className = "gamebase";
        c.method = 4;
        c.args = &arg;
        c.argCount = 1;
        return c;
    }
};

void CallNative(benchmark::State& state) {
    GameValueCall call;
    for (auto _ : state) {
        script::vm::NativeContext c = call.context();
        benchmark::DoNotOptimize(call.rt.callNative(0, c));
        benchmark::DoNotOptimize(c.result);
    }
}

void CallNative_baseline(benchmark::State& state) {
    GameValueCall call;
    for (auto _ : state) {
        script::vm::NativeContext c = call.context();
        script::NativeCall n(call.rt, 0, c);
        benchmark::DoNotOptimize(script::Natives::gamebase(n));
        benchmark::DoNotOptimize(c.result);
    }
}

BENCHMARK(CallNative);
BENCHMARK(CallNative_baseline);

} // namespace
