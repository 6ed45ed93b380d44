// The native dispatcher: the order of its comparisons, argument counts,
// the value conventions, and every native answered by an installed callable
// (recording fakes check what each one is passed and how its answer is used).
#include "NativeRig.h"

#include <gtest/gtest.h>

#include <sstream>

namespace qz::script {
namespace {

using test::NativeRig;
using test::num;
using test::obj;
using test::real;
using test::ref;
using test::kFive;
using test::kNamed;
using test::kPlain;

std::string show(const vm::Value& v) {
    switch (v.kind) {
    case vm::ValueKind::Object: return "o" + std::to_string(v.object);
    case vm::ValueKind::FieldRef: return "f" + std::to_string(v.object) + "." + std::to_string(v.slot);
    case vm::ValueKind::String: return "s" + (v.text ? *v.text : std::string());
    default: return "n" + std::to_string(v.number);
    }
}

std::string show(std::span<const vm::Value> args) {
    std::string s = "[";
    for (size_t i = 0; i < args.size(); ++i) s += (i ? " " : "") + show(args[i]);
    return s + "]";
}

template <class... T> std::string line(const T&... parts) {
    std::ostringstream out;
    ((out << parts << ' '), ...);
    std::string s = out.str();
    s.pop_back();
    return s;
}

/// Binds every slot with a fake that records its arguments and answers
/// `answer` with result 77.
void bindRecorders(Callables& cb, std::vector<std::string>& log, bool answer) {
    using Values = Callables::Values;
    cb.multibody = [&log, answer](int uid, unsigned m, Values a, unsigned& r) {
        log.push_back(line("multibody", uid, m, show(a)));
        r = 77;
        return answer;
    };
    cb.message = [&log, answer](unsigned ch, unsigned v, std::string_view t) {
        log.push_back(line("message", ch, v, t));
        return answer;
    };
    cb.uber = [&log, answer](int uid, unsigned op, unsigned a, unsigned b, Values args, unsigned& r) {
        log.push_back(line("uber", uid, op, a, b, show(args)));
        r = 77;
        return answer;
    };
    cb.terrain = [&log, answer](int uid, unsigned short a, unsigned b, unsigned m, Values args, unsigned& r) {
        log.push_back(line("terrain", uid, a, b, m, show(args)));
        r = 77;
        return answer;
    };
    cb.light = [&log, answer](int uid, unsigned v, unsigned m, Values args, unsigned& r) {
        log.push_back(line("light", uid, v, m, show(args)));
        r = 77;
        return answer;
    };
    cb.health = [&log, answer](unsigned m, Values args, unsigned& r) {
        log.push_back(line("health", m, show(args)));
        r = 77;
        return answer;
    };
    cb.markup = [&log, answer](const std::string& unit, unsigned v, unsigned m, Values args, unsigned& r) {
        log.push_back(line("markup", unit, v, m, show(args)));
        r = 77;
        return answer;
    };
    cb.feedback = [&log, answer](bool shake, uint64_t uidSlot, const Member& f, unsigned v, unsigned m, Values args,
                                 unsigned& r) {
        log.push_back(line("feedback", shake, uidSlot >> 32, uint32_t(uidSlot), f.slot, v, m, show(args)));
        r = 77;
        return answer;
    };
    cb.weapons = [&log, answer](int shooter, int target) {
        log.push_back(line("weapons", shooter, target));
        return answer;
    };
    cb.enemies = [&log, answer](int uid, std::string_view cls, unsigned m, Values args, unsigned& r) {
        log.push_back(line("enemies", uid, cls, m, show(args)));
        r = 77;
        return answer;
    };
    cb.water = [&log, answer](int uid, std::string_view cls, unsigned m, std::span<const int> args, unsigned& r) {
        std::string ints = "[";
        for (size_t i = 0; i < args.size(); ++i) ints += (i ? " " : "") + std::to_string(args[i]);
        log.push_back(line("water", uid, cls, m, ints + "]"));
        r = 77;
        return answer;
    };
    cb.camera = [&log, answer](int op, const std::string& unit, unsigned a, unsigned b) {
        log.push_back(line("camera", op, "'" + unit + "'", a, b));
        return answer;
    };
    cb.timeScale = [&log](bool world, float scale, float seconds) { log.push_back(line("timeScale", world, scale, seconds)); };
    cb.sound = [&log, answer](int uid, unsigned slot, vrx::Pointer, unsigned m, int arg) {
        log.push_back(line("sound", uid, slot, m, arg));
        return answer;
    };
    cb.soundPlaying = [&log](int uid, unsigned slot) {
        log.push_back(line("playing", uid, slot));
        return false;
    };
    cb.reverb = [&log](const std::string& unit, vrx::Pointer) { log.push_back(line("reverb", unit)); };
}

struct ForwardRow {
    const char* cls;
    unsigned method;
    vm::Value self;
    std::vector<vm::Value> args;
    std::vector<std::string> calls; ///< what the fakes record, in order
    bool ok;                        ///< the native's answer with fakes answering true
    int32_t result;
    bool okRefused;                 ///< ... with fakes answering false
    bool okUnbound;                 ///< ... with no slot bound
};

std::vector<ForwardRow> forwardRows(int player) {
    const vm::Value named = ref(1, kNamed), plain = ref(1, kPlain);
    const std::string s1 = std::to_string(int32_t(7u << 16 | 9u));
    return {
        {"multibody", 3, plain, {num(5)}, {"multibody 1 3 [n5]"}, true, 77, false, false},
        {"multibody", 1, plain, {}, {}, true, 0, true, true},
        {"multibody", 80, plain, {num(0), num(1), num(2)}, {}, true, 0, true, true},
        {"multibody", 79, plain, {num(0), num(0), real(0.0f), real(1.0f), num(4)},
         {"multibody 1 79 [n0 n0 n0 n1065353216 n4]"}, true, 77, false, false},
        {"uberobjectbase", 1, num(9), {}, {"uber 1 1 9 0 []"}, true, 77, false, false},
        {"uberobjectbase", 1, obj(3), {num(6)}, {"uber 3 1 6 0 [n6]"}, true, 77, false, false},
        // Field form: a = the field after the command field (slot 8 + 4: 5).
        {"uberobjectbase", 1, plain, {}, {"uber 1 1 5 0 []"}, true, 77, false, false},
        {"uberobjectbase", 5, plain, {}, {"uber 1 5 0 0 []"}, true, 77, false, true},
                // Unbound, method 5 reaches the generic instance answer.
        {"uberobjectbase", 5, plain, {num(1)}, {}, false, 0, false, true},
        {"terraingroup", 2, named, {num(3)}, {"terrain 1 7 9 2 [n3]"}, true, 77, false, false},
        {"terraingroup", 2, plain, {num(3)}, {}, false, 0, false, false},
        {"terraingroup", 3, named, {num(3)}, {}, false, 0, false, false},
        {"light", 1, named, {num(3)}, {"light 1 7 1 [n3]"}, true, 77, false, false},
        {"light", 2, named, {}, {"light 1 7 2 []"}, true, 77, false, false},
        {"health", 9, num(0), {num(2)}, {"health 9 [n2]"}, true, 77, false, false},
        {"health", 2, ref(player, 8), {}, {"health 2 []"}, true, 77, false, false},
        {"health", 2, plain, {}, {"enemies 1 health 2 []"}, true, 77, false, false},
        {"markup", 0, named, {num(3)}, {"markup u1 7 0 [n3]"}, true, 77, false, false},
        {"markup", 1, named, {}, {"markup u1 7 1 []"}, true, 77, false, false},
        {"padshock", 0, plain, {plain}, {}, true, 1, true, true},
        {"padshock", 2, named, {num(4)}, {"feedback 0 1 16 16 7 2 [n4]"}, true, 77, true, false},
        {"camerashake", 0, named, {}, {"feedback 1 1 16 16 7 0 []"}, true, 77, true, false},
        {"weaponbase", 0, plain, {obj(player)}, {"weapons 1 0"}, true, 0, true, false},
        {"weaponbase", 0, plain, {obj(3)}, {"weapons 1 3"}, true, 0, true, false},
        {"autosplinecamera", 0, num(0), {ref(1, kFive)}, {"camera 0 'u1' 5 5"}, true, 0, false, false},
        {"gamebase", 52, num(0), {num(8)}, {"camera 1 '' 8 0"}, true, 1, false, false},
        {"gamebase", 43, num(0), {num(8)}, {"camera 2 '' 8 0"}, true, 1, true, false},
        {"gamebase", 50, num(0), {ref(1, kFive)}, {"camera 3 '' 5 0"}, true, 0, true, false},
        {"gamebase", 50, num(0), {num(-1)}, {}, true, 0, true, true},
        {"gamebase", 1, num(0), {real(2.0f)}, {"timeScale 1 2 -1"}, true, 0, true, false},
        {"gamebase", 24, num(0), {real(1.5f), real(-3.0f)}, {"timeScale 0 1.5 0"}, true, 0, true, false},
        {"gamebase", 23, num(0), {real(1.5f)}, {}, false, 0, false, false},
        {"enemybase", 5, plain, {num(1), obj(3)}, {"enemies 1 enemybase 5 [n1 o3]"}, true, 77, false, false},
        {"enemybase", 27, plain, {num(0), named, num(2), num(3)}, {"enemies 1 enemybase 27 [n0 n" + s1 + " n2 n3]"},
         true, 77, false, false},
        {"enemybase", 27, plain, {num(0), ref(1, kPlain), num(2), num(3)}, {}, false, 0, false, false},
        {"generatorbase", 0, plain, {}, {"enemies 1 generatorbase 0 []"}, true, 77, false, false},
        // watervolumebase 0 reads its first two arguments through; 1 takes numbers.
        {"watervolumebase", 0, obj(3), {ref(1, kFive), ref(1, kFive), ref(1, kFive)},
         {"water 3 watervolumebase 0 [5 5 0]"}, true, 77, false, false},
        {"watervolumebase", 1, plain, {ref(1, kFive), num(4)}, {"water 1 watervolumebase 1 [0 4]"}, true, 77, false, false},
        {"vessrabase", 54, num(0), {obj(3)}, {"water 3 vessrabase 54 []"}, true, 77, false, true},
        {"vessrabase", 3, num(0), {num(0)}, {}, true, 0, true, false},
        {"modifiable", 1, ref(4, kPlain), {real(1.4f), real(2.6f)}, {"water 4 modifiable 1 [1 3]"}, true, 0, true, true},
        {"sound", 3, named, {obj(5)}, {"sound 1 16 3 5"}, true, 0, true, true},
        {"reverb", 1, named, {}, {"reverb u1"}, true, 0, true, true},
    };
}

TEST(Dispatch, ForwardingNativesPassTheirArgumentsAndUseTheAnswer) {
    for (const int mode : {0, 1, 2}) { // answering, refusing, unbound
        NativeRig rig;
        std::vector<std::string> log;
        if (mode < 2) bindRecorders(rig.rt().callables(), log, mode == 0);
        const std::vector<ForwardRow> rows = forwardRows(rig.playerUid());
        for (const ForwardRow& row : rows) {
            log.clear();
            const test::Reply r = rig.call(row.cls, row.method, row.self, row.args);
            std::string where = std::string(row.cls) + " " + std::to_string(row.method) + " mode " + std::to_string(mode);
            EXPECT_EQ(log, mode == 2 ? std::vector<std::string>{} : row.calls) << where;
            EXPECT_EQ(r.ok, mode == 0 ? row.ok : mode == 1 ? row.okRefused : row.okUnbound) << where;
            if (mode == 0 && r.ok) EXPECT_EQ(r.result.number, row.result) << where;
        }
    }
}

} // namespace
} // namespace qz::script

