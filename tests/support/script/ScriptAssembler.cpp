#include "support/script/ScriptAssembler.h"

#include "support/archive/Bytes.h"

#include <functional>
#include <stdexcept>

namespace qz::testkit::script {

Ref function(int function, int classIndex) { return {.kind = Ref::Kind::Function, .classIndex = classIndex, .function = function}; }
Ref descriptor(int function, int classIndex) { return {.kind = Ref::Kind::Descriptor, .classIndex = classIndex, .function = function}; }
Ref raw(uint32_t section, uint32_t offset) { return {.kind = Ref::Kind::Raw, .classIndex = -1, .function = 0, .section = section, .offset = offset}; }

Word op(uint8_t opcode, int32_t operand) {
    return {.kind = Word::Kind::Plain, .value = uint32_t(opcode) << 24 | (uint32_t(operand) & 0xFFFFFF)};
}
Word plain(uint32_t value) { return {.kind = Word::Kind::Plain, .value = value}; }
Word pointer(Ref ref) { return {.kind = Word::Kind::Pointer, .value = 0, .ref = ref}; }
Word text(std::string value) { return {.kind = Word::Kind::Text, .value = 0, .text = std::move(value)}; }
Word idRef(uint32_t value, int list) { return {.kind = Word::Kind::IdRef, .value = value, .list = list}; }

Default inPlace(uint32_t word) { return {.kind = Default::Kind::InPlace, .word = word}; }
Default pointed(uint32_t word) { return {.kind = Default::Kind::Pointed, .word = word}; }
Default named(uint32_t word, std::optional<std::string> name, std::vector<uint32_t> words) {
    Default d{.kind = Default::Kind::Named, .word = word};
    d.name = std::move(name);
    d.words = std::move(words);
    return d;
}

MemberDef member(uint8_t type, uint16_t slot, Default value, std::optional<uint32_t> typeId) {
    MemberDef m;
    m.type = type;
    m.slot = slot;
    m.value = std::move(value);
    m.typeId = typeId;
    return m;
}

FunctionDef handler(int16_t number, std::vector<Word> code, std::vector<uint16_t> params, uint8_t resultType) {
    FunctionDef f;
    f.number = number;
    f.code = std::move(code);
    f.params = std::move(params);
    f.resultType = resultType;
    return f;
}

FunctionDef body(std::vector<Word> code) {
    FunctionDef f;
    f.hasDescriptor = false;
    f.code = std::move(code);
    return f;
}

FunctionDef nativeFunction(int16_t number, std::vector<uint16_t> params, uint8_t resultType) {
    FunctionDef f = handler(number, {}, std::move(params), resultType);
    f.native = true;
    f.codeArray = false;
    return f;
}

namespace {

constexpr uint8_t kScriptType = 8; ///< section type of compiled scripts
constexpr uint32_t kHeaderSize = 72;
constexpr uint32_t kMemberSize = 20;
constexpr uint32_t kEventSize = 28;
constexpr uint32_t kFunctionSize = 28;
constexpr uint32_t kDescriptorSize = 20;

/// A pointer slot whose target is known only once every class is laid out.
struct PendingRef {
    uint32_t slot;
    Ref ref;
};

/// Lays out one class in its section's data.
class ClassWriter {
public:
    ClassWriter(DrmSection& section, ClassLayout& layout, std::vector<PendingRef>& refs)
        : s_(section), layout_(layout), refs_(refs) {}

