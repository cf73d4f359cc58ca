/*
 * Measures a stereo stream in one pass, keeping running sums and partly filled blocks between
 * calls, so the way it is cut into pieces does not matter. MixMeter::add gathers peak, energies
 * and 100 ms activity blocks, hands each full 2,048-frame block to spectrum_step, and passes the
 * same samples on to LoudnessBlocks, which K-weights them and notes its running sum at block
 * boundaries. Both result methods leave their meter unchanged, so more audio can be added after a
 * reading. measure_mix and analysis_loudness feed a fresh meter once and read it.
 */
#include "daw/analysis/mix_measure.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <complex>
#include <numbers>
#include <vector>

#include "daw/dsp/loudness_meter.h"
#include "daw/dsp/real_fft.h"
#include "seqhelp/measurement_gates.h"

namespace tovu::daw {

namespace {

constexpr std::size_t kMinFrames = 2048;
constexpr std::size_t kBlock = 2048;

// The floor of 1e-12 makes silence read as -120 dB instead of minus infinity.
double db_power(double p) { return 10.0 * std::log10(std::max(p, 1e-12)); }

// Band edges in Hz; each band holds its lower edge and not its upper one.
constexpr std::array<double, 7> kBandEdges = {20, 60, 250, 800, 2500, 6000, 20000};

// The divisor is kBlock, not kBlock - 1, so the window reaches 1 exactly at index 1024 and would
// be back at zero one sample past its end.
std::vector<float> hann_window() {
    std::vector<float> window(kBlock);
    for (std::size_t i = 0; i < kBlock; ++i)
        window[i] = static_cast<float>(0.5 - 0.5 * std::cos(2.0 * std::numbers::pi * static_cast<double>(i) / kBlock));
    return window;
}

// Copies the coefficients only: s1 and s2 keep their zero defaults, so each channel starts from
// silence.
KWeightBiquad kw_from_section(const KWeightSection& k) {
    KWeightBiquad q;
    q.b0 = k.b0;
    q.b1 = k.b1;
    q.b2 = k.b2;
    q.a1 = k.a1;
    q.a2 = k.a2;
    return q;
}

}  // namespace

// The running meter's filter design, which agrees with the standard (and
// with ffmpeg's ebur128) at every rate.
KWeightChannel kweight_channel(float rate) {
    const LoudnessMeter meter = edm_fx_core_new(rate);
    KWeightChannel c;
    c.shelf = kw_from_section(meter.sections[0]);
    c.high_pass = kw_from_section(meter.sections[1]);
    return c;
}

LoudnessBlocks::LoudnessBlocks(float sample_rate) : rate_(sample_rate) {
    // Written as a negation so that NaN is refused too. block_ and hop_ then stay 0, which turns
    // add into a no-op and makes result answer -70.
    if (!(sample_rate > 0)) return;
    // Blocks of 400 ms start every 100 ms: at 48 kHz that is 19,200 and 4,800 frames, so
    // neighbouring blocks share three quarters of their samples.
    block_ = static_cast<std::size_t>(std::floor(0.4 * sample_rate));
    hop_ = static_cast<std::size_t>(std::floor(0.1 * sample_rate));
    left_ = right_ = kweight_channel(sample_rate);
}

// The running sum of the K-weighted frame energies, kept only where a block
// may start or end: memory follows the block count, not the frames.
void LoudnessBlocks::mark() {
    // With a hop of 0 the product in the first loop would stay 0, and at frame 0 it would push
    // without end.
    if (hop_ == 0) return;
    while (starts_.size() * hop_ == frames_) starts_.push_back(running_);
    while (ends_.size() * hop_ + block_ == frames_) ends_.push_back(running_);
}

void LoudnessBlocks::add(std::span<const float> stereo) {
    if (block_ == 0 || hop_ == 0) return;
    const std::size_t n = stereo.size() / 2;
    for (std::size_t f = 0; f < n;) {
        // Marking comes before the run length is worked out: afterwards both next marks lie beyond
        // frames_, so run is at least 1 and the loop moves on.
        mark();
        // No block starts or ends before the next marks: the frames up to
        // there only add to the running sum.
        const std::size_t next_start = starts_.size() * hop_, next_end = ends_.size() * hop_ + block_;
        const std::size_t run = std::min({n - f, next_start - frames_, next_end - frames_});
        const float* x = stereo.data() + 2 * f;
        double running = running_;
        KWeightChannel left = left_, right = right_;
        for (std::size_t i = 0; i < run; ++i) {
            const float yl = left.tick(x[2 * i]);
            const float yr = right.tick(x[2 * i + 1]);
            running += static_cast<double>(yl * yl + yr * yr);
        }
        left_ = left;
        right_ = right;
        running_ = running;
        frames_ += run;
        f += run;
    }
}

float LoudnessBlocks::result() const {
    if (!(rate_ > 0) || block_ == 0 || hop_ == 0 || frames_ < block_) return -70.0f;
    // add marks a boundary only when more samples follow it, so audio that stops exactly on one
    // still lacks that mark. The copy takes it, and the meter itself stays as it was.
    LoudnessBlocks last = *this;
    last.mark();
    // At 48 kHz, 48,000 frames give (48000 - 19200) / 4800 + 1 = 7 blocks; a tail shorter than a
    // hop is left out.
    const std::size_t count_blocks = (frames_ - block_) / hop_ + 1;
    std::vector<float> powers(count_blocks);
    for (std::size_t b = 0; b < count_blocks; ++b)
        powers[b] = static_cast<float>((last.ends_[b] - last.starts_[b]) / static_cast<double>(block_));
    auto lufs = [](float g) { return seqhelp::block_loudness_f32(g); };
    double kept_sum = 0;
    std::size_t kept = 0;
    for (float g : powers)
        if (lufs(g) > -70.0f) kept_sum += g, ++kept;
    if (kept == 0) return -70.0f;
    // The second gate lies 10 dB below the loudness of the blocks that passed -70. The mean is
    // taken over powers, not over dB values: a mean that reads -20 LUFS sets the gate at -30.
    const double gate = db_power(kept_sum / static_cast<double>(kept)) - 0.691 - 10.0;
    double sum = 0;
    std::size_t count = 0;
    for (float g : powers)
        if (lufs(g) > -70.0f && lufs(g) > gate) sum += g, ++count;
    if (count == 0) return -70.0f;
    return static_cast<float>(db_power(sum / static_cast<double>(count)) - 0.691);
}

float analysis_loudness(std::span<const float> stereo, float sample_rate) {
    LoudnessBlocks meter(sample_rate);
    meter.add(stereo);
    return meter.result();
}

MixMeter::MixMeter(float sample_rate)
    : rate_(sample_rate), loudness_(sample_rate), window_(hann_window()), spectrum_block_(2 * kBlock),
      power_(kBlock / 2, 0.0) {
    if (sample_rate > 0) level_block_ = static_cast<std::size_t>(std::floor(0.1 * sample_rate));
}

// These are defined here because the header only forward-declares RealFft, and unique_ptr needs
// the complete type to delete it.
MixMeter::~MixMeter() = default;
MixMeter::MixMeter(MixMeter&&) noexcept = default;
MixMeter& MixMeter::operator=(MixMeter&&) noexcept = default;

void MixMeter::add(std::span<const float> stereo) {
    const std::size_t n = stereo.size() / 2;
    const float* in = stereo.data();
    // The frames between two block ends run in one loop, the sums in
    // locals: the same additions in the same order as frame by frame.
    double peak = peak_, power = power_sum_, mid = mid_, side = side_, lr = lr_, ll = ll_, rr = rr_;
    double level_q = level_q_;
    auto clipped = clipped_;
    for (std::size_t f = 0; f < n;) {
        // A run stops at whichever block end comes first, so the equality tests on the fill
        // counters below cannot be jumped over. At 48 kHz from empty, the runs are 2048, 2048,
        // then 704, where the 4,800-frame activity block fills.
        std::size_t run = std::min(n - f, kBlock - spectrum_fill_);
        if (level_block_ > 0) run = std::min(run, level_block_ - level_fill_);
        const float* at = in + 2 * f;
        for (std::size_t i = 0; i < run; ++i) {
            const double l = at[2 * i], r = at[2 * i + 1];
            if (std::fabs(l) > peak) peak = std::fabs(l);
            if (std::fabs(r) > peak) peak = std::fabs(r);
            if (std::fabs(l) >= 0.999 || std::fabs(r) >= 0.999) ++clipped;
            power += (l * l + r * r) / 2;
            mid += ((l + r) / 2) * ((l + r) / 2);
            side += ((l - r) / 2) * ((l - r) / 2);
            lr += l * r;
            ll += l * l;
            rr += r * r;
        }
        // The activity blocks: 100 ms each, a partial last one left out.
        if (level_block_ > 0) {
            for (std::size_t i = 0; i < run; ++i) {
                const double l = at[2 * i], r = at[2 * i + 1];
                level_q += (l * l + r * r) / 2;
            }
            level_fill_ += run;
            if (level_fill_ == level_block_) {
                const double q = level_q / static_cast<double>(level_block_);
                ++level_blocks_;
                // A quieter block still counts in level_blocks_ and so lowers active_share, but
                // its energy stays out of active_level_db, which averages the playing blocks
                // alone.
                if (db_power(q) > -55.0) {
                    ++level_playing_;
                    level_energy_ += q * static_cast<double>(level_block_);
                }
                level_q = 0;
                level_fill_ = 0;
            }
        }
        std::copy(at, at + 2 * run, spectrum_block_.begin() + static_cast<std::ptrdiff_t>(2 * spectrum_fill_));
        spectrum_fill_ += run;
        if (spectrum_fill_ == kBlock) {
            spectrum_step();
            spectrum_fill_ = 0;
        }
        f += run;
    }
    peak_ = peak;
    power_sum_ = power;
    mid_ = mid;
    side_ = side;
    lr_ = lr;
    ll_ = ll;
    rr_ = rr;
    level_q_ = level_q;
    clipped_ = clipped;
    loudness_.add(stereo.first(2 * n));
    frames_ += n;
}

// One 2,048-frame block of the spectrum: Hann-windowed mid, left out when
// it is below -55 dB.
void MixMeter::spectrum_step() {
    std::vector<float>& x = spectrum_x_;
    x.resize(kBlock);
    double energy = 0;
    for (std::size_t i = 0; i < kBlock; ++i) {
        x[i] = (spectrum_block_[2 * i] + spectrum_block_[2 * i + 1]) * 0.5f * window_[i];
        energy += static_cast<double>(x[i]) * x[i];
    }
    // The level is taken from the windowed mid, so channels in opposite phase cancel and their
    // block is left out however loud they are. If no block passes, counted_ stays false and result
    // keeps the default bands and centroid.
    if (!(db_power(2.0 * energy / kBlock) > -55.0)) return;
    counted_ = true;
    if (!fft_) fft_ = std::make_unique<RealFft>(kBlock);
    spectrum_bins_.resize(fft_->bins());
    fft_->forward(x, spectrum_bins_);
    for (std::size_t k = 0; k < kBlock / 2; ++k) power_[k] += std::norm(spectrum_bins_[k]);
}

MixMeasure MixMeter::result() const {
    MixMeasure m;
    const std::size_t frames = frames_;
    if (frames < kMinFrames || !(rate_ > 0)) return m;
    m.clipped_frames = clipped_;
    m.peak_db = static_cast<float>(20.0 * std::log10(std::max(peak_, 1e-9)));
    m.rms_db = static_cast<float>(db_power(power_sum_ / static_cast<double>(frames)));
    m.side_to_mid_db = static_cast<float>(db_power(side_) - db_power(mid_));
    // The small term keeps silence from dividing zero by zero; the correlation is then 0.
    m.correlation = static_cast<float>(lr_ / (std::sqrt(ll_ * rr_) + 1e-12));
    m.crest_db = m.peak_db - m.rms_db;
    m.loudness_lufs = loudness_.result();
    if (level_blocks_ > 0) {
        m.active_share = static_cast<float>(static_cast<double>(level_playing_) / static_cast<double>(level_blocks_));
        if (level_playing_ > 0)
            m.active_level_db = static_cast<float>(10.0 * std::log10(
                                    level_energy_ / (static_cast<double>(level_block_) * static_cast<double>(level_playing_))));
    }
    if (!counted_) return m;
    std::array<double, 6> bands{};
    double weighted = 0, total_power = 0;
    // Bin 0 is skipped so that a constant offset does not pull the centroid down. At 48 kHz bins
    // are 23.4375 Hz apart: bin 2 (46.9 Hz) falls in the lowest band, bin 3 (70.3 Hz) in the next.
    for (std::size_t k = 1; k < kBlock / 2; ++k) {
        const double f = static_cast<double>(k) * rate_ / kBlock;
        for (std::size_t b = 0; b < 6; ++b)
            if (f >= kBandEdges[b] && f < kBandEdges[b + 1]) bands[b] += power_[k];
        weighted += power_[k] * f;
        total_power += power_[k];
    }
    // Band shares are relative to the energy inside the six bands, so a band with half of it reads
    // about -3 dB. The centroid divides by total_power instead, which also holds bins outside
    // 20..20,000 Hz.
    double t = 0;
    for (double b : bands) t += b;
    t = std::max(t, 1e-30);
    float* fields[6] = {&m.band_sub, &m.band_low, &m.band_low_mid, &m.band_mid, &m.band_presence, &m.band_air};
    for (std::size_t b = 0; b < 6; ++b) *fields[b] = static_cast<float>(db_power(bands[b] / t));
    m.centroid_hz = static_cast<float>(weighted / std::max(total_power, 1e-30));
    return m;
}

MixMeasure measure_mix(std::span<const float> stereo, float sample_rate) {
    MixMeter meter(sample_rate);
    meter.add(stereo);
    return meter.result();
}

}  // namespace tovu::daw
