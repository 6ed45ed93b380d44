#pragma once

// The argc / argv pair of a command line made from strings, for calling a
// program's option parser or main function in-process.

#include <string>
#include <string_view>
#include <vector>

namespace qz::testkit {

/// The program name, then `args`; argv() ends with a null pointer, as a
/// program's own does. Holds copies of the strings (a parser may keep
/// pointers into them while the object lives).
class ArgVector {
public:
    ArgVector(std::string_view program, const std::vector<std::string>& args) : strings_{std::string(program)} {
        strings_.insert(strings_.end(), args.begin(), args.end());
        for (std::string& s : strings_) pointers_.push_back(s.data());
        pointers_.push_back(nullptr);
    }
    ArgVector(const ArgVector&) = delete;
    ArgVector& operator=(const ArgVector&) = delete;

    int argc() const { return int(strings_.size()); }
    char** argv() { return pointers_.data(); }

private:
    std::vector<std::string> strings_;
    std::vector<char*> pointers_;
};

/// The arguments, each followed by a space: a command line for failure
/// messages.
inline std::string joinedArgs(const std::vector<std::string>& args) {
    std::string out;
    for (const std::string& a : args) out += a + " ";
    return out;
}

} // namespace qz::testkit
