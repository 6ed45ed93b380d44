#include "settings/SettingsFile.h"

#include "base/JsonMember.h"
#include "base/AtomicWrite.h"
#include "settings/Numbers.h"
#include "settings/ResolveGraphics.h"

#include <nlohmann/json.hpp>

#include <cerrno>
#include <fcntl.h>
#include <stdexcept>
#include <sys/stat.h>
#include <unistd.h>

namespace qz::app {
namespace {

using Json = nlohmann::json;

/// Settings files are a few kilobytes; anything beyond this is not one.
constexpr size_t kMaxSettingsBytes = 16u << 20;

[[noreturn]] void fail(const std::string& message) { throw std::runtime_error(message); }

/// The whole file, or nothing when it cannot be opened; "cannot read" for a
/// path that is not a readable regular file of sane size. Opening does not
/// wait (a FIFO would block until a writer comes); the type is checked after.
std::optional<std::string> readText(const std::filesystem::path& path) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) return std::nullopt;
    std::string text;
    struct stat info {};
    bool ok = ::fstat(fd, &info) == 0 && S_ISREG(info.st_mode);
    char buffer[16384];
    while (ok) {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            ok = n == 0;
            break;
        }
        if (text.size() + size_t(n) > kMaxSettingsBytes) ok = false;
        else text.append(buffer, size_t(n));
    }
    ::close(fd);
    if (!ok) fail("cannot read " + path.string());
    return text;
}

// Reading. Each read keeps the member when the key is absent; the JSON
// library reports a key of the wrong type, and a non-object holder, itself.

void read(const Json& object, const char* key, std::string& member) { member = object.value(key, member); }

void read(const Json& object, const char* key, bool& member) { member = object.value(key, member); }

/// A JSON number, or a JSON boolean as 1 or 0.
double asNumber(const Json& value) {
    if (value.is_boolean()) return value.get<bool>() ? 1.0 : 0.0;
    return value.get<double>();
}

double numberValue(const Json& object, const char* key, double current) {
    if (!object.is_object()) return object.value(key, current); // throws the library's error for this
    const Json* member = findMember(object, key);
    return member ? asNumber(*member) : current;
}

/// Integers take the number truncated toward zero (saturated to int32).
void read(const Json& object, const char* key, int32_t& member) {
    member = truncateToInt32(numberValue(object, key, double(member)));
}

/// Floats take the nearest float; magnitudes beyond the float range become
/// infinite (and then fail the range checks).
void read(const Json& object, const char* key, float& member) {
    member = narrowToFloat(numberValue(object, key, double(member)));
}

void readOptional(const Json& object, const char* key, std::optional<bool>& member) {
    if (const Json* value = findMember(object, key)) member = value->get<bool>();
}

void readTopLevel(const Json& root, Settings& s) {
    read(root, "game_dir", s.gameDir);
    read(root, "drm", s.drm);
    read(root, "renderer", s.renderer);
    read(root, "width", s.width);
    read(root, "height", s.height);
    read(root, "fullscreen", s.fullscreen);
    read(root, "fov", s.fov);
    read(root, "vsync", s.vsync);
    if (root.contains("updates")) {
        const Json& updates = root.at("updates");
        read(updates, "enabled", s.updatesEnabled);
        read(updates, "channel", s.updateChannel);
        read(updates, "manifest_url", s.manifestUrl);
    }
}

