// Status reports: the description line, the ray-tracing record, the FSR
// state lines without contexts and AMD Anti-Lag.
#include "render/vk/VkRendererTestKit.h"
#include "render/vk/VkTestWindow.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace qz::render::vk::test {
namespace {

// --- describe ----------------------------------------------------------

/// A bare renderer whose device record says what describe() reads.
std::unique_ptr<VkRenderer> described() {
    auto r = makeBareRenderer();
    TestAccess::dev_(*r).apiVersion = VK_MAKE_API_VERSION(0, 1, 3, 230);
    TestAccess::dev_(*r).deviceName = "llvmpipe (LLVM 15.0.6, 256 bits)";
    TestAccess::dev_(*r).driverInfo = "llvmpipe Mesa 25.0.7";
    TestAccess::dev_(*r).bcSupported = true;
    TestAccess::dev_(*r).maxAnisotropy = 16.0f;
    TestAccess::dev_(*r).rtStatus.supported = true;
    return r;
}

void fakeAntiLag(VkDevice, void const*) {}

TEST(VkRendererStatus, DescribeNamesVersionDeviceAndEveryCapability) {
    auto r = described();
    EXPECT_EQ(r->describe(),
              "Vulkan 1.3.230 | llvmpipe (LLVM 15.0.6, 256 bits) | llvmpipe Mesa 25.0.7 | BC yes | aniso 16x | "
              "ray queries yes | Anti-Lag unavailable | no debug_utils");
}

TEST(VkRendererStatus, DescribeFieldsFollowTheirMembers) {
    struct Case {
        char const* what;
        void (*set)(VkRenderer&);
        char const* expected;
    };
    Case const cases[] = {
        {"no BC", [](VkRenderer& r) { TestAccess::dev_(r).bcSupported = false; }, " | BC NO | "},
        {"no anisotropy", [](VkRenderer& r) { TestAccess::dev_(r).maxAnisotropy = 1.0f; }, " | aniso 1x | "},
        {"fractional anisotropy", [](VkRenderer& r) { TestAccess::dev_(r).maxAnisotropy = 7.9f; }, " | aniso 7x | "},
        {"variant bits ignored",
         [](VkRenderer& r) { TestAccess::dev_(r).apiVersion = VK_MAKE_API_VERSION(5, 1, 4, 3); }, "Vulkan 1.4.3 | "},
        {"no ray tracing",
         [](VkRenderer& r) {
             TestAccess::dev_(r).rtStatus.supported = false;
             TestAccess::dev_(r).rtStatus.reason = "QZ_VK_NO_RT=1";
         },
         " | ray queries no (QZ_VK_NO_RT=1) | "},
        {"Anti-Lag off", [](VkRenderer& r) { TestAccess::dev_(r).antiLagUpdate = fakeAntiLag; }, " | Anti-Lag off | "},
        {"Anti-Lag on",
         [](VkRenderer& r) {
             TestAccess::dev_(r).antiLagUpdate = fakeAntiLag;
             TestAccess::dev_(r).antiLagOn = true;
         },
         " | Anti-Lag on | "},
        {"messenger without validation",
         [](VkRenderer& r) {
             TestAccess::instance_(r).messenger = reinterpret_cast<VkDebugUtilsMessengerEXT>(uint64_t{1});
         },
         " | debug_utils (no validation layer)"},
        {"validation", [](VkRenderer& r) { TestAccess::instance_(r).validation = true; }, " | validation on"},
    };
    for (Case const& c : cases) {
        auto r = described();
        c.set(*r);
        std::string const line = r->describe();
        EXPECT_NE(line.find(c.expected), std::string::npos) << c.what << ": " << line;
        TestAccess::instance_(*r).messenger = VK_NULL_HANDLE;  // not a real handle
    }
}

TEST(VkRendererStatus, DescribeOnLavapipe) {
    QZ_VK_RENDERER_OR_SKIP(r);
    std::string const line = r.describe();
    EXPECT_EQ(line.rfind("Vulkan 1.", 0), 0u) << line;
    EXPECT_NE(line.find(" | " + TestAccess::dev_(r).deviceName + " | "), std::string::npos) << line;
    EXPECT_NE(line.find(" | ray queries "), std::string::npos) << line;
    EXPECT_NE(line.find(" | Anti-Lag "), std::string::npos) << line;
    EXPECT_EQ(line.find('\n'), std::string::npos);
}

TEST(VkRendererStatus, NoRtEnvironmentShowsInDescribeAndTheRecord) {
    std::string why;
    if (vkTestWindow(why) == nullptr) GTEST_SKIP() << "no test window: " << why;
    EnvGuard const noRt("QZ_VK_NO_RT", "1");
    QZ_VK_RENDERER_OR_SKIP(r);
    EXPECT_NE(r.describe().find(" | ray queries no (QZ_VK_NO_RT=1) | "), std::string::npos) << r.describe();
    RtStatus const s = r.rayTracingStatus();
    EXPECT_FALSE(s.supported);
    EXPECT_EQ(s.reason, "QZ_VK_NO_RT=1");
    EXPECT_EQ(s.blasCount, 0u);
    EXPECT_EQ(s.instanceCount, 0u);
    EXPECT_EQ(s.tlasBuilds, 0u);
    EXPECT_FALSE(s.active);
}

TEST(VkRendererStatus, RayTracingStatusIsACopyOfTheRecord) {
    auto r = makeBareRenderer();
    TestAccess::dev_(*r).rtStatus.supported = true;
    TestAccess::dev_(*r).rtStatus.blasCount = 7;
    TestAccess::dev_(*r).rtStatus.tlasUpdates = 3;
    TestAccess::dev_(*r).rtStatus.reason = "";
    RtStatus s = r->rayTracingStatus();
    EXPECT_TRUE(s.supported);
    EXPECT_EQ(s.blasCount, 7u);
    EXPECT_EQ(s.tlasUpdates, 3u);
    s.blasCount = 1;
    EXPECT_EQ(TestAccess::dev_(*r).rtStatus.blasCount, 7u);
}

// --- FSR without contexts --------------------------------------------------

TEST(VkRendererStatus, FsrStatusLines) {
    struct Case {
        bool wanted;
        char const* unavailable;
        char const* inactive;
        char const* expected;
    };
    Case const cases[] = {
        {false, "", "", "FSR off"},
        {false, "FidelityFX SDK not in this build", "", "FSR off (unavailable: FidelityFX SDK not in this build)"},
        {true, "FidelityFX SDK not in this build", "", "!FSR inactive: FidelityFX SDK not in this build"},
        {true, "no independentBlend", "", "!FSR inactive: no independentBlend"},
        {true, "no independentBlend", "swapchain images cannot be blit targets",
         "!FSR inactive: swapchain images cannot be blit targets"},
        {true, "", "FSR upscaler context failed (ffx-api 3)", "!FSR inactive: FSR upscaler context failed (ffx-api 3)"},
    };
    for (Case const& c : cases) {
        auto r = makeBareRenderer();
        TestAccess::fsrWanted_(*r) = c.wanted;
        TestAccess::dev_(*r).fsrUnavailable = c.unavailable;
        TestAccess::fsrInactive_(*r) = c.inactive;
        EXPECT_EQ(r->fsrStatus(), c.expected);
    }
}

TEST(VkRendererStatus, FsrAvailabilityFollowsTheDevice) {
    auto bare = makeBareRenderer();
    EXPECT_FALSE(bare->fsrAvailable());  // no device
    EXPECT_EQ(bare->generatedFrames(), 0u);

    QZ_VK_RENDERER_OR_SKIP(r);
    EXPECT_EQ(r.fsrAvailable(), TestAccess::dev_(r).fsrUnavailable.empty());
    if (TestAccess::dev_(r).fsrUnavailable.empty()) EXPECT_EQ(r.fsrStatus(), "FSR off");
    else EXPECT_EQ(r.fsrStatus(), "FSR off (unavailable: " + TestAccess::dev_(r).fsrUnavailable + ")");
    TestAccess::generatedCount_(r) = 5;
    EXPECT_EQ(r.generatedFrames(), 5u);
}

// --- Anti-Lag ------------------------------------------------------------

/// What the fake vkAntiLagUpdateAMD saw (the records as the extension lays
/// them out).
struct AntiLagCall {
    uint32_t mode = 0;
    bool hasInfo = false;
    uint32_t stage = 0;
    uint64_t frame = 0;
};
std::vector<AntiLagCall> gAntiLagCalls;

void recordingAntiLag(VkDevice, void const* data) {
    struct Info {
        VkStructureType sType;
        void* pNext;
        uint32_t stage;
        uint64_t frameIndex;
    };
    struct Data {
        VkStructureType sType;
        void const* pNext;
        uint32_t mode;
        uint32_t maxFPS;
        Info const* info;
    };
    auto const* d = static_cast<Data const*>(data);
    EXPECT_EQ(d->sType, static_cast<VkStructureType>(1000476001));
    EXPECT_EQ(d->maxFPS, 0u);
    AntiLagCall c;
    c.mode = d->mode;
    c.hasInfo = d->info != nullptr;
    if (d->info) {
        EXPECT_EQ(d->info->sType, static_cast<VkStructureType>(1000476002));
        c.stage = d->info->stage;
        c.frame = d->info->frameIndex;
    }
    gAntiLagCalls.push_back(c);
}

TEST(VkRendererAntiLag, UnavailableWithoutTheExtensionAndSilent) {
    auto r = makeBareRenderer();
    EXPECT_FALSE(r->antiLagAvailable());
    TestAccess::antiLagWanted_(*r) = true;
    ::testing::internal::CaptureStderr();
    r->updateAntiLag();
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
    EXPECT_FALSE(TestAccess::dev_(*r).antiLagOn);
    EXPECT_FALSE(TestAccess::dev_(*r).antiLagMarkerPending);
    EXPECT_EQ(TestAccess::antiLagFrame_(*r), 0u);
}

TEST(VkRendererAntiLag, OnSendsInputMarkersAndPresentTheMatchingMarkerThenOffOnce) {
    gAntiLagCalls.clear();
    auto r = makeBareRenderer();
    TestAccess::dev_(*r).antiLagUpdate = recordingAntiLag;
    TestAccess::queuePresentHook_(*r) = [](VkSwapchainKHR, uint32_t) { return VK_SUCCESS; };
    EXPECT_TRUE(r->antiLagAvailable());

    TestAccess::antiLagWanted_(*r) = true;
    ::testing::internal::CaptureStderr();
    r->updateAntiLag();
    TestAccess::frameSubmitted_(*r) = true;
    r->present();
    r->updateAntiLag();
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "qz: AMD Anti-Lag on\n");
    EXPECT_TRUE(TestAccess::dev_(*r).antiLagOn);
    EXPECT_TRUE(TestAccess::dev_(*r).antiLagMarkerPending);
    EXPECT_EQ(TestAccess::antiLagFrame_(*r), 2u);

