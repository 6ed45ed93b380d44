#include "support/settings/SettingsFiles.h"

#include "support/archive/Archive.h"

#include <vector>

namespace qz::testkit {

std::string_view defaultSettingsText() {
    static constexpr std::string_view kText = R"json({
  "controls": {
    "bindings": {
      "aim": [
        "Mouse Right",
        "G",
        "Pad lefttrigger"
      ],
      "answer": [
        "F3"
      ],
      "back": [
        "S",
        "Down"
      ],
      "camera": [
        "T",
        "Pad dpdown"
      ],
      "draw": [
        "X"
      ],
      "drop": [
        "Left Ctrl",
        "Pad b"
      ],
      "fire": [
        "Mouse Left",
        "H",
        "Pad righttrigger"
      ],
      "forward": [
        "W",
        "Up"
      ],
      "grapple": [
        "Q",
        "Pad x"
      ],
      "grenade": [
        "CapsLock",
        "Pad rightshoulder"
      ],
      "heal": [
        "V",
        "Pad dpup"
      ],
      "hint": [
        "F2"
      ],
      "interact": [
        "E",
        "Pad y"
      ],
      "jump": [
        "Space",
        "Pad a"
      ],
      "left": [
        "A",
        "Left"
      ],
      "light": [
        "F",
        "Pad dpleft"
      ],
      "load": [
        "F9"
      ],
      "manual_aim": [
        "Z",
        "Pad rightstick"
      ],
      "menu_accept": [
        "Return",
        "Keypad Enter",
        "Space",
        "Pad a"
      ],
      "menu_alt": [
        "E",
        "Pad x"
      ],
      "menu_back": [
        "Escape",
        "Pad b",
        "Pad start"
      ],
      "menu_delete": [
        "Backspace",
        "Delete",
        "Pad y"
      ],
      "menu_down": [
        "Down",
        "S",
        "Pad dpdown"
      ],
      "menu_left": [
        "Left",
        "A",
        "Pad dpleft"
      ],
      "menu_right": [
        "Right",
        "D",
        "Pad dpright"
      ],
      "menu_up": [
        "Up",
        "W",
        "Pad dpup"
      ],
      "pause": [
        "Escape",
        "Pad start"
      ],
      "pda": [
        "Tab",
        "Pad back"
      ],
      "recenter": [
        "Q",
        "Pad leftstick"
      ],
      "right": [
        "D",
        "Right"
      ],
      "save": [
        "F5"
      ],
      "sprint": [
        "Left Shift",
        "Pad leftshoulder"
      ],
      "switch": [],
      "walk": [
        "Left Alt"
      ],
      "weapon": [
        "R",
        "Pad dpright"
      ]
    },
    "invert_x": false,
    "invert_y": false,
    "look_stick": "right",
    "mouse_sensitivity": 1.0,
    "move_stick": "left",
    "vibration": true
  },
  "drm": "",
  "fov": 60.0,
  "fullscreen": false,
  "game": {
    "cinematic_volume": 8,
    "helper_buttons": true,
    "language": "en",
    "music_volume": 8,
    "reticles": true,
    "sfx_volume": 8,
    "subtitles": true,
    "tailoring": [
      1,
      1,
      1,
      1
    ],
    "training_text": true
  },
  "game_dir": "",
  "graphics": {
    "anti_lag": false,
    "atmosphere": "auto",
    "brightness": 1.0,
    "effects": true,
    "frame_generation": false,
    "fsr_quality": "quality",
    "msaa": 0,
    "ocean": "fft",
    "preset": "enhanced",
    "rt": "auto",
    "rt_quality": "medium",
    "sharpness": 0.5,
    "tonemap": "original",
    "upscaler": "off",
    "water": "auto",
    "water_color": "auto",
    "water_detail": "auto",
    "weather": "auto"
  },
  "height": 720,
  "renderer": "auto",
  "updates": {
    "channel": "stable",
    "enabled": true,
    "manifest_url": "https://updates.qz.invalid/manifest.json"
  },
  "vsync": true,
  "width": 1280
}
)json";
    return kText;
}

void writeTextFile(const std::filesystem::path& path, std::string_view text) {
    writeFile(path, std::vector<uint8_t>(text.begin(), text.end()));
}

std::string readTextFile(const std::filesystem::path& path) {
    const std::vector<uint8_t> bytes = readFile(path);
    return std::string(bytes.begin(), bytes.end());
}

} // namespace qz::testkit
