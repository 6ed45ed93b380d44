#include "app/frame/FrameHelpers.h"

#include "app/Music.h"
#include "base/Angles.h"

#include <glm/geometric.hpp>

#include <array>
#include <cmath>
#include <cstdio>

namespace qz::app {

std::optional<glm::vec2> projectToScreen(const ViewPair& view, int32_t width, int32_t height, float fovDeg,
                                         glm::vec3 point) {
    const glm::vec3 f = glm::normalize(view.target - view.eye);
    const glm::vec3 d = point - view.eye;
    const float depth = glm::dot(d, f);
    if (!(depth > 1.0f)) return std::nullopt;
    const float w = std::tan(fovDeg * kDegToRad * 0.5f);
    const glm::vec3 r = glm::normalize(glm::cross(f, glm::vec3(0.0f, 0.0f, 1.0f)));
    const glm::vec3 u = glm::cross(r, f);
    const float fw = float(width);
    const float fh = float(height);
    const float x = (glm::dot(d, r) / (fw / fh * w * depth) + 1.0f) * 0.5f * fw;
    const float y = (1.0f - glm::dot(d, u) / (w * depth)) * 0.5f * fh;
    return glm::vec2(x, y);
}

bool screenFilterVisible(const collision::CollisionMesh& mesh, glm::vec3 eye, glm::vec3 point) {
    const glm::vec3 d = point - eye;
    const float length = glm::length(d);
    if (length < 1.0f) return true;
    return !mesh.raycastDefault(eye, d / length, length - 1.0f).hit;
}

void enemyDebugLines(std::span<const EnemyDebugView> enemies, glm::vec3 playerEye,
                     std::vector<render::LineSegment>& out) {
    for (const EnemyDebugView& e : enemies) {
        const uint32_t colour = e.stateIndex >= 0 && e.stateIndex < 9 ? kEnemyStateColours[e.stateIndex] : 0xffffffffu;
        const glm::vec3 p = e.position;
        auto ring = [&](float angle, float z) {
            return glm::vec3(p.x + e.radius * std::cos(angle), p.y + e.radius * std::sin(angle), p.z + z);
        };
        for (int k = 1; k <= 16; ++k) {
            const float a0 = float(k - 1) * 0.3927f;
            const float a1 = float(k) * 0.3927f;
            out.push_back({ring(a0, 0.0f), ring(a1, 0.0f), colour});
            out.push_back({ring(a0, e.height), ring(a1, e.height), colour});
        }
        out.push_back({p, p + glm::vec3(0.0f, 0.0f, e.height), colour});
        const glm::vec3 chest = p + glm::vec3(0.0f, 0.0f, 0.8f * e.height);
        out.push_back({chest, chest + glm::vec3(300.0f * std::cos(e.yaw), 300.0f * std::sin(e.yaw), 0.0f), colour});
        if (e.stateIndex != 5 && e.seesPlayer) out.push_back({chest, playerEye, 0xff00ffffu});
    }
}

std::string_view playingMusicName(const Music* music) {
    if (!music) return {};
    for (const Music::Slot& slot : music->slots)
        if (slot.playing && !slot.name.empty()) return slot.name;
    return {};
}

std::string formatUnsigned(const char* format, uint32_t value) {
    std::array<char, 512> buffer{};
    std::snprintf(buffer.data(), buffer.size(), format, value);
    return buffer.data();
}

} // namespace qz::app
