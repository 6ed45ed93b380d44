#pragma once

#include <cstdint>

namespace qz::fx {

/// The precipitation settings of a weather object: the first 108 bytes of
/// its base data, read as the precipitation code expects them. Every field
/// is 0 and `valid` false when the data holds fewer bytes.
struct WeatherParams {
    uint32_t bandTextures[3] = {0, 0, 0};          ///< texture ids, strongest band first
    float bandThresholds[4] = {0.0f, 0.0f, 0.0f, 0.0f};
    float minWidth = 0.0f;
    float width = 0.0f;
    float streak = 0.0f;
    float nearLimit = 0.0f;
    float fadeDistance = 0.0f;
    float windScale = 0.0f;
    uint32_t lowerColour = 0;
    uint32_t upperColour = 0;
    uint32_t depthColour = 0;
    uint32_t baseColour = 0;
    uint8_t flags = 0;
    uint32_t flashColour = 0;
    int32_t flashLight = 0;
    float flashRadius = 0.0f;
    float flashDistance = 0.0f; ///< an i32 of the data, converted
    float flashHeight = 0.0f;   ///< an i32 of the data, converted
    bool valid = false;         ///< the data holds at least 108 bytes
};

} // namespace qz::fx
