/*
 * Helpers that turn texts, parameter values, lanes, clips, notes and preset lists into small plain
 * results, keeping no mutable state of their own. Edit selections flow from parse_selection_text
 * through parse_edit_list to chop_edit_code, and selection_contains then reads the sorted result.
 * Theory notes become clip notes through one shared window test and one shared conversion. A
 * segment map is built first, by clip_segment_map or segment_map_of_spans, and segment_map_query
 * then answers from that copy. The preset lists hold pointers to existing presets, not copies.
 */
#include "daw/inst/nova_steps.h"

#include <algorithm>
#include <charconv>
#include <cmath>

#include "daw/inst/nova_layout.h"
#include "music/step_copies.h"
#include "text/text_case.h"
#include "text/utf8.h"

namespace tovu::daw {
namespace {

std::string nova_steps_lower_trimmed(std::string_view s) {
    return text::utf8_to_lower(text::utf8_trim(s));
}

// Matches in both directions: "house" finds "deep house", and "deep house" finds "house". Only the
// query is lower-cased, so the list entries are expected in lower case. An empty query matches any
// preset that has at least one genre.
bool genre_matches(std::span<const std::string> genres, std::string_view genre) {
    const std::string g = text::utf8_to_lower(genre);
    for (const std::string& x : genres)
        if (x.find(g) != std::string::npos || g.find(x) != std::string::npos) return true;
    return false;
}

}  // namespace

// Each character that is neither letter nor digit ends the current word, so "kick-2 don't" gives
// "kick", "2", "don" and "t".
std::vector<std::string> split_words(std::string_view s) {
    std::vector<std::string> out;
    std::string cur;
    std::size_t i = 0;
    while (i < s.size()) {
        const std::size_t at = i;
        const char32_t c = text::utf8_decode(s, i);
        // Forces progress when the decoder consumes nothing; without it the loop would never end.
        if (i == at) ++i;
        if (text::is_unicode_alphabetic(c) || text::is_unicode_numeric(c)) {
            cur.append(s.substr(at, i - at));
        } else if (!cur.empty()) {
            out.push_back(std::move(cur));
            // A moved-from string has an unspecified value, so it is cleared before the next word
            // is built in it.
            cur.clear();
        }
    }
    if (!cur.empty()) out.push_back(std::move(cur));
    return out;
}

// The inner loop finds one word per pass: start follows the last leading space, end follows the
// last character of the word. Words that are not wholly a number are skipped without a trace, so
// positions in the result need not match positions in the text.
std::vector<double> parse_numbers(std::string_view s) {
    std::vector<double> out;
    std::size_t i = 0;
    while (i < s.size()) {
        std::size_t start = i, end = i;
        bool found = false;
        while (i < s.size()) {
            const std::size_t at = i;
            const char32_t c = text::utf8_decode(s, i);
            if (i == at) ++i;
            if (text::is_unicode_space(c) || (c >= 0x09 && c <= 0x0D)) {
                if (found) break;
                start = i;
            } else {
                found = true;
                end = i;
            }
        }
        if (!found) break;
        std::string_view w = s.substr(start, end - start);
        // from_chars accepts a leading minus but not a plus, so "+3" would be lost without this.
        if (!w.empty() && w.front() == '+') w.remove_prefix(1);
        double d = 0.0;
        // The end pointer must reach the end of the word, which rejects "1.5x"; a value out of
        // range for double sets an error and is dropped too.
        const auto r = std::from_chars(w.data(), w.data() + w.size(), d);
        if (!w.empty() && r.ec == std::errc() && r.ptr == w.data() + w.size()) out.push_back(d);
    }
    return out;
}

// An empty name leaves a gap in the numbering instead of closing it up: "Cut", "", "Drive" gives
// "M1 Cut" and "M3 Drive".
std::vector<std::string> nova_macro_labels(std::span<const std::string> names) {
    std::vector<std::string> out;
    for (std::size_t k = 0; k < std::min<std::size_t>(names.size(), 8); ++k)
        if (!names[k].empty()) out.push_back("M" + std::to_string(k + 1) + " " + names[k]);
    return out;
}

std::vector<std::string> macro_labels(std::span<const std::string> names, std::size_t first, std::size_t last) {
    std::vector<std::string> out;
    for (std::size_t i = first; i < last; ++i) out.push_back(nova_macro_label(names, i));
    return out;
}

std::vector<std::string> macro_lines(std::span<const std::string> names, std::span<const NovaAutoRule> rules) {
    std::vector<std::string> out;
    for (const NovaAutoRule& r : rules)
        out.push_back(nova_macro_label(names, r.macro) + " " + r.moves[0] + "/" + r.moves[1] + "/" + r.moves[2]);
    return out;
}

bool nova_param_pair_active(std::span<const float> values, std::size_t a, std::size_t b) {
    if (a >= values.size() || b >= values.size()) return false;
    // A value of 0.02 gives 0.48 and rounds to 0, no source; 0.03 gives 0.72 and rounds to source
    // 1. Negative values are lifted to 0.
    const float r = std::max(std::round(values[a] * 24.0f), 0.0f);
    if (r == 0.0f) return false;
    return std::abs(values[b] - 0.5f) > 0.002f;
}

// The pair test checks only the src and amt positions against the list, so the values must also
// cover the dst and aux positions of the slots in use.
std::vector<ModRoute> active_mod_routes(std::span<const float> v, std::size_t dests) {
    std::vector<ModRoute> out;
    for (const NovaModSlotIndex& x : nova_layout().mod_slot) {
        if (!nova_param_pair_active(v, x.src, x.amt)) continue;
        const long s = std::max(std::lround(24.0f * v[x.src]), 0L);
        ModRoute r;
        r.source = static_cast<std::uint32_t>(std::min(s, 24L));
        if (dests > 0) {
            // The value 0..1 spans the indices 0 to dests - 1: with 41 destinations, 0.25 gives
            // 10. With a single destination the clamp below brings every result to 0, and with
            // none the field keeps its default 0.
            const long d = std::lround(static_cast<float>(std::max<std::size_t>(dests - 1, 1)) * v[x.dst]);
            r.destination = static_cast<std::uint32_t>(std::clamp<long>(d, 0, static_cast<long>(dests - 1)));
        }
        r.aux = static_cast<std::uint32_t>(std::clamp(std::lround(24.0f * v[x.aux]), 0L, 24L));
        out.push_back(r);
    }
    return out;
}

// A route counts when the source drives it directly or as its aux. Routes from active_mod_routes
// have a source of at least 1, so asking for 0 there finds those whose aux is 0.
std::vector<ModRoute> routes_using_source(std::span<const ModRoute> routes, std::uint32_t source) {
    std::vector<ModRoute> out;
    for (const ModRoute& r : routes)
        if (r.source == source || r.aux == source) out.push_back(r);
    return out;
}

void drop_flat_lanes(std::vector<AutoLane>& lanes) {
    std::erase_if(lanes, [](const AutoLane& l) {
        float lo = INFINITY, hi = -INFINITY;
        for (const AutoPoint& p : l.points) {
            // NaN points are left out of the spread; a lane holding nothing else ends with hi
            // below lo and is dropped.
            if (std::isnan(p.value)) continue;
            lo = std::min(lo, p.value);
            hi = std::max(hi, p.value);
        }
        // The negated comparison also drops a lane whose spread comes out as NaN, as when every
        // point is the same infinity.
        return l.points.empty() || !(hi - lo > 0.01f);
    });
}

std::pair<std::vector<AutoLane>, std::vector<AutoLane>> partition_nova_lanes(std::vector<AutoLane> lanes) {
    std::pair<std::vector<AutoLane>, std::vector<AutoLane>> out;
    for (AutoLane& l : lanes) (nova_layout().find(l.param) ? out.first : out.second).push_back(std::move(l));
    return out;
}

void drop_lanes_for_params(std::vector<AutoLane>& lanes, std::span<const std::string> names) {
    std::erase_if(lanes, [&](const AutoLane& l) {
        // The three cutoff names go even when the list of names is empty.
        return l.param == "f1 cut" || l.param == "f2 cut" || l.param == "flt cut" ||
               std::find(names.begin(), names.end(), l.param) != names.end();
    });
}

void drop_dense_volume_lanes(std::vector<AutoLane>& lanes) {
    std::erase_if(lanes, [](const AutoLane& l) { return l.param == "vol" && l.points.size() > 16; });
}

std::vector<AutoLane> copy_mix_lanes(std::span<const AutoLane> lanes) {
    std::vector<AutoLane> out;
    for (const AutoLane& l : lanes)
        if (l.param == "vol" || l.param.starts_with("fx")) out.push_back(l);
    return out;
}

bool is_drop_section(std::string_view name) { return music::recipe_section_of_word(name) == "drop"; }

// Note starts are relative to their clip and sections lie on the song's time, so the clip start is
// added for the test only; the copied notes stay clip-relative. A note exactly at a section's end
// is outside it.
std::vector<ClipDropNotes> drop_notes_by_clip(std::span<const Clip> clips, std::span<const SectionSpan> sections) {
    std::vector<ClipDropNotes> out;
    for (const Clip& c : clips) {
        if (c.is_audio()) continue;
        ClipDropNotes e{c.start, c.len, {}};
        for (const Note& n : c.notes) {
            const double at = c.start + n.start;
            for (const SectionSpan& s : sections)
                if (is_drop_section(s.name) && s.start <= at && at < s.end) {
                    e.notes.push_back(n);
                    // Stops at the first match so that overlapping drop sections do not add the
                    // note twice.
                    break;
                }
        }
        if (!e.notes.empty()) out.push_back(std::move(e));
    }
    return out;
}

namespace {

// The tolerance applies to the lower edge only, catching notes that rounding put just before the
// window. With windows 0..4 and 4..8, a note at 3.9999995 therefore falls in both.
bool theory_note_in_window(const music::TheoryNote& e, double start, double length) {
    return start - 1e-6 <= e.start && e.start < start + length;
}

// Only key and weight come from the theory note. Start and length are passed in because the
// callers shift or shorten them first.
Note clip_note_of(const music::TheoryNote& e, double start, double len) {
    Note n;
    n.start = start;
    n.len = len;
    n.key = e.key;
    n.vel = static_cast<float>(e.weight);
    n.pan = 0.0f;
    n.cutoff = 0.5f;
    n.reso = 0.5f;
    return n;
}

}  // namespace

std::vector<Note> notes_in_window(std::span<const music::TheoryNote> notes, double start, double length,
                                  double origin, double limit) {
    std::vector<Note> out;
    for (const music::TheoryNote& e : notes) {
        if (!theory_note_in_window(e, start, length)) continue;
        // Room left before origin + limit. With origin 4, limit 4 and a note at 6 of length 3, the
        // bound is 2, so the clip note starts at 2 with length 2. Lengths stay positive only while
        // the window ends no later than origin + limit.
        const double bound = origin + limit - e.start;
        out.push_back(clip_note_of(e, e.start - origin, std::isnan(bound) ? e.length : std::min(e.length, bound)));
    }
    return out;
}

// Unlike notes_in_window this never shortens a note, so one that starts in a drop may ring past
// the section or the window.
std::vector<Note> drop_notes_in_window(std::span<const music::TheoryNote> notes, double start, double length,
                                       std::span<const SectionSpan> sections, double origin) {
    std::vector<Note> out;
    for (const music::TheoryNote& e : notes) {
        if (!theory_note_in_window(e, start, length)) continue;
        const bool in_drop = std::any_of(sections.begin(), sections.end(), [&](const SectionSpan& s) {
            return s.start <= e.start && e.start < s.end && is_drop_section(s.name);
        });
        if (in_drop) out.push_back(clip_note_of(e, e.start - origin, e.length));
    }
    return out;
}

// Unknown names are skipped and repeated ones kept, so the result can be shorter than the names
// and must not be indexed by them.
std::vector<const NovaPreset*> presets_by_names(std::span<const std::string> names) {
    std::vector<const NovaPreset*> out;
    for (const std::string& n : names)
        if (const NovaPreset* p = nova_preset_named(n)) out.push_back(p);
    return out;
}

bool nova_preset_in_family(std::string_view family, const NovaPreset& p) {
    return p.family == family && p.name != "Siren Screech";
}

bool nova_preset_in_family_for_genre(std::string_view family, std::string_view genre, const NovaPreset& p) {
    return nova_preset_in_family(family, p) && genre_matches(p.genres, genre);
}

bool nova_bass_switch_partner(std::string_view switch_word, std::string_view name, const NovaPreset& q) {
    return q.switch_word == switch_word && q.name != name && q.role == "bass";
}

std::vector<const NovaPreset*> presets_of_family(std::string_view family) {
    std::vector<const NovaPreset*> out;
    for (const NovaPreset& p : nova_factory_preset_list())
        if (nova_preset_in_family(family, p)) out.push_back(&p);
    return out;
}

std::vector<const NovaPreset*> presets_of_family_for_genre(std::string_view family, std::string_view genre) {
    std::vector<const NovaPreset*> out;
    for (const NovaPreset& p : nova_factory_preset_list())
        if (nova_preset_in_family_for_genre(family, genre, p)) out.push_back(&p);
    return out;
}

// Only the name of the current preset is used, to leave it out; the word need not be its own
// switch word.
std::vector<const NovaPreset*> bass_presets_with_switch(std::string_view word, const NovaPreset& current) {
    std::vector<const NovaPreset*> out;
    for (const NovaPreset& p : nova_factory_preset_list())
        if (nova_bass_switch_partner(word, current.name, p)) out.push_back(&p);
    return out;
}

std::vector<std::int32_t> intervals_above_root(std::span<const std::int32_t> keys, std::int32_t root) {
    std::vector<std::int32_t> out;
    for (const std::int32_t k : keys) {
        // The remainder is negative for keys below the root, hence the second step: key 57 over
        // root 60 gives -3, then 9. Order and repeats are kept, so 64 and 76 both yield 4.
        const std::int32_t d = ((k - root) % 12 + 12) % 12;
        if (d != 0) out.push_back(d);
    }
    return out;
}

std::vector<std::uint8_t> keys_to_midi_bytes(std::vector<std::int32_t> keys) {
    std::vector<std::uint8_t> out;
    out.reserve(keys.size());
    // Clamping comes before the narrowing cast, which would otherwise wrap 300 to 44 instead of
    // giving 127.
    for (const std::int32_t k : keys) out.push_back(static_cast<std::uint8_t>(std::clamp(k, 0, 127)));
    return out;
}

// The phase is i / n and stops short of 1, so the start of the cycle is not repeated at the end:
// four points read 0, 0.25, 0.5 and 0.75 before the warp.
std::vector<float> plot_wavetable_cycle(const Wavetable& table, float position, float shape, std::size_t n) {
    std::vector<float> out;
    out.reserve(n);
    for (std::size_t i = 0; i < n; ++i)
        out.push_back(wavetable_lookup(table, position, knee_warp(static_cast<float>(i) / static_cast<float>(n), shape)));
    return out;
}

std::vector<float> blend_spectrum_frame(std::span<const double> amps, float x, std::size_t shift, std::size_t first,
                                        std::size_t last) {
    std::vector<float> out;
    // With 8 amplitudes, shift 3 and the range 0..8, k stops after 4 and five values come back.
    // Entry 0 of the result belongs to k = first.
    for (std::size_t k = first; k < last && k + shift < amps.size(); ++k)
        out.push_back(x * static_cast<float>(amps[k + shift]) + (1.0f - x) * static_cast<float>(amps[k]));
    return out;
}

std::uint8_t chop_edit_code(std::string_view word) {
    // The row position is the code, from "swell" as 0 to "throw" as 18, so inserting or reordering
    // rows changes the meaning of every code after that point. Shorter rows are padded with empty
    // entries, which must never match.
    static constexpr std::array<std::array<std::string_view, 5>, 19> kWords = {{
        {"swell", "swells", "reverse", "reverseswell"},
        {"tapestop", "tape", "tapestops"},
        {"dive", "dives", "pitchdive"},
        {"riser", "risers", "pitchup"},
        {"octave", "octaves", "octavejump"},
        {"chipmunk", "chipmunks", "formant", "doubles"},
        {"stutter", "stutters", "echostutter"},
        {"halftime", "half"},
        {"doubletime", "doubletimes"},
        {"gate", "gates", "trancegate"},
        {"sweep", "sweeps", "filter", "filtersweep"},
        {"glide", "glides", "porta", "portamento"},
        {"flip", "flips", "sampleflip"},
        {"pad", "pads", "drone"},
        {"candy", "fill", "fills", "earcandy"},
        {"response", "callresponse", "callandresponse"},
        {"choke", "chokes"},
        {"pocket", "airpocket", "silence"},
        {"throw", "throws", "echo", "delay", "echothrow"},
    }};
    const std::string w = nova_steps_lower_trimmed(word);
    if (w.empty()) return 255;
    for (std::size_t code = 0; code < kWords.size(); ++code)
        for (std::string_view x : kWords[code])
            if (!x.empty() && x == w) return static_cast<std::uint8_t>(code);
    return 255;
}

std::vector<float> rate_name_values(std::span<const std::string> names, std::size_t offset, std::size_t first,
                                    std::size_t last) {
    std::vector<float> out;
    if (names.empty()) return out;
    const auto divs = nova_divisions();
    for (std::size_t i = first; i < last; ++i) {
        // The offset rotates the list and wraps: three names with offset 2 are read as 2, 0, 1.
        const std::string& n = names[(i + offset) % names.size()];
        // Stays in place when no division has this name, giving 10 / 17, about 0.588.
        std::size_t idx = 10;
        for (std::size_t k = 0; k < divs.size(); ++k)
            if (divs[k] == n) idx = k;
        out.push_back(static_cast<float>(idx) / 17.0f);
    }
    return out;
}

std::vector<std::uint8_t> parse_edit_list(std::string_view text) {
    std::vector<std::uint8_t> out;
    std::size_t start = 0;
    // Runs one step past the last character so that the final word, which no separator follows, is
    // also closed. "gate, pad" gives 9 and 13; empty and unknown pieces add nothing.
    for (std::size_t i = 0; i <= text.size(); ++i) {
        if (i < text.size() && text[i] != ',' && text[i] != '+' && text[i] != '/' && text[i] != '|') continue;
        const std::uint8_t c = chop_edit_code(text.substr(start, i - start));
        if (c != 255) out.push_back(c);
        start = i + 1;
    }
    return out;
}

// The on, off and strength words count only when they are the whole text, and they leave the items
// empty, which means all edits. Inside a list they are unknown words: "light, gate" selects just
// gate at amount 1.
EditSelection parse_selection_text(std::string_view text) {
    const std::string t = nova_steps_lower_trimmed(text);
    for (std::string_view w : {"", "1", "on", "yes", "auto", "true"})
        if (t == w) return {{}, 1.0, true};
    for (std::string_view w : {"0", "no", "off", "none", "false"})
        if (t == w) return {{}, 0.0, false};
    for (std::string_view w : {"few", "light", "subtle"})
        if (t == w) return {{}, 0.5, true};
    for (std::string_view w : {"more", "lots", "bold"})
        if (t == w) return {{}, 1.5, true};
    EditSelection s;
    s.items = parse_edit_list(t);
    // unique removes only neighbouring repeats, and the binary search in selection_contains relies
    // on this order as well.
    std::sort(s.items.begin(), s.items.end());
    s.items.erase(std::unique(s.items.begin(), s.items.end()), s.items.end());
    // A text without a known word must switch the selection off, because enabled with no items
    // would select everything.
    s.enabled = !s.items.empty();
    s.amount = 1.0;
    return s;
}

bool selection_contains(const EditSelection& s, std::uint8_t index) {
    // Has to come before the empty test, since a disabled selection usually has no items and would
    // otherwise contain every index.
    if (!s.enabled) return false;
    if (s.items.empty()) return true;
    return std::binary_search(s.items.begin(), s.items.end(), index);
}

// This vocabulary is separate from the chop edits: "octave" and "doubles" both give 3 here, but 4
// and 5 in chop_edit_code.
std::uint8_t parse_vocal_layer_mode(std::string_view text) {
    const std::string t = nova_steps_lower_trimmed(text);
    if (t == "harm" || t == "harmony" || t == "harmonies") return 1;
    if (t == "voc" || t == "vocoder") return 2;
    if (t == "dbl" || t == "double" || t == "doubles" || t == "octave") return 3;
    return 0;
}

// Values are stored by position without their parameter names, so they fit only a slot with the
// same parameter order.
std::vector<FxSnapshotEntry> fx_chain_snapshot(std::span<const FxSlot> slots) {
    std::vector<FxSnapshotEntry> out;
    for (const FxSlot& s : slots) {
        FxSnapshotEntry e{s.name, {}, s.bypass, s.wet};
        for (const OwnedParam& p : s.params) e.values.push_back(p.value);
        out.push_back(std::move(e));
    }
    return out;
}

AutomationShapeRecord automation_shape_record(std::string_view shape, double period, float a, float b) {
    AutomationShapeRecord r;
    r.shape = std::string(shape);
    if (!std::isfinite(period)) {
        r.period = 1.0;
    } else {
        // Clamping first keeps the logarithm's input positive: zero and negative periods become
        // 0.25, and 100 becomes 32.
        const double p = std::clamp(period, 0.25, 32.0);
        double best = 0.25, err = INFINITY;
        for (double c : {0.25, 0.5, 1.0, 2.0, 4.0, 8.0, 16.0, 32.0}) {
            // Distance is measured by ratio: a period of 3 is nearer to 4 (0.288) than to 2
            // (0.405), although both are 1 away.
            const double e = std::abs(std::log(p / c));
            if (e < err) {
                err = e;
                best = c;
            }
        }
        r.period = best;
    }
    // A NaN bound takes the other's value, so NaN and 0.5 end as 0.5 to 0.54 after the widening
    // below. If both are NaN, the range becomes 0 to 1.
    const float x = std::isnan(a) ? b : a, y = std::isnan(b) ? a : b;
    float lo = std::clamp(std::min(x, y), 0.0f, 1.0f), hi = std::clamp(std::max(x, y), 0.0f, 1.0f);
    if (std::isnan(lo)) lo = 0.0f;
    if (std::isnan(hi)) hi = 1.0f;
    // Widens upwards first and moves the low bound only at the top: 0.98 to 1 becomes 0.96 to 1.
    // hi must be set before lo changes, as it is computed from the old lo.
    if (hi - lo < 0.04f) {
        hi = std::min(lo + 0.04f, 1.0f);
        if (lo + 0.04f > 1.0f) lo = 0.96f;
    }
    r.lo = lo;
    r.hi = hi;
    r.phase = 0.0f;
    r.level = hi;
    return r;
}

// The start a alone picks the side. A request starting before the boundary is cut there and never
// continues into the mapped spans.
std::optional<SegmentSpan> segment_map_query(const SegmentMap& map, std::uint32_t a, std::uint32_t b) {
    const std::uint32_t c = map.boundary;
    if (a < c) {
        const std::uint32_t limit = std::min(c, b);
        // A direct span starting at a answers with its own end if that reaches the requested end
        // or falls one short. With span 100..400 and boundary 1000, asking 100..300 or 100..401
        // returns 100..400, while 100..402 returns the request itself. The 64-bit sum keeps the +
        // 1 from wrapping.
        for (const auto& d : map.direct)
            if (d[0] == a && static_cast<std::uint64_t>(d[1]) + 1 >= limit)
                return SegmentSpan{a, std::min(c, d[1]), false};
        if (a < limit) return SegmentSpan{a, limit, false};
        return std::nullopt;
    }
    // The first mapped span containing a decides, even when it yields nothing, so earlier
    // placements win over overlapping later ones.
    for (const auto& m : map.mapped) {
        if (!(m[0] <= a && a < m[1])) continue;
        // Offsets from the output start are taken back from the source end. For output 500..600
        // over source 100..200, asking 520..550 gives e = 50 and back = 20, so the source span is
        // 150..180. The comparisons guard each unsigned subtraction against wrapping.
        const std::uint32_t e = std::min(m[1], b) > m[0] ? std::min(m[1], b) - m[0] : 0;
        const std::uint32_t start = std::max(m[2], m[3] > e ? m[3] - e : 0u);
        const std::uint32_t back = a - m[0];
        const std::uint32_t end = m[3] > back ? m[3] - back : 0u;
        // Fails when the output runs longer than its source and the request lies beyond what the
        // source can fill.
        if (start < end) return SegmentSpan{start, end, true};
        return std::nullopt;
    }
    return std::nullopt;
}

// The map is a copy, so call this again after changing the segments, placements or sample count.
// An odd count rounds the boundary down.
void clip_segment_map(ClipSegments& clip) {
    SegmentMap map;
    map.direct = clip.segments;
    for (const ClipSegmentPlacement& p : clip.placements) {
        if (p.segment >= clip.segments.size()) continue;
        const auto& src = clip.segments[p.segment];
        map.mapped.push_back({p.span[0], p.span[1], src[0], src[1]});
    }
    map.boundary = clip.samples / 2;
    clip.map = std::move(map);
}

// With nothing mapped, a query starting at or after the boundary finds no span.
SegmentMap segment_map_of_spans(std::span<const std::array<std::uint32_t, 2>> spans, std::uint32_t boundary) {
    SegmentMap map;
    map.direct.assign(spans.begin(), spans.end());
    map.boundary = boundary;
    return map;
}

}  // namespace tovu::daw
