#pragma once

// parseObjectFx over a read's shared look-ups; not part of this library's
// interface (the point-set reader parses many effect sections of one file).

#include "fx/FileReads.h"
#include "fx/ParseObjectFx.h"

namespace qz::fx::detail {

ObjectFx parseObjectFx(FileReads& file, int eventSection, int fxSection, int objectSection,
                       std::vector<std::string>* warnings, const ObjectPhysicsLoader& loadObjectPhysics);

} // namespace qz::fx::detail
