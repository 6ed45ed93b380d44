#include "support/script/RandomProgram.h"

#include <algorithm>
#include <array>
#include <bit>
#include <optional>
#include <string>
#include <utility>

namespace qz::testkit::script {
namespace {

/// splitmix64's output function.
constexpr uint64_t mix(uint64_t z) {
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
}

/// splitmix64: small, and the same sequence everywhere. The seed is mixed
/// into the start, so that neighbouring seeds do not give shifted copies of
/// one sequence.
class Random {
public:
    explicit Random(uint64_t seed) : state_(mix(seed ^ 0x632BE59BD9B4E019ull)) {}

    uint64_t next() { return mix(state_ += 0x9E3779B97F4A7C15ull); }
    /// A number in [0, n).
    uint32_t below(uint32_t n) { return uint32_t(next() % n); }
    /// A number in [lo, hi].
    int32_t between(int32_t lo, int32_t hi) { return lo + int32_t(below(uint32_t(hi - lo + 1))); }
    /// True with `percent` in a hundred.
    bool chance(uint32_t percent) { return below(100) < percent; }
    template <typename T, size_t N> const T& pick(const std::array<T, N>& items) { return items[below(N)]; }

private:
    uint64_t state_;
};

constexpr int kNativesIndex = 0;
constexpr int kClassIndex = 2;

/// Functions per class index that calls may name (the entry, function 1 of
/// the class, is never a call target: only it uses large slots).
constexpr std::array<int, 3> kFunctionCounts = {4, 3, 5};
constexpr int kEntry = 1;

constexpr std::array<uint16_t, 6> kLocalSlots = {0, 4, 8, 12, 16, 20};
constexpr std::array<uint16_t, 8> kFieldSlots = {4, 8, 12, 16, 20, 40, 44, 48};
constexpr std::array<uint32_t, 8> kFloats = {0x3F000000u, 0x3FC00000u, 0xC0000000u, 0x42C88000u,
                                             0x00000000u, 0x7FC00000u, 0x7F800000u, 0x4B000001u};
const std::array<std::string, 8> kTexts = {"", "abc", "17", "  -42x", "2.5", "1e40", "abc ", "4294967297"};
constexpr std::array<uint32_t, 4> kRecordIds = {300, 300, 999, 101};
constexpr std::array<uint32_t, 5> kTypeIds = {100, 101, 200, 300, 0};
constexpr std::array<uint8_t, 9> kGaps = {0x16, 0x1C, 0x1F, 0x23, 0x2D, 0x32, 0x3C, 0x7F, 0x85};

/// One instruction before jump operands are known: its words and, for a
/// jump, the instruction it goes to. The words live in place: drafts are
/// drawn by the thousand, and the sanitizers make every allocation dear.
struct Draft {
    std::array<Word, 3> words;
    size_t size = 0;
    std::optional<int> target;  ///< an instruction index; the code's length means "the end"
    int targetWordDelta = 0;    ///< added to the target's word position (into an operand word)

    void add(Word w) { words[size++] = std::move(w); }
};

/// Draws the code of one function. Every expression draws at most one
/// number, or draws them in a sequenced order (a braced list, `?:`), so that
/// no compiler's argument order changes the program.
class CodeWriter {
public:
    CodeWriter(Random& random, bool entry) : r_(random), entry_(entry) {}

