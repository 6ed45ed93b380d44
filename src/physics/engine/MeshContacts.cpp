#include "physics/engine/MeshContacts.h"

#include <BulletCollision/BroadphaseCollision/btBroadphaseProxy.h>
#include <BulletCollision/BroadphaseCollision/btDispatcher.h>
#include <BulletCollision/CollisionDispatch/btActivatingCollisionAlgorithm.h>
#include <BulletCollision/CollisionDispatch/btCollisionObject.h>
#include <BulletCollision/CollisionDispatch/btCollisionObjectWrapper.h>
#include <BulletCollision/CollisionDispatch/btConvexConcaveCollisionAlgorithm.h>
#include <BulletCollision/CollisionDispatch/btConvexConvexAlgorithm.h>
#include <BulletCollision/CollisionDispatch/btManifoldResult.h>
#include <BulletCollision/CollisionShapes/btConcaveShape.h>
#include <BulletCollision/CollisionShapes/btTriangleCallback.h>
#include <BulletCollision/CollisionShapes/btTriangleShape.h>
#include <BulletCollision/NarrowPhaseCollision/btPersistentManifold.h>
#include <LinearMath/btAabbUtil2.h>

#include <cstdint>
#include <map>
#include <new>

namespace qz::physics {
namespace {

/// A triangle's key: its part and its index in the part.
uint64_t triangleKey(int part, int index) {
    return (uint64_t(uint32_t(part)) << 32) | uint32_t(index);
}

/// Contacts of a convex shape on a triangle mesh, a manifold per triangle.
/// Triangles leave the set once they no longer overlap the shape's box.
class ConvexMeshAlgorithm : public btActivatingCollisionAlgorithm {
public:
    ConvexMeshAlgorithm(const btCollisionAlgorithmConstructionInfo& ci, const btCollisionObjectWrapper* body0,
                        const btCollisionObjectWrapper* body1, bool swapped,
                        btCollisionAlgorithmCreateFunc& triangleContacts)
        : btActivatingCollisionAlgorithm(ci, body0, body1), swapped_(swapped), triangleContacts_(triangleContacts) {}

    ~ConvexMeshAlgorithm() override {
        for (auto& [key, entry] : manifolds_) m_dispatcher->releaseManifold(entry.manifold);
    }

    void processCollision(const btCollisionObjectWrapper* body0, const btCollisionObjectWrapper* body1,
                          const btDispatcherInfo& info, btManifoldResult* result) override {
        const btCollisionObjectWrapper* convex = swapped_ ? body1 : body0;
        const btCollisionObjectWrapper* mesh = swapped_ ? body0 : body1;
        if (!convex->getCollisionShape()->isConvex() || !mesh->getCollisionShape()->isConcave()) return;
        const auto* concave = static_cast<const btConcaveShape*>(mesh->getCollisionShape());
        for (auto& [key, entry] : manifolds_) entry.touched = false;
        Triangles triangles(*this, convex, mesh, info, *result, concave->getMargin());
        concave->processAllTriangles(&triangles, triangles.aabbMin, triangles.aabbMax);
        for (auto it = manifolds_.begin(); it != manifolds_.end();) {
            if (!it->second.touched) {
                m_dispatcher->releaseManifold(it->second.manifold);
                it = manifolds_.erase(it);
                continue;
            }
            result->setPersistentManifold(it->second.manifold);
            result->refreshContactPoints();
            ++it;
        }
        result->setPersistentManifold(nullptr);
    }

    btScalar calculateTimeOfImpact(btCollisionObject*, btCollisionObject*, const btDispatcherInfo&,
                                   btManifoldResult*) override {
        return 1.0f; // the scene's own sweep moves fast bodies
    }

    void getAllContactManifolds(btManifoldArray& out) override {
        for (auto& [key, entry] : manifolds_) out.push_back(entry.manifold);
    }

    struct CreateFunc : public btCollisionAlgorithmCreateFunc {
        CreateFunc(bool swapped, btCollisionAlgorithmCreateFunc& triangleContacts)
            : triangleContacts_(triangleContacts) {
            m_swapped = swapped;
        }
        btCollisionAlgorithm* CreateCollisionAlgorithm(btCollisionAlgorithmConstructionInfo& ci,
                                                       const btCollisionObjectWrapper* body0,
                                                       const btCollisionObjectWrapper* body1) override {
            void* memory = ci.m_dispatcher1->allocateCollisionAlgorithm(sizeof(ConvexMeshAlgorithm));
            return new (memory) ConvexMeshAlgorithm(ci, body0, body1, m_swapped, triangleContacts_);
        }

    private:
        btCollisionAlgorithmCreateFunc& triangleContacts_;
    };

private:
    struct Entry {
        btPersistentManifold* manifold = nullptr;
        bool touched = false;
    };

