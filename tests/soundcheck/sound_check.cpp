#include "soundcheck/sound_check.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <functional>
#include <numbers>
#include <sstream>

#include "daw/inst/drum_kit.h"
#include "daw/inst/instrument_factory.h"
#include "daw/inst/preset_catalogue.h"
#include "daw/patch/gm_bank.h"
#include "daw/patch/patch_text.h"
#include "daw/project/preset_instrument.h"

namespace tovu::soundcheck {
namespace {

// A dip at a multiple of the lag this much deeper or shallower counts as
// the same period repeating.
constexpr double kNearlyEqualDip = 0.1;
constexpr double kAddedPartialShare = 0.2;
// The widest spread of a note's last frames that still counts as settled.
constexpr double kSettledSpreadCents = 20.0;

std::string file_text(const std::filesystem::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

std::string lower(std::string_view s) {
    std::string out(s);
    for (char& c : out)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return out;
}

// The lag of a dip to a fraction of a sample, by the parabola through it
// and its neighbours.
double refined_lag(const std::vector<double>& dn, std::size_t at) {
    double shift = 0.0;
    const double a = dn[at - 1], b = dn[at], c = dn[at + 1];
    if (const double den = a - 2.0 * b + c; den > 1e-12) shift = 0.5 * (a - c) / den;
    return static_cast<double>(at) + shift;
}

// The magnitude of one frequency in a windowed frame (Goertzel).
double partial_magnitude(std::span<const double> x, double hz, float rate) {
    const double coeff = 2.0 * std::cos(2.0 * std::numbers::pi * hz / rate);
    double s1 = 0.0, s2 = 0.0;
    for (const double v : x) {
        const double s0 = v + coeff * s1 - s2;
        s2 = s1;
        s1 = s0;
    }
    return std::sqrt(std::max(0.0, s1 * s1 + s2 * s2 - coeff * s1 * s2));
}

// Of the partials of `hz` up to 4 kHz, the share of magnitude carried by
// those that are not partials of `k` times `hz`. An added partial counts
// only where it stands out of what lies half a partial either side of it:
// noise fills those places as much as any other.
double added_partials_share(std::span<const float> frame, double hz, std::size_t k, float rate) {
    std::vector<double> x(frame.size());
    const double n = static_cast<double>(frame.size());
    for (std::size_t i = 0; i < frame.size(); ++i)
        x[i] = frame[i] * (0.5 - 0.5 * std::cos(2.0 * std::numbers::pi * (static_cast<double>(i) + 0.5) / n));
    double added = 0.0, all = 0.0;
    for (std::size_t m = 1; static_cast<double>(m) * hz < std::min(4000.0, 0.45 * rate); ++m) {
        const double f = static_cast<double>(m) * hz;
        const double mag = partial_magnitude(x, f, rate);
        all += mag;
        if (m % k == 0) continue;
        const double floor = 0.5 * (partial_magnitude(x, f - 0.5 * hz, rate) + partial_magnitude(x, f + 0.5 * hz, rate));
        if (mag > 4.0 * floor) added += mag;
    }
    return all > 0.0 ? added / all : 0.0;
}

}  // namespace

std::vector<CheckedSound> factory_sounds() {
    std::vector<CheckedSound> out;
    for (std::string_view kind : daw::instrument_kinds()) {
        if (kind == "drums" || kind == "sampler" || kind == "slicer") continue;
        const std::unique_ptr<daw::Instrument> probe = daw::make_instrument(kind, kCheckRate);
        if (!probe) continue;
        const auto names = probe->preset_names();
        if (names.empty()) {
            // The kind's default sound is what a new track plays.
            out.push_back({std::string(kind), "(default)", 60, true, [k = std::string(kind)] {
                               return daw::make_instrument(k, kCheckRate);
                           }});
            continue;
        }
        // Effects and drum sounds by their bank category are not judged
        // for pitch.
        std::vector<std::string> unpitched;
        for (const daw::PresetEntry& e : probe->preset_entries()) {
            const std::string c = " " + lower(e.category) + " ";
            bool effect = false;
            for (std::string_view w : {"fx", "drum", "perc", "impact", "sci-fi", "riser"})
                effect = effect || c.find(w) != std::string::npos;
            if (effect) unpitched.push_back(lower(e.name));
        }
        for (std::string_view n : names)
            out.push_back({std::string(kind), std::string(n), 60,
                           std::find(unpitched.begin(), unpitched.end(), lower(n)) == unpitched.end(),
                           [k = std::string(kind), p = std::string(n)] {
                               std::unique_ptr<daw::Instrument> inst = daw::make_instrument(k, kCheckRate);
                               inst->load_preset(p);
                               daw::apply_preset_level(daw::preset_catalogue(), *inst, k, p);
                               return inst;
                           }});
    }
    const auto programs = daw::gm_program_names();
    for (unsigned p = 0; p < 128; ++p)
        // Programs 120 to 127 are the sound-effects family.
        out.push_back({"gm", std::string(programs[p]), 60, p < 120, [p] {
                           return daw::build_preset_instrument(daw::gm_program_patch(p), kCheckRate);
                       }});
    // The kits are the drum patch files of the instruments folder.
    const std::filesystem::path folder = std::filesystem::path(TOVU_SOURCE_DIR) / "instruments";
    std::vector<std::filesystem::path> kits;
    for (const auto& e : std::filesystem::directory_iterator(folder))
        if (e.path().extension() == ".tovu") kits.push_back(e.path());
    std::sort(kits.begin(), kits.end());
    for (const auto& path : kits) {
        const daw::PatchText patch = daw::parse_patch_text(file_text(path));
        if (patch.type != "drums") continue;
        // Keys that play the same hit (the General MIDI map gives some
        // pairs one sound) are checked once.
        std::vector<daw::KitHit> seen;
        for (int key = 35; key <= 82; ++key) {
            const std::optional<daw::KitHit> hit = daw::membrane_key_map(static_cast<std::uint8_t>(key));
            if (!hit) continue;
            const auto same = [&](const daw::KitHit& h) {
                return h.piece == hit->piece && h.semitones == hit->semitones && h.decay_scale == hit->decay_scale &&
                       h.noise_scale == hit->noise_scale && h.click_scale == hit->click_scale && h.gain == hit->gain &&
                       h.hardness_offset == hit->hardness_offset && h.variant == hit->variant;
            };
            if (std::any_of(seen.begin(), seen.end(), same)) continue;
            seen.push_back(*hit);
            out.push_back({"drums", patch.name + " / key " + std::to_string(key), static_cast<std::uint8_t>(key), false,
                           [patch] { return daw::build_preset_instrument(patch, kCheckRate); }});
        }
    }
    return out;
}

std::vector<float> render_note(daw::Instrument& inst, std::uint8_t key, double hold_s, double tail_s) {
    const std::size_t held = static_cast<std::size_t>(hold_s * kCheckRate);
    const std::size_t total = held + static_cast<std::size_t>(tail_s * kCheckRate);
    std::vector<float> out(2 * total, 0.0f);
    constexpr std::size_t kBlock = 512;
    inst.note_on(key, 1.0f);
    for (std::size_t at = 0; at < total; at += kBlock) {
        if (at == held) inst.note_off(key);
        const std::size_t n = std::min(kBlock, total - at);
        inst.render(std::span<float>(out.data() + 2 * at, 2 * n));
    }
    return out;
}

std::optional<float> yin_frame_hz(std::span<const float> x, float rate) {
    const std::size_t tau_min = static_cast<std::size_t>(rate / 2000.0f);
    const std::size_t tau_max = static_cast<std::size_t>(rate / 40.0f);
    if (x.size() < 2 * tau_max) return std::nullopt;
    const std::size_t w = x.size() - tau_max;
    std::vector<double> d(tau_max + 1, 0.0);
    for (std::size_t tau = 1; tau <= tau_max; ++tau) {
        double s = 0.0;
        for (std::size_t j = 0; j < w; ++j) {
            const double v = static_cast<double>(x[j]) - x[j + tau];
            s += v * v;
        }
        d[tau] = s;
    }
    std::vector<double> dn(tau_max + 1, 1.0);
    double running = 0.0;
    for (std::size_t tau = 1; tau <= tau_max; ++tau) {
        running += d[tau];
        dn[tau] = running > 0.0 ? d[tau] * static_cast<double>(tau) / running : 1.0;
    }
    constexpr double kThreshold = 0.2;
    std::size_t best = 0;
    for (std::size_t tau = tau_min; tau < tau_max; ++tau)
        if (dn[tau] < kThreshold) {
            // The deepest point within a fifth of the lag where the dip
            // starts: a bright partial ripples the dip of a deep note, and
            // the first ripple under the threshold read a bass a semitone
            // or more sharp. The next period's dip lies at twice the lag,
            // so no octave is skipped.
            const std::size_t end = std::min(tau_max - 1, tau + tau / 5);
            best = tau;
            for (std::size_t t = tau + 1; t <= end; ++t)
                if (dn[t] < dn[best]) best = t;
            break;
        }
    if (best == 0) return std::nullopt;
    const double lag = refined_lag(dn, best);
    // A strong upper partial (a sung vowel's first formant on the third
    // harmonic) can dip the difference under the threshold at its own
    // period. Every period repeats at two and three times the lag, so a
    // dip there as deep says nothing by itself; the spectrum decides: the
    // longer period is the note only where the partials it adds, those
    // between the shorter period's own, carry real energy.
    for (const std::size_t k : {3u, 2u}) {
        const std::size_t centre = static_cast<std::size_t>(std::lround(static_cast<double>(k) * lag));
        if (centre + 3 >= tau_max) continue;
        std::size_t at = centre - 2;
        for (std::size_t t = centre - 1; t <= centre + 2; ++t)
            if (dn[t] < dn[at]) at = t;
        if (dn[at] > dn[best] + kNearlyEqualDip) continue;
        const double longer = refined_lag(dn, at);
        if (added_partials_share(x, rate / longer, k, rate) >= kAddedPartialShare)
            return static_cast<float>(rate / longer);
    }
    return static_cast<float>(rate / lag);
}

NoteMeasure measure_note(std::span<const float> stereo, double hold_s) {
    NoteMeasure m;
    const std::size_t frames = stereo.size() / 2;
    // The offset is a Hann-weighted mean: a plain mean of a few hundred
    // milliseconds reads a bass note's unfinished last cycle as an offset.
    double sum_l = 0.0, sum_r = 0.0, sq = 0.0, weights = 0.0;
    for (std::size_t f = 0; f < frames; ++f) {
        const float l = stereo[2 * f], r = stereo[2 * f + 1];
        if (!std::isfinite(l) || !std::isfinite(r)) {
            m.finite = false;
            continue;
        }
        const double w = 0.5 - 0.5 * std::cos(2.0 * std::numbers::pi * (static_cast<double>(f) + 0.5) /
                                              static_cast<double>(frames));
        m.peak = std::max({m.peak, std::fabs(l), std::fabs(r)});
        sum_l += w * l;
        sum_r += w * r;
        weights += w;
        sq += 0.5 * (static_cast<double>(l) * l + static_cast<double>(r) * r);
    }
    if (frames == 0 || weights <= 0.0) return m;
    const double dl = sum_l / weights, dr = sum_r / weights;
    m.dc = static_cast<float>(std::fabs(dl) >= std::fabs(dr) ? dl : dr);
    m.rms = static_cast<float>(std::sqrt(sq / static_cast<double>(frames)));
    if (!m.finite) return m;
    // Frames of the held part after the attack, on the mid signal with its
    // own mean removed (an offset is measured above, not here).
    const std::size_t held = std::min(frames, static_cast<std::size_t>(hold_s * kCheckRate));
    constexpr std::size_t kFrame = 3072, kHop = 1536;
    const std::size_t from = static_cast<std::size_t>(0.06 * kCheckRate);
    std::vector<float> mid(kFrame);
    std::vector<float> found;
    std::size_t loud = 0;
    double loudest = 0.0;
    std::vector<std::pair<double, std::optional<float>>> rows;
    for (std::size_t at = from; at + kFrame <= held; at += kHop) {
        double mean = 0.0;
        for (std::size_t i = 0; i < kFrame; ++i) {
            mid[i] = 0.5f * (stereo[2 * (at + i)] + stereo[2 * (at + i) + 1]);
            mean += mid[i];
        }
        mean /= kFrame;
        double e = 0.0;
        for (float& v : mid) {
            v = static_cast<float>(v - mean);
            e += static_cast<double>(v) * v;
        }
        e = std::sqrt(e / kFrame);
        loudest = std::max(loudest, e);
        rows.emplace_back(e, yin_frame_hz(mid, kCheckRate));
    }
    for (const auto& [e, hz] : rows) {
        if (e < 0.05 * loudest || e < 1e-4) continue;
        ++loud;
        if (hz) found.push_back(*hz);
    }
    if (loud == 0) return m;
    m.periodic_share = static_cast<float>(found.size()) / static_cast<float>(loud);
    if (found.empty()) return m;
    // A string plucked with a bend glides onto its note and stays there:
    // where the track's first third glides steadily towards its last third,
    // moving at least three times as far as the last third does, and that
    // stays within a fifth of a semitone, the settled last third is the
    // note played. Any other track (vibrato, a wobble, a drift as the note
    // decays) is judged as a whole, since a median of a few frames follows
    // the modulation.
    const std::size_t third = found.size() / 3;
    std::vector<float> head(found.begin(), found.begin() + static_cast<std::ptrdiff_t>(third));
    std::vector<float> tail(found.end() - static_cast<std::ptrdiff_t>(third), found.end());
    std::sort(found.begin(), found.end());
    m.hz = found[found.size() / 2];
    if (third < 3) return m;
    const bool rising = std::is_sorted(head.begin(), head.end());
    const bool falling = std::is_sorted(head.begin(), head.end(), std::greater<>());
    std::sort(head.begin(), head.end());
    std::sort(tail.begin(), tail.end());
    const auto cents = [](float hi, float lo) { return 1200.0 * std::log2(static_cast<double>(hi) / lo); };
    const double tail_spread = cents(tail.back(), tail.front());
    const bool gliding_in = (rising && head.back() < tail.front()) || (falling && head.front() > tail.back());
    if (tail_spread <= kSettledSpreadCents && gliding_in && cents(head.back(), head.front()) >= 3.0 * tail_spread)
        m.hz = tail[tail.size() / 2];
    return m;
}

float cents_from_key(float hz, std::uint8_t key) {
    const double ref = 440.0 * std::pow(2.0, (static_cast<double>(key) - 69.0) / 12.0);
    return static_cast<float>(1200.0 * std::log2(static_cast<double>(hz) / ref));
}

bool named_off_note(std::string_view name) {
    const std::string n = " " + lower(name) + " ";
    // Detuned, microtonal (named by their tuning), chords and arpeggios,
    // and effects, which glide or sweep by design.
    for (std::string_view w : {"detune", "microton", " edo ", "shruti", "just intonation", "chord", "fifths", " arp", " fx ",
                               "sfx", "effect", "riser", " drop ", " fall ", "sweep", "zap", "siren", "tape stop",
                               "power down", "power up", "game over", "1-up", "coin", "jump", "warp", "spring", " kick "})
        if (n.find(w) != std::string::npos) return true;
    return false;
}

bool octave_by_parameters(const daw::Instrument& inst, std::string_view kind) {
    const std::unique_ptr<daw::Instrument> fresh = daw::make_instrument(kind == "gm" ? "synth" : kind, kCheckRate);
    if (!fresh) return false;
    for (const daw::ParamView& p : inst.params()) {
        const std::string n = lower(p.name);
        // A sounding sub oscillator puts the fundamental an octave or two
        // below the note.
        const bool sub_level = n == "sub" || n == "sub level" || n == "sub lvl" || n == "sub on" || n == "sub_lvl";
        if (sub_level && p.value > 0.01f) return true;
        // The Chip's ring carrier runs a fifth above the note, and the
        // difference tone of the two sounds an octave below it.
        if (kind == "chip" && n == "ring" && p.value > 0.001f) return true;
        if (n.find("oct") == std::string::npos) continue;
        const std::optional<float> d = fresh->get_param(p.name);
        if (d && std::fabs(*d - p.value) > 1e-3f) return true;
    }
    return false;
}

bool off_note_by_parameters(const daw::Instrument& inst, std::string_view kind) {
    if (kind == "cinema") {
        const std::optional<float> detune = inst.get_param("detune");
        return detune && 1200.0 * std::log2(1.0 + 0.018 * static_cast<double>(*detune)) > 10.0;
    }
    if (kind == "growl") {
        // Stack choices 0 to 4: none, fifth and octave, octaves, minor
        // triad, major triad.
        const std::optional<float> stack = inst.get_param("stack");
        const long choice = stack ? std::lround(4.0f * *stack) : 0;
        return choice == 1 || choice >= 3;
    }
    return false;
}

}  // namespace tovu::soundcheck
