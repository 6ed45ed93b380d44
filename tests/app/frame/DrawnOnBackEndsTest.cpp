// Moving things are drawn where the World has them, by the real back ends:
// the Vulkan renderer (on lavapipe) and the OpenGL renderer (on llvmpipe)
// are handed every upload and vertex update of the plays of DrawnPlaces.h,
// and after each subject's 60 ticks (its places checked against the World's
// there) each draws it.
//
// The method: each back end draws the frame twice from a view that holds
// the subject whole, once with the subject's meshes alone and once with no
// mesh at all (every other mesh faded out), unlit; the pixels that differ
// are where it drew the subject. Their box must match the box of the
// subject's vertices as the World places them (the uploaded model matrix
// times the vertices last handed over, which the plays check against the
// World's bodies, sections, bones and bike transform) projected through
// the same camera. A mesh drawn with a wrong model matrix, stale vertices
// or another mesh's vertices moves or resizes that box. Two views a
// quarter turn apart see every axis across the image.

#include "OnBackEnds.h"

#include "app/frame/SubjectShot.h"

#include <glm/trigonometric.hpp>

#include <algorithm>
#include <cmath>

namespace qz::app::drawn {
namespace {

/// A pixel is drawn when its centre lies in a triangle (one sample, no
/// anti-aliasing in these frames), so each edge of the drawn box lies
/// within a pixel of the projected vertices' box (both back ends measured
/// within 0.7 of it); half a pixel more admits an edge pixel whose colour
/// happens to be close to the empty frame's. At the views' distance a
/// pixel spans about an 80th of the subject's radius (1 to 2 units here),
/// so a mesh drawn a few units off its place fails.
constexpr float kEdgeTolerance = 1.5f;

template <class Base>
class DrawnOnBackEndsOf : public OnBackEnds<Base> {
protected:
    void TearDown() override {
        OnBackEnds<Base>::TearDown();
        if (!this->renderer.backEnds.empty() && !this->HasFailure()) EXPECT_GT(checks_, 0u) << "nothing was drawn";
    }

    void drawnCheck(const std::vector<size_t>& meshes, const std::string& what) override {
        std::vector<glm::vec3> points;
        glm::vec3 lo(1e30f), hi(-1e30f);
        for (size_t m : meshes)
            for (size_t v = 0; v < this->state.scene.meshes.at(m).vertices.size(); ++v) {
                points.push_back(this->drawn(m, v));
                lo = glm::min(lo, points.back());
                hi = glm::max(hi, points.back());
            }
        ASSERT_FALSE(points.empty()) << what;
        const glm::vec3 centre = 0.5f * (lo + hi);
        const float radius = std::max(0.5f * glm::length(hi - lo), 10.0f);

        // Unlit, every other mesh faded out, and then every mesh.
        const std::vector<render::MeshFade> others = fadedBut(this->renderer.models.size(), meshes);
        const std::vector<render::MeshFade> none = fadedBut(this->renderer.models.size(), {});
        render::FrameOptions alone, empty;
        alone.lighting = empty.lighting = false;
        alone.meshFades = others;
        empty.meshFades = none;

        for (float turn : {35.0f, 125.0f}) {
            render::Camera camera;
            camera.fovDeg = 60.0f;
            camera.zNear = 5.0f;
            camera.zFar = 200000.0f;
            const float a = glm::radians(turn), rise = glm::radians(25.0f);
            camera.position =
                centre + 2.5f * radius * glm::vec3(std::cos(a) * std::cos(rise), std::sin(a) * std::cos(rise), std::sin(rise));
            camera.lookAt(centre);

            glm::vec2 expectedLo(1e30f), expectedHi(-1e30f);
            for (glm::vec3 p : points) {
                const std::optional<glm::vec2> pixel = pixelOf(camera, kTestViewport, p);
                ASSERT_TRUE(pixel) << what << ": a vertex behind the eye";
                expectedLo = glm::min(expectedLo, *pixel);
                expectedHi = glm::max(expectedHi, *pixel);
            }
            for (size_t b = 0; b < this->renderer.backEnds.size(); ++b) {
                render::Renderer* r = this->renderer.backEnds[b];
                const std::string where =
                    what + " on " + this->name(b) + ", seen from " + std::to_string(int(turn)) + " degrees";
                const ChangedPixels changed = changedPixels(shot(*r, camera, alone), shot(*r, camera, empty));
                ASSERT_GT(changed.share, 0.01) << where << ": the subject is not drawn";
                ++checks_;
                // Pixel x covers [x, x + 1): the drawn box's far edges are x1 + 1, y1 + 1.
                EXPECT_NEAR(float(changed.box[0]), expectedLo.x, kEdgeTolerance) << where << ": left edge";
                EXPECT_NEAR(float(changed.box[2] + 1), expectedHi.x, kEdgeTolerance) << where << ": right edge";
                EXPECT_NEAR(float(changed.box[1]), expectedLo.y, kEdgeTolerance) << where << ": top edge";
                EXPECT_NEAR(float(changed.box[3] + 1), expectedHi.y, kEdgeTolerance) << where << ": bottom edge";
            }
        }
    }

private:
    size_t checks_ = 0;
};

using DrawnOnBackEnds = DrawnOnBackEndsOf<DrawnPlaces>;
using DrawnOnBackEndsOnTheTrack = DrawnOnBackEndsOf<DrawnPlacesOnTheTrack>;

TEST_F(DrawnOnBackEnds, TheDoorTheBlockAndThePlanksPiecesAreDrawnWhereTheWorldMovesThem) {
    playTheDoorTheBlockAndThePlank();
}

TEST_F(DrawnOnBackEnds, AChasingGruntIsDrawnOnItsBonesWhereTheWorldHasIt) { playTheChasingGrunt(); }

TEST_F(DrawnOnBackEnds, TheGrapplesHookIsDrawnAtTheGrapplePointOnlyWhileTheRopeHolds) { playTheGrapple(); }

TEST_F(DrawnOnBackEndsOnTheTrack, ARiddenBikeIsDrawnWhereTheWorldHasIt) { playTheRiddenBike(); }

} // namespace
} // namespace qz::app::drawn