    std::vector<Word> write(int count) {
        std::vector<Draft> drafts(static_cast<size_t>(count));
        std::vector<int> positions(static_cast<size_t>(count) + 1);
        for (int i = 0; i < count; ++i) {
            drafts[size_t(i)] = next(i, count);
            positions[size_t(i) + 1] = positions[size_t(i)] + int(drafts[size_t(i)].size);
        }
        depth_ = 0;
        std::vector<Word> code;
        code.reserve(size_t(positions.back()));
        for (size_t i = 0; i < drafts.size(); ++i) {
            Draft& d = drafts[i];
            if (d.target) {
                const int to = positions[size_t(*d.target)] + d.targetWordDelta;
                const int operand = to - positions[i] - 1;
                d.words[0].value = (d.words[0].value & 0xFF000000u) | (uint32_t(operand) & 0xFFFFFF);
            }
            for (size_t w = 0; w < d.size; ++w) code.push_back(std::move(d.words[w]));
        }
        return code;
    }

private:
    uint32_t localSlot() {
        if (entry_ && r_.chance(1)) return r_.chance(50) ? 0xFFFC : 0x10000;
        return r_.chance(90) ? r_.pick(kLocalSlots) : uint16_t(r_.below(256));
    }
    uint16_t fieldSlot() { return r_.chance(90) ? r_.pick(kFieldSlots) : uint16_t(r_.below(128)); }
    int32_t constant() {
        const uint32_t kind = r_.below(100);
        if (kind < 60) return r_.between(-4, 20);
        if (kind < 80) return r_.between(0, 4) == 0 ? 0 : r_.between(7, 10);
        return int32_t(r_.next() & 0xFFFFFF);
    }
    uint32_t immediate() {
        const uint32_t kind = r_.below(10);
        if (kind < 4) return r_.pick(kFloats);
        if (kind < 7) return uint32_t(r_.between(-3, 300));
        return uint32_t(r_.next());
    }
    /// The element size of an indexed reference.
    int32_t scale() { return r_.chance(75) ? 4 * r_.between(0, 2) : r_.between(0, 63); }
    Ref callTarget() {
        if (r_.chance(3)) return raw(0, r_.below(64) * 4);
        const int classIndex = r_.between(kNativesIndex, kClassIndex);
        int function = r_.between(0, kFunctionCounts[size_t(classIndex)] - 1);
        if (classIndex == kClassIndex && function == kEntry) function = 0;
        return r_.chance(15) ? descriptor(function, classIndex) : testkit::script::function(function, classIndex);
    }
    /// A jump from instruction `i`: mostly forward, sometimes back, rarely
    /// past the end or before the start.
    void jump(Draft& d, int i, int count, uint32_t backPercent) {
        const uint32_t kind = r_.below(100);
        if (kind < 3) {
            d.target = 0;
            d.targetWordDelta = -1 - int(r_.below(4));
        } else if (kind < 6 || i + 1 >= count) {
            d.target = count;
        } else if (kind < 6 + backPercent) {
            d.target = r_.between(0, i);
        } else {
            d.target = r_.between(i + 1, count - 1);
        }
    }

    /// An instruction that mostly finds the values it pops: a draw that
    /// would pop more than the values pushed before it is drawn again, up
    /// to three times.
    Draft next(int i, int count) {
        Draft d = draw(i, count);
        for (int again = 0; again < 3 && need(d).first > depth_; ++again) d = draw(i, count);
        depth_ = std::max(0, depth_ + need(d).second);
        return d;
    }

    /// {values the instruction pops before it pushes, its net change} of
    /// the stack, by opcode; calls are taken to pop two.
    static std::pair<int, int> effect(uint8_t o) {
        if (o == 0x01) return {1, -1};
        if (o >= 0x02 && o <= 0x10) return {0, 1};
        if ((o >= 0x11 && o <= 0x15) || o == 0x3D || o == 0x47 || o == 0x50 || o == 0x59 || (o >= 0x5A && o <= 0x62) ||
            o == 0x7E)
            return {1, 0};
        if (o == 0x1D || o == 0x1E || (o >= 0x3E && o <= 0x46) || (o >= 0x48 && o <= 0x4F) || (o >= 0x51 && o <= 0x58))
            return {2, -1};
        if (o == 0x20) return {1, 1};
        if (o == 0x21) return {2, 0};
        if (o == 0x22) return {3, -1};
        if ((o >= 0x2E && o <= 0x31) || o == 0x34 || (o >= 0x65 && o <= 0x6C)) return {2, -2};
        if (o == 0x64 || o == 0x7D || o == 0x80) return {1, -1};
        return {0, 0};
    }
    /// effect() over the instruction words of a draft.
    static std::pair<int, int> need(const Draft& d) {
        int needed = 0, level = 0;
        bool operandWord = false;
        for (size_t k = 0; k < d.size; ++k) {
            const Word& w = d.words[k];
            if (w.kind != Word::Kind::Plain) continue;
            if (std::exchange(operandWord, false)) continue;
            const uint8_t o = uint8_t(w.value >> 24);
            operandWord = o == 2;
            const auto [pops, change] = effect(o);
            needed = std::max(needed, pops - level);
            level += change;
        }
        return {needed, level};
    }

