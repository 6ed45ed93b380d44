// Script natives under the runtime tick: the input is read as a list of
// native calls (class, method, argument kinds and counts, target), which
// are assembled into the handlers of a few objects; the handlers are started,
// every installed callable answers from the input, and the runtime ticks.
// A bad call may only fault its handler ("native <class> fn <n>"); nothing
// may crash or read past a native's arguments.
#include "script/Runtime.h"
#include "formats/ObjectList.h"
#include "scene/UnitLevel.h"
#include "support/archive/Archive.h"
#include "support/archive/ObjectData.h"
#include "support/script/ScriptAssembler.h"
#include "support/script/ScriptModel.h"
#include "vrx/BigfileSet.h"
#include "vrx/FormatError.h"

#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace {

namespace sa = qz::testkit::script;
using qz::script::Callables;

/// Every class the dispatcher knows, and one it does not.
constexpr std::array<const char*, 61> kClasses = {
    "animated", "autosplinecamera", "camerashake", "cameraspline", "checkpointbase", "cinematic", "cinematicevent",
    "clock", "corebase", "damagetype", "enemybase", "gamebase", "generatorbase", "globaleffect", "globalsref",
    "health", "hudscreenmgr", "instance", "instanceref", "joint", "light", "limit", "markup", "messagechannel",
    "microphone", "modifiable", "multibody", "music", "padshock", "playerref", "playersensor", "reverb", "sound",
    "soundgroup", "spline", "stickybool", "stickyfloat", "stickyint", "terraingroup", "triggerplanebase",
    "triggervolumebase", "uberobjectbase", "uberobjectevent", "uicolortimeline", "uiexperienceadjustmentmenu",
    "uigamedata", "uilocalstrproperty", "uipopupmgr", "uisavemenu", "uiscreen", "uitext", "uivec3timeline", "unit",
    "unitref", "unlockable", "unlockablemovie", "vessrabase", "watervolumebase", "weaponbase", "nosuchclass",
    "uberobjectcommand"};
constexpr std::array<uint16_t, 6> kSlots = {8, 12, 16, 24, 32, 40};
constexpr std::array<int32_t, 8> kNumbers = {0, 1, -1, 2, 255, 256, 3, 0x7FFFFF};
constexpr unsigned kMaxMethod = 96;

/// Reads the input a byte at a time; zeros past the end.
struct Bytes {
    const uint8_t* data;
    size_t size;
    size_t at = 0;
    uint8_t next() { return at < size ? data[at++] : 0; }
    bool more() const { return at < size; }
};

/// The install: an object list and a player script.
struct Install {
    Install() {
        const std::string list = qz::testkit::writeObjectList(
            {{1, "lamp"}, {2, "big_door"}, {3, "wall_switch"}, {4, "watervolume"}, {5, "x_triggervolume"}});
        sa::ClassDef player;
        player.id = 205;
        player.name = "vessra";
        player.fields = {sa::member(1, 8)};
        qz::testkit::writeArchive(dir / "bigfile.000",
                                  {{"\\cr8\\pc-w\\objectlist.txt", std::vector<uint8_t>(list.begin(), list.end())},
                                   {"pc-w\\vessra.drm", sa::assembleBytes({player})}});
        archive = std::make_unique<qz::vrx::BigfileSet>(dir.path(), 1u);
    }
    qz::testkit::TempDir dir;
    std::unique_ptr<qz::vrx::BigfileSet> archive;
};

/// One argument or target push.
void push(Bytes& in, std::vector<sa::Word>& code) {
    const uint8_t kind = in.next();
    const uint8_t v = in.next();
    switch (kind % 5) {
    case 0: code.push_back(sa::op(3, kNumbers[v % kNumbers.size()])); break;
    case 1: code.push_back(sa::op(0x0F, kSlots[v % kSlots.size()])); break;
    case 2: code.push_back(sa::op(0x10, kSlots[v % kSlots.size()])); break; // an object named by a field
    case 3: code.push_back(sa::op(3, std::bit_cast<int32_t>(float(v) * 0.25f) & 0x7FFFFF)); break;
    default:
        code.push_back(sa::op(5));
        code.push_back(sa::text(v % 2 ? "g_flag" : "hint_ab"));
        break;
    }
}

