#include "app/cine/CinematicPlayer.h"

#include "app/cine/CinematicMath.h"
#include "app/cine/CinematicSession.h"
#include "audio/Mixer.h"
#include "fx/Runtime.h"
#include "fx/frame/FilterAccumulator.h"
#include "game/scene/VisibleUnits.h"
#include "render/Renderer.h"
#include "sdl/SdlEvent.h"
#include "sdl/SdlSession.h"
#include "sdl/SdlWindow.h"
#include "ui/OverlayBatch.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <mutex>

namespace qz::app {
namespace {

/// The loop's clock and counters.
struct LoopState {
    double time = 0.0;
    double lastVoiceTime = -1.0;
    double stall = 0.0;
    uint64_t previousTicks = 0;
    int shotsTaken = 0;
    bool running = true;
    CinematicResult result;
};

int framePosition(const CinematicSession& s) { return int(std::floor(s.position + 1e-6)); }

void pollCinematicEvents(CinematicSession& s, LoopState& loop) {
    sdl::Event event;
    while (sdl::pollEvent(event)) {
        switch (event.kind) {
        case sdl::Event::Kind::Quit:
            loop.result.closed = true;
            loop.running = false;
            break;
        case sdl::Event::Kind::KeyDown:
            if (event.scancode == sdl::scancode::kEscape && !event.repeat) {
                loop.result.skipped = true;
                loop.running = false;
            }
            break;
        case sdl::Event::Kind::GamepadButton:
            if (event.down && event.button == sdl::gamepad_button::kStart) {
                loop.result.skipped = true;
                loop.running = false;
            }
            break;
        case sdl::Event::Kind::PixelSizeChanged:
            s.view->renderer->invalidateSwapchain();
            break;
        default:
            break;
        }
    }
}

/// The playback time of the frame about to be drawn, after the first,
/// without a fixed rate: the voice's position when there is one.
double advanceClock(CinematicSession& s, LoopState& loop, uint64_t now) {
    const CinematicView& view = *s.view;
    const double dt = double(now - loop.previousTicks) * 1e-9;
    if (s.voice == 0 || !view.mixer) return loop.time + dt;
    const std::optional<double> v = view.mixer->voiceTime(s.voice);
    if (!v) return loop.time + dt;
    if (*v != loop.lastVoiceTime || std::isnan(*v) || std::isnan(loop.lastVoiceTime))
        loop.stall = 0.0;
    else
        loop.stall += dt;
    loop.lastVoiceTime = *v;
    return std::max(loop.time, *v + std::min(loop.stall, 0.1));
}

void stepFrames(CinematicSession& s, LoopState& loop) {
    const int target = framePosition(s);
    formats::CineReader& reader = *s.reader;
    for (;;) {
        if (target < reader.lastIndex) {
            s.blend.t = float(std::max(0.0, s.position - double(target)));
            if (!s.cine.cameras.empty() && (roundedSlot(s.next, s.cine.cameras[0] + 10) & 1) != 0) s.blend.t = 0.0f;
            return;
        }
        if (!reader.next()) {
            s.ended = true;
            loop.running = false;
            s.blend.t = 1.0f;
            s.position = std::min(s.position, double(reader.lastIndex));
            return;
        }
        std::swap(s.current, s.next);
        readChannelValues(reader, s.next);
        s.blend.current = s.current.data();
        s.blend.next = s.next.data();
        if (reader.text)
            formats::parseTextCues(std::string_view(reader.text, reader.textLength), reader.lastIndex, s.cues);
    }
}

/// The loaded units seen from the camera, which stands in the stream's unit.
void visibleCells(CinematicSession& s, float aspect) {
    const CinematicView& view = *s.view;
    s.cells.clear();
    if (!view.world) return;
    std::string unit = s.cine.unit;
    for (char& c : unit) c = char(std::tolower(static_cast<unsigned char>(c)));
    const std::vector<UnitView> views =
        visibleUnits(*view.world, view.unitHandles.data(), view.unitHandles.size(), unit, s.camera, aspect);
    appendCellRects(views, view.unitMeshes, s.cells);
}

/// The look's shade: its filter and, when the camera asks for depth of
/// field, the global depth-of-field filter, each at weight 1 when it shades.
const render::ShadeParams* lookShade(CinematicSession& s) {
    const CinematicView& view = *s.view;
    if (!view.hasLook) return nullptr;
    fx::FilterAccumulator sum;
    if (view.lookFilter && view.lookFilter->shadeOn) sum.add(*view.lookFilter, 1.0f);
    if (s.cameraDof && s.animInfo.filter && s.animInfo.filter->shadeOn) sum.add(*s.animInfo.filter, 1.0f);
    s.shade = sum.apply(view.lookBase.data());
    return &s.shade;
}

render::Viewport viewport(const CinematicView& view) {
    render::Viewport v = view.viewport;
    if (view.window) view.window->pixelSize(v.width, v.height);
    return v;
}

/// Draws one frame and takes its shot or read-back.
void drawFrame(CinematicSession& s, LoopState& loop, double newTime) {
    CinematicView& view = *s.view;
    const render::Viewport vp = viewport(view);
    const float aspect = vp.height < 1 ? 1.0f : float(vp.width) / float(vp.height);
    placeCinematicCamera(s, aspect, newTime - loop.time);

    render::FrameOptions options = view.frame;
    std::vector<std::string> lines;
    if (view.overlay) {
        char line[160];
        std::snprintf(line, sizeof line, "cinematic %s | frame %d | %.2f s | Esc skips", s.name.c_str(),
                      framePosition(s), newTime);
        lines.emplace_back(line);
    }
    options.overlayLines = lines;
    OverlayBatch batch;
    batch.width = vp.width;
    batch.height = vp.height;
    batch.resources = view.ui;
    batch.drawSubtitles(s.line1, s.line2);
    options.overlayVertices = batch.vertices;
    visibleCells(s, aspect);
    options.cellRects = s.cells;
    options.lights = s.lights;
    options.screenFilter = s.dofActive ? &s.screenFilter : nullptr;
    if (view.look) options.look = &*view.look;
    if (view.frameCallback) view.frameCallback(s.camera, float(newTime - loop.time), options);
    if (const render::ShadeParams* shade = lookShade(s)) options.shade = shade;

    view.renderer->drawFrame(s.camera, vp, options);
    loop.result.frames += 1;
    if (view.shotSink &&
        cinematicShotDue(framePosition(s), loop.shotsTaken, view.shotCount, s.streamFrames, !loop.running)) {
        view.shotSink(framePosition(s), view.renderer->screenshot(vp));
        loop.shotsTaken += 1;
    }
    if (view.frameLimit != 0 && loop.result.frames >= view.frameLimit) {
        loop.result.image = view.renderer->screenshot(vp);
        loop.running = false;
    }
    view.renderer->present();
}

void runLoop(CinematicSession& s, LoopState& loop) {
    const CinematicView& view = *s.view;
    loop.previousTicks = 0;
    bool first = true;
    for (;;) {
        loop.running = true;
        pollCinematicEvents(s, loop);
        if (!loop.running) return;
        const uint64_t now = sdl::ticksNs();
        double newTime = loop.time;
        if (!first) {
            if (view.renderHz > 0.0) {
                newTime = loop.time + 1.0 / view.renderHz;
            } else {
                newTime = advanceClock(s, loop, now);
            }
        }
        s.position = std::max(s.position, 30.0 * newTime);
        if (!s.keepCues) s.cues.clear();
        s.keepCues = false;
        stepFrames(s, loop);
        if (s.hasMarker) s.blend.origin = s.markerMatrix * formats::cineTransform(s.blend, s.markerChannel);
        updateCinematicSubtitles(s, newTime - loop.time);
        poseCinematicActors(s, newTime - loop.time);
        drawFrame(s, loop, newTime);
        if (!loop.running) return;
        loop.time = newTime;
        loop.previousTicks = now;
        first = false;
    }
}

/// Gives the buses back and stops the voice; runs on every way out of the
/// loop once the sound started.
void restoreAudio(CinematicSession& s) {
    CinematicView& view = *s.view;
    if (!view.mixer) return;
    if (s.voice != 0) view.mixer->stop(s.voice, 0.3f);
    s.voice = 0;
    if (!s.busesSilenced) return;
    {
        std::lock_guard<std::mutex> lock(view.mixer->mutex);
        view.mixer->busGain[audio::bus::kMusic] = view.musicVolume;
        view.mixer->busGain[audio::bus::kEffects] = view.sfxVolume;
    }
    s.busesSilenced = false;
}

void restoreEffects(CinematicSession& s) {
    if (!s.view->fx) return;
    for (CinematicActor& actor : s.actors)
        if (actor.hasEffects) {
            s.view->fx->moveOwner(actor.uid, actor.effectsStart - actor.effectsAt);
            actor.effectsAt = actor.effectsStart;
        }
}

} // namespace

void updateCinematicSubtitles(CinematicSession& s, double frameDt) {
    s.subtitleTimer -= 30.0 * frameDt;
    if (s.subtitleTimer <= 0.0) {
        s.line1 = s.line2;
        s.line2.clear();
        s.subtitleTimer = 90.0;
    }
    for (const formats::TextCue& cue : s.cues) {
        if (cue.number != s.view->language) continue;
        for (std::string& line : formats::subtitleLines(cue.text)) {
            if (!s.line2.empty()) s.line1 = s.line2;
            s.line2 = std::move(line);
            s.subtitleTimer = 90.0;
        }
    }
}

CinematicResult playCinematic(const std::string& name, CinematicView& view) {
    CinematicSession s;
    s.name = name;
    s.view = &view;
    LoopState loop;
    try {
        setUpCinematic(s);
        runLoop(s, loop);
    } catch (...) {
        restoreEffects(s);
        restoreAudio(s);
        throw;
    }
    restoreEffects(s);
    if (view.mixer) {
        restoreAudio(s);
        std::fprintf(stderr, "qz-game: cinematic %s ends: music / sfx buses back to %.1f / %.1f\n", name.c_str(),
                     double(view.musicVolume), double(view.sfxVolume));
    }
    std::fprintf(stderr, "qz-game: cinematic %s: %d frames to frame %d%s\n", name.c_str(), loop.result.frames,
                 framePosition(s), loop.result.skipped ? " (skipped)" : loop.result.closed ? " (closed)" : "");
    return std::move(loop.result);
}

} // namespace qz::app
