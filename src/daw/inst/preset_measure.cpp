/*
 * Plays held notes through an instrument, boils the sound down to one PresetMeasure and turns that
 * into words, a level correction and a tab-separated catalogue line. preset_catalogue_row runs the
 * whole chain: it builds the instrument, loads the preset, lets measure_preset play it and passes
 * the result to describe_preset and preset_level_correction. A level below -100 dB is the shared
 * mark for a silent preset, which these functions test before they use the other fields. Measuring
 * sounds notes on the instrument it is given and ends with all notes off, so it disturbs whatever
 * that instrument was playing.
 */
#include "daw/inst/preset_measure.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <memory>

#include "daw/dsp/fft.h"
#include "daw/inst/instrument_factory.h"
#include "daw/vocal/tuning_check.h"

namespace tovu::daw {
namespace {

// About the middle of the factory presets' held loudness: corrections pull
// the outliers toward it and leave the bulk alone.
constexpr float kTargetLevelDb = -23.0f;
// Held levels strictly between -26 and -20 dB get no correction.
constexpr float kLevelTolerance = 3.0f;

// The floor keeps the logarithm finite for silence: a floor of 1e-9 reads as -180 dB.
float db_of(double v, double floor) { return static_cast<float>(20.0 * std::log10(std::max(v, floor))); }

// Averages left and right for at most `frames` frames. The count is in frames while `stereo` holds
// two samples a frame, so it is capped at half the vector's size.
std::vector<float> mid_of(const std::vector<float>& stereo, std::size_t frames) {
    std::vector<float> mid(std::min(frames, stereo.size() / 2));
    for (std::size_t f = 0; f < mid.size(); ++f) mid[f] = (stereo[2 * f] + stereo[2 * f + 1]) * 0.5f;
    return mid;
}

// Standard deviation (divided by n) over the mean: {1, 3} has mean 2 and variance 1, which gives
// 0.5. The floor takes over as divisor when the mean is close to zero, and an empty list counts as
// steady.
double coefficient_of_variation(const std::vector<double>& v, double mean_floor) {
    if (v.empty()) return 0.0;
    double mean = 0.0;
    for (double x : v) mean += x;
    mean /= static_cast<double>(v.size());
    double var = 0.0;
    for (double x : v) var += (x - mean) * (x - mean);
    var /= static_cast<double>(v.size());
    return std::sqrt(var) / std::max(mean, mean_floor);
}

// Changes A to Z only, so the result doesn't depend on the locale and the bytes of UTF-8 letters
// pass through untouched.
std::string measure_lower_ascii(std::string_view s) {
    std::string out(s);
    for (char& c : out)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return out;
}

std::string level_text(float db) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%.1f", static_cast<double>(db));
    std::string s(buf);
    // A small negative value such as -0.04 prints as "-0.0"; the table shows plain zero instead.
    return s == "-0.0" ? "0.0" : s;
}

// The role a Razuv bank category names; empty for the genre categories,
// whose presets keep their measured role.
std::string_view category_role(std::string_view category_lower) {
    struct Row {
        std::string_view word, role;
    };
    // The words are searched as substrings and the first row that matches wins, so the order
    // decides for a category that holds two of them: "bass pluck" gives "bass". The words are
    // lower case, and so must the category be.
    static constexpr Row kRows[] = {{"lead", "lead"},          {"bass", "bass"},           {"pad", "pad"},
                                    {"string", "pad"},         {"atmos", "pad"},           {"vocal", "pad"},
                                    {"pluck", "pluck / keys"}, {"arp", "pluck / keys"},    {"bell", "pluck / keys"},
                                    {"keys", "pluck / keys"},  {"stab", "pluck / keys"},   {"fx", "fx / percussion"},
                                    {"drum", "fx / percussion"}};
    for (const Row& r : kRows)
        if (category_lower.find(r.word) != std::string_view::npos) return r.role;
    return {};
}

}  // namespace

