#pragma once
// The on-disk pipeline cache of the Vulkan back end: where it lives, reading
// it whole at start-up and replacing it whole at shutdown.

#include <vulkan/vulkan.h>

#include <cstdint>
#include <filesystem>
#include <vector>

namespace qz::render::vk {

/// Directory below the cache base that holds the program's cache files.
inline constexpr char const* kCacheDirName = "quillmoor";
/// File name of the Vulkan pipeline cache inside kCacheDirName.
inline constexpr char const* kPipelineCacheFileName = "vk_pipeline_cache.bin";

/// The pipeline cache file: $XDG_CACHE_HOME/quillmoor/vk_pipeline_cache.bin
/// when XDG_CACHE_HOME exists and is not empty, else
/// $HOME/.cache/quillmoor/vk_pipeline_cache.bin when HOME exists and is not
/// empty, else an empty path (no cache file is read or written).
std::filesystem::path pipelineCachePath();

/// Every byte of the file at `path`, or an empty vector when the path is
/// empty or the file cannot be opened or read. Never reports a problem: the
/// bytes are the driver's own data and the driver checks them.
std::vector<std::uint8_t> readPipelineCacheFile(std::filesystem::path const& path);

/// Replaces the file at `path` with `bytes` as a whole (AtomicFile), creating
/// its parent directories first. Failures (directories, open, write) are
/// silent and leave the old file. Does nothing for an
/// empty path.
void writePipelineCacheFile(std::filesystem::path const& path,
                            std::vector<std::uint8_t> const& bytes);

/// Creates the back end's one pipeline cache (no flags) seeded with
/// `initialData`, which may be empty or foreign: the driver ignores data that
/// does not fit the device. Throws the vkCheck error
/// "vkCreatePipelineCache(device_, &pcci, nullptr, &pipelineCache_)".
VkPipelineCache createPipelineCache(VkDevice device,
                                    std::vector<std::uint8_t> const& initialData);

/// Shutdown's cache write-back, to be run before any pipeline is destroyed:
/// when `path` is not empty and `cache` exists, fetches the driver's cache
/// data (size, then data; anything but VK_SUCCESS, VK_INCOMPLETE included,
/// abandons the write) and replaces the file with it. Never throws for a
/// Vulkan or file problem.
void savePipelineCache(VkDevice device, VkPipelineCache cache,
                       std::filesystem::path const& path);

} // namespace qz::render::vk
