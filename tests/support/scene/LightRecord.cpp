#include "support/scene/LightRecord.h"

#include "support/archive/Bytes.h"

namespace qz::testkit {

std::vector<uint8_t> writeLightRecord(const LightRecord& r) {
    Bytes b;
    b.u32(r.kind).f32(r.radius).f32(r.intensity);
    for (float p : r.params) b.f32(p);
    b.u8(r.colour[0]).u8(r.colour[1]).u8(r.colour[2]).u8(0);
    for (float s : r.ramp) b.f32(s);
    b.padTo(1052).u8(r.curvePresent).padTo(1056).f32(r.rampScale);
    for (float c : r.curve) b.f32(c);
    b.u8(r.cookiePresent).padTo(2088).u32(r.cookieId);
    for (float p : r.cookieParams) b.f32(p);
    b.padTo(5196).u8(r.shadow);
    std::vector<uint8_t> bytes = std::move(b).data();
    bytes.resize(r.size, 0);
    return bytes;
}

DrmSection lightSection(const LightRecord& record, uint32_t id) {
    DrmSection s;
    s.type = 7;
    s.id = id;
    s.data = writeLightRecord(record);
    if (record.cookieReference) s.fifthList.push_back({2088, 5});
    return s;
}

} // namespace qz::testkit
