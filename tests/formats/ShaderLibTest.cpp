#include "formats/ShaderLib.h"
#include "support/archive/Bytes.h"
#include "support/scene/ShaderLib.h"
#include "support/archive/ErrorText.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace qz::formats {
namespace {

using testkit::Bytes;
using testkit::ShaderLibRecord;

ShaderLibRecord record(uint32_t id, uint16_t extra, uint64_t key, std::vector<uint8_t> code) {
    ShaderLibRecord r;
    r.id = id;
    r.extra = extra;
    r.key = key;
    r.code = std::move(code);
    return r;
}

std::string errorOf(const std::vector<uint8_t>& data) {
    return testkit::formatErrorOf([&] { parseShaderLib(data.data(), data.size()); });
}

TEST(ShaderLib, SplitsTheTableWithoutCopying) {
    const std::vector<uint8_t> code0 = {0x00, 0x03, 0xFE, 0xFF, 0x51, 0x00};
    const std::vector<uint8_t> code2 = {0xFF, 0xFF, 0x00, 0x00};
    const std::vector<uint8_t> data = testkit::writeShaderLib(
        1, {record(7, 0xBEEF, 0x0123456789ABCDEFull, code0), std::nullopt,
            record(9, 0, 0xFFFFFFFF00000001ull, code2)});
    const ShaderLib lib = parseShaderLib(data.data(), data.size());
    EXPECT_TRUE(lib.kind);
    EXPECT_EQ(lib.slotCount, 3u);
    ASSERT_EQ(lib.entries.size(), 2u);

    const ShaderLibEntry& a = lib.entries[0];
    EXPECT_EQ(a.index, 0u);
    EXPECT_EQ(a.id, 7u);
    EXPECT_EQ(a.extra, 0xBEEF);
    EXPECT_EQ(a.hash, 0x0123456789ABCDEFull);
    EXPECT_EQ(std::vector<uint8_t>(a.code.begin(), a.code.end()), code0);
    // The table is 12 + 3 x 4 bytes; the first record's code follows its header.
    EXPECT_EQ(a.code.data(), data.data() + 24 + 16);

    const ShaderLibEntry& b = lib.entries[1];
    EXPECT_EQ(b.index, 2u);
    EXPECT_EQ(b.id, 9u);
    EXPECT_EQ(b.extra, 0);
    EXPECT_EQ(b.hash, 0xFFFFFFFF00000001ull);
    EXPECT_EQ(std::vector<uint8_t>(b.code.begin(), b.code.end()), code2);
    EXPECT_EQ(b.code.data() + b.code.size(), data.data() + data.size());
}

TEST(ShaderLib, TwoSlotsMayNameOneRecord) {
    std::vector<uint8_t> data = testkit::writeShaderLib(0, {record(1, 0, 5, {1, 2, 3}), std::nullopt});
    Bytes b(data);
    b.putU32(16, 16); // slot 1 takes slot 0's value: the record at data offset 20
    data = std::move(b).data();
    const ShaderLib lib = parseShaderLib(data.data(), data.size());
    EXPECT_FALSE(lib.kind);
    ASSERT_EQ(lib.entries.size(), 2u);
    EXPECT_EQ(lib.entries[1].index, 1u);
    EXPECT_EQ(lib.entries[0].code.data(), lib.entries[1].code.data());
    EXPECT_EQ(lib.entries[1].hash, 5u);
}

TEST(ShaderLib, HeaderAndTable) {
    const std::vector<uint8_t> oneRecord = testkit::writeShaderLib(0, {record(1, 0, 2, {9})});
    const auto withWord = [&](size_t at, uint32_t value) { return Bytes(oneRecord).putU32(at, value).data(); };
    struct Case {
        const char* what;
        std::vector<uint8_t> data;
        std::string expected;
    };
    const Case cases[] = {
        {"empty", {}, "shader lib truncated"},
        {"3 bytes", {0, 0, 0}, "shader lib truncated"},
        {"kind 0 then 3 bytes", {0, 0, 0, 0, 8, 0, 0}, "shader lib truncated"},
        {"kind 7", Bytes().u32(7).data(), "unknown shader lib kind 7"},
        {"kind 2 before the size is read", Bytes().u32(2).data(), "unknown shader lib kind 2"},
        {"kind as unsigned", Bytes().u32(0xFFFFFFFFu).u32(0).u32(0).data(), "unknown shader lib kind 4294967295"},
        {"8 bytes, table size 0", Bytes().u32(0).u32(0).data(), "no error"},
        {"second slot past the end", Bytes().u32(0).u32(8).u32(0).u32(0xFFFFFFFFu).data(), "shader lib truncated"},
        {"huge table size", Bytes().u32(1).u32(0xFFFFFFFFu).u32(0).data(), "shader lib truncated"},
        {"slot pointing at the end", withWord(12, uint32_t(oneRecord.size() - 4)), "shader lib truncated"},
        {"size word cut short", withWord(12, uint32_t(oneRecord.size() - 11)), "shader lib truncated"},
        {"slot value near 2^32", withWord(12, 0xFFFFFFFEu), "shader lib truncated"},
        {"record one byte too long", withWord(20, 18), "shader lib entry past section end"},
        {"record size 15", withWord(20, 0x0003000F), "shader lib entry past section end"},
        {"record size 0", withWord(20, 0), "shader lib entry past section end"},
        {"whole record", withWord(20, 17), "no error"},
    };
    for (const Case& c : cases) EXPECT_EQ(errorOf(c.data), c.expected) << c.what;
}

TEST(ShaderLib, RecordSizeAndTableRounding) {
    // A 16-byte record carries no code; the high half of the size word is `extra`.
    std::vector<uint8_t> data = testkit::writeShaderLib(0, {record(4, 3, 8, {})});
    ShaderLib lib = parseShaderLib(data.data(), data.size());
    ASSERT_EQ(lib.entries.size(), 1u);
    EXPECT_EQ(lib.entries[0].extra, 3);
    EXPECT_TRUE(lib.entries[0].code.empty());

    // Table sizes round down to whole slots: 7 bytes is one slot, 3 is none.
    data = testkit::writeShaderLib(0, {record(4, 0, 8, {1}), record(5, 0, 9, {2})});
    data = Bytes(data).putU32(4, 7).data();
    lib = parseShaderLib(data.data(), data.size());
    EXPECT_EQ(lib.slotCount, 1u);
    ASSERT_EQ(lib.entries.size(), 1u);
    EXPECT_EQ(lib.entries[0].id, 4u);
    data = Bytes(data).putU32(4, 3).data();
    EXPECT_TRUE(parseShaderLib(data.data(), data.size()).entries.empty());
}

} // namespace
} // namespace qz::formats
