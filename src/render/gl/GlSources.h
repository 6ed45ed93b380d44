#pragma once

// The GLSL texts of the OpenGL-only programs, each a whole stage with its
// "#version 460 core" line. Each text is defined beside the pass that draws
// with it.

#include <string>

namespace qz::render::glsl {

std::string sceneVertex();       ///< GlSceneShaders.cpp
std::string sceneFragment();     ///< head + sun.glsl + body
std::string shadowVertex();      ///< GlShadow.cpp
std::string shadowFragment();
std::string overlayVertex();     ///< GlOverlay.cpp
std::string overlayFragment();
std::string lineVertex();
std::string lineFragment();
std::string fullscreenVertex();  ///< GlPost.cpp
std::string postFragment();      ///< head + AgX + fetch/FXAA + sun.glsl + expanded includes + body
std::string particleVertex();    ///< GlParticles.cpp
std::string particleFragment();

} // namespace qz::render::glsl
