// Animation graphs: the graph records of a model file, the graph set cache,
// and entering states and taking transitions.
#include "script/Runtime.h"

#include "formats/anim/Chain.h"
#include "formats/ObjectBase.h"
#include "vrx/FormatError.h"

#include <algorithm>
#include <bit>
#include <cstdio>
#include <set>

namespace qz::script {
namespace {

constexpr uint16_t kGraphMarker = 0xB00B;
constexpr uint16_t kGraphDataKind = 6;
constexpr uint16_t kStateTag = 0x2714;
constexpr uint16_t kTransitionTag = 0x2776;
constexpr uint32_t kStateSize = 40;
constexpr uint32_t kTransitionSize = 52;
constexpr uint32_t kMaxListCount = 64;
constexpr uint32_t kFlaggedTransition = 0x20;
constexpr unsigned kAmountMask = 0x800;
constexpr unsigned kTimeMask = 0x8000;
constexpr int kAmountEntry = 11;
constexpr int kTimeEntry = 15;
constexpr int kAssignedIds = 32;

[[noreturn]] void fail(const char* what) { throw vrx::FormatError(std::string("anim graph: ") + what); }

/// The offsets of one run of tagged records, starting at `first`.
std::vector<uint32_t> recordRun(const vrx::Drm::Section& s, std::optional<uint32_t> first, uint16_t tag, uint32_t size) {
    std::vector<uint32_t> run;
    if (!first) return run;
    for (uint64_t at = *first; vrx::fits(s.data.size, at, size) && vrx::loadU16(s.data.data + at) == tag; at += size)
        run.push_back(uint32_t(at));
    return run;
}

int runIndex(const std::vector<uint32_t>& run, uint32_t offset) {
    for (size_t i = 0; i < run.size(); ++i)
        if (run[i] == offset) return int(i);
    return -1;
}

/// Gives unassigned ids (0x8000 and above) the free ids below 32, in order.
template <typename Record>
void assignIds(std::vector<Record>& records) {
    std::set<int> used;
    for (const Record& r : records)
        if (uint16_t(r.id) < kAssignedIds) used.insert(uint16_t(r.id));
    int d = 0;
    for (Record& r : records) {
        if (r.id >= 0) continue;
        while (used.contains(d)) ++d;
        if (d >= kAssignedIds) break;
        r.id = int16_t(d);
        used.insert(d);
    }
}

std::optional<uint32_t> pointerAt(const vrx::Drm::Section& s, uint64_t slot) {
    if (slot > UINT32_MAX) return std::nullopt;
    return s.localPointer(uint32_t(slot));
}

bool hasFlaggedTransition(const GraphSet& set) {
    if (!set.graph) return false;
    for (const GraphSet::Transition& t : set.graph->transitions)
        if (t.flags & kFlaggedTransition) return true;
    return false;
}

} // namespace

uint16_t readGraphU16(const vrx::Drm::Section& section, size_t offset) {
    if (!vrx::fits(section.data.size, offset, 2)) fail("read past object base");
    return vrx::loadU16(section.data.data + offset);
}

uint32_t readGraphU32(const vrx::Drm::Section& section, size_t offset) {
    if (!vrx::fits(section.data.size, offset, 4)) fail("read past object base");
    return vrx::loadU32(section.data.data + offset);
}

std::optional<GraphSet::Graph> readGraphRecord(const vrx::Drm::Section& s) {
    const std::optional<uint32_t> g = s.localPointer(200);
    if (!g) return std::nullopt;
    if (readGraphU16(s, uint64_t(*g) + 4) != kGraphMarker || readGraphU16(s, uint64_t(*g) + 2) != kGraphDataKind)
        return std::nullopt;
    const auto runStart = [&](uint64_t slot) -> std::optional<uint32_t> {
        const std::optional<uint32_t> p = pointerAt(s, slot);
        return p ? pointerAt(s, *p) : std::nullopt;
    };
    const std::vector<uint32_t> states = recordRun(s, runStart(uint64_t(*g) + 0x30), kStateTag, kStateSize);
    const std::vector<uint32_t> transitions = recordRun(s, runStart(uint64_t(*g) + 0x34), kTransitionTag, kTransitionSize);
    if (states.empty()) return std::nullopt;

    GraphSet::Graph graph;
    for (const uint32_t t : transitions) {
        GraphSet::Transition tr;
        tr.id = int16_t(readGraphU16(s, t + 2));
        tr.flags = readGraphU32(s, t + 4);
        const uint8_t clip = uint8_t(readGraphU16(s, t + 8) >> 8);
        tr.clip = clip == 0xFF ? -1 : int8_t(clip);
        tr.timeThreshold = std::bit_cast<float>(readGraphU32(s, t + 0x0C));
        tr.amountThreshold = std::bit_cast<float>(readGraphU32(s, t + 0x10));
        if (const std::optional<uint32_t> target = s.localPointer(t + 0x14)) {
            tr.target = runIndex(states, *target);
            if (tr.target < 0) fail("pointer outside the states");
        }
        const uint32_t events = readGraphU32(s, t + 0x1C);
        if (events != 0) {
            const std::optional<uint32_t> list = s.localPointer(t + 0x20);
            if (!list || events > kMaxListCount) fail("event list");
            for (uint32_t k = 0; k < events; ++k) tr.events.push_back(readGraphU32(s, uint64_t(*list) + 4 * k));
        }
        graph.transitions.push_back(std::move(tr));
    }
    for (const uint32_t at : states) {
        GraphSet::State st;
        st.id = int16_t(readGraphU16(s, at + 2));
        st.flags = readGraphU16(s, at + 4);
        const uint8_t clip = uint8_t(readGraphU16(s, at + 6) >> 8);
        st.clip = clip == 0xFF ? -1 : int8_t(clip);
        st.word = readGraphU32(s, at + 8);
        const uint32_t count = readGraphU32(s, at + 0x14);
        if (count != 0) {
            const std::optional<uint32_t> list = s.localPointer(at + 0x18);
            if (!list || count > kMaxListCount) fail("transition list");
            for (uint32_t k = 0; k < count; ++k) {
                const std::optional<uint32_t> t = pointerAt(s, uint64_t(*list) + 4 * k);
                if (!t) fail("null transition");
                const int index = runIndex(transitions, *t);
                if (index < 0) fail("pointer outside the transitions");
                st.transitions.push_back(uint32_t(index));
            }
        }
        graph.states.push_back(std::move(st));
    }
    assignIds(graph.states);
    assignIds(graph.transitions);
    if (const std::optional<uint32_t> initial = s.localPointer(*g + 0x2C)) graph.initialState = std::max(0, runIndex(states, *initial));
    return graph;
}

std::shared_ptr<const GraphSet> Runtime::loadGraphSet(const std::string& model, bool graphOnly) {
    if (const auto it = graphSets_.find(model); it != graphSets_.end() && it->second) return it->second;
    const std::string key = graphOnly ? model + "#graph" : model;
    if (const auto it = graphSets_.find(key); it != graphSets_.end()) return it->second;
    graphSets_[key] = nullptr;
    std::shared_ptr<const GraphSet> set = buildGraphSet(model, graphOnly);
    graphSets_[key] = set;
    return set;
}

std::shared_ptr<const GraphSet> Runtime::buildGraphSet(const std::string& model, bool graphOnly) {
    if (!archive_) return nullptr;
    std::optional<std::vector<uint8_t>> bytes = archive_->read("pc-w\\" + model + ".drm");
    if (!bytes) return nullptr;
    const vrx::Drm drm = vrx::parseDrm(std::move(*bytes));
    auto set = std::make_shared<GraphSet>();
    try {
        if (const std::optional<unsigned> base = formats::objectBaseSection(drm)) set->graph = readGraphRecord(drm.sections[*base]);
    } catch (const vrx::FormatError& e) {
        set->graph.reset();
        std::fprintf(stderr, "script: %s anim graph: %s\n", model.c_str(), e.what());
    }
    uint32_t wanted = 0;
    for (const uint32_t id : formats::objectModelIds(drm))
        if (id != 0) {
            wanted = id;
            break;
        }
    std::vector<std::string> warnings;
    for (scene::Skeleton& chain : formats::loadChains(drm, warnings))
        if (chain.id == wanted) set->skeleton = std::make_shared<const scene::Skeleton>(std::move(chain));
    if (!set->skeleton) return graphOnly && set->graph ? set : nullptr;
    for (const formats::AnimRef& a : formats::objectAnimations(drm)) {
        anim::Clip& clip = set->clips.emplace_back();
        set->clipNames.push_back(a.name);
        for (const vrx::Drm::Section& s : drm.sections) {
            if (s.type != vrx::section::kAnimation || s.id != uint32_t(a.id)) continue;
            try {
                clip = anim::decodeClip(s.data.data, s.data.size);
            } catch (const vrx::FormatError&) {
                clip = anim::Clip{};
            }
            break;
        }
    }
    return set;
}

std::shared_ptr<const GraphSet> Runtime::flaggedGraphSet(const std::string& model) {
    std::shared_ptr<const GraphSet> set = loadGraphSet(model, true);
    return set && hasFlaggedTransition(*set) ? set : nullptr;
}

GraphState* Runtime::graphOf(int uid) {
    Object* o = findObject(uid);
    if (!o || !o->graph || !o->graph->set || !o->graph->set->graph) return nullptr;
    return &*o->graph;
}

void Runtime::enterGraphState(int uid, int s) {
    GraphState* g = graphOf(uid);
    if (!g || s < 0 || size_t(s) >= g->set->graph->states.size()) return;
    const GraphSet::State& state = g->set->graph->states[size_t(s)];
    g->state = s;
    g->transition = -1;
    g->stateFrames = 0.0f;
    g->amounts.fill(0.0f);
    g->choiceAmount = 0.0f;
    if (state.clip >= 0) {
        g->clip = state.clip;
        g->clipTime = 0.0;
        g->loop = (state.flags & 2) != 0;
    }
    const vm::Value arg = vm::Value::makeNumber(state.id);
    sendEvent(uid, "instance", 33, std::span(&arg, 1));
}

void Runtime::damageObject(int uid, int /*damageType*/, float amount) {
    if (GraphState* g = graphOf(uid); g && amount > 0.0f) g->pendingAmount += amount;
}

void Runtime::startGraphTransition(int uid, int t) {
    GraphState* g = graphOf(uid);
    if (!g || t < 0 || size_t(t) >= g->set->graph->transitions.size()) return;
    const std::shared_ptr<const GraphSet> set = g->set;
    const GraphSet::Transition& tr = set->graph->transitions[size_t(t)];
    g->transition = t;
    if (tr.clip >= 0) {
        g->clip = tr.clip;
        g->clipTime = 0.0;
        g->loop = false;
    }
    const vm::Value arg = vm::Value::makeNumber(tr.id);
    sendEvent(uid, "instance", 32, std::span(&arg, 1));
    g = graphOf(uid);
    if (g && g->transition == t && tr.clip < 0) enterGraphState(uid, tr.target >= 0 ? tr.target : g->state);
}

void Runtime::takeGraphTransition(int uid, unsigned mask, float time) {
    GraphState* g = graphOf(uid);
    if (!g) return;
    const GraphSet::Graph& graph = *g->set->graph;
    int chosen = -1;
    if (time < 0.0f) {
        int source = g->state;
        if (g->transition >= 0 && size_t(g->transition) < graph.transitions.size() &&
            graph.transitions[size_t(g->transition)].target >= 0)
            source = graph.transitions[size_t(g->transition)].target;
        if (source < 0 || size_t(source) >= graph.states.size()) return;
        int k = 0;
        for (const uint32_t t : graph.states[size_t(source)].transitions) {
            if (t >= graph.transitions.size() || !(graph.transitions[t].flags & mask)) continue;
            ++k;
            if (k == 1 || nextRandom(graphSeed_) * k < 1.0) chosen = int(t);
        }
    } else {
        if (g->transition >= 0 || g->state < 0 || size_t(g->state) >= graph.states.size()) return;
        float sum = 0.0f;
        for (const uint32_t t : graph.states[size_t(g->state)].transitions) {
            if (t >= graph.transitions.size()) continue;
            const GraphSet::Transition& tr = graph.transitions[t];
            if (!(tr.flags & mask) || !tr.events.empty()) continue;
            const float w1 = tr.amountThreshold > 0.0f ? g->choiceAmount - tr.amountThreshold : -1000000.0f;
            const float w = std::max(w1, time - tr.timeThreshold);
            if (w < 0.0f) continue;
            sum += w;
            if (chosen < 0 || double(w) >= nextRandom(graphSeed_) * double(sum)) chosen = int(t);
        }
    }
    if (chosen >= 0) startGraphTransition(uid, chosen);
}

void Runtime::advanceGraph(int uid) {
    Object* o = findObject(uid);
    if (!o || !o->graph) return;
    GraphState* g = &*o->graph;
    if (g->clip >= 0) g->clipTime += dt_;
    if (!g->set || !g->set->graph) return;
    const float pending = g->pendingAmount;
    g->pendingAmount = 0.0f;
    if (pending > 0.0f) {
        if (!(g = graphOf(uid))) return;
        g->amounts[kAmountEntry] += pending;
        g->choiceAmount = g->amounts[kAmountEntry];
        takeGraphTransition(uid, kAmountMask, pending);
        if (!(g = graphOf(uid))) return;
    }
    const std::shared_ptr<const GraphSet> set = g->set;
    if (g->transition >= 0) {
        const bool clipKnown = g->clip >= 0 && size_t(g->clip) < set->clips.size();
        const anim::Clip* clip = clipKnown ? &set->clips[size_t(g->clip)] : nullptr;
        const bool complete = !clip || g->clipTime >= double(clip->frameCount) * clip->frameTicks / 3000.0;
        if (!complete) return;
        const GraphSet::Transition& tr = set->graph->transitions[size_t(g->transition)];
        enterGraphState(uid, tr.target >= 0 ? tr.target : g->state);
        return;
    }
    const float step = float(30.0 * dt_);
    g->stateFrames += step;
    if (!(g = graphOf(uid))) return;
    g->amounts[kTimeEntry] += step;
    g->choiceAmount = g->amounts[kTimeEntry];
    takeGraphTransition(uid, kTimeMask, g->stateFrames);
}

} // namespace qz::script
