#include "render/vk/VkRendererTestKit.h"

#include "render/vk/VkRendererFactory.h"
#include "render/vk/VkTestDevice.h"
#include "render/vk/VkTestWindow.h"
#include "render/vk/device/GpuMemory.h"
#include "render/vk/resources/Upload.h"

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <mutex>
#include <string>
#include <system_error>
#include <unistd.h>

namespace qz::render::vk::test {

namespace {

/// Points XDG_CACHE_HOME at a per-process directory removed at exit.
void isolatePipelineCache() {
    static std::once_flag once;
    std::call_once(once, [] {
        static std::filesystem::path dir =
            std::filesystem::temp_directory_path() / ("qz-vk-kit-" + std::to_string(getpid()));
        setenv("XDG_CACHE_HOME", dir.c_str(), 1);
        std::atexit([] {
            std::error_code ec;
            std::filesystem::remove_all(dir, ec);
        });
    });
}

scene::Mesh quad(float y, uint32_t texture, uint64_t uid) {
    scene::Mesh m;
    // A 2 x 2 square in the plane x = 5, facing the camera at the origin.
    glm::vec3 const corners[4] = {{5.0f, y - 1.0f, -1.0f}, {5.0f, y + 1.0f, -1.0f}, {5.0f, y + 1.0f, 1.0f},
                                  {5.0f, y - 1.0f, 1.0f}};
    glm::vec2 const uvs[4] = {{0.0f, 1.0f}, {1.0f, 1.0f}, {1.0f, 0.0f}, {0.0f, 0.0f}};
    for (int i = 0; i < 4; ++i) {
        scene::Vertex v;
        v.position = corners[i];
        v.normal = {-1.0f, 0.0f, 0.0f};
        v.uv = uvs[i];
        m.vertices.push_back(v);
    }
    m.indices = {0, 1, 2, 0, 2, 3};
    scene::SubMesh sub;
    sub.indexCount = 6;
    sub.texture = texture;
    sub.twoSided = 1;
    m.subMeshes.push_back(sub);
    m.name = "quad" + std::to_string(uid);
    m.uid = uid;
    return m;
}

scene::Texture texture(uint32_t id, uint32_t rgba, uint64_t uid) {
    scene::Texture t;
    t.id = id;
    t.format = scene::texture_format::kRgba8;
    t.name = "test#texture " + std::to_string(id);
    t.uid = uid;
    scene::TextureLevel level;
    level.width = 4;
    level.height = 4;
    for (int i = 0; i < 16; ++i)
        for (int b = 0; b < 4; ++b) level.data.push_back(static_cast<uint8_t>(rgba >> (8 * b)));
    t.levels.push_back(std::move(level));
    return t;
}

}  // namespace

TestRenderer::~TestRenderer() {
    if (renderer) renderer->shutdown();
}

std::unique_ptr<VkRenderer> makeBareRenderer() {
    isolatePipelineCache();
    std::unique_ptr<Renderer> made = makeVkRenderer();
    return std::unique_ptr<VkRenderer>(static_cast<VkRenderer*>(made.release()));
}

TestRenderer makeTestRenderer() {
    TestRenderer kit;
    std::string why;
    if (vkTestDevice(why) == nullptr) {
        kit.skip = true;
        kit.message = "no Vulkan device: " + why;
        return kit;
    }
    SDL_Window* window = vkTestWindow(why);
    if (window == nullptr) {
        kit.skip = true;
        kit.message = "no test window: " + why;
        return kit;
    }
    std::unique_ptr<VkRenderer> r = makeBareRenderer();
    std::string error;
    if (!r->prepare(error)) {
        kit.message = "prepare failed: " + error;
        return kit;
    }
    if (!r->init(window, error)) {
        kit.message = "init failed: " + error;
        r->shutdown();
        return kit;
    }
    kit.renderer = std::move(r);
    return kit;
}

scene::SceneData smallScene() {
    scene::SceneData s;
    s.textures.push_back(texture(1, 0xFF2040C0u, 0x61));
    s.textures.push_back(texture(2, 0xFF30C020u, 0x62));
    s.meshes.push_back(quad(-1.5f, 1, 0x51));
    s.meshes.push_back(quad(1.5f, 2, 0x52));
    return s;
}

std::vector<std::string> uploadSmallScene(VkRenderer& r) {
    return r.uploadScene(smallScene());
}

Camera testCamera() {
    Camera c;
    c.position = {0.0f, 0.0f, 0.0f};
    c.yaw = 0.0f;
    c.pitch = 0.0f;
    c.fovDeg = 60.0f;
    c.zNear = 0.1f;
    c.zFar = 1000.0f;
    return c;
}

void drawAndPresent(VkRenderer& r, Viewport viewport, FrameOptions const& options) {
    r.drawFrame(testCamera(), viewport, options);
    r.present();
}

FrameOptions fsrOptions(int32_t quality, bool frameGeneration) {
    FrameOptions o;
    o.upscaler = 1;
    o.fsrQuality = quality;
    o.frameGeneration = frameGeneration;
    return o;
}

std::vector<uint8_t> readBuffer(VkRenderer& r, VkBuffer buffer, VkDeviceSize bytes) {
    GpuAllocator pool;
    pool.device = TestAccess::dev_(r).device;
    pool.properties = TestAccess::dev_(r).memoryProperties;
    pool.granularity = TestAccess::dev_(r).granularity;
    pool.blockSize = 0;
    GpuBuffer host = createBuffer(pool, bytes, VK_BUFFER_USAGE_TRANSFER_DST_BIT,
                                  VK_MEMORY_PROPERTY_HOST_VISIBLE_BIT | VK_MEMORY_PROPERTY_HOST_COHERENT_BIT);
    submitOnce(TestAccess::oneShot(r), [&](VkCommandBuffer cmd) {
        VkBufferCopy const region{0, 0, bytes};
        vkCmdCopyBuffer(cmd, buffer, host.buffer, 1, &region);
    });
    std::vector<uint8_t> out(bytes);
    std::memcpy(out.data(), host.mapped, bytes);
    vkDestroyBuffer(pool.device, host.buffer, nullptr);
    pool.releaseAll();
    return out;
}

void VkRendererFixture::SetUp() {
    kit_ = makeTestRenderer();
    if (kit_.skip) GTEST_SKIP() << kit_.message;
    ASSERT_TRUE(kit_.renderer != nullptr) << kit_.message;
}

void VkRendererFixture::TearDown() {
    if (kit_.renderer) kit_.renderer->shutdown();
}

}  // namespace qz::render::vk::test
