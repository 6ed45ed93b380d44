// qz-sign's key store: keygen and pubkey, the files' modes, the refusals
// (an existing key, a dangling link, a git work tree) and the default key
// directory.
#include "SignTool.h"

#include "support/archive/Archive.h"

#include <gtest/gtest.h>

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

namespace qz::tools::sign {
namespace {

namespace fs = std::filesystem;
using test::modeOf;
using test::qzSign;
using test::readText;
using test::writeText;

TEST(KeyStore, KeygenWritesBothFilesWithTheirModes) {
    const testkit::TempDir dir;
    const fs::path keys = dir / "a" / "keys";
    // A restrictive umask does not change the modes.
    const mode_t old = ::umask(077);
    const auto result = qzSign({"keygen", "--dir", keys.string()});
    ::umask(old);
    ASSERT_EQ(result.exitCode, 0) << result.err;
    EXPECT_EQ(fs::file_size(keys / "release.key"), 64u);
    EXPECT_EQ(modeOf(keys / "release.key"), 0600u);
    EXPECT_EQ(fs::file_size(keys / "release.pub.hex"), 65u);
    EXPECT_EQ(modeOf(keys / "release.pub.hex"), 0644u);
    EXPECT_EQ(modeOf(keys), 0700u);
    EXPECT_EQ(result.out, readText(keys / "release.pub.hex"));
    EXPECT_EQ(result.err, "qz-sign: wrote " + (keys / "release.key").string() + " (secret) and release.pub.hex\n");
    // The secret never appears in the output.
    const std::string secret = readText(keys / "release.key");
    EXPECT_EQ(result.out.find(secret.substr(0, 8)), std::string::npos);

    const auto pub = qzSign({"pubkey", "--dir", keys.string()});
    EXPECT_EQ(pub.exitCode, 0);
    EXPECT_EQ(pub.out, readText(keys / "release.pub.hex"));
    EXPECT_EQ(pub.err, "");
}

TEST(KeyStore, ExistingKeyDirectoryGetsMode0700AndAnOldPublicFileIsReplaced) {
    const testkit::TempDir dir;
    fs::create_directories(dir / "keys");
    fs::permissions(dir / "keys", fs::perms(0755));
    writeText(dir / "keys" / "release.pub.hex", "old");
    ASSERT_EQ(qzSign({"keygen", "--dir", (dir / "keys").string()}).exitCode, 0);
    EXPECT_EQ(modeOf(dir / "keys"), 0700u);
    EXPECT_EQ(fs::file_size(dir / "keys" / "release.pub.hex"), 65u);
}

TEST(KeyStore, SecondKeygenRefusesAndChangesNothing) {
    const testkit::TempDir dir;
    const fs::path keys = dir / "keys";
    ASSERT_EQ(qzSign({"keygen", "--dir", keys.string()}).exitCode, 0);
    const std::string secret = readText(keys / "release.key");
    const std::string pub = readText(keys / "release.pub.hex");
    const auto again = qzSign({"keygen", "--dir", keys.string()});
    EXPECT_EQ(again.exitCode, 1);
    EXPECT_EQ(again.err, "qz-sign: " + (keys / "release.key").string() + " exists; not overwriting\n");
    EXPECT_EQ(readText(keys / "release.key"), secret);
    EXPECT_EQ(readText(keys / "release.pub.hex"), pub);
}

TEST(KeyStore, DanglingLinkInTheSecretsPlaceIsRefusedAndNeverWritten) {
    const testkit::TempDir dir;
    fs::create_directories(dir / "keys");
    fs::create_symlink(dir / "elsewhere" / "stolen", dir / "keys" / "release.key");
    fs::create_directories(dir / "elsewhere");
    const auto result = qzSign({"keygen", "--dir", (dir / "keys").string()});
    EXPECT_EQ(result.exitCode, 1);
    EXPECT_EQ(result.err, "qz-sign: " + (dir / "keys" / "release.key").string() + " exists; not overwriting\n");
    EXPECT_FALSE(fs::exists(dir / "elsewhere" / "stolen"));
}

TEST(KeyStore, PublicKeyAndSignatureFilesAreNotWrittenThroughLinks) {
    const testkit::TempDir dir;
    fs::create_directories(dir / "keys");
    fs::create_symlink(dir / "target", dir / "keys" / "release.pub.hex");
    const auto result = qzSign({"keygen", "--dir", (dir / "keys").string()});
    EXPECT_EQ(result.exitCode, 1);
    EXPECT_EQ(result.err, "qz-sign: cannot write " + (dir / "keys" / "release.pub.hex").string() +
                              ": Too many levels of symbolic links\n");
    EXPECT_FALSE(fs::exists(dir / "target"));
    // No secret key without its public half: keygen can run again once the link is gone.
    EXPECT_FALSE(fs::exists(fs::symlink_status(dir / "keys" / "release.key")));
    fs::remove(dir / "keys" / "release.pub.hex");
    EXPECT_EQ(qzSign({"keygen", "--dir", (dir / "keys").string()}).exitCode, 0);
}

TEST(KeyStore, WrongSizedSecretIsRefused) {
    const testkit::TempDir dir;
    for (const size_t size : {63u, 65u}) {
        writeText(dir / "keys" / "release.key", std::string(size, 'k'));
        const auto result = qzSign({"pubkey", "--dir", (dir / "keys").string()});
        EXPECT_EQ(result.exitCode, 1);
        EXPECT_EQ(result.err, "qz-sign: release.key has wrong size\n");
        EXPECT_EQ(result.out, "");
    }
    const auto missing = qzSign({"pubkey", "--dir", (dir / "none").string()});
    EXPECT_EQ(missing.err, "qz-sign: cannot read " + (dir / "none" / "release.key").string() + "\n");
}

TEST(KeyStore, KeyDirectoryInsideAGitWorkTreeIsRefused) {
    const testkit::TempDir dir;
    const fs::path tree = dir / "repo";
    fs::create_directories(tree);
    ASSERT_EQ(testkit::runProcess({"git", "init", "-q", tree.string()}).exitCode, 0);
    const fs::path top = fs::weakly_canonical(tree);
    struct Case {
        fs::path keyDir;
        fs::path reported;
    };
    fs::create_directories(dir / "linked" / "sub");
    writeText(dir / "linked" / ".git", "gitdir: /somewhere/else\n");
    fs::create_directories(dir / "self");
    fs::create_directories(dir / "self" / ".git");
    const Case cases[] = {
        {tree / "release" / "keys", top},
        {tree / "release" / ".." / "keys", top},
        {dir / "linked" / "sub" / "keys", fs::weakly_canonical(dir / "linked")},
        {dir / "self", fs::weakly_canonical(dir / "self")},
    };
    for (const Case& c : cases) {
        const auto result = qzSign({"keygen", "--dir", c.keyDir.string()});
        EXPECT_EQ(result.exitCode, 1) << c.keyDir;
        EXPECT_EQ(result.err, "qz-sign: refusing key directory inside git work tree " + c.reported.string() + "\n");
        EXPECT_FALSE(fs::exists(c.keyDir / "release.key")) << c.keyDir;
    }
    EXPECT_FALSE(fs::exists(tree / "release"));
}

TEST(KeyStore, DefaultKeyDirectoryTable) {
    const testkit::TempDir dir;
    const passwd* entry = ::getpwuid(::getuid());
    ASSERT_NE(entry, nullptr);
    const std::string databaseHome = entry->pw_dir;
    using Env = std::vector<testkit::EnvChange>;
    const std::vector<std::pair<Env, fs::path>> cases = {
        {{{"XDG_CONFIG_HOME", (dir / "xdg").string()}, {"HOME", (dir / "home").string()}}, dir / "xdg" / "quillmoor-signing"},
        {{{"XDG_CONFIG_HOME", "relative"}, {"HOME", (dir / "home").string()}}, dir / "home" / ".config" / "quillmoor-signing"},
        {{{"XDG_CONFIG_HOME", ""}, {"HOME", (dir / "home").string()}}, dir / "home" / ".config" / "quillmoor-signing"},
        {{{"XDG_CONFIG_HOME", std::nullopt}, {"HOME", std::nullopt}},
         fs::path(databaseHome) / ".config" / "quillmoor-signing"},
    };
    for (const auto& [env, keyDir] : cases) {
        // pubkey reads the key directory and writes nothing.
        const auto result = qzSign({"pubkey"}, env);
        EXPECT_EQ(result.exitCode, 1);
        EXPECT_EQ(result.err, "qz-sign: cannot read " + (keyDir / "release.key").string() + "\n");
    }
}

} // namespace
} // namespace qz::tools::sign
