// Acceleration structures: the pure rules of geometry gathering, instance
// placement, group reuse and scratch sharing; then real structures built on
// the driver and checked with ray queries from a compute shader against a
// CPU ray caster.
#include "render/vk/device/VkCheck.h"
#include "render/vk/resources/Accel.h"
#include "render/vk/resources/AccelGeometry.h"
#include "render/vk/resources/RtGroup.h"

#include "render/translated/ShaderTranslate.h"
#include "render/vk/VkTestDevice.h"

#include <gtest/gtest.h>
#include <glm/gtc/matrix_transform.hpp>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

namespace qz::render::vk {
namespace {

/// A zeroed Vulkan record with its type and next pointer set.
template <typename T>
T chained(VkStructureType type, void* next) {
    T t{};
    t.sType = type;
    t.pNext = next;
    return t;
}

scene::SubMesh sub(uint32_t first, uint32_t count, uint8_t blend = 0, uint8_t alpha = 0, uint8_t shadow = 0,
                   uint8_t shadowOnly = 0, uint32_t texture = 0) {
    scene::SubMesh s;
    s.firstIndex = first;
    s.indexCount = count;
    s.blendClass = blend;
    s.alphaTest = alpha;
    s.castsShadow = shadow;
    s.shadowOnly = shadowOnly;
    s.texture = texture;
    return s;
}

// ---------------------------------------------------------------------------
// Classes and masks

TEST(AccelClasses, ClassOfOneSubmesh) {
    struct Row {
        const char* what;
        uint8_t blend, shadow, shadowOnly;
        uint32_t indexCount;
        bool water, drawFirst;
        uint8_t expected;
    };
    const Row rows[] = {
        {"opaque solid", 0, 0, 0, 3, false, false, 1},
        {"alpha-tested solid", 1, 0, 0, 6, false, false, 1},
        {"blended", 2, 1, 0, 3, false, false, 0},
        {"blend class 3", 3, 0, 0, 3, false, false, 0},
        {"fewer than 3 indices", 0, 1, 0, 2, false, false, 0},
        {"draw-first", 0, 1, 0, 3, false, true, 0},
        {"solid shadow caster", 0, 1, 0, 3, false, false, 5},
        {"water", 0, 0, 0, 3, true, false, 2},
        {"water shadow caster", 0, 1, 0, 3, true, false, 6},
        {"shadow-only caster", 0, 1, 1, 3, false, false, 4},
        {"shadow-only water caster", 0, 1, 1, 3, true, false, 4},
        {"shadow-only, no shadow", 0, 0, 1, 3, false, false, 0},
    };
    for (const Row& r : rows) {
        const scene::SubMesh s = sub(0, r.indexCount, r.blend, 0, r.shadow, r.shadowOnly);
        EXPECT_EQ(rtClass(s, r.water, r.drawFirst), r.expected) << r.what;
    }
}

TEST(AccelClasses, MeshClassesAndTheirStructures) {
    const std::vector<scene::SubMesh> subs = {sub(0, 3, 0, 0, 1), sub(3, 3), sub(6, 3, 0, 0, 1), sub(9, 3, 2)};
    const uint8_t water[] = {0, 0, 1};  // shorter than the submesh list: the rest is not water
    EXPECT_EQ(rtClasses(subs, false, water), (std::vector<uint8_t>{5, 1, 6, 0}));
    EXPECT_EQ(rtClasses(subs, true, {}), (std::vector<uint8_t>{6, 2, 6, 0}));
    const uint8_t first[] = {0, 1};
    EXPECT_EQ(rtClasses(subs, false, {}, first), (std::vector<uint8_t>{5, 0, 5, 0}));

    // One structure per distinct class, always in the order 1, 2, 4, 5, 6.
    const uint8_t classes[] = {6, 0, 5, 1, 6, 4, 2, 1};
    EXPECT_EQ(blasMasks(classes), (std::vector<uint32_t>{1, 2, 4, 5, 6}));
    const uint8_t none[] = {0, 0};
    EXPECT_TRUE(blasMasks(none).empty());
}

// ---------------------------------------------------------------------------
// Geometry gathering

TEST(AccelGeometry, OpacityAndAlphaReference) {
    struct Row {
        uint8_t blend, alpha;
        bool opaque;
        float alphaRef;
    };
    const Row rows[] = {
        {0, 0, true, 0.0f},
        {1, 40, false, 128.0f / 255.0f},   // alpha-tested below 128 tests at 128
        {1, 0, false, 128.0f / 255.0f},
        {1, 200, false, 200.0f / 255.0f},
        {1, 128, false, 128.0f / 255.0f},
        {0, 40, false, 40.0f / 255.0f},    // not alpha-tested: the byte as it is
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(testing::Message() << "blend " << int(r.blend) << " alpha " << int(r.alpha));
        EXPECT_EQ(geometryOpaque(r.blend, r.alpha), r.opaque);
        EXPECT_FLOAT_EQ(geometryAlphaRef(r.blend, r.alpha), r.alphaRef);
    }
}

TEST(AccelGeometry, GathersTheSubmeshesOfOneMaskInOrder) {
    const std::vector<scene::SubMesh> subs = {sub(0, 6, 0, 0, 0, 0, 11), sub(6, 3, 0, 0, 1, 0, 12),
                                              sub(9, 9, 1, 40, 0, 0, 13)};
    const uint8_t masks[] = {1, 5, 1};
    BlasRecord out;
    gatherGeometries(0x1000, 0x2000, 18, subs, masks, 1, out, 0x3000);
    ASSERT_EQ(out.geometries.size(), 2u);
    ASSERT_EQ(out.ranges.size(), 2u);
    ASSERT_EQ(out.records.size(), 2u);
    EXPECT_EQ(out.textureIds, (std::vector<uint32_t>{11, 13}));

    const auto& t = out.geometries[0].geometry.triangles;
    EXPECT_EQ(out.geometries[0].geometryType, VK_GEOMETRY_TYPE_TRIANGLES_KHR);
    EXPECT_EQ(t.vertexFormat, VK_FORMAT_R32G32B32_SFLOAT);
    EXPECT_EQ(t.vertexStride, 72u);
    EXPECT_EQ(t.maxVertex, 17u);
    EXPECT_EQ(t.indexType, VK_INDEX_TYPE_UINT32);
    EXPECT_EQ(t.vertexData.deviceAddress, 0x1000u);
    EXPECT_EQ(t.indexData.deviceAddress, 0x2000u);
    EXPECT_EQ(t.transformData.deviceAddress, 0x3000u);
    EXPECT_EQ(out.geometries[0].flags, VkGeometryFlagsKHR(VK_GEOMETRY_OPAQUE_BIT_KHR));
    EXPECT_EQ(out.geometries[1].flags, 0u);

    EXPECT_EQ(out.ranges[0].primitiveCount, 2u);
    EXPECT_EQ(out.ranges[0].primitiveOffset, 0u);
    EXPECT_EQ(out.ranges[1].primitiveCount, 3u);
    EXPECT_EQ(out.ranges[1].primitiveOffset, 36u);  // first index 9, 4 bytes each

    const GeometryRecord& r = out.records[1];
    EXPECT_EQ(r.vertices, 0x1000u);
    EXPECT_EQ(r.indices, 0x2000u);
    EXPECT_EQ(r.firstIndex, 9u);
    EXPECT_EQ(r.texture, 0u);
    EXPECT_FLOAT_EQ(r.alphaRef, 128.0f / 255.0f);
    EXPECT_EQ(r.pad, 0u);
    EXPECT_EQ(r.transform, 0x3000u);

    // A second mask appends behind what is there; a mask list shorter than
    // the submeshes leaves the rest out.
    const uint8_t shortMasks[] = {1, 5};
    gatherGeometries(0x1000, 0x2000, 18, subs, shortMasks, 5, out, 0);
    ASSERT_EQ(out.records.size(), 3u);
    EXPECT_EQ(out.records[2].firstIndex, 6u);
    EXPECT_EQ(out.records[2].transform, 0u);
}

// ---------------------------------------------------------------------------
// Instance placement and the instance table

BlasRecord recordWith(std::vector<uint32_t> textureIds, uint64_t scratch, uint32_t mask) {
    BlasRecord b;
    for (uint32_t id : textureIds) {
        GeometryRecord g;
        g.firstIndex = id * 3;
        b.records.push_back(g);
        b.textureIds.push_back(id);
    }
    b.scratchSize = scratch;
    b.mask = mask;
    b.instance.mask = mask;
    return b;
}

TEST(AccelInstances, PlacementIndexesTheTableAndFillsTextures) {
    GeometryTable table;
    const TextureSlotOf slotOf = [](uint32_t id) -> uint32_t { return id == 7 ? 3 : id == 8 ? 4 : 0; };
    BlasRecord a = recordWith({7, 99}, 512, 5);
    BlasRecord b = recordWith({8}, 256, 2);

    glm::mat4 model = glm::translate(glm::mat4(1.0f), glm::vec3(10.0f, 20.0f, 30.0f));
    model[0][1] = 0.5f;  // column 0, row 1
    placeInstance(table, a, model, slotOf);
    placeInstance(table, b, glm::mat4(1.0f), slotOf);

    EXPECT_EQ(a.instance.instanceCustomIndex, 0u);
    EXPECT_EQ(b.instance.instanceCustomIndex, 2u);
    EXPECT_EQ(a.instance.mask, 5u);
    EXPECT_EQ(b.instance.mask, 2u);
    EXPECT_EQ(a.instance.transform.matrix[0][3], 10.0f);
    EXPECT_EQ(a.instance.transform.matrix[1][3], 20.0f);
    EXPECT_EQ(a.instance.transform.matrix[2][3], 30.0f);
    EXPECT_EQ(a.instance.transform.matrix[1][0], 0.5f);
    EXPECT_EQ(a.instance.transform.matrix[0][1], 0.0f);
    ASSERT_EQ(table.records.size(), 3u);
    EXPECT_EQ(table.records[0].texture, 3u);
    EXPECT_EQ(table.records[1].texture, 0u);  // not in the scene: the white default
    EXPECT_EQ(table.records[2].texture, 4u);
    EXPECT_EQ(table.records[1].firstIndex, 99u * 3);
    EXPECT_EQ(table.maxScratch, 512u);
    EXPECT_EQ(a.records[0].texture, 0u) << "the record's own templates stay untouched";
}

TEST(AccelInstances, CustomIndexLimitIs24Bits) {
    GeometryTable table;
    table.records.reserve(size_t(kMaxCustomIndex) + 4);
    table.records.resize(kMaxCustomIndex);  // 16,777,215 records
    BlasRecord b = recordWith({1, 2}, 0, 1);
    placeInstance(table, b, glm::mat4(1.0f), {});
    EXPECT_EQ(b.instance.instanceCustomIndex, kMaxCustomIndex);
    EXPECT_EQ(b.instance.mask, 1u);
    EXPECT_EQ(table.records.size(), size_t(kMaxCustomIndex) + 2);

    BlasRecord c = recordWith({3}, 0, 1);
    table.records.resize(size_t(kMaxCustomIndex) + 1);  // 2^24
    try {
        placeInstance(table, c, glm::mat4(1.0f), {});
        FAIL() << "no error at 2^24 records";
    } catch (const std::runtime_error& e) {
        EXPECT_STREQ(e.what(), "RT: more than 2^24 geometries");
    }
    EXPECT_EQ(table.records.size(), size_t(kMaxCustomIndex) + 1);
}

struct FakeMesh {
    std::vector<BlasRecord> blas;
    bool inStaticGroup = false;
    bool hiddenByDistance = false;
};

TEST(AccelInstances, TableListsGroupsThenFreeMeshes) {
    auto tagged = [](uint32_t tag, uint32_t mask) {
        BlasRecord b;
        b.instance.instanceCustomIndex = tag;
        b.instance.mask = mask;
        return b;
    };
    std::vector<RtGroup> groups(2);
    groups[0].blas = tagged(1, 1);
    groups[1].blas = tagged(2, 4);
    groups[1].maskedByDistance = true;
    std::vector<FakeMesh> meshes(3);
    meshes[0].blas = {tagged(10, 1), tagged(11, 4)};
    meshes[1].blas = {tagged(20, 1)};
    meshes[1].inStaticGroup = true;
    meshes[2].blas = {tagged(30, 2)};
    meshes[2].hiddenByDistance = true;

    const auto list = collectInstances(groups, meshes);
    std::vector<std::pair<uint32_t, uint32_t>> got;
    for (const auto& i : list) got.emplace_back(i.instanceCustomIndex, i.mask);
    EXPECT_EQ(got, (std::vector<std::pair<uint32_t, uint32_t>>{{1, 1}, {2, 0}, {10, 1}, {11, 4}, {30, 0}}));
    EXPECT_EQ(groups[1].blas.instance.mask, 4u) << "masking is for the list only";
}

// ---------------------------------------------------------------------------
// Group reuse

TEST(AccelGroups, ReusedOnlyWhenEverythingMatches) {
    RtGroup g;
    g.sourceKey = 42;
    g.range = {10.0f, 200.0f};
    g.centre = {1.0f, 2.0f, 3.0f};
    g.blas.mask = 5;
    g.memberVersions = {3, 8};
    g.memberTransforms = {MemberTransform{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0}, MemberTransform{}};
    const GroupIdentity same{42, g.range, g.centre, 5, g.memberVersions, g.memberTransforms};
    EXPECT_TRUE(groupMatches(g, same));

    struct Row {
        const char* what;
        std::function<void(RtGroup&, GroupIdentity&)> change;
    };
    const Row rows[] = {
        {"changed", [](RtGroup& x, GroupIdentity&) { x.changed = true; }},
        {"source key", [](RtGroup&, GroupIdentity& w) { w.sourceKey = 43; }},
        {"range min", [](RtGroup&, GroupIdentity& w) { w.range[0] = 10.5f; }},
        {"range max", [](RtGroup&, GroupIdentity& w) { w.range[1] = FLT_MAX; }},
        {"centre z", [](RtGroup&, GroupIdentity& w) { w.centre[2] = 3.0001f; }},
        {"mask", [](RtGroup&, GroupIdentity& w) { w.mask = 1; }},
        {"member version", [](RtGroup&, GroupIdentity& w) { w.memberVersions[1] = 9; }},
        {"member count", [](RtGroup&, GroupIdentity& w) { w.memberVersions.push_back(10); }},
        {"transform", [](RtGroup&, GroupIdentity& w) { w.memberTransforms[1][11] = 1.0f; }},
        {"transform -0", [](RtGroup&, GroupIdentity& w) { w.memberTransforms[1][0] = -0.0f; }},  // byte-for-byte
        {"transform count", [](RtGroup&, GroupIdentity& w) { w.memberTransforms.pop_back(); }},
    };
    for (const Row& r : rows) {
        RtGroup x = g;
        GroupIdentity w = same;
        r.change(x, w);
        EXPECT_FALSE(groupMatches(x, w)) << r.what;
    }
}

TEST(AccelGroups, RetiredWhenChangedOrItsSourceIsGone) {
    const auto retained = [](uint64_t key) { return key == 7; };
    RtGroup g;
    EXPECT_FALSE(groupRetires(g, retained)) << "no source: kept";
    g.sourceKey = 7;
    EXPECT_FALSE(groupRetires(g, retained));
    g.sourceKey = 8;
    EXPECT_TRUE(groupRetires(g, retained));
    g.sourceKey = 0;
    g.changed = true;
    EXPECT_TRUE(groupRetires(g, retained));
}

// ---------------------------------------------------------------------------
// Scratch sharing

TEST(AccelScratch, BudgetAndLayout) {
    const VkDeviceSize MiB = 1024 * 1024;
    struct Row {
        VkDeviceSize largest, sum, budget;
    };
    const Row rows[] = {{1 * MiB, 10 * MiB, 10 * MiB}, {1 * MiB, 100 * MiB, 64 * MiB}, {80 * MiB, 200 * MiB, 80 * MiB},
                        {0, 0, 0}};
    for (const Row& r : rows) EXPECT_EQ(blasScratchBudget(r.largest, r.sum), r.budget) << r.largest << " " << r.sum;

    const ScratchLayout l = scratchLayout(1000, 300, 256, 0x10010);
    EXPECT_EQ(l.bufferSize, 1000u + 512 + 256);
    EXPECT_EQ(l.blasOffset, 0xF0u);  // to 0x10100
    EXPECT_EQ(l.tlasOffset, 0xF0u + 1000);
    EXPECT_LE(l.tlasOffset + alignUp(300, 256), l.bufferSize) << "the worst misalignment still fits";
    EXPECT_EQ(scratchLayout(1000, 300, 256, 0x10000).blasOffset, 0u);

    EXPECT_EQ(instanceBufferBytes(0), 64u);
    EXPECT_EQ(instanceBufferBytes(3), 192u);
    EXPECT_EQ(geometryBufferBytes(0), 40u);
    EXPECT_EQ(geometryBufferBytes(5), 200u);
}

// ---------------------------------------------------------------------------
// On the driver

/// A device with acceleration structures, ray queries and buffer device
/// addresses (the shared test device has none of them).
struct RtDevice {
    test::VkTestDevice dev;  ///< for runOneShot
    AccelDevice accel;
    VkPhysicalDeviceAccelerationStructurePropertiesKHR asProps{};
    bool ok = false;
    std::string why;
};

const RtDevice& rtDevice() {
    static RtDevice* shared = [] {
        auto* r = new RtDevice;  // lives until exit, like the shared test device
        std::string why;
        const test::VkTestDevice* base = test::vkTestDevice(why);
        if (!base) {
            r->why = "no Vulkan device: " + why;
            return r;
        }
        VkPhysicalDevice gpu = base->gpu;
        const char* exts[] = {VK_KHR_ACCELERATION_STRUCTURE_EXTENSION_NAME, VK_KHR_RAY_QUERY_EXTENSION_NAME,
                              VK_KHR_DEFERRED_HOST_OPERATIONS_EXTENSION_NAME};
        uint32_t n = 0;
        vkEnumerateDeviceExtensionProperties(gpu, nullptr, &n, nullptr);
        std::vector<VkExtensionProperties> have(n);
        vkEnumerateDeviceExtensionProperties(gpu, nullptr, &n, have.data());
        for (const char* e : exts) {
            bool found = false;
            for (const auto& h : have) found = found || std::strcmp(h.extensionName, e) == 0;
            if (!found) {
                r->why = std::string("driver lacks ") + e;
                return r;
            }
        }
        VkPhysicalDeviceRayQueryFeaturesKHR rq = chained<VkPhysicalDeviceRayQueryFeaturesKHR>(VK_STRUCTURE_TYPE_PHYSICAL_DEVICE_RAY_QUERY_FEATURES_KHR, nullptr);
        VkPhysicalDeviceAccelerationStructureFeaturesKHR as = chained<VkPhysicalDeviceAccelerationStructureFeaturesKHR>(VK_STRUCTURE_TYPE_PHYSICAL_DEVICE_ACCELERATION_STRUCTURE_FEATURES_KHR, &rq);
        VkPhysicalDeviceVulkan12Features f12 = chained<VkPhysicalDeviceVulkan12Features>(VK_STRUCTURE_TYPE_PHYSICAL_DEVICE_VULKAN_1_2_FEATURES, &as);
        VkPhysicalDeviceVulkan13Features f13 = chained<VkPhysicalDeviceVulkan13Features>(VK_STRUCTURE_TYPE_PHYSICAL_DEVICE_VULKAN_1_3_FEATURES, &f12);
        VkPhysicalDeviceFeatures2 f2 = chained<VkPhysicalDeviceFeatures2>(VK_STRUCTURE_TYPE_PHYSICAL_DEVICE_FEATURES_2, &f13);
        vkGetPhysicalDeviceFeatures2(gpu, &f2);
        if (!as.accelerationStructure || !rq.rayQuery || !f12.bufferDeviceAddress || !f13.synchronization2) {
            r->why = "driver lacks accelerationStructure, rayQuery, bufferDeviceAddress or synchronization2";
            return r;
        }
        VkPhysicalDeviceRayQueryFeaturesKHR wantRq = chained<VkPhysicalDeviceRayQueryFeaturesKHR>(VK_STRUCTURE_TYPE_PHYSICAL_DEVICE_RAY_QUERY_FEATURES_KHR, nullptr);
        wantRq.rayQuery = VK_TRUE;
        VkPhysicalDeviceAccelerationStructureFeaturesKHR wantAs = chained<VkPhysicalDeviceAccelerationStructureFeaturesKHR>(VK_STRUCTURE_TYPE_PHYSICAL_DEVICE_ACCELERATION_STRUCTURE_FEATURES_KHR, &wantRq);
        wantAs.accelerationStructure = VK_TRUE;
        VkPhysicalDeviceVulkan12Features want12 = chained<VkPhysicalDeviceVulkan12Features>(VK_STRUCTURE_TYPE_PHYSICAL_DEVICE_VULKAN_1_2_FEATURES, &wantAs);
        want12.bufferDeviceAddress = VK_TRUE;
        VkPhysicalDeviceVulkan13Features want13 = chained<VkPhysicalDeviceVulkan13Features>(VK_STRUCTURE_TYPE_PHYSICAL_DEVICE_VULKAN_1_3_FEATURES, &want12);
        want13.synchronization2 = VK_TRUE;
        VkPhysicalDeviceFeatures2 want = chained<VkPhysicalDeviceFeatures2>(VK_STRUCTURE_TYPE_PHYSICAL_DEVICE_FEATURES_2, &want13);
        float priority = 1.0f;
        VkDeviceQueueCreateInfo qci = chained<VkDeviceQueueCreateInfo>(VK_STRUCTURE_TYPE_DEVICE_QUEUE_CREATE_INFO, nullptr);
        qci.queueFamilyIndex = base->queueFamily;
        qci.queueCount = 1;
        qci.pQueuePriorities = &priority;
        VkDeviceCreateInfo dci = chained<VkDeviceCreateInfo>(VK_STRUCTURE_TYPE_DEVICE_CREATE_INFO, &want);
        dci.queueCreateInfoCount = 1;
        dci.pQueueCreateInfos = &qci;
        dci.enabledExtensionCount = 3;
        dci.ppEnabledExtensionNames = exts;
        VkDevice device = VK_NULL_HANDLE;
        if (VkResult res = vkCreateDevice(gpu, &dci, nullptr, &device); res != VK_SUCCESS) {
            r->why = "vkCreateDevice with ray queries failed: " + std::to_string(int(res));
            return r;
        }
        r->dev = *base;
        r->dev.device = device;
        vkGetDeviceQueue(device, base->queueFamily, 0, &r->dev.queue);
        r->asProps.sType = VK_STRUCTURE_TYPE_PHYSICAL_DEVICE_ACCELERATION_STRUCTURE_PROPERTIES_KHR;
        VkPhysicalDeviceProperties2 p2{};
        p2.sType = VK_STRUCTURE_TYPE_PHYSICAL_DEVICE_PROPERTIES_2;
        p2.pNext = &r->asProps;
        vkGetPhysicalDeviceProperties2(gpu, &p2);
        r->accel = loadAccelDevice(device, r->asProps.minAccelerationStructureScratchOffsetAlignment);
        r->ok = true;
        return r;
    }();
    return *shared;
}

#define QZ_RT_DEVICE_OR_SKIP(NAME)                 \
    const RtDevice& NAME = rtDevice();             \
    if (!NAME.ok) GTEST_SKIP() << NAME.why

GpuAllocator addressPool(const RtDevice& rt) {
    GpuAllocator pool;
    pool.device = rt.dev.device;
    pool.properties = rt.dev.memory;
    pool.granularity = std::max<VkDeviceSize>(rt.dev.properties.limits.bufferImageGranularity, 1);
    pool.blockSize = 4 * 1024 * 1024;
    pool.deviceAddress = true;
    return pool;
}

constexpr VkMemoryPropertyFlags kHost = VK_MEMORY_PROPERTY_HOST_VISIBLE_BIT | VK_MEMORY_PROPERTY_HOST_COHERENT_BIT;

// For each ray: the committed hit's distance, instance custom index,
// instance id, geometry index and primitive index (-1 on a miss), the
// geometry record found through custom index + geometry index, and how many
// non-opaque candidates the traversal met.
constexpr const char* kQueryShader = R"(#version 460
#extension GL_EXT_ray_query : require
layout(local_size_x = 1) in;
struct Ray { vec4 origin; vec4 dir; uint mask; uint p0, p1, p2; };
struct Geom { uvec2 vertices; uvec2 indices; uint firstIndex; uint texture; float alphaRef; uint pad; uvec2 transform; };
struct Hit { float t; int custom; int instance; int geometry; int primitive; uint candidates; uint firstIndex; uint texture; };
layout(set = 0, binding = 0) uniform accelerationStructureEXT tlas;
layout(std430, set = 0, binding = 1) readonly buffer Rays { Ray rays[]; };
layout(std430, set = 0, binding = 2) readonly buffer Geoms { Geom geoms[]; };
layout(std430, set = 0, binding = 3) writeonly buffer Hits { Hit hits[]; };
void main() {
    uint i = gl_GlobalInvocationID.x;
    rayQueryEXT q;
    rayQueryInitializeEXT(q, tlas, gl_RayFlagsNoneEXT, rays[i].mask, rays[i].origin.xyz, 0.0, rays[i].dir.xyz, 1000.0);
    uint candidates = 0u;
    while (rayQueryProceedEXT(q)) {
        if (rayQueryGetIntersectionTypeEXT(q, false) == gl_RayQueryCandidateIntersectionTriangleEXT) {
            candidates++;
            rayQueryConfirmIntersectionEXT(q);
        }
    }
    Hit h;
    h.candidates = candidates;
    if (rayQueryGetIntersectionTypeEXT(q, true) == gl_RayQueryCommittedIntersectionTriangleEXT) {
        h.t = rayQueryGetIntersectionTEXT(q, true);
        h.custom = rayQueryGetIntersectionInstanceCustomIndexEXT(q, true);
        h.instance = rayQueryGetIntersectionInstanceIdEXT(q, true);
        h.geometry = rayQueryGetIntersectionGeometryIndexEXT(q, true);
        h.primitive = rayQueryGetIntersectionPrimitiveIndexEXT(q, true);
        Geom g = geoms[h.custom + h.geometry];
        h.firstIndex = g.firstIndex;
        h.texture = g.texture;
    } else {
        h.t = -1.0; h.custom = -1; h.instance = -1; h.geometry = -1; h.primitive = -1;
        h.firstIndex = 0xFFFFFFFFu; h.texture = 0xFFFFFFFFu;
    }
    hits[i] = h;
}
)";

struct GpuRay {
    glm::vec4 origin;
    glm::vec4 dir;
    uint32_t mask;
    uint32_t pad[3];
};
struct GpuHit {
    float t;
    int32_t custom, instance, geometry, primitive;
    uint32_t candidates, firstIndex, texture;
};
static_assert(sizeof(GpuRay) == 48 && sizeof(GpuHit) == 32);

/// The CPU reference: nearest hit of a ray among the instances' triangles.
struct RefHit {
    float t = -1.0f;
    int instance = -1, geometry = -1, primitive = -1;
};

struct RefTriangle {
    glm::vec3 a, b, c;
    int geometry, primitive;
};

std::optional<float> intersect(glm::vec3 o, glm::vec3 d, const RefTriangle& tri) {
    const glm::vec3 e1 = tri.b - tri.a, e2 = tri.c - tri.a;
    const glm::vec3 p = glm::cross(d, e2);
    const float det = glm::dot(e1, p);
    if (std::fabs(det) < 1e-9f) return std::nullopt;
    const glm::vec3 s = o - tri.a;
    const float u = glm::dot(s, p) / det;
    const glm::vec3 qv = glm::cross(s, e1);
    const float v = glm::dot(d, qv) / det;
    if (u < 0 || v < 0 || u + v > 1) return std::nullopt;
    const float t = glm::dot(e2, qv) / det;
    if (t < 0 || t > 1000) return std::nullopt;
    return t;
}

RefHit reference(glm::vec3 o, glm::vec3 d, uint32_t rayMask, const std::vector<RefTriangle>& local,
                 const std::vector<std::pair<glm::mat4, uint32_t>>& instances) {
    RefHit best;
    for (size_t i = 0; i < instances.size(); ++i) {
        if ((instances[i].second & rayMask) == 0) continue;
        for (const RefTriangle& tri : local) {
            const glm::mat4& m = instances[i].first;
            RefTriangle w{glm::vec3(m * glm::vec4(tri.a, 1)), glm::vec3(m * glm::vec4(tri.b, 1)),
                          glm::vec3(m * glm::vec4(tri.c, 1)), tri.geometry, tri.primitive};
            if (auto t = intersect(o, d, w); t && (best.t < 0 || *t < best.t)) {
                best.t = *t;
                best.instance = int(i);
                best.geometry = tri.geometry;
                best.primitive = tri.primitive;
            }
        }
    }
    return best;
}

/// The scene of the driver test: one mesh of three one-triangle submeshes
/// (an opaque solid one, an alpha-tested solid one, a shadow-only caster),
/// its mask-1 structure, and two instances of it.
struct Scene {
    const RtDevice& rt;
    GpuAllocator pool;
    GpuBuffer vertexBuf, indexBuf, instanceBuf, geomBuf, rayBuf, hitBuf, scratchBuf;
    BlasRecord blas;
    GpuBuffer tlasStorage;
    VkAccelerationStructureKHR tlas = VK_NULL_HANDLE;
    GeometryTable table;
    std::vector<scene::Vertex> vertices;
    std::vector<RefTriangle> local;  ///< the mask-1 triangles in model space
    std::vector<std::pair<glm::mat4, uint32_t>> instances;
    ScratchLayout scratch;
    VkDeviceAddress scratchAddress = 0;
    VkDescriptorSetLayout setLayout = VK_NULL_HANDLE;
    VkPipelineLayout layout = VK_NULL_HANDLE;
    VkPipeline pipeline = VK_NULL_HANDLE;
    VkDescriptorPool descPool = VK_NULL_HANDLE;
    VkDescriptorSet set = VK_NULL_HANDLE;
    static constexpr uint32_t kMaxRays = 16;

