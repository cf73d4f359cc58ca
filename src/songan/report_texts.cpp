/*
 * Renders analysed songs as compact text and reduces long curves to a bounded number of points.
 * Each function reads a finished record and changes nothing in it. The two form texts pair names
 * with bar counts by index, the hook text goes through the general note list, and the vocal
 * summary ends with the vocal form.
 */
#include "songan/report_texts.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdio>

#include "music/keys.h"

namespace tovu::songan {

namespace {

// The buffer bounds the output: a number needing more than 63 characters is cut off, not written
// past the end.
std::string fixed(double v, int decimals) {
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.*f", decimals, v);
    return buf;
}

// Halves round away from zero; 0.12345 becomes 0.123.
double thousandths(double v) { return std::round(v * 1000) / 1000; }

}  // namespace

std::string song_form_text(const music::SongReport& report) {
    std::string out;
    const std::size_t n = std::min(report.sections.size(), report.section_names.size());
    for (std::size_t i = 0; i < n; ++i) {
        if (i) out += ", ";
        out += report.section_names[i] + " " + std::to_string(report.sections[i].bars);
    }
    return out;
}

// The groove line is added in every case, so the text is never empty; hook and parts appear only
// when there is something to tell.
std::string groove_summary_text(const music::SongReport& r) {
    std::vector<std::string> lines;
    if (r.hook_repeats >= 2)
        lines.push_back("hook: " + std::to_string(r.hook_notes.size()) + " notes heard " +
                        std::to_string(r.hook_repeats) + " times (" + r.hook_part + ")");
    std::string groove = "groove: ";
    // Both limits are exclusive: a swing of exactly 0.6 is still "lightly swung", and exactly 0.25
    // is "straight".
    groove += r.swing > 0.6 ? "swung" : r.swing > 0.25 ? "lightly swung" : "straight";
    if (r.syncopation > 0.3) groove += ", syncopated";
    if (r.half_time) groove += ", half-time";
    lines.push_back(std::move(groove));
    if (!r.parts.empty()) {
        std::string parts = "parts: ";
        for (std::size_t i = 0; i < r.parts.size(); ++i) {
            if (i) parts += ", ";
            parts += r.parts[i].first + " = " + r.parts[i].second;
        }
        lines.push_back(std::move(parts));
    }
    std::string out;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        if (i) out += "; ";
        out += lines[i];
    }
    return out;
}

// The gate is the number of times the notes were heard, so a phrase heard once gives no text. A
// note at 1.5 lasting 0.25 with key 64 and weight 0.8 reads "1.500,0.250,64,0.80".
std::string format_note_list(const std::vector<music::TheoryNote>& notes, std::uint64_t gate) {
    if (gate < 2 || notes.empty()) return {};
    std::string out = "notes:";
    for (std::size_t i = 0; i < notes.size(); ++i) {
        if (i) out += ";";
        out += fixed(notes[i].start, 3) + "," + fixed(notes[i].length, 3) + "," + std::to_string(notes[i].key) + "," +
               fixed(static_cast<float>(notes[i].weight), 2);
    }
    return out;
}

std::string hook_notes_text(const music::SongReport& report) {
    return format_note_list(report.hook_notes, report.hook_repeats);
}

std::vector<double> rounded_value_list(const std::vector<double>& values) {
    const std::size_t n = values.size();
    std::vector<double> out;
    if (n <= 64) {
        for (double v : values) out.push_back(thousandths(v));
        return out;
    }
    out.reserve(64);
    for (std::size_t i = 0; i < 64; ++i) {
        // Bucket edges are n * i / 64 rounded down, so the buckets tile the curve without gaps or
        // overlap and the last one ends at n. For 100 values, bucket 0 holds value 0 and bucket 1
        // averages values 1 and 2.
        const std::size_t lo = (n * i) >> 6;
        const std::size_t hi = std::max((n * (i + 1)) >> 6, lo + 1);
        double sum = 0;
        for (std::size_t k = lo; k < hi; ++k) sum += values[k];
        out.push_back(thousandths(sum / static_cast<double>(hi - lo)));
    }
    return out;
}

std::string vocal_form_text(const music::AudioTranscription& grid) {
    std::string out;
    const std::size_t n = std::min(grid.sections.size(), grid.section_names.size());
    for (std::size_t i = 0; i < n; ++i) {
        if (i) out += ", ";
        out += grid.section_names[i] + " " + std::to_string(grid.sections[i].bars);
    }
    return out;
}

std::string vocal_summary_text(const music::AudioTranscription& g) {
    std::string out = fixed(g.tempo, 0) + " bpm";
    if (g.tempo_estimated) out += " (heard)";
    // The key score is a fraction, so 0.8 prints as "80% sure".
    out += ", " + music::format_key_name(g.key) + " (" + fixed(g.key_score * 100, 0) + "% sure), ";
    out += std::to_string(g.notes.size()) + " notes";
    // Offsets under 15 cents either way go unmentioned. Larger ones carry their sign, as in "sung
    // -20 cents off A440".
    if (std::fabs(g.tuning_cents) >= 15) {
        char buf[64];
        std::snprintf(buf, sizeof buf, ", sung %+.0f cents off A440", g.tuning_cents);
        out += buf;
    }
    out += ", chords " + (g.verse_progression.empty() ? std::string("free") : g.verse_progression);
    if (!g.chorus_progression.empty()) out += " (chorus " + g.chorus_progression + ")";
    out += "; " + vocal_form_text(g);
    return out;
}

}  // namespace tovu::songan
