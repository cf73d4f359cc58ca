/*
 * Measures how the notes of a part overlap and uses the result to choose a voice mode. Notes
 * become spans of start and length; analyse_polyphony turns these into on and off events and
 * sweeps them in time order, and plays_chords judges the totals. fit_voice_mode joins both halves:
 * it measures a track and, when chords meet a mono or legato setting, switches the instrument to
 * poly. The remaining functions read the same choice from a sound's name or a patch text, with no
 * notes involved.
 */
#include "daw/project/polyphony.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>

#include "daw/inst/instrument.h"
#include "daw/inst/nova_presets.h"
#include "platform/file_read.h"
#include "text/ascii_case.h"
#include "text/text_case.h"
#include "text/ascii_trim.h"

namespace tovu::daw {

namespace {

constexpr float kOverlapShare = 0.1f;
constexpr float kOverlapStartShare = 0.08f;

// from_chars takes no leading plus, so one is dropped first. The whole text has to be used up:
// "0.5" gives 0.5, while "0.5x" and an empty text give nothing.
std::optional<float> polyphony_parse_float(std::string_view s) {
    float v = 0.0f;
    if (!s.empty() && s.front() == '+') s.remove_prefix(1);
    const auto [p, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
    if (ec != std::errc() || p != s.data() + s.size() || s.empty()) return std::nullopt;
    return v;
}

std::string_view unquote(std::string_view s) {
    while (!s.empty() && s.front() == '"') s.remove_prefix(1);
    while (!s.empty() && s.back() == '"') s.remove_suffix(1);
    return s;
}

}  // namespace

// NaN, infinite and zero or negative lengths are left out, because the sort by start needs
// comparable numbers and the sweep needs each end after its start.
std::vector<NoteSpan> usable_spans(std::span<const NoteSpan> spans) {
    std::vector<NoteSpan> out;
    for (const NoteSpan& s : spans)
        if (std::isfinite(s.start) && std::isfinite(s.len) && s.len > 0.0) out.push_back(s);
    return out;
}

PolyphonyStats analyse_polyphony(std::span<const NoteSpan> input) {
    std::vector<NoteSpan> spans = usable_spans(input);
    if (spans.empty()) return {};
    std::stable_sort(spans.begin(), spans.end(), [](const NoteSpan& a, const NoteSpan& b) { return a.start < b.start; });
    std::vector<double> ends;
    ends.reserve(spans.size());
    for (const NoteSpan& s : spans) ends.push_back(s.start + s.len);
    // Legato playing leaves a short tail under the next note: that is one
    // line, not a chord. Notes of the same chord (within 0.02 beats) are
    // passed over when looking for the next note.
    for (std::size_t i = 0; i < spans.size(); ++i) {
        // With a note at 0 of length 1.2 and the next at 1, the tail of 0.2 is within min(0.6,
        // 0.25), so the end moves to 1. A note of length 2 overlaps by a whole beat and keeps its
        // end. Taking the first later start relies on the sort above.
        for (std::size_t j = i + 1; j < spans.size(); ++j) {
            if (!(spans[j].start > spans[i].start + 0.02)) continue;
            const double overlap = ends[i] - spans[j].start;
            if (overlap > 0.0 && overlap <= std::min(spans[i].len * 0.5, 0.25)) ends[i] = spans[j].start;
            break;
        }
    }
    struct Event {
        double time;
        int delta;
    };
    std::vector<Event> events;
    events.reserve(spans.size() * 2);
    for (std::size_t i = 0; i < spans.size(); ++i) {
        events.push_back({spans[i].start, +1});
        // The floor puts the off event after its own on event for a vanishingly short note. At
        // equal times offs sort first, so a note ending at 1 and another starting at 1 count as
        // one voice, not two.
        events.push_back({std::max(ends[i], spans[i].start + 0.000001), -1});
    }
    std::stable_sort(events.begin(), events.end(), [](const Event& a, const Event& b) {
        return a.time < b.time || (a.time == b.time && a.delta < b.delta);
    });
    std::int64_t active = 0, max_voices = 0;
    std::uint64_t overlapping_starts = 0;
    double sounding = 0.0, overlapped = 0.0, prev = events.front().time;
    std::size_t i = 0;
    while (i < events.size()) {
        const double g = events[i].time;
        if (active > 0) sounding += g - prev;
        if (active >= 2) overlapped += g - prev;
        std::size_t j = i;
        std::uint64_t starts = 0;
        while (j < events.size()) {
            const Event& e = events[j];
            // A group takes starts up to 0.02 beats after its first event, so a slightly spread
            // chord counts as one attack; offs join only at exactly that time. The first event is
            // taken in any case, so the sweep moves on.
            const bool inside = e.delta > 0 ? e.time - g <= 0.02 : e.time == g;
            if (j > i && !inside) break;
            active += e.delta;
            if (e.delta > 0) ++starts;
            ++j;
        }
        // A three-note chord adds 3 here, and one note joining a held note adds 1.
        if (active >= 2) overlapping_starts += starts;
        max_voices = std::max(max_voices, active);
        i = j;
        prev = g;
    }
    PolyphonyStats st;
    st.notes = spans.size();
    st.max_voices = static_cast<std::uint64_t>(std::max<std::int64_t>(max_voices, 0));
    // Two notes over beats 0 to 1 and a single one from 1 to 4 give 1 / 4 = 0.25 here, and 2 / 3
    // for the starts.
    st.overlap_share = sounding > 0.0 ? static_cast<float>(overlapped / sounding) : 0.0f;
    st.overlap_start_share = static_cast<float>(overlapping_starts) / static_cast<float>(st.notes);
    return st;
}

PolyphonyStats polyphony_of_spans(std::span<const Note> notes) {
    std::vector<NoteSpan> spans;
    spans.reserve(notes.size());
    for (const Note& n : notes) spans.push_back({n.start, n.len});
    return analyse_polyphony(spans);
}

// Note starts count from their clip, so the clip start is added; notes of two overlapping clips
// then count as sounding together.
PolyphonyStats track_polyphony(const Track& track) {
    std::vector<NoteSpan> spans;
    for (const Clip& c : track.clips) {
        if (c.is_audio()) continue;
        for (const Note& n : c.notes) spans.push_back({c.start + n.start, n.len});
    }
    return analyse_polyphony(spans);
}

bool plays_chords(const PolyphonyStats& s) {
    return s.max_voices >= 2 && (s.overlap_share >= kOverlapShare || s.overlap_start_share >= kOverlapStartShare);
}

std::string voice_mode_description(const PolyphonyStats& s) {
    if (s.notes == 0) return "no notes";
    if (plays_chords(s)) {
        char pct[32];
        std::snprintf(pct, sizeof pct, "%.0f", static_cast<double>(s.overlap_share * 100.0f));
        return "poly (up to " + std::to_string(s.max_voices) + " notes at once, " + pct + "% of the time)";
    }
    if (s.max_voices < 2) return "mono (one note at a time)";
    return "mono (one note at a time, a rare overlap)";
}

std::string_view voice_mode_word(float value) {
    static constexpr std::string_view kWords[] = {"poly", "mono", "legato"};
    // NaN passes through clamp and has no defined conversion to an index, so it is answered first.
    // Otherwise values below 0.25 give poly, from 0.25 to below 0.75 mono, and from 0.75 legato:
    // 0.3 doubles to 0.6 and rounds to 1.
    if (std::isnan(value)) return kWords[0];
    const float idx = std::round(std::clamp(value, 0.0f, 1.0f) * 2.0f);
    return kWords[std::min(static_cast<std::size_t>(idx), std::size_t{2})];
}

bool voice_mode_is_mono(float value) { return voice_mode_word(value) != "poly"; }

std::string fit_voice_mode(Track& track) {
    if (track.instrument_kind != "nova") return {};
    const PolyphonyStats stats = track_polyphony(track);
    if (!plays_chords(stats)) return {};
    if (!track.instrument) return {};
    const std::optional<float> mode = track.instrument->get_param("voice mode");
    if (!mode) return {};
    const std::string_view old = voice_mode_word(*mode);
    if (old == "poly") return {};
    const std::string old_word(old);
    track.instrument->set_param("voice mode", 0.0f);
    return track.name + ": voice mode " + old_word + " -> poly (the part plays chords: " +
           voice_mode_description(stats) + ")";
}

VoiceClass role_poly_class(std::string_view name) {
    const std::string n = text::utf8_to_lower(name);
    const auto has = [&](std::string_view w) { return n.find(w) != std::string::npos; };
    // The chordal words are tested first, so "bass pad" is Chordal. Some words must be the whole
    // name: "keys" is Chordal, but "keys lead" falls through to OneNote.
    if (has("pad") || has("chord") || has("stab") || n == "keys" || n == "piano" || n == "organ" || n == "choir" ||
        n == "strings" || n == "warm pad")
        return VoiceClass::Chordal;
    if (has("bass") || has("808") || has("sub") || has("lead") || n == "voice" || n == "brass" || n == "woodwind")
        return VoiceClass::OneNote;
    return VoiceClass::Either;
}

std::optional<std::string> patch_file_voice_mode(const std::string& path) {
    const platform::FileReadResult read = platform::read_file(path, 16u << 20);
    if (!read.ok()) return std::nullopt;
    return patch_text_voice_mode(read.bytes);
}

std::optional<std::string> patch_text_voice_mode(std::string_view text) {
    std::optional<float> mode;
    std::string type, name;
    while (true) {
        const std::size_t nl = text.find('\n');
        const std::string_view line = text::ascii_trim(text.substr(0, nl));
        const std::size_t eq = line.find('=');
        if (eq != std::string_view::npos) {
            const std::string_view key = text::ascii_trim(line.substr(0, eq));
            const std::string_view value = text::ascii_trim(line.substr(eq + 1));
            if (key == "voice mode" || key == "voice_mode") {
                const std::string word = text::ascii_lower(value);
                // A number is taken as the normalised value, a word as the matching step. Anything
                // else clears the mode of an earlier line, so the fallbacks after the loop decide.
                if (std::optional<float> v = polyphony_parse_float(value))
                    mode = *v;
                else if (word == "poly")
                    mode = 0.0f;
                else if (word == "mono")
                    mode = 0.5f;
                else if (word == "legato")
                    mode = 1.0f;
                else
                    mode.reset();
            } else if (key == "type") {
                type = std::string(unquote(value));
            } else if (key == "name") {
                name = std::string(unquote(value));
            }
        }
        if (nl == std::string_view::npos) break;
        text.remove_prefix(nl + 1);
    }
    // Decided only after the last line, since type and name may follow the mode. An explicit mode
    // wins over the named preset's, and poly is the last resort.
    if (type != "nova") return std::nullopt;
    if (mode) return std::string(voice_mode_word(*mode));
    if (const NovaPreset* p = nova_preset_named(name)) return std::string(nova_voice_mode_name(*p));
    return std::string("poly");
}

}  // namespace tovu::daw