    explicit Scene(const RtDevice& r) : rt(r), pool(addressPool(r)) {}
    ~Scene() {
        VkDevice d = rt.dev.device;
        vkDeviceWaitIdle(d);
        vkDestroyPipeline(d, pipeline, nullptr);
        vkDestroyPipelineLayout(d, layout, nullptr);
        vkDestroyDescriptorPool(d, descPool, nullptr);
        vkDestroyDescriptorSetLayout(d, setLayout, nullptr);
        destroyAccelerationStructure(rt.accel, tlas, tlasStorage);
        destroyAccelerationStructure(rt.accel, blas.as, blas.storage);
        for (GpuBuffer* b : {&vertexBuf, &indexBuf, &instanceBuf, &geomBuf, &rayBuf, &hitBuf, &scratchBuf})
            vkDestroyBuffer(d, b->buffer, nullptr);
        pool.releaseAll();
    }

    VkDeviceAddress address(const GpuBuffer& b) const { return bufferAddress(rt.dev.device, b.buffer); }

    void writeVertices() { std::memcpy(vertexBuf.mapped, vertices.data(), vertices.size() * sizeof(scene::Vertex)); }

    void writeInstances() {
        std::vector<VkAccelerationStructureInstanceKHR> list;
        for (const auto& [model, mask] : instances) {
            BlasRecord copy = blas;
            copy.instance.mask = mask;
            placeInstance(table, copy, model, [](uint32_t id) -> uint32_t { return id == 7 ? 3 : 0; });
            list.push_back(copy.instance);
        }
        std::memcpy(instanceBuf.mapped, list.data(), list.size() * sizeof(list[0]));
        std::memcpy(geomBuf.mapped, table.records.data(), table.records.size() * sizeof(GeometryRecord));
    }

