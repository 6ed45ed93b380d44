// .sch movie subtitle files for every language: no input may fail, and no
// cue is empty.
#include "cine/MovieSubtitles.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    for (int language = 0; language < 13; ++language)
        for (const qz::app::SubtitleCue& cue : qz::app::parseMovieSubtitles({data, size}, language))
            if (cue.text.empty()) __builtin_trap();
    return 0;
}
