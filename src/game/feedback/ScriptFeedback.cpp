#include "game/feedback/ScriptFeedback.h"

#include <bit>
#include <cctype>
#include <cmath>
#include <string_view>

namespace qz::game {
namespace {

/// Seconds per step of the pulse durations: a 1/4096 part of a 1/30 s frame.
constexpr float kPulseStep = 8.138021e-6f;

enum class Word { None, Both, Low, High };

bool equalsIgnoringCase(std::string_view text, std::string_view word) {
    if (text.size() != word.size()) return false;
    for (std::size_t i = 0; i < text.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(text[i])) != word[i]) return false;
    return true;
}

Word pulseWord(std::string_view text) {
    if (equalsIgnoringCase(text, "shock")) return Word::Both;
    if (equalsIgnoringCase(text, "shock0")) return Word::Low;
    if (equalsIgnoringCase(text, "shock1")) return Word::High;
    return Word::None;
}

float argument(std::span<const script::vm::Value> args) {
    return args.size() == 1 ? std::bit_cast<float>(args[0].number) : 0.0f;
}

void pulses(Rumble& rumble, const script::Member& m, Word word) {
    if (word != Word::High) {
        const float strength = std::trunc(memberNumber(m, 2)) != 0.0f ? 1.0f : 0.0f;
        rumble.pulse(0, std::trunc(memberNumber(m, 3)) * kPulseStep, strength);
    }
    if (word != Word::Low)
        rumble.pulse(1, std::trunc(memberNumber(m, 5)) * kPulseStep, std::trunc(memberNumber(m, 4)) / 255.0f);
}

} // namespace

float memberNumber(const script::Member& member, int k) {
    return std::bit_cast<float>(member.words[std::size_t(k)]);
}

bool ScriptFeedback::call(bool cameraShake, uint64_t key, const script::Member& member, uint32_t value,
                          uint32_t method, std::span<const script::vm::Value> args, uint32_t& result) {
    if (cameraShake) {
        switch (method) {
        case 0: shaker.start(value, argument(args)); return true;
        case 1: shaker.stop(value); return true;
        default: return false;
        }
    }
    uint32_t& handle = handles[key];
    switch (method) {
    case 1:
    case 3:
        if (const Word word = pulseWord(member.name); word != Word::None) pulses(rumble, member, word);
        else handle = rumble.play(member.name, memberNumber(member, 1), memberNumber(member, 2));
        return true;
    case 4: rumble.release(handle); return true;
    case 5: rumble.stop(handle); return true;
    case 6: result = rumble.playing(handle) ? 1 : 0; return true;
    case 7: result = rumble.looping(handle) ? 1 : 0; return true;
    case 8: rumble.setRate(handle, argument(args)); return true;
    case 9: rumble.setStrength(handle, argument(args)); return true;
    case 10:
    case 11: return true;
    default: return false;
    }
}

} // namespace qz::game