    void build(std::string& skip) {
        VkDevice d = rt.dev.device;
        const VkBufferUsageFlags input = VK_BUFFER_USAGE_SHADER_DEVICE_ADDRESS_BIT |
                                         VK_BUFFER_USAGE_ACCELERATION_STRUCTURE_BUILD_INPUT_READ_ONLY_BIT_KHR |
                                         VK_BUFFER_USAGE_STORAGE_BUFFER_BIT;
        const glm::vec3 corners[3][3] = {{{0, 0, 0}, {1, 0, 0}, {0, 1, 0}},
                                         {{2, 0, 0}, {3, 0, 0}, {2, 1, 0}},
                                         {{4, 0, 0}, {5, 0, 0}, {4, 1, 0}}};
        for (auto& tri : corners)
            for (const glm::vec3& p : tri) {
                scene::Vertex v;
                v.position = p;
                vertices.push_back(v);
            }
        const std::vector<uint32_t> indices = {0, 1, 2, 3, 4, 5, 6, 7, 8};
        const std::vector<scene::SubMesh> subs = {sub(0, 3, 0, 0, 0, 0, 7), sub(3, 3, 1, 40, 0, 0, 99),
                                                  sub(6, 3, 0, 0, 1, 1, 5)};
        const std::vector<uint8_t> classes = rtClasses(subs, false, {});
        ASSERT_EQ(blasMasks(classes), (std::vector<uint32_t>{1, 4}));
        local = {{corners[0][0], corners[0][1], corners[0][2], 0, 0}, {corners[1][0], corners[1][1], corners[1][2], 1, 0}};

        vertexBuf = createBuffer(pool, vertices.size() * sizeof(scene::Vertex), input, kHost);
        indexBuf = createBuffer(pool, indices.size() * 4, input, kHost);
        writeVertices();
        std::memcpy(indexBuf.mapped, indices.data(), indices.size() * 4);

        MeshGeometry mesh{vertexBuf.buffer, indexBuf.buffer, uint32_t(vertices.size()), subs, classes};
        addMeshGeometries(d, mesh, 1, blas, 0);
        ASSERT_EQ(blas.geometries.size(), 2u);
        createBlas(rt.accel, blas, true, 1, pool);
        ASSERT_NE(blas.as, VK_NULL_HANDLE);
        EXPECT_NE(blas.instance.accelerationStructureReference, 0u);
        EXPECT_EQ(blas.scratchSize % rt.accel.asScratchAlignment, 0u);

        instances = {{glm::translate(glm::mat4(1.0f), glm::vec3(0, 0, 5)), 1},
                     {glm::translate(glm::mat4(1.0f), glm::vec3(0, 0.5f, 10)), 1}};
        instanceBuf = createBuffer(pool, instanceBufferBytes(instances.size()), input, kHost);
        geomBuf = createBuffer(pool, geometryBufferBytes(2 * blas.records.size()), VK_BUFFER_USAGE_STORAGE_BUFFER_BIT |
                                                                                        VK_BUFFER_USAGE_SHADER_DEVICE_ADDRESS_BIT,
                               kHost);
        writeInstances();
        ASSERT_EQ(table.records.size(), 4u);

        const TlasSizes ts = tlasSizes(rt.accel, address(instanceBuf), uint32_t(instances.size()));
        tlas = createAccelerationStructure(rt.accel, VK_ACCELERATION_STRUCTURE_TYPE_TOP_LEVEL_KHR, ts.structure,
                                           tlasStorage, pool);
        const VkDeviceSize budget = blasScratchBudget(table.maxScratch, blas.scratchSize);
        scratch = scratchLayout(budget, ts.scratch, rt.accel.asScratchAlignment, 0);
        scratchBuf = createBuffer(pool, scratch.bufferSize,
                                  VK_BUFFER_USAGE_STORAGE_BUFFER_BIT | VK_BUFFER_USAGE_SHADER_DEVICE_ADDRESS_BIT,
                                  VK_MEMORY_PROPERTY_DEVICE_LOCAL_BIT);
        scratchAddress = address(scratchBuf);
        scratch = scratchLayout(budget, ts.scratch, rt.accel.asScratchAlignment, scratchAddress);

        rayBuf = createBuffer(pool, kMaxRays * sizeof(GpuRay), VK_BUFFER_USAGE_STORAGE_BUFFER_BIT, kHost);
        hitBuf = createBuffer(pool, kMaxRays * sizeof(GpuHit), VK_BUFFER_USAGE_STORAGE_BUFFER_BIT, kHost);

        ASSERT_EQ(test::runOneShot(rt.dev, [&](VkCommandBuffer cmd) {
                      BuildQueue q;
                      EXPECT_FALSE(queueBlasBuild(rt.accel, cmd, q, blas, scratchAddress + scratch.blasOffset,
                                                  budget, true))
                          << "a first build is never an update";
                      flushBuilds(rt.accel, cmd, q);
                      recordTlasBuild(rt.accel, cmd, tlas, address(instanceBuf), uint32_t(instances.size()),
                                      scratchAddress + scratch.tlasOffset, false,
                                      VK_PIPELINE_STAGE_2_COMPUTE_SHADER_BIT);
                  }),
                  VK_SUCCESS);
        makePipeline(skip);
    }

