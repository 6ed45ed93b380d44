// Fuzzes the UI resource loader over an archive written for every input in a
// directory private to the process. The first byte chooses the form: bit 0
// clear, the rest is the whole "pc-w\generalbank.drm"; bit 0 set, the rest
// is the data of the font record (type 7, id 46; its glyph table pointer
// relocated to the offset in the rest's first byte) in a general bank with
// page textures of the sample font's ids. Bit 1 adds the sample PDA and binocular
// files. A loaded result must keep its invariants and draw text.
#include "Check.h"
#include "ScratchDirectory.h"
#include "support/archive/Archive.h"
#include "support/sample/SampleInstall.h"
#include "support/ui/UiArt.h"
#include "ui/OverlayBatch.h"
#include "ui/UiResources.h"
#include "vrx/BigfileSet.h"
#include "vrx/FormatError.h"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace {

using namespace qz;
using fuzz::check;

/// The sample install's PDA and binocular files.
const std::vector<testkit::ArchiveRecord>& optionalFiles() {
    static const std::vector<testkit::ArchiveRecord> files = [] {
        testkit::SampleInstall install;
        testkit::addUiFiles(install);
        std::vector<testkit::ArchiveRecord> out;
        for (testkit::ArchiveRecord& r : install.bigfile)
            if (r.name.find(".drm") != std::string::npos) out.push_back(std::move(r));
        return out;
    }();
    return files;
}

std::vector<uint8_t> bankAroundFontData(const uint8_t* data, size_t size) {
    // Small pages of the sample font's ids: the record's fields are what is fuzzed.
    static const testkit::DrmSection page0 = testkit::rgbaTextureSection(
        testkit::ui_sample::kFontPage0, 16, 8, testkit::solidRgba(16, 8, {255, 255, 255, 255}));
    static const testkit::DrmSection page1 = testkit::rgbaTextureSection(
        testkit::ui_sample::kFontPage1, 8, 8, testkit::solidRgba(8, 8, {255, 255, 255, 128}));
    testkit::DrmFile bank;
    bank.sections.push_back(page0);
    testkit::DrmSection font;
    font.type = 7;
    font.id = 46;
    font.data.assign(data, data + size);
    font.localPointers = {{16, size > 0 ? uint32_t(data[0]) : 32u}};
    bank.sections.push_back(std::move(font));
    bank.sections.push_back(page1);
    return testkit::writeDrm(bank);
}

void checkResources(const app::UiResources& r) {
    const app::UiAtlas& atlas = r.atlas;
    check(atlas.width == app::kUiAtlasWidth);
    check(atlas.height >= 1 && atlas.height <= app::kUiAtlasMaxHeight);
    check(atlas.pixels.size() == size_t(atlas.width) * size_t(atlas.height) * 4);
    for (const auto& [id, rect] : r.sprites) {
        check(rect.width >= 1 && rect.width <= 2044 && rect.height >= 1);
        check(rect.u0 >= 0 && rect.u1 <= 1 && rect.v0 >= 0 && rect.v1 <= 1);
        check(rect.u0 < rect.u1 && rect.v0 < rect.v1);
    }
    check(r.sprite(r.font.page0Texture) && r.sprite(r.font.page1Texture));
    app::OverlayBatch batch{1280, 720, &r, nullptr, {}};
    const float width = batch.drawText("Ab \xE1\xA0\x81\xE1\xA2\xAF\xC2\xA0z", 0xFFFFFFFF, 10, 10, 1.0f);
    check(batch.vertices.size() % 6 == 0);
    check(width == batch.measureText("Ab \xE1\xA0\x81\xE1\xA2\xAF\xC2\xA0z", 1.0f) || width != width);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    const uint8_t mode = data[0];
    std::vector<testkit::ArchiveRecord> records;
    records.push_back({"pc-w\\generalbank.drm", mode & 1 ? bankAroundFontData(data + 1, size - 1)
                                                         : std::vector<uint8_t>(data + 1, data + size)});
    if (mode & 2) records.insert(records.end(), optionalFiles().begin(), optionalFiles().end());
    const testkit::TempDir& dir = fuzz::scratchDirectory();
    testkit::writeArchive(dir / "bigfile.000", records);
    const vrx::BigfileSet archives(dir.path(), 1);
    try {
        std::string error;
        if (const std::optional<app::UiResources> r = app::loadUiResources(archives, &error)) checkResources(*r);
        else check(!error.empty());
    } catch (const vrx::FormatError&) {
    }
    return 0;
}
