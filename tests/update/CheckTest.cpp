// The signed update check over an in-memory release server: the switches,
// the signature over the exact bytes, the channel and the version rules.
#include "Release.h"

#include "support/archive/Archive.h"
#include "update/InstallRoot.h"
#include "update/Options.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace qz::update {
namespace {

namespace fs = std::filesystem;
using test::errorOf;

const std::string kBase = "https://releases.invalid/stable/";

/// Sets or unsets QZ_DISABLE_UPDATES for the life of the object.
struct DisableUpdates {
    explicit DisableUpdates(const char* value) {
        if (value) ::setenv("QZ_DISABLE_UPDATES", value, 1);
        else ::unsetenv("QZ_DISABLE_UPDATES");
    }
    ~DisableUpdates() { ::unsetenv("QZ_DISABLE_UPDATES"); }
};

struct CheckCase : ::testing::Test {
    testkit::TempDir root;
    test::KeyPair key = test::KeyPair::make();
    test::FakeServer server;
    std::vector<std::string> lines;
    Options options;

    void SetUp() override {
        ::unsetenv("QZ_DISABLE_UPDATES");
        options.installRoot = root.path();
        options.publicKey = key.publicKey;
        options.transport = server.transport();
        options.ownVersion = "0.47.0";
        options.log = [this](const std::string& line) { lines.push_back(line); };
    }

    test::Release release(const std::string& version, const std::string& minVersion = "") {
        test::Release r{version, {{"bin/qz-game", "game " + version, true}}};
        r.minVersion = minVersion;
        return r;
    }

    void offer(const test::Release& r) { options.manifestUrl = server.publish(r, kBase, key); }

