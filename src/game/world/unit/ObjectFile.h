#pragma once

#include "vrx/BigfileSet.h"
#include "vrx/Drm.h"

#include <memory>
#include <string>

namespace qz::game {

/// The parsed section file of object `name` ("pc-w\" + name + ".drm"); null
/// when the archives do not hold it. Throws what parseDrm throws.
std::shared_ptr<const vrx::Drm> readObjectFile(const vrx::BigfileSet& bigfiles, const std::string& name);

} // namespace qz::game
