#include "app/frame/Screenshot.h"

#include "render/PpmFile.h"
#include "render/Renderer.h"
#include "settings/Options.h"

#include <cstdio>
#include <string>
#include <system_error>

namespace qz::app {

bool writePpm(const std::filesystem::path& path, const render::Image& image) {
    return render::writePpm(path, image);
}

std::filesystem::path cinematicShotPath(const std::filesystem::path& base, int number) {
    const std::string file = base.filename().string();
    const size_t dot = file.rfind('.');
    const std::string stem = dot == std::string::npos ? file : file.substr(0, dot);
    std::filesystem::path path = base;
    path.replace_filename(stem + "-" + std::to_string(number) + ".ppm");
    return path;
}

ShotWriter cinematicShotWriter(const Options& options) {
    return [&options](int number, const render::Image& image) {
        const std::filesystem::path path = cinematicShotPath(options.screenshot, number);
        if (app::writePpm(path, image)) std::fprintf(stderr, "qz-game: wrote %s\n", path.string().c_str());
    };
}

bool writeEndScreenshot(render::Renderer& renderer, render::Viewport viewport, const std::filesystem::path& path) {
    const render::Image image = renderer.screenshot(viewport);
    if (!app::writePpm(path, image)) {
        std::fprintf(stderr, "qz-game: cannot write %s\n", path.string().c_str());
        return false;
    }
    std::fprintf(stderr, "qz-game: wrote %s (%dx%d)\n", path.string().c_str(), viewport.width, viewport.height);
    return true;
}

std::filesystem::path stepShotPath(const std::filesystem::path& dir, std::size_t number, std::string_view id) {
    char digits[24];
    std::snprintf(digits, sizeof digits, "%02zu", number);
    std::string name = std::string(digits) + "-";
    for (const char c : id) {
        const bool kept = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' ||
                          c == '_';
        name += kept ? c : '_';
    }
    return dir / (name + ".ppm");
}

bool writeStepShots(render::Renderer& renderer, render::Viewport viewport,
                    const std::vector<std::filesystem::path>& paths) {
    if (paths.empty()) return true;
    const render::Image image = renderer.screenshot(viewport);
    bool ok = true;
    for (const std::filesystem::path& path : paths) {
        std::error_code ignored;
        if (path.has_parent_path()) std::filesystem::create_directories(path.parent_path(), ignored);
        if (app::writePpm(path, image)) {
            std::fprintf(stderr, "qz-game: self-test shot %s\n", path.string().c_str());
        } else {
            std::fprintf(stderr, "qz-game: cannot write %s\n", path.string().c_str());
            ok = false;
        }
    }
    return ok;
}

} // namespace qz::app
