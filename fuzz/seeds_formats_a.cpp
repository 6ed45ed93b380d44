// Seeds of the shader library and light record fuzz targets.
#include "Seeds.h"

#include "support/archive/Archive.h"
#include "support/archive/Bytes.h"
#include "support/scene/LightRecord.h"
#include "support/scene/ShaderLib.h"

#include <optional>
#include <vector>

namespace qz::fuzzseeds {

namespace {

testkit::ShaderLibRecord program(uint32_t id, uint16_t extra, uint64_t key, std::vector<uint8_t> code) {
    testkit::ShaderLibRecord r;
    r.id = id;
    r.extra = extra;
    r.key = key;
    r.code = std::move(code);
    return r;
}

testkit::LightRecord fullLight() {
    testkit::LightRecord r;
    r.kind = 1;
    r.radius = 8.0f;
    r.intensity = 1.5f;
    r.params = {0.5f, 1.0f, 2.0f};
    r.colour = {255, 128, 0};
    for (size_t i = 0; i < r.ramp.size(); ++i) r.ramp[i] = 1.2f - float(i) / 200.0f;
    r.curvePresent = 1;
    r.rampScale = 0.5f;
    for (size_t i = 0; i < r.curve.size(); ++i) r.curve[i] = float(i);
    r.cookiePresent = 1;
    r.cookieId = 0x1234;
    r.cookieParams = {1.0f, 0.5f, 0.25f, 0.125f};
    r.shadow = 1;
    return r;
}

} // namespace

void writeShaderLibSeeds(const std::filesystem::path& dir) {
    const std::vector<uint8_t> vs = {0x00, 0x03, 0xFE, 0xFF, 0x1F, 0x00, 0x00, 0x02, 0xFF, 0xFF, 0x00, 0x00};
    testkit::writeFile(dir / "two", testkit::writeShaderLib(0, {program(1, 0, 0x1111, vs), std::nullopt,
                                                                 program(2, 3, 0x2222, {0xFF, 0xFF, 0x00, 0x00})}));
    testkit::writeFile(dir / "kind1", testkit::writeShaderLib(1, {program(5, 0, ~0ull, {})}));
    testkit::writeFile(dir / "empty", testkit::Bytes().u32(0).u32(0).data());
    std::vector<uint8_t> shared = testkit::writeShaderLib(0, {program(1, 0, 7, {1, 2, 3}), std::nullopt});
    shared = testkit::Bytes(shared).putU32(16, 16).data();
    testkit::writeFile(dir / "shared", shared);
}

void writeLightRecordSeeds(const std::filesystem::path& dir) {
    testkit::writeFile(dir / "kind1", testkit::writeLightRecord(fullLight()));
    testkit::LightRecord zero = fullLight();
    zero.kind = 0;
    zero.size = 5197;
    testkit::writeFile(dir / "kind0", testkit::writeLightRecord(zero));
    testkit::LightRecord cut = fullLight();
    cut.size = 5196;
    testkit::writeFile(dir / "cut", testkit::writeLightRecord(cut));
    testkit::writeFile(dir / "not-a-light", testkit::Bytes().u32(2).data());
}

} // namespace qz::fuzzseeds
