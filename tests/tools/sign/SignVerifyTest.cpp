// qz-sign sign and verify: the signature file, the refusals of changed or
// cut signatures, the key choice, the limits shared with the updater, and
// the build with a compiled-in release key.
#include "SignTool.h"

#include "support/archive/Archive.h"

#include <gtest/gtest.h>

namespace qz::tools::sign {
namespace {

namespace fs = std::filesystem;
using test::modeOf;
using test::qzSign;
using test::readText;
using test::writeText;

const std::string kWarning = "qz-sign: WARNING: this key is not the release key compiled into this build\n";

struct SignCase : ::testing::Test {
    testkit::TempDir dir;
    fs::path keys = dir / "keys";
    fs::path manifest = dir / "dist" / "manifest.json";
    std::string pub;

    void SetUp() override {
        ASSERT_EQ(qzSign({"keygen", "--dir", keys.string()}).exitCode, 0);
        pub = readText(keys / "release.pub.hex");
        writeText(dir / "release" / "bin" / "qz-game", "game");
        const auto made = qzSign({"manifest", "--version", "1.0", "--base-url", "https://r.invalid/", (dir / "release").string()});
        ASSERT_EQ(made.exitCode, 0) << made.err;
        writeText(manifest, made.out);
    }

    testkit::ProcessResult verify(const std::vector<std::string>& extra = {}) {
        std::vector<std::string> args = {"verify", "--pubkey", pub, manifest.string()};
        args.insert(args.end(), extra.begin(), extra.end());
        return qzSign(args);
    }
};

TEST_F(SignCase, SignWritesSixtyFourBytesThatVerify) {
    const auto signedIt = qzSign({"sign", manifest.string(), "--dir", keys.string()});
    ASSERT_EQ(signedIt.exitCode, 0) << signedIt.err;
    EXPECT_EQ(signedIt.err, "qz-sign: wrote " + manifest.string() + ".sig (key " + pub.substr(0, 64) + ")\n" + kWarning);
    EXPECT_EQ(signedIt.out, "");
    const fs::path sig = manifest.string() + ".sig";
    EXPECT_EQ(fs::file_size(sig), 64u);
    EXPECT_EQ(modeOf(sig), 0644u);
    const auto ok = verify();
    EXPECT_EQ(ok.exitCode, 0) << ok.err;
    EXPECT_EQ(ok.out, "OK: version 1.0, channel stable, 1 files\n");
    // Deterministic: the same key signs the same bytes alike.
    const std::string first = readText(sig);
    ASSERT_EQ(qzSign({"sign", "--dir", keys.string(), manifest.string()}).exitCode, 0);
    EXPECT_EQ(readText(sig), first);
}

TEST_F(SignCase, VerifyRefusalsTable) {
    ASSERT_EQ(qzSign({"sign", "--dir", keys.string(), manifest.string()}).exitCode, 0);
    const std::string text = readText(manifest);
    const std::string sig = readText(manifest.string() + ".sig");
    std::string changed = text;
    changed[changed.size() - 2] = ' ';
    struct Case {
        std::string name, manifest, signature;
    };
    const Case cases[] = {
        {"changed byte", changed, sig},
        {"63 bytes", text, sig.substr(0, 63)},
        {"65 bytes", text, sig + "x"},
    };
    for (const Case& c : cases) {
        writeText(manifest, c.manifest);
        writeText(manifest.string() + ".sig", c.signature);
        const auto result = verify();
        EXPECT_EQ(result.exitCode, 1) << c.name;
        EXPECT_EQ(result.err, "qz-sign: manifest signature verification failed\n") << c.name;
        EXPECT_EQ(result.out, "");
    }
    // A second positional argument is the signature; the default is not read.
    writeText(manifest, text);
    writeText(dir / "elsewhere.sig", sig);
    EXPECT_EQ(verify({(dir / "elsewhere.sig").string()}).exitCode, 0);
    fs::remove(dir / "elsewhere.sig");
    EXPECT_EQ(verify({(dir / "elsewhere.sig").string()}).err, "qz-sign: cannot read " + (dir / "elsewhere.sig").string() + "\n");
}

TEST_F(SignCase, KeyChoice) {
    ASSERT_EQ(qzSign({"sign", "--dir", keys.string(), manifest.string()}).exitCode, 0);
    std::string upper = pub;
    for (char& c : upper) c = char(std::toupper(static_cast<unsigned char>(c)));
    const std::string noKey = "qz-sign: no public key (none compiled in and no valid --pubkey)\n";
    EXPECT_EQ(qzSign({"verify", manifest.string()}).err, noKey);
    EXPECT_EQ(qzSign({"verify", "--pubkey", upper, manifest.string()}).err, noKey);
    EXPECT_EQ(test::qzSignWithKey({"verify", "--pubkey", upper, manifest.string()}).err, noKey);
    EXPECT_EQ(qzSign({"verify", "--pubkey", pub, manifest.string()}).exitCode, 0); // with its line feed
    EXPECT_EQ(qzSign({"verify", "--pubkey", pub.substr(0, 64), manifest.string()}).exitCode, 0);
}

TEST_F(SignCase, SignChecksTheManifestBeforeReadingAnyKey) {
    writeText(manifest, R"({"version": "1.0", "channel": "", "files": []})");
    const auto result = qzSign({"sign", "--dir", (dir / "no-keys-here").string(), manifest.string()});
    EXPECT_EQ(result.exitCode, 1);
    EXPECT_EQ(result.err, "qz-sign: manifest: empty channel\n");
    EXPECT_FALSE(fs::exists(manifest.string() + ".sig"));
}

TEST_F(SignCase, SizeLimitSharedWithTheUpdater) {
    std::string text = readText(manifest);
    text.append(1048577 - text.size(), ' ');
    writeText(manifest, text);
    writeText(manifest.string() + ".sig", "not even a signature");
    const auto verified = verify();
    EXPECT_EQ(verified.exitCode, 1);
    EXPECT_EQ(verified.err, "qz-sign: manifest too large\n");
    const auto signedIt = qzSign({"sign", "--dir", keys.string(), manifest.string()});
    EXPECT_EQ(signedIt.exitCode, 1);
    EXPECT_EQ(signedIt.err, "qz-sign: manifest too large\n");
    EXPECT_EQ(readText(manifest.string() + ".sig"), "not even a signature");
}

TEST_F(SignCase, SignatureIsNotWrittenThroughALink) {
    fs::create_symlink(dir / "target", manifest.string() + ".sig");
    const auto result = qzSign({"sign", "--dir", keys.string(), manifest.string()});
    EXPECT_EQ(result.exitCode, 1);
    EXPECT_EQ(result.err, "qz-sign: cannot write " + manifest.string() + ".sig: Too many levels of symbolic links\n");
    EXPECT_FALSE(fs::exists(dir / "target"));
}

TEST_F(SignCase, BuildWithTheReleaseKeyCompiledIn) {
    const fs::path releaseKeys = dir / "release-keys";
    const std::string compiled = test::releaseKeyFromPem(QZ_TEST_RELEASE_KEY_PEM, releaseKeys);
    const auto signedIt = test::qzSignWithKey({"sign", "--dir", releaseKeys.string(), manifest.string()});
    ASSERT_EQ(signedIt.exitCode, 0) << signedIt.err;
    EXPECT_EQ(signedIt.err, "qz-sign: wrote " + manifest.string() + ".sig (key " + compiled + ")\n"); // no warning
    const auto verified = test::qzSignWithKey({"verify", manifest.string()});
    EXPECT_EQ(verified.exitCode, 0) << verified.err;
    EXPECT_EQ(verified.out, "OK: version 1.0, channel stable, 1 files\n");
    // Another key signs with the warning, and the compiled-in key refuses it.
    const auto other = test::qzSignWithKey({"sign", "--dir", keys.string(), manifest.string()});
    EXPECT_EQ(other.exitCode, 0);
    EXPECT_TRUE(other.err.ends_with(kWarning)) << other.err;
    EXPECT_EQ(test::qzSignWithKey({"verify", manifest.string()}).err, "qz-sign: manifest signature verification failed\n");
}

} // namespace
} // namespace qz::tools::sign
