// The saved form of a script thread and its rebuilding: frames name their
// instance by uid and their function by class id and position, so a thread
// resumes on the code and instances of the program loaded again.
#include "script/vm/Machine.h"
#include "script/vm/SavedNumbers.h"

#include <nlohmann/json.hpp>

#include <stdexcept>

namespace qz::script::vm {
namespace {

/// The highest value kind a saved thread may hold (String).
constexpr unsigned kMaxSavedKind = 4;

nlohmann::json saveValue(const Value& v) {
    return nlohmann::json::array({unsigned(v.kind), uint32_t(v.number), v.object, v.slot, v.frame, v.section, v.offset,
                                  v.text ? nlohmann::json(*v.text) : nlohmann::json()});
}

/// Where a frame's function lies in its instance's program: the first class,
/// in the program's order, whose function list holds the record; {0, 0} when
/// none does.
std::pair<uint32_t, size_t> functionPlace(const Frame& f) {
    if (!f.instance || !f.instance->program || !f.function) return {0, 0};
    for (const ScriptClass& c : f.instance->program->classes()) {
        if (c.functions.empty()) continue;
        const Function* first = c.functions.data();
        if (f.function >= first && f.function < first + c.functions.size())
            return {c.id, size_t(f.function - first)};
    }
    return {0, 0};
}

} // namespace

nlohmann::json Machine::save() const {
    nlohmann::json frames = nlohmann::json::array();
    for (const Frame& f : frames_) {
        const auto [classId, index] = functionPlace(f);
        nlohmann::json locals = nlohmann::json::array();
        for (const Value& v : f.locals) locals.push_back(saveValue(v));
        nlohmann::json stack = nlohmann::json::array();
        for (const Value& v : f.stack) stack.push_back(saveValue(v));
        frames.push_back(nlohmann::json::array(
            {f.instance ? f.instance->uid : 0, classId, index, uint64_t(f.pc), std::move(locals), std::move(stack)}));
    }
    return {{"frames", std::move(frames)}, {"steps", steps_}, {"wait", wait_}};
}

bool Machine::restore(const nlohmann::json& state) {
    frames_.clear();
    texts_.clear();
    error_.clear();
    stopOthers_ = false;
    queuedStarts_.clear();
    callArgs_.clear();
    callArgsBusy_ = false;
    forgetLookup();
    const auto readValue = [this](const nlohmann::json& j) {
        Value v;
        const unsigned kind = savedInt<uint8_t>(j.at(0));
        if (kind > kMaxSavedKind) throw std::runtime_error("value kind");
        v.kind = ValueKind(kind);
        v.number = int32_t(savedInt<uint32_t>(j.at(1)));
        v.object = savedInt<int32_t>(j.at(2));
        v.slot = savedInt<uint32_t>(j.at(3));
        v.frame = savedInt<uint32_t>(j.at(4));
        v.section = savedInt<uint32_t>(j.at(5));
        v.offset = savedInt<uint32_t>(j.at(6));
        const nlohmann::json& text = j.at(7);
        if (text.is_string()) v.text = addText(text.get<std::string>());
        else if (!text.is_null()) throw nlohmann::json::type_error::create(302, std::string("type must be string, but is ") + text.type_name(), &text);
        return v;
    };
    try {
        for (const nlohmann::json& saved : state.at("frames")) {
            const int32_t uid = savedInt<int32_t>(saved.at(0));
            if (!instanceOf_) throw std::runtime_error("no instance look-up");
            Instance* instance = instanceOf_(uid);
            const Function* function = nullptr;
            if (instance && instance->program) {
                const ScriptClass* c = instance->program->findClass(savedInt<uint32_t>(saved.at(1)));
                const uint64_t index = savedUint64(saved.at(2));
                if (c && index < c->functions.size()) function = &c->functions[size_t(index)];
            }
            if (!function) throw std::runtime_error("frame function");
            const uint64_t pc = savedUint64(saved.at(3));
            std::vector<Value> locals;
            for (const nlohmann::json& v : saved.at(4)) locals.push_back(readValue(v));
            std::vector<Value> stack;
            for (const nlohmann::json& v : saved.at(5)) stack.push_back(readValue(v));
            Frame& f = frames_.push();
            f.instance = instance;
            f.function = function;
            f.pc = size_t(pc);
            f.locals = ValueStack(std::move(locals));
            f.stack = ValueStack(std::move(stack));
        }
        steps_ = savedUint64(state.at("steps"));
        wait_ = savedFloat(state.at("wait"));
    } catch (const std::exception&) {
        frames_.clear();
        texts_.clear();
        return false;
    }
    return true;
}

} // namespace qz::script::vm