void bindCallables(Callables& cb, uint8_t answers) {
    const bool yes = answers & 1;
    cb.multibody = [yes](int, unsigned, Callables::Values, unsigned& r) { r = 1; return yes; };
    cb.message = [answers](unsigned, unsigned, std::string_view) { return (answers & 2) != 0; };
    cb.uber = [yes](int, unsigned, unsigned, unsigned, Callables::Values, unsigned& r) { r = 2; return yes; };
    cb.terrain = [yes](int, unsigned short, unsigned, unsigned, Callables::Values, unsigned& r) { r = 3; return yes; };
    cb.light = [yes](int, unsigned, unsigned, Callables::Values, unsigned&) { return yes; };
    cb.health = [yes](unsigned, Callables::Values, unsigned&) { return yes; };
    cb.markup = [yes](const std::string&, unsigned, unsigned, Callables::Values, unsigned&) { return yes; };
    cb.feedback = [yes](bool, uint64_t, const qz::script::Member&, unsigned, unsigned, Callables::Values, unsigned&) {
        return yes;
    };
    cb.weapons = [yes](int, int) { return yes; };
    cb.enemies = [yes](int, std::string_view, unsigned, Callables::Values args, unsigned& r) {
        r = unsigned(args.size());
        return yes;
    };
    cb.onBirth = [](int) {};
    cb.water = [yes](int, std::string_view, unsigned, std::span<const int>, unsigned&) { return yes; };
    cb.pointOf = [answers](int, int) { return qz::script::ObjectPoint{glm::vec3(float(answers)), (answers & 4) != 0}; };
    cb.camera = [yes](int, const std::string&, unsigned, unsigned) { return yes; };
    cb.timeScale = [](bool, float, float) {};
    cb.sound = [yes](int, unsigned, qz::vrx::Pointer, unsigned, int) { return yes; };
    // Playing for a few calls, so waits end.
    cb.soundPlaying = [count = 0](int, unsigned) mutable { return ++count % 3 != 0; };
    cb.reverb = [](const std::string&, qz::vrx::Pointer) {};
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static Install install;
    Bytes in{data, size};
    const uint8_t answers = in.next();

    // Native classes by name, with functions up to the highest method used;
    // a method's parameter count is the first one asked for.
    std::map<unsigned, std::vector<int>> params; // class index -> per method, -1 unused
    std::array<std::vector<sa::Word>, 3> handlers;
    for (int call = 0; call < 24 && in.more(); ++call) {
        const unsigned cls = in.next() % kClasses.size();
        const unsigned method = in.next() % kMaxMethod;
        const unsigned argc = in.next() % 6;
        std::vector<int>& p = params[cls];
        if (p.size() <= method) p.resize(method + 1, -1);
        if (p[method] < 0) p[method] = int(argc);
        std::vector<sa::Word>& code = handlers[in.next() % handlers.size()];
        for (int a = 0; a < p[method]; ++a) push(in, code);
        const bool onTarget = in.next() & 1;
        if (onTarget) push(in, code);
        code.push_back(sa::op(onTarget ? 0x69 : 0x66));
        // The class is named by its place in kClasses until the unit's
        // classes are known.
        code.push_back(sa::pointer(sa::function(int(method), int(cls))));
    }
    std::vector<sa::ClassDef> classes;
    std::map<unsigned, unsigned> indexOf;
    for (const auto& [cls, list] : params) {
        sa::ClassDef c;
        c.id = 400 + cls;
        c.name = kClasses[cls];
        for (size_t m = 0; m < list.size(); ++m)
            c.functions.push_back(sa::nativeFunction(int16_t(m), std::vector<uint16_t>(size_t(std::max(0, list[m])), 1)));
        indexOf[cls] = unsigned(classes.size());
        classes.push_back(std::move(c));
    }
    for (std::vector<sa::Word>& code : handlers) {
        for (sa::Word& w : code)
            if (w.kind == sa::Word::Kind::Pointer) w.ref.classIndex = int(indexOf[unsigned(w.ref.classIndex)]);
        code.push_back(sa::op(0x7B));
    }
    sa::ClassDef lamp;
    lamp.id = 101;
    lamp.name = "lamp";
    lamp.fields = {sa::member(1, 8, sa::inPlace(1)), sa::member(1, 12, sa::inPlace(5)),
                   sa::member(10, 16, sa::named(7, std::nullopt, {9, 0x41200000})),
                   sa::member(10, 24, sa::named(0, std::nullopt, {0x01010101, 0x41200000})),
                   sa::member(10, 32, sa::named(0, std::string("Theme"), {3})), sa::member(1, 40, sa::inPlace(2))};
    lamp.functions = {sa::handler(72, handlers[0]), sa::handler(0, handlers[1]), sa::handler(40, handlers[2])};
    classes.push_back(lamp);

    sa::ScriptUnit unit;
    unit.classes = classes;
    const uint32_t lampIndex = 101;
    for (int uid = 1; uid <= 5; ++uid) {
        sa::UnitIntro i;
        i.record.uid = uid;
        i.record.objectId = uint16_t(uid);
        i.record.value124 = lampIndex;
        i.record.position = glm::vec3(float(uid) * 40.0f, 0.0f, 0.0f);
        unit.intros.push_back(i);
    }

    qz::script::Runtime rt;
    rt.setTickLength(1.0 / 30.0);
    bindCallables(rt.callables(), answers);
    try {
        rt.loadPlayerScript(install.archive.get());
        qz::script::UnitRef ref;
        ref.name = "fuzz";
        ref.drm = std::make_shared<const qz::vrx::Drm>(qz::vrx::parseDrm(sa::writeScriptUnit(unit)));
        ref.level = std::make_shared<const qz::formats::Level>(qz::scene::loadUnitLevel(*ref.drm));
        ref.objectNames = std::make_shared<const qz::formats::ObjectNames>(qz::formats::readObjectList(*install.archive).value());
        rt.syncUnits({ref});
        for (int uid = 1; uid <= 5; ++uid) {
            rt.startHandler(uid, 72, {});
            if (qz::script::Object* o = rt.findObject(uid); o && o->joint) rt.updateRangeWatches(uid, float(uid) * 0.5f);
        }
        for (int t = 0; t < 6; ++t) rt.tick({glm::vec3(float(t) * 30.0f, 0.0f, 0.0f), (t & 1) != 0, t == 3 ? 3 : 0});
        (void)rt.triggerDebugLines();
        for (const qz::script::Object& o : rt.objects()) (void)rt.objectBoneMatrices(o);
        (void)rt.currentHintName();
    } catch (const qz::vrx::FormatError&) {
    }
    return 0;
}
