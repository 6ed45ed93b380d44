#include "support/physics/BikeVehicle.h"

namespace qz::testkit {

namespace {

constexpr uint32_t kTuningSlot = 16;
constexpr uint32_t kWheelSlots = 0x90;
constexpr uint32_t kWheelSize = 36;

void writeWheel(Bytes& b, size_t at, const BikeWheelRecord& w) {
    for (size_t k = 0; k < kWheelSize; ++k) b.putU8(at + k, 0xEE);
    b.putF32(at + 0, w.a).putF32(at + 8, w.b).putF32(at + 12, w.c).putF32(at + 16, w.d);
    b.putF32(at + 20, w.driveShare).putF32(at + 24, w.e).putU32(at + 28, uint32_t(w.flags));
    b.putU8(at + 34, w.sphereId).putU8(at + 35, w.markerId);
}

} // namespace

GameRecord bikeVehicleRecord(const BikeVehicleRecord& vehicle) {
    GameRecord record;
    Bytes& b = record.bytes;
    b.zeros(kBikeTuningAt + vehicle.tuningSize);
    b.putU16(4, vehicle.mark).putU32(8, uint32_t(vehicle.type));
    if (vehicle.tuningPointer) record.pointers.push_back({kTuningSlot, kBikeTuningAt});
    for (const auto& [offset, value] : vehicle.tuning) b.putF32(kBikeTuningAt + offset, value);
    if (vehicle.stuntFlags) b.putU8(kBikeTuningAt + 0x52, *vehicle.stuntFlags);
    for (size_t k = 0; k < vehicle.wheels.size(); ++k) {
        if (!vehicle.wheels[k]) continue;
        const uint32_t at = uint32_t(b.size());
        writeWheel(b, at, *vehicle.wheels[k]);
        record.pointers.push_back({uint32_t(kWheelSlots + 4 * k), at});
    }
    return record;
}

} // namespace qz::testkit
