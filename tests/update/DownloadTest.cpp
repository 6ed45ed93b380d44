// Verified downloads over a fake transport: fresh, resumed, complete,
// too long, refused ranges, short and long bodies, links, progress lines.
#include "Release.h"

#include "support/archive/Archive.h"
#include "update/Download.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <sys/stat.h>

namespace qz::update {
namespace {

namespace fs = std::filesystem;
using test::errorOf;
using test::pattern;
using test::modeOf;
using test::readText;
using test::writeText;

constexpr const char* kUrl = "https://h.invalid/bin/qz-game";

struct DownloadCase : ::testing::Test {
    testkit::TempDir dir;
    fs::path dest = dir / "file";
    test::FakeServer server;
    std::vector<std::string> lines;
    Log log = [this](const std::string& line) { lines.push_back(line); };

    FileEntry serve(const std::string& content) {
        server.bodies[kUrl] = content;
        return {"bin/qz-game", content.size(), test::sha256Hex(content), kUrl, true};
    }
};

TEST_F(DownloadCase, FreshFileIsFetchedWholeAndGetsTheExactMode) {
    const std::string content = pattern(200000);
    const FileEntry entry = serve(content);
    const mode_t old = ::umask(077);
    download(server.transport(), entry, dest, 0755, log);
    ::umask(old);
    EXPECT_EQ(readText(dest), content);
    EXPECT_EQ(modeOf(dest), 0755u);
    EXPECT_EQ(server.offsets, std::vector<uint64_t>{0});
    EXPECT_EQ(lines.front(), "downloading bin/qz-game: 32% (0 of 0 MiB)");
    EXPECT_EQ(lines.back(), "downloading bin/qz-game: 100% (0 of 0 MiB)");
    for (const std::string& line : lines) EXPECT_EQ(line.find("resuming"), std::string::npos);
}

TEST_F(DownloadCase, PartialFileResumesAndCountsTheBytesAlreadyThere) {
    const std::string content = pattern(3 << 20);
    const FileEntry entry = serve(content);
    writeText(dest, content.substr(0, (1 << 20) + 5));
    download(server.transport(), entry, dest, 0644, log);
    EXPECT_EQ(readText(dest), content);
    EXPECT_EQ(server.offsets, std::vector<uint64_t>{(1 << 20) + 5});
    ASSERT_GE(lines.size(), 2u);
    EXPECT_EQ(lines[0], "resuming bin/qz-game at byte 1048581");
    EXPECT_EQ(lines[1], "downloading bin/qz-game: 35% (1 of 3 MiB)");
    EXPECT_EQ(lines.back(), "downloading bin/qz-game: 100% (3 of 3 MiB)");
}

TEST_F(DownloadCase, CompleteFileIsOnlyVerified) {
    const std::string content = pattern(1000);
    const FileEntry entry = serve(content);
    writeText(dest, content);
    download(server.transport(), entry, dest, 0644, log);
    EXPECT_TRUE(server.fetched.empty());
    EXPECT_EQ(readText(dest), content);

    std::string wrong = content;
    wrong[10] ^= 1;
    writeText(dest, wrong);
    EXPECT_EQ(errorOf([&] { download(server.transport(), entry, dest, 0644, log); }), "bin/qz-game: sha256 mismatch");
    EXPECT_FALSE(fs::exists(dest));
}

TEST_F(DownloadCase, LongerFileIsEmptiedAndFetchedWhole) {
    const std::string content = pattern(1000);
    const FileEntry entry = serve(content);
    writeText(dest, content + "tail");
    download(server.transport(), entry, dest, 0644, log);
    EXPECT_EQ(readText(dest), content);
    EXPECT_EQ(server.offsets, std::vector<uint64_t>{0});
    for (const std::string& line : lines) EXPECT_EQ(line.find("resuming"), std::string::npos);
}

TEST_F(DownloadCase, RefusedRangeStartsOverInTheSameCall) {
    const std::string content = pattern(5000);
    const FileEntry entry = serve(content);
    writeText(dest, content.substr(0, 100));
    server.ignoreRanges = true;
    download(server.transport(), entry, dest, 0644, log);
    EXPECT_EQ(readText(dest), content);
    EXPECT_EQ(server.offsets, (std::vector<uint64_t>{100, 0}));
    EXPECT_EQ(lines[0], "resuming bin/qz-game at byte 100");
    EXPECT_EQ(std::count_if(lines.begin(), lines.end(), [](auto& l) { return l.starts_with("resuming"); }), 1);
}

TEST_F(DownloadCase, RangeRefusedOnAFreshTransferReachesTheCaller) {
    const FileEntry entry = serve("content");
    const Transport refusing = [](const std::string& url, uint64_t, uint64_t, const Sink&) {
        throw RangeUnsupported(url + ": server cannot resume at byte 0");
    };
    EXPECT_THROW(download(refusing, entry, dest, 0644, log), RangeUnsupported);
    EXPECT_TRUE(fs::exists(dest));
}

TEST_F(DownloadCase, EmptyFileNeedsNoFetch) {
    const FileEntry entry = serve("");
    download(server.transport(), entry, dest, 0644, log);
    EXPECT_TRUE(server.fetched.empty());
    EXPECT_EQ(fs::file_size(dest), 0u);
}

TEST_F(DownloadCase, CutTransferKeepsItsBytesForTheNextAttempt) {
    const std::string content = pattern(300000);
    const FileEntry entry = serve(content);
    const Transport cut = [&](const std::string& url, uint64_t offset, uint64_t, const Sink& sink) {
        sink(std::span<const char>(content.data() + offset, 70000));
        throw Error(url + ": transfer closed with 230000 bytes remaining to read");
    };
    EXPECT_EQ(errorOf([&] { download(cut, entry, dest, 0644, log); }),
              std::string(kUrl) + ": transfer closed with 230000 bytes remaining to read");
    EXPECT_EQ(fs::file_size(dest), 70000u);
    download(server.transport(), entry, dest, 0644, log);
    EXPECT_EQ(server.offsets, std::vector<uint64_t>{70000});
    EXPECT_EQ(readText(dest), content);
}

TEST_F(DownloadCase, WrongBodiesRemoveTheFile) {
    const std::string content = pattern(1000);
    const FileEntry entry = serve(content);
    // A transport that keeps no cap of its own: the download's sink is the
    // last guard against a body longer than the entry.
    std::string body;
    const Transport uncapped = [&](const std::string&, uint64_t offset, uint64_t, const Sink& sink) {
        for (size_t at = size_t(offset); at < body.size(); at += 600)
            sink(std::span<const char>(body.data() + at, std::min<size_t>(600, body.size() - at)));
    };
    struct Case {
        std::string body;
        std::string message;
    };
    const Case cases[] = {
        {content.substr(0, 600), "bin/qz-game: size mismatch (600 != 1000)"},
        {content + "x", "bin/qz-game: server sent more than 1000 bytes"},
        {std::string(1000, 'z'), "bin/qz-game: sha256 mismatch"},
    };
    for (const Case& c : cases) {
        body = c.body;
        EXPECT_EQ(errorOf([&] { download(uncapped, entry, dest, 0644, log); }), c.message);
        EXPECT_FALSE(fs::exists(dest)) << c.message;
    }
}

TEST_F(DownloadCase, ALinkInTheDestinationsPlaceIsNotFollowed) {
    const FileEntry entry = serve("content");
    writeText(dir / "elsewhere", "keep");
    fs::create_symlink(dir / "elsewhere", dest);
    EXPECT_EQ(errorOf([&] { download(server.transport(), entry, dest, 0644, log); }),
              "cannot create " + dest.string() + ": Too many levels of symbolic links");
    EXPECT_EQ(readText(dir / "elsewhere"), "keep");
}

TEST_F(DownloadCase, WithoutALogTheDownloadIsTheSame) {
    const std::string content = pattern(100000);
    const FileEntry entry = serve(content);
    writeText(dest, content.substr(0, 10));
    download(server.transport(), entry, dest, 0644, Log());
    EXPECT_EQ(readText(dest), content);
}

TEST_F(DownloadCase, TenMiBInPiecesGivesAtMostOneLinePerPercent) {
    const std::string content = pattern(10 << 20);
    const FileEntry entry = serve(content);
    download(server.transport(), entry, dest, 0644, log);
    EXPECT_LE(lines.size(), 101u);
    EXPECT_EQ(lines.back(), "downloading bin/qz-game: 100% (10 of 10 MiB)");
    std::set<std::string> distinct(lines.begin(), lines.end());
    EXPECT_EQ(distinct.size(), lines.size());
}

} // namespace
} // namespace qz::update
