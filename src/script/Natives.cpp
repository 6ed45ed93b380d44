// The native dispatcher: the class table, the instance look-up between the
// class-level and the object-bound comparisons, and the value conventions.
#include "script/Natives.h"

#include <algorithm>
#include <array>
#include <string_view>

namespace qz::script {
namespace {

using Branch = Answer (*)(NativeCall&);

/// One class the dispatcher knows: its class-level comparisons (tried before
/// the self's instance is looked up) and its object-bound ones.
struct NativeClass {
    std::string_view name;
    Branch classLevel = nullptr;
    Branch objectLevel = nullptr;
};

using N = Natives;

/// Sorted by name for the look-up. Names are distinct, so the order between
/// classes does not matter; within a class the class-level branch runs first.
constexpr std::array kClasses = {
    NativeClass{"animated", nullptr, &N::animated},
    NativeClass{"autosplinecamera", &N::autosplineCamera, nullptr},
    NativeClass{"camerashake", nullptr, &N::feedback},
    NativeClass{"cameraspline", nullptr, &N::cameraSpline},
    NativeClass{"checkpointbase", nullptr, &N::checkpoint},
    NativeClass{"cinematic", &N::cinematic, nullptr},
    NativeClass{"cinematicevent", nullptr, &N::cinematicEvent},
    NativeClass{"clock", nullptr, &N::clock},
    NativeClass{"corebase", &N::noop, nullptr},
    NativeClass{"damagetype", &N::damageType, nullptr},
    NativeClass{"enemybase", nullptr, &N::enemies},
    NativeClass{"gamebase", &N::gamebase, nullptr},
    NativeClass{"generatorbase", nullptr, &N::enemies},
    NativeClass{"globaleffect", &N::globalEffect, nullptr},
    NativeClass{"globalsref", nullptr, &N::globalsRef},
    NativeClass{"health", &N::healthClass, &N::health},
    NativeClass{"hudscreenmgr", &N::frontEnd, nullptr},
    NativeClass{"instance", nullptr, &N::instance},
    NativeClass{"instanceref", &N::instanceRefClass, &N::instanceRef},
    NativeClass{"joint", nullptr, &N::joint},
    NativeClass{"light", nullptr, &N::light},
    NativeClass{"limit", nullptr, &N::joint},
    NativeClass{"markup", nullptr, &N::markup},
    NativeClass{"messagechannel", &N::messageChannelClass, &N::messageChannel},
    NativeClass{"microphone", &N::microphone, nullptr},
    NativeClass{"modifiable", nullptr, &N::modifiable},
    NativeClass{"multibody", nullptr, &N::multibody},
    NativeClass{"music", &N::music, &N::objectNoop},
    NativeClass{"padshock", nullptr, &N::padshock},
    NativeClass{"playerref", nullptr, &N::playerRef},
    NativeClass{"playersensor", nullptr, &N::playerSensor},
    NativeClass{"reverb", &N::reverb, nullptr},
    NativeClass{"sound", nullptr, &N::sound},
    NativeClass{"soundgroup", &N::noop, nullptr},
    NativeClass{"spline", nullptr, &N::spline},
    NativeClass{"stickybool", nullptr, &N::sticky},
    NativeClass{"stickyfloat", nullptr, &N::sticky},
    NativeClass{"stickyint", nullptr, &N::sticky},
    NativeClass{"terraingroup", nullptr, &N::terrain},
    NativeClass{"triggerplanebase", nullptr, &N::triggerPlane},
    NativeClass{"triggervolumebase", nullptr, &N::triggerVolume},
    NativeClass{"uberobjectbase", &N::uberShort, &N::uberObject},
    NativeClass{"uberobjectevent", &N::uberObjectEvent, nullptr},
    NativeClass{"uicolortimeline", &N::frontEnd, nullptr},
    NativeClass{"uiexperienceadjustmentmenu", &N::experience, nullptr},
    NativeClass{"uigamedata", &N::uiGameData, nullptr},
    NativeClass{"uilocalstrproperty", &N::localStrProperty, nullptr},
    NativeClass{"uipopupmgr", &N::popupMgr, nullptr},
    NativeClass{"uisavemenu", &N::saveMenu, nullptr},
    NativeClass{"uiscreen", &N::frontEnd, nullptr},
    NativeClass{"uitext", &N::frontEnd, nullptr},
    NativeClass{"uivec3timeline", &N::frontEnd, nullptr},
    NativeClass{"unit", &N::unit, nullptr},
    NativeClass{"unitref", &N::unitRefClass, &N::unitRef},
    NativeClass{"unlockable", &N::noop, nullptr},
    NativeClass{"unlockablemovie", &N::unlockableMovie, nullptr},
    NativeClass{"vessrabase", &N::vessra, nullptr},
    NativeClass{"watervolumebase", &N::waterClass, &N::water},
    NativeClass{"weaponbase", nullptr, &N::weapon},
};

constexpr bool byName(const NativeClass& a, const NativeClass& b) { return a.name < b.name; }
static_assert(std::is_sorted(kClasses.begin(), kClasses.end(), byName), "the class table must stay sorted");

/// The table's entries by first letter: the classes starting with letter
/// 'a' + i are kClasses[kFirst[i] .. kFirst[i + 1]). Every name starts with
/// a lower-case letter.
constexpr std::array<uint8_t, 27> kFirst = [] {
    std::array<uint8_t, 27> first{};
    size_t k = 0;
    for (size_t letter = 0; letter < 27; ++letter) {
        while (k < kClasses.size() && size_t(kClasses[k].name[0] - 'a') < letter) ++k;
        first[letter] = uint8_t(k);
    }
    return first;
}();
static_assert(kClasses.front().name[0] >= 'a' && kClasses.back().name[0] <= 'z', "names start with a lower-case letter");

/// Whether the NUL-terminated `text` equals `name`, read no further than
/// its first difference or its terminator.
constexpr bool sameName(std::string_view name, const char* text) {
    for (const char c : name)
        if (*text++ != c) return false;
    return *text == '\0';
}

/// The class named by the NUL-terminated `name`, null when none. Called on
/// every native call: only the entries of the name's first letter are compared.
const NativeClass* findClass(const char* name) {
    const unsigned letter = unsigned(static_cast<unsigned char>(name[0])) - 'a';
    if (letter >= 26) return nullptr;
    for (size_t k = kFirst[letter]; k < kFirst[letter + 1]; ++k)
        if (sameName(kClasses[k].name, name)) return &kClasses[k];
    return nullptr;
}

} // namespace

const Member* fieldMember(const vm::Instance& instance, uint32_t slot) {
    return instance.program ? instance.program->findField(instance.classId, int(slot)) : nullptr;
}

uint32_t currentField(const Runtime& rt, const vm::Value& ref) {
    const std::shared_ptr<vm::Instance> inst = rt.instanceOf(ref.object);
    if (!inst) return 0;
    const auto it = inst->fields.find(ref.slot);
    return it == inst->fields.end() ? 0 : it->second;
}

const Object* owningObject(const Runtime& rt, const vm::Instance& instance) {
    if (instance.uid >= 0) return rt.findObject(instance.uid);
    for (const Object& o : rt.objects())
        if (o.instance && o.instance->program == instance.program) return &o;
    return nullptr;
}

const Member* NativeCall::selfMember() const {
    return selfIs(vm::ValueKind::FieldRef) && inst ? fieldMember(*inst, c.self.slot) : nullptr;
}

uint32_t NativeCall::current() const {
    if (!inst) return 0;
    const auto it = inst->fields.find(c.self.slot);
    return it == inst->fields.end() ? 0 : it->second;
}

void NativeCall::setCurrent(uint32_t value) const { inst->fields[c.self.slot] = value; }

bool NativeCall::sameField(size_t i) const {
    const vm::Value& a = arg(i);
    return i < count() && a.kind == vm::ValueKind::FieldRef && selfIs(vm::ValueKind::FieldRef) &&
           a.object == c.self.object && a.slot == c.self.slot;
}

bool Runtime::callNative(int callerUid, vm::NativeContext& context) {
    const NativeClass* cls = findClass(context.className ? context.className : "");
    if (!cls) return false;
    NativeCall call(*this, callerUid, context);
    if (cls->classLevel)
        if (const Answer a = cls->classLevel(call)) return *a;
    if (!cls->objectLevel) return false;
    if (context.self.namesInstance()) call.inst = instanceOf(context.self.object);
    if (!call.inst || !call.inst->program) return cls->name == "animated" ? call.answer(0) : false;
    return cls->objectLevel(call).value_or(false);
}

int32_t Runtime::memberValue(const vm::Value& v) const {
    bool found = false;
    return memberValue(v, 0, found);
}

int32_t Runtime::memberValue(const vm::Value& v, unsigned k, bool& found) const {
    found = false;
    if (v.kind == vm::ValueKind::Object) {
        found = k == 0;
        return found ? v.object : 0;
    }
    if (v.kind != vm::ValueKind::FieldRef) {
        found = k == 0;
        return found ? v.number : 0;
    }
    const std::shared_ptr<vm::Instance> inst = instanceOf(v.object);
    if (!inst) return 0;
    const uint32_t slot = v.slot + 4 * k;
    if (const auto it = inst->fields.find(slot); it != inst->fields.end()) {
        found = true;
        return int32_t(it->second);
    }
    const Member* m = fieldMember(*inst, v.slot);
    if (m && k == 0 && m->hasValue) {
        found = true;
        return int32_t(m->value);
    }
    if (m && k != 0 && m->hasExtra) {
        found = true;
        return int32_t(m->extra);
    }
    return 0;
}

uint32_t Runtime::unitNameIndex(const std::string& unit) {
    const auto it = std::find(unitNames_.begin(), unitNames_.end(), unit);
    if (it != unitNames_.end()) return uint32_t(it - unitNames_.begin());
    unitNames_.push_back(unit);
    return uint32_t(unitNames_.size() - 1);
}

uint32_t Runtime::unitQualifiedId(const vm::Value& v) {
    constexpr uint32_t kMissing = 0xFFFFFFFFu;
    if (v.kind != vm::ValueKind::FieldRef) return uint32_t(v.number);
    const std::shared_ptr<vm::Instance> inst = instanceOf(v.object);
    if (!inst || !inst->program) return kMissing;
    uint32_t value = 0;
    if (const auto it = inst->fields.find(v.slot); it != inst->fields.end()) {
        value = it->second;
    } else {
        const Member* m = fieldMember(*inst, v.slot);
        if (!m || !m->hasValue) return kMissing;
        value = m->value;
    }
    const Object* owner = owningObject(*this, *inst);
    if (!owner) return kMissing;
    return unitNameIndex(owner->unit) << 16 | (value & 0xFFFF);
}

} // namespace qz::script