RenderedNote render_held_note(Instrument& inst, std::uint8_t key, double hold_s, double tail_s, float rate) {
    RenderedNote out;
    // Lengths are floored to whole frames before doubling, so positions stay even and a block
    // starts on a left sample. The lower bound of zero keeps a negative time from turning into a
    // huge unsigned size.
    const std::size_t total = 2 * static_cast<std::size_t>(std::max(0.0, std::floor((hold_s + tail_s) * rate)));
    out.note_off = 2 * static_cast<std::size_t>(std::max(0.0, std::floor(hold_s * rate)));
    // The buffer has to start silent because rendering may mix into it, as Razuv's output stage
    // adds to its buffer.
    out.stereo.assign(total, 0.0f);
    inst.note_on(key, 0.8f);
    bool released = false;
    for (std::size_t at = 0; at < total; at += 1024) {
        const std::size_t n = std::min<std::size_t>(1024, total - at);
        // The release snaps to a block start. With a hold of 1.2 s at 44100 Hz, note_off is 105840
        // and the block holding it starts at 105472, so the key is let go 184 frames early; 511
        // frames is the most it can be.
        if (!released && out.note_off < at + n) {
            inst.note_off(key);
            released = true;
        }
        inst.render(std::span<float>(out.stereo.data() + at, n));
    }
    // Without a tail, note_off equals the total and falls in no block, so the key is released here
    // rather than left held.
    if (!released) inst.note_off(key);
    return out;
}

// Sums the power of the bins above DC. The centroid is the power-weighted mean frequency; the
// flatness is the geometric mean of the power over its arithmetic mean, near 0 for a pure tone and
// 1 for an even spectrum.
SpectrumSummary spectrum_summary(const std::vector<float>& mono, float rate, float cutoff_hz) {
    constexpr std::size_t kN = 2048;
    SpectrumSummary s;
    // Written as a negated comparison so that a NaN rate is turned away too.
    if (mono.size() < kN || !(rate > 0.0f)) return s;
    const std::size_t start = mono.size() / 2 - kN / 2;
    std::vector<float> re(mono.begin() + static_cast<std::ptrdiff_t>(start),
                          mono.begin() + static_cast<std::ptrdiff_t>(start + kN));
    std::vector<float> im(kN, 0.0f);
    fft_radix2(re, im, false);
    const double bin = static_cast<double>(rate) / kN;
    // At 44100 Hz a bin is about 21.5 Hz wide, so the 16 kHz limit gives 743 and the loop reads
    // bins 1 to 742.
    const std::size_t bins = static_cast<std::size_t>(std::min(0.45 * rate, 16000.0) / bin);
    double sum = 0.0, weighted = 0.0, logs = 0.0, low = 0.0;
    std::size_t count = 0;
    for (std::size_t k = 1; k < std::min(bins, kN / 2); ++k) {
        // The tiny offset keeps the logarithm finite and the sum above zero when a bin is empty.
        const double p = static_cast<double>(re[k]) * re[k] + static_cast<double>(im[k]) * im[k] + 1e-15;
        const double f = static_cast<double>(k) * bin;
        sum += p;
        weighted += f * p;
        logs += std::log(p);
        if (f < cutoff_hz) low += p;
        ++count;
    }
    if (count == 0) return s;
    s.centroid_hz = static_cast<float>(weighted / sum);
    const double mean = sum / static_cast<double>(count);
    // The geometric mean can't exceed the arithmetic one, but rounding can push the ratio just
    // past 1, hence the cap.
    s.flatness = static_cast<float>(std::min(1.0, std::exp(logs / static_cast<double>(count)) / std::max(mean, 1e-15)));
    s.low_share = static_cast<float>(low / std::max(sum, 1e-15));
    return s;
}

bool plays_in_tune(Instrument& inst, float rate) {
    const vocal::TuningCheck t = vocal::check_tuning(inst, rate);
    // measure_preset applies the same limits for in_tune; change both together to keep the two
    // answers alike.
    if (t.pitched_ratio < 0.25f) return true;
    return std::fabs(t.median_cents) <= 30.0f && t.worst_cents <= 55.0f;
}

