#include "support/process/FileModesHold.h"

#include <linux/capability.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <stdexcept>
#include <string>

namespace qz::testkit {
namespace {

struct Sets {
    __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
    __user_cap_data_struct data[_LINUX_CAPABILITY_U32S_3] = {};
};

Sets current() {
    Sets s;
    if (::syscall(SYS_capget, &s.header, s.data) != 0)
        throw std::runtime_error(std::string("testkit: capget: ") + std::strerror(errno));
    return s;
}

void apply(Sets& s) {
    if (::syscall(SYS_capset, &s.header, s.data) != 0)
        throw std::runtime_error(std::string("testkit: capset: ") + std::strerror(errno));
}

constexpr uint32_t kOverrides = 1u << CAP_DAC_OVERRIDE | 1u << CAP_DAC_READ_SEARCH;

} // namespace

FileModesHold::FileModesHold() {
    Sets s = current();
    effective_[0] = s.data[0].effective;
    effective_[1] = s.data[1].effective;
    if ((s.data[0].effective & kOverrides) == 0) return;
    s.data[0].effective &= ~kOverrides;
    apply(s);
}

FileModesHold::~FileModesHold() {
    Sets s;
    if (::syscall(SYS_capget, &s.header, s.data) != 0) return;
    if (s.data[0].effective == effective_[0] && s.data[1].effective == effective_[1]) return;
    s.data[0].effective = effective_[0];
    s.data[1].effective = effective_[1];
    // The permitted set still holds them, so taking them back succeeds.
    ::syscall(SYS_capset, &s.header, s.data);
}

} // namespace qz::testkit
