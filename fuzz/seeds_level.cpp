// Seeds of the uber object fuzz target: object files made by the test kit.
#include "Seeds.h"

#include "support/archive/Archive.h"
#include "support/level/Births.h"
#include "support/archive/Drm.h"
#include "support/archive/ObjectData.h"
#include "support/level/UberObject.h"

namespace qz::fuzzseeds {

namespace {

std::vector<uint8_t> uberObject(const testkit::UberObjectRecord& uber) {
    testkit::DrmFile file = testkit::objectDrm(testkit::ObjectData{});
    testkit::addUberObject(file, uber);
    return testkit::writeDrm(file);
}

} // namespace

void writeLoadUberObjectSeeds(const std::filesystem::path& dir) {
    testkit::writeFile(dir / "sample", uberObject(testkit::sampleUberObject()));

    testkit::UberObjectRecord cut = testkit::sampleUberObject();
    cut.parameters[1].size = 16;
    testkit::writeFile(dir / "cut-parameter", uberObject(cut));

    testkit::UberObjectRecord cyclic = testkit::sampleUberObject();
    cyclic.joints[1].second = 1;
    testkit::writeFile(dir / "cyclic-joint", uberObject(cyclic));

    testkit::writeFile(dir / "births", uberObject(testkit::birthPoints({{50, 0, 7}, {51, 255, -1}, {52, 1, 3}})));

    testkit::UberObjectRecord old = testkit::sampleUberObject();
    old.version = 78;
    testkit::writeFile(dir / "version-78", uberObject(old));
}

} // namespace qz::fuzzseeds
