/*
 * Simulates how a body shape colours sound and turns the two ear recordings into audio and
 * measurements. body_signature builds the grid, ears and mouth source; listen_advance is then
 * called repeatedly until the step count is reached, and body_signature_finish reads the
 * recordings. The finish takes two separate paths: the excitation is convolved with each ear for
 * the WAV, while the bands and peaks come from the averaged raw recordings, so they don't depend
 * on the excitation. Failures come back as a string in the variant.
 */
#include "body/signature.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "body/files.h"
#include "body/mask_kernels.h"
#include "body/mesh.h"
#include "body/sdf.h"
#include "body/signal_kernels.h"
#include "body/sim.h"
#include "body/skeleton.h"
#include "body/wav_file.h"
#include "daw/dsp/real_fft.h"

namespace tovu::body {

namespace {

// Gives the smallest power of two not below n: 0 and 1 give 1, 5 gives 8.
std::size_t next_pow2(std::size_t n) {
    std::size_t p = 1;
    while (p < n) p <<= 1;
    return p;
}

}  // namespace

// Multiplies the two spectra and transforms back, which costs far less than direct summation for
// long inputs. Two empty inputs, or one sample against none, give an empty list.
std::vector<float> fft_convolve(const std::vector<float>& a, const std::vector<float>& b) {
    std::size_t L = a.size() + b.size();
    if (L < 2) return {};
    // The transform is circular, so n must hold the whole result or its tail would wrap onto the
    // start. Lengths 3 and 4 give L = 7, n = 8 and 6 output samples.
    std::size_t n = std::max<std::size_t>(next_pow2(L), 2);
    daw::RealFft fft(n);
    std::vector<float> xa(n, 0.0f), xb(n, 0.0f);
    std::copy(a.begin(), a.end(), xa.begin());
    std::copy(b.begin(), b.end(), xb.begin());
    std::vector<std::complex<float>> A(fft.bins()), B(fft.bins());
    fft.forward(xa, A);
    fft.forward(xb, B);
    // The inverse overwrites xa, whose input samples are no longer needed once A has been
    // computed.
    fft.inverse(spectrum_product(A, B, 0, A.size()), xa);
    return convolution_output(xa, L - 1, n);
}

// Rounds the size up, so callers must take the transform length from `size` or pass a power of two
// of at least 8, as body_signature_finish does.
SpectrumFrame spectrum_frame_new(std::size_t n) {
    SpectrumFrame f;
    f.size = std::max<std::size_t>(next_pow2(n), 8);
    f.window = hann_window(f.size);
    f.fft = std::make_shared<const daw::RealFft>(f.size);
    return f;
}

// Reads only the first `size` samples; anything later is ignored.
std::vector<std::complex<float>> spectrum_frame_analyze(const SpectrumFrame& frame, const std::vector<float>& samples) {
    std::vector<std::complex<float>> out(frame.fft->bins());
    frame.fft->forward(fft_window_collect(samples, frame.window, 0, frame.size), out);
    return out;
}

// Finds local maxima, refines each between bins, then drops those too close to a stronger one. P
// must come from an N-point transform at rate sr, as both set the bin-to-hertz scale. An empty or
// silent spectrum, or a rate that isn't positive, gives no peaks.
std::vector<SpectralPeak> spectral_peaks_pick(const std::vector<float>& P, std::size_t N, float sr) {
    std::vector<SpectralPeak> peaks;
    if (P.empty() || !(sr > 0)) return peaks;
    float maxp = 0;
    for (float v : P) maxp = std::fmax(maxp, v);
    if (!(maxp > 0)) return peaks;
    std::size_t bins = P.size();
    // The search starts at 40 Hz, and never below bin 2. With N = 8192 and sr = 16000, lo =
    // ceil(20.48) = 21.
    std::size_t lo = std::max<std::size_t>(2, static_cast<std::size_t>(std::ceil(40.0 * static_cast<double>(N) / static_cast<double>(sr))));
    // The exclusive upper limit is 0.45 of the sample rate, capped so that P[k + 1] exists. For
    // the same N with 4097 bins, hi = min(4095, 3686) = 3686.
    std::size_t hi = std::min<std::size_t>(bins >= 2 ? bins - 2 : 0, static_cast<std::size_t>(std::floor(0.45 * static_cast<double>(N))));
    for (std::size_t k = lo; k < hi; ++k) {
        // A peak must exceed a thousandth of the maximum power, which is 30 dB down. The strict
        // test on the left and the loose one on the right report a flat two-bin top once, at its
        // left bin.
        if (!(P[k] > 0.001f * maxp && P[k] > P[k - 1] && P[k] >= P[k + 1])) continue;
        // The floor keeps the logarithm finite when a neighbouring bin is zero.
        float a = std::log(std::max(P[k - 1], 1e-30f)), b = std::log(std::max(P[k], 1e-30f)),
              c = std::log(std::max(P[k + 1], 1e-30f));
        // Fits a parabola through the three log powers and takes its apex as the offset from bin
        // k. With a = 0, b = 1, c = 0.5, curv = -1.5 and delta = 0.17, towards the higher right
        // neighbour.
        float curv = a - 2 * b + c;
        float delta = 0;
        // A nearly flat top would divide by almost zero, so it keeps the bin centre; the clamp
        // holds the apex within half a bin.
        if (std::fabs(curv) > 1e-12f) delta = std::clamp(0.5f * (a - c) / curv, -0.5f, 0.5f);
        float half = P[k] * 0.5f;
        // Each edge is the first bin at or below half power, or the range limit.
        std::size_t l = k, r = k;
        while (l > lo && P[l] > half) --l;
        while (r < hi && P[r] > half) ++r;
        SpectralPeak res;
        res.bin = k;
        res.freq = (static_cast<float>(k) + delta) * sr / static_cast<float>(N);
        res.power = P[k];
        // The width at half power is relative to the centre: edges three bins apart around bin 100
        // give 0.03.
        res.rel_bandwidth = static_cast<float>(r - l) / (static_cast<float>(k) + delta);
        peaks.push_back(res);
    }
    // Strongest first, so the pass below always keeps the stronger of two close peaks. Equal
    // powers stay in frequency order.
    std::stable_sort(peaks.begin(), peaks.end(), [](const SpectralPeak& x, const SpectralPeak& y) { return x.power > y.power; });
    std::vector<SpectralPeak> kept;
    for (const SpectralPeak& p : peaks) {
        bool near = false;
        // The required gap is 40 Hz or 6% of the kept frequency, whichever is larger: 40 Hz at 500
        // Hz, 60 Hz at 1000 Hz. The negated comparison also rejects a NaN frequency.
        for (const SpectralPeak& k : kept) near |= !(std::fabs(p.freq - k.freq) > std::max(40.0f, 0.06f * k.freq));
        if (!near) kept.push_back(p);
        if (kept.size() == 6) break;
    }
    return kept;
}

// Powers are squared amplitudes, so the root turns their ratio into an amplitude level: a quarter
// of the reference power prints as 0.50.
void resonance_notes_extend(const std::vector<SpectralPeak>& peaks, const std::vector<SpectralPeak>& reference,
                            std::vector<std::string>& notes) {
    for (const SpectralPeak& p : peaks) {
        char buf[96];
        std::snprintf(buf, sizeof buf, "resonance %.0f Hz  level %.2f", static_cast<double>(p.freq),
                      static_cast<double>(std::sqrt(p.power / reference[0].power)));
        notes.push_back(buf);
    }
}

std::vector<std::string> resonance_lines(const std::vector<SpectralPeak>& peaks) {
    std::vector<std::string> lines = {"signature: " + std::to_string(peaks.size()) + " resonances"};
    if (!peaks.empty()) resonance_notes_extend(peaks, peaks, lines);
    return lines;
}

// Sums harmonics with amplitude 1/k over a running phase, so that changes of pitch cause no jumps
// in the waveform.
std::vector<float> buzz_excitation(std::uint32_t sr) {
    const float srf = static_cast<float>(sr);
    std::size_t n = static_cast<std::size_t>(std::floor(0.6 * sr));
    std::vector<float> x;
    x.reserve(n);
    float phi = 0;
    for (std::size_t i = 0; i < n; ++i) {
        float t = static_cast<float>(i) / srf;
        // The pitch starts at 1.15 times 140, or 161 Hz, and the extra 15% decays with a time
        // constant of a sixth of a second.
        float f0 = 140 * (1 + 0.012f * std::sin(34.55752f * t)) * (1 + 0.15f * std::exp(-6 * t));
        phi += f0 / srf;
        // phi counts cycles, and dropping whole ones leaves every integer harmonic unchanged while
        // keeping the float precise.
        phi -= std::floor(phi);
        float s = 0;
        for (int k = 1; k <= 12; ++k) s += std::sin(6.2831855f * static_cast<float>(k) * phi) / static_cast<float>(k);
        float env = std::min(t / 0.03f, 1.0f) * std::max(0.0f, 1 - t / 0.6f);
        x.push_back(0.5f * env * s);
    }
    return x;
}

// The strip is centred on x = 0, not on the mesh, so a body standing far off that plane yields no
// vertices. Trailing floats that don't complete a vertex are ignored.
std::vector<std::size_t> head_top_vertices(std::span<const float> positions, float lo, float hi, float r) {
    std::vector<std::size_t> out;
    for (std::size_t v = 0; 3 * v + 2 < positions.size(); ++v) {
        float x = positions[3 * v], y = positions[3 * v + 1];
        if (y >= lo && y <= hi && std::fabs(x) < 0.12f * r) out.push_back(v);
    }
    return out;
}

// Voxelises the mesh at a spacing dictated by the sample rate and places ears and mouth from the
// head's measured extent. No wave steps are run here.
std::variant<BodyListen, std::string> body_signature(const BodyMesh& mesh, const ParamMap& params) {
    if (mesh.indices.empty()) return std::string("no mesh to listen to; preview a body or simulate first");
    float sig_sr = body_param_f32(params, "sig_sr"), c_air = body_param_f32(params, "c_air");
    float dt = 1.0f / sig_sr;
    if (mesh.positions.size() < 3) return std::string("mesh has no vertices");
    Vec3 lo, hi;
    points_bounds(mesh.positions, lo, hi);
    // Makes c_air * dt / dx equal 0.9 / sqrt(3), 90% of the usual stability limit for a 3D wave
    // grid. At 343 m/s and 16000 Hz, dx is about 0.041 m, so a higher sig_sr also means a finer,
    // larger grid.
    float dx = c_air * dt * 1.7320508f / 0.9f;
    // Leaves 14 cells of space on every side, more than the 8 given to med.sponge.
    float m = 14 * dx;
    GridGeometry g;
    g.cell = dx;
    std::uint64_t n[3];
    for (int a = 0; a < 3; ++a) {
        g.origin[a] = lo[a] - m;
        float k = std::ceil((hi[a] + m - g.origin[a]) / dx);
        // The cap keeps the float-to-integer conversion in range; a count that large is then
        // refused by the limit below.
        n[a] = (k > 0 ? static_cast<std::uint64_t>(std::min(k, 1e12f)) : 0) + 1;
    }
    constexpr std::uint64_t kLimit = 20'000'000;
    // Single sizes and then one pair are tested before the triple product, so no product formed
    // here can overflow 64 bits.
    if (n[0] > kLimit || n[1] > kLimit || n[2] > kLimit || n[0] * n[1] > kLimit || n[0] * n[1] * n[2] > kLimit)
        return std::string("signature grid is too large; lower sig_sr");
    g.nx = n[0];
    g.ny = n[1];
    g.nz = n[2];
    std::vector<float> soup;
    std::size_t nv = mesh.vertex_count();
    auto corner = [&](std::size_t t) {
        std::uint32_t i = mesh.indices[t];
        // An index past the vertices falls back to vertex 0, which the size check above guarantees
        // to exist.
        if (i >= nv) i = 0;
        return &mesh.positions[3 * i];
    };
    for (std::size_t t = 0; t + 2 < mesh.indices.size(); t += 3)
        push_triangle_vertices(soup, corner(t), corner(t + 1), corner(t + 2));
    Mask solid = mask_from_field(mesh_to_sdf_grid(soup, g, 1));
    float top = hi[1], H = hi[1] - lo[1];
    // Takes the top 12% of the body's height.
    std::vector<std::size_t> head = head_top_vertices(mesh.positions, top - 0.12f * H, top, H);
    float sx = 0, sz = 0, maxdx = 0, maxz = -INFINITY;
    for (std::size_t v : head) {
        sx += mesh.positions[3 * v];
        sz += mesh.positions[3 * v + 2];
    }
    float cx, cz, w, front;
    if (!head.empty()) {
        cx = sx / static_cast<float>(head.size());
        cz = sz / static_cast<float>(head.size());
        for (std::size_t v : head) {
            maxdx = std::max(maxdx, std::fabs(mesh.positions[3 * v] - cx));
            maxz = std::max(maxz, mesh.positions[3 * v + 2]);
        }
        // The 5% minimum keeps the ears apart when the few vertices found lie close to the centre;
        // `front` gets a similar minimum.
        w = std::max(0.05f * H, maxdx);
        front = std::max(cz + 0.05f * H, maxz);
    } else {
        cx = 0;
        cz = (lo[2] + hi[2]) / 2;
        w = 0.05f * H;
        front = cz + 0.05f * H;
    }
    // Both ears sit 3 cm beyond the head's half width. The +x ear comes first and becomes the left
    // channel in the finish.
    std::vector<std::array<float, 3>> mics = {{cx + w + 0.03f, top - 0.06f * H, cz}, {cx - w - 0.03f, top - 0.06f * H, cz}};
    const float mouth_at[3] = {cx, top - 0.075f * H, front + 0.04f};
    BodySource mouth = body_source_new("mouth", mouth_at, 1000, 2);
    WaveMedium med;
    med.sponge = 8;
    med.c_air = c_air;
    // dx was sized from c_air alone, which fits a ratio of 1; body_rest_shape_build widens its
    // spacing for larger ratios.
    med.c_body = 1.0f;
    med.rho_body = body_param_f32(params, "sig_rho");
    med.damping = 0.0003f;
    med.dt = dt;
    med.drive_tau = 0.01f;
    BodyListen l;
    l.grid = wave_grid_new(g, solid, med, {mouth}, mics);
    double steps = std::round(body_param_get(params, "sig_dur") * static_cast<double>(sig_sr));
    l.total_steps = std::max<std::uint64_t>(64, round_count(steps));
    l.sample_rate = round_u32(sig_sr);
    // Capped before narrowing, since 257 would otherwise wrap to 1 and select the noise burst.
    l.excite = static_cast<std::uint8_t>(std::min<std::uint64_t>(round_count(body_param_get(params, "sig_excite")), 255));
    return l;
}

// Runs blocks of up to 32 steps and reads the clock after each, so even a zero budget makes
// progress and an overrun is at most one block.
void listen_advance(BodyListen& l, float budget_ms) {
    double start = monotonic_ms();
    while (l.grid.step < l.total_steps) {
        wave_grid_step(l.grid, std::min<std::uint64_t>(l.total_steps - l.grid.step, 32));
        if (monotonic_ms() - start >= budget_ms) break;
    }
}

// A partly advanced listen is accepted too and covers the samples recorded so far.
std::variant<SignatureResult, std::string> body_signature_finish(const BodyListen& l, const std::string& path) {
    if (l.grid.recordings.size() != 2 || l.grid.recordings[0].empty()) return std::string("signature has not run");
    const std::uint32_t sr = l.sample_rate;
    const float srf = static_cast<float>(sr);
    std::vector<float> x;
    if (l.excite == 1) {
        std::size_t N = static_cast<std::size_t>(std::floor(0.04 * sr));
        // The fixed seed makes the burst identical on every run. At 16000 Hz it has 640 samples
        // and decays over 128, ending near exp(-5).
        std::uint32_t state = 305419896u;
        x = noise_burst_fill(state, srf, 0, N);
    } else if (l.excite == 2) {
        x = buzz_excitation(sr);
    } else {
        // A single unit sample leaves the recordings unchanged by the convolution.
        x.push_back(1.0f);
    }
    SignatureResult res;
    res.sample_rate = sr;
    res.left = fft_convolve(x, l.grid.recordings[0]);
    res.right = fft_convolve(x, l.grid.recordings[1]);
    // One peak taken over both channels keeps the level difference between the ears.
    float peak = stereo_peak(res.left, res.right, 1e-12f);
    stereo_scale_to_peak(res.left, res.right, peak);
    Bytes wav = wav_write(sr, {res.left, res.right}, 16, {});
    if (auto err = write_file_with_dirs(path, wav)) return *err;
    const auto& r0 = l.grid.recordings[0];
    const auto& r1 = l.grid.recordings[1];
    std::size_t n = std::min(r0.size(), r1.size());
    std::vector<float> mono = channel_average(r0, r1, 0, n);
    // N is already a power of two of at least 256, so spectrum_frame_new keeps it and the bin
    // frequencies below hold. Only the first 8192 samples of a longer recording are analysed.
    std::size_t N = n <= 1 ? 256 : std::clamp<std::size_t>(next_pow2(n), 256, 8192);
    std::vector<float> P;
    power_spectrum(spectrum_frame_analyze(spectrum_frame_new(N), mono), P);
    res.bands.assign(48, 0.0f);
    float fmax = 0.46f * srf;
    for (std::size_t k = 0; k < P.size(); ++k) {
        float f = static_cast<float>(k) * srf / static_cast<float>(N);
        if (f < 80 || f >= fmax) continue;
        // Bands are equally wide in log frequency from 80 Hz to fmax. At 16000 Hz fmax is 7360,
        // and 800 Hz gives floor(24.4) = band 24. The cap at 47 guards against rounding up just
        // below fmax.
        auto b = static_cast<std::size_t>(std::min(47.0f, std::floor(48 * std::log(f / 80) / std::log(fmax / 80))));
        // A band keeps its loudest bin's amplitude; one narrower than the bin spacing may receive
        // no bin and stay 0.
        res.bands[b] = std::max(res.bands[b], std::sqrt(P[k]));
    }
    // The floor avoids dividing by zero, so a silent recording keeps all bands at 0.
    float top = std::max(*std::max_element(res.bands.begin(), res.bands.end()), 1e-12f);
    for (float& b : res.bands) b /= top;
    auto peaks = spectral_peaks_pick(P, N, srf);
    res.lines = resonance_lines(peaks);
    return res;
}

}  // namespace tovu::body
