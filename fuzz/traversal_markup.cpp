// Fuzzes the traversal code over markup read from the input: up to six
// items of the kinds traversal walks (ledges, poles, horizontal poles,
// ladders, balance beams, perches, pillars, climb holds) with 0 to 4
// points each, a point either any bit pattern, a bounded value or a copy
// of the one before (coincident points); then the grab search, the hang
// pose, moveAlong, the drop class, the climb-up test, the ladder, pillar,
// perch, hold and wall-jump grabs, and 40 ticks of the hang, beam,
// climbing, ladder, pillar, perch, pole, wall and grapple states from an
// attachment and a rope read from the input; last the grapple point the
// world offers among grapple points read from the input. Nothing may crash
// or trip a sanitizer, every index the code reports names an item and a
// segment or none, and the rope never has more than eight bends.
#include "ByteReader.h"
#include "QuadMesh.h"
#include "Check.h"
#include "collision/CollisionMesh.h"
#include "formats/anim/Clip.h"
#include "game/anim/AnimLibrary.h"
#include "game/world/player/LedgeGrab.h"
#include "game/world/player/TraversalProbes.h"
#include "game/world/World.h"
#include "game/world/player/Player.h"

#include <array>
#include <cstddef>
#include <cmath>
#include <cstdint>

namespace {

using namespace qz;

using Bytes = fuzz::ByteReader;
using fuzz::addQuad;

constexpr std::array<uint8_t, 12> kKinds{1, 4, 6, 9, 14, 13, 15, 16, 17, 18, 19, 20};
constexpr std::array<int, 18> kStates{9, 10, 11, 23, 24, 25, 26, 27, 28, 29, 30, 31, 32, 35, 37, 40, 41, 6};
constexpr std::array<const char*, 22> kClips{
    "ledgeb_idle",         "ledgeb_right",     "ledgeb_climbup_fast", "bbeam_walk",  "ledgeb_jump_back",
    "ledgeb_convex_idle", "hurdle_low_over", "bbeam_fall_left_no_ledge", "drop_to_ledgeb", "ledgeb_concave_right_phase1",
    "ladder_climb_up",    "pillar_climb_up", "pillar_climb_right", "HPole_swing", "Hpole_PerptoPara",
    "HPole_ParaForward",  "Wall_Hug_Shimmy_Left", "wall_jump_jump_back", "DICE_B_Idle", "DICE_B_to_L_Up",
    "grapple_rappel_free_jumpon", "grapple_rappel_overhang_descend_begin"};

anim::Clip moving(int channel, float speed) {
    anim::Clip c;
    c.frameCount = 12;
    c.frameTicks = 100;
    c.tracks.resize(1);
    for (int i = 0; i < 12; ++i) c.tracks[0].channels[size_t(channel)].push_back(speed * float(i + 1) / 30.0f);
    return c;
}

const game::AnimLibrary& library() {
    static const game::AnimLibrary lib = [] {
        game::AnimLibrary l;
        for (size_t k = 0; k < kClips.size(); ++k) l.clips.emplace(kClips[k], moving(int(6 + k % 3), 40.0f * float(k)));
        return l;
    }();
    return lib;
}

/// A floor with a block 600 high beside it.
collision::CollisionMesh baseMesh() {
    collision::CollisionMesh m;
    addQuad(m, {-3000, -3000, 0}, {3000, -3000, 0}, {3000, 3000, 0}, {-3000, 3000, 0});
    addQuad(m, {0, -1000, 600}, {1000, -1000, 600}, {1000, 1000, 600}, {0, 1000, 600});
    addQuad(m, {0, -1000, 0}, {0, 1000, 0}, {0, 1000, 600}, {0, -1000, 600});
    m.buildBih();
    return m;
}

void checkResult(const game::LedgeGrabResult& r, const collision::CollisionMesh& mesh) {
    if (r.markupIndex < 0) return;
    fuzz::checkThat(size_t(r.markupIndex) < mesh.markups.size(), "the catch names an item");
    const formats::MarkupItem& item = mesh.markups[size_t(r.markupIndex)];
    fuzz::checkThat(item.kind == 1, "only ledges are caught");
    fuzz::checkThat(r.segment >= 0 && size_t(r.segment) + 1 < item.points.size(), "the catch names a segment");
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const collision::CollisionMesh base = baseMesh();
    Bytes in(data, size);
    in.bounded = in.next<uint8_t>() & 1;
    collision::CollisionMesh mesh = base;
    const int items = 1 + in.next<uint8_t>() % 6;
    for (int i = 0; i < items; ++i) {
        formats::MarkupItem item;
        item.kind = kKinds[in.next<uint8_t>() % kKinds.size()];
        const int points = in.next<uint8_t>() % 5;
        for (int p = 0; p < points; ++p)
            item.points.push_back(p > 0 && (in.next<uint8_t>() & 3) == 0 ? item.points.back() : in.vec3());
        mesh.markups.push_back(std::move(item));
    }
    game::Player player(&mesh, &library(), game::PlayerTuning{});
    game::PlayerState& s = player.current;
    s.position = in.vec3();
    s.yaw = in.real();

    game::LedgeGrabQuery q;
    q.start = in.vec3();
    q.grab1 = in.vec3();
    q.grab2 = in.vec3();
    q.vel = in.vec3();
    q.ref = in.vec3();
    q.dir = {in.real(), in.real()};
    q.horizon = float(in.next<uint8_t>() % 64);
    q.minT = in.real();
    q.angle = in.real();
    q.dist = in.real();
    const uint8_t flags = in.next<uint8_t>();
    q.descending = flags & 1;
    q.classOn = flags & 2;
    q.lineOfSight = flags & 4;
    q.mode = uint8_t(flags >> 3);
    q.context = in.next<uint8_t>() % 22;
    checkResult(game::findLedgeGrab(player, q), mesh);

    for (size_t i = 0; i < mesh.markups.size(); ++i) {
        const formats::MarkupItem& item = mesh.markups[i];
        int32_t seg = in.next<int8_t>();
        float distance = in.real();
        (void)game::hangPose(mesh, &library(), int(i), seg, flags & 8, distance, in.real());
        (void)game::dropBeside(mesh, int(i), seg, distance, 1.0f);
        const bool end = item.moveAlong(seg, distance, in.real());
        if (item.points.size() >= 2) fuzz::checkThat(seg >= 0 && size_t(seg) + 1 < item.points.size(), "moveAlong stays on a segment");
        (void)end;
        (void)item.ladderRungPosition(item.ladderRungAt(in.real()).rung, item.ladderNormal());
        (void)item.arcReachTime(in.vec3(), in.vec3(), {in.real(), in.real()}, 5.72443f, 1.0f, 40.0f, 25.0f);
    }
    const int k = game::dropClass(mesh, {in.real(), in.real()}, in.real(), {in.real(), in.real()}, in.real(),
                                  {in.real(), in.real()});
    fuzz::checkThat(k >= 4 && k <= 11, "a drop class is 4 to 11");

    s.state = kStates[in.next<uint8_t>() % kStates.size()];
    s.attachMarkup = in.next<int8_t>();
    s.attachSegment = in.next<int8_t>();
    s.attachParam = in.real();
    s.attachDir = in.next<uint8_t>() & 1 ? 1.0f : -1.0f;
    s.clip = kClips[in.next<uint8_t>() % kClips.size()];
    s.velocity = in.vec3();
    s.flightTime = in.real();
    s.badAttachTime = in.real();
    s.hangTime = in.real();
    s.climbMarkup = in.next<int8_t>();
    s.climbPose = in.next<uint8_t>() % 5;
    s.attachNormal = in.vec3();
    s.moveSteered = in.next<uint8_t>() & 1;
    s.moveTo = in.vec3();
    s.grappleTarget = in.next<int8_t>();
    s.grappleAnchor = in.vec3();
    s.grappleKind = in.next<uint8_t>() % 4;
    s.ropeLength = in.real();
    s.ropeLimit = in.real();
    s.ropeBendCount = in.next<uint8_t>() % 9;
    for (glm::vec3& b : s.ropeBends) b = in.vec3();
    s.wallJumpCount = in.next<uint8_t>() % 7;
    s.launchVelocity = {in.real(), in.real()};
    s.airTime = in.real();
    {
        // The grabs change the player: try them on a copy.
        const game::PlayerState before = s;
        const uint8_t which = in.next<uint8_t>();
        const bool air = which & 1;
        if (which & 2) (void)player.attachToLadderOrPillar(air);
        if (which & 4) (void)player.attachToPerch(air);
        // The hold the input put in the state stays there unless a hold is
        // caught: only a caught hold must name an item.
        const bool held = (which & 8) && player.attachToHold(air);
        if (held) fuzz::checkThat(s.climbMarkup >= 0 && s.climbMarkup < int(mesh.markups.size()), "a hold grab names an item");
        if (which & 16) (void)player.attachToWallJump();
        const int attached = player.attachedMarkup();
        fuzz::checkThat(attached >= -1 && attached < int(mesh.markups.size()), "a grab names an item or none");
        if (!(which & 32)) s = before;
    }
    const int kind = player.climbUpKind();
    fuzz::checkThat(kind == 1 || kind == 2 || kind == 5 || kind == 8, "climbUpKind is 1, 2, 5 or 8");
    for (int t = 0; t < 40; ++t) {
        game::Actions a;
        const uint8_t buttons = in.next<uint8_t>();
        a.walk = buttons & 1;
        a.jump = buttons & 2;
        a.drop = buttons & 4;
        a.interact = buttons & 8;
        const glm::vec2 move(float(in.next<int8_t>()) / 64.0f, float(in.next<int8_t>()) / 64.0f);
        a.right = move.x;
        a.forward = move.y;
        player.tick(a, move, 1.0f / 60.0f);
        const int attached = player.attachedMarkup();
        fuzz::checkThat(attached >= -1 && attached < int(mesh.markups.size()), "attachedMarkup names an item or none");
        fuzz::checkThat(s.ropeBendCount <= 8, "the rope has at most eight bends");
        if (s.state == game::player_state::kClimb)
            fuzz::checkThat(s.climbMarkup < 0 || size_t(s.climbMarkup) < mesh.markups.size(), "the held hold names an item");
    }

    // The grapple point the world offers among the input's points.
    static game::World world{collision::CollisionMesh{}, &library(), game::Spawn{}, game::PlayerTuning{}};
    world.units().collision() = mesh;
    world.player().current = game::PlayerState{};
    world.player().current.position = in.vec3();
    world.player().current.yaw = in.real();
    world.cameras().cameraForTest().position = in.vec3();
    world.cameras().cameraForTest().target = in.vec3();
    game::LoadedUnit unit;
    unit.offset = in.vec3();
    const int points = in.next<uint8_t>() % 8;
    for (int i = 0; i < points; ++i)
        unit.grapplePoints.push_back({.uid = in.next<int8_t>(), .position = in.vec3(), .kind = uint8_t(in.next<uint8_t>() % 4),
                                      .valueA = in.next<int32_t>(), .valueB = in.next<int32_t>(), .model = in.next<int8_t>()});
    world.units().loadedForTest() = {unit};
    if (const std::optional<game::GrapplePoint> offered = world.offeredGrappleTarget()) {
        bool listed = false;
        for (const auto& g : unit.grapplePoints) listed = listed || g.uid == offered->uid;
        fuzz::checkThat(listed, "the offered point is one of the unit's");
        fuzz::checkThat(std::isfinite(offered->range) && std::isfinite(offered->ropeLimit), "stored floats are finite");
    }
    return 0;
}
