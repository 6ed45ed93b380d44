#include "support/sample/SampleOverride.h"

#include "support/archive/Archive.h"
#include "support/sample/SampleInstall.h"

#include <stdexcept>
#include <utility>

namespace qz::testkit {
namespace {

const SampleInstall& sampleRecords() {
    static const SampleInstall install = makeSampleInstall();
    return install;
}

} // namespace

const std::vector<uint8_t>& sampleFile(const std::string& name) {
    for (const ArchiveRecord& r : sampleRecords().bigfile)
        if (r.name == name) return r.data;
    throw std::out_of_range("the sample install has no " + name);
}

void overrideSampleFile(const std::filesystem::path& dir, const std::string& name, std::vector<uint8_t> bytes) {
    const std::filesystem::path& base = processSampleInstall();
    std::filesystem::create_directories(dir);
    for (const std::filesystem::directory_entry& entry : std::filesystem::directory_iterator(base)) {
        const std::filesystem::path link = dir / entry.path().filename();
        if (entry.path().filename() != "patch.000" && !std::filesystem::exists(std::filesystem::symlink_status(link)))
            std::filesystem::create_symlink(entry.path(), link);
    }
    std::vector<ArchiveRecord> records = sampleRecords().patch;
    records.push_back({name, std::move(bytes)});
    writeArchive(dir / "patch.000", std::move(records));
}

} // namespace qz::testkit
