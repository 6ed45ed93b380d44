#include "base/StandardOutput.h"

#include <cstdio>

namespace qz {

int finishStandardOutput(int status, std::string_view program, std::ostream& out, std::ostream& err) {
    out.flush();
    const bool flushed = std::fflush(stdout) == 0;
    if (flushed && out && !std::ferror(stdout)) return status;
    err << program << ": cannot write the standard output\n";
    err.flush();
    return status != 0 ? status : 1;
}

} // namespace qz