    void makePipeline(std::string& skip) {
        std::string log;
        const std::vector<uint32_t> spirv = original::compileGlsl(kQueryShader, original::GlslStage::compute, "query.comp", log);
        if (spirv.empty()) {
            skip = "the ray-query shader does not compile: " + log;
            return;
        }
        VkDevice d = rt.dev.device;
        VkDescriptorSetLayoutBinding b[4]{};
        for (uint32_t i = 0; i < 4; ++i) {
            b[i].binding = i;
            b[i].descriptorType = i == 0 ? VK_DESCRIPTOR_TYPE_ACCELERATION_STRUCTURE_KHR : VK_DESCRIPTOR_TYPE_STORAGE_BUFFER;
            b[i].descriptorCount = 1;
            b[i].stageFlags = VK_SHADER_STAGE_COMPUTE_BIT;
        }
        VkDescriptorSetLayoutCreateInfo lci = chained<VkDescriptorSetLayoutCreateInfo>(VK_STRUCTURE_TYPE_DESCRIPTOR_SET_LAYOUT_CREATE_INFO, nullptr);
        lci.bindingCount = 4;
        lci.pBindings = b;
        vkCheck(vkCreateDescriptorSetLayout(d, &lci, nullptr, &setLayout), "set layout");
        VkPipelineLayoutCreateInfo pli = chained<VkPipelineLayoutCreateInfo>(VK_STRUCTURE_TYPE_PIPELINE_LAYOUT_CREATE_INFO, nullptr);
        pli.setLayoutCount = 1;
        pli.pSetLayouts = &setLayout;
        vkCheck(vkCreatePipelineLayout(d, &pli, nullptr, &layout), "pipeline layout");
        VkShaderModuleCreateInfo smi = chained<VkShaderModuleCreateInfo>(VK_STRUCTURE_TYPE_SHADER_MODULE_CREATE_INFO, nullptr);
        smi.codeSize = spirv.size() * 4;
        smi.pCode = spirv.data();
        VkShaderModule module = VK_NULL_HANDLE;
        vkCheck(vkCreateShaderModule(d, &smi, nullptr, &module), "shader module");
        VkComputePipelineCreateInfo cpi = chained<VkComputePipelineCreateInfo>(VK_STRUCTURE_TYPE_COMPUTE_PIPELINE_CREATE_INFO, nullptr);
        cpi.stage = chained<VkPipelineShaderStageCreateInfo>(VK_STRUCTURE_TYPE_PIPELINE_SHADER_STAGE_CREATE_INFO, nullptr);
        cpi.stage.stage = VK_SHADER_STAGE_COMPUTE_BIT;
        cpi.stage.module = module;
        cpi.stage.pName = "main";
        cpi.layout = layout;
        const VkResult made = vkCreateComputePipelines(d, VK_NULL_HANDLE, 1, &cpi, nullptr, &pipeline);
        vkDestroyShaderModule(d, module, nullptr);
        vkCheck(made, "compute pipeline");

        VkDescriptorPoolSize sizes[2] = {{VK_DESCRIPTOR_TYPE_ACCELERATION_STRUCTURE_KHR, 1},
                                         {VK_DESCRIPTOR_TYPE_STORAGE_BUFFER, 3}};
        VkDescriptorPoolCreateInfo dpi = chained<VkDescriptorPoolCreateInfo>(VK_STRUCTURE_TYPE_DESCRIPTOR_POOL_CREATE_INFO, nullptr);
        dpi.maxSets = 1;
        dpi.poolSizeCount = 2;
        dpi.pPoolSizes = sizes;
        vkCheck(vkCreateDescriptorPool(d, &dpi, nullptr, &descPool), "descriptor pool");
        VkDescriptorSetAllocateInfo ai = chained<VkDescriptorSetAllocateInfo>(VK_STRUCTURE_TYPE_DESCRIPTOR_SET_ALLOCATE_INFO, nullptr);
        ai.descriptorPool = descPool;
        ai.descriptorSetCount = 1;
        ai.pSetLayouts = &setLayout;
        vkCheck(vkAllocateDescriptorSets(d, &ai, &set), "descriptor set");

        VkWriteDescriptorSetAccelerationStructureKHR asw = chained<VkWriteDescriptorSetAccelerationStructureKHR>(VK_STRUCTURE_TYPE_WRITE_DESCRIPTOR_SET_ACCELERATION_STRUCTURE_KHR, nullptr);
        asw.accelerationStructureCount = 1;
        asw.pAccelerationStructures = &tlas;
        VkDescriptorBufferInfo infos[3] = {{rayBuf.buffer, 0, VK_WHOLE_SIZE},
                                           {geomBuf.buffer, 0, VK_WHOLE_SIZE},
                                           {hitBuf.buffer, 0, VK_WHOLE_SIZE}};
        VkWriteDescriptorSet w[4]{};
        for (uint32_t i = 0; i < 4; ++i) {
            w[i].sType = VK_STRUCTURE_TYPE_WRITE_DESCRIPTOR_SET;
            w[i].dstSet = set;
            w[i].dstBinding = i;
            w[i].descriptorCount = 1;
            w[i].descriptorType = b[i].descriptorType;
            if (i == 0) w[i].pNext = &asw;
            else w[i].pBufferInfo = &infos[i - 1];
        }
        vkUpdateDescriptorSets(d, 4, w, 0, nullptr);
    }

