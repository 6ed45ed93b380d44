#include "tools/asset/Numbers.h"

namespace qz::tools::asset {

int readSlot(const std::string& text) { return std::stoi(text, nullptr, 0); }

} // namespace qz::tools::asset
