// The whole update path over the loopback HTTPS server: every refusal of a
// fetched release leaves the install root as it was; and a release made by
// qz-sign (keygen, manifest, sign, verify) installs into an install root and
// over a plain file posing as the AppImage, also through a link.
#include "Release.h"

#include "support/archive/Archive.h"
#include "support/install/HttpsServer.h"
#include "support/process/InstallProcess.h"
#include "update/AppImage.h"
#include "update/InstallRoot.h"
#include "update/ReleaseKey.h"
#include "update/testing/TestHooks.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <memory>

namespace qz::update {
namespace {

namespace fs = std::filesystem;
using test::errorOf;
using test::readText;
using test::treeOf;
using test::writeText;

class EndToEnd : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        dir_ = std::make_unique<testkit::TempDir>();
        server_ = std::make_unique<testkit::HttpsServer>(*dir_ / "www", testkit::makeTlsFiles(*dir_ / "tls"));
    }
    static void TearDownTestSuite() {
        server_.reset();
        dir_.reset();
    }

    static fs::path www() { return *dir_ / "www"; }
    static std::string baseOf(const std::string& name) { return server_->url("files/" + name + "/"); }

    Options optionsFor(const fs::path& root, const PublicKey& key) const {
        Options options;
        options.installRoot = root;
        options.publicKey = key;
        options.transport = testing::httpsFetch({server_->tls().caCert, 10, 10});
        options.ownVersion = "1.0";
        return options;
    }

    static inline std::unique_ptr<testkit::TempDir> dir_;
    static inline std::unique_ptr<testkit::HttpsServer> server_;
};

test::Release releaseOf(const std::string& version) {
    return {version, {{"bin/qz-game", "game " + version, true}, {"share/readme.txt", "readme " + version}}};
}

/// Publishes `files` (path, content) and a manifest `text` signed as
/// `signature` under www/<name>/.
void publish(const fs::path& www, const std::string& name, const std::vector<test::ReleaseFile>& files,
             const std::string& text, const std::optional<std::string>& signature) {
    for (const auto& file : files) writeText(www / name / file.path, file.content);
    writeText(www / name / "manifest.json", text);
    if (signature) writeText(www / name / "manifest.json.sig", *signature);
}

/// A manifest with one file record `record` (members as given).
std::string oneFileManifest(const nlohmann::json& record, const std::string& version = "2.0") {
    return nlohmann::json{{"version", version}, {"channel", "stable"}, {"files", {record}}}.dump(2);
}

TEST_F(EndToEnd, RefusalsOfAFetchedReleaseLeaveTheRootUnchanged) {
    const test::KeyPair key = test::KeyPair::make();
    const test::KeyPair otherKey = test::KeyPair::make();
    const fs::path root = *dir_ / "refusals-root";
    {
        // 1.0 installed from the same server.
        const std::string text = test::manifestText(releaseOf("1.0"), baseOf("v1"));
        publish(www(), "v1", releaseOf("1.0").files, text, test::signatureOf(text, key));
        Options options = optionsFor(root, key.publicKey);
        options.manifestUrl = baseOf("v1") + "manifest.json";
        ASSERT_EQ(installUpdate(options).state, 3);
    }
    const test::Release v2 = releaseOf("2.0");
    struct Case {
        std::string name;
        std::string text;                        ///< the manifest as published
        std::optional<std::string> signature;    ///< none: no signature file (404)
        std::vector<test::ReleaseFile> files;    ///< as published
        std::string message;                     ///< the error; empty: state 1, nothing installed
    };
    std::vector<Case> cases;
    const auto signedCase = [&](std::string name, const test::Release& release, std::vector<test::ReleaseFile> files,
                                std::string message) {
        const std::string text = test::manifestText(release, baseOf(name));
        cases.push_back({name, text, test::signatureOf(text, key), std::move(files), std::move(message)});
    };
    const auto signedText = [&](std::string name, std::string text, std::string message) {
        cases.push_back({name, text, test::signatureOf(text, key), {}, std::move(message)});
    };
    {
        const std::string text = test::manifestText(v2, baseOf("no-signature"));
        cases.push_back({"no-signature", text, std::nullopt, v2.files,
                         baseOf("no-signature") + "manifest.json.sig: The requested URL returned error: 404"});
        const std::string sig = test::signatureOf(text, key);
        cases.push_back({"short-signature", text, sig.substr(0, 63), v2.files, "manifest signature verification failed"});
        const std::string long65 = baseOf("long-signature") + "manifest.json.sig: ";
        cases.push_back({"long-signature", text, sig + "x", v2.files, long65});
        cases.push_back({"other-key", text, test::signatureOf(text, otherKey), v2.files, "manifest signature verification failed"});
        std::string changed = text;
        changed[changed.find("2.0")] = '3';
        cases.push_back({"changed-byte", changed, sig, v2.files, "manifest signature verification failed"});
    }
    test::Release beta = v2;
    beta.channel = "beta";
    signedCase("other-channel", beta, v2.files, "manifest channel 'beta' != configured 'stable'");
    signedCase("same-version", releaseOf("1.0"), releaseOf("1.0").files, "");
    signedCase("older", releaseOf("0.9"), releaseOf("0.9").files, "rollback refused: offered 0.9 is older than installed 1.0");
    test::Release needsNewer = v2;
    needsNewer.minVersion = "1.5";
    signedCase("below-minimum", needsNewer, v2.files, "installed 1.0 is below min_version 1.5; reinstall manually");
    signedCase("wrong-digest", v2, {v2.files[0], {"share/readme.txt", "readme 2.X"}}, "share/readme.txt: sha256 mismatch");
    signedCase("short-file", v2, {v2.files[0], {"share/readme.txt", "readme"}}, "share/readme.txt: size mismatch (6 != 10)");
    signedCase("long-file", v2, {v2.files[0], {"share/readme.txt", "readme 2.0 and more"}},
               baseOf("long-file") + "share/readme.txt: ");
    const std::string digest(64, 'a');
    for (const auto& [name, path, message] : std::vector<std::tuple<std::string, std::string, std::string>>{
             {"dot-dot", "bin/../../x", "manifest: bad path 'bin/../../x'"},
             {"absolute", "/usr/bin/x", "manifest: bad path '/usr/bin/x'"},
             {"backslash", "bin\\x", "manifest: bad path 'bin\\x'"},
             {"reserved", ".qz-manifest.json", "manifest: reserved path '.qz-manifest.json'"},
             {"game-data", "pc-w/patch.000", "manifest: refusing game-data-like path 'pc-w/patch.000'"},
         }) {
        signedText(name,
                   oneFileManifest({{"path", path}, {"size", 1}, {"sha256", digest}, {"url", baseOf(name) + "x"}}),
                   message);
    }
    signedText("plain-http", oneFileManifest({{"path", "x"}, {"size", 1}, {"sha256", digest}, {"url", "http://127.0.0.1/x"}}),
               "not an https URL: 'http://127.0.0.1/x'");

    const auto before = treeOf(root);
    for (const Case& c : cases) {
        publish(www(), c.name, c.files, c.text, c.signature);
        Options options = optionsFor(root, key.publicKey);
        options.manifestUrl = baseOf(c.name) + "manifest.json";
        if (c.message.empty()) {
            EXPECT_EQ(installUpdate(options).state, 1) << c.name;
        } else {
            const std::string error = errorOf([&] { installUpdate(options); });
            if (c.message.ends_with(": ")) EXPECT_TRUE(error.starts_with(c.message)) << c.name << ": " << error;
            else EXPECT_EQ(error, c.message) << c.name;
        }
        // Downloads in progress may stay in .partial; nothing else changes.
        auto after = treeOf(root);
        std::erase_if(after, [](const auto& item) { return item.first.starts_with(".partial/"); });
        EXPECT_EQ(after, before) << c.name;
    }
}