    std::vector<GpuHit> trace(const std::vector<GpuRay>& rays, const std::function<void(VkCommandBuffer)>& before) {
        std::memcpy(rayBuf.mapped, rays.data(), rays.size() * sizeof(GpuRay));
        EXPECT_EQ(test::runOneShot(rt.dev, [&](VkCommandBuffer cmd) {
                      if (before) before(cmd);
                      vkCmdBindPipeline(cmd, VK_PIPELINE_BIND_POINT_COMPUTE, pipeline);
                      vkCmdBindDescriptorSets(cmd, VK_PIPELINE_BIND_POINT_COMPUTE, layout, 0, 1, &set, 0, nullptr);
                      vkCmdDispatch(cmd, uint32_t(rays.size()), 1, 1);
                  }),
                  VK_SUCCESS);
        std::vector<GpuHit> hits(rays.size());
        std::memcpy(hits.data(), hitBuf.mapped, hits.size() * sizeof(GpuHit));
        return hits;
    }

    /// Every ray against the CPU reference: distance, instance, geometry,
    /// primitive, and the geometry record reached through the custom index.
    void checkAgainstReference(const std::vector<GpuRay>& rays, const std::vector<GpuHit>& hits) {
        for (size_t i = 0; i < rays.size(); ++i) {
            SCOPED_TRACE(testing::Message() << "ray " << i);
            const RefHit ref = reference(glm::vec3(rays[i].origin), glm::vec3(rays[i].dir), rays[i].mask, local, instances);
            const GpuHit& h = hits[i];
            if (ref.t < 0) {
                EXPECT_LT(h.t, 0.0f);
                EXPECT_EQ(h.instance, -1);
                continue;
            }
            EXPECT_NEAR(h.t, ref.t, 1e-4f);
            EXPECT_EQ(h.instance, ref.instance);
            EXPECT_EQ(h.custom, ref.instance * 2);  // two geometry records per instance
            EXPECT_EQ(h.geometry, ref.geometry);
            EXPECT_EQ(h.primitive, ref.primitive);
            EXPECT_EQ(h.firstIndex, ref.geometry == 0 ? 0u : 3u);
            EXPECT_EQ(h.texture, ref.geometry == 0 ? 3u : 0u) << "texture id 7 is slot 3; 99 is not in the scene";
            // Only the alpha-tested geometry is offered to the shader as a candidate.
            if (ref.geometry == 0) EXPECT_EQ(h.candidates, 0u);
            else EXPECT_GE(h.candidates, 1u);
        }
    }
};

GpuRay ray(float x, float y, float z = 0.0f, uint32_t mask = 0xFF) {
    return {glm::vec4(x, y, z, 1), glm::vec4(0, 0, 1, 0), mask, {}};
}

TEST(AccelDriver, RayQueriesSeeTheBuiltStructures) {
    QZ_RT_DEVICE_OR_SKIP(rt);
    Scene s(rt);
    std::string skip;
    s.build(skip);
    if (HasFatalFailure()) return;
    if (!skip.empty()) GTEST_SKIP() << skip;

    const std::vector<GpuRay> rays = {
        ray(0.25f, 0.25f),        // instance 0, opaque triangle
        ray(2.25f, 0.25f),        // instance 0, alpha-tested triangle
        ray(4.25f, 0.25f),        // the shadow-only triangle is not in the mask-1 structure
        ray(0.25f, 0.6f),         // both instances: the nearer wins
        ray(0.25f, 1.2f),         // only instance 1 (raised by 0.5)
        ray(0.75f, 0.75f),        // beside the triangle
        ray(0.25f, 0.25f, 0, 4),  // the shadow mask sees no mask-1 instance
        ray(2.2f, 1.1f, 7.0f),    // starts between the instances
    };
    std::vector<GpuHit> hits = s.trace(rays, {});
    s.checkAgainstReference(rays, hits);
    EXPECT_NEAR(hits[0].t, 5.0f, 1e-4f);
    EXPECT_NEAR(hits[4].t, 10.0f, 1e-4f);
    EXPECT_EQ(hits[4].instance, 1);
    EXPECT_LT(hits[2].t, 0.0f);
    EXPECT_LT(hits[6].t, 0.0f);

    // Moving instance 1 nearer and refitting the top level in place.
    s.instances[1].first = glm::translate(glm::mat4(1.0f), glm::vec3(0, 0.5f, 3));
    s.table = {};
    s.writeInstances();
    hits = s.trace(rays, [&](VkCommandBuffer cmd) {
        recordTlasBuild(rt.accel, cmd, s.tlas, s.address(s.instanceBuf), 2, s.scratchAddress + s.scratch.tlasOffset,
                        true, VK_PIPELINE_STAGE_2_COMPUTE_SHADER_BIT);
    });
    s.checkAgainstReference(rays, hits);
    EXPECT_NEAR(hits[3].t, 3.0f, 1e-4f);
    EXPECT_EQ(hits[3].instance, 1);

    // Refitting the bottom level after its vertices moved 1 along z, then
    // updating the top level over it.
    for (scene::Vertex& v : s.vertices) v.position.z += 1.0f;
    s.writeVertices();
    for (RefTriangle& t : s.local) t.a.z += 1, t.b.z += 1, t.c.z += 1;
    hits = s.trace(rays, [&](VkCommandBuffer cmd) {
        BuildQueue q;
        EXPECT_TRUE(queueBlasBuild(rt.accel, cmd, q, s.blas, s.scratchAddress + s.scratch.blasOffset,
                                   s.blas.scratchSize, true));
        flushBuilds(rt.accel, cmd, q);
        EXPECT_TRUE(q.infos.empty());
        EXPECT_EQ(q.scratchOffset, 0u);
        recordTlasBuild(rt.accel, cmd, s.tlas, s.address(s.instanceBuf), 2, s.scratchAddress + s.scratch.tlasOffset,
                        true, VK_PIPELINE_STAGE_2_COMPUTE_SHADER_BIT);
    });
    s.checkAgainstReference(rays, hits);
    EXPECT_NEAR(hits[0].t, 6.0f, 1e-4f);
}

TEST(AccelDriver, BuildsPastTheBudgetAreFlushedInBatches) {
    QZ_RT_DEVICE_OR_SKIP(rt);
    // Two records whose scratch together passes a budget of one: the second
    // build flushes the first, and both land at the start of the scratch.
    BlasRecord a, b;
    a.scratchSize = b.scratchSize = 1024;
    a.updatable = true;
    BuildQueue q;
    int builds = 0;
    AccelDevice counting = rt.accel;
    static int* counter = nullptr;
    counter = &builds;
    counting.vkCmdBuildAccelerationStructuresKHR = [](VkCommandBuffer, uint32_t n,
                                                      const VkAccelerationStructureBuildGeometryInfoKHR*,
                                                      const VkAccelerationStructureBuildRangeInfoKHR* const*) {
        *counter += int(n) * 100 + 1;
    };
    ASSERT_EQ(test::runOneShot(rt.dev, [&](VkCommandBuffer cmd) {
                  queueBlasBuild(counting, cmd, q, a, 0x10000, 1024, false);
                  EXPECT_EQ(q.infos[0].scratchData.deviceAddress, 0x10000u);
                  EXPECT_EQ(q.infos[0].flags, VkBuildAccelerationStructureFlagsKHR(
                                                  VK_BUILD_ACCELERATION_STRUCTURE_ALLOW_UPDATE_BIT_KHR |
                                                  VK_BUILD_ACCELERATION_STRUCTURE_PREFER_FAST_BUILD_BIT_KHR));
                  queueBlasBuild(counting, cmd, q, b, 0x10000, 1024, true);
                  EXPECT_EQ(builds, 101) << "the first build was flushed alone";
                  ASSERT_EQ(q.infos.size(), 1u);
                  EXPECT_EQ(q.infos[0].scratchData.deviceAddress, 0x10000u);
                  EXPECT_EQ(q.infos[0].mode, VK_BUILD_ACCELERATION_STRUCTURE_MODE_BUILD_KHR)
                      << "a record that is not updatable is always rebuilt";
                  EXPECT_EQ(q.infos[0].flags, VkBuildAccelerationStructureFlagsKHR(
                                                  VK_BUILD_ACCELERATION_STRUCTURE_PREFER_FAST_TRACE_BIT_KHR));
                  EXPECT_EQ(q.scratchOffset, 1024u);
                  flushBuilds(counting, cmd, q);
                  flushBuilds(counting, cmd, q);  // nothing queued: nothing recorded
                  EXPECT_EQ(builds, 202);
              }),
              VK_SUCCESS);
    EXPECT_TRUE(a.built && b.built);
}

TEST(AccelDriver, CreationFailuresLeaveNothingBehind) {
    QZ_RT_DEVICE_OR_SKIP(rt);
    GpuAllocator pool = addressPool(rt);
    pool.properties.memoryTypeCount = 0;  // no memory type fits anything
    GpuBuffer storage;
    storage.mapped = &pool;  // stale contents are cleared
    try {
        createAccelerationStructure(rt.accel, VK_ACCELERATION_STRUCTURE_TYPE_TOP_LEVEL_KHR, 4096, storage, pool);
        FAIL() << "no error without a memory type";
    } catch (const std::runtime_error& e) {
        EXPECT_STREQ(e.what(), "no Vulkan memory type for request");
    }
    EXPECT_TRUE(pool.blocks.empty());
    EXPECT_EQ(storage.buffer, VK_NULL_HANDLE);
    EXPECT_EQ(storage.mapped, nullptr);
}

}  // namespace
}  // namespace qz::render::vk
