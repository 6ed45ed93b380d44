// Seeds of the cinematic set-up target: the sample install's cinematic
// stream with its sound.
#include "Seeds.h"

#include "support/archive/Archive.h"
#include "support/sample/SampleCine.h"

#include <cstring>

namespace qz::fuzzseeds {

void writeCinematicSetupSeeds(const std::filesystem::path& dir) {
    testkit::SampleInstall install;
    testkit::addSampleCinematics(install);
    for (const testkit::ArchiveRecord& record : install.bigfile)
        if (record.name == testkit::sample::kCine) testkit::writeFile(dir / "sample_scene.mul", record.data);
}

} // namespace qz::fuzzseeds
