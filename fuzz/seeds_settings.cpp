// Seeds of the settings-file fuzz target: the default document, a document
// with every optional key, and near-valid files that stop at each kind of
// check.
#include "Seeds.h"

#include "support/settings/SettingsFiles.h"

namespace qz::fuzzseeds {

void writeLoadSettingsSeeds(const std::filesystem::path& dir) {
    using testkit::writeTextFile;
    writeTextFile(dir / "defaults", testkit::defaultSettingsText());
    writeTextFile(dir / "empty-object", "{}");
    writeTextFile(dir / "every-optional", R"({"graphics": {"shadows": true, "fxaa": false, "hdr": true,
        "rt": "full", "rt_lights": true, "rt_reflections": false, "rt_ao": true, "rt_gi": false,
        "original_shaders": false, "light_shafts": true, "cine_dof": false, "upscaler": "fsr",
        "frame_generation": true, "brightness": 1.2, "sharpness": 0.25},
        "updates": {"enabled": false, "channel": "beta", "manifest_url": "https://example.invalid/m.json"}})");
    writeTextFile(dir / "bindings", R"({"controls": {"bindings": {"jump": ["Pad a"], "switch": ["Z", "Pad rightstick"],
        "pda": ["1"], "walk": ["Left Shift", "Right Shift", "Pad leftshoulder"], "fire": []},
        "move_stick": "none", "mouse_sensitivity": 0.1}})");
    writeTextFile(dir / "game", R"({"game": {"sfx_volume": true, "music_volume": 10, "cinematic_volume": 0.5,
        "language": "hu", "tailoring": [0, 2, 1, 0, 7]}})");
    writeTextFile(dir / "numbers", R"({"width": 1600.7, "height": 1e300, "fov": 178.9})");
    writeTextFile(dir / "bad-range", R"({"width": 0, "fov": 179})");
    writeTextFile(dir / "bad-type", R"({"fullscreen": 1, "controls": {"bindings": {"jump": "Space"}}})");
    writeTextFile(dir / "bad-tailoring", R"({"game": {"tailoring": [1, 1]}})");
    writeTextFile(dir / "bad-action", R"({"controls": {"bindings": [["W"]]}})");
    writeTextFile(dir / "bad-graphics", R"({"graphics": {"preset": "original", "rt": "full"}})");
    writeTextFile(dir / "array", "[{}]");
    writeTextFile(dir / "unicode", "{\"game_dir\": \"/home/j\xC3\xB6rg/\\u00e9\\ud83d\\ude00\"}");
}

} // namespace qz::fuzzseeds