void readGraphics(const Json& g, GraphicsSettings& s) {
    read(g, "preset", s.preset);
    read(g, "msaa", s.msaa);
    readOptional(g, "shadows", s.shadows);
    readOptional(g, "fxaa", s.fxaa);
    readOptional(g, "hdr", s.hdr);
    read(g, "rt", s.rt);
    read(g, "water", s.water);
    read(g, "water_detail", s.waterDetail);
    read(g, "water_color", s.waterColor);
    read(g, "ocean", s.ocean);
    read(g, "atmosphere", s.atmosphere);
    read(g, "weather", s.weather);
    readOptional(g, "light_shafts", s.lightShafts);
    readOptional(g, "cine_dof", s.cineDof);
    read(g, "rt_quality", s.rtQuality);
    readOptional(g, "rt_lights", s.rtLights);
    readOptional(g, "rt_reflections", s.rtReflections);
    readOptional(g, "rt_ao", s.rtAo);
    readOptional(g, "rt_gi", s.rtGi);
    readOptional(g, "original_shaders", s.originalShaders);
    read(g, "brightness", s.brightness);
    read(g, "tonemap", s.tonemap);
    read(g, "upscaler", s.upscaler);
    read(g, "fsr_quality", s.fsrQuality);
    read(g, "sharpness", s.sharpness);
    read(g, "frame_generation", s.frameGeneration);
    read(g, "effects", s.effects);
    read(g, "anti_lag", s.antiLag);
}

bool validStick(const std::string& word) { return word == "left" || word == "right" || word == "none"; }

void readControls(const Json& c, ControlSettings& s) {
    read(c, "mouse_sensitivity", s.mouseSensitivity);
    read(c, "invert_y", s.invertY);
    read(c, "invert_x", s.invertX);
    read(c, "vibration", s.vibration);
    read(c, "move_stick", s.moveStick);
    read(c, "look_stick", s.lookStick);
    if (!validStick(s.moveStick) || !validStick(s.lookStick))
        fail("controls.move_stick / look_stick must be left, right or none");
    if (!c.contains("bindings")) return;
    for (const auto& [action, value] : c.at("bindings").items()) {
        const auto slot = s.bindings.find(action);
        if (slot == s.bindings.end()) fail("unknown control action " + action);
        auto inputs = value.get<std::vector<std::string>>();
        if (!isFormerDefault(action, inputs)) slot->second = std::move(inputs);
    }
}

void readVolume(const Json& game, const char* key, int32_t& member) {
    read(game, key, member);
    if (member < 0 || member > 10) fail(std::string("game.") + key + " must be 0..10");
}

void readGame(const Json& game, Settings& s) {
    readVolume(game, "sfx_volume", s.sfxVolume);
    readVolume(game, "music_volume", s.musicVolume);
    readVolume(game, "cinematic_volume", s.cinematicVolume);
    read(game, "subtitles", s.subtitles);
    read(game, "reticles", s.reticles);
    read(game, "helper_buttons", s.helperButtons);
    read(game, "training_text", s.trainingText);
    read(game, "language", s.language);
    if (!game.contains("tailoring")) return;
    const Json& levels = game.at("tailoring");
    std::array<int32_t, 4> tailoring{};
    for (size_t i = 0; i < tailoring.size(); ++i) tailoring[i] = truncateToInt32(asNumber(levels.at(i)));
    for (int32_t level : tailoring)
        if (level < 0 || level > 2) fail("game.tailoring levels must be 0..2");
    s.tailoring = tailoring;
}

void readDocument(const std::string& text, Settings& s) {
    const Json root = Json::parse(text);
    readTopLevel(root, s);
    if (root.contains("graphics")) readGraphics(root.at("graphics"), s.graphics);
    if (root.contains("controls")) readControls(root.at("controls"), s.controls);
    if (root.contains("game")) readGame(root.at("game"), s);
}

void checkSettings(const std::string& where, const Settings& s) {
    if (s.renderer != "auto" && s.renderer != "opengl" && s.renderer != "vulkan")
        fail(where + ": renderer must be auto, opengl or vulkan");
    if (s.width < 1 || s.height < 1 || !(s.fov > 1.0f && s.fov < 179.0f)) fail(where + ": bad width/height/fov");
    const float sensitivity = s.controls.mouseSensitivity;
    if (!(sensitivity >= 0.1f && sensitivity <= 10.0f)) fail(where + ": controls.mouse_sensitivity must be 0.1..10");
    try {
        resolveGraphics(s.graphics);
    } catch (const std::runtime_error& e) {
        fail(where + ": " + e.what());
    }
}

