#pragma once

#include "script/vm/Frame.h"
#include "script/vm/Program.h"
#include "script/vm/Value.h"

#include <nlohmann/json_fwd.hpp>

#include <array>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace qz::script::vm {

/// A state function that a state change leaves for a machine of its own.
struct QueuedStart {
    int uid = 0;
    const Function* function = nullptr;
};

/// The script virtual machine: a bounded stack machine with a stack of call
/// frames. It runs until its outermost frame returns, until it suspends (a
/// wait, a yield or a native call that must wait) or until it faults; every
/// run executes at most kBudget instructions. It reads no clock and no
/// address: the same program, instances and native answers give the same
/// steps, states and results.
class Machine {
public:
    static constexpr size_t kMaxFrames = 100;
    static constexpr uint64_t kBudget = 100000;
    /// Locals of one frame: slots are 16-bit, so at most 65536.
    static constexpr uint32_t kMaxLocals = 65536;

    /// The uid look-up: the instance of a uid, null when none. The host owns
    /// the instance; the machine uses the pointer until host code next runs.
    using InstanceLookup = std::function<Instance*(int uid)>;
    /// The native dispatcher: fills the context; false makes the call fail.
    using NativeCall = std::function<bool(NativeContext&)>;
    /// Called before a script-to-script call; true swallows the call.
    using CallHook = std::function<bool(Instance&, short handler)>;

    /// run() and execute() results.
    enum RunResult : int { kFinished = 1, kSuspended = 2, kFaulted = 3 };

    void setInstanceLookup(InstanceLookup f) { instanceOf_ = std::move(f); }
    void setNatives(NativeCall f) { natives_ = std::move(f); }
    void setCallHook(CallHook f) { callHook_ = std::move(f); }

    /// Starts `handler` of the instance's class chain (-2 the class body, -3
    /// the start handler) with the arguments. False when the machine faulted
    /// or could not push the frame; true when it finished or suspended, and
    /// when the chain has no such function (nothing runs).
    bool start(Instance& instance, int handler, const Value* args, size_t count);
    /// The function start() runs for `handler` on the instance; null when
    /// none (or the instance has no program).
    static const Function* entry(const Instance& instance, int handler);
    /// Runs until finished (1), suspended (2) or faulted (3; frames cleared,
    /// error set).
    int run();
    /// Pushes a frame for `function` on `instance`; false at kMaxFrames frames,
    /// for an instance without a program or an argument slot past kMaxLocals.
    bool pushFrame(Instance& instance, const Function& function, const Value* args, size_t count);
    /// The call protocol: 0 failed, 1 done, 2 frame pushed, 3 blocked.
    /// `caller` is the newest frame (the one whose instruction calls).
    int call(Instance& self, const Function& function, Frame& caller, const Value& target);
    /// Executes instructions of the newest frame: 0 continue (frames changed),
    /// 1 the newest frame returned, 2 suspend, 3 fault.
    int execute();

    /// The integer a value stands for.
    int32_t intValue(const Value& v);
    /// Follows a reference one level (a text field becomes a String value).
    Value resolve(const Value& v);
    /// Stores `value` (resolved) through `destination`; false makes the
    /// instruction fault.
    bool store(const Value& destination, const Value& value);
    /// store() of the Number `n` through a field reference or a local
    /// reference it can write (the number alone is kept; a field of a
    /// missing instance is skipped); false, with nothing done, for any
    /// other destination.
    bool storeNumber(const Value& destination, int32_t n) {
        const uint32_t slot = destination.slot;
        if (destination.kind == ValueKind::FieldRef) {
            if (Instance* inst = lookup(destination.object)) inst->fields.word(slot, fieldHint(slot)) = uint32_t(n);
            return true;
        }
        if (destination.kind != ValueKind::LocalRef || destination.frame >= frames_.size() || slot >= kMaxLocals) return false;
        ValueStack& locals = frames_[destination.frame].locals;
        if (locals.size() <= slot) locals.resize(size_t(slot) + 1);
        locals[slot] = Value::makeNumber(n);
        return true;
    }
    /// The instance a value names: through the uid look-up for `Object` and
    /// `FieldRef`, null for the other kinds and when the look-up has none.
    /// The pointer is good until host code runs (a native, the call hook).
    Instance* targetInstance(ValueKind kind, int32_t object);

