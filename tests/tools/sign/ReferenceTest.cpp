// Ed25519 both ways against independent implementations: the openssl
// command (pkeyutl -rawin) and python3-cryptography.
#include "SignTool.h"

#include "support/archive/Archive.h"

#include <gtest/gtest.h>

namespace qz::tools::sign {
namespace {

namespace fs = std::filesystem;
using test::outputOf;
using test::qzSign;
using test::readText;
using test::writeText;

struct ReferenceCase : ::testing::Test {
    testkit::TempDir dir;
    fs::path manifest = dir / "manifest.json";

    void SetUp() override {
        writeText(dir / "release" / "bin" / "qz-game", "game");
        const auto made = qzSign({"manifest", "--version", "2.1", "--base-url", "https://r.invalid", (dir / "release").string()});
        ASSERT_EQ(made.exitCode, 0) << made.err;
        writeText(manifest, made.out);
    }
};

TEST_F(ReferenceCase, OpensslKeySignsTheSameBytesAsOpensslAndEachVerifiesTheOther) {
    const fs::path pem = dir / "key.pem";
    outputOf({"openssl", "genpkey", "-algorithm", "ed25519", "-out", pem.string()});
    outputOf({"openssl", "pkey", "-in", pem.string(), "-pubout", "-out", (dir / "pub.pem").string()});
    const std::string hex = test::releaseKeyFromPem(pem, dir / "keys");
    EXPECT_EQ(qzSign({"pubkey", "--dir", (dir / "keys").string()}).out, hex + "\n");

    ASSERT_EQ(qzSign({"sign", "--dir", (dir / "keys").string(), manifest.string()}).exitCode, 0);
    const std::string ours = readText(manifest.string() + ".sig");
    const std::string theirs =
        outputOf({"openssl", "pkeyutl", "-sign", "-rawin", "-inkey", pem.string(), "-in", manifest.string()});
    EXPECT_EQ(ours, theirs);
    const testkit::ProcessResult check = testkit::runProcess(
        {"openssl", "pkeyutl", "-verify", "-rawin", "-pubin", "-inkey", (dir / "pub.pem").string(), "-in",
         manifest.string(), "-sigfile", (manifest.string() + ".sig")});
    EXPECT_EQ(check.exitCode, 0) << check.out << check.err;

    writeText(dir / "openssl.sig", theirs);
    EXPECT_EQ(qzSign({"verify", "--pubkey", hex, manifest.string(), (dir / "openssl.sig").string()}).exitCode, 0);
}

TEST_F(ReferenceCase, PythonCryptographyAndQzSignVerifyEachOther) {
    ASSERT_EQ(qzSign({"keygen", "--dir", (dir / "keys").string()}).exitCode, 0);
    ASSERT_EQ(qzSign({"sign", "--dir", (dir / "keys").string(), manifest.string()}).exitCode, 0);
    const std::string script = R"(
import sys
from cryptography.hazmat.primitives.asymmetric.ed25519 import Ed25519PrivateKey, Ed25519PublicKey
from cryptography.hazmat.primitives import serialization
keys, manifest, out = sys.argv[1], sys.argv[2], sys.argv[3]
secret = open(keys + "/release.key", "rb").read()
public = bytes.fromhex(open(keys + "/release.pub.hex").read().strip())
data = open(manifest, "rb").read()
# Our signature verifies under the public key; the seed gives that key.
Ed25519PublicKey.from_public_bytes(public).verify(open(manifest + ".sig", "rb").read(), data)
private = Ed25519PrivateKey.from_private_bytes(secret[:32])
raw = private.public_key().public_bytes(serialization.Encoding.Raw, serialization.PublicFormat.Raw)
assert raw == public == secret[32:], "public key mismatch"
# A fresh key of Python's own signs for qz-sign to check.
other = Ed25519PrivateKey.generate()
open(out + ".sig", "wb").write(other.sign(data))
open(out + ".pub.hex", "w").write(other.public_key().public_bytes(serialization.Encoding.Raw, serialization.PublicFormat.Raw).hex())
print("ok")
)";
    EXPECT_EQ(outputOf({"python3", "-c", script, (dir / "keys").string(), manifest.string(), (dir / "python").string()}), "ok\n");
    const std::string pythonKey = readText(dir / "python.pub.hex");
    EXPECT_EQ(qzSign({"verify", "--pubkey", pythonKey, manifest.string(), (dir / "python.sig").string()}).out,
              "OK: version 2.1, channel stable, 1 files\n");
    EXPECT_EQ(qzSign({"verify", "--pubkey", pythonKey, manifest.string()}).exitCode, 1); // our own signature, another key
}

} // namespace
} // namespace qz::tools::sign
