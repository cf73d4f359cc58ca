/*
 * Transforms here first put the input into bit-reversed order, then combine spans of 2, 4, 8 and
 * so on up to n through one shared butterfly. A length of 2048 takes its twiddles and permutation
 * from a table plan, while other lengths compute them stage by stage, with the same loop order.
 * fft_radix2 applies the inverse's 1/n after either path; fft2048_planned leaves that scaling to
 * its caller. The helpers at the end turn spectra and band records into magnitudes.
 */
#include "daw/dsp/fft.h"

#include <cmath>
#include <cstdint>
#include <utility>

namespace tovu::daw {
namespace {

constexpr double kTwoPi = 6.283185307179586476925286766559;

// j counts in step with i but carries from the top bit downwards, so it is always i with its bits
// reversed. With n = 8, i = 1 gives j = 4 and i = 3 gives j = 6. Swapping only when i < j
// exchanges each pair once; a second swap would undo the first.
void bit_reverse_permute(std::span<float> re, std::span<float> im, std::size_t n) {
    for (std::size_t i = 1, j = 0; i < n; ++i) {
        std::size_t bit = n >> 1;
        for (; j & bit; bit >>= 1) j ^= bit;
        j ^= bit;
        if (i < j) {
            std::swap(re[i], re[j]);
            std::swap(im[i], im[j]);
        }
    }
}

// The butterfly shared by both transforms: (cw, sw) is the forward twiddle
// cos - i sin of the angle; the inverse uses its conjugate.
inline void butterfly(float* re, float* im, std::size_t upper, std::size_t lower, float cw,
                      float sw, bool inverse) {
    // Both inputs are copied out before any store, because the results overwrite the same two
    // slots.
    const float x = re[lower], y = im[lower];
    float p, q;
    if (!inverse) {
        p = cw * x - sw * y;
        q = cw * y + sw * x;
    } else {
        p = cw * x + sw * y;
        q = cw * y - sw * x;
    }
    const float u = re[upper], v = im[upper];
    re[upper] = u + p;
    im[upper] = v + q;
    re[lower] = u - p;
    im[lower] = v - q;
}

void transform_computing_twiddles(std::span<float> re, std::span<float> im, std::size_t n, bool inverse);

}  // namespace

void fft_radix2(std::span<float> re, std::span<float> im, bool inverse) {
    const std::size_t n = re.size();
    // Unusable sizes return with the data untouched. The n < 2 test also catches 0, which the
    // power-of-two test would let through.
    if (n < 2 || im.size() < n || (n & (n - 1)) != 0) return;
    if (n == Fft2048Plan::kSize) {
        // The shared plan's twiddles are these very values (the angle of
        // stage m's twiddle j, 2 pi j / m, is 2 pi (j 2048 / m) / 2048 to the
        // bit: the scalings are powers of two), and its butterflies run in
        // this order: the wavetables' 2048-point transforms take no sine or
        // cosine.
        fft2048_planned(fft2048_plan(), re, im, inverse);
    } else {
        transform_computing_twiddles(re, im, n, inverse);
    }
    if (inverse) {
        const float s = 1.0f / static_cast<float>(n);
        for (std::size_t i = 0; i < n; ++i) {
            re[i] *= s;
            im[i] *= s;
        }
    }
}

void fft_radix2_computing_twiddles(std::span<float> re, std::span<float> im, bool inverse) {
    const std::size_t n = re.size();
    if (n < 2 || im.size() < n || (n & (n - 1)) != 0) return;
    transform_computing_twiddles(re, im, n, inverse);
    if (inverse) {
        const float s = 1.0f / static_cast<float>(n);
        for (std::size_t i = 0; i < n; ++i) {
            re[i] *= s;
            im[i] *= s;
        }
    }
}

namespace {

void transform_computing_twiddles(std::span<float> re, std::span<float> im, std::size_t n, bool inverse) {
    bit_reverse_permute(re, im, n);
    std::vector<float> cw, sw;
    // Stage m joins pairs of finished transforms of length m / 2, so the stages must run upwards.
    // At m = 8 the four twiddle angles are 0, 45, 90 and 135 degrees, and every block of the stage
    // reuses them.
    for (std::size_t m = 2; m <= n; m <<= 1) {
        const std::size_t h = m / 2;
        cw.resize(h);
        sw.resize(h);
        for (std::size_t j = 0; j < h; ++j) {
            const double a = kTwoPi * static_cast<double>(j) / static_cast<double>(m);
            cw[j] = static_cast<float>(std::cos(a));
            sw[j] = static_cast<float>(-std::sin(a));
        }
        for (std::size_t b = 0; b < n; b += m)
            for (std::size_t j = 0; j < h; ++j)
                butterfly(re.data(), im.data(), b + j, b + j + h, cw[j], sw[j], inverse);
    }
}

}  // namespace

const Fft2048Plan& fft2048_plan() {
    // Initialisation of a local static runs once even when several threads arrive together;
    // afterwards the plan is only read.
    static const Fft2048Plan plan = [] {
        Fft2048Plan p;
        for (std::size_t k = 0; k < p.cos_table.size(); ++k) {
            const double a = kTwoPi * static_cast<double>(k) / 2048.0;
            p.cos_table[k] = static_cast<float>(std::cos(a));
            p.sin_table[k] = static_cast<float>(-std::sin(a));
        }
        for (std::size_t i = 0; i < Fft2048Plan::kSize; ++i) {
            // 2048 is 2^11, so eleven bits are mirrored: index 1 maps to 1024 and index 3 to 1536.
            std::uint16_t r = 0;
            for (int b = 0; b < 11; ++b)
                if (i & (std::size_t{1} << b)) r |= static_cast<std::uint16_t>(1u << (10 - b));
            p.bit_reverse[i] = r;
        }
        return p;
    }();
    return plan;
}

void fft2048_planned(const Fft2048Plan& plan, std::span<float> re, std::span<float> im,
                     bool inverse) {
    constexpr std::size_t n = Fft2048Plan::kSize;
    if (re.size() < n || im.size() < n) return;
    for (std::size_t i = 0; i < n; ++i) {
        const std::size_t r = plan.bit_reverse[i];
        if (i < r) {
            std::swap(re[i], re[r]);
            std::swap(im[i], im[r]);
        }
    }
    for (std::size_t m = 2; m <= n; m <<= 1) {
        // t is the stride that lets one table serve every stage. At m = 8 it is 256, so j = 3
        // reads entry 768, three eighths of a turn. Since j stays below m / 2, j * t stays below
        // 1024, the table's length.
        const std::size_t h = m / 2, t = n / m;
        for (std::size_t b = 0; b < n; b += m)
            for (std::size_t j = 0; j < h; ++j)
                butterfly(re.data(), im.data(), b + j, b + j + h, plan.cos_table[j * t],
                          plan.sin_table[j * t], inverse);
    }
}

std::vector<float> spectrum_magnitudes(std::span<const float> re, std::span<const float> im,
                                       std::size_t first, std::size_t last) {
    std::vector<float> out;
    // Rejecting a last beyond either list also keeps the reserve size and the inclusive loop below
    // from wrapping around.
    if (first > last || last >= re.size() || last >= im.size()) return out;
    out.reserve(last - first + 1);
    for (std::size_t k = first; k <= last; ++k)
        out.push_back(std::sqrt(re[k] * re[k] + im[k] * im[k]) / 512.0f);
    return out;
}

std::vector<BandRecord> band_magnitudes(std::span<const BandRecord> records, float divisor) {
    std::vector<BandRecord> out(records.size());
    for (std::size_t r = 0; r < records.size(); ++r)
        for (std::size_t b = 0; b < 24; ++b)
            out[r][b] = std::sqrt(records[r][b] / divisor) * 1.5f;
    return out;
}

}  // namespace tovu::daw
