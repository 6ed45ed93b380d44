#include "render/GlRun.h"
#include "render/Glslang.h"

#include "render/glsl/ShaderSources.h"
#include "render/water/Ocean.h"

#include <epoxy/gl.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <complex>
#include <random>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace qz::render::ocean {
namespace {

constexpr double kPi = 3.14159265358979323846;

/// One cascade of the static tables: its grid and first entry.
struct CascadeView {
    int n;
    size_t base;
    double tile;
};

std::vector<CascadeView> allCascades() {
    const double tiles[3] = {240.0, 28.0, 11.3};
    std::vector<CascadeView> v;
    for (int c = 0; c < 3; ++c) v.push_back({128, size_t(c) * 128 * 128, tiles[c]});
    for (int c = 0; c < 3; ++c) v.push_back({64, 3 * 128 * 128 + size_t(c) * 64 * 64, tiles[c]});
    return v;
}

int signedIndex(int i, int n) { return i <= n / 2 ? i : i - n; }

// ---------------------------------------------------------------------------
// Static tables

TEST(OceanTables, SizesAndPacking) {
    const Tables& t = buildCascades();
    ASSERT_EQ(t.h0.size(), kH0Entries);
    EXPECT_EQ(t.h0.size() * sizeof(glm::vec4), 983040u);
    EXPECT_EQ(kGrid64ByteOffset, 3u * 128 * 128 * sizeof(glm::vec4));
    EXPECT_EQ(&buildCascades(), &t) << "built once and shared";

    for (const CascadeView& c : allCascades()) {
        const int n = c.n;
        size_t nonZero = 0;
        for (int i = 0; i < n; ++i) {
            for (int j = 0; j < n; ++j) {
                const glm::vec4 e = t.h0[c.base + size_t(i * n + j)];
                const glm::vec4 m = t.h0[c.base + size_t(((n - i) % n) * n + (n - j) % n)];
                // (h0(k), conj h0(-k)), bit for bit.
                ASSERT_EQ(e.z, m.x) << n << " base " << c.base << " at " << i << "," << j;
                ASSERT_EQ(e.w, -m.y) << n << " base " << c.base << " at " << i << "," << j;
                if ((i == 0 && j == 0) || i == n / 2 || j == n / 2) {
                    ASSERT_EQ(e, glm::vec4(0.0f)) << n << " base " << c.base << " at " << i << "," << j;
                }
                nonZero += e.x != 0.0f;
            }
        }
        // The narrowest band, the gravity cascade of the 64 grid, keeps about 120.
        EXPECT_GT(nonZero, 100u) << "cascade at " << c.base << " is almost empty";
    }
}

// Amplitude of a swell (gravity = false) or gravity entry, from the
// spectrum's formulas, with the cut length 1.09375 m.
double referenceWaveAmplitude(bool gravity, double kx, double ky) {
    const double k = std::sqrt(kx * kx + ky * ky);
    const double wind = gravity ? 11.0 : 16.0;
    const double lp = wind * wind / 9.81;
    const double v = (0.35 * kx + 0.93675 * ky) / k, a = (-0.31 * kx + 0.95074 * ky) / k,
                 u = (0.82 * kx + 0.5724 * ky) / k;
    const double d = gravity ? 0.72 * v * v + 0.24 + 0.26 * a * a + 0.18 * u * u
                             : 1.06 * v * v * v * v + 0.11 + 0.38 * a * a * a * a + 0.18 * u * u;
    const double e = std::clamp((k - 0.3) / 0.4, 0.0, 1.0);
    const double s = 3 * e * e - 2 * e * e * e;
    const double p = std::exp(-1.0 / (k * k * lp * lp)) * d * std::exp(-0.08 * k * k) / std::pow(k, 4) *
                     (gravity ? s : 1.0 - s);
    const double q = (2 * kPi / k - 4 * 1.09375) / (4 * 1.09375);
    const double cut = q < 0 ? 0 : q > 1 ? 1 : 3 * q * q - 2 * q * q * q;
    return std::sqrt(0.5 * p * cut) * (gravity ? 0.0024 : 3.2e-4);
}

TEST(OceanTables, EntriesFollowTheRandomSequence) {
    // Gaussian pairs (r1 cos theta1, r2 cos theta2) of the n-th draw of a
    // seed, worked out by hand from the LCG: seed 84 steps to 1153724323,
    // 3855519910, 1438937037, 3338227400 for the first draw.
    struct Case {
        const char* what;
        size_t cascade;
        int row, column;
        double g1, g2;
    };
    const Case cases[] = {
        {"swell (0,1), draw 0", 0, 0, 1, 1.2977183220578064, 0.2518967353438149},
        {"swell (0,2), draw 1", 0, 0, 2, -1.278903830819314, -0.8959053481579213},
        {"swell (0,3), draw 2", 0, 0, 3, -1.4121942656207227, -0.03219744957704902},
        {"gravity (0,4), draw 3", 1, 0, 4, 0.7471761877185802, -1.107732015967912},
    };
    const Tables& t = buildCascades();
    const std::vector<CascadeView> cascades = allCascades();
    for (const Case& c : cases) {
        const CascadeView& v = cascades[c.cascade];
        const double step = 2 * kPi / v.tile;
        const double amp = referenceWaveAmplitude(c.cascade == 1, signedIndex(c.column, v.n) * step,
                                                  signedIndex(c.row, v.n) * step);
        ASSERT_GT(amp, 0.0) << c.what;
        const glm::vec4 e = t.h0[v.base + size_t(c.row * v.n + c.column)];
        EXPECT_NEAR(e.x, amp * c.g1, 1e-6 * amp) << c.what;
        EXPECT_NEAR(e.y, amp * c.g2, 1e-6 * amp) << c.what;
    }

    // The chop's scale comes from the whole cascade, so its draws show in
    // the ratio Re / Im. The Nyquist column and k = 0 consume draws as well
    // (entry (0, 100) takes draw 99, entry (1, 0) draw 127).
    const Case chop[] = {
        {"chop (0,1), draw 0", 2, 0, 1, -0.0009124536035251206, -0.05477521585000418},
        {"chop (0,100), draw 99", 2, 0, 100, -0.5072926866981129, 0.31270167048443853},
        {"chop (1,0), draw 127", 2, 1, 0, -0.7567340400835428, 0.6322111004824654},
    };
    for (const Case& c : chop) {
        const glm::vec4 e = t.h0[cascades[2].base + size_t(c.row * 128 + c.column)];
        ASSERT_NE(e.y, 0.0f) << c.what;
        EXPECT_NEAR(double(e.x) / double(e.y), c.g1 / c.g2, 1e-5 * std::abs(c.g1 / c.g2)) << c.what;
    }
}

/// Sums over one cascade: slope variance sum 2 (Re^2 + Im^2) k^2 and height
/// variance sum 2 (Re^2 + Im^2).
struct Sums {
    double slope = 0, height = 0;
};

Sums sums(const Tables& t, const CascadeView& c) {
    Sums s;
    const double step = 2 * kPi / c.tile;
    for (int i = 0; i < c.n; ++i) {
        for (int j = 0; j < c.n; ++j) {
            const glm::vec4 e = t.h0[c.base + size_t(i * c.n + j)];
            const double power = 2.0 * (double(e.x) * e.x + double(e.y) * e.y);
            const double kx = signedIndex(j, c.n) * step, ky = signedIndex(i, c.n) * step;
            s.slope += power * (kx * kx + ky * ky);
            s.height += power;
        }
    }
    return s;
}

TEST(OceanTables, GridFiguresFollowTheSpectra) {
    const Tables& t = buildCascades();
    const std::vector<CascadeView> cascades = allCascades();
    for (int grid = 0; grid < 2; ++grid) {
        const GridParams& g = grid == 0 ? t.grid128 : t.grid64;
        const Sums swell = sums(t, cascades[size_t(grid * 3)]);
        const Sums gravity = sums(t, cascades[size_t(grid * 3 + 1)]);
        const Sums chop = sums(t, cascades[size_t(grid * 3 + 2)]);
        SCOPED_TRACE(grid == 0 ? "grid 128" : "grid 64");
        EXPECT_NEAR(std::sqrt(chop.slope), 0.205, 1e-5) << "chop RMS slope after scaling";
        const double s = 3.15 * (std::sqrt(swell.slope) + std::sqrt(gravity.slope));
        const double lambda = std::min(2.24, 0.8 / std::max(0.64 * s, 1e-8));
        EXPECT_NEAR(g.choppiness[0], lambda, 1e-5 * lambda);
        EXPECT_EQ(g.choppiness[1], g.choppiness[0]);
        EXPECT_EQ(g.choppiness[2], 0.5f);
        EXPECT_NEAR(g.heightSigma[0], 0.64 * std::sqrt(swell.height), 1e-5 * g.heightSigma[0]);
        EXPECT_NEAR(g.heightSigma[1], 0.64 * std::sqrt(gravity.height), 1e-5 * g.heightSigma[1]);
        EXPECT_NEAR(g.heightSigma[2], std::sqrt(chop.height), 1e-5 * g.heightSigma[2]);
        EXPECT_EQ(g.tile, (std::array<float, 3>{240.0f, 28.0f, 11.3f}));
        EXPECT_EQ(g.amplitude, (std::array<float, 3>{0.64f, 0.64f, 1.0f}));
    }
    // The whole tables against an independent double-precision evaluation of
    // the spectra (draws, cuts, chop scaling). The Nyquist taper and the sums
    // depend on N, so each grid has its own sigmas; the swell and gravity
    // slopes are small enough that the choppiness of both sits at its 2.24 cap.
    struct Figures {
        const GridParams& g;
        float sigma[3];
    };
    const Figures figures[] = {
        {t.grid128, {0.4725312624460884f, 0.02629369422033601f, 0.1217727071521065f}},
        {t.grid64, {0.45318332187703425f, 0.026327998871947363f, 0.17177517034707562f}},
    };
    for (const Figures& f : figures) {
        for (size_t c = 0; c < 3; ++c) EXPECT_NEAR(f.g.heightSigma[c], f.sigma[c], 2e-6f * f.sigma[c]) << c;
        EXPECT_EQ(f.g.choppiness[0], 2.24f);
    }
    // A fresh build is the same, bit for bit.
    const Tables again = computeCascades();
    EXPECT_TRUE(std::equal(again.h0.begin(), again.h0.end(), t.h0.begin()));
}

// ---------------------------------------------------------------------------
// Frame parameters

std::string gridLine(int n) {
    return n == 128 ? "qz: FFT ocean: 128^2 grid, 3 cascades (240 / 28 / 11.3 m), choppiness 2.24, height RMS 0.47 / "
                      "0.026 m\n"
                    : "qz: FFT ocean: 64^2 grid, 3 cascades (240 / 28 / 11.3 m), choppiness 2.24, height RMS 0.45 / "
                      "0.026 m\n";
}

TEST(OceanFrameParams, FoamStepRules) {
    struct Step {
        const char* what;
        float time;
        bool detail;
        double dt; // expected foam step; NaN: time - previous time
        bool logs;
    };
    const double kElapsed = std::nan("");
    const Step steps[] = {
        {"first frame restarts", 10.0f, false, -1.0, true},
        {"steady 60 Hz", 10.0f + 1.0f / 60.0f, false, kElapsed, false},
        {"pause holds", 10.0f + 1.0f / 60.0f, false, 0.0, false},
        {"long frame capped", 10.5f, false, 0.2, false},
        {"exactly one second is no jump", 11.5f, false, 0.2, false},
        {"jump forward restarts", 13.0f, false, -1.0, false},
        {"backwards restarts", 12.9f, false, -1.0, false},
        {"grid switch restarts and logs", 12.95f, true, -1.0, true},
        {"steady on the new grid", 12.95f + 1.0f / 60.0f, true, kElapsed, false},
        {"grid switch back", 13.0f, false, -1.0, true},
        {"not a number restarts", std::nanf(""), false, -1.0, false},
        {"and recovers", 13.0f, false, -1.0, false},
        {"then runs on", 13.1f, false, kElapsed, false},
    };
    State state;
    float previous = 0.0f;
    for (const Step& s : steps) {
        FrameOptions options;
        options.time = s.time;
        options.waterDetail = s.detail;
        testing::internal::CaptureStderr();
        const FrameParams p = frameParams(state, options);
        const std::string log = testing::internal::GetCapturedStderr();
        const int n = s.detail ? 128 : 64;
        const double dt = std::isnan(s.dt) ? double(s.time) - double(previous) : s.dt;
        EXPECT_EQ(p.par.y, float(dt)) << s.what;
        EXPECT_EQ(p.par.z, dt > 0 ? float(std::exp(-dt / 3.0)) : 1.0f) << s.what;
        EXPECT_EQ(p.par.w, 4.8f) << s.what;
        EXPECT_EQ(log, s.logs ? gridLine(n) : "") << s.what;
        EXPECT_EQ(state.grid, n) << s.what;
        if (std::string_view(s.what) == "steady 60 Hz") {
            EXPECT_NEAR(p.par.y, 1.0 / 60.0, 1e-6);
            EXPECT_NEAR(p.par.z, std::exp(-1.0 / 180.0), 1e-7);
        }
        previous = s.time;
    }
}

TEST(OceanFrameParams, ConfigurationAndCascades) {
    for (bool detail : {false, true}) {
        State state;
        FrameOptions options;
        options.waterDetail = detail;
        testing::internal::CaptureStderr();
        const FrameParams p = frameParams(state, options);
        testing::internal::GetCapturedStderr();
        const GridParams& g = detail ? buildCascades().grid128 : buildCascades().grid64;
        EXPECT_EQ(p.cfg, detail ? glm::ivec4(0, 128, 7, 3) : glm::ivec4(0, 64, 6, 3));
        for (size_t c = 0; c < 3; ++c)
            EXPECT_EQ(p.cas[c], glm::vec4(g.tile[c], g.choppiness[c], g.amplitude[c], g.heightSigma[c])) << c;
    }
    EXPECT_EQ(offsetof(FrameParams, par), 16u);
    EXPECT_EQ(offsetof(FrameParams, cas), 32u);
}

TEST(OceanFrameParams, LoopTime) {
    struct Case {
        float time;
        float loop;
    };
    const Case cases[] = {
        {0.0f, 0.0f},     {511.5f, 511.5f},  {512.0f, 0.0f},       {1000.0f, 488.0f},  {1.0e6f, 64.0f},
        {-1.0f, 511.0f},  {-512.0f, 0.0f},   {-0.25f, 511.75f},    {-1000.0f, 24.0f},
        {-1.0e-6f, 0.0f}, // 512 - 1e-6 rounds to 512 as a float, which is 0 again
    };
    for (const Case& c : cases) {
        State state;
        FrameOptions options;
        options.time = c.time;
        testing::internal::CaptureStderr();
        const FrameParams p = frameParams(state, options);
        testing::internal::GetCapturedStderr();
        EXPECT_EQ(p.par.x, c.loop) << c.time;
        EXPECT_GE(p.par.x, 0.0f);
        EXPECT_LT(p.par.x, 512.0f);
    }
}

// ---------------------------------------------------------------------------
// The compute shader's source

std::string oceanSource() { return std::string(sharedShaderSource("shaders/ocean.comp")); }

TEST(OceanShader, CompilesForBothBackEnds) {
    const std::string source = oceanSource();
    ASSERT_EQ(source.rfind("#version 460\n", 0), 0u);
    const test::GlslangResult gl = test::compileGlsl("", "ocean.comp", source);
    EXPECT_EQ(gl.status, 0) << gl.output;
    // glslang predefines VULKAN as 100 with -V; the same value again is no
    // redefinition.
    const test::GlslangResult vk =
        test::compileGlsl("-V --target-env vulkan1.3 -DVULKAN=100 -q -o /dev/null", "ocean.comp", source);
    ASSERT_EQ(vk.status, 0) << vk.output;
    // The push constants are the 80 bytes of FrameParams.
    const test::Reflection refl = test::parseReflection(vk.output);
    ASSERT_TRUE(refl.blockSizes.count("Push")) << vk.output;
    EXPECT_EQ(size_t(refl.blockSizes.at("Push")), sizeof(FrameParams));
    EXPECT_EQ(refl.offsets.at("Push.cfg"), 0);
    EXPECT_EQ(size_t(refl.offsets.at("Push.par")), offsetof(FrameParams, par));
    EXPECT_EQ(size_t(refl.offsets.at("Push.cas")), offsetof(FrameParams, cas));
    EXPECT_NE(vk.output.find("Local size X: 64"), std::string::npos) << vk.output;
}

// ---------------------------------------------------------------------------
// The compute shader on the driver

/// The ocean program with its spectrum and work buffers and a 9-layer
/// RGBA16F array texture, dispatched pass by pass as a back end does.
class OceanGl {
public:
    OceanGl(int width, int levels) : width_(width), levels_(levels) {
        const std::string source = oceanSource();
        const char* text = source.c_str();
        const GLuint shader = glCreateShader(GL_COMPUTE_SHADER);
        glShaderSource(shader, 1, &text, nullptr);
        glCompileShader(shader);
        GLint ok = 0;
        glGetShaderiv(shader, GL_COMPILE_STATUS, &ok);
        if (!ok) log_ = infoLog(shader, false);
        program_ = glCreateProgram();
        glAttachShader(program_, shader);
        glLinkProgram(program_);
        glDeleteShader(shader);
        glGetProgramiv(program_, GL_LINK_STATUS, &ok);
        if (!ok) log_ += infoLog(program_, true);
        glCreateBuffers(2, buffers_);
        glCreateTextures(GL_TEXTURE_2D_ARRAY, 1, &texture_);
        glTextureStorage3D(texture_, levels, GL_RGBA16F, width, width, 9);
    }
    ~OceanGl() {
        glDeleteTextures(1, &texture_);
        glDeleteBuffers(2, buffers_);
        glDeleteProgram(program_);
    }
    OceanGl(const OceanGl&) = delete;
    OceanGl& operator=(const OceanGl&) = delete;

