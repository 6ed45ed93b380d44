#include "Release.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>
#include <sodium.h>

#include <fstream>
#include <sstream>
#include <sys/stat.h>

namespace qz::update::test {

namespace fs = std::filesystem;

KeyPair KeyPair::make() {
    if (sodium_init() < 0) throw std::runtime_error("sodium_init failed");
    KeyPair pair;
    crypto_sign_keypair(pair.publicKey.data(), pair.secretKey.data());
    return pair;
}

std::string pattern(size_t size, uint32_t seed) {
    std::string bytes(size, '\0');
    for (char& c : bytes) {
        seed = seed * 1664525u + 1013904223u;
        c = char(seed >> 24);
    }
    return bytes;
}

std::string sha256Hex(std::string_view bytes) {
    unsigned char hash[crypto_hash_sha256_BYTES];
    crypto_hash_sha256(hash, reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size());
    char hex[2 * crypto_hash_sha256_BYTES + 1];
    sodium_bin2hex(hex, sizeof hex, hash, sizeof hash);
    return hex;
}

std::string manifestText(const Release& release, const std::string& baseUrl) {
    nlohmann::json files = nlohmann::json::array();
    for (const ReleaseFile& file : release.files) {
        nlohmann::json record = {{"path", file.path},
                                 {"size", file.content.size()},
                                 {"sha256", sha256Hex(file.content)},
                                 {"url", baseUrl + file.path}};
        if (file.executable) record["executable"] = true;
        files.push_back(record);
    }
    const nlohmann::json manifest = {{"version", release.version}, {"channel", release.channel},
                                     {"min_version", release.minVersion}, {"changelog", release.changelog},
                                     {"files", files}};
    return manifest.dump(2) + "\n";
}

std::string signatureOf(std::string_view text, const KeyPair& key) {
    unsigned char signature[crypto_sign_BYTES];
    crypto_sign_detached(signature, nullptr, reinterpret_cast<const unsigned char*>(text.data()), text.size(),
                         key.secretKey.data());
    return std::string(reinterpret_cast<const char*>(signature), sizeof signature);
}

std::string FakeServer::publish(const Release& release, const std::string& baseUrl, const KeyPair& key) {
    for (const ReleaseFile& file : release.files) bodies[baseUrl + file.path] = file.content;
    const std::string text = manifestText(release, baseUrl);
    bodies[baseUrl + "manifest.json"] = text;
    bodies[baseUrl + "manifest.json.sig"] = signatureOf(text, key);
    return baseUrl + "manifest.json";
}

Transport FakeServer::transport() {
    return [this](const std::string& url, uint64_t offset, uint64_t cap, const Sink& sink) {
        fetched.push_back(url);
        offsets.push_back(offset);
        const auto it = bodies.find(url);
        if (it == bodies.end()) throw Error(url + ": The requested URL returned error: 404");
        if (offset != 0 && ignoreRanges) throw RangeUnsupported(url + ": server cannot resume at byte " + std::to_string(offset));
        const std::string& body = it->second;
        uint64_t count = offset;
        for (size_t at = size_t(offset); at < body.size(); at += pieceBytes) {
            const size_t n = std::min(pieceBytes, body.size() - at);
            if (count + n > cap) throw Error(url + ": Failed writing received data to disk/application");
            sink(std::span<const char>(body.data() + at, n));
            count += n;
        }
    };
}

void writeText(const fs::path& path, std::string_view content) {
    if (path.has_parent_path()) fs::create_directories(path.parent_path());
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(content.data(), std::streamsize(content.size()));
    if (!out) throw std::runtime_error("cannot write " + path.string());
}

std::string readText(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) throw std::runtime_error("cannot read " + path.string());
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

unsigned modeOf(const fs::path& path) {
    struct stat info {};
    if (::lstat(path.c_str(), &info) != 0) return 0;
    return unsigned(info.st_mode & 07777);
}

std::map<std::string, std::string> treeOf(const fs::path& dir) {
    std::map<std::string, std::string> tree;
    if (!fs::exists(dir)) return tree;
    for (const fs::directory_entry& entry : fs::recursive_directory_iterator(dir)) {
        const std::string relative = entry.path().lexically_relative(dir).generic_string();
        if (entry.is_symlink()) tree[relative] = "-> " + fs::read_symlink(entry.path()).string();
        else if (entry.is_directory()) tree[relative + "/"] = "";
        else tree[relative] = readText(entry.path());
    }
    return tree;
}

void expectRelease(const fs::path& releaseDir, const Release& release) {
    std::map<std::string, std::string> expected;
    for (const ReleaseFile& file : release.files) {
        expected[file.path] = file.content;
        EXPECT_EQ(modeOf(releaseDir / file.path), file.executable ? 0755u : 0644u) << file.path;
        for (fs::path parent = fs::path(file.path).parent_path(); !parent.empty(); parent = parent.parent_path())
            expected[parent.generic_string() + "/"] = "";
    }
    std::map<std::string, std::string> actual = treeOf(releaseDir);
    ASSERT_TRUE(actual.count(".qz-manifest.json")) << releaseDir;
    EXPECT_EQ(nlohmann::json::parse(actual[".qz-manifest.json"])["version"], release.version);
    EXPECT_EQ(actual[".qz-manifest.json.sig"].size(), 64u);
    EXPECT_EQ(modeOf(releaseDir / ".qz-manifest.json"), 0644u);
    actual.erase(".qz-manifest.json");
    actual.erase(".qz-manifest.json.sig");
    EXPECT_EQ(actual, expected) << releaseDir;
}

} // namespace qz::update::test