    void write(const ClassDef& c) {
        b_.zeros(kHeaderSize);
        b_.putU32(0, c.version);
        if (!c.name.empty()) {
            layout_.nameOffset = text(c.name);
            local(16, layout_.nameOffset);
        }
        b_.putU32(24, c.baseId.value_or(c.word24));
        if (c.baseId) idRef(24, 5);
        members(44, c.fields, &layout_.memberEntries);
        events(c.events);
        functions(c.functions);
        states(c);
        for (const auto& f : tail_) f();
        s_.data = std::move(b_).data();
    }

private:
    uint32_t here() {
        b_.align(4);
        return uint32_t(b_.size());
    }
    void local(uint32_t slot, uint32_t target) { s_.localPointers.emplace_back(slot, target); }
    void idRef(uint32_t slot, int list) {
        (list == 3 ? s_.thirdList : s_.fifthList).push_back(IdRef{slot, kScriptType});
    }
    void typedIdRef(uint32_t slot, int list, uint8_t type) {
        (list == 3 ? s_.thirdList : s_.fifthList).push_back(IdRef{slot, type});
    }
    uint32_t text(const std::string& value) {
        const uint32_t at = here();
        b_.str(value);
        return at;
    }
    /// An array of `count` elements of `size` bytes named by `slot`; returns
    /// the first element's offset (the count word just before it).
    uint32_t array(uint32_t slot, uint32_t count, uint32_t size) {
        here();
        b_.u32(count);
        const uint32_t first = uint32_t(b_.size());
        b_.zeros(size_t(count) * size);
        local(slot, first);
        return first;
    }

    void members(uint32_t slot, const std::vector<MemberDef>& list, std::vector<uint32_t>* entries) {
        if (list.empty()) return;
        const uint32_t first = array(slot, uint32_t(list.size()), kMemberSize);
        for (size_t i = 0; i < list.size(); ++i) {
            const uint32_t m = first + kMemberSize * uint32_t(i);
            if (entries) entries->push_back(m);
            memberEntry(m, list[i]);
        }
    }

    void memberEntry(uint32_t m, const MemberDef& def) {
        b_.putU8(m, def.type);
        b_.putU16(m + 12, def.slot);
        b_.putU16(m + 14, def.word14);
        if (def.typeRecord) {
            const uint32_t p = here();
            b_.u32(def.recordTypeId.value_or(0)).u32(0).u32(0);
            if (def.recordTypeId) idRef(p, 5);
            local(m + 8, p);
            const uint32_t q = here();
            b_.u32(0).u32(0).u32(def.elementTypeId.value_or(0));
            if (def.elementTypeId) idRef(q + 8, 5);
            local(p + 4, q);
        } else {
            b_.putU32(m + 8, def.typeId.value_or(def.typeWord));
            if (def.typeId) idRef(m + 8, 5);
        }
        defaultValue(m, def.value);
    }

    void defaultValue(uint32_t m, const Default& d) {
        switch (d.kind) {
        case Default::Kind::None:
        case Default::Kind::InPlace: b_.putU32(m + 16, d.word); return;
        case Default::Kind::Pointed: {
            const uint32_t v = here();
            b_.u32(d.word);
            local(m + 16, v);
            return;
        }
        case Default::Kind::Named: {
            const uint32_t v = here();
            b_.u32(0);
            local(m + 16, v);
            if (!d.namedTarget) return;
            if (d.recordAtSectionEnd) {
                tail_.push_back([this, v, d] { namedRecord(v, d); });
            } else {
                namedRecord(v, d);
            }
            return;
        }
        }
    }

    void namedRecord(uint32_t v, const Default& d) {
        const uint32_t r = here();
        b_.u32(d.word);
        for (uint32_t w : d.words) b_.u32(w);
        if (d.nameAt4 && d.words.empty()) b_.u32(0);
        local(v, r);
        if (d.name) local(r, text(*d.name));
        if (d.nameAt4) local(r + 4, text(*d.nameAt4));
    }

    void events(const std::vector<int16_t>& list) {
        if (list.empty()) return;
        const uint32_t first = array(52, uint32_t(list.size()), kEventSize);
        for (size_t i = 0; i < list.size(); ++i) b_.putU16(first + kEventSize * i + 6, uint16_t(list[i]));
    }

    void functions(const std::vector<FunctionDef>& list) {
        if (list.empty()) return;
        const uint32_t first = array(56, uint32_t(list.size()), kFunctionSize);
        for (size_t i = 0; i < list.size(); ++i) {
            const uint32_t e = first + kFunctionSize * uint32_t(i);
            layout_.functionEntries.push_back(e);
            functionEntry(e, list[i]);
        }
    }

