// Seeds of the shader collection fuzz target: the survey's records of the
// test kit (libraries shared, mismatched and damaged, a CDRM container, cut
// files, text), joined as the target splits them, and the sample install's
// shader-holding files.
#include "Seeds.h"

#include "support/archive/Archive.h"
#include "support/scene/ModelFile.h"
#include "support/sample/SampleInstall.h"
#include "support/scene/ShaderLib.h"

#include <string>
#include <vector>

namespace qz::fuzzseeds {
namespace {

std::vector<uint8_t> joined(const std::vector<testkit::ArchiveRecord>& records) {
    std::vector<uint8_t> out;
    for (const testkit::ArchiveRecord& r : records) {
        if (!out.empty()) out.insert(out.end(), {'Q', 'Z', 'R', 'S'});
        out.insert(out.end(), r.data.begin(), r.data.end());
    }
    return out;
}

} // namespace

void writeCollectAllShadersSeeds(const std::filesystem::path& dir) {
    const std::vector<testkit::ArchiveRecord> survey = testkit::survey::records();
    testkit::writeFile(dir / "survey", joined(survey));
    for (size_t i = 0; i < survey.size(); ++i) testkit::writeFile(dir / ("record" + std::to_string(i)), survey[i].data);
    testkit::writeFile(dir / "runner", testkit::writeModelFile(testkit::sampleRunnerModel()));
}

} // namespace qz::fuzzseeds