// Level, envelope, width, low shares and movement come from the held C3, centroid, brightness and
// noisiness from the C4, and the pitch fields from the tuning check. Notes are cut between the
// passes so that one doesn't ring into the next.
PresetMeasure measure_preset(Instrument& inst, float rate) {
    PresetMeasure m;
    inst.all_notes_off();
    const RenderedNote a = render_held_note(inst, 48, 1.2, 0.6, rate);
    const std::size_t held = a.note_off / 2;
    const std::vector<float> mid_all = mid_of(a.stereo, a.stereo.size() / 2);
    const std::vector<float> mid(mid_all.begin(), mid_all.begin() + static_cast<std::ptrdiff_t>(std::min(held, mid_all.size())));
    // Windows of 20 ms: 882 frames at 44100 Hz, so the 1.2 s hold gives 60 RMS values. A last
    // partial window is dropped.
    const std::size_t win = std::max<std::size_t>(1, static_cast<std::size_t>(std::floor(0.02 * rate)));
    std::vector<double> env;
    for (std::size_t at = 0; at + win <= mid.size(); at += win) {
        double s = 0.0;
        for (std::size_t i = at; i < at + win; ++i) s += static_cast<double>(mid[i]) * mid[i];
        env.push_back(std::sqrt(s / static_cast<double>(win)));
    }
    const double loudest = env.empty() ? 0.0 : *std::max_element(env.begin(), env.end());
    // Also true when the loudest value is NaN. The early return skips the second note and the
    // tuning check, leaves the other fields at their defaults and sets a level that the later
    // functions read as silent.
    if (!(loudest >= 1e-5)) {
        inst.all_notes_off();
        m.level_db = m.peak_db = -120.0f;
        return m;
    }
    double peak = 0.0;
    for (float v : a.stereo) peak = std::max(peak, static_cast<double>(std::fabs(v)));
    m.peak_db = a.stereo.empty() ? -180.0f : db_of(peak, 1e-9);
    std::vector<double> sorted = env;
    std::sort(sorted.begin(), sorted.end(), std::greater<>());
    // The level is the RMS of the louder half of the windows, 30 of 60, so a plucked note is
    // judged by its strong part and not by its fading end.
    const std::size_t half = std::max<std::size_t>(1, sorted.size() / 2);
    double sq = 0.0;
    for (std::size_t i = 0; i < half; ++i) sq += sorted[i] * sorted[i];
    m.level_db = db_of(std::sqrt(sq / static_cast<double>(half)), 1e-9);
    // The attack is the start of the first window that reaches 70 % of the loudest, in steps of 20
    // ms: window 12 means 0.24 s.
    for (std::size_t i = 0; i < env.size(); ++i)
        if (env[i] >= 0.7 * loudest) {
            m.attack_s = static_cast<float>(static_cast<double>(i) * 0.02);
            break;
        }
    // Sustain is the mean of the last fifth of the hold, windows 48 to 59 of 60, relative to the
    // loudest window.
    const std::size_t tail_from = static_cast<std::size_t>(std::floor(0.8 * static_cast<double>(env.size())));
    double tail = 0.0;
    for (std::size_t i = tail_from; i < env.size(); ++i) tail += env[i];
    m.sustain = env.size() > tail_from ? static_cast<float>(tail / static_cast<double>(env.size() - tail_from) / loudest) : 0.0f;
    // Width is side RMS over mid RMS; the frame count is the same in both and cancels out. Equal
    // channels give 0, and sound in one channel alone gives 1.
    double side_sq = 0.0, mid_sq = 0.0;
    for (std::size_t f = 0; f < a.stereo.size() / 2; ++f) {
        const double l = a.stereo[2 * f], r = a.stereo[2 * f + 1];
        mid_sq += (l + r) * (l + r) * 0.25;
        side_sq += (l - r) * (l - r) * 0.25;
    }
    m.width = static_cast<float>(std::sqrt(side_sq) / std::max(std::sqrt(mid_sq), 1e-9));
    m.low_share = spectrum_summary(mid, rate, 150.0f).low_share;
    // The held key's fundamental, about 130.8 Hz, lies above this cut-off and below the 150 Hz
    // one. At 44100 Hz this share takes bins 1 to 4 and low_share bins 1 to 6.
    m.sub_share = spectrum_summary(mid, rate, 98.1075f).low_share;
    inst.all_notes_off();
    const RenderedNote b = render_held_note(inst, 60, 0.8, 0.1, rate);
    const std::vector<float> mid_b = mid_of(b.stereo, b.note_off / 2);
    const SpectrumSummary sb = spectrum_summary(mid_b, rate, 150.0f);
    m.centroid_hz = sb.centroid_hz;
    m.noisiness = sb.flatness;
    // The centroid in multiples of the fundamental of key 60, so 1000 Hz reads as about 3.8.
    m.brightness = m.centroid_hz / 261.63f;
    // Movement: the level after the first fifth and the zero-crossing rate.
    const std::vector<double> later(env.begin() + static_cast<std::ptrdiff_t>(env.size() / 5), env.end());
    const double level_var = coefficient_of_variation(later, 1e-9);
    std::vector<double> crossings;
    // Upward zero crossings are counted in chunks of three windows, 60 ms each; their spread shows
    // changes of pitch or timbre that leave the level alone.
    const std::size_t chunk = 3 * win;
    for (std::size_t at = 0; at + chunk <= mid.size(); at += chunk) {
        double n = 0.0;
        for (std::size_t i = at + 1; i < at + chunk; ++i)
            if (mid[i - 1] <= 0.0f && mid[i] > 0.0f) n += 1.0;
        crossings.push_back(n);
    }
    // The floor of 1 keeps rare crossings from looking like strong movement: counts {0, 0, 0, 1}
    // give 0.43 instead of 1.73.
    const double zc_var = coefficient_of_variation(crossings, 1.0);
    // For a note that dies away, the falling level itself would count as variation, so the level
    // joins in only above a sustain of 0.3.
    m.movement = static_cast<float>(m.sustain > 0.3f ? std::max(level_var, zc_var) : zc_var);
    inst.all_notes_off();
    const vocal::TuningCheck t = vocal::check_tuning(inst, rate);
    m.tonality = t.pitched_ratio;
    m.in_tune = t.pitched_ratio < 0.25f || (std::fabs(t.median_cents) <= 30.0f && t.worst_cents <= 55.0f);
    inst.all_notes_off();
    return m;
}

