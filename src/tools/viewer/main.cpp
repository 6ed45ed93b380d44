// qz-viewer: shows a level unit, a model file or a placeholder scene with a
// fly camera, a status overlay and an animation preview.
#include "render/factory/RendererFactory.h"
#include "viewer/ViewerApp.h"

int main(int argc, char** argv) { return qz::viewer::runViewer(argc, argv, qz::render::createRenderer); }
