#include "app/game/RendererSwap.h"

#include "app/settings/GraphicsChoices.h"
#include "game/scene/StreamedUnits.h"
#include "settings/NameTables.h"

#include <algorithm>
#include <cstdio>

namespace qz::app {
namespace {

void say(const RendererSwapContext& c, const std::string& line) {
    if (c.log)
        c.log(line);
    else
        std::fprintf(stderr, "%s\n", line.c_str());
}

int32_t choiceIndex(const std::string& name) {
    const auto at = std::find(kRendererNames.begin(), kRendererNames.end(), name);
    return at == kRendererNames.end() ? 0 : int32_t(at - kRendererNames.begin());
}

/// The change-over once the new renderer runs in its new window.
void changeOver(RendererSwapContext& c, std::unique_ptr<render::Renderer> renderer,
                std::unique_ptr<sdl::SdlWindow> window, const std::string& kind) {
    render::RenderWindow& d = c.display;
    d.renderer->shutdown();
    d.renderer = std::move(renderer);
    c.scene.streamed.registered.clear();
    d.window = std::move(window);
    d.name = kind;
    d.vsync = d.renderer->setVsync(c.options.vsync) && c.options.vsync;
    c.rendererKind.exchange(rendererKindOf(kind, d.renderer->rayTracingStatus(), c.options.resolvedGraphics.rtMode));
    for (std::string& w : d.renderer->uploadScene(c.scene.scene)) c.scene.loadWarnings.push_back(std::move(w));
    c.scene.objects.rebuild(c.scene.scene.meshes);
    c.scene.bends.rebuild(c.scene.scene.meshes);
    reposeAfterUpload(c.scene, *d.renderer);
    say(c, "qz-game: tick " + std::to_string(c.ticks) + " renderer swapped to " + d.renderer->describe());
}

} // namespace

int rendererKindOf(const std::string& kindName, const render::RtStatus& status, int32_t rtMode) {
    if (kindName != "vulkan") return kWarmNone;
    return status.supported && rtMode != 0 ? kWarmVulkanRayQuery : kWarmVulkan;
}

bool swapRenderer(RendererSwapContext& c) {
    if (!c.pending) return false;
    const std::string asked = c.options.renderer;
    std::string chosen, note, error;
    std::unique_ptr<render::Renderer> fresh = render::chooseRenderer(asked, c.factory, chosen, note, error);
    bool swapped = false;
    if (fresh && chosen == c.display.name) {
        fresh.reset();
        error.clear();
    } else if (fresh) {
        const sdl::WindowSpec spec{"Quillmoor", c.options.width, c.options.height, fresh->windowFlags(),
                                   c.options.fullscreen, true, true};
        std::unique_ptr<sdl::SdlWindow> window =
            c.makeWindow ? c.makeWindow(spec, error) : sdl::SdlWindow::create(spec, error);
        if (!window) {
            if (error.empty()) error = "no window";
            fresh.reset();
        } else if (!fresh->init(window->handle(), error)) {
            if (error.empty()) error = "init failed";
            fresh.reset();
            window.reset();
        } else {
            changeOver(c, std::move(fresh), std::move(window), chosen);
            swapped = true;
            error.clear();
        }
    }
    if (!error.empty()) {
        say(c, "qz-game: " + asked + " renderer unavailable: " + error + "; keeping " + c.display.name);
        c.options.renderer = *c.pending;
        c.menuChoices.renderer = choiceIndex(*c.pending);
    }
    c.pending.reset();
    fillRendererAvailability(c.menuChoices, *c.display.renderer);
    c.appliedChoices = c.menuChoices;
    return swapped;
}

} // namespace qz::app
