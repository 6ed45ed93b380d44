#pragma once

// Save records and bodies shared by the save tests. The full body and its
// header were produced by Python's json (sorted keys, indent 1, non-ASCII
// unescaped) and zlib.crc32 from the same values as fullRecord(), the
// floats widened from float32 by struct.

#include "save/SaveFile.h"
#include "save/SaveRecord.h"

#include "support/settings/SettingsFiles.h"

#include <filesystem>
#include <string>
#include <string_view>

namespace qz::save::test {

/// A body holding only the required keys.
inline constexpr std::string_view kMinimalBody =
    R"({"unit":"l2_a","player":{"state":"idle","pos":[1,2,3],"yaw":0.5}})";

/// The record that gives kFullBody; its buttons hold the reader's preset,
/// so that reading the body back gives the same record.
inline SaveRecord fullRecord() {
    SaveRecord r;
    r.unit = "l4_pool_a";
    r.ticks = 123456789012u;
    game::PlayerState& p = r.player;
    p.state = 26; // polehang
    p.position = {0.1f, 0.0f, -2.0f};
    p.yaw = 1.5f;
    p.velocity = {3.0f, -4.25f, 0.5f};
    p.clip = "ng_pole_\xc3\xa9";
    p.clipTime = 2.125;
    p.clipSpeed = 0.75f;
    p.clipLoop = false;
    p.attachSegment = 2;
    p.attachParam = 0.5f;
    p.attachDir = -1.0f;
    p.runningJump = true;
    p.grabCooldown = 0.25f;
    p.bodyPitch = -0.125f;
    p.fallStartZ = 12.5f;
    for (game::ButtonState* b : {&p.jumpButton, &p.interactButton, &p.dropButton, &p.grappleButton}) b->down = true;
    r.ledge = {"l4_pool_a", 3};
    r.water = {"@77", 4};
    r.controller = {{"buttons", {1, 2}}};
    r.cameraYaw = 0.3f;
    r.cameraPitch = -0.25f;
    r.runtime = {{"playerUnit", "l4_pool_a"}, {"hingeLimits", nlohmann::json::object()}};
    r.checkpoint = CheckpointRef{"l4_pool_a", 7};
    r.collected = {5, -3, 12};
    r.chapter = 4;
    r.found = {1, 2, 3};
    r.grenades = 2;
    r.flashlight = true;
    r.outfit = "vessra_wet";
    r.health = 87.5f;
    r.tailoring = std::array<std::int32_t, 5>{0, 1, 2, 2, 0};
    r.script = {{"a", 1}};
    r.vehicles = {{"bikes", nlohmann::json::array()}};
    r.objects = nlohmann::json::object();
    r.reveal = {{"l4_pool_a", {glm::vec3(1, 2, 3), glm::vec3(4, 5, 6)}}, {"l4_pool_b", {}}};
    return r;
}

inline constexpr std::string_view kFullHeader = "QZSAVE 3 12f7725e 1263\n";

inline constexpr std::string_view kFullBody = R"({
 "born": [],
 "camera": {
  "pitch": -0.25,
  "yaw": 0.30000001192092896
 },
 "chapter": 4,
 "checkpoint": {
  "id": 7,
  "unit": "l4_pool_a"
 },
 "checkpointSave": null,
 "collected": [
  -3,
  5,
  12
 ],
 "combat": null,
 "enemies": null,
 "flashlight": true,
 "found": [
  1,
  2,
  3
 ],
 "grenades": 2,
 "health": 87.5,
 "objects": {},
 "outfit": "vessra_wet",
 "player": {
  "clip": "ng_pole_é",
  "clipRate": 0.75,
  "clipTime": 2.125,
  "controller": {
   "buttons": [
    1,
    2
   ]
  },
  "fallStartZ": 12.5,
  "ledge": {
   "index": 3,
   "seg": 2,
   "side": -1.0,
   "t": 0.5,
   "unit": "l4_pool_a"
  },
  "loop": false,
  "pitch": -0.125,
  "pos": [
   0.10000000149011612,
   0.0,
   -2.0
  ],
  "regrabCooldown": 0.25,
  "runJump": true,
  "state": "polehang",
  "vel": [
   3.0,
   -4.25,
   0.5
  ],
  "water": {
   "index": 4,
   "unit": "@77"
  },
  "yaw": 1.5
 },
 "reveal": {
  "l4_pool_a": [
   [
    1.0,
    2.0,
    3.0
   ],
   [
    4.0,
    5.0,
    6.0
   ]
  ],
  "l4_pool_b": []
 },
 "runtime": {
  "hingeLimits": {},
  "playerUnit": "l4_pool_a"
 },
 "script": {
  "a": 1
 },
 "tailoring": [
  0,
  1,
  2,
  2,
  0
 ],
 "ticks": 123456789012,
 "treasureHunt": false,
 "unit": "l4_pool_a",
 "vehicles": {
  "bikes": []
 }
})";

/// A snapshot holding the 12 keys the World always writes.
inline nlohmann::json validSnapshot() {
    const auto object = nlohmann::json::object();
    return {{"ticks", 5u},      {"collected", nlohmann::json::array()}, {"born", nlohmann::json::array()},
            {"found", {0, 0, 0}}, {"grenades", 1},                        {"flashlight", false},
            {"script", object},  {"enemies", object},                    {"vehicles", object},
            {"combat", object},  {"objects", object},
            {"runtime", {{"playerUnit", "l2_a"}, {"hingeLimits", nullptr}}}};
}

/// Writes `body` as a save file (header and body) at `path`.
inline void writeSave(const std::filesystem::path& path, std::string_view body) {
    testkit::writeTextFile(path, saveFileBytes(body));
}

} // namespace qz::save::test
