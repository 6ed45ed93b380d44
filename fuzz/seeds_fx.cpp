// Seeds of the effect data fuzz targets: the sample torch and effect unit
// (with section choices for the object reader), a weather object, event
// lists of every kind, and filter resources of the whole layout and one
// byte short.
#include "Seeds.h"

#include "support/archive/Archive.h"
#include "support/archive/Bytes.h"
#include "support/fx/FxFilter.h"
#include "support/fx/FxObject.h"
#include "support/sample/FxSample.h"

#include <string>

namespace qz::fuzzseeds {
namespace {

/// The six bytes of section choices: event, effect and ObjectBase sections
/// as the target reads them (value + 1 modulo the count + 1).
std::vector<uint8_t> choose(int events, int effect, int base, const std::vector<uint8_t>& file) {
    testkit::Bytes b;
    b.u16(uint16_t(events + 1)).u16(uint16_t(effect + 1)).u16(uint16_t(base + 1));
    return b.raw(file).data();
}

} // namespace

void writeFxParseObjectSeeds(const std::filesystem::path& dir) {
    const std::vector<uint8_t> torch = testkit::writeDrm(testkit::sampleTorchDrm());
    testkit::writeFile(dir / "torch", choose(2, 3, 1, torch));
    testkit::writeFile(dir / "torch-effects-only", choose(-1, 3, -1, torch));
    testkit::writeFile(dir / "torch-packed", choose(2, 3, 1, testkit::packCdrm(torch, 2048)));
    testkit::writeFile(dir / "fx-unit", choose(-1, 3, -1, testkit::writeDrm(testkit::sampleFxUnitDrm())));
}

void writeEffectRuntimeSeeds(const std::filesystem::path& dir) {
    const auto seeded = [](std::vector<uint8_t> chosen, uint8_t a, uint8_t b) {
        chosen.insert(chosen.begin() + 6, {a, b});
        return chosen;
    };
    const std::vector<uint8_t> torch = testkit::writeDrm(testkit::sampleTorchDrm());
    testkit::writeFile(dir / "torch", seeded(choose(2, 3, 1, torch), 0, 0));
    testkit::writeFile(dir / "torch-under-water-auto-only", seeded(choose(2, 3, 1, torch), 0x81, 0x35));
    testkit::writeFile(dir / "treasure", seeded(choose(-1, 2, 1, testkit::writeDrm(testkit::sampleTreasureDrm())), 2, 7));
    testkit::writeFile(dir / "fx-unit", seeded(choose(-1, 3, -1, testkit::writeDrm(testkit::sampleFxUnitDrm())), 0, 9));
}

void writeFxLoadObjectSeeds(const std::filesystem::path& dir) {
    testkit::writeFile(dir / "torch", testkit::writeDrm(testkit::sampleTorchDrm()));
    testkit::writeFile(dir / "torch-packed", testkit::packCdrm(testkit::writeDrm(testkit::sampleTorchDrm()), 4096));
    // A weather object: 108 bytes of base data naming textures 501..503.
    testkit::DrmFile weather = testkit::sampleTorchDrm();
    testkit::FxObjectBase base;
    base.baseData = testkit::Bytes().u32(501).u32(502).u32(503).padTo(108).data();
    base.animations = {{103, "burn", std::nullopt}};
    weather.sections[1] = testkit::objectBaseSection(base);
    testkit::writeFile(dir / "weather", testkit::writeDrm(weather));
}

void writeFxReadEventsSeeds(const std::filesystem::path& dir) {
    const testkit::DrmSection list = testkit::eventSection(
        1, {testkit::fxEvent(0x2001, 0, 0, 3, 0, 0, 0), testkit::namedCommandEvent(1, "shake", 0.5f, 2.0f),
            testkit::targetEvent(0, 2, 1, 3, testkit::FxTarget{1, 0}),
            testkit::pointEvent(3, -1, 127, 64, 9, std::array<int32_t, 4>{1, 2, 3, 4}),
            testkit::ownerEvent(4, 30, 5, 6, {7, 8, 9}), testkit::fxEvent(0x2002, 5, 0, 96, 0, 0x0100, 0)});
    const std::vector<uint8_t> block = testkit::relocationBlock(list);
    const auto seed = [&](uint32_t offset, const std::vector<uint8_t>& data) {
        return testkit::Bytes().u32(offset).u16(uint16_t(block.size())).raw(block).raw(data).data();
    };
    testkit::writeFile(dir / "every-kind", seed(0, list.data));
    testkit::writeFile(dir / "from-4", seed(4, list.data));
    testkit::writeFile(dir / "no-block", testkit::Bytes().u32(0).u16(0).raw(list.data).data());
}

void writeFxFilterResourceSeeds(const std::filesystem::path& dir) {
    testkit::FilterResourceRecord r = testkit::patternedFilterResource();
    testkit::writeFile(dir / "whole", testkit::writeFilterResource(r));
    r.size = 12735;
    testkit::writeFile(dir / "one-short", testkit::writeFilterResource(r));
}

} // namespace qz::fuzzseeds
