#include "viewer/ViewerOverlay.h"

#include "base/Angles.h"

#include <cmath>
#include <cstdarg>
#include <cstdio>

namespace qz::viewer {
namespace {

/// One printf-formatted line, cut to fit a 512-byte buffer.
__attribute__((format(printf, 1, 2))) std::string line(const char* format, ...) {
    char buffer[512];
    va_list args;
    va_start(args, format);
    std::vsnprintf(buffer, sizeof buffer, format, args);
    va_end(args);
    return buffer;
}

const char* onOff(bool on) { return on ? "on" : "off"; }

std::string graphicsLine(const OverlayStatus& s) {
    const app::ResolvedGraphics& g = s.graphics;
    return line("%s | preset %s | msaa %dx | shadows %s | fxaa %s | hdr %s | shaders %s | brightness %.2f",
                s.renderer.c_str(), s.preset.c_str(), g.msaaSamples, onOff(g.shadows), onOff(g.fxaa), onOff(g.hdr),
                g.originalShaders ? "original" : "generic", double(g.brightness));
}

std::string viewportLine(const OverlayStatus& s) {
    const float aspect = s.height > 0 ? float(s.width) / float(s.height) : 1.0f;
    const float hfov = kRadToDeg * 2.0f * std::atan(std::tan(kDegToRad * s.fovDeg * 0.5f) * aspect);
    return line("%dx%d aspect %.3f | vFOV %.1f hFOV %.1f (Hor+)", s.width, s.height, double(aspect),
                double(s.fovDeg), double(hfov));
}

std::string cameraLine(const OverlayStatus& s) {
    return line("cam %.1f %.1f %.1f | yaw %.1f pitch %.1f | speed %.0f/s | tick %llu%s", double(s.position.x),
                double(s.position.y), double(s.position.z), double(s.yaw * kRadToDeg), double(s.pitch * kRadToDeg),
                double(s.speed), static_cast<unsigned long long>(s.ticks), s.gamepad ? " | gamepad" : "");
}

} // namespace

std::vector<std::string> overlayLines(const OverlayStatus& s) {
    std::vector<std::string> lines;
    lines.push_back(s.placeholder ? line("!%s", s.description.c_str()) : line("source: %s", s.description.c_str()));
    lines.push_back(line("Quillmoor qz-viewer | %.1f FPS (%.2f ms) | vsync %s | %s | cull %s", s.fps, s.frameMs,
                         onOff(s.vsync), s.lighting ? "lambert" : "unlit", onOff(s.cullBackFaces)));
    lines.push_back(graphicsLine(s));
    lines.push_back(line("%s", s.describe.c_str()));
    lines.push_back(line("%s", s.rtStatus.c_str()));
    lines.push_back(line("%s", s.fsrStatus.c_str()));
    lines.push_back(viewportLine(s));
    lines.push_back(cameraLine(s));
    lines.push_back(line("meshes %zu | textures %zu | placeholder %s | warnings %zu", s.meshes, s.textures,
                         s.placeholder ? "YES" : "no", s.warnings.size()));
    if (s.animLine) lines.push_back(line("%s", s.animLine->c_str()));
    if (!s.collisionSummary.empty()) lines.push_back(line("%s", s.collisionSummary.c_str()));
    for (size_t i = 0; i < s.warnings.size() && i < kOverlayWarnings; ++i)
        lines.push_back(line("!warning: %s", s.warnings[i].c_str()));
    if (s.warnings.size() > kOverlayWarnings)
        lines.push_back(line("!... %zu more warnings on stderr", s.warnings.size() - kOverlayWarnings));
    lines.push_back("hold RMB look | WASD/QE move | Shift fast | wheel speed | V vsync | L light | C cull | F1 overlay");
    return lines;
}

} // namespace qz::viewer
