#include "importer/GameExe.h"

#include "support/archive/Archive.h"
#include "support/process/InstallProcess.h"
#include "support/install/PeImage.h"

#include <gtest/gtest.h>

#include <string>

namespace qz::importer {
namespace {

/// SHA-256 of a file by coreutils' sha256sum, the independent reference.
std::string sha256Reference(const std::filesystem::path& file) {
    const testkit::ProcessResult r = testkit::runProcess({"sha256sum", file.string()});
    EXPECT_EQ(r.exitCode, 0) << r.err;
    return r.out.substr(0, 64);
}

TEST(GameExe, KnownBuildLookup) {
    EXPECT_TRUE(kKnownBuilds.empty()); // no digest of a real build has been taken
    const std::string digest(64, 'a');
    const KnownBuild table[] = {{digest, "Store 1234567890 (build 12345678901234567)"}};
    EXPECT_EQ(buildLabel(digest, table), "Store 1234567890 (build 12345678901234567)");
    EXPECT_EQ(buildLabel(std::string(64, 'b'), table), "unknown");
    EXPECT_EQ(buildLabel(std::string(64, 'A'), table), "unknown"); // byte for byte
    EXPECT_EQ(buildLabel(digest), "unknown");
    const std::string shortDigest(10, 'a');
    const KnownBuild shortTable[] = {{shortDigest, "short"}};
    EXPECT_EQ(buildLabel(shortDigest, shortTable), "unknown"); // only full digests match
}

TEST(GameExe, MachineNames) {
    EXPECT_EQ(machineName(0x014C), "i386");
    EXPECT_EQ(machineName(0x01C0), "arm");
    EXPECT_EQ(machineName(0x8664), "amd64");
    EXPECT_EQ(machineName(0xAA64), "arm64");
    EXPECT_EQ(machineName(0x01C4), "0x000001c4");
    EXPECT_EQ(machineName(0), "0x00000000");
}

TEST(GameExe, MissingOrOtherCase) {
    testkit::TempDir dir;
    GameExe exe = identifyGameExe(dir.path());
    EXPECT_EQ(exe.object, (nlohmann::json{{"error", "crd.exe missing"}, {"path", "crd.exe"}}));
    EXPECT_TRUE(exe.bytes.empty());
    testkit::writeFile(dir / "CRD.EXE", testkit::readFile(std::filesystem::path(QZ_PE_DIR) / "app64.exe"));
    EXPECT_EQ(identifyGameExe(dir.path()).object["error"], "crd.exe missing");
}

TEST(GameExe, NotAPeImage) {
    testkit::TempDir dir;
    testkit::writeFile(dir / "crd.exe", {'M', 'Z', 1, 2, 3, 4, 5, 6, 7, 8});
    const GameExe exe = identifyGameExe(dir.path());
    EXPECT_EQ(exe.object, (nlohmann::json{{"build", "unknown"},
                                          {"error", "not a PE image"},
                                          {"path", "crd.exe"},
                                          {"sha256", sha256Reference(dir / "crd.exe")},
                                          {"size", 10}}));
    EXPECT_EQ(exe.bytes.size(), 10u);
}

TEST(GameExe, RealExecutable) {
    testkit::TempDir dir;
    const std::vector<uint8_t> bytes = testkit::readFile(std::filesystem::path(QZ_PE_DIR) / "app32.exe");
    testkit::writeFile(dir / "crd.exe", bytes);
    const GameExe exe = identifyGameExe(dir.path());
    EXPECT_EQ(exe.bytes, bytes);
    EXPECT_EQ(exe.object["sha256"], sha256Reference(dir / "crd.exe"));
    EXPECT_EQ(exe.object["size"], bytes.size());
    EXPECT_EQ(exe.object["build"], "unknown");
    EXPECT_FALSE(exe.object.contains("error"));
    EXPECT_EQ(exe.object["pe"], (nlohmann::json{{"machine", "i386"},
                                                {"timestamp", 1234567890},
                                                {"timestamp_utc", "2009-02-13T23:31:30Z"}}));
    EXPECT_EQ(exe.object["version_resource"], (nlohmann::json{{"CompanyName", "Quillmoor Test Works"},
                                                              {"FileDescription", "Scanner test image"},
                                                              {"FileVersion", "1.2.3.4"},
                                                              {"OriginalFilename", "crd.exe"},
                                                              {"ProductVersion", "5.6.7.8"},
                                                              {"fixed_file_version", "1.2.3.4"},
                                                              {"fixed_product_version", "5.6.7.8"}}));

    // A build table row with this digest names the build.
    const std::string digest = exe.object["sha256"];
    const KnownBuild table[] = {{digest, "label"}};
    EXPECT_EQ(identifyGameExe(dir.path(), table).object["build"], "label");
}

TEST(GameExe, VersionResourceVariants) {
    testkit::TempDir dir;
    // No version resource: "pe" but a null "version_resource".
    testkit::writeFile(dir / "crd.exe", testkit::writePeImage({.machine = 0x01C4, .timeStamp = 86400}));
    GameExe exe = identifyGameExe(dir.path());
    EXPECT_EQ(exe.object["pe"]["machine"], "0x000001c4");
    EXPECT_EQ(exe.object["pe"]["timestamp_utc"], "1970-01-02T00:00:00Z");
    ASSERT_TRUE(exe.object.contains("version_resource"));
    EXPECT_TRUE(exe.object["version_resource"].is_null());

    // Repeated keys: the later value wins, also over a fixed member.
    testkit::PeImageSpec spec;
    spec.versionResource = testkit::writeVersionNode(testkit::versionInfo(
        testkit::fixedFileInfo(0x00010000, 0, 0x00020000, 0),
        {{"Comments", "first"}, {"Comments", "second"}, {"fixed_file_version", "from strings"}}));
    testkit::writeFile(dir / "crd.exe", testkit::writePeImage(spec));
    exe = identifyGameExe(dir.path());
    EXPECT_EQ(exe.object["version_resource"], (nlohmann::json{{"Comments", "second"},
                                                              {"fixed_file_version", "from strings"},
                                                              {"fixed_product_version", "2.0.0.0"}}));
}

} // namespace
} // namespace qz::importer
