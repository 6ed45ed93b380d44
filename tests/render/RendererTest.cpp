#include "NullRenderer.h"
#include "render/Renderer.h"
#include "render/ScreenFilter.h"

#include <SDL_video.h>
#include <gtest/gtest.h>

#include <cstddef>
#include <cstring>

namespace qz::render {
namespace {

static_assert(kWindowOpenGl == SDL_WINDOW_OPENGL);
static_assert(kWindowVulkan == SDL_WINDOW_VULKAN);

/// A back end that keeps every default of the base class.
class PlainRenderer final : public fakes::NullRenderer {
public:
    const std::string& describe() const override {
        static const std::string line = "plain";
        return line;
    }
};

TEST(Renderer, BaseDefaults) {
    PlainRenderer r;
    const Renderer& base = r;
    EXPECT_EQ(base.fsrStatus(), "FSR: Vulkan only");
    EXPECT_FALSE(base.fsrAvailable());
    EXPECT_FALSE(base.antiLagAvailable());
    EXPECT_EQ(base.generatedFrames(), 0u);
    r.updateAntiLag();
    const RtStatus s = base.rayTracingStatus();
    EXPECT_FALSE(s.supported || s.active || s.localLightShadows || s.ao || s.sunGi ||
                 s.reflections);
    EXPECT_EQ(s.blasCount + s.instanceCount + s.geometryCount + s.waterInstances +
                  s.lodMaskedInstances + s.tlasBuilds + s.tlasUpdates + s.blasRefits +
                  s.blasRebuilds + s.blasBuilds,
              0u);
    EXPECT_TRUE(s.reason.empty());
}

#if defined(__GNUC__) && defined(__x86_64__)
/// The vtable slot of a virtual member function under the Itanium C++ ABI,
/// where such a pointer holds 1 + the byte offset of its slot.
template <class F>
std::ptrdiff_t slotOf(F f) {
    static_assert(sizeof(F) == 2 * sizeof(std::ptrdiff_t));
    std::ptrdiff_t words[2];
    std::memcpy(words, &f, sizeof f);
    EXPECT_EQ(words[0] & 1, 1) << "not a virtual function";
    return (words[0] - 1) / std::ptrdiff_t(sizeof(void*));
}

TEST(Renderer, OperationsInInterfaceOrder) {
    // Slots 0 and 1 are the destructor and the deleting destructor; the 21
    // named operations follow without a gap: 23 operations in all.
    const std::ptrdiff_t slots[] = {
        slotOf(&Renderer::windowFlags),      slotOf(&Renderer::prepare),
        slotOf(&Renderer::init),             slotOf(&Renderer::uploadScene),
        slotOf(&Renderer::retainSource),     slotOf(&Renderer::releaseSource),
        slotOf(&Renderer::residentCount),    slotOf(&Renderer::updateVertices),
        slotOf(&Renderer::invalidateSwapchain), slotOf(&Renderer::drawFrame),
        slotOf(&Renderer::screenshot),       slotOf(&Renderer::present),
        slotOf(&Renderer::setVsync),         slotOf(&Renderer::describe),
        slotOf(&Renderer::rayTracingStatus), slotOf(&Renderer::fsrStatus),
        slotOf(&Renderer::fsrAvailable),     slotOf(&Renderer::generatedFrames),
        slotOf(&Renderer::antiLagAvailable), slotOf(&Renderer::updateAntiLag),
        slotOf(&Renderer::shutdown),
    };
    for (size_t i = 0; i < std::size(slots); ++i) EXPECT_EQ(slots[i], std::ptrdiff_t(i + 2)) << i;
}
#endif

TEST(FrameOptions, Defaults) {
    const FrameOptions o;
    EXPECT_TRUE(o.lighting);
    EXPECT_TRUE(o.cullBackFaces);
    EXPECT_EQ(o.msaa, 1);
    EXPECT_EQ(o.raysPerPixel, 2);
    EXPECT_EQ(o.brightness, 1.0f);
    EXPECT_TRUE(o.oceanFft);
    EXPECT_TRUE(o.lightShafts);
    EXPECT_EQ(o.wind, glm::vec2(0.25f, 0.1f));
    EXPECT_EQ(o.fsrQuality, 1);
    EXPECT_EQ(o.sharpness, 0.5f);
    // Every other field zero, false or empty.
    EXPECT_TRUE(o.overlayLines.empty() && o.lineSegments.empty() && o.overlayVertices.empty() &&
                o.waterVolumes.empty() && o.splashDroplets.empty() && o.lights.empty() &&
                o.particleVertices.empty() && o.particleBatches.empty() && o.meshFades.empty() &&
                o.cellRects.empty());
    EXPECT_FALSE(o.sunShadows || o.originalShadows || o.fxaa || o.hdr || o.originalShaders ||
                 o.rtLights || o.rtReflections || o.rtAo || o.rtGi || o.waterDetail ||
                 o.frameGeneration || o.antiLag || o.followSky);
    EXPECT_EQ(o.time + o.screenFade + o.weatherAmount, 0.0f);
    EXPECT_EQ(o.rtMode + o.tonemap + o.water + o.waterColor + o.atmosphere + o.weather + o.upscaler,
              0);
    EXPECT_EQ(o.waterDebug, 0);
    EXPECT_EQ(o.screenFilter, nullptr);
    EXPECT_EQ(o.look, nullptr);
    EXPECT_EQ(o.shade, nullptr);
    EXPECT_EQ(o.lookOverride, nullptr);
    EXPECT_EQ(o.followAnchor, glm::vec3(0.0f));
    for (const UiImage& image : o.uiImages) {
        EXPECT_EQ(image.pixels, nullptr);
        EXPECT_EQ(image.size + image.width + image.height + image.version, 0u);
    }
    EXPECT_EQ(o.ripples.heights, nullptr);
    EXPECT_FALSE(o.ripples.usable());
}

TEST(ScreenFilter, ActiveWhenAnyPassHasWork) {
    EXPECT_FALSE(ScreenFilter{}.active());
    struct Case {
        const char* what;
        void (*set)(ScreenFilter&);
    };
    const Case cases[] = {
        {"force", [](ScreenFilter& f) { f.force = 1; }},
        {"alphaA", [](ScreenFilter& f) { f.alphaA = 0.1f; }},
        {"amountC", [](ScreenFilter& f) { f.amountC = 0.1f; }},
        {"feedbackAmount", [](ScreenFilter& f) { f.feedbackAmount = 0.1f; }},
        {"feedbackKeep 0.9", [](ScreenFilter& f) { f.feedbackKeep = 0.9f; }},
        {"noiseAlpha", [](ScreenFilter& f) { f.noiseAlpha = 0.1f; }},
        {"alphaTintAmount", [](ScreenFilter& f) { f.alphaTintAmount = 0.1f; }},
        {"addTint sum", [](ScreenFilter& f) { f.addTint = glm::vec3(0.3f, -0.1f, 0.0f); }},
    };
    for (const Case& c : cases) {
        ScreenFilter f;
        c.set(f);
        EXPECT_TRUE(f.active()) << c.what;
    }
    ScreenFilter cancelling;
    cancelling.addTint = glm::vec3(0.2f, -0.2f, 0.0f);
    cancelling.blurA = cancelling.blurC = 3.0f; // radii alone do nothing
    EXPECT_FALSE(cancelling.active());
}

} // namespace
} // namespace qz::render