std::string describe_preset(const PresetMeasure& m, std::string_view role) {
    if (m.level_db < -100.0f) return "silent at a held C3 (needs its own trigger or settings)";
    // An unpitched sound gets neither the noise word nor the tuning remark further down.
    const bool unpitched = m.tonality < 0.3f || m.noisiness > 0.45f;
    std::vector<std::string> w;
    // The first match wins, so the order matters: a narrow sound with a strong sub is "bass" even
    // when it decays fast enough for "pluck / keys".
    if (!role.empty()) w.emplace_back(role);
    else if (unpitched) w.emplace_back("fx / percussion");
    else if (m.sub_share > 0.2f && m.width < 0.25f) w.emplace_back("bass");
    else if (m.sustain < 0.18f) w.emplace_back("pluck / keys");
    else if (m.attack_s > 0.2f || (m.sustain > 0.55f && m.width > 0.3f)) w.emplace_back("pad");
    else w.emplace_back("lead");
    w.emplace_back(m.brightness < 2.0f ? "dark" : m.brightness < 4.0f ? "warm" : m.brightness < 8.0f ? "bright" : "airy / very bright");
    w.emplace_back(m.sustain < 0.18f ? "plucky" : m.sustain < 0.5f ? "decaying" : "sustained");
    if (m.attack_s > 0.2f) w.emplace_back("slow attack");
    if (m.movement > 0.25f) w.emplace_back("moving");
    if (m.noisiness > 0.3f && !unpitched) w.emplace_back("breathy / noisy");
    if (m.width > 0.35f) w.emplace_back("wide");
    else if (m.width < 0.05f) w.emplace_back("mono");
    if (m.sub_share > 0.25f) w.emplace_back("deep sub");
    // Moving or weakly pitched sounds make the tuning figures unreliable, so the remark needs a
    // steady, clearly pitched note.
    if (m.movement < 0.2f && m.tonality > 0.6f && !unpitched && !m.in_tune) w.emplace_back("microtonal / detuned (not 12-TET)");
    std::string out;
    for (const std::string& s : w) {
        if (!out.empty()) out += ", ";
        out += s;
    }
    return out;
}