// Writing.

void putOptional(Json& object, const char* key, const std::optional<bool>& member) {
    if (member) object[key] = *member;
}

Json graphicsJson(const GraphicsSettings& g) {
    Json j = Json::object();
    j["preset"] = g.preset;
    j["msaa"] = g.msaa;
    putOptional(j, "shadows", g.shadows);
    putOptional(j, "fxaa", g.fxaa);
    putOptional(j, "hdr", g.hdr);
    j["rt"] = g.rt;
    j["rt_quality"] = g.rtQuality;
    putOptional(j, "rt_lights", g.rtLights);
    putOptional(j, "rt_reflections", g.rtReflections);
    putOptional(j, "rt_ao", g.rtAo);
    putOptional(j, "rt_gi", g.rtGi);
    putOptional(j, "original_shaders", g.originalShaders);
    j["water"] = g.water;
    j["water_detail"] = g.waterDetail;
    j["water_color"] = g.waterColor;
    j["ocean"] = g.ocean;
    j["atmosphere"] = g.atmosphere;
    putOptional(j, "light_shafts", g.lightShafts);
    putOptional(j, "cine_dof", g.cineDof);
    j["weather"] = g.weather;
    j["brightness"] = double(g.brightness);
    j["tonemap"] = g.tonemap;
    j["upscaler"] = g.upscaler;
    j["fsr_quality"] = g.fsrQuality;
    j["sharpness"] = double(g.sharpness);
    j["frame_generation"] = g.frameGeneration;
    j["effects"] = g.effects;
    j["anti_lag"] = g.antiLag;
    return j;
}

Json controlsJson(const ControlSettings& c) {
    Json bindings = Json::object();
    for (const auto& [action, inputs] : c.bindings) bindings[action] = inputs;
    return {
        {"bindings", bindings},
        {"invert_x", c.invertX},
        {"invert_y", c.invertY},
        {"look_stick", c.lookStick},
        {"mouse_sensitivity", double(c.mouseSensitivity)},
        {"move_stick", c.moveStick},
        {"vibration", c.vibration},
    };
}

Json settingsJson(const Settings& s) {
    return {
        {"game_dir", s.gameDir},
        {"drm", s.drm},
        {"renderer", s.renderer},
        {"width", s.width},
        {"height", s.height},
        {"fullscreen", s.fullscreen},
        {"fov", double(s.fov)},
        {"vsync", s.vsync},
        {"updates", {{"enabled", s.updatesEnabled}, {"channel", s.updateChannel}, {"manifest_url", s.manifestUrl}}},
        {"graphics", graphicsJson(s.graphics)},
        {"controls", controlsJson(s.controls)},
        {"game",
         {
             {"sfx_volume", s.sfxVolume},
             {"music_volume", s.musicVolume},
             {"cinematic_volume", s.cinematicVolume},
             {"subtitles", s.subtitles},
             {"reticles", s.reticles},
             {"helper_buttons", s.helperButtons},
             {"training_text", s.trainingText},
             {"language", s.language},
             {"tailoring", s.tailoring},
         }},
    };
}

} // namespace

Settings loadSettings(const std::filesystem::path& path) {
    Settings settings;
    const std::string where = path.string();
    const std::optional<std::string> text = readText(path);
    if (!text) {
        if (!std::filesystem::exists(path)) return settings;
        fail("cannot read " + where);
    }
    try {
        readDocument(*text, settings);
    } catch (const Json::exception& e) {
        fail(where + ": " + e.what());
    } catch (const std::runtime_error& e) {
        fail(where + ": " + e.what());
    }
    checkSettings(where, settings);
    return settings;
}

void saveSettings(const std::filesystem::path& path, const Settings& settings) {
    const std::string text = settingsJson(settings).dump(2) + "\n";
    if (path.has_parent_path()) std::filesystem::create_directories(path.parent_path());
    writeFileAtomically(path, text);
}

} // namespace qz::app
