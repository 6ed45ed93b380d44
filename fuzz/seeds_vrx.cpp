// Seeds of the section file and archive index fuzz targets.
#include "Seeds.h"

#include "support/archive/Archive.h"
#include "support/archive/Drm.h"

#include <string>
#include <vector>

namespace qz::fuzzseeds {
namespace {

using testkit::DrmFile;
using testkit::DrmSection;

std::vector<uint8_t> counting(size_t count, uint8_t first) {
    std::vector<uint8_t> bytes(count);
    for (size_t i = 0; i < count; ++i) bytes[i] = uint8_t(first + i);
    return bytes;
}

/// Three sections with local, cross-section and id-reference relocations.
DrmFile relocatedFile() {
    DrmFile f;
    f.dependencies = {"pc-w\\vessra.drm", ""};
    f.secondDependencies = {"pc-w\\generalbank.drm"};
    DrmSection general{.type = 0, .id = 1, .data = counting(48, 1)};
    general.localPointers = {{0, 16}, {4, 32}, {0, 40}};
    general.crossPointers = {{.slot = 8, .section = 1, .target = 4}, {.slot = 12, .section = 2, .target = 0}};
    general.thirdList = {{16, 7}, {20, 12}};
    general.fourthList = {0x0E000005};
    general.fifthList = {{16, 12}, {24, 7}};
    DrmSection texture{.type = 5, .id = 2, .data = counting(32, 100)};
    texture.alwaysWriteBlock = true;
    DrmSection resource{.type = 12, .subtype = 3, .id = 3, .data = counting(16, 200)};
    resource.relocationOverride = std::vector<uint8_t>(19, 1);
    f.sections = {general, texture, resource};
    return f;
}

} // namespace

void writeDrmSeeds(const std::filesystem::path& dir) {
    const std::vector<uint8_t> plain = testkit::writeDrm(relocatedFile());
    testkit::writeFile(dir / "relocated.drm", plain);
    testkit::writeFile(dir / "empty.drm", testkit::writeDrm(DrmFile{}));
    testkit::writeFile(dir / "zlib.cdrm", testkit::packCdrm(plain, 64, true));
    testkit::writeFile(dir / "stored.cdrm", testkit::packCdrm(plain, 100, false));
    const std::vector<uint8_t> head(plain.begin(), plain.begin() + 40);
    const std::vector<uint8_t> rest(plain.begin() + 40, plain.end());
    testkit::writeFile(dir / "mixed.cdrm", testkit::writeCdrm({testkit::storedBlock(head, 8), testkit::emptyBlock(3),
                                                               testkit::zlibBlock(rest)}));
    testkit::writeFile(dir / "no-blocks.cdrm", testkit::writeCdrm({}));
}

void writeArchiveIndexSeeds(const std::filesystem::path& dir) {
    using testkit::ArchiveRecord;
    const auto text = [](std::string_view s) { return std::vector<uint8_t>(s.begin(), s.end()); };
    // writeArchive names the file by the base path; every record lies in part 0.
    testkit::writeArchive(dir / "small.000", {
                                                 {.name = "pc-w\\vessra.drm", .data = text("one"), .specMask = 1},
                                                 {.name = "pc-w\\vessra.drm", .data = text("two"), .specMask = 2},
                                                 {.name = "\\cr8\\pc-w\\objectlist.txt", .data = text("list")},
                                                 {.name = "empty"},
                                                 {.name = "packed", .data = text("z"), .compressedSize = 1},
                                                 {.name = "long", .data = text("abc"), .size = 4},
                                             });
    testkit::writeArchive(dir / "one.000", {{.name = "pc-w\\local\\locals.bin", .data = text("text")}});
}

} // namespace qz::fuzzseeds
