// The rule sets of the ledge catch search. Every set is searched over
// ledges only; rules admitting other kinds keep their places so that the
// rule indices stay those of the sets.
#include "game/world/player/LedgeGrab.h"

namespace qz::game {
namespace {

constexpr uint8_t kOn = 0x04;
constexpr uint8_t kNot = 0x02;
constexpr uint8_t kOwn = 0x01;
constexpr uint8_t kFeet = 0;
constexpr uint8_t kCatch = 4;
constexpr uint8_t kStraight = 24;
constexpr uint8_t kRef = 28;
constexpr uint8_t kAlongDir = 9;
constexpr uint8_t kAcrossDir = 10;

constexpr uint8_t kKindFilter = 0x10;
constexpr uint8_t kKindNegated = 0x01;
constexpr uint8_t kContextFilter = 0x04;
constexpr uint8_t kContextNegated = 0x08;

GrabCondition test(uint8_t type, bool negated = false) {
    return {type, kCatch, kCatch, uint8_t(kOn | (negated ? kNot : 0)), 0.0f};
}
GrabCondition own(uint8_t type, uint8_t a, uint8_t b, float threshold, bool negated = false) {
    return {type, a, b, uint8_t(kOn | kOwn | (negated ? kNot : 0)), threshold};
}
GrabCondition pair(uint8_t type, uint8_t a, uint8_t b, bool negated) {
    return {type, a, b, uint8_t(kOn | (negated ? kNot : 0)), 0.0f};
}

GrabRule only(std::vector<uint8_t> kinds) { return {kKindFilter, std::move(kinds), {}, {}}; }

const std::vector<GrabRule>& set1() {
    static const std::vector<GrabRule> rules{
        only({14}),
        only({15}),
        {kKindFilter | kKindNegated, {14, 15, 2, 13}, {},
         {own(36, kFeet, kCatch, 1581.0f), test(10), test(22), test(21), test(13, true), test(31), test(14),
          test(20, true), test(19, true)}},
        only({2, 13}),
        {kKindFilter, {4, 1}, {},
         {own(34, kStraight, kAlongDir, 632.0f), own(34, kStraight, kAlongDir, -150.0f, true),
          own(34, kStraight, kAcrossDir, -316.0f, true), own(34, kStraight, kAcrossDir, 316.0f),
          own(4, kFeet, kCatch, 885.0f), own(4, kFeet, kCatch, 300.0f, true), test(21), test(22), test(14),
          test(20, true), test(19, true)}},
    };
    return rules;
}

const std::vector<GrabRule>& set2() {
    static const std::vector<GrabRule> rules{
        only({14}),
        {kContextFilter | kContextNegated, {}, {16, 17, 18, 19, 20},
         {own(4, kFeet, kCatch, 700.0f), pair(1, kRef, kCatch, true), test(10), test(22), test(21), test(13, true),
          test(31), test(14), test(18, true)}},
        {kContextFilter | kContextNegated, {}, {15, 16, 17, 18, 19, 20},
         {pair(1, kRef, kCatch, true), test(10), test(22), test(21), test(13, true), test(31), test(14),
          test(18, true), test(20, true)}},
        {kContextFilter, {}, {16, 17, 18, 19, 20},
         {pair(1, kRef, kCatch, true), test(10), test(22), test(21), test(13, true), test(31)}},
    };
    return rules;
}

const std::vector<GrabRule>& set3() {
    static const std::vector<GrabRule> rules{
        only({14}),
        only({15}),
        {kKindFilter | kKindNegated, {14, 15}, {},
         {test(10), test(22), test(21), test(13, true), test(31), test(14), test(18, true), test(20, true)}},
    };
    return rules;
}

const std::vector<GrabRule>& set4() {
    static const std::vector<GrabRule> rules{
        {0, {}, {}, {test(10), test(22), test(21), test(13, true), test(31), test(14)}},
    };
    return rules;
}

} // namespace

std::span<const GrabRule> grabRuleSet(int mode) {
    switch (mode) {
    case 1: return set1();
    case 2: return set2();
    case 3: return set3();
    case 4: return set4();
    default: return {};
    }
}

} // namespace qz::game
