// The script machine: a counting loop with field stores and a native call,
// in runs of about 90000 instructions, against the same loop in Lua 5.4 and
// in plain C++; two loops shaped like the game's scripts (a handler that
// walks an object's fields and calls three natives, run for 1,000 objects;
// a state function that waits and resumes every tick, in 1,000 machines)
// against the same in Lua; and the class loader against parsing the
// section file alone.
#include "script/vm/Machine.h"
#include "script/vm/Program.h"
#include "script/vm/ReadProgram.h"
#include "support/script/ScriptAssembler.h"
#include "vrx/Drm.h"

#include <benchmark/benchmark.h>

extern "C" {
#include <lauxlib.h>
#include <lua.h>
#include <lualib.h>
}

#include <algorithm>
#include <bit>
#include <cstdint>
#include <initializer_list>
#include <memory>
#include <stdexcept>
#include <vector>

namespace {

using namespace qz;
namespace sa = testkit::script;
namespace vm = script::vm;

/// 13 instructions an iteration: 6900 iterations make a run of about 90000.
constexpr int kIterations = 6900;

/// Class 200 "corebase" with the counting native: one argument, a result.
sa::ClassDef countingNatives() {
    sa::ClassDef natives;
    natives.id = 200;
    natives.name = "corebase";
    natives.functions = {sa::nativeFunction(1, {4}, 1)};
    return natives;
}

/// The program of the two classes, read back as the loader reads them.
std::shared_ptr<vm::Program> programOf(const sa::ClassDef& natives, const sa::ClassDef& c) {
    const vrx::Drm drm = vrx::parseDrm(sa::assembleBytes({natives, c}));
    return vm::makeProgram({vm::readProgram(drm, 0), vm::readProgram(drm, 1)});
}

/// Handler 1 of class 100: field 4 counts up, each step calls the native
/// (argument: the count, result into local 8) until the count reaches kIterations.
std::shared_ptr<vm::Program> loopProgram() {
    sa::ClassDef c;
    c.id = 100;
    c.name = "counter";
    c.functions = {sa::handler(
        1, {sa::op(0x0F, 4), sa::op(0x0B, 4), sa::op(3, 1), sa::op(0x3E), sa::op(0x2F),          // count += 1
            sa::op(9, 8), sa::op(0x0B, 4), sa::op(0x66), sa::pointer(sa::function(0, 0)),        // local 8 = native(count)
            sa::op(0x0B, 4), sa::op(3, kIterations), sa::op(0x43), sa::op(0x64, 1), sa::op(0x63, -14), sa::op(0x7B)})};
    return programOf(countingNatives(), c);
}

struct LoopFixture {
    LoopFixture() : program(loopProgram()), instance(program->makeInstance(7, 100)) {
        machine.setInstanceLookup([this](int uid) { return uid == 7 ? instance.get() : nullptr; });
        machine.setNatives([](vm::NativeContext& c) {
            c.result = vm::Value::makeNumber(c.args[0].number * 2);
            return true;
        });
    }
    void run() {
        instance->fields[4] = 0;
        if (!machine.start(*instance, 1, nullptr, 0) || machine.busy()) throw std::runtime_error(machine.error());
    }
    std::shared_ptr<vm::Program> program;
    std::shared_ptr<vm::Instance> instance;
    vm::Machine machine;
};

void machineLoop(benchmark::State& state) {
    LoopFixture f;
    for (auto _ : state) {
        f.run();
        benchmark::DoNotOptimize(f.instance->fields[4]);
    }
    state.counters["instructions"] = double(f.machine.steps());
}

void ScriptLoopVsLua(benchmark::State& state) { machineLoop(state); }
void ScriptLoopVsCpp(benchmark::State& state) { machineLoop(state); }

int luaNative(lua_State* L) {
    lua_pushinteger(L, luaL_checkinteger(L, 1) * 2);
    return 1;
}

/// The same loop in Lua: a table field counts up and a C function is called
/// with it each step.
void ScriptLoopVsLua_baseline(benchmark::State& state) {
    lua_State* L = luaL_newstate();
    luaL_openlibs(L);
    lua_register(L, "native", luaNative);
    const char* source =
        "local obj = {count = 0}\n"
        "return function(n)\n"
        "  obj.count = 0\n"
        "  local r\n"
        "  repeat\n"
        "    obj.count = obj.count + 1\n"
        "    r = native(obj.count)\n"
        "  until not (obj.count < n)\n"
        "  return obj.count\n"
        "end\n";
    if (luaL_dostring(L, source) != LUA_OK) throw std::runtime_error(lua_tostring(L, -1));
    const int fn = luaL_ref(L, LUA_REGISTRYINDEX);
    for (auto _ : state) {
        lua_rawgeti(L, LUA_REGISTRYINDEX, fn);
        lua_pushinteger(L, kIterations);
        if (lua_pcall(L, 1, 1, 0) != LUA_OK) throw std::runtime_error(lua_tostring(L, -1));
        benchmark::DoNotOptimize(lua_tointeger(L, -1));
        lua_pop(L, 1);
    }
    lua_close(L);
}

struct PlainObject {
    int count = 0;
};

[[gnu::noinline]] int plainNative(int x) { return x * 2; }

/// The same loop in plain C++: a field of a struct and a call of a function
/// that is not inlined.
void ScriptLoopVsCpp_baseline(benchmark::State& state) {
    PlainObject obj;
    for (auto _ : state) {
        obj.count = 0;
        int r = 0;
        do {
            ++obj.count;
            benchmark::DoNotOptimize(obj.count);
            r = plainNative(obj.count);
            benchmark::DoNotOptimize(r);
        } while (obj.count < kIterations);
    }
}

/// Two words: opcode 2 and the bits of `f`.
std::vector<sa::Word> pushFloat(float f) { return {sa::op(2), sa::plain(std::bit_cast<uint32_t>(f))}; }

std::vector<sa::Word> joined(std::initializer_list<std::vector<sa::Word>> parts) {
    std::vector<sa::Word> out;
    for (const std::vector<sa::Word>& p : parts) out.insert(out.end(), p.begin(), p.end());
    return out;
}

/// The natives of the game-shaped benchmarks: "corebase" functions of 2, 3
/// and 4 parameters (the second takes a float first), and the same three in
/// Lua.
sa::ClassDef gameNatives() {
    sa::ClassDef natives;
    natives.id = 200;
    natives.name = "corebase";
    natives.functions = {sa::nativeFunction(1, {4, 8}, 1), sa::nativeFunction(2, {4, 8, 12}, 1),
                         sa::nativeFunction(3, {4, 8, 12, 16}, 1)};
    return natives;
}

int32_t native2(int32_t a, int32_t b) { return a * 3 + b; }
int32_t native3(float x, int32_t b, int32_t c) { return (int32_t(x) ^ b) + c; }
int32_t native4(int32_t a, int32_t b, int32_t c, int32_t d) { return (a + b) * 2 - c + (d & 7); }

bool machineNatives(vm::NativeContext& c) {
    const vm::Value* a = c.args;
    switch (c.method) {
    case 0: c.result = vm::Value::makeNumber(native2(a[0].number, a[1].number)); return true;
    case 1: c.result = vm::Value::makeNumber(native3(std::bit_cast<float>(a[0].number), a[1].number, a[2].number)); return true;
    case 2: c.result = vm::Value::makeNumber(native4(a[0].number, a[1].number, a[2].number, a[3].number)); return true;
    default: return false;
    }
}

int32_t luaInt(lua_State* L, int i) { return int32_t(luaL_checkinteger(L, i)); }
int luaNative2(lua_State* L) {
    lua_pushinteger(L, native2(luaInt(L, 1), luaInt(L, 2)));
    return 1;
}
int luaNative3(lua_State* L) {
    lua_pushinteger(L, native3(float(luaL_checknumber(L, 1)), luaInt(L, 2), luaInt(L, 3)));
    return 1;
}
int luaNative4(lua_State* L) {
    lua_pushinteger(L, native4(luaInt(L, 1), luaInt(L, 2), luaInt(L, 3), luaInt(L, 4)));
    return 1;
}

/// A Lua state with the three natives, the counting native and `source`
/// run; the value it returned is kept in the registry (`chunk`).
struct LuaState {
    explicit LuaState(const char* source) : L(luaL_newstate()) {
        luaL_openlibs(L);
        lua_register(L, "native", luaNative);
        lua_register(L, "native2", luaNative2);
        lua_register(L, "native3", luaNative3);
        lua_register(L, "native4", luaNative4);
        if (luaL_dostring(L, source) != LUA_OK) throw std::runtime_error(lua_tostring(L, -1));
        chunk = luaL_ref(L, LUA_REGISTRYINDEX);
    }
    ~LuaState() { lua_close(L); }
    LuaState(const LuaState&) = delete;
    LuaState& operator=(const LuaState&) = delete;
    lua_State* L;
    int chunk = LUA_NOREF;
};

constexpr int kObjects = 1000;

/// The walker's fields: health, speed, x, y, state, timer, target, flags.
enum WalkerField : int32_t { kHealth = 4, kSpeed = 8, kX = 12, kY = 16, kState = 20, kTimer = 24, kTarget = 28, kFlags = 32 };

/// Handler 1 of class 100: reads the object's fields, moves it, runs its
/// timer and calls the three natives, storing their results in a local, a
/// local and a field:
///   a = native2(health, state); x = x + speed;
///   if (timer < 1) timer = timer + 0.5;
///   b = native3(x, y, target); flags = flags | (a & 3);
///   state = native4(a, b, health, flags) & 0xFFFF
std::shared_ptr<vm::Program> walkerProgram() {
    sa::ClassDef c;
    c.id = 100;
    c.name = "walker";
    const auto f = [](WalkerField slot) { return sa::op(0x0B, slot); };
    const auto ref = [](WalkerField slot) { return sa::op(0x0F, slot); };
    const sa::Word call = sa::op(0x66);
    c.functions = {sa::handler(
        1, joined({{sa::op(9, 8), f(kHealth), f(kState), call, sa::pointer(sa::function(0, 0))},
                   {ref(kX), f(kX), f(kSpeed), sa::op(0x48), sa::op(0x2F)},
                   {f(kTimer)}, pushFloat(1.0f), {sa::op(0x4C), sa::op(0x64, 6)},
                   {ref(kTimer), f(kTimer)}, pushFloat(0.5f), {sa::op(0x48), sa::op(0x2F)},
                   {sa::op(9, 12), f(kX), f(kY), f(kTarget), call, sa::pointer(sa::function(1, 0))},
                   {ref(kFlags), f(kFlags), sa::op(8, 8), sa::op(3, 3), sa::op(0x54), sa::op(0x55), sa::op(0x2F)},
                   {sa::op(9, 16), sa::op(8, 8), sa::op(8, 12), f(kHealth), f(kFlags), call, sa::pointer(sa::function(2, 0))},
                   {ref(kState), sa::op(8, 16), sa::op(3, 0xFFFF), sa::op(0x54), sa::op(0x2F), sa::op(0x7B)}}))};
    return programOf(gameNatives(), c);
}

/// The starting fields of object k.
std::vector<std::pair<WalkerField, uint32_t>> walkerFields(int k) {
    return {{kHealth, uint32_t(100 + k % 7)}, {kSpeed, std::bit_cast<uint32_t>(0.25f)}, {kX, std::bit_cast<uint32_t>(float(k))},
            {kY, uint32_t(k * 3)},            {kState, uint32_t(k % 5)},               {kTimer, 0u},
            {kTarget, uint32_t(k + 1)},       {kFlags, 0u}};
}

/// kObjects instances of the walker and one machine that runs the handler
/// for each in turn.
struct WalkerFixture {
    WalkerFixture() : program(walkerProgram()) {
        for (int k = 0; k < kObjects; ++k) {
            instances.push_back(program->makeInstance(k + 1, 100));
            for (const auto& [slot, word] : walkerFields(k)) instances.back()->fields[uint32_t(slot)] = word;
        }
        machine.setInstanceLookup([this](int uid) {
            return uid >= 1 && uid <= kObjects ? instances[size_t(uid - 1)].get() : nullptr;
        });
        machine.setNatives(machineNatives);
    }
    void run() {
        for (const std::shared_ptr<vm::Instance>& inst : instances)
            if (!machine.start(*inst, 1, nullptr, 0) || machine.busy()) throw std::runtime_error(machine.error());
    }
    std::shared_ptr<vm::Program> program;
    std::vector<std::shared_ptr<vm::Instance>> instances;
    vm::Machine machine;
};

void ScriptHandlerVsLua(benchmark::State& state) {
    WalkerFixture f;
    for (auto _ : state) {
        f.run();
        benchmark::DoNotOptimize(f.instances.back()->fields[kState]);
    }
    state.counters["instructions"] = double(f.machine.steps());
}

/// The same handler in Lua over kObjects tables, the numbers kept as Lua
/// keeps them (integers and floats).
void ScriptHandlerVsLua_baseline(benchmark::State& state) {
    LuaState lua(
        "local objects = {}\n"
        "local function walk(o)\n"
        "  local a = native2(o.health, o.state)\n"
        "  o.x = o.x + o.speed\n"
        "  if o.timer < 1.0 then o.timer = o.timer + 0.5 end\n"
        "  local b = native3(o.x, o.y, o.target)\n"
        "  o.flags = o.flags | (a & 3)\n"
        "  o.state = native4(a, b, o.health, o.flags) & 0xFFFF\n"
        "end\n"
        "return {objects = objects, run = function()\n"
        "  for i = 1, #objects do walk(objects[i]) end\n"
        "end}\n");
    lua_State* L = lua.L;
    lua_rawgeti(L, LUA_REGISTRYINDEX, lua.chunk);
    lua_getfield(L, -1, "objects");
    for (int k = 0; k < kObjects; ++k) {
        lua_newtable(L);
        const auto set = [L](const char* name, int64_t n) {
            lua_pushinteger(L, n);
            lua_setfield(L, -2, name);
        };
        set("health", 100 + k % 7);
        lua_pushnumber(L, 0.25);
        lua_setfield(L, -2, "speed");
        lua_pushnumber(L, double(k));
        lua_setfield(L, -2, "x");
        set("y", k * 3);
        set("state", k % 5);
        lua_pushnumber(L, 0.0);
        lua_setfield(L, -2, "timer");
        set("target", k + 1);
        set("flags", 0);
        lua_rawseti(L, -2, k + 1);
    }
    lua_pop(L, 1);
    lua_getfield(L, -1, "run");
    const int run = luaL_ref(L, LUA_REGISTRYINDEX);
    lua_pop(L, 1);
    for (auto _ : state) {
        lua_rawgeti(L, LUA_REGISTRYINDEX, run);
        if (lua_pcall(L, 0, 0, 0) != LUA_OK) throw std::runtime_error(lua_tostring(L, -1));
    }
}

/// Handler 1 of class 100: a state loop that counts field 4 up, calls the
/// counting native with it and waits 0 seconds, then goes round again.
std::shared_ptr<vm::Program> waiterProgram() {
    sa::ClassDef c;
    c.id = 100;
    c.name = "waiter";
    c.functions = {sa::handler(1, joined({{sa::op(0x0F, 4), sa::op(0x0B, 4), sa::op(3, 1), sa::op(0x3E), sa::op(0x2F)},
                                          {sa::op(9, 8), sa::op(0x0B, 4), sa::op(0x66), sa::pointer(sa::function(0, 0))},
                                          pushFloat(0.0f),
                                          {sa::op(0x80), sa::op(0x63, -13)}}))};
    return programOf(countingNatives(), c);
}

/// kObjects waiting machines, resumed once a tick as the runtime resumes
/// them (the wait counted down by the tick, the step count reset).
struct WaiterFixture {
    static constexpr float kTick = 1.0f / 60.0f;
    WaiterFixture() : program(waiterProgram()) {
        for (int k = 0; k < kObjects; ++k) {
            instances.push_back(program->makeInstance(k + 1, 100));
            auto m = std::make_unique<vm::Machine>();
            m->setInstanceLookup([this](int uid) {
                return uid >= 1 && uid <= kObjects ? instances[size_t(uid - 1)].get() : nullptr;
            });
            m->setNatives([](vm::NativeContext& c) {
                c.result = vm::Value::makeNumber(c.args[0].number * 2);
                return true;
            });
            if (!m->start(*instances.back(), 1, nullptr, 0) || !m->busy()) throw std::runtime_error(m->error());
            machines.push_back(std::move(m));
        }
    }
    void tick() {
        for (const std::unique_ptr<vm::Machine>& m : machines) {
            m->clearError();
            m->setWait(std::max(0.0f, m->wait() - kTick));
            if (m->wait() > 0.0f) continue;
            m->setSteps(0);
            if (m->run() != vm::Machine::kSuspended) throw std::runtime_error(m->error());
        }
    }
    std::shared_ptr<vm::Program> program;
    std::vector<std::shared_ptr<vm::Instance>> instances;
    std::vector<std::unique_ptr<vm::Machine>> machines;
};

void ScriptStatesVsLua(benchmark::State& state) {
    WaiterFixture f;
    for (auto _ : state) {
        f.tick();
        benchmark::DoNotOptimize(f.instances.back()->fields[4]);
    }
}

/// The same in Lua: kObjects coroutines, each counting a table field up,
/// calling the native with it and yielding its wait, resumed once a tick.
void ScriptStatesVsLua_baseline(benchmark::State& state) {
    LuaState lua(
        "return function(obj)\n"
        "  while true do\n"
        "    obj.count = obj.count + 1\n"
        "    local r = native(obj.count)\n"
        "    coroutine.yield(0.0)\n"
        "  end\n"
        "end\n");
    lua_State* L = lua.L;
    std::vector<lua_State*> threads;
    std::vector<double> waits(kObjects, 0.0);
    for (int k = 0; k < kObjects; ++k) {
        lua_State* co = lua_newthread(L);
        luaL_ref(L, LUA_REGISTRYINDEX); // keeps the thread
        lua_rawgeti(co, LUA_REGISTRYINDEX, lua.chunk);
        lua_newtable(co);
        lua_pushinteger(co, 0);
        lua_setfield(co, -2, "count");
        threads.push_back(co);
    }
    const auto resume = [L](lua_State* co, int args, double& wait) {
        int results = 0;
        if (lua_resume(co, L, args, &results) != LUA_YIELD) throw std::runtime_error("the coroutine ended");
        wait = lua_tonumber(co, -1);
        lua_pop(co, results);
    };
    for (size_t k = 0; k < threads.size(); ++k) resume(threads[k], 1, waits[k]);
    constexpr double kTick = 1.0 / 60.0;
    for (auto _ : state) {
        for (size_t k = 0; k < threads.size(); ++k) {
            waits[k] = std::max(0.0, waits[k] - kTick);
            if (waits[k] > 0.0) continue;
            resume(threads[k], 0, waits[k]);
        }
    }
}

/// A large class set: 200 classes of 24 members and 16 functions of 64
/// words each, with cross-section calls.
std::vector<uint8_t> largeClassSet() {
    std::vector<sa::ClassDef> classes;
    for (uint32_t k = 0; k < 200; ++k) {
        sa::ClassDef c;
        c.id = 1000 + k;
        c.name = "class" + std::to_string(k);
        if (k > 0) c.baseId = 1000 + k - 1;
        for (uint16_t m = 0; m < 24; ++m)
            c.fields.push_back(m % 3 == 0 ? sa::member(11, uint16_t(4 * m), sa::named(m, "name" + std::to_string(m), {1, 2}))
                                          : sa::member(1, uint16_t(4 * m), sa::inPlace(m)));
        c.events = {0, 1, -1, 2};
        for (int f = 0; f < 16; ++f) {
            std::vector<sa::Word> code;
            while (code.size() < 60) {
                code.insert(code.end(), {sa::op(0x0F, 4), sa::op(3, 1), sa::op(0x2F), sa::op(2), sa::plain(9), sa::op(0x66),
                                         sa::pointer(sa::function(f, k > 0 ? int(k - 1) : 0)), sa::op(5), sa::text("t")});
            }
            c.functions.push_back(sa::handler(int16_t(f), code, {4, 8}, 1));
        }
        c.states = {sa::function(0), sa::function(1)};
        classes.push_back(std::move(c));
    }
    return sa::assembleBytes(classes);
}

void ReadProgram(benchmark::State& state) {
    const std::vector<uint8_t> bytes = largeClassSet();
    for (auto _ : state) {
        const vrx::Drm drm = vrx::parseDrm(bytes);
        std::vector<vm::ScriptClass> classes;
        for (unsigned s = 0; s < drm.sections.size(); ++s) classes.push_back(vm::readProgram(drm, s));
        benchmark::DoNotOptimize(vm::makeProgram(std::move(classes)));
    }
}

void ReadProgram_baseline(benchmark::State& state) {
    const std::vector<uint8_t> bytes = largeClassSet();
    for (auto _ : state) benchmark::DoNotOptimize(vrx::parseDrm(bytes));
}

BENCHMARK(ScriptLoopVsLua);
BENCHMARK(ScriptLoopVsLua_baseline);
BENCHMARK(ScriptLoopVsCpp);
BENCHMARK(ScriptLoopVsCpp_baseline);
BENCHMARK(ScriptHandlerVsLua)->Unit(benchmark::kMicrosecond);
BENCHMARK(ScriptHandlerVsLua_baseline)->Unit(benchmark::kMicrosecond);
BENCHMARK(ScriptStatesVsLua)->Unit(benchmark::kMicrosecond);
BENCHMARK(ScriptStatesVsLua_baseline)->Unit(benchmark::kMicrosecond);
BENCHMARK(ReadProgram)->Unit(benchmark::kMillisecond);
BENCHMARK(ReadProgram_baseline)->Unit(benchmark::kMillisecond);

} // namespace
