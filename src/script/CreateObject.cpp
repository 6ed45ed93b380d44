// One intro of a unit becomes a script object.
#include "script/Runtime.h"

#include "formats/anim/Chain.h"
#include "formats/ObjectBase.h"
#include "script/Transforms.h"
#include "vrx/FormatError.h"

#include <algorithm>
#include <bit>
#include <cstdio>
#include <set>
#include <stdexcept>

namespace qz::script {
namespace {

constexpr int32_t kPlayerClass = Runtime::kPlayerClass;
constexpr uint32_t kObjectRefType = 51;
constexpr uint32_t kIntroTagKind = 1029;
constexpr uint32_t kTrackedFlag = 0x100;
constexpr uint32_t kFlaggedTransition = 0x20;

bool contains(const std::string& s, const char* part) { return s.find(part) != std::string::npos; }
bool endsWith(const std::string& s, std::string_view tail) { return s.size() >= tail.size() && s.ends_with(tail); }

/// The kind by the object's name and class; empty: the intro makes no object.
std::optional<ObjectKind> objectKind(const std::string& name, const vm::Program* program, const formats::Intro& intro,
                                     const std::function<bool()>& flaggedGraph) {
    std::optional<ObjectKind> kind;
    if (endsWith(name, "triggervolume") || name == "soundvolume") kind = ObjectKind::TriggerVolume;
    if (name == "triggerplane") kind = ObjectKind::TriggerPlane;
    const int32_t classId = int32_t(intro.value124);
    if (kind) {
        if (classId != 0 && program && program->findClass(unsigned(classId))) {
            for (const vm::ScriptClass* c : program->chain(classId)) {
                if (c->name == "triggerplanebase") return ObjectKind::TriggerPlane;
                if (c->name == "triggervolumebase") return ObjectKind::TriggerVolume;
            }
        }
        return kind;
    }
    if (!contains(name, "cheat")) {
        if (contains(name, "switch") || contains(name, "swich") || contains(name, "lever")) return ObjectKind::Switch;
        if (contains(name, "door") || contains(name, "gate")) return ObjectKind::Door;
    }
    if (classId != 0 || intro.path) return ObjectKind::Other;
    if (contains(name, "_pt_") && flaggedGraph()) return ObjectKind::Other;
    return std::nullopt;
}

void attachPath(Object& o, const UnitRef& unit, const formats::Intro& intro) {
    PathState& p = o.path.emplace();
    p.data = intro.path;
    p.origin = unit.origin;
    p.direction = pathReversed(unit, intro) ? -1 : 1;
    switch (intro.pathValue100 & 0x0F) {
    case 1: p.mode = 1; break;
    case 2: p.mode = 2; break;
    case 4: p.mode = 3; break;
    case 8: p.mode = 4; break;
    default: p.mode = 0; break;
    }
    p.playing = p.mode != 0;
    const uint16_t flags = intro.pathValue98;
    const uint16_t frameA = intro.pathValue108, frameB = intro.pathValue110;
    if (flags & 1) {
        p.stopFrame = int16_t(frameB);
        p.stopAt = p.playing = frameB != 0;
    }
    if (flags & 2) {
        p.ranged = true;
        p.rangeStart = int16_t(frameA);
        p.rangeEnd = int16_t(frameB);
    }
    o.updateMotion();
}

/// Reads the trigger shape from the intro data; false: no object.
bool readTrigger(Object& o, const vrx::Drm& drm, vrx::Pointer data) {
    if (data.section >= drm.sections.size()) throw vrx::FormatError("intro data section out of range");
    const vrx::ByteView bytes = drm.sections[data.section].data;
    const auto at = [&](uint64_t offset, size_t width) {
        if (!vrx::fits(bytes.size, data.offset + offset, width))
            throw vrx::FormatError("intro data read past the end of section " + std::to_string(data.section));
        return bytes.data + data.offset + offset;
    };
    const auto f32 = [&](uint64_t offset) { return std::bit_cast<float>(vrx::loadU32(at(offset, 4))); };
    const glm::vec3 extents(f32(52), f32(56), f32(60));
    const float radius = f32(64);
    if (o.kind == ObjectKind::TriggerPlane) {
        o.trigger = {TriggerShape::Plane, extents, radius, *at(68, 1) != 0};
        return true;
    }
    const uint8_t shape = *at(48, 1);
    if (shape != TriggerShape::Box && shape != TriggerShape::Sphere) return false;
    o.trigger = {shape, extents, radius, false};
    return true;
}

/// The intro data's tag record: 1029, 1, then the tag.
int32_t introTag(const vrx::Drm& drm, vrx::Pointer data) {
    const vrx::ByteView bytes = drm.sections.at(data.section).data;
    if (!vrx::fits(bytes.size, data.offset, 8)) return 0;
    const uint8_t* p = bytes.data + data.offset;
    if (vrx::loadU32(p) != kIntroTagKind || vrx::loadU16(p + 4) != 1) return 0;
    return vrx::loadU16(p + 6);
}

/// The uids that the object-reference fields read by `f` (and by the
/// unnumbered functions it calls) hold.
void collectLinks(const vm::ScriptClass& c, const vm::Function& f, std::set<const vm::Function*>& visited,
                  std::vector<int32_t>& out) {
    if (!visited.insert(&f).second) return;
    for (const vm::Instruction& ins : f.code) {
        if (ins.op == 0x0F) {
            for (const Member& m : c.fields) {
                if (m.typeId != kObjectRefType || m.slot != uint32_t(ins.operand) || !m.hasValue) continue;
                if (std::find(out.begin(), out.end(), int32_t(m.value)) == out.end()) out.push_back(int32_t(m.value));
            }
        } else if (ins.op >= 0x66 && ins.op <= 0x6A) {
            for (const vrx::Pointer& p : ins.pointers)
                for (const vm::Function& g : c.functions)
                    if (g.number < 0 && g.key == p) collectLinks(c, g, visited, out);
        }
    }
}

void attachInstance(Object& o, const vm::Program& program, int32_t classId, const vm::Instance* player) {
    o.instance = program.makeInstance(o.uid, classId);
    if (player) {
        for (const vm::ScriptClass* c : program.chain(classId))
            for (const Member& m : c->fields)
                if (m.typeId == uint32_t(kPlayerClass))
                    o.instance->fields[m.slot] = o.instance->initialFields[m.slot] = uint32_t(player->uid);
    }
    const vm::ScriptClass& own = *program.findClass(unsigned(classId));
    for (const vm::Function& f : own.functions) {
        if (f.number < 0) continue;
        std::set<const vm::Function*> visited;
        std::vector<int32_t> uids;
        collectLinks(own, f, visited, uids);
        std::vector<int32_t>& link = o.links[f.number];
        link.insert(link.end(), uids.begin(), uids.end());
    }
}

const anim::Clip* firstAnimation(const vrx::Drm& drm, int id, std::vector<anim::Clip>& decoded) {
    for (const vrx::Drm::Section& s : drm.sections) {
        if (s.type != vrx::section::kAnimation || s.id != uint32_t(id)) continue;
        decoded.push_back(anim::decodeClip(s.data.data, s.data.size));
        return &decoded.back();
    }
    return nullptr;
}

const formats::AnimRef* findAnim(const std::vector<formats::AnimRef>& anims, const std::function<bool(const formats::AnimRef&)>& test) {
    const auto it = std::find_if(anims.begin(), anims.end(), test);
    return it == anims.end() ? nullptr : &*it;
}

/// The switch's reset delay and use distance from its ObjectBase record.
void readSwitchTuning(const vrx::Drm& drm, Runtime::AnimSet& set) {
    const std::optional<unsigned> base = formats::objectBaseSection(drm);
    if (!base) return;
    const vrx::Drm::Section& s = drm.sections[*base];
    const size_t size = s.data.size;
    const std::optional<uint32_t> p = s.localPointer(200);
    if (!p) return;
    const std::optional<uint32_t> q = s.localPointer(*p + 52);
    const std::optional<uint32_t> r = q ? s.localPointer(*q) : std::nullopt;
    if (r && vrx::fits(size, *r, 16) && !(s.data.data[*r + 4] & 1)) {
        const float delay = std::bit_cast<float>(vrx::loadU32(s.data.data + *r + 12));
        if (delay > 0.0f) set.resetDelay = delay / 30.0f;
    }
    const std::optional<uint32_t> u = s.localPointer(*p + 116);
    if (u && vrx::fits(size, *p, 124) && vrx::loadU32(s.data.data + *p + 120) != 0 && vrx::fits(size, *u, 72))
        set.useDistance = std::bit_cast<float>(vrx::loadU32(s.data.data + *u + 68));
}

} // namespace

std::shared_ptr<const Runtime::AnimSet> Runtime::animSet(const std::string& name, ObjectKind kind) {
    if (const auto it = animSets_.find(name); it != animSets_.end()) return it->second;
    animSets_[name] = std::make_shared<const AnimSet>();
    if (!archive_) return animSets_[name];
    std::optional<std::vector<uint8_t>> bytes = archive_->read("pc-w\\" + name + ".drm");
    if (!bytes) return animSets_[name];
    const vrx::Drm drm = vrx::parseDrm(std::move(*bytes));
    auto set = std::make_shared<AnimSet>();

    uint32_t wanted = 0;
    for (const uint32_t id : formats::objectModelIds(drm))
        if (id != 0) {
            wanted = id;
            break;
        }
    if (wanted != 0) {
        std::vector<std::string> warnings;
        for (scene::Skeleton& chain : formats::loadChains(drm, warnings))
            if (chain.id == wanted) set->skeleton = std::make_shared<const scene::Skeleton>(std::move(chain));
    }

    const std::vector<formats::AnimRef> anims = formats::objectAnimations(drm);
    const formats::AnimRef* active = nullptr;
    const formats::AnimRef* idle = nullptr;
    if (kind == ObjectKind::Switch) {
        active = findAnim(anims, [](const formats::AnimRef& a) { return a.name == "active_pulling"; });
        idle = findAnim(anims, [](const formats::AnimRef& a) { return a.name == "active_idle"; });
    } else {
        active = findAnim(anims, [](const formats::AnimRef& a) { return contains(a.name, "opening"); });
        if (!active) active = findAnim(anims, [](const formats::AnimRef& a) { return a.name == "open"; });
        idle = findAnim(anims, [&](const formats::AnimRef& a) {
            return &a != active && contains(a.name, "open") && (contains(a.name, "idle") || endsWith(a.name, "_open"));
        });
    }
    std::vector<anim::Clip> clips;
    std::vector<std::string> names;
    for (const formats::AnimRef* record : {active, idle}) {
        if (!record) break;
        if (firstAnimation(drm, record->id, clips)) names.push_back(record->name);
    }
    if (clips.size() == 2) {
        set->clips = std::make_shared<const std::vector<anim::Clip>>(std::move(clips));
        set->clipNames = std::make_shared<const std::vector<std::string>>(std::move(names));
    }
    if (kind == ObjectKind::Switch) {
        for (const char* use : {"obj_pull_lever", "obj_pushbutton", "hosted_push_button", "interact"}) {
            const formats::AnimRef* a = findAnim(anims, [use](const formats::AnimRef& r) { return r.name == use; });
            if (a && set->useAnimation == 0) set->useAnimation = uint32_t(a->id);
        }
        readSwitchTuning(drm, *set);
    }
    animSets_[name] = set;
    return set;
}

void Runtime::attachGraph(Object& o, const UnitRef& unit, const formats::Intro& intro) {
    const std::shared_ptr<const GraphSet> flagged = flaggedGraphSet(o.name);
    std::shared_ptr<const GraphSet> g = flagged;
    if (o.instance && o.instance->program) {
        const vm::Program& program = *o.instance->program;
        bool animated = false;
        for (const vm::ScriptClass* c : program.chain(o.instance->classId))
            for (const Member& m : c->fields) {
                const std::string_view type = program.className(m.typeId);
                animated = animated || type == "modifiable" || type == "animated";
            }
        if (animated) {
            const std::shared_ptr<const GraphSet> l = loadGraphSet(o.name, false);
            if (l && (l->graph || !flagged)) g = l;
        }
    }
    if (!g) return;
    int v = 0;
    if (g->graph) {
        if (intro.dtp) {
            const vrx::ByteView data = unit.drm->sections.at(intro.dtp->section).data;
            if (vrx::fits(data.size, intro.dtp->offset, 64)) {
                const int32_t read = int32_t(vrx::loadU32(data.data + intro.dtp->offset + 60));
                if (read >= 1 && read <= int32_t(g->graph->states.size()) - 1) v = read;
            }
        } else {
            v = g->graph->initialState;
        }
    }
    int s = v;
    if (flagged && g->graph) {
        const GraphSet::Graph& graph = *g->graph;
        const auto leadsToV = [&](uint32_t t) {
            return t < graph.transitions.size() && (graph.transitions[t].flags & kFlaggedTransition) &&
                   graph.transitions[t].target == v;
        };
        for (size_t i = 0; i < graph.states.size(); ++i) {
            const std::vector<uint32_t>& list = graph.states[i].transitions;
            if (std::any_of(list.begin(), list.end(), leadsToV)) {
                s = int(i);
                break;
            }
        }
    }
    if (o.kind == ObjectKind::Switch && !flagged) {
        if (g->graph && o.instance && size_t(s) < g->graph->states.size())
            if (const std::optional<uint16_t> slot = modifiableMember(*o.instance)) {
                const uint32_t id = uint32_t(int32_t(g->graph->states[size_t(s)].id));
                o.instance->fields[*slot] = o.instance->initialFields[*slot] = id;
            }
        return;
    }
    GraphState& gs = o.graph.emplace();
    gs.set = g;
    gs.state = gs.startState = s;
    if (g->graph && size_t(s) < g->graph->states.size()) {
        const GraphSet::State& state = g->graph->states[size_t(s)];
        if (state.clip >= 0) {
            gs.clip = state.clip;
            gs.loop = (state.flags & 2) != 0;
        }
    }
}

void Runtime::createObject(const UnitRef& unit, const std::shared_ptr<vm::Program>& program, const formats::Intro& intro,
                           bool fire) {
    // Everything that reads the unit's or the object's data comes before
    // the object joins the list: an object whose data does not read is left
    // out, reported once, and changes nothing.
    const auto leftOut = [&](const char* reason) {
        std::fprintf(stderr, "script: unit %s: object %d left out: %s\n", unit.name.c_str(), intro.uid, reason);
    };
    std::optional<Object> made;
    try {
        made = makeObject(unit, program, intro);
    } catch (const vrx::FormatError& e) {
        leftOut(e.what());
    } catch (const std::out_of_range& e) {
        leftOut(e.what());
    }
    if (made) addObject(std::move(*made), fire);
}

std::optional<Object> Runtime::makeObject(const UnitRef& unit, const std::shared_ptr<vm::Program>& program,
                                          const formats::Intro& intro) {
    const auto named = objectNames().find(intro.objectId);
    if (named == objectNames().end()) return std::nullopt;
    if (!importing_ && away_.contains(intro.uid)) return std::nullopt;
    const std::string& name = named->second;
    const std::optional<ObjectKind> kind =
        objectKind(name, program.get(), intro, [&] { return flaggedGraphSet(name) != nullptr; });
    if (!kind) return std::nullopt;
    if (intro.dtp && !unit.drm) throw std::out_of_range("intro data without the unit's section file");

    Object o;
    o.uid = intro.uid;
    o.unit = unit.name;
    o.name = name;
    o.kind = *kind;
    o.position = intro.position + unit.origin;
    o.angles = intro.rotation;
    if (intro.path) attachPath(o, unit, intro);
    const bool trigger = o.kind == ObjectKind::TriggerVolume || o.kind == ObjectKind::TriggerPlane;
    if (trigger) {
        if (!intro.dtp || !readTrigger(o, *unit.drm, *intro.dtp)) return std::nullopt;
    }
    if (intro.dtp) o.introTag = introTag(*unit.drm, *intro.dtp);
    const int32_t classId = int32_t(intro.value124);
    if (classId != 0 && program && program->findClass(unsigned(classId))) attachInstance(o, *program, classId, player_.get());
    if (o.kind == ObjectKind::Switch || o.kind == ObjectKind::Door) {
        const std::shared_ptr<const AnimSet> set = animSet(name, o.kind);
        o.skeleton = set->skeleton;
        o.clips = set->clips;
        o.clipNames = set->clipNames;
        o.resetDelay = set->resetDelay;
        o.useAnimation = int32_t(set->useAnimation);
        o.useDistance = set->useDistance;
    }
    if (!trigger) o.modelFlag = (modelBaseFlags(name) & kTrackedFlag) != 0;
    if (o.kind == ObjectKind::Switch || o.kind == ObjectKind::Other) attachGraph(o, unit, intro);
    return o;
}

void Runtime::addObject(Object o, bool fire) {
    const bool openAtStart = o.kind == ObjectKind::Door && !o.instance && o.clipNames &&
                             std::find(o.clipNames->begin(), o.clipNames->end(), "idle_open") != o.clipNames->end();
    const std::string key = std::to_string(o.uid);
    nlohmann::json& pending = saved_.pendingStates;
    if (pending.is_object() && pending.contains(key)) {
        o.restoreState(&pending[key]);
        pending.erase(key);
    }
    const int uid = o.uid;
    objects_.push_back(std::move(o));
    if (fire && !applySavedState(objects_.back())) fireCreated(uid);
    if (openAtStart)
        if (Object* door = findObject(uid); door && door->state == 0) door->state = 2;
}

} // namespace qz::script
