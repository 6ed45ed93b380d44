// The save file container: header line checks in their order, versions 1
// and 2 brought up to 3, the error mapping of the body, the nesting bound
// and the fallback to the slot's ".bak".
#include "save/SaveFile.h"

#include "save/SaveBody.h"
#include "save/SaveError.h"

#include "SaveFixtures.h"
#include "support/archive/Archive.h"
#include "support/archive/ErrorText.h"

#include <gtest/gtest.h>

#include <string>

namespace qz::save {
namespace {

using test::kFullBody;
using test::kFullHeader;
using test::kMinimalBody;

/// The header Python wrote for kMinimalBody (zlib.crc32, length 65).
constexpr std::string_view kMinimalHeader = "QZSAVE 3 437faeff 65";

std::string errorOfBytes(std::string_view bytes) {
    return testkit::errorTextOf<SaveError>([&] { (void)parseSaveBytes(bytes); });
}

std::string minimalWithHeader(std::string_view header) { return std::string(header) + "\n" + std::string(kMinimalBody); }

TEST(SaveFile, WriterOutputMatchesTheReferenceBytes) {
    const std::string file = saveFileBytes(bodyText(bodyJson(test::fullRecord())));
    EXPECT_EQ(file, std::string(kFullHeader) + std::string(kFullBody));
    EXPECT_EQ(parseSaveBytes(file), test::fullRecord());
    EXPECT_EQ(saveFileBytes(kMinimalBody), minimalWithHeader(kMinimalHeader));
}

TEST(SaveFile, HeaderChecksInOrder) {
    const std::string body(kMinimalBody);
    const std::string padded64 = std::string(kMinimalHeader) + " " + std::string(64 - kMinimalHeader.size() - 1, 'x');
    ASSERT_EQ(padded64.size(), 64u);
    const struct {
        const char* what;
        std::string bytes;
        std::string message;
    } cases[] = {
        {"64-byte header", minimalWithHeader(padded64), "no error"},
        {"65-byte header", minimalWithHeader(padded64 + "x"), "no save header"},
        {"empty file", "", "no save header"},
        {"no line feed", std::string(kMinimalHeader), "no save header"},
        {"magic glued to version", minimalWithHeader("QZSAVE3 437faeff 65"), "not an Quillmoor save"},
        {"size not a number", minimalWithHeader("QZSAVE 3 437faeff many"), "not an Quillmoor save"},
        {"three tokens", minimalWithHeader("QZSAVE 3 437faeff"), "not an Quillmoor save"},
        {"other magic", minimalWithHeader("QZSAVF 3 437faeff 65"), "not an Quillmoor save"},
        {"version 4", minimalWithHeader("QZSAVE 4 437faeff 65"), "unsupported save version 4"},
        {"version 0", minimalWithHeader("QZSAVE 0 437faeff 65"), "unsupported save version 0"},
        {"version -1", minimalWithHeader("QZSAVE -1 437faeff 65"), "unsupported save version -1"},
        {"upper-case checksum", minimalWithHeader("QZSAVE 3 437FAEFF 65"), "no error"},
        {"0x checksum", minimalWithHeader("QZSAVE 3 0x437faeff 65"), "no error"},
        {"extra tokens", minimalWithHeader("QZSAVE 3 437faeff 65 and more"), "no error"},
        {"CR LF", minimalWithHeader("QZSAVE 3 437faeff 65\r"), "no error"},
        {"wrong checksum", minimalWithHeader("QZSAVE 3 437faefe 65"), "checksum mismatch (corrupt save)"},
        // The size test comes first, even though the checksum fits the stated body.
        {"byte appended", minimalWithHeader(kMinimalHeader) + " ", "body is 66 bytes, header says 65 (truncated?)"},
        {"truncated", minimalWithHeader(kMinimalHeader).substr(0, 80), "body is 59 bytes, header says 65 (truncated?)"},
    };
    for (const auto& c : cases) EXPECT_EQ(errorOfBytes(c.bytes), c.message) << c.what;
}

TEST(SaveFile, BodyErrorsKeepOrGainThePrefix) {
    // Headers by Python's zlib.crc32 and len.
    EXPECT_EQ(errorOfBytes("QZSAVE 3 088b50bf 5\n[1,2]"), "body is not a JSON object");
    const std::string syntax = errorOfBytes("QZSAVE 3 c5bfc8d3 8\n{\"unit\":");
    EXPECT_EQ(syntax.rfind("bad save data: ", 0), 0u) << syntax;
    EXPECT_NE(syntax.find("parse error"), std::string::npos) << syntax;
    // A body parser message passes unprefixed; a library error inside it is prefixed.
    const std::string noPlayer = R"({"unit":"a"})";
    EXPECT_EQ(errorOfBytes(saveFileBytes(R"({"unit":""})")), "empty unit");
    const std::string missing = errorOfBytes(saveFileBytes(noPlayer));
    EXPECT_EQ(missing.rfind("bad save data: ", 0), 0u) << missing;
    EXPECT_NE(missing.find("key 'player' not found"), std::string::npos) << missing;
}

TEST(SaveFile, VersionOneCheckpointBecomesAnObjectAndOldSnapshotsAreDropped) {
    const SaveRecord v1 = parseSaveBytes(
        "QZSAVE 1 77dc7c7b 107\n"
        R"({"unit":"pool","player":{"state":"idle","pos":[0,0,0],"yaw":0},"checkpoint":7,"checkpointSave":{"ticks":1}})");
    EXPECT_EQ(v1.checkpoint, (CheckpointRef{"pool", 7}));
    EXPECT_TRUE(v1.checkpointSave.is_null()); // would fail the snapshot check if kept

    const std::string noUnit =
        errorOfBytes("QZSAVE 1 ed50c29c 64\n"
                     R"({"player":{"state":"idle","pos":[0,0,0],"yaw":0},"checkpoint":7})");
    EXPECT_EQ(noUnit.rfind("bad save data: ", 0), 0u) << noUnit;
    EXPECT_NE(noUnit.find("key 'unit' not found"), std::string::npos) << noUnit;

    const SaveRecord v2 = parseSaveBytes(
        "QZSAVE 2 db7b42db 128\n"
        R"({"unit":"pool","player":{"state":"idle","pos":[0,0,0],"yaw":0},"checkpoint":{"unit":"l4_a","id":3},"checkpointSave":{"ticks":1}})");
    EXPECT_EQ(v2.checkpoint, (CheckpointRef{"l4_a", 3}));
    EXPECT_TRUE(v2.checkpointSave.is_null());

    // Version 3 keeps its snapshot and checks it.
    const std::string v3 = R"({"unit":"pool","player":{"state":"idle","pos":[0,0,0],"yaw":0},"checkpointSave":{"ticks":1}})";
    EXPECT_EQ(errorOfBytes(saveFileBytes(v3)), "bad checkpoint save");
}

TEST(SaveFile, NestingDeeperThanTheBoundIsRefusedBeforeAnyCopy) {
    const auto nested = [](int depth) {
        return R"({"unit":"a","player":{"state":"idle","pos":[0,0,0],"yaw":0},"script":{"x":)" +
               std::string(std::size_t(depth), '[') + std::string(std::size_t(depth), ']') + "}}";
    };
    // The body is level 1 and "script" level 2: 254 arrays inside make 256 levels.
    EXPECT_EQ(errorOfBytes(saveFileBytes(nested(254))), "no error");
    EXPECT_EQ(errorOfBytes(saveFileBytes(nested(255))), "bad save data: JSON nested deeper than 256 levels");
    // A million brackets: refused at the bound, no stack overflow.
    EXPECT_EQ(errorOfBytes(saveFileBytes(nested(1000000))), "bad save data: JSON nested deeper than 256 levels");
}

TEST(SaveFile, BackupIsReadWhenTheSlotIsNot) {
    testkit::TempDir dir;
    const std::filesystem::path slot = dir / "quick.qzsave";
    bool fromBackup = true;

    // Both missing: both messages.
    EXPECT_EQ(testkit::errorTextOf<SaveError>([&] { (void)readSaveWithBackup(slot, &fromBackup); }),
              "cannot open " + slot.string() + "; backup: cannot open " + slot.string() + ".bak");
    EXPECT_FALSE(fromBackup);

    // Missing slot, valid backup.
    test::writeSave(dir / "quick.qzsave.bak", kMinimalBody);
    EXPECT_EQ(readSaveWithBackup(slot, &fromBackup).unit, "l2_a");
    EXPECT_TRUE(fromBackup);

    // A damaged slot falls back too; a good slot is read itself.
    testkit::writeTextFile(slot, "QZSAVE 3 00000000 2\n{}");
    EXPECT_EQ(readSaveWithBackup(slot, &fromBackup).unit, "l2_a");
    EXPECT_TRUE(fromBackup);
    test::writeSave(slot, R"({"unit":"l3_b","player":{"state":"dead","pos":[0,0,0],"yaw":0}})");
    const SaveRecord own = readSaveWithBackup(slot, &fromBackup);
    EXPECT_EQ(own.unit, "l3_b");
    EXPECT_EQ(own.player.state, 19);
    EXPECT_FALSE(fromBackup);
    EXPECT_EQ(readSaveWithBackup(slot).unit, "l3_b"); // no flag given

    // Both damaged: the slot's message, then the backup's.
    testkit::writeTextFile(dir / "quick.qzsave.bak", "garbage");
    testkit::writeTextFile(slot, "QZSAVE 9 0 0\n");
    EXPECT_EQ(testkit::errorTextOf<SaveError>([&] { (void)readSaveWithBackup(slot); }),
              "unsupported save version 9; backup: no save header");
}

} // namespace
} // namespace qz::save