    /// Empty when the program built, else the driver's log.
    const std::string& log() const { return log_; }

    /// The spectrum buffer, bound at byte `offset` (the grid's part).
    void setSpectrum(std::span<const glm::vec4> h0, size_t offset, size_t bytes) {
        glNamedBufferData(buffers_[0], GLsizeiptr(h0.size_bytes()), h0.data(), GL_STATIC_DRAW);
        glBindBufferRange(GL_SHADER_STORAGE_BUFFER, 0, buffers_[0], GLintptr(offset), GLsizeiptr(bytes));
    }
    void setWork(std::span<const glm::vec4> work) {
        glNamedBufferData(buffers_[1], GLsizeiptr(work.size_bytes()), work.data(), GL_DYNAMIC_COPY);
        glBindBufferBase(GL_SHADER_STORAGE_BUFFER, 1, buffers_[1]);
    }
    std::vector<glm::vec4> work(size_t count) const {
        std::vector<glm::vec4> out(count);
        glGetNamedBufferSubData(buffers_[1], 0, GLsizeiptr(count * sizeof(glm::vec4)), out.data());
        return out;
    }
    /// RGBA per texel, layer after layer.
    void setLevel(int level, std::span<const float> rgba) {
        const int w = width_ >> level;
        glTextureSubImage3D(texture_, level, 0, 0, 0, w, w, 9, GL_RGBA, GL_FLOAT, rgba.data());
    }
    std::vector<float> level(int level) const {
        const int w = width_ >> level;
        std::vector<float> out(size_t(w) * size_t(w) * 9 * 4);
        glGetTextureImage(texture_, level, GL_RGBA, GL_FLOAT, GLsizei(out.size() * sizeof(float)), out.data());
        return out;
    }
    /// One pass with `uOut` = level `out` and `uDst` = level `dst`.
    void dispatch(const FrameParams& p, int pass, int n, GLuint groups, int out = 0, int dst = 0) {
        glProgramUniform4i(program_, 0, pass, n, p.cfg.z, p.cfg.w);
        glProgramUniform4fv(program_, 1, 1, &p.par.x);
        glProgramUniform4fv(program_, 2, 3, &p.cas[0].x);
        glBindImageTexture(0, texture_, out, GL_TRUE, 0, GL_READ_WRITE, GL_RGBA16F);
        glBindImageTexture(1, texture_, std::min(dst, levels_ - 1), GL_TRUE, 0, GL_WRITE_ONLY, GL_RGBA16F);
        glUseProgram(program_);
        glDispatchCompute(groups, 1, 3);
        glMemoryBarrier(GL_SHADER_STORAGE_BARRIER_BIT | GL_SHADER_IMAGE_ACCESS_BARRIER_BIT |
                        GL_BUFFER_UPDATE_BARRIER_BIT | GL_TEXTURE_UPDATE_BARRIER_BIT);
        glUseProgram(0);
    }

private:
    static std::string infoLog(GLuint name, bool program) {
        GLint length = 0;
        program ? glGetProgramiv(name, GL_INFO_LOG_LENGTH, &length) : glGetShaderiv(name, GL_INFO_LOG_LENGTH, &length);
        std::string text(size_t(std::max(length, 1)), '\0');
        program ? glGetProgramInfoLog(name, length, nullptr, text.data())
                : glGetShaderInfoLog(name, length, nullptr, text.data());
        return text;
    }

