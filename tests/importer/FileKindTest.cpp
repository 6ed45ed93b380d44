#include "importer/FileKind.h"

#include "support/archive/Archive.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace qz::importer {
namespace {

using namespace std::string_literals;

std::vector<uint8_t> bytes(const std::string& text) { return {text.begin(), text.end()}; }

TEST(FileKind, EveryRuleOfTheTable) {
    struct Case {
        const char* path;
        std::string head;
        const char* kind;
    };
    const std::string mz = "MZ\x90\0\3\0\0\0\4\0\0\0\xFF\xFF\0\0"s;
    const Case cases[] = {
        // Numbered archive parts, by name alone and before any content rule.
        {"patch.001", "", "bigfile-patch"},
        {"PATCH.002", "", "bigfile-patch"},
        {"patch.000", "", "bigfile-patch"},
        {"BIGFILE.000", "", "bigfile-index+data"},
        {"sub/other.000", mz, "bigfile-index+data"},
        {"bigfile.003", "", "bigfile-data"},
        {"movie.123", "BIK", "bigfile-data"},
        {"data.0a1", "", "unknown"},
        {"data.0001", "", "unknown"},
        {".000", "", "unknown"},  // a dot-file has no extension
        // Content rules.
        {"Setup.EXE", mz, "pe-exe"},
        {"a.dll", "MZ", "pe-dll"},
        {"readme.txt", "MZ", "pe-dll"},  // content before name
        {"movie.bik", "BIKi\0\0\0\0"s, "bink-video"},
        {"x", "BIK", "bink-video"},
        {"eula.rtf", "{\\rtf1\\ansi", "rtf"},
        {"eula.rtf", "{\\rt", "unknown"},
        {"goggame-1.hashdb", "PK\3\4\x14\0"s, "gog-hashdb(zip)"},
        {"goggame-1.HASHDB", "PK\3\4"s, "gog-hashdb(zip)"},
        {"data.zip", "PK\3\4\x14\0"s, "zip"},
        {"x.HASHDB.bak", "PK\3\4"s, "zip"},
        {"icon.bin", "\0\0\1\0"s, "ico"},
        {"icon.ico", "\0\0\1\0\1\0\x20\x20\0\0\1\0\x20\0\xA8\x10"s, "ico"},
        {"icon.ico", "\0\0\2\0\1\0"s, "unknown"},
        {"unins000.dat", "Inno Setup Unins", "inno-uninstall-log"},
        {"unins000.dat", "Inno Setup Unin", "unknown"},
        // Name rules.
        {"Game.lnk", "L\0\0\0"s, "windows-shortcut"},
        {"readme.TXT", "", "text"},
        {"a.ini", "x", "text"},
        {"a.log", "", "text"},
        {"a.info", "{}", "text"},
        {"a.script", "", "text"},
        {"a.msg", "MY", "text"},
        {"x.bin", "", "unknown"},
        {"noext", "hello", "unknown"},
    };
    for (const Case& c : cases) EXPECT_EQ(fileKind(c.path, bytes(c.head)), c.kind) << c.path;
}

TEST(FileKind, ReadHeadTakesAtMostTheFileSize) {
    testkit::TempDir tmp;
    testkit::writeFile(tmp / "short", bytes("abc"));
    testkit::writeFile(tmp / "long", bytes("0123456789abcdefXYZ"));
    testkit::writeFile(tmp / "empty", {});
    EXPECT_EQ(readHead(tmp / "short", 16), bytes("abc"));
    EXPECT_EQ(readHead(tmp / "long", 16), bytes("0123456789abcdef"));
    EXPECT_EQ(readHead(tmp / "long", UINT64_MAX), bytes("0123456789abcdefXYZ"));
    EXPECT_TRUE(readHead(tmp / "empty", 16).empty());
    try {
        readHead(tmp / "absent", 16);
        FAIL() << "no error";
    } catch (const std::runtime_error& e) {
        EXPECT_EQ(std::string(e.what()), "cannot open " + (tmp / "absent").string());
    }
}

} // namespace
} // namespace qz::importer
