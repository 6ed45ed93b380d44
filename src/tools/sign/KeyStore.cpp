#include "tools/sign/KeyStore.h"

#include "settings/XdgDirs.h"
#include "update/ReleaseKey.h"

#include <sodium.h>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <stdexcept>
#include <sys/stat.h>
#include <string>
#include <unistd.h>

namespace qz::tools::sign {
namespace {

namespace fs = std::filesystem;

constexpr const char* kSecretName = "release.key";
constexpr const char* kPublicName = "release.pub.hex";

/// The first directory from `keyDir` upwards that holds a ".git" entry.
std::optional<fs::path> gitWorkTreeOf(const fs::path& keyDir) {
    fs::path dir = fs::weakly_canonical(fs::absolute(keyDir));
    if (!dir.has_filename() && dir != dir.root_path()) dir = dir.parent_path();
    while (true) {
        if (fs::exists(dir / ".git")) return dir;
        if (dir == dir.root_path()) return std::nullopt;
        dir = dir.parent_path();
    }
}

bool writeAll(int fd, std::span<const unsigned char> bytes) {
    while (!bytes.empty()) {
        const ssize_t n = ::write(fd, bytes.data(), bytes.size());
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        bytes = bytes.subspan(size_t(n));
    }
    return true;
}

} // namespace

std::span<const unsigned char> bytesOf(std::string_view text) {
    return {reinterpret_cast<const unsigned char*>(text.data()), text.size()};
}

std::optional<fs::path> defaultKeyDirectory() {
    const fs::path config = app::xdgDir("XDG_CONFIG_HOME", ".config");
    if (config.empty()) return std::nullopt;
    return config / "quillmoor-signing";
}

void SecretKey::wipe() { sodium_memzero(bytes_.data(), bytes_.size()); }

void loadSecretKey(const fs::path& keyDir, SecretKey& key) {
    const fs::path path = keyDir / kSecretName;
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) throw std::runtime_error("cannot read " + path.string());
    // One byte more than a key, so that a longer file shows as one.
    unsigned char buffer[SecretKey::kBytes + 1];
    size_t length = 0;
    bool failed = false;
    while (length < sizeof buffer) {
        const ssize_t n = ::read(fd, buffer + length, sizeof buffer - length);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) failed = true;
        if (n <= 0) break;
        length += size_t(n);
    }
    ::close(fd);
    if (!failed && length == SecretKey::kBytes) std::memcpy(key.data(), buffer, SecretKey::kBytes);
    sodium_memzero(buffer, sizeof buffer);
    if (failed) throw std::runtime_error("cannot read " + path.string());
    if (length != SecretKey::kBytes) throw std::runtime_error("release.key has wrong size");
}

void writeFileWithMode(const fs::path& path, std::span<const unsigned char> bytes, unsigned mode, Existing existing) {
    const int flags = O_WRONLY | O_CREAT | O_NOFOLLOW | O_CLOEXEC | (existing == Existing::refuse ? O_EXCL : O_TRUNC);
    const int fd = ::open(path.c_str(), flags, mode);
    if (fd < 0) throw std::runtime_error("cannot write " + path.string() + ": " + std::strerror(errno));
    const bool ok = writeAll(fd, bytes) && ::fchmod(fd, mode_t(mode)) == 0 && ::fsync(fd) == 0;
    const int error = errno;
    if (::close(fd) != 0 || !ok) {
        if (existing == Existing::refuse) ::unlink(path.c_str());
        throw std::runtime_error("cannot write " + path.string() + ": " + std::strerror(ok ? errno : error));
    }
}

update::PublicKey publicKeyOf(const SecretKey& key) {
    update::PublicKey publicKey{};
    crypto_sign_ed25519_sk_to_pk(publicKey.data(), key.data());
    return publicKey;
}

void keygen(const fs::path& keyDir, std::ostream& out, std::ostream& err) {
    if (const std::optional<fs::path> top = gitWorkTreeOf(keyDir))
        throw std::runtime_error("refusing key directory inside git work tree " + top->string());
    const fs::path secretPath = keyDir / kSecretName;
    // Anything in its place counts, a dangling symbolic link included.
    if (fs::symlink_status(secretPath).type() != fs::file_type::not_found)
        throw std::runtime_error(secretPath.string() + " exists; not overwriting");
    fs::create_directories(keyDir);
    fs::permissions(keyDir, fs::perms::owner_all, fs::perm_options::replace);

    update::PublicKey publicKey{};
    SecretKey secret;
    crypto_sign_keypair(publicKey.data(), secret.data());
    writeFileWithMode(secretPath, std::span(secret.data(), secret.size()), 0600, Existing::refuse);
    secret.wipe();
    const std::string line = update::hexOf(publicKey) + "\n";
    writeFileWithMode(keyDir / kPublicName, bytesOf(line), 0644, Existing::replace);
    out << line;
    err << "qz-sign: wrote " << secretPath.string() << " (secret) and release.pub.hex\n";
}

void pubkey(const fs::path& keyDir, std::ostream& out) {
    SecretKey secret;
    loadSecretKey(keyDir, secret);
    const update::PublicKey publicKey = publicKeyOf(secret);
    secret.wipe();
    out << update::hexOf(publicKey) << "\n";
}

} // namespace qz::tools::sign
