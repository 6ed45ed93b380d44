#include "save/SaveBody.h"

#include "base/JsonMember.h"
#include "game/world/PlayerStateName.h"
#include "game/world/World.h"
#include "save/SaveError.h"
#include "save/SaveJson.h"

#include <algorithm>
#include <cstdint>

namespace qz::save {
namespace {

using nlohmann::json;

bool isArray(const json& value) { return value.is_array(); }
bool isObject(const json& value) { return value.is_object(); }
bool isString(const json& value) { return value.is_string(); }

/// A present member that is not null.
const json* findValue(const json& object, const char* key) {
    const json* member = findMember(object, key);
    return member && !member->is_null() ? member : nullptr;
}

/// The member `key` read by `read`, or `fallback` when the key is absent
/// (a present null is read, and so is refused where the type wants a value).
template <typename T>
T memberOr(const json& object, const char* key, T fallback, T (*read)(const json&)) {
    const json* member = findMember(object, key);
    return member ? read(*member) : fallback;
}

/// A copy of the member `key`, or `fallback` when it is absent.
json memberCopy(const json& object, const char* key, json fallback) {
    const json* member = findMember(object, key);
    return member ? *member : fallback;
}

float floatOr(const json& object, const char* key, float fallback) {
    return memberOr(object, key, fallback, readFloat);
}

/// The integers of an array; another value raises the library's type error,
/// as converting it to a list would.
std::vector<std::int32_t> readIntegers(const json& list) {
    if (!list.is_array()) return list.get<std::vector<std::int32_t>>();
    std::vector<std::int32_t> values;
    values.reserve(list.size());
    for (const json& element : list) values.push_back(readInt32(element));
    return values;
}

std::set<std::int32_t> readIntegerSet(const json& list) {
    const std::vector<std::int32_t> values = readIntegers(list);
    return {values.begin(), values.end()};
}

json markupObject(const MarkupRef& ref) { return {{"unit", ref.unit}, {"index", ref.index}}; }

json playerJson(const SaveRecord& record) {
    const game::PlayerState& p = record.player;
    json ledge = nullptr;
    if (!record.ledge.unit.empty()) {
        ledge = markupObject(record.ledge);
        ledge["seg"] = p.attachSegment;
        ledge["t"] = double(p.attachParam);
        ledge["side"] = double(p.attachDir);
    }
    json water = nullptr;
    if (!record.water.unit.empty()) water = markupObject(record.water);
    return {
        {"state", std::string(game::playerStateName(p.state))},
        {"pos", vec3Json(p.position)},
        {"yaw", double(p.yaw)},
        {"vel", vec3Json(p.velocity)},
        {"clip", p.clip},
        {"clipTime", p.clipTime},
        {"clipRate", double(p.clipSpeed)},
        {"loop", p.clipLoop},
        {"ledge", std::move(ledge)},
        {"runJump", p.runningJump},
        {"regrabCooldown", double(p.grabCooldown)},
        {"water", std::move(water)},
        {"pitch", double(p.bodyPitch)},
        {"fallStartZ", double(p.fallStartZ)},
        {"controller", record.controller},
    };
}

json revealJson(const std::map<std::string, std::vector<glm::vec3>>& reveal) {
    json result = json::object();
    for (const auto& [unit, points] : reveal) {
        json list = json::array();
        for (const glm::vec3& point : points) list.push_back(vec3Json(point));
        result[unit] = std::move(list);
    }
    return result;
}

// --- Parsing, by the steps of the body format ---

MarkupRef readMarkupRef(const json& object) {
    return {object.at("unit").get<std::string>(), readInt32(object.at("index"))};
}

void readPlayer(const json& p, SaveRecord& record) {
    game::PlayerState& state = record.player;
    const auto name = p.at("state").get<std::string>();
    state.state = game::playerStateNumber(name);
    if (state.state < 0) throw SaveError("unknown player state '" + name + "'");
    state.position = readVec3(p.at("pos"));
    state.yaw = readFloat(p.at("yaw"));
    if (const json* vel = findMember(p, "vel")) state.velocity = readVec3(*vel);
    state.clip = p.value("clip", "ng_idle");
    state.clipTime = p.value("clipTime", 0.0);
    state.clipSpeed = floatOr(p, "clipRate", 1.0f);
    state.clipLoop = p.value("loop", true);
    state.runningJump = p.value("runJump", false);
    state.grabCooldown = floatOr(p, "regrabCooldown", 0.0f);
    // Loading replaces these presets when the controller record holds the buttons.
    for (game::ButtonState* button :
         {&state.jumpButton, &state.interactButton, &state.dropButton, &state.grappleButton})
        *button = game::ButtonState{.down = true, .changed = false, .heldTime = 0.0f, .buffer = 0.0f};
    state.bodyPitch = floatOr(p, "pitch", 0.0f);
    state.fallStartZ = floatOr(p, "fallStartZ", state.position.z);
    record.controller = memberCopy(p, "controller", nullptr);
    if (!record.controller.is_null() && !record.controller.is_object())
        throw SaveError("player controller is not an object");
    if (const json* water = findValue(p, "water")) record.water = readMarkupRef(*water);
    if (const json* ledge = findValue(p, "ledge")) {
        record.ledge = readMarkupRef(*ledge);
        state.attachSegment = readInt32(ledge->at("seg"));
        state.attachParam = readFloat(ledge->at("t"));
        state.attachDir = readFloat(ledge->at("side"));
    }
}

void readCamera(const json& body, SaveRecord& record) {
    if (const json* camera = findMember(body, "camera")) {
        record.cameraYaw = readFloat(camera->at("yaw"));
        record.cameraPitch = readFloat(camera->at("pitch"));
        record.runtime = memberCopy(body, "runtime", nullptr);
    } else {
        record.cameraYaw = record.player.yaw; // and "runtime" is not read
    }
}

void readProgress(const json& body, SaveRecord& record) {
    if (const json* checkpoint = findValue(body, "checkpoint"))
        record.checkpoint = CheckpointRef{checkpoint->at("unit").get<std::string>(),
                                          readInt32(checkpoint->at("id"))};
    if (const json* collected = findMember(body, "collected")) record.collected = readIntegerSet(*collected);
    if (const json* born = findMember(body, "born")) record.born = readIntegerSet(*born);
    const int level = game::levelNumber(record.unit);
    record.chapter = memberOr(body, "chapter", std::int32_t(level > 0 ? level : 0), readInt32);
    if (const json* found = findMember(body, "found"))
        for (std::size_t i = 0; i < 3; ++i) record.found[i] = readInt32(found->at(i));
    if (const json* grenades = findValue(body, "grenades"))
        record.grenades = std::max(readInt32(*grenades), std::int32_t(0));
    record.flashlight = body.value("flashlight", false);
    record.treasureHunt = body.value("treasureHunt", false);
}

void readLooks(const json& body, SaveRecord& record) {
    record.outfit = body.value("outfit", std::string());
    if (!isValidOutfitName(record.outfit)) throw SaveError("bad outfit " + record.outfit);
    if (const json* health = findValue(body, "health")) {
        const float value = readFloat(*health);
        if (!(value > 0.0f && value < 1000000.0f)) throw SaveError("bad health " + health->dump());
        record.health = value;
    }
    if (const json* tailoring = findValue(body, "tailoring")) {
        const std::vector<std::int32_t> levels = readIntegers(*tailoring);
        const bool good = levels.size() == 5 &&
                          std::all_of(levels.begin(), levels.end(), [](std::int32_t l) { return l >= 0 && l <= 2; });
        if (!good) throw SaveError("bad tailoring " + tailoring->dump());
        record.tailoring.emplace();
        std::copy(levels.begin(), levels.end(), record.tailoring->begin());
    }
}

/// A state that is null or an object; `what` names it in the message.
json readState(const json& body, const char* key, const char* what) {
    json state = memberCopy(body, key, nullptr);
    if (!state.is_null() && !state.is_object()) throw SaveError(std::string(what) + " state is not an object");
    return state;
}

/// The 12 keys World::snapshot always writes, with their kinds; the inner
/// contents are the owners'.
bool isSnapshot(const json& value) {
    const auto isThreeArray = [](const json& v) { return v.is_array() && v.size() == 3; };
    if (!value.is_object() || !memberIs(value, "ticks", isUnsigned) || !memberIs(value, "collected", isArray) ||
        !memberIs(value, "born", isArray) || !memberIs(value, "found", isThreeArray) ||
        !memberIs(value, "grenades", isInteger) || !memberIs(value, "flashlight", isBoolean))
        return false;
    for (const char* key : {"script", "enemies", "vehicles", "combat", "objects", "runtime"})
        if (!memberIs(value, key, isObject)) return false;
    const json& runtime = value["runtime"];
    return memberIs(runtime, "playerUnit", isString) && runtime.contains("hingeLimits");
}

void readReveal(const json& body, SaveRecord& record) {
    const json* reveal = findMember(body, "reveal");
    if (!reveal || !reveal->is_object()) return;
    for (const auto& [unit, points] : reveal->items()) {
        std::vector<glm::vec3>& list = record.reveal[unit];
        // Iterating a JSON value visits an array's elements, an object's
        // member values, a single number or string once and null never.
        for (const json& point : points) list.push_back(readVec3(point));
    }
}

} // namespace

bool isValidOutfitName(std::string_view outfit) {
    return outfit.size() <= 64 && outfit.find_first_not_of(kOutfitNameCharacters) == std::string_view::npos;
}

bool memberIs(const nlohmann::json& value, const char* key, const JsonPredicate& test) {
    if (!value.is_object()) return false;
    const nlohmann::json* member = findMember(value, key);
    return member && test(*member);
}

bool isInteger(const nlohmann::json& value) { return value.is_number_integer(); }
bool isUnsigned(const nlohmann::json& value) { return value.is_number_unsigned(); }
bool isBoolean(const nlohmann::json& value) { return value.is_boolean(); }

nlohmann::json bodyJson(const SaveRecord& record) {
    json body = json::object();
    body["unit"] = record.unit;
    body["ticks"] = record.ticks;
    body["player"] = playerJson(record);
    body["camera"] = {{"yaw", double(record.cameraYaw)}, {"pitch", double(record.cameraPitch)}};
    body["runtime"] = record.runtime;
    body["checkpoint"] =
        record.checkpoint ? json{{"unit", record.checkpoint->unit}, {"id", record.checkpoint->id}} : json(nullptr);
    body["checkpointSave"] = record.checkpointSave;
    body["collected"] = record.collected;
    body["born"] = record.born;
    body["chapter"] = record.chapter;
    body["found"] = record.found;
    body["grenades"] = record.grenades ? json(*record.grenades) : json(nullptr);
    body["flashlight"] = record.flashlight;
    body["treasureHunt"] = record.treasureHunt;
    body["outfit"] = record.outfit;
    body["health"] = record.health ? json(double(*record.health)) : json(nullptr);
    body["tailoring"] = record.tailoring ? json(*record.tailoring) : json(nullptr);
    body["script"] = record.script;
    body["enemies"] = record.enemies;
    body["vehicles"] = record.vehicles;
    body["combat"] = record.combat;
    body["objects"] = record.objects;
    body["reveal"] = revealJson(record.reveal);
    return body;
}

std::string bodyText(const nlohmann::json& body) { return body.dump(1, ' ', false, json::error_handler_t::strict); }

SaveRecord parseSaveBody(const nlohmann::json& body) {
    SaveRecord record;
    record.unit = body.at("unit").get<std::string>();
    if (record.unit.empty()) throw SaveError("empty unit");
    record.ticks = memberOr(body, "ticks", std::uint64_t(0), readUint64);
    readPlayer(body.at("player"), record);
    readCamera(body, record);
    readProgress(body, record);
    readLooks(body, record);
    if (record.chapter < 0 || record.chapter > 8) throw SaveError("bad chapter " + std::to_string(record.chapter));
    record.script = memberCopy(body, "script", json::object());
    if (!record.script.is_object()) throw SaveError("script state is not an object");
    record.enemies = readState(body, "enemies", "enemy");
    record.vehicles = readState(body, "vehicles", "vehicle");
    record.combat = readState(body, "combat", "combat");
    record.objects = readState(body, "objects", "object");
    record.checkpointSave = memberCopy(body, "checkpointSave", nullptr);
    if (!record.checkpointSave.is_null() && !isSnapshot(record.checkpointSave)) throw SaveError("bad checkpoint save");
    readReveal(body, record);
    return record;
}

} // namespace qz::save
