#include "script/vm/Program.h"

#include "script/vm/Decode.h"

#include <algorithm>
#include <iterator>
#include <cstring>

namespace qz::script::vm {
namespace {

constexpr uint32_t kStartNativeClass = 3566; ///< declares the native the start handler calls
constexpr uint8_t kTimedWait = 0x80;
constexpr uint32_t kSimpleTypeId = 51;       ///< a type id whose defaults are taken as they stand

bool hasOpcode(const Function& f, uint8_t op) {
    return std::any_of(f.code.begin(), f.code.end(), [op](const Instruction& i) { return i.op == op; });
}

} // namespace

uint32_t fnv1a32(std::string_view bytes) {
    uint32_t h = 0x811c9dc5u;
    for (const char c : bytes) {
        h ^= uint8_t(c);
        h *= 0x01000193u;
    }
    return h;
}

Program::Program(std::vector<ScriptClass> classes) : classes_(std::move(classes)) {
    for (size_t c = 0; c < classes_.size(); ++c) classIndex_.emplace_back(classes_[c].id, uint32_t(c));
    // By id, the later of two classes with one id first: the look-up takes it.
    std::stable_sort(classIndex_.begin(), classIndex_.end(), [](const auto& a, const auto& b) {
        return a.first < b.first || (a.first == b.first && a.second > b.second);
    });
    classIndex_.erase(std::unique(classIndex_.begin(), classIndex_.end(),
                                  [](const auto& a, const auto& b) { return a.first == b.first; }),
                      classIndex_.end());
    for (size_t c = 0; c < classes_.size(); ++c) {
        const ScriptClass& cls = classes_[c];
        for (size_t j = 0; j < cls.functions.size(); ++j) {
            functionIndex_[cls.functions[j].key] = {cls.id, j};
            functionIndex_[cls.functions[j].descriptor] = {cls.id, j};
        }
    }
    chains_.resize(classes_.size());
    fieldSlots_.resize(classes_.size());
    handlers_.resize(classes_.size());
    for (size_t c = 0; c < classes_.size(); ++c) {
        std::vector<const ScriptClass*>& chain = chains_[c];
        for (std::optional<size_t> at = c; at && chain.size() < kMaxChain; at = classIndexOf(classes_[*at].baseId))
            chain.push_back(&classes_[*at]);
        std::vector<std::pair<uint16_t, const Member*>>& slots = fieldSlots_[c];
        for (const Member& m : classes_[c].fields) slots.emplace_back(m.slot, &m);
        std::stable_sort(slots.begin(), slots.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
        slots.erase(std::unique(slots.begin(), slots.end(), [](const auto& a, const auto& b) { return a.first == b.first; }),
                    slots.end());
        std::vector<std::pair<int16_t, const Function*>>& handlers = handlers_[c];
        for (const Function& f : classes_[c].functions) handlers.emplace_back(f.number, &f);
        std::stable_sort(handlers.begin(), handlers.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
        handlers.erase(
            std::unique(handlers.begin(), handlers.end(), [](const auto& a, const auto& b) { return a.first == b.first; }),
            handlers.end());
    }
    // Each class's handlers along its whole chain, so that a look-up is one
    // search: merged class by class, own class first, the first of a number
    // kept (std::set_union takes equal elements from its first range).
    chainHandlers_.resize(classes_.size());
    const auto byNumber = [](const auto& a, const auto& b) { return a.first < b.first; };
    for (size_t c = 0; c < classes_.size(); ++c) {
        std::vector<std::pair<int16_t, const Function*>>& merged = chainHandlers_[c];
        std::vector<std::pair<int16_t, const Function*>> next;
        for (const ScriptClass* k : chains_[c]) {
            const auto& own = handlers_[size_t(k - classes_.data())];
            next.clear();
            std::set_union(merged.begin(), merged.end(), own.begin(), own.end(), std::back_inserter(next), byNumber);
            merged.swap(next);
        }
    }
    for (ScriptClass& c : classes_) {
        for (Function& f : c.functions) {
            const std::optional<FunctionLocation> at = locate(f);
            f.program = this;
            f.classId = at ? at->classId : c.id;
            f.position = at ? uint32_t(at->position) : 0;
            f.className = className(f.classId);
            decodeFunction(*this, f);
        }
    }
}

std::shared_ptr<Program> makeProgram(std::vector<ScriptClass> classes) {
    return std::make_shared<Program>(std::move(classes));
}

std::optional<size_t> Program::classIndexOf(unsigned classId) const {
    const auto it = std::lower_bound(classIndex_.begin(), classIndex_.end(), uint32_t(classId),
                                     [](const auto& e, uint32_t id) { return e.first < id; });
    return it != classIndex_.end() && it->first == classId ? std::optional<size_t>(it->second) : std::nullopt;
}

const ScriptClass* Program::findClass(unsigned classId) const {
    const std::optional<size_t> at = classIndexOf(classId);
    return at ? &classes_[*at] : nullptr;
}

const char* Program::className(unsigned classId) const {
    const ScriptClass* c = findClass(classId);
    return c ? c->name.c_str() : "";
}

std::optional<FunctionLocation> Program::locateFunction(vrx::Pointer p) const {
    const auto it = functionIndex_.find(p);
    if (it == functionIndex_.end()) return std::nullopt;
    const ScriptClass* c = findClass(it->second.classId);
    if (!c || it->second.position >= c->functions.size()) return std::nullopt;
    return it->second;
}

const Function* Program::findFunction(vrx::Pointer p) const {
    const std::optional<FunctionLocation> at = locateFunction(p);
    return at ? &findClass(at->classId)->functions[at->position] : nullptr;
}

std::optional<FunctionLocation> Program::locate(const Function& function) const {
    if (const std::optional<FunctionLocation> at = locateFunction(function.key))
        if (&findClass(at->classId)->functions[at->position] == &function) return at;
    for (const ScriptClass& c : classes_) {
        const Function* first = c.functions.data();
        if (&function >= first && &function < first + c.functions.size())
            return FunctionLocation{c.id, size_t(&function - first)};
    }
    return std::nullopt;
}

std::span<const ScriptClass* const> Program::chain(int classId) const {
    const std::optional<size_t> at = classIndexOf(unsigned(classId));
    if (!at) return {};
    return chains_[*at];
}

const Member* Program::ownField(size_t classIndex, int slot) const {
    const std::vector<std::pair<uint16_t, const Member*>>& slots = fieldSlots_[classIndex];
    const auto it = std::lower_bound(slots.begin(), slots.end(), slot, [](const auto& e, int s) { return e.first < s; });
    return it != slots.end() && it->first == slot ? it->second : nullptr;
}

const Member* Program::findField(int classId, int slot) const {
    for (const ScriptClass* c : chain(classId))
        if (const Member* m = ownField(size_t(c - classes_.data()), slot)) return m;
    return nullptr;
}

const Function* Program::findHandler(int classId, int number) const {
    const std::optional<size_t> at = classIndexOf(unsigned(classId));
    if (!at) return nullptr;
    const int16_t wanted = int16_t(number);
    const std::vector<std::pair<int16_t, const Function*>>& handlers = chainHandlers_[*at];
    const auto it = std::lower_bound(handlers.begin(), handlers.end(), wanted,
                                     [](const auto& e, int16_t n) { return e.first < n; });
    return it != handlers.end() && it->first == wanted ? it->second : nullptr;
}

const Function* Program::stateFunction(int classId, unsigned state) const {
    for (const ScriptClass* c : chain(classId)) {
        if (c->states.empty()) continue;
        return state < c->states.size() ? findFunction(c->states[state]) : nullptr;
    }
    return nullptr;
}

const Function* Program::findStartHandler(int classId) const {
    for (const ScriptClass* c : chain(classId)) {
        if (c->functions.empty()) continue;
        if (c->functions.size() < 3) return nullptr;
        const Function& f = c->functions[2];
        if (!hasOpcode(f, kTimedWait)) return nullptr;
        for (const Instruction& ins : f.code) {
            for (const vrx::Pointer& p : ins.pointers) {
                const std::optional<FunctionLocation> at = locateFunction(p);
                if (at && at->classId == kStartNativeClass && findClass(at->classId)->functions[at->position].native)
                    return &f;
            }
        }
        return nullptr;
    }
    return nullptr;
}

std::shared_ptr<Instance> Program::makeInstance(int uid, int classId) const {
    auto instance = std::make_shared<Instance>();
    instance->uid = uid;
    instance->classId = classId;
    instance->program = shared_from_this();
    const std::span<const ScriptClass* const> classes = chain(classId);
    for (auto c = classes.rbegin(); c != classes.rend(); ++c) {
        for (const Member& m : (*c)->fields) {
            if (!m.hasValue) continue;
            const char* typeName = className(m.typeId);
            const bool simple = m.valueClass() <= 4 || m.typeId == kSimpleTypeId;
            if (std::strcmp(typeName, "messagechannel") == 0) {
                instance->fields[m.slot] = m.name.empty() ? m.value : fnv1a32(m.name);
            } else if (simple || std::strcmp(typeName, "terraingroup") == 0) {
                instance->fields[m.slot] = m.value;
            }
            if (m.hasExtra &&
                (std::strcmp(typeName, "uberobjectcommand") == 0 || std::strcmp(typeName, "uberobjectevent") == 0)) {
                instance->fields[m.slot] = m.value;
                instance->fields[m.slot + 4u] = m.extra;
            }
        }
    }
    instance->initialFields = instance->fields;
    instance->initialStrings = instance->strings;
    instance->initialProperties = instance->properties;
    return instance;
}

} // namespace qz::script::vm
