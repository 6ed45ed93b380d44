// The script machine: a counting loop with field stores and a native call,
// in runs of about 90000 instructions, against the same loop in Lua 5.4 and
// in plain C++; and the class loader against parsing the section file alone.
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

#include <memory>
#include <stdexcept>
#include <vector>

namespace {

using namespace qz;
namespace sa = testkit::script;
namespace vm = script::vm;

/// 13 instructions an iteration: 6900 iterations make a run of about 90000.
constexpr int kIterations = 6900;

/// Handler 1 of class 100: field 4 counts up, each step calls the native
/// (argument: the count, result into local 8) until the count reaches kIterations.
std::shared_ptr<vm::Program> loopProgram() {
    sa::ClassDef natives;
    natives.id = 200;
    natives.name = "corebase";
    natives.functions = {sa::nativeFunction(1, {4}, 1)};
    sa::ClassDef c;
    c.id = 100;
    c.name = "counter";
    c.functions = {sa::handler(
        1, {sa::op(0x0F, 4), sa::op(0x0B, 4), sa::op(3, 1), sa::op(0x3E), sa::op(0x2F),          // count += 1
            sa::op(9, 8), sa::op(0x0B, 4), sa::op(0x66), sa::pointer(sa::function(0, 0)),        // local 8 = native(count)
            sa::op(0x0B, 4), sa::op(3, kIterations), sa::op(0x43), sa::op(0x64, 1), sa::op(0x63, -14), sa::op(0x7B)})};
    const vrx::Drm drm = vrx::parseDrm(sa::assembleBytes({natives, c}));
    return vm::makeProgram({vm::readProgram(drm, 0), vm::readProgram(drm, 1)});
}

struct LoopFixture {
    LoopFixture() : program(loopProgram()), instance(program->makeInstance(7, 100)) {
        machine.setInstanceLookup([this](int uid) { return uid == 7 ? instance : std::shared_ptr<vm::Instance>(); });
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
BENCHMARK(ReadProgram)->Unit(benchmark::kMillisecond);
BENCHMARK(ReadProgram_baseline)->Unit(benchmark::kMillisecond);

} // namespace
