#include "importer/FileHash.h"

#include "importer/Text.h"

#include <openssl/evp.h>

#include <cerrno>
#include <fcntl.h>
#include <memory>
#include <stdexcept>
#include <unistd.h>
#include <vector>

namespace qz::importer {
namespace {

/// An open file descriptor, closed with the object.
class Descriptor {
public:
    explicit Descriptor(int fd) : fd_(fd) {}
    ~Descriptor() { if (fd_ >= 0) ::close(fd_); }
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    int get() const { return fd_; }

private:
    int fd_;
};

struct ContextFree {
    void operator()(EVP_MD_CTX* context) const { EVP_MD_CTX_free(context); }
};
using Context = std::unique_ptr<EVP_MD_CTX, ContextFree>;

Context makeContext(const EVP_MD* md) {
    Context context(EVP_MD_CTX_new());
    if (!context || EVP_DigestInit_ex(context.get(), md, nullptr) != 1)
        throw std::runtime_error("digest initialisation failed");
    return context;
}

std::string finish(EVP_MD_CTX* context) {
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    if (EVP_DigestFinal_ex(context, digest, &length) != 1) throw std::runtime_error("digest finalisation failed");
    return hexBytes({digest, length});
}

} // namespace

FileDigests hashFile(const std::filesystem::path& path) {
    const Descriptor file(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
    if (file.get() < 0) throw std::runtime_error("cannot open " + path.native());
    const Context sha256 = makeContext(EVP_sha256());
    const Context md5 = makeContext(EVP_md5());

    std::vector<uint8_t> buffer(kHashBufferBytes);
    for (;;) {
        const ssize_t got = ::read(file.get(), buffer.data(), buffer.size());
        if (got == 0) break;
        if (got < 0) {
            if (errno == EINTR) continue;
            throw std::runtime_error("read error " + path.native());
        }
        if (EVP_DigestUpdate(sha256.get(), buffer.data(), size_t(got)) != 1 ||
            EVP_DigestUpdate(md5.get(), buffer.data(), size_t(got)) != 1)
            throw std::runtime_error("digest update failed");
    }
    return FileDigests{finish(sha256.get()), finish(md5.get())};
}

} // namespace qz::importer