    /// Frames, oldest first; the machine is busy while there is one.
    const FrameStack& frames() const { return frames_; }
    FrameStack& frames() { return frames_; }
    bool busy() const { return !frames_.empty(); }
    uint64_t steps() const { return steps_; }
    void setSteps(uint64_t steps) { steps_ = steps; }
    float wait() const { return wait_; }
    void setWait(float seconds) { wait_ = seconds; }
    const std::string& error() const { return error_; }
    /// Forgets the last fault text (before a suspended machine is resumed).
    void clearError() { error_.clear(); }
    /// The uid whose other machines the runtime is asked to stop, if any.
    std::optional<int> stopOthers() const { return stopOthers_ ? std::optional<int>(stopOthersUid_) : std::nullopt; }
    void clearStopOthers() { stopOthers_ = false; }
    /// Takes the state functions left for other machines (the list is emptied).
    std::vector<QueuedStart> takeQueuedStarts() { return std::exchange(queuedStarts_, {}); }
    const std::vector<QueuedStart>& queuedStarts() const { return queuedStarts_; }
    /// Stores a text for values rebuilt from a saved state; the pointer stays
    /// valid for the machine's life.
    const std::string* addText(std::string text) { return &texts_.emplace_back(std::move(text)); }

    /// The saved form of the thread (MachineState.cpp): {"frames", "steps",
    /// "wait"}, each frame [instance uid, class id, function index, pc,
    /// locals, stack], each value [kind, six words, text or null]. Code and
    /// instances are named, never copied. Called for busy machines.
    nlohmann::json save() const;
    /// Rebuilds the thread from its saved form through the instance look-up;
    /// false when the state is refused (a frame naming no function of its
    /// instance's program, a value kind above 4, a missing or mistyped
    /// member), the machine then has no frames. Never throws for bad input.
    bool restore(const nlohmann::json& state);

private:
    friend class Interpreter;

    /// The instance of `uid` through the look-up. While a run is under way
    /// the last answer is kept until host code runs: only the host changes
    /// what the look-up answers, so keeping it changes nothing.
    Instance* lookup(int32_t uid) {
        if (hasLookedUp_ && lookedUpUid_ == uid) return lookedUp_;
        Instance* inst = instanceOf_(uid);
        lookedUp_ = inst;
        lookedUpUid_ = uid;
        hasLookedUp_ = runDepth_ > 0;
        return inst;
    }
    /// entry(instance, handler), kept from the last call while the program
    /// lives: a program never changes once made, so for the same program,
    /// class and handler the answer is the same.
    const Function* cachedEntry(const Instance& instance, int handler);
    /// call() of a native function and of a script function.
    int callNative(Instance& self, const Function& function, Frame& caller, const Value& named);
    int callScript(const Function& function, Frame& caller, const Value& named);
    /// Stores a call's result through `destination` as store() does; false
    /// makes the call fail. `caller` is the newest frame.
    bool storeResult(Frame& caller, const Value& destination, const Value& result);
    /// `v` with local references followed (a few levels at most).
    Value followed(Value v);
    /// Forgets the kept answer (when host code runs).
    void forgetLookup() { hasLookedUp_ = false; }
    /// Where the field of `slot` was last found in an instance's field map,
    /// by slot: instances of one class keep their fields at the same
    /// positions, so the guess is right nearly always (and checked).
    uint32_t& fieldHint(uint32_t slot) { return fieldHints_[(slot >> 2) % kFieldHints]; }

    FrameStack frames_; ///< first: busy() is read of every idle machine each tick
    InstanceLookup instanceOf_;
    NativeCall natives_;
    CallHook callHook_;
    /// The arguments of the call being made (reused from call to call).
    std::vector<Value> callArgs_;
    bool callArgsBusy_ = false; ///< a call is reading callArgs_
    int runDepth_ = 0;                   ///< run() calls under way
    Instance* lookedUp_ = nullptr;       ///< the look-up's last answer, while hasLookedUp_
    int32_t lookedUpUid_ = 0;
    bool hasLookedUp_ = false;
    uint64_t steps_ = 0;
    float wait_ = 0.0f;
    std::string error_;
    int stopOthersUid_ = 0;
    bool stopOthers_ = false;
    std::vector<QueuedStart> queuedStarts_;
    std::deque<std::string> texts_;
    /// The last answer of cachedEntry() and what it was asked.
    struct EntryCache {
        std::weak_ptr<const Program> holder; ///< tells whether `program` still lives
        const Program* program = nullptr;
        int32_t classId = 0;
        int handler = 0;
        const Function* function = nullptr;
    };
    EntryCache entryCache_;
    static constexpr size_t kFieldHints = 64;
    std::array<uint32_t, kFieldHints> fieldHints_{};
};

} // namespace qz::script::vm
