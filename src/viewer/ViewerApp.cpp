#include "viewer/ViewerApp.h"

#include "base/Angles.h"
#include "base/QuitSignals.h"
#include "viewer/CollisionView.h"
#include "viewer/ViewerCommandLine.h"
#include "viewer/ViewerProgram.h"
#include "viewer/ViewerScene.h"

#include <cstdio>

namespace qz::viewer {
namespace {

/// The texture counts of the start-up line, by format (BC3 takes every
/// format from 4 up).
struct FormatCounts {
    size_t rgba8 = 0, bgra8 = 0, bc1 = 0, bc2 = 0, bc3 = 0;
};

FormatCounts countFormats(const scene::SceneData& scene) {
    FormatCounts c;
    for (const scene::Texture& t : scene.textures) {
        switch (t.format) {
        case scene::texture_format::kRgba8: ++c.rgba8; break;
        case scene::texture_format::kBgra8: ++c.bgra8; break;
        case scene::texture_format::kDxt1: ++c.bc1; break;
        case scene::texture_format::kDxt3: ++c.bc2; break;
        default: ++c.bc3; break;
        }
    }
    return c;
}

} // namespace

ViewerProgram::ViewerProgram(ViewerOptions options, std::optional<Preview> preview,
                             const render::RendererFactory& factory)
    : options_(std::move(options)), factory_(factory), preview_(std::move(preview)) {
    overlayShown_ = !options_.noOverlay;
}

std::optional<int> ViewerProgram::openDisplay() {
    const render::DisplayRequest request{"qz-viewer", options_.renderer, "Quillmoor viewer", options_.width,
                                         options_.height, options_.fullscreen, options_.vsync};
    if (const std::optional<int> status = render::startDisplay(request, factory_, session_, display_))
        return status;
    options_.renderer = display_.name;
    return std::nullopt;
}

void ViewerProgram::loadScene() {
    scene_ = loadViewerScene(options_, description_);
    warnings_ = scene_.warnings;
    for (std::string& w : display_.renderer->uploadScene(scene_)) warnings_.push_back(std::move(w));
    const FormatCounts c = countFormats(scene_);
    std::fprintf(stderr, "qz-viewer: %s | %zu meshes, %zu textures (rgba8 %zu, bgra8 %zu, bc1 %zu, bc2 %zu, bc3 %zu)\n",
                 description_.c_str(), scene_.meshes.size(), scene_.textures.size(), c.rgba8, c.bgra8, c.bc1, c.bc2,
                 c.bc3);
}

void ViewerProgram::showCollision() {
    if (!options_.showCollision || options_.drm.empty()) return;
    CollisionView view = loadCollisionView(options_, warnings_);
    debugLines_ = std::move(view.lines);
    collisionSummary_ = std::move(view.summary);
    if (!collisionSummary_.empty()) std::fprintf(stderr, "qz-viewer: %s\n", collisionSummary_.c_str());
}

void ViewerProgram::startPreview() {
    if (!preview_) return;
    if (poseAnimatedMeshes(preview_->clip, scene_, *display_.renderer, preview_->buffer, preview_->time) == 0) {
        warnings_.push_back("--anim: no skinned mesh with a skeleton in this scene");
        preview_.reset();
    }
}

void ViewerProgram::placeCamera() {
    fly_ = frameCamera(scene_, description_, options_.fov);
    if (options_.cam) {
        const std::array<float, 5>& c = *options_.cam;
        fly_.place(glm::vec3(c[0], c[1], c[2]));
        fly_.camera.yaw = c[3] * kDegToRad;
        fly_.camera.pitch = c[4] * kDegToRad;
    }
}

int ViewerProgram::run() {
    if (const std::optional<int> status = openDisplay()) return *status;
    loadScene();
    showCollision();
    for (const std::string& w : warnings_) std::fprintf(stderr, "qz-viewer: warning: %s\n", w.c_str());
    startPreview();
    placeCamera();
    return loop();
}

int runViewer(int argc, char** argv, const render::RendererFactory& factory) {
    ViewerOptions options;
    if (!parseViewerCommandLine(argc, argv, options)) {
        std::fwrite(kViewerUsage.data(), 1, kViewerUsage.size(), stderr);
        return 2;
    }
    std::optional<Preview> preview;
    if (options.animList || !options.anim.empty()) {
        AnimQuery query = runAnimQuery(options);
        if (query.exitStatus) return *query.exitStatus;
        preview = Preview{std::move(query.clip), std::move(query.label), options.animTime, {}};
    }
    const QuitSignals quitSignals; // SIGINT and SIGTERM end the loop as closing the window does
    return ViewerProgram(std::move(options), std::move(preview), factory).run();
}

} // namespace qz::viewer
