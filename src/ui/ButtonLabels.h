#pragma once

// The button labels are built with the bindings (settings/BindingLabels.h);
// the text drawing reads them from here.

#include "settings/ButtonLabels.h"
