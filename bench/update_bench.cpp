// The updater's verified download of a 256 MiB release file from the
// loopback HTTPS server against `curl -o` followed by `sha256sum`; and
// `qz-sign manifest` over thousands of release files against `sha256sum`
// over the same files. The ratios show what the download's checks and the
// manifest's records cost beyond fetching and hashing every byte.
#include "support/archive/Archive.h"
#include "support/install/HttpsServer.h"
#include "support/process/InstallProcess.h"
#include "update/Download.h"
#include "update/testing/TestHooks.h"

#include <benchmark/benchmark.h>
#include <sodium.h>

#include <cstdlib>
#include <fstream>
#include <memory>
#include <string>

namespace {

namespace fs = std::filesystem;
using namespace qz;

constexpr size_t kDownloadBytes = size_t(256) << 20;
constexpr int kReleaseFiles = 3000;
constexpr size_t kReleaseFileBytes = 4096;

std::string pattern(size_t size, uint32_t seed) {
    std::string bytes(size, '\0');
    for (char& c : bytes) {
        seed = seed * 1664525u + 1013904223u;
        c = char(seed >> 24);
    }
    return bytes;
}

std::string sha256Hex(const std::string& bytes) {
    unsigned char hash[crypto_hash_sha256_BYTES];
    crypto_hash_sha256(hash, reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size());
    char hex[2 * crypto_hash_sha256_BYTES + 1];
    sodium_bin2hex(hex, sizeof hex, hash, sizeof hash);
    return hex;
}

/// The 256 MiB file behind the loopback server, made once per process.
struct LoopbackRelease {
    LoopbackRelease() {
        if (sodium_init() < 0) std::abort();
        const std::string content = pattern(kDownloadBytes, 11);
        fs::create_directories(dir / "www");
        std::ofstream(dir / "www" / "release.bin", std::ios::binary).write(content.data(), std::streamsize(content.size()));
        entry = {"release.bin", kDownloadBytes, sha256Hex(content), "", false};
        server = std::make_unique<testkit::HttpsServer>(dir / "www", testkit::makeTlsFiles(dir / "tls"));
        entry.url = server->url("files/release.bin");
    }

    testkit::TempDir dir;
    update::FileEntry entry;
    std::unique_ptr<testkit::HttpsServer> server;
};

const LoopbackRelease& loopbackRelease() {
    static const LoopbackRelease release;
    return release;
}

void BM_Download(benchmark::State& state) {
    const LoopbackRelease& release = loopbackRelease();
    const update::Transport transport = update::testing::httpsFetch({release.server->tls().caCert});
    const fs::path dest = release.dir / "download";
    for (auto _ : state) {
        fs::remove(dest);
        update::download(transport, release.entry, dest, 0644, {});
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(kDownloadBytes));
}
BENCHMARK(BM_Download)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

void BM_Download_baseline(benchmark::State& state) {
    const LoopbackRelease& release = loopbackRelease();
    const fs::path dest = release.dir / "download-curl";
    const std::string command = "curl -s --cacert '" + release.server->tls().caCert.string() + "' -o '" + dest.string() +
                                "' '" + release.entry.url + "' && sha256sum '" + dest.string() + "' >/dev/null";
    for (auto _ : state) {
        fs::remove(dest);
        if (std::system(command.c_str()) != 0) state.SkipWithError("curl or sha256sum failed");
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(kDownloadBytes));
}
BENCHMARK(BM_Download_baseline)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

/// A release directory of thousands of small files, made once per process.
struct ManyFiles {
    ManyFiles() {
        for (int i = 0; i < kReleaseFiles; ++i) {
            const fs::path file = dir / "release" / ("dir" + std::to_string(i % 40)) / ("file" + std::to_string(i) + ".dat");
            fs::create_directories(file.parent_path());
            const std::string content = pattern(kReleaseFileBytes, uint32_t(i));
            std::ofstream(file, std::ios::binary).write(content.data(), std::streamsize(content.size()));
        }
    }
    testkit::TempDir dir;
};

const ManyFiles& manyFiles() {
    static const ManyFiles files;
    return files;
}

void BM_SignManifest(benchmark::State& state) {
    const ManyFiles& files = manyFiles();
    std::string first;
    for (auto _ : state) {
        const testkit::ProcessResult result = testkit::runProcess(
            {QZ_SIGN_EXE, "manifest", "--version", "1.0", "--base-url", "https://r.invalid/", (files.dir / "release").string()});
        if (result.exitCode != 0) state.SkipWithError(result.err.c_str());
        if (first.empty()) first = result.out;
        else if (result.out != first) state.SkipWithError("manifest reruns differ");
    }
}
BENCHMARK(BM_SignManifest)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_SignManifest_baseline(benchmark::State& state) {
    const ManyFiles& files = manyFiles();
    const std::string command = "find '" + (files.dir / "release").string() + "' -type f -exec sha256sum {} + >/dev/null";
    for (auto _ : state)
        if (std::system(command.c_str()) != 0) state.SkipWithError("sha256sum failed");
}
BENCHMARK(BM_SignManifest_baseline)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace
