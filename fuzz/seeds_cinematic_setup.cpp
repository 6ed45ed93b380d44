// Seeds of the cinematic set-up target: the sample install's two cinematic
// streams with their sound.
#include "Seeds.h"

#include "support/archive/Archive.h"
#include "support/sample/SampleCine.h"
#include "support/sample/SampleSinking.h"

#include <cstring>

namespace qz::fuzzseeds {

void writeCinematicSetupSeeds(const std::filesystem::path& dir) {
    const testkit::SampleInstall install = testkit::makeSampleInstall();
    for (const testkit::ArchiveRecord& record : install.bigfile) {
        if (record.name == testkit::sample::kCine) testkit::writeFile(dir / "sample_scene.mul", record.data);
        if (record.name == testkit::sample::kSinking) testkit::writeFile(dir / "sample_sinking.mul", record.data);
    }
}

} // namespace qz::fuzzseeds