    /// Runs the convex-triangle narrow phase for each triangle near the
    /// shape, each into its own manifold.
    class Triangles : public btTriangleCallback {
    public:
        Triangles(ConvexMeshAlgorithm& owner, const btCollisionObjectWrapper* convex,
                  const btCollisionObjectWrapper* mesh, const btDispatcherInfo& info, btManifoldResult& result,
                  btScalar margin)
            : owner_(owner), convex_(convex), mesh_(mesh), info_(info), result_(result), margin_(margin) {
            const btTransform inMesh = mesh->getWorldTransform().inverse() * convex->getWorldTransform();
            convex->getCollisionShape()->getAabb(inMesh, aabbMin, aabbMax);
            const btScalar extra = margin + result.m_closestPointDistanceThreshold;
            aabbMin -= btVector3(extra, extra, extra);
            aabbMax += btVector3(extra, extra, extra);
        }

        void processTriangle(btVector3* corners, int part, int index) override {
            if (!TestTriangleAgainstAabb2(corners, aabbMin, aabbMax)) return;
            btTriangleShape triangle(corners[0], corners[1], corners[2]);
            triangle.setMargin(margin_);
            const btCollisionObjectWrapper wrap(mesh_, &triangle, mesh_->getCollisionObject(),
                                                mesh_->getWorldTransform(), part, index);
            btPersistentManifold* manifold = owner_.manifoldOf(triangleKey(part, index), *convex_, *mesh_);
            btDispatcher& dispatcher = *owner_.m_dispatcher;
            btCollisionAlgorithmConstructionInfo ci(&dispatcher, 0);
            ci.m_manifold = manifold;
            btCollisionAlgorithm* algorithm = owner_.triangleContacts_.CreateCollisionAlgorithm(ci, convex_, &wrap);
            result_.setPersistentManifold(manifold);
            const bool meshFirst = result_.getBody0Internal() == mesh_->getCollisionObject();
            const btCollisionObjectWrapper* kept = meshFirst ? result_.getBody0Wrap() : result_.getBody1Wrap();
            if (meshFirst) {
                result_.setBody0Wrap(&wrap);
                result_.setShapeIdentifiersA(part, index);
            } else {
                result_.setBody1Wrap(&wrap);
                result_.setShapeIdentifiersB(part, index);
            }
            algorithm->processCollision(convex_, &wrap, info_, &result_);
            if (meshFirst)
                result_.setBody0Wrap(kept);
            else
                result_.setBody1Wrap(kept);
            algorithm->~btCollisionAlgorithm();
            dispatcher.freeCollisionAlgorithm(algorithm);
        }

        btVector3 aabbMin, aabbMax; ///< the shape's box in the mesh's space, widened by the margins

    private:
        ConvexMeshAlgorithm& owner_;
        const btCollisionObjectWrapper* convex_;
        const btCollisionObjectWrapper* mesh_;
        const btDispatcherInfo& info_;
        btManifoldResult& result_;
        btScalar margin_;
    };

    btPersistentManifold* manifoldOf(uint64_t key, const btCollisionObjectWrapper& convex,
                                     const btCollisionObjectWrapper& mesh) {
        Entry& entry = manifolds_[key];
        if (!entry.manifold)
            entry.manifold = m_dispatcher->getNewManifold(convex.getCollisionObject(), mesh.getCollisionObject());
        entry.touched = true;
        return entry.manifold;
    }

    bool swapped_;
    btCollisionAlgorithmCreateFunc& triangleContacts_;
    std::map<uint64_t, Entry> manifolds_; ///< by triangle key, so that their order is fixed
};

// The dispatcher's pool holds algorithms of at most Bullet's largest size.
static_assert(sizeof(ConvexMeshAlgorithm) <= sizeof(btConvexConcaveCollisionAlgorithm));

} // namespace

MeshContactsConfiguration::MeshContactsConfiguration() {
    auto triangle = std::make_unique<btConvexConvexAlgorithm::CreateFunc>(m_pdSolver);
    triangle->m_numPerturbationIterations = kPerturbations;
    triangle->m_minimumPointsPerturbationThreshold = kPerturbations;
    convexMesh_ = std::make_unique<ConvexMeshAlgorithm::CreateFunc>(false, *triangle);
    meshConvex_ = std::make_unique<ConvexMeshAlgorithm::CreateFunc>(true, *triangle);
    triangle_ = std::move(triangle);
}

MeshContactsConfiguration::~MeshContactsConfiguration() = default;

btCollisionAlgorithmCreateFunc* MeshContactsConfiguration::getCollisionAlgorithmCreateFunc(int proxyType0,
                                                                                            int proxyType1) {
    if (btBroadphaseProxy::isConvex(proxyType0) && proxyType1 == TRIANGLE_MESH_SHAPE_PROXYTYPE)
        return convexMesh_.get();
    if (proxyType0 == TRIANGLE_MESH_SHAPE_PROXYTYPE && btBroadphaseProxy::isConvex(proxyType1))
        return meshConvex_.get();
    return btDefaultCollisionConfiguration::getCollisionAlgorithmCreateFunc(proxyType0, proxyType1);
}

} // namespace qz::physics
