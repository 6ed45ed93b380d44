#include "render/vk/resources/PipelineCache.h"

#include "base/AtomicWrite.h"
#include "render/vk/device/VkCheck.h"

#include <cstdlib>
#include <exception>
#include <fstream>
#include <system_error>

namespace qz::render::vk {

namespace {

/// The value of an environment variable that exists and is not empty.
char const* nonEmptyEnv(char const* name) {
    char const* value = std::getenv(name);
    return (value != nullptr && value[0] != '\0') ? value : nullptr;
}

} // namespace

std::filesystem::path pipelineCachePath() {
    std::filesystem::path base;
    if (char const* xdg = nonEmptyEnv("XDG_CACHE_HOME")) {
        base = xdg;
    } else if (char const* home = nonEmptyEnv("HOME")) {
        base = std::filesystem::path(home) / ".cache";
    } else {
        return {};
    }
    return base / kCacheDirName / kPipelineCacheFileName;
}

std::vector<std::uint8_t> readPipelineCacheFile(std::filesystem::path const& path) {
    std::vector<std::uint8_t> bytes;
    if (path.empty()) return bytes;
    try {
        std::ifstream in(path, std::ios::binary);
        if (!in) return bytes;
        // istream::read turns errors of the underlying buffer (reading a
        // directory, an I/O fault) into the bad bit instead of throwing.
        char chunk[1 << 16];
        while (in.read(chunk, sizeof chunk), in.gcount() > 0)
            bytes.insert(bytes.end(), chunk, chunk + in.gcount());
        // Partial data is no better than none: start from an empty cache.
        if (in.bad()) bytes.clear();
    } catch (std::exception const&) {
        bytes.clear();
    }
    return bytes;
}

void writePipelineCacheFile(std::filesystem::path const& path,
                            std::vector<std::uint8_t> const& bytes) {
    if (path.empty()) return;
    std::error_code ec;
    if (path.has_parent_path()) std::filesystem::create_directories(path.parent_path(), ec);
    // Replaced as a whole: a game starting meanwhile, or after a full disk,
    // reads the old cache or the new one, never a part of one.
    try {
        AtomicFile file(path);
        file.write(bytes);
        file.commit();
    } catch (std::exception const&) {
        // a cache that cannot be saved is built again by the next run
    }
}

VkPipelineCache createPipelineCache(VkDevice device,
                                    std::vector<std::uint8_t> const& initialData) {
    VkPipelineCacheCreateInfo pcci{};
    pcci.sType = VK_STRUCTURE_TYPE_PIPELINE_CACHE_CREATE_INFO;
    pcci.initialDataSize = initialData.size();
    pcci.pInitialData = initialData.empty() ? nullptr : initialData.data();
    VkPipelineCache cache = VK_NULL_HANDLE;
    vkCheck(vkCreatePipelineCache(device, &pcci, nullptr, &cache),
            "vkCreatePipelineCache(device_, &pcci, nullptr, &pipelineCache_)");
    return cache;
}

void savePipelineCache(VkDevice device, VkPipelineCache cache,
                       std::filesystem::path const& path) {
    if (path.empty() || cache == VK_NULL_HANDLE) return;
    size_t size = 0;
    if (vkGetPipelineCacheData(device, cache, &size, nullptr) != VK_SUCCESS) return;
    std::vector<std::uint8_t> bytes(size, 0);
    if (vkGetPipelineCacheData(device, cache, &size, bytes.data()) != VK_SUCCESS) return;
    bytes.resize(size);
    writePipelineCacheFile(path, bytes);
}

} // namespace qz::render::vk
