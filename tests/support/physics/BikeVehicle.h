#pragma once

#include "support/anim/GameObject.h"

#include <cstdint>
#include <map>
#include <optional>
#include <vector>

namespace qz::testkit {

/// One 36-byte wheel record of a vehicle: floats a at +0, b at +8, c at +12,
/// d at +16, the drive share at +20, e at +24, the flags at +28, the sphere
/// id byte at +34 and the marker id byte at +35 (0xEE filler elsewhere).
struct BikeWheelRecord {
    float a = 0.0f;
    float b = 0.0f;
    float c = 0.0f;
    float d = 0.0f;
    float driveShare = 0.0f;
    float e = 0.0f;
    int32_t flags = 0;
    uint8_t sphereId = 0;
    uint8_t markerId = 0;
};

/// A vehicle record as a game object's data record: the kind mark (u16) at
/// +4, the type (i32) at +8, a local pointer at +16 to the 0x200-byte tuning
/// record that follows at +0x100, and local pointers at +0x90, +0x94, ...
/// to the wheel records after it (one per wheel, in slot order; a missing
/// wheel leaves its slot unrelocated).
struct BikeVehicleRecord {
    uint16_t mark = 0xB00B;
    int32_t type = 1;
    bool tuningPointer = true;
    std::map<uint32_t, float> tuning{};     ///< float fields by offset in the tuning record
    std::optional<uint8_t> stuntFlags{};    ///< the byte at +0x52 of the tuning record
    std::vector<std::optional<BikeWheelRecord>> wheels{}; ///< at most four slots
    uint32_t tuningSize = 0x200;            ///< bytes of the tuning record
};

/// Offset of the tuning record in the vehicle record's bytes.
inline constexpr uint32_t kBikeTuningAt = 0x100;

/// The record's bytes and pointers.
GameRecord bikeVehicleRecord(const BikeVehicleRecord& vehicle);

} // namespace qz::testkit
