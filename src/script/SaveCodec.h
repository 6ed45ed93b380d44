#pragma once

#include <nlohmann/json_fwd.hpp>

#include <functional>

namespace qz::script {

namespace vm {
class Machine;
}
struct Object;
class Runtime;

/// What the save code installs into the runtime: the readers and writers of
/// the saved forms of objects, machines and the whole runtime. Each slot is
/// named after the operation it stands for; an empty slot means that no save
/// code is present: objects then have no saved state, and nothing can be
/// restored.
struct SaveCodec {
    /// Object::saveState: the object's state, null when it is in its initial state.
    std::function<nlohmann::json(const Object&)> saveState;
    /// Object::restoreState: applies a saved state to an object being created;
    /// throws the JSON library's type errors on malformed values.
    std::function<void(Object&, const nlohmann::json&)> restoreState;
    /// vm::Machine::restore: rebuilds a machine's frames, steps and wait;
    /// false when the state cannot be used.
    std::function<bool(vm::Machine&, const nlohmann::json&)> restoreMachine;
    /// Runtime::restore: fills the runtime from a save.
    std::function<void(Runtime&, const nlohmann::json&)> restore;
};

} // namespace qz::script