    int width_, levels_;
    GLuint program_ = 0;
    GLuint buffers_[2] = {0, 0};
    GLuint texture_ = 0;
    std::string log_;
};

using Complex = std::complex<double>;

/// The spectrum pass's packed fields of one texel as four complex values:
/// Dx + i Dy, h + i sx, sy + i Jxx, Jyy + i Jxy.
std::array<Complex, 4> referenceSpectrum(const glm::vec4& s, int x, int y, int n, double tile, double loopTime) {
    const double kx = signedIndex(x, n) * 2 * kPi / tile, ky = signedIndex(y, n) * 2 * kPi / tile;
    const double k = std::hypot(kx, ky);
    const double omega = std::sqrt((9.81 * k + 0.073 / 1025 * k * k * k) * std::tanh(k * 100));
    const double w0 = 2 * kPi / 512;
    const double j = std::floor(omega / w0);
    const double phi = w0 * std::fmod(j * loopTime, 512.0);
    const Complex e = std::polar(1.0, phi);
    const Complex h = Complex(s.x, s.y) * e + Complex(s.z, s.w) * std::conj(e);
    const Complex i(0, 1);
    const double hx = k > 0 ? kx / k : 0, hy = k > 0 ? ky / k : 0, inv = k > 0 ? 1 / k : 0;
    const Complex dx = i * h * hx, dy = i * h * hy, sx = i * h * kx, sy = i * h * ky;
    const Complex jxx = -h * kx * kx * inv, jyy = -h * ky * ky * inv, jxy = -h * kx * ky * inv;
    return {dx + i * dy, h + i * sx, sy + i * jxx, jyy + i * jxy};
}

/// Unnormalised inverse DFT of an n x n row-major grid (row = y), summed
/// directly along the rows, then along the columns.
std::vector<Complex> inverseDft(std::vector<Complex> a, int n) {
    std::vector<Complex> twiddle(static_cast<size_t>(n));
    for (int m = 0; m < n; ++m) twiddle[size_t(m)] = std::polar(1.0, 2 * kPi * m / n);
    std::vector<Complex> line(static_cast<size_t>(n));
    for (int pass = 0; pass < 2; ++pass) {
        for (int l = 0; l < n; ++l) {
            auto at = [&](int e) -> Complex& { return pass == 0 ? a[size_t(l * n + e)] : a[size_t(e * n + l)]; };
            for (int x = 0; x < n; ++x) {
                double re = 0, im = 0; // plain products: std::complex's NaN-checking ones are slow here
                for (int kk = 0; kk < n; ++kk) {
                    const Complex a = at(kk), w = twiddle[size_t((kk * x) % n)];
                    re += a.real() * w.real() - a.imag() * w.imag();
                    im += a.real() * w.imag() + a.imag() * w.real();
                }
                line[size_t(x)] = Complex(re, im);
            }
            for (int x = 0; x < n; ++x) at(x) = line[size_t(x)];
        }
    }
    return a;
}

/// Runs the spectrum, rows and columns passes on `h0` (three cascades of
/// n x n) and compares the work buffer with the CPU's evolution and DFT.
void checkTransform(std::span<const glm::vec4> all, size_t offset, int n, const FrameParams& p) {
    const size_t count = size_t(n) * size_t(n);
    // Frequencies are whole multiples of 2 pi / 512, rounded down; where the
    // quotient lies within rounding of a whole number the shader's float and
    // this double may round to neighbours, so such entries are left out.
    std::vector<glm::vec4> h0(all.begin() + ptrdiff_t(offset / sizeof(glm::vec4)),
                              all.begin() + ptrdiff_t(offset / sizeof(glm::vec4) + 3 * count));
    size_t dropped = 0;
    for (size_t e = 0; e < h0.size(); ++e) {
        const int x = int(e % size_t(n)), y = int(e / size_t(n) % size_t(n));
        const double step = 2 * kPi / p.cas[e / count].x;
        const double k = std::hypot(signedIndex(x, n) * step, signedIndex(y, n) * step);
        const double q = std::sqrt((9.81 * k + 0.073 / 1025 * k * k * k) * std::tanh(k * 100)) / (2 * kPi / 512);
        if (k > 0 && std::abs(q - std::round(q)) < 2e-6 * q + 1e-4) {
            h0[e] = glm::vec4(0.0f);
            ++dropped;
        }
    }
    EXPECT_LT(dropped, h0.size() / 100);

    OceanGl gl(n, 1);
    ASSERT_EQ(gl.log(), "");
    // Bound at the grid's part of the whole list, as the back ends do.
    std::vector<glm::vec4> list(offset / sizeof(glm::vec4), glm::vec4(1e9f));
    list.insert(list.end(), h0.begin(), h0.end());
    list.push_back(glm::vec4(1e9f));
    gl.setSpectrum(list, offset, 3 * count * sizeof(glm::vec4));
    gl.setWork(std::vector<glm::vec4>(3 * count * 2, glm::vec4(0.0f)));
    const GLuint texelGroups = GLuint((count + 63) / 64);
    gl.dispatch(p, 0, n, texelGroups);
    gl.dispatch(p, 1, n, GLuint(n));
    gl.dispatch(p, 2, n, GLuint(n));
    const std::vector<glm::vec4> work = gl.work(3 * count * 2);

    for (int c = 0; c < 3; ++c) {
        std::array<std::vector<Complex>, 4> fields;
        for (auto& f : fields) f.resize(count);
        for (size_t idx = 0; idx < count; ++idx) {
            const auto packed = referenceSpectrum(h0[size_t(c) * count + idx], int(idx % size_t(n)),
                                                  int(idx / size_t(n)), n, p.cas[size_t(c)].x, p.par.x);
            for (size_t f = 0; f < 4; ++f) fields[f][idx] = packed[f];
        }
        for (size_t f = 0; f < 4; ++f) {
            const std::vector<Complex> ref = inverseDft(fields[f], n);
            double scale = 0;
            for (const Complex& v : ref) scale = std::max({scale, std::abs(v.real()), std::abs(v.imag())});
            ASSERT_GT(scale, 0.0) << "cascade " << c << " field " << f;
            const double tol = 2e-5 * scale;
            for (size_t idx = 0; idx < count; ++idx) {
                const glm::vec4& w = work[2 * (size_t(c) * count + idx) + f / 2];
                const float re = f % 2 ? w.z : w.x, im = f % 2 ? w.w : w.y;
                ASSERT_NEAR(re, ref[idx].real(), tol) << "N " << n << " cascade " << c << " field " << f << " texel " << idx;
                ASSERT_NEAR(im, ref[idx].imag(), tol) << "N " << n << " cascade " << c << " field " << f << " texel " << idx;
            }
        }
    }
}

TEST(OceanCompute, SmallRandomSpectrumMatchesDirectInverseDft) {
    QZ_REQUIRE_GL();
    // A general (not Hermitian) spectrum, so that every packed half is
    // exercised on its own.
    const int n = 16;
    std::mt19937 rng(7);
    std::uniform_real_distribution<float> u(-1.0f, 1.0f);
    std::vector<glm::vec4> h0(3 * 16 * 16);
    for (glm::vec4& e : h0) e = glm::vec4(u(rng), u(rng), u(rng), u(rng));
    FrameParams p;
    p.cfg = glm::ivec4(0, n, 4, 3);
    p.par = glm::vec4(137.25f, 0.0f, 1.0f, 4.8f);
    p.cas = {glm::vec4(240, 1, 1, 1), glm::vec4(28, 1, 1, 1), glm::vec4(11.3f, 0.5f, 1, 1)};
    checkTransform(h0, 0, n, p);
}

TEST(OceanCompute, BothGridsMatchDirectInverseDft) {
    QZ_REQUIRE_GL();
    const Tables& t = buildCascades();
    for (bool detail : {false, true}) {
        State state;
        FrameOptions options;
        options.waterDetail = detail;
        options.time = 700.3f; // loops to 188.3 s
        testing::internal::CaptureStderr();
        const FrameParams p = frameParams(state, options);
        testing::internal::GetCapturedStderr();
        checkTransform(t.h0, detail ? 0 : kGrid64ByteOffset, p.cfg.y, p);
        if (HasFatalFailure()) return;
    }
}

/// A value RGBA16F holds exactly: 11 significant bits, and nothing in the
/// half-float subnormal range.
float toHalf(float v) {
    if (std::abs(v) < 1e-3f) return 0.0f;
    int e = 0;
    const float m = std::frexp(v, &e);
    return std::ldexp(std::nearbyint(std::ldexp(m, 11)), e - 11);
}

float smoothstep(float a, float b, float x) {
    const float t = std::clamp((x - a) / (b - a), 0.0f, 1.0f);
    return t * t * (3.0f - 2.0f * t);
}

TEST(OceanCompute, AssembleWritesTheLayersAndCarriesTheFoam) {
    QZ_REQUIRE_GL();
    const int n = 16;
    const size_t count = size_t(n) * size_t(n);
    OceanGl gl(n, 1);
    ASSERT_EQ(gl.log(), "");
    std::mt19937 rng(11);
    std::uniform_real_distribution<float> u(-1.0f, 1.0f);
    std::vector<glm::vec4> work(3 * count * 2);
    for (glm::vec4& e : work) e = glm::vec4(u(rng), u(rng), u(rng), u(rng));
    gl.setWork(work);
    gl.setSpectrum(work, 0, work.size() * sizeof(glm::vec4)); // not read by this pass

    FrameParams p;
    p.cfg = glm::ivec4(3, n, 4, 3);
    p.cas = {glm::vec4(240, 0.9f, 0.64f, 0.4f), glm::vec4(28, 0.9f, 0.64f, 0.2f), glm::vec4(11.3f, 0.5f, 1, 0.5f)};

    struct Frame {
        const char* what;
        float dt, decay;
    };
    const Frame frames[] = {{"restart", -1.0f, 1.0f}, {"step", 0.1f, 0.9f}, {"hold", 0.0f, 1.0f}, {"step", 0.2f, 0.8f}};
    std::vector<float> previous;
    size_t foamed = 0, saturated = 0;
    for (const Frame& f : frames) {
        p.par = glm::vec4(3.0f, f.dt, f.decay, 4.8f);
        gl.dispatch(p, 3, n, GLuint((count + 63) / 64));
        const std::vector<float> out = gl.level(0);
        for (int c = 0; c < 3; ++c) {
            const glm::vec4 cs = p.cas[size_t(c)];
            for (size_t idx = 0; idx < count; ++idx) {
                const glm::vec4 a = work[2 * (size_t(c) * count + idx)], b = work[2 * (size_t(c) * count + idx) + 1];
                const float amp = cs.z, lambda = cs.y * amp;
                const float jxx = b.y * lambda, jyy = b.z * lambda, jxy = b.w * lambda;
                const float jac = (1 + jxx) * (1 + jyy) - jxy * jxy;
                const float h = a.z * amp;
                const float src = std::max(0.0f, 0.92f - jac) * 4.8f * smoothstep(0.3f, 1.5f, h / cs.w);
                const auto texel = [&](int layer) { return &out[((size_t(3 * c + layer)) * count + idx) * 4]; };
                const float* l0 = texel(0);
                const float* l1 = texel(1);
                const float* l2 = texel(2);
                const float expect0[4] = {a.x * lambda, a.y * lambda, h, jxy};
                const float expect1[4] = {a.w * amp, b.x * amp, jxx, jyy};
                for (int q = 0; q < 4; ++q) {
                    ASSERT_NEAR(l0[q], expect0[q], 1e-3f * std::abs(expect0[q]) + 1e-6f) << f.what << " layer 0." << q;
                    ASSERT_NEAR(l1[q], expect1[q], 1e-3f * std::abs(expect1[q]) + 1e-6f) << f.what << " layer 1." << q;
                }
                ASSERT_NEAR(l2[1], jac, 1e-3f * std::abs(jac) + 1e-5f) << f.what;
                ASSERT_EQ(l2[2], 0.0f);
                ASSERT_EQ(l2[3], 0.0f);
                if (f.dt == 0.0f) {
                    ASSERT_EQ(l2[0], previous[((size_t(3 * c + 2)) * count + idx) * 4]) << "foam holds bit for bit";
                    continue;
                }
                const float prev = previous.empty() ? 0.0f : previous[((size_t(3 * c + 2)) * count + idx) * 4];
                const float foam = f.dt < 0 ? std::clamp(src / 30.0f, 0.0f, 1.0f)
                                            : std::clamp(prev * f.decay + src * f.dt, 0.0f, 1.0f);
                ASSERT_NEAR(l2[0], foam, 2e-3f * foam + 1e-5f) << f.what << " cascade " << c << " texel " << idx;
                foamed += foam > 0.0f;
                saturated += foam == 1.0f;
            }
        }
        previous = out;
    }
    EXPECT_GT(foamed, count) << "the fixture should make foam";
    EXPECT_GT(saturated, 0u) << "the fixture should reach the clamp";
}

/// Random RGBA16F-representable values for every layer of a w x w level.
std::vector<float> randomLevel(int w, unsigned seed) {
    std::mt19937 rng(seed);
    std::uniform_real_distribution<float> u(-4.0f, 4.0f);
    std::vector<float> v(size_t(w) * size_t(w) * 9 * 4);
    for (float& x : v) x = toHalf(u(rng));
    return v;
}

TEST(OceanCompute, MipIsTheTwoByTwoMean) {
    QZ_REQUIRE_GL();
    const int w = 16, d = 8;
    OceanGl gl(w, 2);
    ASSERT_EQ(gl.log(), "");
    const std::vector<float> src = randomLevel(w, 3);
    gl.setLevel(0, src);
    gl.setWork(std::vector<glm::vec4>(1));
    gl.setSpectrum(std::vector<glm::vec4>(1), 0, sizeof(glm::vec4));
    FrameParams p;
    p.cfg = glm::ivec4(4, d, 0, 3);
    gl.dispatch(p, 4, d, GLuint((d * d + 63) / 64), 0, 1);
    const std::vector<float> out = gl.level(1);
    for (int layer = 0; layer < 9; ++layer)
        for (int y = 0; y < d; ++y)
            for (int x = 0; x < d; ++x)
                for (int q = 0; q < 4; ++q) {
                    const auto at = [&](int sx, int sy) { return src[((size_t(layer) * w + sy) * w + sx) * 4 + q]; };
                    const float mean = 0.25f * (at(2 * x, 2 * y) + at(2 * x + 1, 2 * y) + at(2 * x, 2 * y + 1) +
                                                at(2 * x + 1, 2 * y + 1));
                    ASSERT_NEAR(out[((size_t(layer) * d + y) * d + x) * 4 + q], mean, 1e-3f * std::abs(mean) + 1e-6f)
                        << "layer " << layer << " at " << x << "," << y;
                }
}

TEST(OceanCompute, UpDoublesBilinearlyWithWrapping) {
    QZ_REQUIRE_GL();
    const int w = 16, m = 8;
    OceanGl gl(w, 2);
    ASSERT_EQ(gl.log(), "");
    const std::vector<float> src = randomLevel(m, 5);
    gl.setLevel(1, src);
    gl.setWork(std::vector<glm::vec4>(1));
    gl.setSpectrum(std::vector<glm::vec4>(1), 0, sizeof(glm::vec4));
    FrameParams p;
    p.cfg = glm::ivec4(5, w, 0, 3);
    gl.dispatch(p, 5, w, GLuint((w * w + 63) / 64), 1, 0);
    const std::vector<float> out = gl.level(0);
    for (int layer = 0; layer < 9; ++layer)
        for (int y = 0; y < w; ++y)
            for (int x = 0; x < w; ++x)
                for (int q = 0; q < 4; ++q) {
                    const auto at = [&](int sx, int sy) {
                        return double(src[((size_t(layer) * m + size_t((sy + m) % m)) * m + size_t((sx + m) % m)) * 4 + q]);
                    };
                    const double fx = x * 0.5 - 0.25, fy = y * 0.5 - 0.25;
                    const int ix = int(std::floor(fx)), iy = int(std::floor(fy));
                    const double tx = fx - ix, ty = fy - iy;
                    const double ref = (1 - ty) * ((1 - tx) * at(ix, iy) + tx * at(ix + 1, iy)) +
                                       ty * ((1 - tx) * at(ix, iy + 1) + tx * at(ix + 1, iy + 1));
                    ASSERT_NEAR(out[((size_t(layer) * w + y) * w + x) * 4 + q], ref, 1e-3 * std::abs(ref) + 1e-5)
                        << "layer " << layer << " at " << x << "," << y;
                }
}

} // namespace
} // namespace qz::render::ocean
