#include "render/vk/resources/PipelineCache.h"

#include "render/vk/VkTestDevice.h"
#include "support/process/FileModesHold.h"
#include "support/process/FileSizeLimit.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>

namespace qz::render::vk {
namespace {

namespace fs = std::filesystem;

/// Sets or unsets an environment variable for one scope.
class EnvGuard {
public:
    EnvGuard(char const* name, std::optional<std::string> value) : name_(name) {
        if (char const* old = std::getenv(name)) old_ = old;
        if (value) ::setenv(name, value->c_str(), 1);
        else ::unsetenv(name);
    }
    ~EnvGuard() {
        if (old_) ::setenv(name_, old_->c_str(), 1);
        else ::unsetenv(name_);
    }
    EnvGuard(EnvGuard const&) = delete;
    EnvGuard& operator=(EnvGuard const&) = delete;

private:
    char const* name_;
    std::optional<std::string> old_;
};

/// A fresh directory below the system temporary directory, removed at the end.
class TempDir {
public:
    TempDir() {
        std::string tmpl = (fs::temp_directory_path() / "qz-pcache-XXXXXX").string();
        path_ = ::mkdtemp(tmpl.data());
    }
    ~TempDir() {
        std::error_code ec;
        fs::remove_all(path_, ec);
    }
    fs::path const& path() const { return path_; }

private:
    fs::path path_;
};

std::vector<std::uint8_t> fileBytes(fs::path const& p) {
    std::ifstream in(p, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void putFile(fs::path const& p, std::string const& text) {
    std::ofstream(p, std::ios::binary) << text;
}

TEST(PipelineCachePath, FollowsXdgThenHomeAndIgnoresEmptyValues) {
    using V = std::optional<std::string>;
    struct Case {
        V xdg;
        V home;
        char const* expected;
    };
    Case const cases[] = {
        {"/x/cache", "/home/u", "/x/cache/quillmoor/vk_pipeline_cache.bin"},
        {"/x/cache", std::nullopt, "/x/cache/quillmoor/vk_pipeline_cache.bin"},
        {"", "/home/u", "/home/u/.cache/quillmoor/vk_pipeline_cache.bin"},
        {std::nullopt, "/home/u", "/home/u/.cache/quillmoor/vk_pipeline_cache.bin"},
        {std::nullopt, std::nullopt, ""},
        {"", "", ""},
        {std::nullopt, "", ""},
    };
    for (Case const& c : cases) {
        EnvGuard xdg("XDG_CACHE_HOME", c.xdg);
        EnvGuard home("HOME", c.home);
        EXPECT_EQ(pipelineCachePath(), fs::path(c.expected))
            << "XDG_CACHE_HOME=" << c.xdg.value_or("<unset>")
            << " HOME=" << c.home.value_or("<unset>");
    }
}

TEST(PipelineCacheFile, ReadGivesWholeFileOrNothing) {
    TempDir dir;
    fs::path const file = dir.path() / "cache.bin";
    std::string const data("\x00\x01garbage\xff\x00tail", 15);
    putFile(file, data);
    auto const bytes = readPipelineCacheFile(file);
    EXPECT_EQ(std::string(bytes.begin(), bytes.end()), data);

    EXPECT_TRUE(readPipelineCacheFile(dir.path() / "missing.bin").empty());
    EXPECT_TRUE(readPipelineCacheFile({}).empty());
    EXPECT_TRUE(readPipelineCacheFile(dir.path()).empty()) << "a directory is not a cache";

    {
        const testkit::FileModesHold modes; // root too reads only what the modes allow
        fs::permissions(file, fs::perms::none);
        EXPECT_TRUE(readPipelineCacheFile(file).empty());
    }
}

TEST(PipelineCacheFile, WriteCreatesDirectoriesAndReplacesTheFileWhole) {
    TempDir dir;
    fs::path const file = dir.path() / "a" / "quillmoor" / "vk_pipeline_cache.bin";
    writePipelineCacheFile(file, std::vector<std::uint8_t>(100, 7));
    EXPECT_EQ(fileBytes(file).size(), 100u);
    writePipelineCacheFile(file, {1, 2, 3});   // shorter: the old tail must go
    EXPECT_EQ(fileBytes(file), (std::vector<std::uint8_t>{1, 2, 3}));
    {
        // A write that stops half way (a full disk) leaves the old cache whole.
        testkit::FileSizeLimit const limit(50);
        ASSERT_TRUE(limit.ok());
        writePipelineCacheFile(file, std::vector<std::uint8_t>(100, 7));
    }
    EXPECT_EQ(fileBytes(file), (std::vector<std::uint8_t>{1, 2, 3}));
    EXPECT_FALSE(fs::exists(file.string() + ".tmp"));

    // An impossible location is silently skipped.
    putFile(dir.path() / "plain", "x");
    writePipelineCacheFile(dir.path() / "plain" / "sub" / "c.bin", {1});
    EXPECT_FALSE(fs::exists(dir.path() / "plain" / "sub"));
}

TEST(PipelineCacheDevice, ForeignDataStartsEmptyAndShutdownWritesDriverData) {
    QZ_VK_TEST_DEVICE_OR_SKIP(dev);
    TempDir dir;
    fs::path const file = dir.path() / "quillmoor" / "vk_pipeline_cache.bin";

    // Zero-length and garbage seeds are both accepted by the driver.
    for (std::vector<std::uint8_t> seed : {std::vector<std::uint8_t>{},
                                           std::vector<std::uint8_t>(64, 0xAB)}) {
        VkPipelineCache cache = createPipelineCache(dev->device, seed);
        ASSERT_NE(cache, VK_NULL_HANDLE);
        vkDestroyPipelineCache(dev->device, cache, nullptr);
    }

    putFile(dir.path() / "garbage", "not a cache");
    VkPipelineCache cache =
        createPipelineCache(dev->device, readPipelineCacheFile(dir.path() / "garbage"));
    savePipelineCache(dev->device, cache, file);
    auto const saved = fileBytes(file);

    // The file holds exactly the driver's data, starting with its header.
    size_t size = 0;
    ASSERT_EQ(vkGetPipelineCacheData(dev->device, cache, &size, nullptr), VK_SUCCESS);
    std::vector<std::uint8_t> expected(size);
    ASSERT_EQ(vkGetPipelineCacheData(dev->device, cache, &size, expected.data()), VK_SUCCESS);
    expected.resize(size);
    EXPECT_EQ(saved, expected);
    ASSERT_GE(saved.size(), sizeof(VkPipelineCacheHeaderVersionOne));
    VkPipelineCacheHeaderVersionOne header{};
    std::memcpy(&header, saved.data(), sizeof header);
    EXPECT_EQ(header.headerVersion, VK_PIPELINE_CACHE_HEADER_VERSION_ONE);
    EXPECT_EQ(header.vendorID, dev->properties.vendorID);
    EXPECT_EQ(header.deviceID, dev->properties.deviceID);
    EXPECT_EQ(0, std::memcmp(header.pipelineCacheUUID, dev->properties.pipelineCacheUUID,
                             VK_UUID_SIZE));

    // The saved file seeds the next run's cache.
    VkPipelineCache again = createPipelineCache(dev->device, readPipelineCacheFile(file));
    EXPECT_NE(again, VK_NULL_HANDLE);
    vkDestroyPipelineCache(dev->device, again, nullptr);

    // No path or no cache: nothing is written.
    fs::path const other = dir.path() / "other.bin";
    savePipelineCache(dev->device, VK_NULL_HANDLE, other);
    EXPECT_FALSE(fs::exists(other));
    savePipelineCache(dev->device, cache, {});
    vkDestroyPipelineCache(dev->device, cache, nullptr);
}

} // namespace
} // namespace qz::render::vk
