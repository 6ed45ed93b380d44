// Seeds of the PDA's map files (a square map, one with a triangle past its
// vertices, one cut short) and preview models (the sample runner's
// textured model).
#include "support/archive/Archive.h"
#include "support/sample/SampleInstall.h"
#include "support/scene/ModelFile.h"
#include "support/ui/PdaMap.h"

#include <filesystem>

namespace qz::fuzzseeds {

void writePdaMapSeeds(const std::filesystem::path& dir) {
    testkit::PdaMapSpec map;
    map.corner0 = {-100, -100, 0};
    map.corner1 = {100, 100, 50};
    map.vertices = {{0, 0, 0}, {100, 0, 0}, {100, 100, 0}, {0, 100, 0}};
    map.triangles = {{0, 1, 2}, {0, 2, 3}};
    testkit::writeFile(dir / "square", testkit::pdaMapFile(map));
    map.triangles.push_back({0, 2, 4});
    testkit::writeFile(dir / "past-vertices", testkit::pdaMapFile(map));
    std::vector<uint8_t> cut = testkit::pdaMapFile(map);
    cut.resize(cut.size() - 12);
    testkit::writeFile(dir / "cut", cut);
}

void writeMapPreviewSeeds(const std::filesystem::path& dir) {
    testkit::writeFile(dir / "runner", testkit::writeModelFile(testkit::sampleRunnerModel()));
}

} // namespace qz::fuzzseeds
