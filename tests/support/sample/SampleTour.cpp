// The portals that join the sample units into one course.
#include "support/sample/SampleTour.h"

#include "support/sample/SampleUnit.h"

namespace qz::testkit {
namespace {

/// Portal boxes are 100 deep across their plane and 1000 high from the
/// floor; each pair's boxes have the same size, so their low corners meet.
constexpr float kDepth = 50.0f;
constexpr float kHeight = 1000.0f;

/// A portal across x = `x`, from y0 to y1.
PortalRecord alongY(const char* to, uint16_t number, uint16_t partner, float x, float y0, float y1) {
    return streamPortal(to, number, partner, {x - kDepth, y0, 0.0f}, {x + kDepth, y1, kHeight});
}

/// A portal across y = `y`, from x0 to x1.
PortalRecord alongX(const char* to, uint16_t number, uint16_t partner, float y, float x0, float x1) {
    return streamPortal(to, number, partner, {x0, y - kDepth, 0.0f}, {x1, y + kDepth, kHeight});
}

/// The route's portals of `unit`, in the space of its intros.
std::vector<PortalRecord> routePortals(std::string_view unit) {
    if (unit == "sample_course") return {alongY("sample_range", 10, 11, 9000.0f, -1500.0f, 1500.0f)};
    if (unit == "sample_range")
        return {alongY("sample_course", 11, 10, -4000.0f, -1500.0f, 1500.0f),
                alongX("sample_objects", 12, 13, 4000.0f, 1000.0f, 2500.0f)};
    if (unit == "sample_objects")
        return {alongX("sample_range", 13, 12, -3000.0f, -2500.0f, -1000.0f),
                alongY("sample_arena", 14, 15, 3000.0f, -1000.0f, 500.0f)};
    if (unit == "sample_arena")
        return {alongY("sample_objects", 15, 14, -3000.0f, -2500.0f, -1000.0f),
                alongY("sample_track", 16, 17, 3000.0f, -2750.0f, -750.0f)};
    if (unit == "sample_track") return {alongY("sample_arena", 17, 16, -2000.0f, -1000.0f, 1000.0f)};
    return {};
}

} // namespace

std::vector<PortalRecord> tourPortals(std::string_view unit, glm::vec3 unitOrigin) {
    std::vector<PortalRecord> portals = routePortals(unit);
    for (PortalRecord& p : portals) {
        p.boxLow -= unitOrigin;
        p.boxHigh -= unitOrigin;
        for (glm::vec3& corner : p.corners) corner -= unitOrigin;
    }
    return portals;
}

} // namespace qz::testkit
