#include "support/script/MachineRun.h"

#include "script/vm/Machine.h"
#include "script/vm/ReadProgram.h"
#include "vrx/Drm.h"

#include <bit>
#include <cstring>
#include <map>
#include <string_view>

namespace qz::testkit::script {
namespace {

namespace vm = qz::script::vm;

/// FNV-1a over 64 bits.
class Digest {
public:
    void bytes(const void* data, size_t size) {
        const auto* p = static_cast<const uint8_t*>(data);
        for (size_t i = 0; i < size; ++i) {
            hash_ ^= p[i];
            hash_ *= 0x100000001B3ull;
        }
    }
    void u64(uint64_t v) { bytes(&v, sizeof v); }
    void i64(int64_t v) { u64(uint64_t(v)); }
    void text(std::string_view t) {
        u64(t.size());
        bytes(t.data(), t.size());
    }
    /// A value field by field; a text by its characters, never its address.
    void value(const vm::Value& v) {
        u64(uint64_t(v.kind));
        i64(v.number);
        i64(v.object);
        u64(v.slot);
        u64(v.frame);
        u64(v.section);
        u64(v.offset);
        u64(v.text != nullptr);
        if (v.text) text(*v.text);
    }
    uint64_t result() const { return hash_; }

private:
    uint64_t hash_ = 0xCBF29CE484222325ull;
};

/// The machine with its instances, natives and call hook, recording as it goes.
class Run {
public:
    Run(const std::vector<std::shared_ptr<const vm::Program>>& programs, const RunSetup& setup) : programs_(programs) {
        for (const RandomInstance& in : setup.instances) {
            if (in.program < 0 || size_t(in.program) >= programs.size()) continue;
            std::shared_ptr<vm::Instance> inst = programs[size_t(in.program)]->makeInstance(in.uid, int(in.classId));
            for (const auto& [slot, word] : in.fields) inst->fields[slot] = word;
            instances_.emplace(in.uid, std::move(inst));
            order_.push_back(in.uid);
        }
        machine_.setInstanceLookup([this](int uid) {
            const auto it = instances_.find(uid);
            return it == instances_.end() ? nullptr : it->second.get();
        });
        machine_.setNatives([this](vm::NativeContext& c) { return native(c); });
        machine_.setCallHook([this](vm::Instance& target, short handler) {
            d_.text("hook");
            d_.i64(target.uid);
            d_.i64(handler);
            return handler == 4;
        });
    }

    RunDigest go(const RunSetup& setup) {
        if (order_.empty()) return {d_.result(), 0, {}};
        std::vector<vm::Value> args;
        for (const int32_t a : setup.args) args.push_back(vm::Value::makeNumber(a));
        const bool started = machine_.start(*instances_.at(order_.front()), setup.handler, args.data(), args.size());
        d_.text("start");
        d_.u64(started);
        uint64_t steps = machine_.steps();
        state();
        for (int r = 0; r < setup.resumes && machine_.busy(); ++r) {
            machine_.clearError();
            machine_.setSteps(0);
            d_.text("run");
            d_.i64(machine_.run());
            steps += machine_.steps();
            state();
        }
        return {d_.result(), steps, machine_.error()};
    }

private:
    bool native(vm::NativeContext& c) {
        d_.text("native");
        d_.i64(c.classId);
        d_.u64(c.method);
        d_.text(c.className ? c.className : "(null)");
        d_.value(c.self);
        d_.u64(c.argCount);
        uint32_t mix = 0;
        for (size_t i = 0; i < c.argCount; ++i) {
            d_.value(c.args[i]);
            mix = mix * 31 + uint32_t(c.args[i].number) + uint32_t(c.args[i].object);
        }
        d_.value(c.result);
        const uint64_t k = calls_++;
        if (k % 11 == 10) return false;
        if (k % 4 == 3) {
            c.block = true;
            return true;
        }
        if (c.method == 1) c.result = vm::Value::makeObject(8 + int32_t(k % 2));
        else if (c.method != 2) c.result = vm::Value::makeNumber(int32_t(mix & 0xFFFF));
        return true;
    }

    /// A function by its program's index, class id and position.
    void function(const vm::Function* f) {
        for (size_t p = 0; f && p < programs_.size(); ++p) {
            if (const std::optional<vm::FunctionLocation> at = programs_[p]->locate(*f)) {
                d_.u64(p);
                d_.u64(at->classId);
                d_.u64(at->position);
                return;
            }
        }
        d_.i64(-1);
    }

    /// Everything visible after one run.
    void state() {
        d_.text("state");
        d_.u64(machine_.steps());
        d_.u64(std::bit_cast<uint32_t>(machine_.wait()));
        d_.text(machine_.error());
        d_.i64(machine_.stopOthers().value_or(-99999));
        machine_.clearStopOthers();
        for (const vm::QueuedStart& q : machine_.takeQueuedStarts()) {
            d_.i64(q.uid);
            function(q.function);
        }
        d_.u64(machine_.frames().size());
        for (const vm::Frame& f : machine_.frames()) {
            d_.i64(f.instance ? f.instance->uid : -99999);
            function(f.function);
            d_.u64(f.pc);
            d_.u64(f.locals.size());
            for (const vm::Value& v : f.locals) d_.value(v);
            d_.u64(f.stack.size());
            for (const vm::Value& v : f.stack) d_.value(v);
        }
        for (const int32_t uid : order_) {
            const vm::Instance& inst = *instances_.at(uid);
            d_.u64(inst.fields.size());
            for (const auto& [slot, word] : inst.fields) {
                d_.u64(slot);
                d_.u64(word);
            }
            d_.u64(inst.strings.size());
            for (const auto& [slot, text] : inst.strings) {
                d_.u64(slot);
                d_.text(text);
            }
            d_.u64(inst.properties.size());
            for (const auto& [key, value] : inst.properties) {
                d_.i64(key);
                d_.i64(value);
            }
        }
    }

    std::vector<std::shared_ptr<const vm::Program>> programs_;
    std::map<int32_t, std::shared_ptr<vm::Instance>> instances_;
    std::vector<int32_t> order_;
    vm::Machine machine_;
    Digest d_;
    uint64_t calls_ = 0;
};

} // namespace

RunDigest runAndDigest(const std::vector<std::shared_ptr<const vm::Program>>& programs, const RunSetup& setup) {
    return Run(programs, setup).go(setup);
}

std::shared_ptr<vm::Program> loadClasses(const std::vector<ClassDef>& classes) {
    const vrx::Drm drm = vrx::parseDrm(assembleBytes(classes));
    std::vector<vm::ScriptClass> decoded;
    for (unsigned s = 0; s < drm.sections.size(); ++s) decoded.push_back(vm::readProgram(drm, s));
    return vm::makeProgram(std::move(decoded));
}

RunDigest runRandomProgram(uint64_t seed) {
    const RandomProgram p = randomProgram(seed);
    const RunSetup setup{.instances = p.instances, .handler = p.handler, .args = p.args, .resumes = 5};
    std::vector<std::shared_ptr<const vm::Program>> programs = {loadClasses(p.classes)};
    if (!p.otherClasses.empty()) programs.push_back(loadClasses(p.otherClasses));
    return runAndDigest(programs, setup);
}

} // namespace qz::testkit::script
