// Scene upload: makes a scene the one the following frames draw. Textures
// and meshes are created at once and their bytes staged before the call
// returns; the copies run at the start of the next frame. Keyed textures
// and meshes (content key = the scene record's uid) are kept in caches
// across uploads, so a scene that changes by one streamed unit re-uploads
// only what is new. What the new scene no longer uses is buried.
#include "render/MipChain.h"
#include "render/SceneCheck.h"
#include "render/camera/Bounds.h"
#include "render/translated/LightTextures.h"
#include "render/vk/VkRenderer.h"
#include "render/vk/device/VkCheck.h"

#include <algorithm>
#include <limits>
#include <unordered_set>
#include <utility>

namespace qz::render::vk {
namespace {

/// Block size of a scene generation: 64 MiB.
constexpr VkDeviceSize kSceneBlockSize = 64ull * 1024 * 1024;
/// Slots of the ray-traced texture array (slot 0 is the white default).
constexpr size_t kRayTracedTextureSlots = 4096;
constexpr VkDeviceSize kVertexBytes = sizeof(scene::Vertex);
static_assert(kVertexBytes == 72, "scene vertices are 72 bytes");

Bounds6 toBounds(Aabb const& box) { return {box.min.x, box.min.y, box.min.z, box.max.x, box.max.y, box.max.z}; }

void growBounds(Bounds6& bounds, Bounds6 const& box) {
    for (int i = 0; i < 3; ++i) {
        bounds[i] = std::min(bounds[i], box[i]);
        bounds[3 + i] = std::max(bounds[3 + i], box[3 + i]);
    }
}

bool sameMatrix(glm::mat4 const& a, glm::mat4 const& b) {
    for (int c = 0; c < 4; ++c)
        for (int r = 0; r < 4; ++r)
            if (a[c][r] != b[c][r]) return false;
    return true;
}

/// The values of a mesh record that follow from its model matrix and the
/// scene mesh: sphere, draw distance, pivot offset and world box.
void placeMesh(GpuMesh& record, scene::Mesh const& mesh) {
    record.sphere = boundingSphere(mesh.vertices.data(), mesh.vertices.size(), record.model);
    record.drawDistance = {mesh.lodNear, mesh.lodFar};
    record.pivotOffset = glm::vec3(record.model * glm::vec4(mesh.lodCentre, 1.0f)) - glm::vec3(record.sphere);
    record.bounds = toBounds(meshBounds(mesh));
}

bool isBcFormat(uint8_t format) {
    return format == scene::texture_format::kDxt1 || format == scene::texture_format::kDxt3 ||
           format == scene::texture_format::kDxt5;
}

/// The ramp signature of the identity ramp: entry i = (i, i, 0, 255).
std::array<uint32_t, 256> identityRampSignature() {
    std::array<uint32_t, 256> signature{};
    for (uint32_t i = 0; i < 256; ++i) signature[i] = i | (i << 8) | (255u << 24);
    return signature;
}

}  // namespace

VkFormat VkRenderer::sceneTextureFormat(uint8_t format) {
    switch (format) {
    case scene::texture_format::kBgra8: return VK_FORMAT_B8G8R8A8_UNORM;
    case scene::texture_format::kDxt1: return VK_FORMAT_BC1_RGBA_UNORM_BLOCK;
    case scene::texture_format::kDxt3: return VK_FORMAT_BC2_UNORM_BLOCK;
    case scene::texture_format::kDxt5: return VK_FORMAT_BC3_UNORM_BLOCK;
    default: return VK_FORMAT_R8G8B8A8_UNORM;
    }
}

uint32_t VkRenderer::rayTracedIndex(size_t entries, bool cube, bool rtAvailable, bool& beyondLimit) {
    beyondLimit = false;
    if (cube) return 0;
    size_t const index = entries + 1;
    if (index < kRayTracedTextureSlots) return static_cast<uint32_t>(index);
    if (rtAvailable) {
        beyondLimit = true;
        return 0;
    }
    // Without ray tracing nothing reads the slot; it keeps counting.
    return static_cast<uint32_t>(std::min<size_t>(index, std::numeric_limits<uint32_t>::max()));
}

std::shared_ptr<Generation> VkRenderer::makeGeneration(VkDeviceSize blockSize, bool deviceAddress,
                                                       std::optional<uint32_t> textureCount) {
    auto g = std::make_shared<Generation>();
    g->device = dev_.device;
    g->memory.device = dev_.device;
    vkGetPhysicalDeviceMemoryProperties(dev_.gpu, &g->memory.properties);
    VkPhysicalDeviceProperties properties{};
    vkGetPhysicalDeviceProperties(dev_.gpu, &properties);
    g->memory.granularity = std::max<VkDeviceSize>(properties.limits.bufferImageGranularity, 1);
    g->memory.blockSize = blockSize;
    g->memory.deviceAddress = deviceAddress;
    if (textureCount) {
        uint32_t const count = std::max<uint32_t>(*textureCount, 1);
        VkDescriptorPoolSize size{VK_DESCRIPTOR_TYPE_COMBINED_IMAGE_SAMPLER, count};
        VkDescriptorPoolCreateInfo pci{};
        pci.sType = VK_STRUCTURE_TYPE_DESCRIPTOR_POOL_CREATE_INFO;
        pci.maxSets = count;
        pci.poolSizeCount = 1;
        pci.pPoolSizes = &size;
        vkCheck(vkCreateDescriptorPool(dev_.device, &pci, nullptr, &g->pool),
                "vkCreateDescriptorPool(device_, &pci, nullptr, &g->pool)");
    }
    return g;
}

std::optional<SceneImage> VkRenderer::createSceneImage(scene::Texture const& texture,
                                                       std::shared_ptr<Generation> const& generation,
                                                       UploadBatch& batch, std::vector<std::string>& warnings) {
    VkFormat const format = sceneTextureFormat(texture.format);
    if (isBcFormat(texture.format) && !dev_.bcSupported) {
        textureWarning(warnings, texture, "BCn unsupported (no textureCompressionBC)");
        return std::nullopt;
    }
    std::string message;
    uint32_t const mips = usableMipCount(texture, message);
    if (!message.empty()) textureWarning(warnings, texture, message);
    if (mips == 0) return std::nullopt;
    uint32_t const layers = texture.cube ? 6 : 1;

    SceneImage img;
    VkDevice const device = dev_.device;
    // Nothing has used the image yet when a later step fails: it is
    // destroyed at once (its memory stays with the generation).
    struct Undo {
        VkDevice device;
        SceneImage& img;
        bool armed = true;
        ~Undo() {
            if (!armed) return;
            vkDestroyImageView(device, img.view, nullptr);
            vkDestroyImage(device, img.image, nullptr);
        }
    } undo{device, img};

    VkImageCreateInfo ci{};

    ci.sType = VK_STRUCTURE_TYPE_IMAGE_CREATE_INFO;
    ci.flags = texture.cube ? VK_IMAGE_CREATE_CUBE_COMPATIBLE_BIT : 0;
    ci.imageType = VK_IMAGE_TYPE_2D;
    ci.format = format;
    ci.extent = {texture.levels[0].width, texture.levels[0].height, 1};
    ci.mipLevels = mips;
    ci.arrayLayers = layers;
    ci.samples = VK_SAMPLE_COUNT_1_BIT;
    ci.tiling = VK_IMAGE_TILING_OPTIMAL;
    ci.usage = VK_IMAGE_USAGE_TRANSFER_DST_BIT | VK_IMAGE_USAGE_SAMPLED_BIT;
    ci.sharingMode = VK_SHARING_MODE_EXCLUSIVE;
    ci.initialLayout = VK_IMAGE_LAYOUT_UNDEFINED;
    vkCheck(vkCreateImage(device, &ci, nullptr, &img.image), "vkCreateImage(device_, &ci, nullptr, &img.image)");
    VkMemoryRequirements req{};
    vkGetImageMemoryRequirements(device, img.image, &req);
    Allocation const a = generation->memory.allocate(req, VK_MEMORY_PROPERTY_DEVICE_LOCAL_BIT);
    vkCheck(vkBindImageMemory(device, img.image, a.memory, a.offset),
            "vkBindImageMemory(device_, img.image, a.memory, a.offset)");

    VkImageViewCreateInfo vi{};

    vi.sType = VK_STRUCTURE_TYPE_IMAGE_VIEW_CREATE_INFO;
    vi.image = img.image;
    vi.viewType = texture.cube ? VK_IMAGE_VIEW_TYPE_CUBE : VK_IMAGE_VIEW_TYPE_2D;
    vi.format = format;
    vi.subresourceRange = {VK_IMAGE_ASPECT_COLOR_BIT, 0, mips, 0, layers};
    vkCheck(vkCreateImageView(device, &vi, nullptr, &img.view), "vkCreateImageView(device_, &vi, nullptr, &img.view)");

    img.generation = generation;
    img.cube = texture.cube;
    if (texture.cube) {
        // Cube textures are sampled through the translated shaders' own
        // sets; the generic shaders see the white texture.
        img.set = statics_.whiteSet;
    } else {
        VkDescriptorSetAllocateInfo ai{};
        ai.sType = VK_STRUCTURE_TYPE_DESCRIPTOR_SET_ALLOCATE_INFO;
        ai.descriptorPool = generation->pool;
        ai.descriptorSetCount = 1;
        ai.pSetLayouts = &layouts_.setLayout;
        VkDescriptorSet set = VK_NULL_HANDLE;
        vkCheck(vkAllocateDescriptorSets(device, &ai, &set), "vkAllocateDescriptorSets(device_, &ai, &set)");
        // The mip-biased sampler while FSR upscales, else the scene sampler.
        VkDescriptorImageInfo info{effectiveSceneSampler(), img.view, VK_IMAGE_LAYOUT_SHADER_READ_ONLY_OPTIMAL};
        VkWriteDescriptorSet w{};
        w.sType = VK_STRUCTURE_TYPE_WRITE_DESCRIPTOR_SET;
        w.dstSet = set;
        w.descriptorCount = 1;
        w.descriptorType = VK_DESCRIPTOR_TYPE_COMBINED_IMAGE_SAMPLER;
        w.pImageInfo = &info;
        vkUpdateDescriptorSets(device, 1, &w, 0, nullptr);
        img.set = set;
    }

    ImageUpload upload;
    upload.image = img.image;
    upload.layers = layers;
    for (uint32_t level = 0; level < mips; ++level) {
        scene::TextureLevel const& l = texture.levels[level];
        upload.levels.push_back(ImageLevel{l.data.data(), l.data.size(), l.width, l.height});
    }
    batch.images.push_back(std::move(upload));
    undo.armed = false;
    return img;
}

bool VkRenderer::uploadMesh(scene::Mesh const& mesh, std::shared_ptr<Generation> const& generation, GpuMesh& out,
                            UploadBatch& batch, std::vector<std::string>& warnings) {
    std::vector<scene::SubMesh> ranges;
    if (!meshDrawRanges(mesh, ranges, warnings)) return false;
    out.subMeshes = std::move(ranges);
    out.pointLists = mesh.lightBoxes;
    out.generation = generation;
    out.serial = ++meshSerial_;
    out.model = mesh.transform;
    out.skinned = !mesh.skinWeights.empty();
    out.waterSurface = mesh.name.find("watersurface") != std::string::npos;
    placeMesh(out, mesh);

    VkBufferUsageFlags const rtUsage =
        dev_.rtAvailable()
            ? VK_BUFFER_USAGE_SHADER_DEVICE_ADDRESS_BIT | VK_BUFFER_USAGE_ACCELERATION_STRUCTURE_BUILD_INPUT_READ_ONLY_BIT_KHR
            : 0;
    VkDeviceSize const vertexBytes = mesh.vertices.size() * kVertexBytes;
    VkDeviceSize const indexBytes = mesh.indices.size() * sizeof(uint32_t);
    try {
        out.vertices = createBuffer(generation->memory, vertexBytes,
                                    VK_BUFFER_USAGE_TRANSFER_SRC_BIT | VK_BUFFER_USAGE_TRANSFER_DST_BIT |
                                        VK_BUFFER_USAGE_VERTEX_BUFFER_BIT | rtUsage,
                                    VK_MEMORY_PROPERTY_DEVICE_LOCAL_BIT);
        out.indices =
            createBuffer(generation->memory, indexBytes,
                         VK_BUFFER_USAGE_TRANSFER_DST_BIT | VK_BUFFER_USAGE_INDEX_BUFFER_BIT | rtUsage,
                         VK_MEMORY_PROPERTY_DEVICE_LOCAL_BIT);
    } catch (...) {
        // A vertex buffer made before the failure goes the usual way.
        buryMesh(out);
        throw;
    }
    batch.buffers.push_back(BufferUpload{out.vertices.buffer, mesh.vertices.data(), vertexBytes, 0});
    batch.buffers.push_back(BufferUpload{out.indices.buffer, mesh.indices.data(), indexBytes, 0});
    out.vertexCount = mesh.vertices.size();
    out.indexCount = mesh.indices.size();
    return true;
}

std::vector<std::string> VkRenderer::uploadScene(scene::SceneData const& scene) {
    std::vector<std::string> warnings;
    if (!sceneUploadReady()) return warnings;  // before init (or after shutdown) there is nothing to upload to

    // 1. Every retained source completely, so the caches hold all of them.
    stageSources(std::numeric_limits<uint64_t>::max(), warnings);

    // 2. Reusable meshes of the previous scene go into the old cache.
    std::unordered_map<uint64_t, GpuMesh> oldCache = std::exchange(meshCache_, {});
    std::vector<SceneImage> images;
    // Records still held by the locals when an exception leaves are buried,
    // never dropped with their buffers alive.
    struct Leftovers {
        VkRenderer& r;
        std::unordered_map<uint64_t, GpuMesh>& oldCache;
        std::vector<SceneImage>& images;
        ~Leftovers() {
            for (auto& [key, mesh] : oldCache) r.buryMesh(mesh);
            for (SceneImage& image : images) r.buryTexture(image);
        }
    } leftovers{*this, oldCache, images};

    ++uploadSerial_;
    for (GpuMesh& m : meshes_) {
        m.inStaticGroup = false;
        m.groupSlots.clear();
        if (m.cacheKey == 0 || m.verticesUpdated || oldCache.contains(m.cacheKey)) {
            buryMesh(m);
        } else {
            uint64_t const key = m.cacheKey;
            oldCache.emplace(key, std::move(m));
        }
    }
    meshes_.clear();

    // 3. Scene indexes and the vertex updates staged for the old meshes.
    meshSlots_.clear();
    for (VertexStaging& s : vertexStaging_) {
        s.slots.clear();
        s.used = 0;
    }

    // 4. The previous scene's own textures, pools and top level.
    retireScene();

    // 5. Ray-tracing groups that changed or whose source went away.
    auto const retained = [this](uint64_t key) { return sources_.contains(key); };
    std::vector<RtGroup> groups;
    for (RtGroup& g : rtGroups_) {
        if (groupRetires(g, retained)) {
            buryGroup(g);
        } else {
            groups.push_back(std::move(g));
        }
    }
    rtGroups_ = std::move(groups);

    // 6. The new scene's generation.
    uint32_t const textureSets =
        static_cast<uint32_t>(std::min<size_t>(scene.textures.size(), std::numeric_limits<uint32_t>::max()));
    generation_ = makeGeneration(kSceneBlockSize, dev_.rtAvailable(), textureSets);

    UploadBatch batch;
    uploadTextures(scene, batch, images, warnings);

    // 8. Keyed textures neither this scene nor a retained source uses.
    for (auto it = textureCache_.begin(); it != textureCache_.end();) {
        SceneImage& entry = it->second;
        if (entry.lastUsed != uploadSerial_ && (entry.sourceKey == 0 || !sources_.contains(entry.sourceKey))) {
            buryTexture(entry);
            it = textureCache_.erase(it);
        } else {
            ++it;
        }
    }

    // 9. The scene's unkeyed textures (retireScene emptied the old list).
    sceneImages_ = std::exchange(images, {});

    uploadMeshes(scene, oldCache, batch, warnings);

    // 11. Old records that only a retained source still holds.
    for (auto& [key, mesh] : oldCache) {
        if (mesh.sourceKey != 0 && sources_.contains(mesh.sourceKey)) {
            meshCache_.emplace(key, std::move(mesh));
        } else {
            buryMesh(mesh);
        }
    }
    oldCache.clear();

    // 12-13. Light ramps and cookies of the environment.
    std::vector<uint8_t> const ramps = lightRampImage(scene.environment);
    if (statics_.lightRampImage.image != VK_NULL_HANDLE) {
        ImageUpload upload{statics_.lightRampImage.image, {}, 1};
        upload.levels.push_back(ImageLevel{ramps.data(), ramps.size(), uint32_t(kRampImageWidth),
                                           uint32_t(kRampImageHeight)});
        batch.images.push_back(std::move(upload));
    }
    rampSignature_ = identityRampSignature();
    cookieIds_ = lightCookieIds(scene.environment);
    std::vector<uint8_t> const cookies = cookieArray(cookieIds_, scene.textures);
    size_t constexpr kCookieLayerBytes = size_t(kCookieSize) * kCookieSize * 4;
    uint32_t const cookieLayers =
        static_cast<uint32_t>(std::min<size_t>(statics_.cookieLayers, cookies.size() / kCookieLayerBytes));
    if (statics_.cookieImage.image != VK_NULL_HANDLE && cookieLayers > 0) {
        ImageUpload upload{statics_.cookieImage.image, {}, cookieLayers};
        upload.levels.push_back(ImageLevel{cookies.data(), kCookieLayerBytes * cookieLayers, uint32_t(kCookieSize),
                                           uint32_t(kCookieSize)});
        batch.images.push_back(std::move(upload));
    }

    // 14. Every byte into one staging buffer, copied by the next frame.
    stageBatch(batch);

    sceneInfo_ = scene::SceneData{};
    sceneInfo_.environment = scene.environment;
    sceneUploaded_ = true;

    // 15. Programs, material sets and bindings of the translated shaders.
    uploadOriginals(scene, warnings);
    return warnings;
}

void VkRenderer::uploadTextures(scene::SceneData const& scene, UploadBatch& batch, std::vector<SceneImage>& images,
                                std::vector<std::string>& warnings) {
    for (scene::Texture const& t : scene.textures) {
        if (textureById_.contains(t.id)) {
            textureWarning(warnings, t, "duplicate texture id, first one wins");
            continue;
        }
        SceneImage const* image = nullptr;
        if (t.uid == 0) {
            std::optional<SceneImage> made = createSceneImage(t, generation_, batch, warnings);
            if (!made) continue;
            images.push_back(std::move(*made));
            image = &images.back();
        } else {
            auto it = textureCache_.find(t.uid);
            if (it == textureCache_.end()) {
                std::optional<SceneImage> made = createSceneImage(t, generation_, batch, warnings);
                if (!made) continue;
                it = textureCache_.emplace(t.uid, std::move(*made)).first;
            }
            it->second.lastUsed = uploadSerial_;
            image = &it->second;
        }
        bool beyondLimit = false;
        uint32_t const rtIndex = rayTracedIndex(textureById_.size(), t.cube, dev_.rtAvailable(), beyondLimit);
        if (beyondLimit) textureWarning(warnings, t, "beyond the 4096 ray-traced textures: rays see it white");
        textureById_.emplace(t.id, TextureRef{image->image, image->view, image->set, rtIndex, image->cube});
    }
}

void VkRenderer::uploadMeshes(scene::SceneData const& scene, std::unordered_map<uint64_t, GpuMesh>& oldCache,
                              UploadBatch& batch, std::vector<std::string>& warnings) {
    meshSlots_.assign(scene.meshes.size(), -1);
    sceneBounds_ = kEmptyBounds;
    std::unordered_set<uint64_t> seen;
    for (size_t i = 0; i < scene.meshes.size(); ++i) {
        scene::Mesh const& m = scene.meshes[i];
        // A key met again in this upload counts as no key.
        bool const keyed = m.uid != 0 && seen.insert(m.uid).second;
        auto cached = keyed ? oldCache.find(m.uid) : oldCache.end();
        GpuMesh record;
        if (cached != oldCache.end() && cached->second.vertexCount == m.vertices.size() &&
            cached->second.indexCount == m.indices.size()) {
            record = std::move(cached->second);
            oldCache.erase(cached);
            if (!sameMatrix(record.model, m.transform)) {
                record.model = m.transform;
                record.skyAnchor = glm::vec3(0.0f);
                placeMesh(record, m);
            }
        } else if (!uploadMesh(m, generation_, record, batch, warnings)) {
            continue;
        }
        record.cacheKey = keyed ? m.uid : 0;
        // The scene model carries no light-group mask: every group.
        record.lightGroupMask = 0xFFFFFFFFu;
        growBounds(sceneBounds_, record.bounds);
        meshSlots_[i] = static_cast<int64_t>(meshes_.size());
        meshes_.push_back(std::move(record));
    }
}

}  // namespace qz::render::vk
