#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <sys/types.h>
#include <vector>

namespace qz::testkit {

/// The certificate authority and the server certificate of a loopback HTTPS
/// server: PEM files made with the openssl command.
struct TlsFiles {
    std::filesystem::path caCert;     ///< the authority a client trusts
    std::filesystem::path serverCert; ///< for IP address 127.0.0.1 only (no host name), signed by it
    std::filesystem::path serverKey;
};

/// Makes a fresh authority named `name` and a server certificate signed by
/// it in `dir` (created when missing). Throws std::runtime_error when openssl
/// fails.
TlsFiles makeTlsFiles(const std::filesystem::path& dir, const std::string& name = "qz-test");

/// A loopback HTTPS server (tests/support/https_server.py: Python's
/// http.server over ssl) serving `root` on 127.0.0.1 at a free port, with
/// ranges, cut, unannounced and stalled bodies, redirects and status pages
/// (see the script for its routes). Started by the constructor, terminated
/// by the destructor.
class HttpsServer {
public:
    HttpsServer(const std::filesystem::path& root, TlsFiles tls);
    ~HttpsServer();
    HttpsServer(const HttpsServer&) = delete;
    HttpsServer& operator=(const HttpsServer&) = delete;

    uint16_t port() const { return port_; }
    /// "https://127.0.0.1:<port>/" + `path`.
    std::string url(std::string_view path) const;
    const TlsFiles& tls() const { return tls_; }
    /// One line per request so far: "GET <path> range=<Range header or ->".
    std::vector<std::string> requests() const;
    /// Forgets the requests so far.
    void clearRequests() const;

private:
    TlsFiles tls_;
    std::filesystem::path log_;
    pid_t pid_ = -1;
    uint16_t port_ = 0;
};

} // namespace qz::testkit