    /// Marks `version` as installed in the root's "current".
    void install(const std::string& version) {
        test::writeText(root / "current" / ".qz-manifest.json", test::manifestText(release(version), kBase));
    }
};

TEST_F(CheckCase, SwitchedOffFetchesNothing) {
    options.enabled = false;
    options.transport = nullptr;
    options.manifestUrl = "ftp://nothing";
    EXPECT_EQ(check(options).state, 0);

    options.enabled = true;
    options.transport = server.transport();
    offer(release("1.0"));
    for (const char* value : {"1", "yes", "00"}) {
        const DisableUpdates env(value);
        const CheckResult result = check(options);
        EXPECT_EQ(result.state, 0) << value;
        EXPECT_EQ(result.version, "") << value;
    }
    EXPECT_TRUE(server.fetched.empty());
    for (const char* value : {"0", "", static_cast<const char*>(nullptr)}) {
        const DisableUpdates env(value);
        EXPECT_EQ(check(options).state, 2) << (value ? value : "unset");
    }
}

TEST_F(CheckCase, FirstInstallIsAvailableWhateverTheMinimum) {
    offer(release("1.4", "9.0"));
    const CheckResult result = check(options);
    EXPECT_EQ(result.state, 2);
    EXPECT_FALSE(result.installed);
    EXPECT_EQ(result.version, "1.4");
    EXPECT_EQ(result.channel, "stable");
    EXPECT_EQ(result.minVersion, "9.0");
    ASSERT_EQ(result.files.size(), 1u);
    EXPECT_EQ(result.files[0].url, kBase + "bin/qz-game");
    EXPECT_EQ(lines, std::vector<std::string>{"fetching " + options.manifestUrl});
    EXPECT_EQ(server.fetched, (std::vector<std::string>{kBase + "manifest.json", kBase + "manifest.json.sig"}));
}

TEST_F(CheckCase, VersionRulesTable) {
    struct Case {
        std::string installed;
        std::string offered;
        std::string minVersion;
        int state;           ///< -1: refused with `message`
        std::string message;
    };
    const Case cases[] = {
        {"1.4", "1.4.0", "", 1, ""},
        {"1.4", "1.4", "2.0", 1, ""},
        {"1.3", "1.4", "", 2, ""},
        {"1.3.5", "1.4", "1.3.5", 2, ""},
        {"1.5", "1.4", "", -1, "rollback refused: offered 1.4 is older than installed 1.5"},
        {"1.3", "1.4", "1.3.5", -1, "installed 1.3 is below min_version 1.3.5; reinstall manually"},
    };
    for (const Case& c : cases) {
        install(c.installed);
        offer(release(c.offered, c.minVersion));
        if (c.state < 0) {
            EXPECT_EQ(errorOf([&] { check(options); }), c.message);
            continue;
        }
        const CheckResult result = check(options);
        EXPECT_EQ(result.state, c.state) << c.installed << " -> " << c.offered;
        EXPECT_EQ(result.installed, c.installed);
    }
}

TEST_F(CheckCase, RunningFromAnAppImageComparesTheOwnVersion) {
    install("9.9");
    options.appImage = root / "Quillmoor-0.47.0-x86_64.AppImage";
    offer(release("0.47.0"));
    EXPECT_EQ(check(options).state, 1);
    offer(release("0.48.0"));
    const CheckResult result = check(options);
    EXPECT_EQ(result.state, 2);
    EXPECT_EQ(result.installed, "0.47.0");
}

TEST_F(CheckCase, SignatureRefusalsTable) {
    offer(release("1.0"));
    const std::string manifest = server.bodies[kBase + "manifest.json"];
    const std::string signature = server.bodies[kBase + "manifest.json.sig"];
    std::string respaced = manifest;
    respaced.insert(respaced.find('{') + 1, " ");
    std::string flipped = signature;
    flipped[5] ^= 0x20;
    const test::KeyPair other = test::KeyPair::make();
    struct Case {
        std::string name, manifest, signature, message;
    };
    const Case cases[] = {
        {"63 bytes", manifest, signature.substr(0, 63), "manifest signature verification failed"},
        {"65 bytes", manifest, signature + "x",
         kBase + "manifest.json.sig: Failed writing received data to disk/application"},
        {"other key", manifest, test::signatureOf(manifest, other), "manifest signature verification failed"},
        {"one more space", respaced, signature, "manifest signature verification failed"},
        {"changed signature", manifest, flipped, "manifest signature verification failed"},
    };
    for (const Case& c : cases) {
        server.bodies[kBase + "manifest.json"] = c.manifest;
        server.bodies[kBase + "manifest.json.sig"] = c.signature;
        EXPECT_EQ(errorOf([&] { check(options); }), c.message) << c.name;
    }
    server.bodies.erase(kBase + "manifest.json.sig");
    EXPECT_EQ(errorOf([&] { check(options); }), kBase + "manifest.json.sig: The requested URL returned error: 404");
}

TEST_F(CheckCase, FetchedBytesAreKeptWhenTheCheckFails) {
    test::Release beta = release("1.0");
    beta.channel = "beta";
    offer(beta);
    std::vector<char> manifest;
    std::vector<char> signature;
    EXPECT_EQ(errorOf([&] { checkSigned(options, manifest, signature); }),
              "manifest channel 'beta' != configured 'stable'");
    EXPECT_EQ(std::string(manifest.begin(), manifest.end()), server.bodies[kBase + "manifest.json"]);
    EXPECT_EQ(signature.size(), 64u);
}

TEST_F(CheckCase, AddressAndTransportAreCheckedBeforeAnyFetch) {
    options.manifestUrl = "http://releases.invalid/manifest.json";
    EXPECT_EQ(errorOf([&] { check(options); }), "not an https URL: 'http://releases.invalid/manifest.json'");
    EXPECT_TRUE(lines.empty());
    options.transport = nullptr;
    EXPECT_EQ(errorOf([&] { check(options); }), "no transport");
    EXPECT_TRUE(server.fetched.empty());
}

TEST_F(CheckCase, SignedButInvalidManifestFailsAfterTheSignature) {
    const std::string text = R"({"version": "1.0", "channel": "stable", "files": [{"path": "bigfile.000", "size": 1,
        "sha256": ")" + std::string(64, 'a') + R"(", "url": "https://r.invalid/b"}]})";
    options.manifestUrl = kBase + "manifest.json";
    server.bodies[options.manifestUrl] = text;
    server.bodies[options.manifestUrl + ".sig"] = test::signatureOf(text, key);
    EXPECT_EQ(errorOf([&] { check(options); }), "manifest: refusing game-data-like path 'bigfile.000'");
}

} // namespace
} // namespace qz::update
