#pragma once

#include <BulletCollision/CollisionDispatch/btDefaultCollisionConfiguration.h>

#include <memory>

namespace qz::physics {

/// Bullet's default collision set-up, except that a convex shape touching a
/// triangle mesh keeps one contact manifold per triangle it touches instead
/// of one for the whole mesh. A single manifold holds at most four points:
/// a body that scrapes walls while it lands on a floor of the same mesh
/// filled it with the walls' points, so the floor held it by one corner or
/// none, and fast bodies spun or sank through. Each triangle's manifold
/// keeps its own four, found at once in the first touch by turning the
/// shape a little about the first point (Bullet's perturbation), so that a
/// body landing flat on a triangle stands on a face rather than a point.
class MeshContactsConfiguration : public btDefaultCollisionConfiguration {
public:
    MeshContactsConfiguration();
    ~MeshContactsConfiguration() override;

    btCollisionAlgorithmCreateFunc* getCollisionAlgorithmCreateFunc(int proxyType0, int proxyType1) override;

private:
    static constexpr int kPerturbations = 3; ///< turns of the shape per touch; and fewer points than this start them

    std::unique_ptr<btCollisionAlgorithmCreateFunc> triangle_; ///< a convex shape on one triangle
    std::unique_ptr<btCollisionAlgorithmCreateFunc> convexMesh_;
    std::unique_ptr<btCollisionAlgorithmCreateFunc> meshConvex_;
};

} // namespace qz::physics
