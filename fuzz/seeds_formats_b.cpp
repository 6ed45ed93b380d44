// Seeds of the localized-text and general bank fuzz targets.
#include "Seeds.h"

#include "support/archive/Archive.h"
#include "support/archive/BankList.h"
#include "support/archive/Bytes.h"
#include "support/archive/Drm.h"
#include "support/archive/LocalText.h"

#include <optional>
#include <string>
#include <vector>

namespace qz::fuzzseeds {

void writeLocalsBinSeeds(const std::filesystem::path& dir) {
    using testkit::LocalsFile;
    using testkit::writeLocals;
    testkit::writeFile(dir / "table", writeLocals({.header = 1, .strings = {"Start", std::nullopt, "Caf\xC3\xA9", ""}}));
    testkit::writeFile(dir / "utf8", writeLocals({.strings = {"\xC3\x28", "\xE2\x82", "\xE2\xC2\xC2", "\xF4\x8F\xBF\xBF"}}));
    testkit::writeFile(dir / "shared", writeLocals({.strings = {"Hello", "x"}, .offsetOverrides = {{1, 18}}}));
    testkit::writeFile(dir / "empty", testkit::Bytes().u32(0).u32(0).data());
    testkit::writeFile(dir / "short-table", testkit::Bytes().u32(0).u32(3).u32(0).u32(0).data());
    std::vector<uint8_t> unterminated = writeLocals({.strings = {"a", "b"}});
    unterminated.back() = 'x';
    testkit::writeFile(dir / "unterminated", unterminated);
}

void writeGeneralBankListsSeeds(const std::filesystem::path& dir) {
    // Each list n holds records named "nN"; list 9 with a second name.
    auto bank = [](std::vector<unsigned> lists, uint32_t id) {
        testkit::BankSection section;
        section.id = id;
        for (unsigned n : lists) {
            testkit::BankList list{.number = n, .stride = n == 9 ? 24u : 28u, .records = {}};
            for (unsigned i = 0; i < 2; ++i) {
                const std::string name = std::to_string(n) + "_" + std::to_string(i);
                list.records.push_back({n * 100 + i, int32_t(i), testkit::BankString{name},
                                        n == 9 ? std::optional(testkit::BankString{"alt" + name}) : std::nullopt});
            }
            section.lists.push_back(list);
        }
        testkit::DrmFile file;
        file.sections.push_back(testkit::writeBankSection(section));
        return testkit::writeDrm(file);
    };
    testkit::writeFile(dir / "five", bank({4, 5, 6, 7, 9}, 36));
    testkit::writeFile(dir / "four", bank({4, 5, 6, 7}, 36));
    testkit::writeFile(dir / "other-id", bank({4, 5, 6, 7, 9}, 35));
}

} // namespace qz::fuzzseeds