// A preset at -30 dB with its peak at -3 dB wants +7, but the peak leaves room for only 2, so it
// gets 2.0. One at -35 dB with its peak at -10 dB wants 12, is held to 9 by the peak and to 6 by
// the clamp.
float preset_level_correction(const PresetMeasure& m) {
    if (m.level_db < -100.0f) return 0.0f;
    float c = kTargetLevelDb - m.level_db;
    if (std::fabs(c) < kLevelTolerance) return 0.0f;
    c = std::min(c, -1.0f - m.peak_db);
    c = std::clamp(c, -6.0f, 6.0f);
    c = std::round(c * 10.0f) / 10.0f;
    // Also turns a negative zero left by the rounding into plain zero.
    return std::fabs(c) < 0.05f ? 0.0f : c;
}

std::vector<std::string_view> catalogued_kinds() { return {"razuv", "growl", "nova", "chip", "cinema", "pluck"}; }

std::vector<std::string> catalogued_presets(std::string_view kind) {
    std::vector<std::string> out;
    const std::unique_ptr<Instrument> inst = make_instrument(kind, 44100.0f);
    if (!inst) return out;
    // The names are copied into strings because the instrument is destroyed on return.
    for (std::string_view n : inst->preset_names()) out.emplace_back(n);
    return out;
}

std::string preset_catalogue_row(std::string_view kind, std::string_view preset, float rate) {
    const std::unique_ptr<Instrument> inst = make_instrument(kind, rate);
    if (!inst) return {};
    inst->load_preset(preset);
    const PresetMeasure m = measure_preset(*inst, rate);
    std::string role;
    if (kind == "razuv" && m.level_db >= -100.0f) {
        std::string category;
        for (const PresetEntry& e : inst->preset_entries())
            if (measure_lower_ascii(e.name) == measure_lower_ascii(preset)) {
                category = e.category;
                break;
            }
        // Describing without a role puts the measured role first, and the role words hold no ", "
        // themselves, so the text up to the first one is the role.
        const std::string measured = describe_preset(m, {});
        std::string word = measured.substr(0, measured.find(", "));
        const std::string lower = measure_lower_ascii(category);
        // A role named by the category beats the measured one: a category "Leads" becomes "leads -
        // lead", while a genre keeps the measured word after its name.
        if (const std::string_view named = category_role(lower); !named.empty()) word = named;
        role = category.empty() ? word : lower + " - " + word;
    }
    std::string description = describe_preset(m, role);
    std::string authored = inst->preset_info(preset);
    // One line per preset: the authored sentence must not break the table.
    for (char& c : authored)
        if (c == '\t' || c == '\n' || c == '\r') c = ' ';
    while (!authored.empty() && authored.back() == ' ') authored.pop_back();
    if (!authored.empty()) description = authored + " (" + description + ")";
    std::string row(kind);
    row += '\t';
    row += preset;
    row += '\t';
    row += description;
    row += '\t';
    row += level_text(preset_level_correction(m));
    return row;
}

}  // namespace tovu::daw