    Draft draw(int i, int count) {
        Draft d;
        const auto add = [&d](Word w) { d.add(std::move(w)); };
        const uint32_t roll = r_.below(1000);
        if (roll < 60) {
            add(op(3, constant()));
        } else if (roll < 90) {
            add(op(2));
            add(plain(immediate()));
        } else if (roll < 100) {
            add(op(4, int32_t(r_.next() & 0xFFFFFF)));
        } else if (roll < 120) {
            add(op(5));
            add(text(kTexts[r_.below(uint32_t(kTexts.size()))]));
        } else if (roll < 200) {
            const uint8_t o = uint8_t(r_.between(6, 10));
            add(op(o, localSlot()));
        } else if (roll < 300) {
            const uint8_t o = uint8_t(r_.between(0x0B, 0x10));
            add(op(o, fieldSlot()));
        } else if (roll < 325) {
            const uint8_t o = uint8_t(r_.between(0x11, 0x15));
            add(op(o, fieldSlot()));
        } else if (roll < 360) {
            const uint8_t o = r_.pick(std::array<uint8_t, 5>{0x1D, 0x1E, 0x20, 0x21, 0x22});
            add(op(o, o == 0x1E ? scale() : r_.between(0, 8)));
        } else if (roll < 400) {
            add(op(uint8_t(r_.between(0x2E, 0x31))));
        } else if (roll < 410) {
            add(op(0x34));
            add(idRef(r_.pick(kRecordIds)));
        } else if (roll < 500) {
            add(op(uint8_t(r_.chance(70) ? r_.between(0x3D, 0x46) : r_.between(0x54, 0x59))));
        } else if (roll < 540) {
            add(op(uint8_t(r_.between(0x47, 0x4E))));
        } else if (roll < 565) {
            add(op(uint8_t(r_.between(0x4F, 0x53))));
        } else if (roll < 600) {
            add(op(uint8_t(r_.between(0x5A, 0x62))));
        } else if (roll < 625) {
            add(op(0x63));
            jump(d, i, count, 1);
        } else if (roll < 670) {
            add(op(0x64));
            jump(d, i, count, 3);
        } else if (roll < 760) {
            // Tail calls are rarer: a cycle of them runs until the budget.
            const std::array<uint8_t, 16> calls = {0x65, 0x66, 0x67, 0x68, 0x69, 0x6A, 0x6B, 0x6C,
                                                   0x77, 0x66, 0x65, 0x66, 0x67, 0x68, 0x69, 0x6A};
            add(op(r_.pick(calls)));
            add(pointer(callTarget()));
            if (r_.chance(5)) add(pointer(callTarget())); // the first and the last pointer differ
        } else if (roll < 763) {
            add(op(0x77));
            jump(d, i, count, 5);
        } else if (roll < 780) {
            const std::array<uint8_t, 5> nops = {0x00, 0x01, 0x78, 0x79, 0x7A};
            add(op(r_.pick(nops)));
        } else if (roll < 788) {
            add(op(0x7B));
        } else if (roll < 803) {
            add(op(0x7C));
        } else if (roll < 815) {
            add(op(3, r_.between(0, 3)));
            add(op(0x7D));
        } else if (roll < 825) {
            add(op(0x7E));
            add(idRef(r_.pick(kTypeIds)));
        } else if (roll < 845) {
            add(op(2));
            add(plain(r_.pick(kFloats)));
            add(op(0x80));
        } else if (roll < 849) {
            add(op(r_.pick(kGaps)));
        } else {
            // A store into a field or local of a pushed value: the common idiom.
            add(r_.chance(50) ? op(0x0F, fieldSlot()) : op(9, localSlot()));
            add(op(3, constant()));
            add(op(0x2F));
        }
        return d;
    }

