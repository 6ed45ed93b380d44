#include "script/vm/ReadProgram.h"

#include "script/vm/ScriptSection.h"
#include "vrx/FormatError.h"

namespace qz::script::vm {
namespace {

constexpr uint32_t kVersion = 4;
constexpr uint8_t kMaxOpcode = 0x85;
constexpr uint32_t kMemberSize = 20;
constexpr uint32_t kEventSize = 28;
constexpr uint32_t kFunctionSize = 28;

/// Calls `f(section, elementOffset)` for each element of an array. Element
/// offsets are 64-bit so that they cannot wrap; a read past the section's end
/// throws, so a count larger than the section allows ends at the first
/// element that does not fit.
template <typename F>
void forEachElement(ScriptSectionCache& cache, const ScriptArray& array, uint32_t stride, F&& f) {
    if (array.count == 0) return;
    const ScriptSection& s = cache.get(array.first.section);
    for (uint64_t i = 0; i < array.count; ++i) f(s, uint64_t(array.first.offset) + stride * i);
}

/// Decodes the code words of one function into instructions.
class CodeDecoder {
public:
    explicit CodeDecoder(Function& function) : function_(function) {}

    void word(ScriptSectionCache& cache, const ScriptSection& s, uint64_t at, uint32_t index) {
        const uint32_t w = s.readU32(at);
        if (const std::optional<vrx::Pointer> t = s.pointer(at)) {
            Instruction& last = lastInstruction();
            last.pointers.push_back(*t);
            if (last.op == 5) {
                const ScriptSection& ts = cache.get(t->section);
                if (t->offset >= ts.size()) throw vrx::FormatError("script string past section end");
                last.text = ts.textAt(t->offset);
            }
        } else if (s.isIdReference(at)) {
            lastInstruction().resourceId = w;
        } else if (immediatePending_) {
            function_.code.back().immediate = int32_t(w);
            immediatePending_ = false;
        } else {
            Instruction ins;
            ins.op = uint8_t(w >> 24);
            if (ins.op > kMaxOpcode) throw vrx::FormatError("unknown script opcode " + std::to_string(ins.op));
            ins.operand = int32_t(w << 8) >> 8;
            ins.position = index;
            immediatePending_ = ins.op == 2;
            function_.code.push_back(std::move(ins));
        }
    }

private:
    Instruction& lastInstruction() {
        if (function_.code.empty()) throw vrx::FormatError("script code starts with an operand");
        return function_.code.back();
    }

    Function& function_;
    bool immediatePending_ = false;
};

void readDescriptor(ScriptSectionCache& cache, vrx::Pointer d, Function& function) {
    const ScriptSection& ds = cache.get(d.section);
    function.descriptor = d;
    function.number = ds.readI16(uint64_t(d.offset) + 6);
    const ScriptArray params = readArray(cache, ds, d.offset + 12);
    forEachElement(cache, params, kMemberSize,
                   [&](const ScriptSection& s, uint64_t e) { function.params.push_back(s.readU16(e + 12)); });
    function.paramCount = uint16_t(function.params.size());
    function.resultType = ds.readU8(uint64_t(d.offset) + 16) & 0x0F;
}

Function readFunction(ScriptSectionCache& cache, const ScriptSection& s, uint64_t e) {
    Function function;
    function.key = {s.section(), uint32_t(e)};
    function.native = (s.readU8(e + 4) & 1) != 0;
    const ScriptArray locals = readArray(cache, s, uint32_t(e + 12));
    forEachElement(cache, locals, kMemberSize, [&](const ScriptSection& ls, uint64_t m) {
        function.locals.push_back(readMember(cache, ls, m));
    });
    function.localCount = uint16_t(function.locals.size());
    if (const std::optional<vrx::Pointer> d = s.pointer(e)) readDescriptor(cache, *d, function);
    const ScriptArray code = readArray(cache, s, uint32_t(e + 24));
    function.wordCount = code.count;
    CodeDecoder decoder(function);
    uint32_t index = 0;
    forEachElement(cache, code, 4, [&](const ScriptSection& cs, uint64_t at) { decoder.word(cache, cs, at, index++); });
    return function;
}

std::string className(ScriptSectionCache& cache, const ScriptSection& s) {
    const std::optional<vrx::Pointer> p = s.pointer(16);
    if (!p) return {};
    const ScriptSection& ns = cache.get(p->section);
    if (p->offset >= ns.size()) throw vrx::FormatError("native script name out of section");
    return ns.textAt(p->offset);
}

std::vector<vrx::Pointer> stateTable(ScriptSectionCache& cache, const ScriptSection& s) {
    std::vector<vrx::Pointer> states;
    const uint8_t count = s.readU8(62);
    const std::optional<vrx::Pointer> t = s.pointer(64);
    if (count == 0 || !t) return states;
    const ScriptSection& ts = cache.get(t->section);
    for (uint32_t j = 0; j < count; ++j) states.push_back(ts.pointer(uint64_t(t->offset) + 4 * j).value_or(vrx::Pointer{}));
    return states;
}

} // namespace

ScriptClass readProgram(const vrx::Drm& drm, unsigned section) {
    if (section >= drm.sections.size() || drm.sections[section].type != vrx::section::kScript)
        throw vrx::FormatError("not a script section");
    ScriptSectionCache cache(drm);
    const ScriptSection& s = cache.get(section);
    const uint32_t version = s.readU32(0);
    if (version != kVersion) throw vrx::FormatError("script type version " + std::to_string(version));

    ScriptClass c;
    c.id = drm.sections[section].id;
    if (s.isIdReference(24)) c.baseId = s.readU32(24);
    c.name = className(cache, s);
    forEachElement(cache, readArray(cache, s, 44), kMemberSize,
                   [&](const ScriptSection& ms, uint64_t m) { c.fields.push_back(readMember(cache, ms, m)); });
    forEachElement(cache, readArray(cache, s, 52), kEventSize,
                   [&](const ScriptSection& es, uint64_t e) { c.events.push_back(es.readI16(e + 6)); });
    forEachElement(cache, readArray(cache, s, 56), kFunctionSize,
                   [&](const ScriptSection& fs, uint64_t e) { c.functions.push_back(readFunction(cache, fs, e)); });
    c.states = stateTable(cache, s);
    return c;
}

std::vector<ScriptClass> readScripts(const vrx::Drm& drm) {
    std::vector<ScriptClass> classes;
    for (unsigned s = 0; s < drm.sections.size(); ++s)
        if (drm.sections[s].type == vrx::section::kScript) classes.push_back(readProgram(drm, s));
    return classes;
}

} // namespace qz::script::vm
