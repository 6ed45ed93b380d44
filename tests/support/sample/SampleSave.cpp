#include "support/sample/SampleSave.h"

#include "support/archive/Archive.h"

#include <nlohmann/json.hpp>
#include <zlib.h>

#include <cstdio>

namespace qz::testkit {

using nlohmann::json;

namespace {

/// The player standing idle at `pos` (unit space), facing `yaw` (radians).
json playerAt(const float (&pos)[3], float yaw) {
    return {
        {"state", "idle"},
        {"pos", json::array({double(pos[0]), double(pos[1]), double(pos[2])})},
        {"yaw", double(yaw)},
        {"vel", json::array({0.0, 0.0, 0.0})},
        {"clip", "ng_idle"},
        {"clipTime", 0.0},
        {"clipRate", 1.0},
        {"loop", true},
        {"ledge", nullptr},
        {"runJump", false},
        {"regrabCooldown", 0.0},
        {"water", nullptr},
        {"pitch", 0.0},
        {"fallStartZ", 0.0},
        {"controller", nullptr},
    };
}

/// A body's members that both sample saves leave at a new game's values;
/// the caller sets the rest.
json freshBody(const char* unit, const json& player, float cameraYaw) {
    return {
        {"unit", unit},
        {"ticks", 600u},
        {"player", player},
        {"camera", {{"yaw", double(cameraYaw)}, {"pitch", -0.25}}},
        {"runtime", nullptr},
        {"checkpoint", nullptr},
        {"checkpointSave", nullptr},
        {"collected", json::array()},
        {"born", json::array()},
        {"chapter", 0},
        {"found", json::array({0, 0, 0})},
        {"grenades", 0},
        {"flashlight", false},
        {"treasureHunt", false},
        {"outfit", ""},
        {"health", 1000.0},
        {"tailoring", nullptr},
        {"script", json::object()},
        {"enemies", nullptr},
        {"vehicles", nullptr},
        {"combat", nullptr},
        {"objects", nullptr},
        {"reveal", json::object()},
    };
}

/// The header line (zlib's CRC-32 of the body and its length) and the body.
std::string fileOf(const std::string& body) {
    char header[64];
    std::snprintf(header, sizeof header, "QZSAVE 3 %08lx %zu\n",
                  ::crc32(0L, reinterpret_cast<const Bytef*>(body.data()), uInt(body.size())), body.size());
    return header + body;
}

/// Writes one slot whole, as the game replaces its saves.
void writeSlot(const std::filesystem::path& savesDir, const char* slot, const std::string& file) {
    writeWholeFile(savesDir / (std::string(slot) + ".qzsave"), std::vector<uint8_t>(file.begin(), file.end()));
}

} // namespace

std::string sampleSaveBody() {
    const json identity = json::array({1.0, 0.0, 0.0, 0.0, 0.0, 1.0, 0.0, 0.0, 0.0, 0.0, 1.0, 0.0, 0.0, 0.0, 0.0, 1.0});
    // The door (uid 101): section 0 at rest in state 0; section 1, the leaf,
    // in its opening transition 0 (state -1), 0.5 s into the 1 s clip 0.
    const json door = {
        {"commanded", true},
        {"fired", 0u},
        {"sections", json::array({json::array({0, -1, 0.0, 0.0, 0.0, false, -1, -1, 0.0, 1.0, false, -1, false, false, identity}),
                                  json::array({-1, 0, 0.5, 1.0, 100.0, false, 992, 0, 0.5, 1.0, false, -1, false, false,
                                               identity})})},
    };
    const json player = playerAt(sample::kSavePlayer, 0.0f);
    // The uzis in hand, drawn: weapon and the one it switches to.
    const json combat = {
        {"weapon", "uzi"},
        {"secondary", "uzi"},
        {"adrenaline", 0.0},
        {"guns", {{"uzi", {{"clip", json::array({40, 40})}, {"reserve", 80}}}}},
        {"state",
         {{"adrenalineMode", false}, {"aim", json::array({0.0, 0.0})}, {"aimPoint", json::array({0.0, 0.0, 0.0})},
          {"cooldown", 0.0}, {"deathTime", -1.0}, {"drawT", 1.0}, {"drawn", true},
          {"hammer", json::array({"", 0.0, 0.0})}, {"hand", 0}, {"headShot", json::array({-1.0, "", 0.0, 0.0, 0.0})},
          {"headShotReady", false}, {"healCooldown", 0.0}, {"healthPacksUsed", 0},
          {"held", json::array({false, false, false, false, false, false})}, {"heldAim", json::array({false, false})},
          {"locked", false}, {"manualAim", false}, {"pip", json::array({0.0, 0.0})}, {"previous", "uzi"},
          {"projectiles", json::array()}, {"ragdoll", json::array()}, {"ragdollPhase", 0},
          {"ramps", json::array({1.0, -1.0, 1.0, 0.0, 1.0, -1.0, 1.0, 0.0})}, {"redraw", false}, {"reload", 0.0},
          {"rng", 625341585u}, {"second", json::array({0, 0.0})}, {"shotsFired", 0u},
          {"sinceShot", json::array({1000000000.0, 1000000000.0})}, {"slowMo", 0.0}, {"spread", 1.0}, {"target", 0},
          {"timeScale", 1.0}, {"want", "uzi"}, {"worldScale", 1.0}}},
    };
    json body = freshBody("sample_objects", player, 0.0f);
    body["found"] = json::array({0, sample::kSaveTreasures, 0});
    body["combat"] = combat;
    body["objects"] = {{"uber", {{"101", door}}}};
    return body.dump(1);
}

std::string sampleSaveFile() { return fileOf(sampleSaveBody()); }

std::string sampleGrenadeSaveBody() {
    // A new game's loadout (no combat state); the arena's enemies placed
    // from its intros on the first tick (no enemy state).
    json body = freshBody("sample_arena", playerAt(sample::kGrenadePlayer, sample::kGrenadeYaw), sample::kGrenadeYaw);
    body["grenades"] = sample::kGrenadeCount;
    return body.dump(1);
}

std::string sampleGrenadeSaveFile() { return fileOf(sampleGrenadeSaveBody()); }

void writeSampleSave(const std::filesystem::path& savesDir) {
    writeAllOrNone(savesDir, [&] {
        std::filesystem::create_directories(savesDir);
        writeSlot(savesDir, sample::kSaveSlot, sampleSaveFile());
        writeSlot(savesDir, sample::kGrenadeSlot, sampleGrenadeSaveFile());
    });
}

} // namespace qz::testkit
