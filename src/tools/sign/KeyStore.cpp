#include "tools/sign/KeyStore.h"

#include "settings/XdgDirs.h"
#include "update/CrashPoint.h"
#include "update/DurableFile.h"
#include "update/ReleaseKey.h"

#include <sodium.h>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <stdexcept>
#include <string>
#include <sys/file.h>
#include <sys/stat.h>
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

/// Refuses a secret key file in place: anything counts, a dangling symbolic
/// link included.
void refuseExistingSecret(const fs::path& secretPath) {
    if (fs::symlink_status(secretPath).type() != fs::file_type::not_found)
        throw std::runtime_error(secretPath.string() + " exists; not overwriting");
}

/// Refuses a key file that is a symbolic link: its place is replaced by a
/// rename, which would drop the link, and writing through it would write
/// wherever it points.
void refuseLink(const fs::path& path) {
    if (fs::is_symlink(fs::symlink_status(path)))
        throw std::runtime_error("cannot write " + path.string() + ": " + std::strerror(ELOOP));
}

/// The name a key file is written under before it is renamed into place.
fs::path temporaryPathOf(fs::path path) {
    path += ".tmp";
    return path;
}

/// Writes `bytes` to `path` as a new file of mode `mode`, replacing what a
/// killed run left under that name.
void writeFreshFile(const fs::path& path, std::span<const unsigned char> bytes, unsigned mode) {
    if (::unlink(path.c_str()) != 0 && errno != ENOENT)
        throw std::runtime_error("cannot write " + path.string() + ": " + std::strerror(errno));
    writeFileWithMode(path, bytes, mode, Existing::refuse);
}

/// Renames the written file `from` over `to`.
void renameInto(const fs::path& from, const fs::path& to) {
    if (::rename(from.c_str(), to.c_str()) != 0)
        throw std::runtime_error("cannot write " + to.string() + ": " + std::strerror(errno));
}

/// An exclusive lock (flock) on a key directory for the life of the object,
/// so that two keygen runs in one directory take turns: the second then
/// finds the first one's key and refuses.
class DirectoryLock {
public:
    /// Waits for the lock. A directory that cannot be opened or locked (a
    /// file system without flock) is left unlocked, as a lone run needs no
    /// lock.
    explicit DirectoryLock(const fs::path& dir) : fd_(::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC)) {
        while (fd_ >= 0 && ::flock(fd_, LOCK_EX) != 0 && errno == EINTR) {
        }
    }
    ~DirectoryLock() {
        if (fd_ >= 0) ::close(fd_);
    }
    DirectoryLock(const DirectoryLock&) = delete;
    DirectoryLock& operator=(const DirectoryLock&) = delete;

private:
    int fd_;
};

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
    refuseExistingSecret(secretPath);
    fs::create_directories(keyDir);
    fs::permissions(keyDir, fs::perms::owner_all, fs::perm_options::replace);
    const DirectoryLock lock(keyDir);
    refuseExistingSecret(secretPath); // another keygen may have finished meanwhile
    const fs::path publicPath = keyDir / kPublicName;
    refuseLink(publicPath);

    update::PublicKey publicKey{};
    SecretKey secret;
    crypto_sign_keypair(publicKey.data(), secret.data());
    const std::string line = update::hexOf(publicKey) + "\n";
    // Both files are written whole under names nothing reads, then renamed
    // into place, the secret key last: a release.key is never seen without
    // its release.pub.hex, and a run that dies before that last rename
    // leaves no release.key, so that keygen can simply be run again.
    const fs::path secretTemporary = temporaryPathOf(secretPath);
    const fs::path publicTemporary = temporaryPathOf(publicPath);
    writeFreshFile(secretTemporary, std::span(secret.data(), secret.size()), 0600);
    secret.wipe();
    update::detail::crashPoint("keygen: write secret key");
    try {
        writeFreshFile(publicTemporary, bytesOf(line), 0644);
        update::detail::crashPoint("keygen: write public key");
        renameInto(publicTemporary, publicPath);
        update::detail::crashPoint("keygen: rename public key");
        update::fsyncDirectory(keyDir);
        update::detail::crashPoint("keygen: sync public key");
        renameInto(secretTemporary, secretPath);
        update::detail::crashPoint("keygen: rename secret key");
    } catch (...) {
        ::unlink(secretTemporary.c_str());
        ::unlink(publicTemporary.c_str());
        throw;
    }
    update::fsyncDirectory(keyDir);
    update::detail::crashPoint("keygen: sync secret key");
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
