#pragma once

#include "script/vm/Machine.h"
#include "script/vm/Program.h"
#include "script/vm/ReadProgram.h"
#include "support/script/ScriptAssembler.h"
#include "vrx/Drm.h"

#include <map>
#include <memory>
#include <vector>

namespace qz::script::vm::test {

namespace sa = testkit::script;

/// The program of assembled classes, read back through the loader.
inline std::shared_ptr<Program> assembleProgram(const std::vector<sa::ClassDef>& classes) {
    const vrx::Drm drm = vrx::parseDrm(sa::assembleBytes(classes));
    std::vector<ScriptClass> decoded;
    for (unsigned s = 0; s < drm.sections.size(); ++s) decoded.push_back(readProgram(drm, s));
    return makeProgram(std::move(decoded));
}

/// A machine over instances kept by uid, with a recording native dispatcher.
struct Vm {
    explicit Vm(std::shared_ptr<Program> p) : program(std::move(p)) {
        machine.setInstanceLookup([this](int uid) {
            const auto it = instances.find(uid);
            return it == instances.end() ? nullptr : it->second.get();
        });
        machine.setNatives([this](NativeContext& c) {
            calls.push_back(c);
            callArgs.emplace_back(c.args, c.args + c.argCount);
            return answer ? answer(c) : true;
        });
    }

    Instance& make(int uid, int classId) {
        instances[uid] = program->makeInstance(uid, classId);
        return *instances[uid];
    }

    /// Runs `handler` of instance `uid`; returns start's result.
    bool start(int uid, int handler, std::vector<Value> args = {}) {
        return machine.start(*instances.at(uid), handler, args.data(), args.size());
    }

    /// The newest frame (the code under test ends with a yield to keep it).
    Frame& frame() { return machine.frames().back(); }
    ValueStack& stack() { return frame().stack; }

    std::shared_ptr<Program> program;
    std::map<int, std::shared_ptr<Instance>> instances;
    Machine machine;
    std::vector<NativeContext> calls;
    std::vector<std::vector<Value>> callArgs;
    std::function<bool(NativeContext&)> answer;
};

inline Value num(int32_t n) { return Value::makeNumber(n); }

} // namespace qz::script::vm::test
