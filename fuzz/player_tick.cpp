// Fuzzes the player's movement machine: a movement record read from the
// input (any state, any attachment index, any float including NaN), markup
// items of every kind with 0 to 4 points and up to three more water items
// of 0 to 6 points (boxes inverted or oriented as the values fall), then 60
// ticks of actions from the input (every float of the record and the items
// either any bit pattern or, chosen by the first byte, a bounded value), on
// a fixed mesh (a floor, a wall, a step, a drop and a slope whose faces may
// be slide faces) with the gait, air, slide and swimming clips. Nothing may crash or trip a sanitizer; the state
// stays a number the machine leaves alone outside 0..44; and when every
// value read is a finite number of moderate size, the position stays finite.
#include "ByteReader.h"
#include "QuadMesh.h"
#include "Check.h"
#include "collision/CollisionMesh.h"
#include "formats/anim/Clip.h"
#include "game/anim/AnimLibrary.h"
#include "game/world/player/Player.h"

#include <array>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <string>

namespace {

using namespace qz;

using Bytes = fuzz::ByteReader;
using fuzz::addQuad;

constexpr std::array<const char*, 24> kClips = {
    "ng_idle", "ng_walk", "ng_run", "sprint_loop", "ng_run_start", "ng_running_stop", "ng_turn_center",
    "portable_encumbered_idle", "portable_encumbered_walk", "ng_standing_jump", "NG_InAir_Feet_Forward_stage1",
    "ng_inair_swan_stage1", "slope_slidefront", "slope_transitionto", "swim_surfaceidle", "swim_submerged_idle",
    "swim_climbout", "swim_surface_sprint_forward", "swim_submerged_dodge_side", "swim_surface_idle_turn_90",
    "Crouch_Front", "ng_land_hard", "missing", ""};

anim::Clip clipOf(uint16_t frames, float speed, int channel) {
    anim::Clip c;
    c.frameCount = frames;
    c.frameTicks = 100;
    c.tracks.resize(1);
    for (uint16_t i = 0; i < frames; ++i) c.tracks[0].channels[size_t(channel)].push_back(-speed * float(i + 1) / 30.0f);
    return c;
}

const game::AnimLibrary& library() {
    static const game::AnimLibrary lib = [] {
        game::AnimLibrary l;
        for (size_t k = 0; k + 3 < kClips.size(); ++k)
            l.clips.emplace(kClips[k], clipOf(uint16_t(1 + 7 * (k % 9)), 100.0f * float(k % 9), k == 6 ? 2 : int(6 + k % 3)));
        l.clips.emplace("ng_land_hard", anim::Clip{}); // no frames
        return l;
    }();
    return lib;
}

collision::CollisionMesh baseMesh() {
    collision::CollisionMesh m;
    addQuad(m, {-2000, -2000, 0}, {1000, -2000, 0}, {1000, 2000, 0}, {-2000, 2000, 0});
    addQuad(m, {1000, -2000, 100}, {3000, -2000, 100}, {3000, 2000, 100}, {1000, 2000, 100});
    addQuad(m, {-500, 300, -100}, {500, 300, -100}, {500, 300, 800}, {-500, 300, 800});
    addQuad(m, {0, -300, 0}, {400, -300, 0}, {400, -600, 300}, {0, -600, 300}); // a slope
    m.buildBih();
    return m;
}

bool moderate(float v) { return std::isfinite(v) && std::fabs(v) < 1e5f; }
bool moderate(glm::vec3 v) { return moderate(v.x) && moderate(v.y) && moderate(v.z); }

/// Every markup point and every float of the record that moves the player
/// is finite and below 1e5.
bool moderateValues(const collision::CollisionMesh& mesh, const game::PlayerState& s) {
    for (const formats::MarkupItem& item : mesh.markups)
        for (const glm::vec3& p : item.points)
            if (!moderate(p)) return false;
    return moderate(s.position) && moderate(s.velocity) && moderate(s.yaw) && std::isfinite(s.clipTime) &&
           std::fabs(s.clipTime) < 1e5 && moderate(s.clipSpeed) &&
           moderate(s.attachParam) && moderate(s.attachDir) && moderate(s.grabCooldown) && moderate(s.sprintTime) &&
           moderate(s.landTime) && moderate(s.runTime) && moderate(s.bodyPitch) && moderate(s.fallStartZ);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const collision::CollisionMesh base = baseMesh();
    Bytes in(data, size);
    in.bounded = in.next<uint8_t>() & 1;
    collision::CollisionMesh mesh = base;
    for (int kind = 0; kind < 16; ++kind) {
        formats::MarkupItem item;
        item.kind = uint8_t(kind);
        const int points = in.next<uint8_t>() % 5;
        for (int p = 0; p < points; ++p) item.points.push_back(in.vec3());
        mesh.markups.push_back(std::move(item));
    }
    const int waters = in.next<uint8_t>() % 4;
    for (int w = 0; w < waters; ++w) {
        formats::MarkupItem item;
        item.kind = 10;
        const int points = in.next<uint8_t>() % 7;
        for (int p = 0; p < points; ++p) item.points.push_back(in.vec3());
        mesh.markups.push_back(std::move(item));
    }
    for (size_t k = 0; k < mesh.faces.size(); ++k) mesh.faces[k].attributes = in.next<uint16_t>();

    game::Player player(&mesh, &library(), game::PlayerTuning{});
    game::PlayerState& s = player.current;
    s.state = in.next<int32_t>();
    if (in.next<uint8_t>() & 1) s.state = int32_t(uint32_t(s.state) % 45);
    s.position = in.vec3();
    s.yaw = in.real();
    s.velocity = in.vec3();
    s.clip = kClips[in.next<uint8_t>() % kClips.size()];
    s.clipTime = in.bounded ? double(in.real()) : in.next<double>();
    s.clipSpeed = in.real();
    const uint8_t flags = in.next<uint8_t>();
    s.clipLoop = flags & 1;
    s.clipMirror = flags & 2;
    s.encumbered = flags & 4;
    s.attachMarkup = in.next<int32_t>();
    if (flags & 8) s.attachMarkup = int32_t(uint32_t(s.attachMarkup) % 17);
    s.attachSegment = in.next<int32_t>() % 6;
    s.attachParam = in.real();
    s.attachDir = in.real();
    s.climbMarkup = in.next<int32_t>();
    s.waterIndex = in.next<int32_t>();
    if (flags & 16) s.waterIndex = int32_t(uint32_t(s.waterIndex) % 17);
    s.grabCooldown = in.real();
    s.sprintTime = in.real();
    s.landTime = in.real();
    s.runTime = in.real();
    s.bodyPitch = in.real();
    s.fallStartZ = in.real();
    const bool bounded = moderateValues(mesh, s);
    for (int t = 0; t < 60; ++t) {
        game::Actions a;
        const uint8_t buttons = in.next<uint8_t>();
        a.walk = buttons & 1;
        a.jump = buttons & 2;
        a.drop = buttons & 4;
        a.interact = buttons & 8;
        a.grapple = buttons & 16;
        a.sprint = buttons & 32;
        const glm::vec2 move(float(in.next<int8_t>()) / 64.0f, float(in.next<int8_t>()) / 64.0f);
        const int32_t before = s.state;
        player.tick(a, move, 1.0f / 60.0f);
        if (before < 0 || before > 44) fuzz::checkThat(s.state == before, "a state outside 0..44 dispatches nothing");
        const int attached = player.attachedMarkup();
        fuzz::checkThat(attached >= -1 && attached < int(mesh.markups.size()), "attachedMarkup names an item or none");
        (void)player.waterSurfaceZ();
        if (bounded)
            fuzz::checkThat(std::isfinite(s.position.x) && std::isfinite(s.position.y) && std::isfinite(s.position.z),
                            "a moderate start keeps the position finite");
    }
    return 0;
}
