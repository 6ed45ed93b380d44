// qz-viewer: shows a level unit, a model file or a placeholder scene with a
// fly camera, a status overlay and an animation preview.
#include "base/StandardOutput.h"
#include "render/factory/RendererFactory.h"
#include "viewer/ViewerApp.h"

#include <iostream>

int main(int argc, char** argv) {
    return qz::finishStandardOutput(qz::viewer::runViewer(argc, argv, qz::render::createRenderer), "qz-viewer", std::cout,
                                    std::cerr);
}