    void functionEntry(uint32_t e, const FunctionDef& f) {
        b_.putU8(e + 4, f.native ? 1 : 0);
        uint32_t d = 0;
        if (f.hasDescriptor) {
            d = here();
            b_.zeros(kDescriptorSize);
            b_.putU16(d + 6, uint16_t(f.number));
            b_.putU8(d + 16, f.resultType);
            local(e, d);
            if (!f.params.empty()) {
                const uint32_t p = array(d + 12, uint32_t(f.params.size()), kMemberSize);
                for (size_t i = 0; i < f.params.size(); ++i) b_.putU16(p + kMemberSize * i + 12, f.params[i]);
            }
        }
        layout_.descriptors.push_back(d);
        members(e + 12, f.locals, nullptr);
        uint32_t code = 0;
        if (f.codeArray) {
            code = array(e + 24, uint32_t(f.code.size()), 4);
            for (size_t i = 0; i < f.code.size(); ++i) codeWord(code + 4 * uint32_t(i), f.code[i]);
        }
        layout_.codeWords.push_back(code);
    }

    void codeWord(uint32_t at, const Word& w) {
        b_.putU32(at, w.value);
        switch (w.kind) {
        case Word::Kind::Plain: break;
        case Word::Kind::Pointer: refs_.push_back({at, w.ref}); break;
        case Word::Kind::Text: local(at, text(w.text)); break;
        case Word::Kind::IdRef: idRef(at, w.list); break;
        }
    }

    void states(const ClassDef& c) {
        b_.putU8(62, c.stateCount.value_or(uint8_t(c.states.size())));
        if (c.states.empty()) return;
        const uint32_t t = here();
        b_.zeros(4 * c.states.size());
        local(64, t);
        layout_.stateTable = t;
        for (size_t j = 0; j < c.states.size(); ++j)
            if (c.states[j]) refs_.push_back({t + 4 * uint32_t(j), *c.states[j]});
    }

    DrmSection& s_;
    ClassLayout& layout_;
    std::vector<PendingRef>& refs_;
    Bytes b_;
    std::vector<std::function<void()>> tail_;
};

/// The target of `ref` written by class `self`.
std::pair<uint32_t, uint32_t> resolve(const Ref& ref, size_t self, const std::vector<ClassLayout>& layouts) {
    if (ref.kind == Ref::Kind::Raw) return {ref.section, ref.offset};
    const size_t c = ref.classIndex < 0 ? self : size_t(ref.classIndex);
    const ClassLayout& l = layouts.at(c);
    const auto& offsets = ref.kind == Ref::Kind::Function ? l.functionEntries : l.descriptors;
    return {l.section, offsets.at(size_t(ref.function))};
}

} // namespace

Assembly assemble(const std::vector<ClassDef>& classes, std::vector<DrmSection> leading) {
    Assembly out;
    out.file.sections = std::move(leading);
    const size_t base = out.file.sections.size();
    out.layouts.resize(classes.size());
    std::vector<std::vector<PendingRef>> refs(classes.size());
    for (size_t c = 0; c < classes.size(); ++c) {
        DrmSection s;
        s.type = kScriptType;
        s.id = classes[c].id;
        out.layouts[c].section = unsigned(base + c);
        out.file.sections.push_back(std::move(s));
        ClassWriter(out.file.sections.back(), out.layouts[c], refs[c]).write(classes[c]);
    }
    for (size_t c = 0; c < classes.size(); ++c) {
        DrmSection& s = out.file.sections[base + c];
        for (const PendingRef& p : refs[c]) {
            const auto [section, offset] = resolve(p.ref, c, out.layouts);
            if (section == base + c) {
                s.localPointers.emplace_back(p.slot, offset);
            } else {
                s.crossPointers.push_back(CrossPointer{p.slot, section, offset});
            }
        }
    }
    return out;
}

std::vector<uint8_t> assembleBytes(const std::vector<ClassDef>& classes, std::vector<DrmSection> leading) {
    return writeDrm(assemble(classes, std::move(leading)).file);
}

} // namespace qz::testkit::script