    Random& r_;
    bool entry_;
    int depth_ = 0; ///< values on the stack at this point of the code, roughly
};

ClassDef nativesClass() {
    ClassDef c;
    c.id = kRandomNatives;
    c.name = "corebase";
    c.functions = {nativeFunction(10, {4, 8}, 1), nativeFunction(11, {}, 1), nativeFunction(12, {4}, 0),
                   nativeFunction(13, {4, 8, 12}, 1)};
    return c;
}

FunctionDef randomHandler(Random& r, int16_t number, std::vector<uint16_t> params, uint8_t result) {
    return handler(number, CodeWriter(r, false).write(r.between(2, 14)), std::move(params), result);
}

ClassDef baseClass(Random& r) {
    ClassDef c;
    c.id = kRandomBase;
    c.name = "baseclass";
    c.fields = {member(1, 4, inPlace(uint32_t(r.between(7, 9)))), member(1, 8, inPlace(r.next() & 0xFF)), member(4, 40)};
    c.functions = {randomHandler(r, 2, {4, 8}, 1), randomHandler(r, 3, {}, 0), randomHandler(r, 6, {4}, 1)};
    if (r.chance(50)) c.states = {function(1), function(0), std::nullopt};
    return c;
}

ClassDef mainClass(Random& r) {
    ClassDef c;
    c.id = kRandomClass;
    c.name = "testclass";
    c.baseId = kRandomBase;
    c.fields = {member(1, 12, pointed(0x3FC00000u)), member(1, 16, inPlace(9)), member(4, 44)};
    FunctionDef classBody = body(CodeWriter(r, false).write(r.between(2, 10)));
    FunctionDef entry = handler(1, CodeWriter(r, true).write(r.between(8, 40)));
    c.functions = {std::move(classBody), std::move(entry), randomHandler(r, 2, {4}, 1), randomHandler(r, 4, {4, 8}, 0),
                   randomHandler(r, 5, {}, 1)};
    if (r.chance(50)) c.states = {function(0), function(4), std::nullopt, function(2)};
    return c;
}

ClassDef plainClass(uint32_t id, const char* name) {
    ClassDef c;
    c.id = id;
    c.name = name;
    return c;
}

RandomInstance instance(Random& r, int32_t uid, uint32_t classId) {
    RandomInstance in{.uid = uid, .classId = classId, .fields = {}};
    if (r.chance(70)) in.fields.push_back({4, uint32_t(r.between(7, 10))});
    if (r.chance(50)) in.fields.push_back({12, r.pick(kFloats)});
    if (r.chance(50)) in.fields.push_back({20, uint32_t(r.between(0, 9))});
    return in;
}

std::vector<ClassDef> randomClasses(Random& r) {
    std::vector<ClassDef> classes;
    classes.reserve(4);
    classes.push_back(nativesClass());
    classes.push_back(baseClass(r));
    classes.push_back(mainClass(r));
    classes.push_back(plainClass(kRandomRecord, "cameraspline"));
    return classes;
}

} // namespace

RandomProgram randomProgram(uint64_t seed) {
    Random r(seed);
    RandomProgram p;
    p.classes = randomClasses(r);
    p.instances = {instance(r, 7, kRandomClass), instance(r, 8, kRandomBase), instance(r, 9, kRandomClass)};
    if (r.chance(25)) {
        p.otherClasses = randomClasses(r);
        p.instances.push_back(instance(r, 10, kRandomClass));
        p.instances.back().program = 1;
    }
    const uint32_t start = r.below(100);
    if (start < 80) {
        p.handler = 1;
    } else if (start < 90) {
        p.handler = -2;
    } else if (start < 95) {
        p.handler = 2;
        p.args = {r.between(-2, 9), int32_t(r.next())};
    } else {
        p.handler = r.chance(50) ? -3 : 3;
    }
    return p;
}

} // namespace qz::testkit::script
