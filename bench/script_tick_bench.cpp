// The script runtime tick over 100, 1000 and 10000 objects (a fifth of them
// trigger volumes, 50 machines waiting in a native, a player sensor on every
// tenth crate) against a bare loop of the same trigger tests, and against
// the tick's own per-object work done by hand in a plain loop (the waiting
// machines resumed, the trigger and sensor tests); one native call through
// the dispatcher against calling the same native's body directly.
#include "script/Natives.h"
#include "scene/UnitLevel.h"
#include "script/Runtime.h"
#include "script/Transforms.h"
#include "support/archive/Archive.h"
#include "support/archive/ObjectData.h"
#include "support/script/ScriptModel.h"
#include "vrx/BigfileSet.h"
#include "vrx/ObjectListPath.h"
#include "formats/ObjectList.h"

#include <benchmark/benchmark.h>
#include <glm/geometric.hpp>

#include <algorithm>
#include <bit>
#include <memory>
#include <optional>
#include <stdexcept>
#include <vector>

namespace {

using namespace qz;
namespace sa = testkit::script;

constexpr int kWaiting = 50;
constexpr int kSensorEvery = 10;   ///< every tenth crate watches itself with a player sensor
constexpr float kSensorRadius = 5.0f;
constexpr uint16_t kSensorSlot = 8;

/// An install with an object list and a unit of `count` objects: every fifth
/// a box trigger volume, the others crates whose handler 72 waits for an
/// instance that never comes (`instanceref` 6) and whose handler 71 arms
/// the player sensor of field 8 on the crate itself.
struct TickUnit {
    explicit TickUnit(int count) {
        const std::string list = testkit::writeObjectList({{1, "crate"}, {2, "x_triggervolume"}});
        sa::ClassDef player;
        player.id = 205;
        player.name = "player";
        testkit::writeArchive(dir / "bigfile.000",
                              {{qz::vrx::kObjectListPath, std::vector<uint8_t>(list.begin(), list.end())},
                               {"pc-w\\vessra.drm", sa::assembleBytes({player})}});
        archive = std::make_unique<vrx::BigfileSet>(dir.path(), 1u);

        sa::ClassDef ref;
        ref.id = 200;
        ref.name = "instanceref";
        for (int16_t m = 0; m < 7; ++m) ref.functions.push_back(sa::nativeFunction(m));
        sa::ClassDef sensor;
        sensor.id = 210;
        sensor.name = "playersensor";
        for (int16_t m = 0; m < 4; ++m) sensor.functions.push_back(sa::nativeFunction(m, m == 1 ? std::vector<uint16_t>{} : std::vector<uint16_t>{4}));
        sa::ClassDef crate;
        crate.id = 101;
        crate.name = "crate";
        // The sensor's definition: active (value 0), events on entering and
        // leaving (extra 0x0101), the radius in the next word.
        crate.fields = {sa::member(11, kSensorSlot, sa::named(0, std::nullopt, {0x0101u, std::bit_cast<uint32_t>(kSensorRadius)}), 210)};
        crate.functions = {
            sa::handler(72, {sa::op(3, 0x7FFFFF), sa::op(0x69), sa::pointer(sa::function(6, 0)), sa::op(0x7B)}),
            sa::handler(71, {sa::op(0x0A, 0), sa::op(0x0F, kSensorSlot), sa::op(0x65), sa::pointer(sa::function(2, 1)),
                             sa::op(3, 1), sa::op(0x0F, kSensorSlot), sa::op(0x65), sa::pointer(sa::function(0, 1)),
                             sa::op(0x7B)})};
        sa::ScriptUnit unit;
        unit.classes = {ref, sensor, crate};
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
        unitRef.level = std::make_shared<const qz::formats::Level>(qz::scene::loadUnitLevel(*unitRef.drm));
        unitRef.objectNames = std::make_shared<const qz::formats::ObjectNames>(*qz::formats::readObjectList(*archive));
    }

