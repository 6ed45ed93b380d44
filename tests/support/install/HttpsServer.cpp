#include "support/install/HttpsServer.h"

#include "support/process/InstallProcess.h"

#include <cerrno>
#include <csignal>
#include <fstream>
#include <poll.h>
#include <stdexcept>
#include <sys/wait.h>
#include <unistd.h>

#ifndef QZ_TESTKIT_SOURCE_DIR
#error "QZ_TESTKIT_SOURCE_DIR names tests/support/install"
#endif

namespace qz::testkit {
namespace {

namespace fs = std::filesystem;

constexpr int kStartTimeoutMs = 30000;

void openssl(const std::vector<std::string>& args) {
    std::vector<std::string> argv = {"openssl"};
    argv.insert(argv.end(), args.begin(), args.end());
    const ProcessResult result = runProcess(argv);
    if (result.exitCode != 0) throw std::runtime_error("testkit: openssl " + args.front() + " failed: " + result.err);
}

/// Reads the port line the server prints once it listens.
uint16_t readPort(int fd) {
    std::string line;
    while (line.find('\n') == std::string::npos) {
        pollfd p{fd, POLLIN, 0};
        if (::poll(&p, 1, kStartTimeoutMs) <= 0) throw std::runtime_error("testkit: the HTTPS server did not start");
        char buffer[64];
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) throw std::runtime_error("testkit: the HTTPS server ended before listening");
        line.append(buffer, size_t(n));
    }
    return uint16_t(std::stoul(line));
}

} // namespace

TlsFiles makeTlsFiles(const fs::path& dir, const std::string& name) {
    fs::create_directories(dir);
    TlsFiles files{dir / (name + "-ca.pem"), dir / (name + "-server.pem"), dir / (name + "-server.key")};
    const fs::path caKey = dir / (name + "-ca.key");
    const fs::path request = dir / (name + "-server.csr");
    const fs::path extensions = dir / (name + "-server.ext");
    std::ofstream(extensions) << "subjectAltName=IP:127.0.0.1\nbasicConstraints=CA:FALSE\n"
                                 "keyUsage=digitalSignature\nextendedKeyUsage=serverAuth\n";
    openssl({"req", "-x509", "-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1", "-nodes", "-keyout",
             caKey.string(), "-out", files.caCert.string(), "-days", "3", "-subj", "/CN=" + name + " test authority"});
    openssl({"req", "-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1", "-nodes", "-keyout",
             files.serverKey.string(), "-out", request.string(), "-subj", "/CN=" + name + " loopback"});
    openssl({"x509", "-req", "-in", request.string(), "-CA", files.caCert.string(), "-CAkey", caKey.string(),
             "-CAcreateserial", "-out", files.serverCert.string(), "-days", "3", "-extfile", extensions.string()});
    return files;
}

HttpsServer::HttpsServer(const fs::path& root, TlsFiles tls) : tls_(std::move(tls)) {
    log_ = tls_.serverCert;
    log_ += "." + std::to_string(::getpid()) + "-" + std::to_string(reinterpret_cast<uintptr_t>(this)) + ".log";
    const std::string script = std::string(QZ_TESTKIT_SOURCE_DIR) + "/https_server.py";
    const std::vector<std::string> args = {"python3", script, "--root", root.string(), "--cert", tls_.serverCert.string(),
                                           "--key", tls_.serverKey.string(), "--log", log_.string()};
    std::vector<char*> argv;
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);

    int pipeFds[2];
    if (::pipe(pipeFds) != 0) throw std::runtime_error("testkit: pipe failed");
    pid_ = ::fork();
    if (pid_ < 0) throw std::runtime_error("testkit: fork failed");
    if (pid_ == 0) {
        ::dup2(pipeFds[1], 1);
        ::close(pipeFds[0]);
        ::close(pipeFds[1]);
        ::execvp(argv[0], argv.data());
        ::_exit(127);
    }
    ::close(pipeFds[1]);
    try {
        port_ = readPort(pipeFds[0]);
    } catch (...) {
        ::close(pipeFds[0]);
        ::kill(pid_, SIGKILL);
        ::waitpid(pid_, nullptr, 0);
        throw;
    }
    ::close(pipeFds[0]);
}

HttpsServer::~HttpsServer() {
    ::kill(pid_, SIGTERM);
    while (::waitpid(pid_, nullptr, 0) < 0 && errno == EINTR) {
    }
    std::error_code ignored;
    fs::remove(log_, ignored);
}

std::string HttpsServer::url(std::string_view path) const {
    return "https://127.0.0.1:" + std::to_string(port_) + "/" + std::string(path);
}

std::vector<std::string> HttpsServer::requests() const {
    std::vector<std::string> lines;
    std::ifstream in(log_);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

void HttpsServer::clearRequests() const { std::ofstream(log_, std::ios::trunc); }

} // namespace qz::testkit
