#pragma once

#include <cstdint>

namespace qz::testkit {

/// While it lives, the calling thread meets files' mode bits as any user
/// does, also when it runs as root: it drops the capabilities that read,
/// search and write past them (CAP_DAC_OVERRIDE, CAP_DAC_READ_SEARCH) from
/// its effective set, and takes them back at the end. For a user without
/// them it changes nothing. Capabilities belong to a thread: threads started
/// while it lives start without them too. Throws std::runtime_error when the
/// capabilities cannot be read or set.
class FileModesHold {
public:
    FileModesHold();
    ~FileModesHold();
    FileModesHold(const FileModesHold&) = delete;
    FileModesHold& operator=(const FileModesHold&) = delete;

private:
    uint32_t effective_[2] = {0, 0}; ///< the effective set before, restored at the end
};

} // namespace qz::testkit
