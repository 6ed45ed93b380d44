#include "NullRenderer.h"
#include "render/RendererChoice.h"

#include <gtest/gtest.h>

#include <vector>

namespace qz::render {
namespace {

/// What the fake back ends did, in order.
struct Log {
    std::vector<std::string> events;
    int alive = 0;
    int mostAlive = 0;
};

class FakeRenderer final : public fakes::NullRenderer {
public:
    FakeRenderer(Log& log, bool vulkan, bool works)
        : log_(log), vulkan_(vulkan), works_(works) {
        log_.mostAlive = std::max(log_.mostAlive, ++log_.alive);
        log_.events.push_back(std::string(vulkan ? "vk" : "gl") + " made");
    }
    ~FakeRenderer() override {
        --log_.alive;
        log_.events.push_back(std::string(vulkan_ ? "vk" : "gl") + " destroyed");
    }
    uint64_t windowFlags() const override { return vulkan_ ? kWindowVulkan : kWindowOpenGl; }
    bool prepare(std::string& error) override {
        log_.events.push_back(std::string(vulkan_ ? "vk" : "gl") + " prepare");
        if (!works_) error = vulkan_ ? "no Vulkan loader" : "no GL 4.6 context";
        return works_;
    }
    const std::string& describe() const override {
        static const std::string vk = "vk", gl = "gl";
        return vulkan_ ? vk : gl;
    }
    void shutdown() override { log_.events.push_back("shutdown"); }

private:
    Log& log_;
    bool vulkan_;
    bool works_;
};

RendererFactory factoryFor(Log& log, bool vulkanWorks, bool openGlWorks) {
    return [&log, vulkanWorks, openGlWorks](bool vulkan) -> std::unique_ptr<Renderer> {
        return std::make_unique<FakeRenderer>(log, vulkan, vulkan ? vulkanWorks : openGlWorks);
    };
}

struct Choice {
    std::unique_ptr<Renderer> renderer;
    std::string chosen, note, error;
};

Choice choose(std::string_view name, const RendererFactory& factory) {
    Choice c;
    c.renderer = chooseRenderer(name, factory, c.chosen, c.note, c.error);
    return c;
}

using Events = std::vector<std::string>;

TEST(ChooseRenderer, AutoPrefersVulkan) {
    Log log;
    const Choice c = choose("auto", factoryFor(log, true, true));
    ASSERT_TRUE(c.renderer);
    EXPECT_EQ(c.renderer->describe(), "vk");
    EXPECT_EQ(c.chosen, "vulkan");
    EXPECT_EQ(c.note, "");
    EXPECT_EQ(c.error, "");
    EXPECT_EQ(log.events, (Events{"vk made", "vk prepare"}));
}

TEST(ChooseRenderer, AutoFallsBackToOpenGl) {
    Log log;
    Choice c = choose("auto", factoryFor(log, false, true));
    ASSERT_TRUE(c.renderer);
    EXPECT_EQ(c.renderer->describe(), "gl");
    EXPECT_EQ(c.chosen, "opengl");
    EXPECT_EQ(c.error, "");
    EXPECT_EQ(c.note, "Vulkan unavailable (no Vulkan loader), falling back to OpenGL");
    // The Vulkan renderer is gone, never shut down, before OpenGL is made.
    EXPECT_EQ(log.events,
              (Events{"vk made", "vk prepare", "vk destroyed", "gl made", "gl prepare"}));
    EXPECT_EQ(log.mostAlive, 1);
    c.renderer.reset();
    EXPECT_EQ(log.alive, 0);
}

TEST(ChooseRenderer, ExplicitNamesTryOnlyTheirBackEnd) {
    {
        Log log;
        const Choice c = choose("vulkan", factoryFor(log, false, true));
        EXPECT_FALSE(c.renderer);
        EXPECT_EQ(c.error, "no Vulkan loader");
        EXPECT_EQ(c.note, "");
        EXPECT_EQ(c.chosen, "");
        EXPECT_EQ(log.events, (Events{"vk made", "vk prepare", "vk destroyed"}));
    }
    {
        Log log;
        const Choice c = choose("opengl", factoryFor(log, true, true));
        ASSERT_TRUE(c.renderer);
        EXPECT_EQ(c.chosen, "opengl");
        EXPECT_EQ(log.events, (Events{"gl made", "gl prepare"}));
    }
}

TEST(ChooseRenderer, NothingWorks) {
    Log log;
    const Choice c = choose("auto", factoryFor(log, false, false));
    EXPECT_FALSE(c.renderer);
    EXPECT_EQ(c.error, "no GL 4.6 context");
    EXPECT_EQ(c.note, "Vulkan unavailable (no Vulkan loader), falling back to OpenGL");
    EXPECT_EQ(log.alive, 0);
    EXPECT_EQ(log.mostAlive, 1);
}

TEST(ChooseRenderer, NamesAreExact) {
    for (const char* name : {"OpenGL", "Auto", "gl", "", "vulkan "}) {
        Log log;
        const Choice c = choose(name, factoryFor(log, true, true));
        EXPECT_FALSE(c.renderer) << name;
        EXPECT_EQ(c.error, std::string("renderer must be auto, opengl or vulkan, got ") + name);
        EXPECT_TRUE(log.events.empty()) << "the factory was called for " << name;
    }
}

TEST(ChooseRenderer, NullFromTheFactoryCountsAsUnavailable) {
    const RendererFactory none = [](bool) { return std::unique_ptr<Renderer>(); };
    const Choice c = choose("auto", none);
    EXPECT_FALSE(c.renderer);
    EXPECT_EQ(c.note, "Vulkan unavailable (), falling back to OpenGL");
}

TEST(ChooseRenderer, EmptyFactoryThrows) {
    std::string chosen, note, error;
    EXPECT_THROW(chooseRenderer("auto", RendererFactory{}, chosen, note, error),
                 std::bad_function_call);
}

TEST(FormatRtStatus, Lines) {
    RtStatus full;
    full.supported = full.reflections = full.active = full.ao = full.sunGi = true;
    RtStatus unsupported;
    unsupported.reason = "no ray query";
    RtStatus counted;
    counted.supported = true;
    counted.blasCount = 3;
    counted.geometryCount = 7;
    counted.instanceCount = 12;
    counted.waterInstances = 2;
    counted.lodMaskedInstances = 1;
    counted.tlasBuilds = 4;
    counted.tlasUpdates = 4000000000u;
    counted.blasBuilds = 5;
    counted.blasRefits = 6;
    counted.blasRebuilds = 8;
    counted.sunGi = true;
    counted.localLightShadows = true;
    struct Case {
        RtStatus status;
        uint8_t mode;
        int32_t rays;
        const char* line;
    };
    const Case cases[] = {
        {RtStatus{}, 1, 2, "RT shadows | unsupported -> shadow map"},
        {RtStatus{}, 0, 2, "RT off | unsupported"},
        {unsupported, 2, 4, "RT full (shadows + water reflections) | unsupported (no ray query) -> shadow map"},
        {full, 2, 2,
         "RT full (shadows + water reflections) | 2 ray(s)/px | reflections | AO + sun GI | 0 BLAS, "
         "0 geometries, 0 instances (0 water, 0 LOD-masked) | TLAS builds 0 updates 0 | BLAS builds 0 "
         "refits 0 rebuilds 0"},
        {counted, 1, 1,
         "RT shadows | 1 ray(s)/px | NOT ACTIVE | sun GI | 3 BLAS, 7 geometries, 12 instances (2 water, "
         "1 LOD-masked) | TLAS builds 4 updates 4000000000 | BLAS builds 5 refits 6 rebuilds 8 | "
         "local-light shadows"},
        // Mode 0 skips the ray count and activity but keeps AO and the counters.
        {counted, 0, 8,
         "RT off | sun GI | 3 BLAS, 7 geometries, 12 instances (2 water, 1 LOD-masked) | TLAS builds 4 "
         "updates 4000000000 | BLAS builds 5 refits 6 rebuilds 8 | local-light shadows"},
    };
    for (const Case& c : cases) EXPECT_EQ(formatRtStatus(c.status, c.mode, c.rays), c.line);
    RtStatus aoOnly;
    aoOnly.supported = aoOnly.active = aoOnly.ao = true;
    EXPECT_EQ(formatRtStatus(aoOnly, 1, 2).substr(0, 27), "RT shadows | 2 ray(s)/px | ");
    EXPECT_NE(formatRtStatus(aoOnly, 1, 2).find("| AO |"), std::string::npos);
}

} // namespace
} // namespace qz::render