namespace qz::script {
namespace {

TEST(Dispatch, SoundWaitsWithoutRestartingOnTheNextTick) {
    NativeRig rig;
    Runtime& rt = rig.rt();
    std::vector<std::string> log;
    bool playing = true;
    rt.callables().sound = [&](int uid, unsigned slot, vrx::Pointer, unsigned m, int) {
        log.push_back(line("start", uid, slot, m));
        return true;
    };
    rt.callables().soundPlaying = [&](int, unsigned) { return playing; };
    const vm::Value self = ref(1, kNamed);
    std::vector<bool> blocks;
    // Ticks 1 and 2: the same call repeats while the sound plays; tick 3: it has ended.
    for (int t = 0; t < 3; ++t) {
        rt.tick({});
        playing = t < 1;
        const test::Reply r = rig.call("sound", 1, self);
        ASSERT_TRUE(r.ok);
        blocks.push_back(r.block);
    }
    EXPECT_EQ(blocks, (std::vector<bool>{true, false, false}));
    EXPECT_EQ(log, (std::vector<std::string>{"start 1 16 1", "start 1 16 1"}))
        << "tick 2 is a retry (guard tick + 1 >= tick); after the sound ended the guard is gone";
    // A call two ticks after the last start is not a retry.
    log.clear();
    playing = true;
    rig.call("sound", 2, self);
    rt.tick({});
    rt.tick({});
    rig.call("sound", 2, self);
    EXPECT_EQ(log, (std::vector<std::string>{"start 1 16 2", "start 1 16 2"}));
}

TEST(Dispatch, AScriptCallingABadNativeFaultsOncePerMessage) {
    // A lamp whose handler 72 calls gamebase 4 without its argument and then
    // a native of a class nobody answers.
    test::Game game({{1, "lamp"}});
    namespace sa = testkit::script;
    std::vector<sa::FunctionDef> gamebase;
    for (int16_t m = 0; m < 5; ++m) gamebase.push_back(sa::nativeFunction(m));
    const auto callOn = [](int cls, int fn) {
        return std::vector<sa::Word>{sa::op(3, 1), sa::op(0x69), sa::pointer(sa::function(fn, cls))}; // a null target skips the call
    };
    std::vector<sa::Word> first = callOn(0, 4), second = callOn(1, 0);
    first.push_back(sa::op(0x7B));
    second.push_back(sa::op(0x7B));
    sa::ScriptUnit unit;
    unit.classes = {test::scriptClass(200, "gamebase", gamebase), test::scriptClass(201, "nobody", {sa::nativeFunction(0)}),
                    test::scriptClass(101, "lamp", {sa::handler(72, first), sa::handler(73, second)})};
    unit.intros = {test::intro(1, 1, 101)};
    game.sync({test::unitRef("u1", unit)});
    testing::internal::CaptureStderr();
    for (int i = 0; i < 2; ++i) {
        game.rt.startHandler(1, 72, {});
        game.rt.startHandler(1, 73, {});
        game.rt.tick({});
    }
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "script: uid 1 (lamp) handler stopped: native gamebase fn 4\n"
              "script: uid 1 (lamp) handler stopped: native nobody fn 0\n");
    EXPECT_EQ(game.rt.faultCount(1, "native gamebase fn 4"), 2u);
}

} // namespace
} // namespace qz::script
