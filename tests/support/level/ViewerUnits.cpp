#include "support/level/ViewerUnits.h"

#include "support/archive/Drm.h"

namespace qz::testkit {

UnitCollisionRecord viewerCollision() {
    CollisionMeshRecord square;
    square.vertices = {{0, 0, 0}, {10, 0, 0}, {10, 10, 0}, {0, 10, 0}};
    square.faces = {CollisionFaceRecord{{0, 1, 2}, 0x00, 0x01}, CollisionFaceRecord{{0, 2, 3}, 0x40, 0x01}};
    CollisionMeshRecord triangle;
    triangle.vertices = {{20, 0, 0}, {30, 0, 0}, {20, 10, 0}};
    triangle.faces = {CollisionFaceRecord{{0, 1, 2}, 0x00, 0x01}};

    UnitCollisionRecord c;
    c.modelFlags = {0};
    c.groups = {TerrainGroupRecord{.model = 0u, .mesh = square}, TerrainGroupRecord{.model = 0u, .mesh = triangle}};
    MarkupItemRecord ledge;
    ledge.kind = 1;
    ledge.id = 1;
    ledge.points = {{0, 0, 5}, {10, 0, 5}};
    MarkupItemRecord rail;
    rail.kind = 14;
    rail.id = 2;
    rail.points = {{0, 10, 5}, {5, 10, 5}, {10, 10, 5}};
    MarkupItemRecord post;
    post.kind = 9;
    post.id = 3;
    post.points = {{20, 20, 0}};
    c.items = {ledge, rail, post};
    return c;
}

LevelUnitRecord viewerDormantUnit() {
    LevelUnitRecord u;
    IntroRecord runner;
    runner.objectId = uint16_t(sample::kRunnerId);
    runner.uid = viewer_units::kDormantRunnerUid;
    runner.flags[2] = 0x02; // dormant
    u.introsA = {runner};
    return u;
}

void addViewerUnits(SampleInstall& install) {
    install.bigfile.push_back({viewer_units::kDormantUnit, writeLevelUnit(viewerDormantUnit())});
    ComposedLevelUnit collision = composeLevelUnit(LevelUnitRecord{});
    addUnitCollision(collision, viewerCollision());
    install.bigfile.push_back({viewer_units::kCollisionUnit, writeDrm(collision.file)});
}

} // namespace qz::testkit
