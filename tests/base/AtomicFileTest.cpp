// Replacing a file piece by piece: the target holds its old content until
// the commit, a write that fails or is abandoned leaves no temporary file,
// links and devices are written where they lead, and writers of one target
// in other threads or processes never publish each other's half-written
// files.
#include "base/AtomicWrite.h"

#include "support/archive/Archive.h"
#include "support/process/FileSizeLimit.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <fstream>
#include <functional>
#include <stdexcept>
#include <string>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <utility>
#include <unistd.h>
#include <vector>

namespace qz {
namespace {

namespace fs = std::filesystem;

std::string contentOf(const fs::path& path) {
    const std::vector<uint8_t> bytes = testkit::readFile(path);
    return std::string(bytes.begin(), bytes.end());
}

void putText(const fs::path& path, std::string_view text) {
    testkit::writeFile(path, std::vector<uint8_t>(text.begin(), text.end()));
}

TEST(AtomicFile, TheTargetKeepsItsOldContentUntilTheCommit) {
    const testkit::TempDir dir;
    const fs::path target = dir / "out.bin";
    putText(target, "old");
    fs::permissions(target, fs::perms::owner_read | fs::perms::owner_write);
    putText(temporaryPathFor(target), "leftover of a killed run");
    {
        AtomicFile file(target);
        file.write(std::string_view("new "));
        EXPECT_EQ(contentOf(target), "old");
        file.write(std::vector<uint8_t>{'c', 'o', 'n', 't', 'e', 'n', 't'});
        file.commit();
    }
    EXPECT_EQ(contentOf(target), "new content");
    EXPECT_EQ(fs::status(target).permissions(), fs::perms::owner_read | fs::perms::owner_write);
    EXPECT_FALSE(fs::exists(temporaryPathFor(target)));

    const fs::path fresh = dir / "fresh.bin";
    {
        AtomicFile file(fresh);
        file.write(std::string_view("partial"));
    } // abandoned: an exception left the writer
    EXPECT_FALSE(fs::exists(fresh));
    EXPECT_FALSE(fs::exists(temporaryPathFor(fresh)));
    {
        AtomicFile file(target);
        file.write(std::string_view("partial"));
    }
    EXPECT_EQ(contentOf(target), "new content") << "an abandoned replacement keeps the file as it was";
    EXPECT_FALSE(fs::exists(temporaryPathFor(target)));
}

TEST(AtomicFile, AFailingWriteLeavesTheOldFileAndNoTemporary) {
    const testkit::TempDir dir;
    const fs::path target = dir / "out.bin";
    putText(target, "old");
    const std::string big(64 * 1024, 'x');
    {
        const testkit::FileSizeLimit limit(4096);
        ASSERT_TRUE(limit.ok());
        AtomicFile file(target);
        EXPECT_THROW(
            {
                try {
                    file.write(big);
                } catch (const std::runtime_error& e) {
                    EXPECT_EQ(std::string(e.what()), "cannot write " + target.string());
                    throw;
                }
            },
            std::runtime_error);
        EXPECT_THROW(file.commit(), std::runtime_error) << "a failed file is never put in place";
    }
    EXPECT_EQ(contentOf(target), "old");
    EXPECT_FALSE(fs::exists(temporaryPathFor(target)));
}

TEST(AtomicFile, LinksAreFollowedAndDevicesWrittenInPlace) {
    const testkit::TempDir dir;
    const fs::path real = dir / "real.bin", link = dir / "link.bin";
    putText(real, "old");
    fs::create_symlink(real, link);
    {
        AtomicFile file(link);
        file.write(std::string_view("new"));
        file.commit();
    }
    EXPECT_TRUE(fs::is_symlink(link)) << "the link is kept";
    EXPECT_EQ(contentOf(real), "new");

    {
        AtomicFile file("/dev/null");
        file.write(std::string_view("discarded"));
        file.commit();
    }
    EXPECT_TRUE(fs::is_character_file("/dev/null"));
    EXPECT_FALSE(fs::exists(temporaryPathFor("/dev/null")));

    AtomicFile full("/dev/full");
    EXPECT_THROW(full.write(std::string_view("x")), std::runtime_error);

    struct Case {
        fs::path target;
    } unwritable[] = {{dir / "no" / "such" / "dir" / "x.bin"}, {dir.path()}};
    for (const Case& c : unwritable) {
        try {
            AtomicFile file(c.target);
            file.write(std::string_view("x"));
            file.commit();
            ADD_FAILURE() << c.target;
        } catch (const std::runtime_error& e) {
            EXPECT_EQ(std::string(e.what()), "cannot write " + c.target.string());
        }
    }
    EXPECT_TRUE(fs::is_directory(dir.path()));
}

// Both ways of writing a file: piece by piece and whole. The settings
// file is written whole, and a user's config.json can be a link into a
// folder of their own, kept private, or a pipe.
const std::pair<const char*, std::function<void(const fs::path&, std::string_view)>> kWriters[] = {
    {"piece by piece",
     [](const fs::path& target, std::string_view text) {
         AtomicFile file(target);
         file.write(text.substr(0, text.size() / 2));
         file.write(text.substr(text.size() / 2));
         file.commit();
     }},
    {"whole", [](const fs::path& target, std::string_view text) { writeFileAtomically(target, text); }},
};

TEST(AtomicFile, BothWritersKeepLinksPermissionsAndPipes) {
    for (const auto& [name, write] : kWriters) {
        SCOPED_TRACE(name);
        const testkit::TempDir dir;
        const fs::path real = dir / "real.json", link = dir / "link.json";
        putText(real, "old");
        fs::create_symlink(real, link);
        write(link, "new");
        EXPECT_TRUE(fs::is_symlink(link)) << "the link is kept";
        EXPECT_EQ(contentOf(real), "new") << "the file it names is replaced";
        EXPECT_FALSE(fs::exists(temporaryPathFor(link)));

        const fs::path own = dir / "own.json";
        putText(own, "old");
        fs::permissions(own, fs::perms::owner_read | fs::perms::owner_write);
        write(own, "new");
        EXPECT_EQ(fs::status(own).permissions(), fs::perms::owner_read | fs::perms::owner_write);

        // A pipe with its reader already there: written in place, not
        // renamed over.
        const fs::path pipe = dir / "pipe.json";
        ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
        const int reader = ::open(pipe.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
        ASSERT_GE(reader, 0);
        write(pipe, "through");
        char got[16] = {};
        const ssize_t n = ::read(reader, got, sizeof got);
        ::close(reader);
        EXPECT_TRUE(fs::is_fifo(pipe)) << "the pipe is kept";
        EXPECT_EQ(std::string(got, size_t(std::max<ssize_t>(n, 0))), "through");
        EXPECT_FALSE(fs::exists(temporaryPathFor(pipe)));
    }
}

// --- Writers of one target at once ---

/// One complete content of the race: `size` bytes of `fill`.
std::string version(char fill) { return std::string(256 * 1024, fill); }

/// Writes version(fill) to `target` `rounds` times with `write`; false when
/// a write threw.
bool writeRounds(const std::function<void(const fs::path&, const std::string&)>& write, const fs::path& target,
                 char fill, int rounds) {
    const std::string text = version(fill);
    try {
        for (int i = 0; i < rounds; ++i) write(target, text);
    } catch (const std::exception&) {
        return false;
    }
    return true;
}

/// Whether `path` holds one whole version ('a' or 'b').
bool whole(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::string text(version('a').size() + 1, '\0'); // one byte more shows a longer file
    in.read(text.data(), std::streamsize(text.size()));
    text.resize(std::size_t(in.gcount()));
    return text == version('a') || text == version('b');
}

TEST(AtomicFile, WritersOfOneTargetNeverMixTheirFiles) {
    const std::function<void(const fs::path&, const std::string&)> writers[] = {
        [](const fs::path& target, const std::string& text) {
            AtomicFile file(target);
            file.write(text.substr(0, text.size() / 2));
            file.write(text.substr(text.size() / 2));
            file.commit();
        },
        [](const fs::path& target, const std::string& text) { writeFileAtomically(target, text); },
    };
    constexpr int kRounds = 60;
    for (const auto& write : writers) {
        for (const bool processes : {false, true}) {
            SCOPED_TRACE(processes ? "processes" : "threads");
            const testkit::TempDir dir;
            const fs::path target = dir / "shared.bin";
            putText(target, version('a'));
            int torn = 0; // what a reader meanwhile sees
            if (processes) {
                pid_t children[2];
                for (int i = 0; i < 2; ++i) {
                    children[i] = ::fork();
                    if (children[i] == 0) ::_exit(writeRounds(write, target, "ab"[i], kRounds) ? 0 : 1);
                }
                for (const pid_t child : children) {
                    int status = 0;
                    while (::waitpid(child, &status, WNOHANG) == 0) torn += whole(target) ? 0 : 1;
                    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "a writer failed";
                }
            } else {
                std::atomic<int> running = 2;
                bool ok[2] = {false, false};
                const auto run = [&](int i) {
                    ok[i] = writeRounds(write, target, "ab"[i], kRounds);
                    --running;
                };
                std::thread a(run, 0), b(run, 1);
                while (running > 0) torn += whole(target) ? 0 : 1;
                a.join();
                b.join();
                EXPECT_TRUE(ok[0] && ok[1]) << "a writer failed";
            }
            EXPECT_EQ(torn, 0) << "a reader saw a torn or mixed file";
            EXPECT_TRUE(whole(target));
            EXPECT_EQ(std::distance(fs::directory_iterator(dir.path()), fs::directory_iterator()), 1)
                << "only the target is left";
        }
    }
}

TEST(AtomicFile, ASecondWriterInTheSameThreadFailsInsteadOfWaitingOnItself) {
    const testkit::TempDir dir;
    const fs::path target = dir / "model.mtl";
    putText(target, "old");
    AtomicFile first(target);
    first.write(std::string_view("first"));
    try {
        AtomicFile second(target); // gives up after the writers' wait
        ADD_FAILURE() << "two writers of one file at once in one thread";
    } catch (const std::runtime_error& e) {
        EXPECT_EQ(std::string(e.what()), "cannot write " + target.string());
    }
    EXPECT_EQ(contentOf(target), "old");
    first.commit();
    EXPECT_EQ(contentOf(target), "first");
    EXPECT_FALSE(fs::exists(temporaryPathFor(target)));
}

} // namespace
} // namespace qz
