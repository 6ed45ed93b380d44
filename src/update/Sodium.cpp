#include "update/Sodium.h"

#include "update/Error.h"

#include <sodium.h>

namespace qz::update {

void ensureSodium() {
    static const bool started = sodium_init() >= 0;
    if (!started) throw Error("libsodium initialisation failed");
}

} // namespace qz::update
