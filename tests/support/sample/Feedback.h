#pragma once

// The rumble pattern library ("pc-w\padshock\padshocklib.tfb") and the
// camera-shake section file ("pc-w\camerashakes.drm"), written from their
// format tables.

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace qz::testkit {

/// One channel record: K, kind, a filler word, bias, scale, then K keys.
struct PadshockChannelSpec {
    uint32_t kind = 1;
    float bias = 0.0f;
    float scale = 1.0f;
    std::vector<std::pair<float, float>> keys; ///< (time, value)
};

/// One pattern record: 8 filler bytes, the 64-byte name, C, the loop word,
/// loop start and end, 8 filler bytes, then the C channel records.
struct PadshockPatternSpec {
    std::string name;           ///< up to 64 bytes; shorter names are NUL-padded
    uint32_t loopWord = 0;      ///< exactly 1 means looping
    float loopStart = 0.0f;
    float loopEnd = 0.0f;
    std::vector<PadshockChannelSpec> channels;
};

/// Header (a filler word, N), the N-entry table of (filler, offset), then
/// the pattern records back to back in order.
std::vector<uint8_t> writePadshockLibrary(const std::vector<PadshockPatternSpec>& patterns,
                                          std::optional<uint32_t> count = std::nullopt);

/// One channel of a camera-shake record.
struct ShakeChannelSpec {
    std::array<uint8_t, 128> envelope{};
    float amplitude = 0.0f;
    float period = 0.0f;
    float noise = 0.0f;
};

/// One 992-byte shake record: 7 channels of 140 bytes, then two floats and
/// a flag word at 980, 984 and 988.
struct ShakeRecordSpec {
    std::array<ShakeChannelSpec, 7> channels{};
    float tailA = 0.0f;
    float tailB = 0.0f;
    uint32_t flag = 0;
};
std::vector<uint8_t> writeShakeRecord(const ShakeRecordSpec& record);

/// One section of a camera-shake file: type, id and raw data.
struct ShakeSectionSpec {
    uint8_t type = 7;
    uint32_t id = 0;
    std::vector<uint8_t> data;
};
/// The section file holding `sections` in order.
std::vector<uint8_t> writeCameraShakeFile(const std::vector<ShakeSectionSpec>& sections);

} // namespace qz::testkit