/// Runs qz-sign with `args`; expects exit code 0 and returns its standard output.
std::string qzSign(const std::vector<std::string>& args) {
    std::vector<std::string> argv = {QZ_SIGN_EXE};
    argv.insert(argv.end(), args.begin(), args.end());
    const testkit::ProcessResult result = testkit::runProcess(argv);
    EXPECT_EQ(result.exitCode, 0) << result.err;
    return result.out;
}

TEST_F(EndToEnd, ReleaseMadeWithQzSignInstallsIntoARootAndOverAnAppImage) {
    const fs::path keys = *dir_ / "keys";
    qzSign({"keygen", "--dir", keys.string()});
    const std::optional<PublicKey> key = parseHexKey(readText(keys / "release.pub.hex"));
    ASSERT_TRUE(key);

    // A release for the install root and one for AppImages.
    const fs::path release = www() / "pipeline" / "release";
    writeText(release / "bin" / "qz-game", "#!/bin/sh\necho game\n");
    fs::permissions(release / "bin" / "qz-game", fs::perms(0755));
    writeText(release / "share" / "quillmoor" / "notes-é.txt", "notes\n");
    writeText(release / "Quillmoor-2.0-x86_64.AppImage", "AppImage 2.0");
    fs::permissions(release / "Quillmoor-2.0-x86_64.AppImage", fs::perms(0755));
    const fs::path manifest = www() / "pipeline" / "manifest.json";
    writeText(manifest, qzSign({"manifest", "--version", "2.0", "--base-url", server_->url("files/pipeline/release"),
                                release.string()}));
    qzSign({"sign", "--dir", keys.string(), manifest.string()});
    EXPECT_EQ(qzSign({"verify", "--pubkey", readText(keys / "release.pub.hex"), manifest.string()}),
              "OK: version 2.0, channel stable, 3 files\n");

    const fs::path root = *dir_ / "pipeline-root";
    Options options = optionsFor(root, *key);
    options.manifestUrl = server_->url("files/pipeline/manifest.json");
    EXPECT_EQ(installUpdate(options).state, 3);
    EXPECT_EQ(readText(root / "current" / "bin" / "qz-game"), "#!/bin/sh\necho game\n");
    EXPECT_EQ(test::modeOf(root / "current" / "bin" / "qz-game"), 0755u);
    EXPECT_EQ(readText(root / "current" / "share" / "quillmoor" / "notes-é.txt"), "notes\n");
    EXPECT_EQ(readText(root / "current" / ".qz-manifest.json"), readText(manifest));
    EXPECT_EQ(installedVersion(root), "2.0");
    EXPECT_EQ(installUpdate(options).state, 1);

    for (const bool viaLink : {false, true}) {
        const fs::path bin = *dir_ / (viaLink ? "appimage-link" : "appimage-file");
        const fs::path running = bin / "Quillmoor-1.0-x86_64.AppImage";
        writeText(running, "plain file posing as the AppImage");
        options.appImage = running;
        if (viaLink) {
            options.appImage = bin / "quillmoor";
            fs::create_symlink(running, options.appImage);
        }
        const CheckResult result = installUpdate(options);
        EXPECT_EQ(result.state, 3);
        EXPECT_EQ(result.appImagePath, viaLink ? options.appImage : bin / "Quillmoor-2.0-x86_64.AppImage");
        EXPECT_EQ(readText(result.appImagePath), "AppImage 2.0");
        EXPECT_EQ(readText(bin / "Quillmoor-1.0-x86_64.AppImage.bak"), "plain file posing as the AppImage");
        EXPECT_FALSE(fs::exists(running));
    }
}

} // namespace
} // namespace qz::update
