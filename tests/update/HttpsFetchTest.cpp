// The libcurl transport against the loopback HTTPS server: ranges, refused
// ranges, redirects, error statuses, caps, certificates, stalls, sinks, and
// a download resumed after a cut.
#include "Release.h"

#include "support/archive/Archive.h"
#include "support/install/HttpsServer.h"
#include "update/Download.h"
#include "update/HttpsFetch.h"
#include "update/testing/TestHooks.h"

#include <gtest/gtest.h>

#include <memory>

namespace qz::update {
namespace {

namespace fs = std::filesystem;
using test::errorOf;
using test::pattern;
using test::readText;
using test::writeText;

class Https : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        dir_ = std::make_unique<testkit::TempDir>();
        small_ = pattern(64, 1);
        big_ = pattern(2 << 20, 2);
        writeText(*dir_ / "www" / "small", small_);
        writeText(*dir_ / "www" / "small65", small_ + "x");
        writeText(*dir_ / "www" / "big", big_);
        server_ = std::make_unique<testkit::HttpsServer>(*dir_ / "www", testkit::makeTlsFiles(*dir_ / "tls"));
        otherCa_ = testkit::makeTlsFiles(*dir_ / "other", "other").caCert;
    }
    static void TearDownTestSuite() {
        server_.reset();
        dir_.reset();
    }
    void SetUp() override { server_->clearRequests(); }

    static Transport transport(const fs::path& ca = server_->tls().caCert) {
        return testing::httpsFetch({ca, 2, 10});
    }
    static std::string url(std::string_view path) { return server_->url(path); }

    /// Fetches `address` from `offset` with `cap`; returns the bytes handed
    /// over and the error text ("no error" when none).
    static std::pair<std::string, std::string> fetch(const std::string& address, uint64_t offset, uint64_t cap,
                                                     const Transport& t = transport()) {
        std::string body;
        const std::string error = errorOf([&] {
            t(address, offset, cap, [&](std::span<const char> piece) { body.append(piece.data(), piece.size()); });
        });
        return {body, error};
    }

    static inline std::unique_ptr<testkit::TempDir> dir_;
    static inline std::unique_ptr<testkit::HttpsServer> server_;
    static inline fs::path otherCa_;
    static inline std::string small_;
    static inline std::string big_;
};

TEST_F(Https, FetchAllTakesABodyOfExactlyTheCap) {
    const std::vector<char> body = fetchAll(transport(), url("files/small"), 64);
    EXPECT_EQ(std::string(body.begin(), body.end()), small_);
    EXPECT_EQ(server_->requests(), std::vector<std::string>{"GET /files/small range=-"});
    const std::string error = errorOf([&] { fetchAll(transport(), url("files/small65"), 64); });
    EXPECT_TRUE(error.starts_with(url("files/small65") + ": ")) << error;
}

TEST_F(Https, NonZeroOffsetAsksForARange) {
    const auto [body, error] = fetch(url("files/big"), 1000, big_.size());
    EXPECT_EQ(error, "no error");
    EXPECT_EQ(body, big_.substr(1000));
    EXPECT_EQ(server_->requests(), std::vector<std::string>{"GET /files/big range=bytes=1000-"});
}

TEST_F(Https, ServerIgnoringTheRangeCannotResume) {
    // Whatever the cap: the whole file announced past it, or within it.
    for (const uint64_t cap : {uint64_t(big_.size()), uint64_t(big_.size()) + 1000}) {
        std::string body;
        try {
            transport()(url("norange/big"), 1000, cap, [&](std::span<const char> p) { body.append(p.data(), p.size()); });
            ADD_FAILURE() << "no RangeUnsupported";
        } catch (const RangeUnsupported& e) {
            EXPECT_EQ(std::string(e.what()), url("norange/big") + ": server cannot resume at byte 1000");
        }
        EXPECT_EQ(body, "");
    }
}

TEST_F(Https, DownloadStartsOverWhenTheServerIgnoresTheRange) {
    const fs::path dest = *dir_ / "norange-download";
    writeText(dest, big_.substr(0, 5000));
    const FileEntry entry{"big", big_.size(), test::sha256Hex(big_), url("norange/big"), false};
    download(transport(), entry, dest, 0644, Log());
    EXPECT_EQ(readText(dest), big_);
    EXPECT_EQ(server_->requests(), (std::vector<std::string>{"GET /norange/big range=bytes=5000-", "GET /norange/big range=-"}));
}

TEST_F(Https, RedirectsTable) {
    struct Case {
        std::string path;
        bool fetched;
    };
    const Case cases[] = {
        {"redirect/1/files/small", true},
        {"redirect/5/files/small", true},
        {"redirect/6/files/small", false},
        {"redirect-http/files/small", false},
    };
    for (const Case& c : cases) {
        const auto [body, error] = fetch(url(c.path), 0, 1000);
        if (c.fetched) {
            EXPECT_EQ(error, "no error") << c.path;
            EXPECT_EQ(body, small_) << c.path;
        } else {
            EXPECT_TRUE(error.starts_with(url(c.path) + ": ")) << c.path << ": " << error;
            EXPECT_EQ(body, "") << c.path;
        }
    }
}

