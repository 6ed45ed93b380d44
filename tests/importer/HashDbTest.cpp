#include "importer/HashDb.h"

#include "support/archive/Archive.h"
#include "support/install/InstallHashDb.h"
#include "vrx/ByteView.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

namespace qz::importer {
namespace {

using testkit::HashDbRow;
using testkit::ZipMember;

constexpr const char* kDigest = "0123456789abcdef0123456789abcdef";

std::string errorOf(const std::filesystem::path& path) {
    try {
        readHashDb(path);
    } catch (const std::runtime_error& e) {
        return e.what();
    }
    return "(no error)";
}

/// A zip made by python's zipfile, with helpers to damage its first
/// member's central directory header.
class HashDbZip : public ::testing::Test {
protected:
    std::filesystem::path write(const std::vector<ZipMember>& members, const std::string& comment = "") {
        testkit::writeZipWithPython(path_, members, comment);
        return path_;
    }
    std::vector<uint8_t> bytes() const { return testkit::readFile(path_); }
    /// Offset of the central directory, from the end record (no comment).
    static size_t central(const std::vector<uint8_t>& zip) { return vrx::loadU32(zip.data() + zip.size() - 22 + 16); }
    static void put32(std::vector<uint8_t>& zip, size_t at, uint32_t v) {
        for (int i = 0; i < 4; ++i) zip[at + size_t(i)] = uint8_t(v >> (8 * i));
    }
    std::string errorAfter(const std::vector<uint8_t>& zip) {
        testkit::writeFile(path_, zip);
        return errorOf(path_);
    }

    testkit::TempDir dir_;
    std::filesystem::path path_ = dir_ / "goggame-1.hashdb";
};

TEST_F(HashDbZip, StoredAndDeflatedTablesWithLatin1AndUtf8Paths) {
    const std::vector<HashDbRow> rows = {
        {"GAME\\Data\\File.BIN", "0123456789ABCDEF0123456789ABCDEF"},
        {"caf\xE9.txt", kDigest},                  // Latin-1
        {"\xC3\xA9t\xC3\xA9\\snow.txt", kDigest},  // UTF-8
        {std::string(1024, 'p'), kDigest},         // fills the whole path field
    };
    const std::vector<HashDbEntry> expected = {
        {"GAME\\Data\\File.BIN", kDigest},
        {"caf\xC3\xA9.txt", kDigest},
        {"\xC3\xA9t\xC3\xA9\\snow.txt", kDigest},
        {std::string(1024, 'p'), kDigest},
    };
    for (bool deflate : {false, true}) {
        write({{"table", testkit::hashDbTable(rows), deflate}});
        EXPECT_EQ(readHashDb(path_), expected) << deflate;
        testkit::writeZipWithInfoZip(path_, {{"table", testkit::hashDbTable(rows), deflate}});
        EXPECT_EQ(readHashDb(path_), expected) << "zip " << deflate;
    }
}

TEST_F(HashDbZip, OnlyTheFirstMemberIsReadAndCommentsArePassed) {
    const std::vector<uint8_t> table = testkit::hashDbTable({{"a.txt", kDigest}});
    write({{"first", table, true}, {"second", std::vector<uint8_t>(5, 1), false}}, "a comment of the archive");
    EXPECT_EQ(readHashDb(path_), (std::vector<HashDbEntry>{{"a.txt", kDigest}}));
    write({{"empty", testkit::hashDbTable({}), false}});
    EXPECT_TRUE(readHashDb(path_).empty());
}

TEST_F(HashDbZip, TableErrors) {
    std::vector<uint8_t> oneShort = testkit::hashDbTable({{"a", kDigest}});
    oneShort.pop_back();
    write({{"t", oneShort, true}});
    EXPECT_EQ(errorOf(path_), "hashdb layout mismatch (count 1, size 1067)");
    write({{"t", std::vector<uint8_t>(11, 0), false}});
    EXPECT_EQ(errorOf(path_), "hashdb table too small");
    write({{"t", testkit::hashDbTable({{"a", kDigest}, {"b", "0123456789abcdef0123456789abcdeG"}}), true}});
    EXPECT_EQ(errorOf(path_), "hashdb entry 1 has non-hex md5");
    write({{"t", testkit::hashDbTable({{"a", kDigest}}, 2), false}});
    EXPECT_EQ(errorOf(path_), "hashdb layout mismatch (count 2, size 1068)");
}

TEST_F(HashDbZip, ZipErrors) {
    const std::vector<uint8_t> table = testkit::hashDbTable({{"a.txt", kDigest}});
    write({{"table", table, false}});
    const std::vector<uint8_t> stored = bytes();
    write({{"table", table, true}});
    const std::vector<uint8_t> deflated = bytes();
    const size_t cd = central(stored);
    const size_t cdDeflated = central(deflated);

    EXPECT_EQ(errorAfter(std::vector<uint8_t>(stored.begin(), stored.begin() + 21)), "zip too small");
    EXPECT_EQ(errorAfter(std::vector<uint8_t>(stored.begin(), stored.end() - 4)), "zip: no end of central directory");
    EXPECT_EQ(errorAfter(std::vector<uint8_t>(40, 0)), "zip: no end of central directory");

    std::vector<uint8_t> z = stored;
    put32(z, z.size() - 22 + 16, uint32_t(z.size() - 40)); // fewer than 46 bytes remain
    EXPECT_EQ(errorAfter(z), "zip: bad central directory");
    z = stored;
    z[cd] = 'X';
    EXPECT_EQ(errorAfter(z), "zip: bad central directory");
    z = stored;
    put32(z, cd + 42, 7); // no local header there
    EXPECT_EQ(errorAfter(z), "zip: bad local header");
    z = stored;
    put32(z, cd + 42, uint32_t(z.size() - 10));
    EXPECT_EQ(errorAfter(z), "zip: bad local header");
    z = stored;
    put32(z, cd + 20, uint32_t(z.size()));
    EXPECT_EQ(errorAfter(z), "zip: member out of range");
    z = stored;
    put32(z, cd + 24, 64 * 1024 * 1024 + 1);
    EXPECT_EQ(errorAfter(z), "zip: member out of range");
    z = stored;
    put32(z, cd + 24, uint32_t(table.size() - 1));
    EXPECT_EQ(errorAfter(z), "zip: stored size mismatch");
    z = stored;
    z[cd + 10] = 12;
    EXPECT_EQ(errorAfter(z), "zip: unsupported method 12");

    z = deflated;
    put32(z, cdDeflated + 24, uint32_t(table.size() + 1)); // the stream ends one byte early
    EXPECT_EQ(errorAfter(z), "zip: inflate failed");
    z = deflated;
    put32(z, cdDeflated + 24, uint32_t(table.size() - 1)); // the output is too small
    EXPECT_EQ(errorAfter(z), "zip: inflate failed");
    z = deflated;
    const size_t data = 30 + vrx::loadU16(z.data() + 26) + vrx::loadU16(z.data() + 28);
    z[data] = 0xFF; // an invalid block type
    EXPECT_EQ(errorAfter(z), "zip: inflate failed");
    z = deflated;
    put32(z, cdDeflated + 20, vrx::loadU32(z.data() + cdDeflated + 20) / 2); // truncated stream
    EXPECT_EQ(errorAfter(z), "zip: inflate failed");

    EXPECT_EQ(errorOf(dir_ / "absent.hashdb"), "cannot open " + (dir_ / "absent.hashdb").string());
}

TEST_F(HashDbZip, EveryTruncationFailsCleanly) {
    write({{"table", testkit::hashDbTable({{"a.txt", kDigest}, {"b.txt", kDigest}}), true}});
    const std::vector<uint8_t> zip = bytes();
    for (size_t length = 0; length < zip.size(); ++length)
        EXPECT_THROW(decodeHashDb(std::span(zip).first(length)), std::runtime_error) << length;
    EXPECT_EQ(decodeHashDb(zip).size(), 2u);
}

TEST(HashDbNames, FileNames) {
    struct Case {
        const char* name;
        bool database;
    };
    const Case cases[] = {{"goggame-123.hashdb", true},  {"goggame-.hashdb", true},     {"goggame-x.HASHDB", false},
                          {"mygoggame-1.hashdb", false}, {"Goggame-1.hashdb", false},   {"goggame-1.hashdb.bak", false},
                          {"goggame-a.b.hashdb", true},  {"goggame-1.info", false}};
    for (const Case& c : cases) EXPECT_EQ(isHashDbName(c.name), c.database) << c.name;
}

TEST(HashDbCheck, StatusesAgainstFileEntries) {
    testkit::TempDir dir;
    testkit::writeFile(dir / "sub" / "goggame-9.hashdb", {});
    testkit::writeZipWithPython(dir / "goggame-1.hashdb",
                                {{"t",
                                  testkit::hashDbTable({{"GAME\\Data\\File.BIN", "AAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAA"},
                                                        {"other.txt", kDigest},
                                                        {"gone.txt", kDigest},
                                                        {"broken.txt", kDigest}}),
                                  true}});
    testkit::writeFile(dir / "goggame-2.hashdb", {1, 2, 3});
    const std::vector<std::filesystem::path> found = findHashDbs(dir.path());
    ASSERT_EQ(found.size(), 2u); // the one in sub/ is not looked at

    const std::vector<nlohmann::json> files = {
        {{"path", "game/data/file.bin"}, {"md5", "aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa"}},
        {{"path", "other.txt"}, {"md5", "ffffffffffffffffffffffffffffffff"}},
        {{"path", "broken.txt"}, {"error", "read error"}},
    };
    const nlohmann::json checked = checkHashDb(dir / "goggame-1.hashdb", files, true);
    EXPECT_EQ(checked["file"], "goggame-1.hashdb");
    const nlohmann::json statuses = {"ok", "mismatch", "missing", "mismatch"};
    ASSERT_EQ(checked["entries"].size(), 4u);
    for (size_t i = 0; i < 4; ++i) EXPECT_EQ(checked["entries"][i]["status"], statuses[i]) << i;
    EXPECT_EQ(checked["entries"][0]["path"], "GAME\\Data\\File.BIN");
    EXPECT_EQ(checked["entries"][0]["md5"], "aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa");
    EXPECT_EQ(checked["summary"], (nlohmann::json{{"mismatch", 2}, {"missing", 1}, {"ok", 1}}));

    const nlohmann::json unchecked = checkHashDb(dir / "goggame-1.hashdb", files, false);
    EXPECT_EQ(unchecked["entries"][0]["status"], "unchecked");
    EXPECT_EQ(unchecked["entries"][2]["status"], "missing");
    EXPECT_EQ(unchecked["summary"], (nlohmann::json{{"mismatch", 0}, {"missing", 1}, {"ok", 0}}));

    const nlohmann::json failed = checkHashDb(dir / "goggame-2.hashdb", files, true);
    EXPECT_EQ(failed, (nlohmann::json{{"error", "zip too small"}, {"file", "goggame-2.hashdb"}}));
    const nlohmann::json badPath = checkHashDb(dir / "goggame-1.hashdb", {{{"path", 5}}}, true);
    EXPECT_TRUE(badPath.contains("error"));
    EXPECT_FALSE(badPath.contains("entries"));
}

} // namespace
} // namespace qz::importer
