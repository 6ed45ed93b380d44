// Replacing a file piece by piece: the target holds its old content until
// the commit, a write that fails or is abandoned leaves no temporary file,
// and links and devices are written where they lead.
#include "base/AtomicWrite.h"

#include "support/archive/Archive.h"
#include "support/process/FileSizeLimit.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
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

} // namespace
} // namespace qz