    TestAccess::antiLagWanted_(*r) = false;
    ::testing::internal::CaptureStderr();
    r->updateAntiLag();
    r->updateAntiLag();
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "qz: AMD Anti-Lag off\n");
    EXPECT_FALSE(TestAccess::dev_(*r).antiLagOn);

    // input(1), present(1), input(2), off.
    ASSERT_EQ(gAntiLagCalls.size(), 4u);
    EXPECT_EQ(gAntiLagCalls[0].mode, 1u);
    EXPECT_EQ(gAntiLagCalls[0].stage, 0u);
    EXPECT_EQ(gAntiLagCalls[0].frame, 1u);
    EXPECT_EQ(gAntiLagCalls[1].mode, 1u);
    EXPECT_EQ(gAntiLagCalls[1].stage, 1u);
    EXPECT_EQ(gAntiLagCalls[1].frame, 1u);
    EXPECT_EQ(gAntiLagCalls[2].frame, 2u);
    EXPECT_EQ(gAntiLagCalls[3].mode, 2u);
    EXPECT_FALSE(gAntiLagCalls[3].hasInfo);
}

TEST(VkRendererAntiLag, LavapipeHasNoAntiLag) {
    QZ_VK_RENDERER_OR_SKIP(r);
    EXPECT_EQ(r.antiLagAvailable(), TestAccess::dev_(r).antiLagUpdate != nullptr);
    if (!r.antiLagAvailable()) {
        EXPECT_NE(r.describe().find(" | Anti-Lag unavailable | "), std::string::npos);
    }
}

}  // namespace
}  // namespace qz::render::vk::test
