#include "game/camera/Curves.h"

#include <algorithm>
#include <cmath>

namespace qz::game {

const CurveTable kFollowCurve{0,   1,   2,   2,   2,   3,   3,   3,   4,   5,   6,   8,   10,  13,  16,  20,
                              24,  29,  34,  40,  46,  52,  58,  65,  72,  79,  86,  93,  101, 109, 118, 127,
                              137, 146, 155, 164, 173, 181, 188, 195, 201, 207, 213, 218, 223, 228, 232, 236,
                              239, 241, 244, 245, 247, 248, 249, 250, 251, 251, 252, 252, 253, 253, 254, 255};

const CurveTable kEaseInCurve{0,   1,   2,   3,   3,   4,   5,   5,   6,   7,   8,   9,   10,  11,  13,  14,
                              16,  19,  21,  23,  26,  28,  31,  34,  37,  40,  43,  47,  50,  54,  58,  62,
                              66,  70,  74,  79,  83,  88,  93,  98,  103, 108, 113, 119, 124, 130, 136, 142,
                              148, 154, 161, 168, 175, 182, 189, 196, 204, 211, 218, 226, 233, 241, 248, 255};

const CurveTable kBumpCurve{0,   0,   0,   0,   0,   0,   0,   3,   9,   14,  20,  27,  34,  41,  48,  55,
                            62,  69,  76,  83,  89,  95,  101, 108, 115, 122, 128, 134, 140, 145, 148, 151,
                            152, 151, 149, 144, 139, 132, 125, 117, 109, 101, 94,  88,  82,  75,  68,  61,
                            54,  47,  40,  33,  26,  20,  14,  8,   3,   0,   0,   0,   0,   0,   0,   0};

float curveLookup(const CurveTable& curve, float x) {
    const float clamped = x > 0.0f ? std::min(x, 1.0f) : 0.0f;
    const float scaled = 63.0f * clamped;
    const int i = std::min(int(scaled), 63);
    const int j = std::min(i + 1, 63);
    const float v = float(curve[size_t(i)]) + (float(curve[size_t(j)]) - float(curve[size_t(i)])) * (scaled - float(i));
    return std::round(v) / 255.0f; // std::round takes halves away from zero
}

} // namespace qz::game
