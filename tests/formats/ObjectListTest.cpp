#include "formats/ObjectList.h"
#include "support/archive/Archive.h"
#include "support/archive/ObjectData.h"
#include "vrx/BigfileSet.h"

#include <gtest/gtest.h>

#include <map>
#include <optional>
#include <string>
#include <vector>

namespace qz::formats {
namespace {

using Objects = std::map<uint16_t, std::string>;

TEST(ObjectList, LinesAndTheirEdgeCases) {
    struct Case {
        const char* what;
        std::string text;
        Objects expected;
    };
    const Case cases[] = {
        {"header then entry", "3\n17,Torch", {{17, "torch"}}},
        {"only line is skipped", "17,Torch", {}},
        {"empty first line is the header", "\n17,Torch\n", {{17, "torch"}}},
        {"empty text", "", {}},
        {"spaces around the id, trailing space and CR", "h\n  42 ,Crate \r", {{42, "crate"}}},
        {"mixed trailing CR and spaces", "h\n1,a \r \r\r\n", {{1, "a"}}},
        {"later line replaces", "h\n5,a\n5,b\n", {{5, "b"}}},
        {"id modulo 65536", "h\n70000,x", {{4464, "x"}}},
        {"strtoul wraps a negative id", "h\n-1,neg", {{65535, "neg"}}},
        {"id without digits is 0", "h\n,Empty Id", {{0, "empty id"}}},
        {"digits stop at the first non-digit", "h\n12ab,x", {{12, "x"}}},
        {"leading and inner spaces of the name kept", "h\n7,  Two  Words", {{7, "  two  words"}}},
        {"name after the first comma", "h\n8,a,B", {{8, "a,b"}}},
        {"only ASCII capitals fold", "h\n9,\xC4Z_1", {{9, "\xC4z_1"}}},
        {"unusable lines skipped", "h\nno comma\n\n   \r\n\r\n3,ok\n", {{3, "ok"}}},
        {"empty name kept", "h\n4,\n", {{4, ""}}},
        {"ordered by id", "h\n300,c\n2,b\n1,a", {{1, "a"}, {2, "b"}, {300, "c"}}},
    };
    for (const Case& c : cases) EXPECT_EQ(parseObjectList(c.text), c.expected) << c.what;
}

TEST(ObjectList, ReadsTheTestKitList) {
    const std::vector<std::pair<unsigned, std::string>> entries = {{1, "Player"}, {17, "TORCH_big"}, {512, "crate"}};
    const Objects expected = {{1, "player"}, {17, "torch_big"}, {512, "crate"}};
    EXPECT_EQ(parseObjectList(testkit::writeObjectList(entries)), expected);
    EXPECT_EQ(parseObjectList(testkit::writeObjectList(entries, "\n")), expected);
}

TEST(ObjectList, ReadsTheArchivesEntryWhenThereIsOne) {
    const std::string list = testkit::writeObjectList({{3, "Lamp"}, {9, "crate"}});
    const std::string other = "not the object list";
    for (const bool listed : {true, false}) {
        testkit::TempDir dir;
        std::vector<testkit::ArchiveRecord> records{{"\\cr8\\pc-w\\unitlist.txt", {other.begin(), other.end()}}};
        if (listed) records.push_back({"\\cr8\\pc-w\\objectlist.txt", {list.begin(), list.end()}});
        testkit::writeArchive(dir / "bigfile.000", records);
        const vrx::BigfileSet archives(dir.path(), 1);
        const std::optional<Objects> read = readObjectList(archives);
        if (listed)
            EXPECT_EQ(read, (Objects{{3, "lamp"}, {9, "crate"}}));
        else
            EXPECT_EQ(read, std::nullopt);
    }
}

} // namespace
} // namespace qz::formats
