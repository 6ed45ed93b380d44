// Seeds of the localized-text fuzz target.
#include "Seeds.h"

#include "support/Archive.h"
#include "support/Bytes.h"
#include "support/LocalText.h"

#include <string>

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

} // namespace qz::fuzzseeds
