/*
 * Collects stateless helpers for names, frame loudness, spectra, keys and note lists. Both frame
 * loudness functions only choose a start position and share rms_from, which fits the range to the
 * audio. The note conversions go through NoteEventSummary in either direction and carry just
 * start, length, velocity and key.
 */
#include "daw/vocal/vocal_utils.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "daw/theory/clip_analysis.h"
#include "lyrics/list_steps.h"
#include "seqhelp/vocal_steps.h"
#include "text/text_case.h"
#include "text/utf8.h"

namespace tovu::daw::vocal {

bool is_dance_genre(std::string_view genre) {
    static constexpr std::string_view kDance[] = {"trap",      "house",      "trance",      "techno",      "garage",
                                                  "dubstep",   "hyperpop",   "hardstyle",   "breakbeat",   "deep house",
                                                  "acid techno", "future bass", "drum and bass"};
    return std::find(std::begin(kDance), std::end(kDance), genre) != std::end(kDance);
}

// The limit of 40 counts characters, not bytes, so the result can be longer than 40 bytes. "Été
// 1/2" becomes "Été_1_2". Different texts can give the same name, as "a b" and "a/b" do, and empty
// text stays empty.
std::string safe_name(std::string_view text) {
    std::string out;
    std::size_t i = 0;
    for (std::size_t chars = 0; i < text.size() && chars < 40; ++chars) {
        // A stray byte counts as one character and is replaced like any
        // other non-letter, so no part of a broken sequence passes.
        const std::size_t len = text::utf8_valid_len(text, i);
        if (len == 0) {
            out += '_';
            ++i;
            continue;
        }
        std::size_t at = i;
        const char32_t c = text::utf8_decode(text, at);
        if (text::is_unicode_alphabetic(c) || text::is_unicode_numeric(c)) out.append(text.substr(i, len));
        else out += '_';
        i += len;
    }
    return out;
}

std::vector<std::string> numbered_names(const std::vector<std::string>& names) {
    return lyrics::number_repeated_names(names);
}

// A j beyond the list is cut at its end, and i > j gives false.
bool any_pitched_between(std::span<const float> values, std::size_t i, std::size_t j) {
    for (std::size_t k = i; k <= j && k < values.size(); ++k)
        if (values[k] > 0.0f) return true;
    return false;
}

namespace {

float rms_from(std::span<const float> samples, std::size_t from, std::size_t length) {
    // Limiting `from` first keeps samples.size() - from from wrapping below zero, and comparing
    // `length` with that remainder avoids an overflow in from + length. With 1000 samples, from
    // 900 and length 400, the range is 900..999.
    from = std::min(from, samples.size());
    const std::size_t to = length > samples.size() - from ? samples.size() : from + length;
    return static_cast<float>(seqhelp::samples_rms(samples, from, to));
}

std::size_t start_back(std::size_t centre, std::size_t back) { return centre > back ? centre - back : 0; }

}  // namespace

// Only the start is tied to the step: step 256, length 1024 and i = 3 read from 768 - 128 = 640,
// where frame_rms_around would read from 768 - 512 = 256.
float frame_rms_after(std::span<const float> samples, std::size_t step, std::size_t length, std::size_t i) {
    return rms_from(samples, start_back(i * step, step / 2), length);
}

float frame_rms_around(std::span<const float> samples, std::size_t step, std::size_t length, std::size_t i) {
    return rms_from(samples, start_back(i * step, length / 2), length);
}

// Both ends are included, but nothing past k = 4095 is produced. Dividing by 4096 puts the value 0
// at k = 0 and the peak of 1 at k = 2048.
std::vector<float> hann_4096(std::size_t first, std::size_t last) {
    std::vector<float> out;
    for (std::size_t k = first; k <= last && k < 4096; ++k)
        out.push_back(static_cast<float>(0.5 - 0.5 * std::cos(2.0 * std::numbers::pi * static_cast<double>(k) / 4096.0)));
    return out;
}

std::vector<float> magnitudes(std::span<const float> re, std::span<const float> im) {
    std::vector<float> out(std::min(re.size(), im.size()));
    for (std::size_t k = 0; k < out.size(); ++k) out[k] = std::sqrt(re[k] * re[k] + im[k] * im[k]);
    return out;
}

// The strict `<` lets this serve as a sort comparison. For target 60, 61 goes before 58.
bool nearest_to(double target, double a, double b) { return std::fabs(a - target) < std::fabs(b - target); }

std::vector<NoteEventSummary> note_vel_summaries(std::span<const Note> notes) {
    std::vector<NoteEventSummary> out;
    out.reserve(notes.size());
    // The braces fill NoteEventSummary by position, so this order must match its field order.
    for (const Note& n : notes) out.push_back({n.start, n.len, n.vel, n.key});
    return out;
}

std::vector<Note> notes_from_events(std::span<const NoteEventSummary> events) {
    std::vector<Note> out;
    out.reserve(events.size());
    for (const NoteEventSummary& e : events) {
        Note n;
        n.start = e.start;
        n.len = e.length;
        n.vel = e.velocity;
        n.key = e.key;
        out.push_back(std::move(n));
    }
    return out;
}

std::vector<Note> notes_from_event_slice(std::span<const NoteEventSummary> events) { return notes_from_events(events); }

int pitch_class_offset_in_key(std::uint8_t key_mode, std::uint8_t tonic, std::uint8_t mode, int pitch_class) {
    int reference = tonic % 12;
    // Mode 1 acts as minor, whose relative major lies 3 semitones up; otherwise the relative minor
    // lies 9 up. Tonic 9 with key_mode 1 and mode 0 gives reference 0, so pitch class 11 yields
    // -1.
    if (key_mode != mode) reference = (tonic + (key_mode == 1 ? 3 : 9)) % 12;
    // `%` keeps the sign of a negative difference, so 12 is added before the second `%`: 0 - 9
    // becomes 3. An offset of 6 comes out as -6.
    int d = ((pitch_class - reference) % 12 + 12) % 12;
    return d >= 6 ? d - 12 : d;
}

std::array<double, 12> normalize_chroma(const std::array<double, 12>& chroma) {
    double sum = 0.0;
    for (double v : chroma) sum += v;
    std::array<double, 12> out{};
    // A sum of NaN also fails this test and gives zeros.
    if (sum > 0.0)
        for (std::size_t i = 0; i < 12; ++i) out[i] = chroma[i] / sum;
    return out;
}

std::vector<music::TheoryNote> track_theory_notes(const Track& track) {
    std::vector<music::TheoryNote> out;
    for (const Clip& c : track.clips) {
        const auto more = clip_theory_notes(c);
        out.insert(out.end(), more.begin(), more.end());
    }
    return out;
}

}  // namespace tovu::daw::vocal