    /// A runtime with the unit's objects, kWaiting waiting machines and the
    /// armed sensors; the sensors watch the objects' positions.
    std::unique_ptr<script::Runtime> runtime() const {
        auto rt = std::make_unique<script::Runtime>();
        rt->loadPlayerScript(archive.get());
        rt->syncUnits({unitRef});
        rt->setTickLength(1.0 / 60.0);
        script::Runtime* r = rt.get();
        rt->callables().pointOf = [r](int uid, int) {
            const script::Object* o = r->findObject(uid);
            return o ? script::ObjectPoint{o->position, true} : script::ObjectPoint{};
        };
        int started = 0, crates = 0;
        std::vector<int32_t> uids;
        for (const script::Object& o : rt->objects())
            if (o.instance) uids.push_back(o.uid);
        for (const int32_t uid : uids) {
            if (started < kWaiting) {
                rt->startHandler(uid, 72, {});
                ++started;
            }
            if (crates++ % kSensorEvery == 0) rt->startHandler(uid, 71, {});
        }
        if (rt->sensors().empty()) throw std::logic_error("no sensors");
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

void RuntimeTickVsHand(benchmark::State& state) {
    RuntimeTick(state);
    state.counters["ns_per_object"] = benchmark::Counter(double(state.iterations()) * double(state.range(0)),
                                                         benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

/// The tick's own per-object work by hand: the busy machines resumed as the
/// tick resumes them (their wait counted down, the step count reset), the
/// player against every trigger volume, every armed sensor's radius test.
void RuntimeTickVsHand_baseline(benchmark::State& state) {
    const TickUnit unit(int(state.range(0)));
    const std::unique_ptr<script::Runtime> rt = unit.runtime();
    std::vector<std::shared_ptr<script::vm::Machine>> waiting;
    std::vector<const script::Object*> volumes;
    for (const script::Object& o : rt->objects()) {
        if (o.machine && o.machine->busy()) waiting.push_back(o.machine);
        if (o.kind == script::ObjectKind::TriggerVolume) volumes.push_back(&o);
    }
    struct Watch {
        const script::Object* target;
        float radiusSquared;
        bool inside;
    };
    std::vector<Watch> watches;
    for (const auto& [key, sensor] : rt->sensors())
        watches.push_back({rt->findObject(sensor.target), kSensorRadius * kSensorRadius, sensor.inside});
    std::vector<uint8_t> inside(volumes.size());
    const float dt = 1.0f / 60.0f;
    uint64_t tick = 0;
    for (auto _ : state) {
        for (const std::shared_ptr<script::vm::Machine>& m : waiting) {
            m->clearError();
            m->setWait(std::max(0.0f, m->wait() - dt));
            if (m->wait() > 0.0f) continue;
            m->setSteps(0);
            if (m->run() != script::vm::Machine::kSuspended) throw std::logic_error("a waiting machine ended");
        }
        const glm::vec3 p = playerAt(tick++) + glm::vec3(0.0f, 0.0f, 200.0f);
        for (size_t i = 0; i < volumes.size(); ++i)
            inside[i] = script::triggerContains(volumes[i]->trigger, volumes[i]->position, volumes[i]->angles, p);
        for (Watch& w : watches) {
            const glm::vec3 d = playerAt(tick) - w.target->position;
            w.inside = w.radiusSquared >= glm::dot(d, d);
        }
        benchmark::DoNotOptimize(inside.data());
        benchmark::DoNotOptimize(watches.data());
    }
    state.counters["ns_per_object"] = benchmark::Counter(double(state.iterations()) * double(state.range(0)),
                                                         benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

BENCHMARK(RuntimeTickVsHand)->Arg(100)->Arg(1000)->Arg(10000)->Unit(benchmark::kMicrosecond);
BENCHMARK(RuntimeTickVsHand_baseline)->Arg(100)->Arg(1000)->Arg(10000)->Unit(benchmark::kMicrosecond);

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
