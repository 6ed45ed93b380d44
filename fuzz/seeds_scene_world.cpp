// Seeds of the world scene's gear loader and mesh tag readers.
#include "Seeds.h"

#include "support/archive/Archive.h"
#include "support/scene/GearLightFile.h"

#include <string>

namespace qz::fuzzseeds {

void writeGearMeshesSeeds(const std::filesystem::path& dir) {
    const auto lights = [](std::vector<uint32_t> ids) {
        return testkit::gearLightFile(ids, {{5, testkit::lightRecord(1, 300)}, {6, testkit::lightRecord(0, 40)}});
    };
    testkit::writeFile(dir / "flashlight", testkit::writeDrm(lights({5, 6, 5})));
    testkit::writeFile(dir / "spot-only", testkit::writeDrm(lights({5})));
}

void writeMeshTagsSeeds(const std::filesystem::path& dir) {
    const std::string names = "pc-w\\l1.drm#section 12 batch 0 @imf door\n"
                              "pc-w\\crate.drm#section 3 batch 0 @dormant @intro 17 @section 2 @model 1\n"
                              "x @intro -5\n x @intro 536870917 @dormant \n@intro 9";
    testkit::writeFile(dir / "names", std::vector<uint8_t>(names.begin(), names.end()));
}

} // namespace qz::fuzzseeds