TEST_F(Https, ErrorStatusesFailWithNothingHandedOver) {
    for (const int status : {404, 500}) {
        const std::string address = url("status/" + std::to_string(status));
        const auto [body, error] = fetch(address, 0, 1000);
        EXPECT_EQ(error, address + ": The requested URL returned error: " + std::to_string(status));
        EXPECT_EQ(body, "");
    }
}

TEST_F(Https, AnnouncedLengthOverTheCapIsRefusedBeforeTheBody) {
    const auto [body, error] = fetch(url("files/big"), 0, 1000);
    EXPECT_TRUE(error.starts_with(url("files/big") + ": ")) << error;
    EXPECT_EQ(body, "");
    // The cap counts from the offset: the rest of the body fits.
    EXPECT_EQ(fetch(url("files/big"), big_.size() - 500, big_.size()).second, "no error");
}

TEST_F(Https, UnannouncedBodyIsCutAtThePieceThatWouldPassTheCap) {
    const uint64_t cap = 300000;
    const auto [body, error] = fetch(url("unannounced/big"), 0, cap);
    EXPECT_TRUE(error.starts_with(url("unannounced/big") + ": ")) << error;
    EXPECT_LE(body.size(), cap);
    EXPECT_EQ(body, big_.substr(0, body.size()));
}

TEST_F(Https, CertificatesOfAnotherAuthorityOrAnotherHostAreRefused) {
    const auto [wrongCaBody, wrongCa] = fetch(url("files/small"), 0, 1000, transport(otherCa_));
    EXPECT_TRUE(wrongCa.starts_with(url("files/small") + ": SSL certificate problem")) << wrongCa;
    const std::string byName = "https://localhost:" + std::to_string(server_->port()) + "/files/small";
    const auto [wrongHostBody, wrongHost] = fetch(byName, 0, 1000);
    EXPECT_TRUE(wrongHost.starts_with(byName + ": ")) << wrongHost;
    EXPECT_NE(wrongHost.find("localhost"), std::string::npos) << wrongHost;
    EXPECT_EQ(wrongCaBody + wrongHostBody, "");
}

TEST_F(Https, StalledTransferFails) {
    // The test build lowers the 60 s of the low-speed rule to 2 s.
    const auto [body, error] = fetch(url("stall/1000/big"), 0, big_.size());
    EXPECT_TRUE(error.starts_with(url("stall/1000/big") + ": Operation too slow")) << error;
    EXPECT_EQ(body, big_.substr(0, 1000));
}

TEST_F(Https, ExceptionOfTheSinkReachesTheCallerUnchanged) {
    struct Stop {};
    EXPECT_THROW(transport()(url("files/big"), 0, big_.size(), [](std::span<const char>) { throw Stop{}; }), Stop);
}

TEST_F(Https, RefusedAddressesOpenNoConnection) {
    for (const std::string& address : {"http://127.0.0.1:" + std::to_string(server_->port()) + "/files/small",
                                      url("files/a b")}) {
        EXPECT_EQ(fetch(address, 0, 1000).second, "not an https URL: '" + address + "'");
    }
    EXPECT_TRUE(server_->requests().empty());
}

TEST_F(Https, DownloadResumesAfterACut) {
    const fs::path dest = *dir_ / "cut-download";
    const FileEntry entry{"big", big_.size(), test::sha256Hex(big_), url("cut/300000/big"), false};
    const std::string error = errorOf([&] { download(transport(), entry, dest, 0644, Log()); });
    EXPECT_TRUE(error.starts_with(entry.url + ": ")) << error;
    EXPECT_EQ(fs::file_size(dest), 300000u);
    std::vector<std::string> lines;
    download(transport(), entry, dest, 0644, [&](const std::string& l) { lines.push_back(l); });
    EXPECT_EQ(readText(dest), big_);
    EXPECT_EQ(lines.front(), "resuming big at byte 300000");
    EXPECT_EQ(server_->requests().back(), "GET /cut/300000/big range=bytes=300000-");
}

TEST_F(Https, DownloadOfMoreThanTheEntrySizeIsStoppedByTheTransportsCap) {
    const fs::path dest = *dir_ / "long-download";
    const FileEntry entry{"big", 4096, test::sha256Hex(big_.substr(0, 4096)), url("files/big"), false};
    const std::string error = errorOf([&] { download(transport(), entry, dest, 0644, Log()); });
    EXPECT_TRUE(error.starts_with(entry.url + ": ")) << error;
    EXPECT_TRUE(fs::exists(dest));
    EXPECT_LE(fs::file_size(dest), 4096u);
}

} // namespace
} // namespace qz::update
