// Seeds of the install scanner's fuzz targets: PE images with version
// resources, and hash database zips (stored, deflated, several members).
#include "Seeds.h"

#include "support/archive/Archive.h"
#include "support/install/InstallHashDb.h"
#include "support/install/PeImage.h"

#include <string>
#include <vector>

namespace qz::fuzzseeds {

void writePeReaderSeeds(const std::filesystem::path& dir) {
    const testkit::VersionNode full = testkit::versionInfo(
        testkit::fixedFileInfo(0x00010002, 0x00030004, 0x00050006, 0x00070008),
        {{"CompanyName", "Quillmoor"}, {"FileVersion", "1.2.3.4"}, {"ProductName", "caf\xC3\xA9"}});
    const testkit::VersionNode bare = testkit::versionInfo(std::nullopt, {{"Key", "Value"}});
    testkit::writeFile(dir / "pe32.exe", testkit::writePeImage({.versionResource = testkit::writeVersionNode(full)}));
    testkit::writeFile(dir / "pe32plus.exe",
                       testkit::writePeImage({.pe32Plus = true, .machine = 0x8664, .timeStamp = 1234567890,
                                              .versionResource = testkit::writeVersionNode(full)}));
    testkit::writeFile(dir / "strings-only.dll", testkit::writePeImage({.versionResource = testkit::writeVersionNode(bare),
                                                                         .namedRootEntries = 2}));
    testkit::writeFile(dir / "no-resources.exe", testkit::writePeImage({.machine = 0xAA64}));
}

void writeHashDbSeeds(const std::filesystem::path& dir) {
    const std::vector<uint8_t> table = testkit::hashDbTable({{"bigfile.000", "0123456789abcdef0123456789ABCDEF"},
                                                             {"caf\xE9\\x.txt", "ffffffffffffffffffffffffffffffff"}});
    testkit::writeFile(dir / "stored.hashdb", testkit::writeZip({{"table", table, false}}));
    testkit::writeFile(dir / "deflated.hashdb", testkit::writeZip({{"table", table, true}}));
    testkit::writeFile(dir / "two-members.hashdb",
                       testkit::writeZip({{"table", table, true}, {"other", std::vector<uint8_t>(10, 7), false}}));
    testkit::writeFile(dir / "empty-table.hashdb", testkit::writeZip({{"table", testkit::hashDbTable({}), false}}));
}

} // namespace qz::fuzzseeds
