// The "player" part of the world state digest covers the whole movement
// record: every member, and every field of the records inside it, changes
// the part when it alone changes; equal records give equal parts.
#include "app/digest/StateDigest.h"

#include "game/scene/SceneFixtures.h"
#include "game/world/World.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <functional>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

namespace qz::app {
namespace {

using game::BeamBalance;
using game::ButtonState;
using game::HurdleLedge;
using game::PlayerState;

/// Converts to any member type; only named in unevaluated braces.
struct AnyMember {
    template <typename T>
    operator T() const;
};

/// The number of members of an aggregate: the longest brace list of
/// AnyMember it accepts.
template <typename T, typename... A>
constexpr size_t memberCount() {
    if constexpr (requires { T{A{}..., AnyMember{}}; })
        return memberCount<T, A..., AnyMember>();
    else
        return sizeof...(A);
}

using Change = std::function<void(PlayerState&)>;

/// One member of the record and the changes that each alter one of its
/// values (each component of a vector, each element of an array, each
/// field of a nested record).
struct Member {
    std::string name;
    std::vector<Change> changes;
};

template <typename T>
void changeValue(T& v) {
    if constexpr (std::is_same_v<T, bool>)
        v = !v;
    else if constexpr (std::is_same_v<T, std::string>)
        v += "x";
    else
        v = T(v + T(3));
}

/// The changes of a value reached through `get`, split into its parts.
template <typename Get>
void addChanges(std::vector<Change>& out, Get get) {
    using T = std::remove_cvref_t<decltype(get(std::declval<PlayerState&>()))>;
    if constexpr (std::is_same_v<T, glm::vec2> || std::is_same_v<T, glm::vec3>) {
        for (int c = 0; c < T::length(); ++c)
            out.push_back([get, c](PlayerState& s) { get(s)[c] += 3.0f; });
    } else if constexpr (std::is_same_v<T, std::array<glm::vec3, 8>> || std::is_same_v<T, std::array<uint8_t, 8>>) {
        for (size_t i = 0; i < 8; ++i) addChanges(out, [get, i](PlayerState& s) -> auto& { return get(s)[i]; });
    } else {
        out.push_back([get](PlayerState& s) { changeValue(get(s)); });
    }
}

#define QZ_MEMBER(list, record, field)                                                                          \
    do {                                                                                                        \
        Member m{#field, {}};                                                                                   \
        addChanges(m.changes, [](PlayerState& s) -> auto& { return record(s).field; });                        \
        list.push_back(std::move(m));                                                                           \
    } while (0)

PlayerState& whole(PlayerState& s) { return s; }
HurdleLedge& ledge(PlayerState& s) { return s.hurdleLedge; }
BeamBalance& beam(PlayerState& s) { return s.beamBalance; }

/// The members of a button record, reached through `button`.
std::vector<Member> buttonMembers(ButtonState& (*button)(PlayerState&)) {
    std::vector<Member> out;
    const auto add = [&](const char* name, auto field) {
        Member m{name, {}};
        addChanges(m.changes, [button, field](PlayerState& s) -> auto& { return button(s).*field; });
        out.push_back(std::move(m));
    };
    add("down", &ButtonState::down);
    add("changed", &ButtonState::changed);
    add("heldTime", &ButtonState::heldTime);
    add("buffer", &ButtonState::buffer);
    return out;
}

std::vector<Member> hurdleLedgeMembers() {
    std::vector<Member> out;
    QZ_MEMBER(out, ledge, markup);
    QZ_MEMBER(out, ledge, segment);
    QZ_MEMBER(out, ledge, param);
    QZ_MEMBER(out, ledge, side);
    return out;
}

std::vector<Member> beamMembers() {
    std::vector<Member> out;
    QZ_MEMBER(out, beam, unbalanceFrames);
    QZ_MEMBER(out, beam, balancing);
    QZ_MEMBER(out, beam, graceFrames);
    QZ_MEMBER(out, beam, leanFrames);
    QZ_MEMBER(out, beam, centredFrames);
    QZ_MEMBER(out, beam, driftFrames);
    QZ_MEMBER(out, beam, fullLeanFrames);
    QZ_MEMBER(out, beam, totalFrames);
    QZ_MEMBER(out, beam, lastReversal);
    QZ_MEMBER(out, beam, reversalPeriod);
    QZ_MEMBER(out, beam, lastStickAngle);
    QZ_MEMBER(out, beam, stickAngle);
    QZ_MEMBER(out, beam, lean);
    QZ_MEMBER(out, beam, leanDrive);
    QZ_MEMBER(out, beam, leanSide);
    QZ_MEMBER(out, beam, rotationSide);
    QZ_MEMBER(out, beam, willFall);
    return out;
}

/// Every member of the movement record, in its order; the nested records
/// as one member each, holding the changes of all their fields.
std::vector<Member> recordMembers() {
    std::vector<Member> out;
    QZ_MEMBER(out, whole, state);
    QZ_MEMBER(out, whole, position);
    QZ_MEMBER(out, whole, yaw);
    QZ_MEMBER(out, whole, velocity);
    QZ_MEMBER(out, whole, clip);
    QZ_MEMBER(out, whole, clipTime);
    QZ_MEMBER(out, whole, clipSpeed);
    QZ_MEMBER(out, whole, clipLoop);
    QZ_MEMBER(out, whole, blendClip);
    QZ_MEMBER(out, whole, blendWeight);
    QZ_MEMBER(out, whole, clipMirror);
    QZ_MEMBER(out, whole, hurdleKind);
    QZ_MEMBER(out, whole, hurdleWeight);
    QZ_MEMBER(out, whole, hurdleAlt);
    QZ_MEMBER(out, whole, hurdleDrift);
    QZ_MEMBER(out, whole, hurdleDriftXY);
    QZ_MEMBER(out, whole, hurdleContact);
    QZ_MEMBER(out, whole, hurdleTopZ);
    QZ_MEMBER(out, whole, hurdleNormal);
    QZ_MEMBER(out, whole, hurdleTargetZ);
    {
        Member ledge{"hurdleLedge", {}};
        for (Member& m : hurdleLedgeMembers())
            for (Change& c : m.changes) ledge.changes.push_back(std::move(c));
        out.push_back(std::move(ledge));
    }
    QZ_MEMBER(out, whole, attachMarkup);
    QZ_MEMBER(out, whole, attachSegment);
    QZ_MEMBER(out, whole, attachParam);
    QZ_MEMBER(out, whole, attachDir);
    QZ_MEMBER(out, whole, attachFlag);
    QZ_MEMBER(out, whole, runningJump);
    QZ_MEMBER(out, whole, grabCooldown);
    QZ_MEMBER(out, whole, badAttachTime);
    QZ_MEMBER(out, whole, waterIndex);
    QZ_MEMBER(out, whole, bodyPitch);
    QZ_MEMBER(out, whole, bodyRoll);
    QZ_MEMBER(out, whole, flightTime);
    QZ_MEMBER(out, whole, fallStartZ);
    QZ_MEMBER(out, whole, fallDrop);
    QZ_MEMBER(out, whole, climbMarkup);
    QZ_MEMBER(out, whole, climbPose);
    QZ_MEMBER(out, whole, moveSteered);
    QZ_MEMBER(out, whole, attachNormal);
    QZ_MEMBER(out, whole, moveFrom);
    QZ_MEMBER(out, whole, moveTo);
    QZ_MEMBER(out, whole, moveFromYaw);
    QZ_MEMBER(out, whole, moveToYaw);
    QZ_MEMBER(out, whole, grappleTarget);
    QZ_MEMBER(out, whole, grappleAnchor);
    QZ_MEMBER(out, whole, ropeLength);
    QZ_MEMBER(out, whole, grappleKind);
    QZ_MEMBER(out, whole, ropeLimit);
    QZ_MEMBER(out, whole, ropeBendCount);
    QZ_MEMBER(out, whole, ropeBends);
    QZ_MEMBER(out, whole, ropeBendClearTicks);
    QZ_MEMBER(out, whole, sprintTime);
    QZ_MEMBER(out, whole, runTime);
    QZ_MEMBER(out, whole, encumbered);
    using Button = ButtonState& (*)(PlayerState&);
    const std::pair<const char*, Button> buttons[] = {
        {"jumpButton", [](PlayerState& s) -> ButtonState& { return s.jumpButton; }},
        {"interactButton", [](PlayerState& s) -> ButtonState& { return s.interactButton; }},
        {"dropButton", [](PlayerState& s) -> ButtonState& { return s.dropButton; }},
        {"grappleButton", [](PlayerState& s) -> ButtonState& { return s.grappleButton; }},
    };
    for (const auto& [name, button] : buttons) {
        Member b{name, {}};
        for (Member& m : buttonMembers(button))
            for (Change& c : m.changes) b.changes.push_back(std::move(c));
        out.push_back(std::move(b));
    }
    QZ_MEMBER(out, whole, releasedPoleMarkup);
    QZ_MEMBER(out, whole, stuckTime);
    QZ_MEMBER(out, whole, landTime);
    QZ_MEMBER(out, whole, jumpPrepTime);
    QZ_MEMBER(out, whole, jumpFromBeam);
    QZ_MEMBER(out, whole, hangTime);
    QZ_MEMBER(out, whole, takeoffPosition);
    QZ_MEMBER(out, whole, airTime);
    QZ_MEMBER(out, whole, launchAimed);
    QZ_MEMBER(out, whole, wallJumpCount);
    QZ_MEMBER(out, whole, ropeTurnTime);
    QZ_MEMBER(out, whole, lastHangPoint);
    QZ_MEMBER(out, whole, lastHangPointValid);
    QZ_MEMBER(out, whole, launchVelocity);
    QZ_MEMBER(out, whole, launchInput);
    {
        Member beam{"beamBalance", {}};
        for (Member& m : beamMembers())
            for (Change& c : m.changes) beam.changes.push_back(std::move(c));
        out.push_back(std::move(beam));
    }
    return out;
}

uint64_t playerPart(const game::World& world) {
    const std::vector<StatePart> parts = stateParts(world);
    EXPECT_EQ(parts.at(0).name, "player");
    return parts.at(0).hash;
}

TEST(PlayerPart, TheTablesNameEveryMemberOfTheRecords) {
    // A member added to a record must join the digest and these tables.
    EXPECT_EQ(recordMembers().size(), memberCount<PlayerState>());
    EXPECT_EQ(buttonMembers([](PlayerState& s) -> ButtonState& { return s.jumpButton; }).size(),
              memberCount<ButtonState>());
    EXPECT_EQ(hurdleLedgeMembers().size(), memberCount<HurdleLedge>());
    EXPECT_EQ(beamMembers().size(), memberCount<BeamBalance>());
}

TEST(PlayerPart, EachValueOfTheRecordAloneChangesThePart) {
    auto world = fixtures::emptyWorld();
    PlayerState base;
    base.position = {1, 2, 3};
    base.clip = "ng_run";
    base.clipTime = 0.25;
    base.attachMarkup = 4;
    world->player().current = base;
    const uint64_t before = playerPart(*world);
    for (const Member& m : recordMembers()) {
        ASSERT_FALSE(m.changes.empty()) << m.name;
        for (size_t i = 0; i < m.changes.size(); ++i) {
            PlayerState changed = base;
            m.changes[i](changed);
            ASSERT_NE(changed, base) << m.name << " " << i;
            world->player().current = changed;
            EXPECT_NE(playerPart(*world), before) << m.name << " value " << i;
        }
    }
    world->player().current = base;
    EXPECT_EQ(playerPart(*world), before);
}

TEST(PlayerPart, EqualRecordsGiveEqualParts) {
    auto a = fixtures::emptyWorld();
    auto b = fixtures::emptyWorld();
    PlayerState s;
    s.state = game::player_state::kRun;
    s.position = {100, -200, 50};
    s.clip = "sprint_loop";
    s.blendClip = "ng_run";
    s.ropeBends[5] = {1, 2, 3};
    s.beamBalance.lean = -0.5f;
    s.jumpButton.heldTime = 0.5f;
    a->player().current = s;
    // The same values reached another way: strings of other capacity, the
    // record changed and changed back.
    PlayerState t = s;
    t.clip.reserve(200);
    t.blendClip = std::string(64, 'y');
    t.blendClip = "ng_run";
    t.yaw = 2.0f;
    t.yaw = 0.0f;
    b->player().current = t;
    EXPECT_EQ(playerPart(*a), playerPart(*b));
    EXPECT_EQ(stateDigest(*a), stateDigest(*b));
    // The previous tick's copy is not part of the state.
    b->previousPlayerForTest().position = {9, 9, 9};
    EXPECT_EQ(playerPart(*a), playerPart(*b));
}

} // namespace
} // namespace qz::app
