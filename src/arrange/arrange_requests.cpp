/*
 * Turns a request in plain words into edits of a project and a sentence of reply.
 * run_arrangement_request splits the sentence into words, looks up the selected clip's span and
 * picks a handler by intent; the handler finds its section, mostly through find_named_section,
 * calls an editing function and words the outcome. Positions and lengths are in beats, four to a
 * bar, while bars in sentences count from 1. Editing functions that can refuse hand back a text,
 * which becomes the reply.
 */
#include "arrange/arrange_requests.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <limits>

#include "arrange/bend_curves.h"
#include "arrange/loop_bake.h"
#include "arrange/part_moves.h"
#include "arrange/section_edits.h"
#include "arrange/span_edit.h"
#include "arrange/track_reading.h"
#include "arrange/word_layers.h"
#include "assist/sound_words.h"
#include "assist/word_match.h"
#include "compose/note_gestures.h"
#include "daw/util/workstation_text.h"
#include "platform/number_cast.h"
#include "songan/request_phrases.h"

namespace tovu::arrange {

namespace {

using Words = std::vector<std::string>;
using songan::label_matches_kind;
using songan::number_with_unit;
using songan::parse_bar_span;
using songan::words_contain_any;

constexpr std::string_view kNameSection =
    "Name a section that is tagged on the ruler (the second verse, the chorus, bars 9 to 16) or select its clip.";

std::string dec(double v) { return assist::shortest_decimal(v); }
// Spans exclude their end, so only the start gets the + 1: beats 32 to 64 read as bars 9 to 16 (32
// / 4 + 1 and 64 / 4).
std::string start_bar(double p) { return dec(std::trunc(p / 4) + 1); }
std::string end_bar(double q) { return dec(std::trunc(q / 4)); }
// For spans that may end inside a bar: an end at beat 62 gives 15.5 and so bar 16, where end_bar
// would say 15.
std::string ceil_end_bar(double q) { return dec(std::ceil(q / 4)); }
std::string bars_of(double len) { return dec(len / 4); }
std::string rounded(double v) { return dec(std::round(v)); }

// The index is signed so that callers can look one or two words back from the start of the
// sentence; a negative index simply finds no ordinal.
std::optional<int> ordinal_at(const Words& w, std::int64_t i) {
    if (i < 0) return std::nullopt;
    const auto [is, n] = daw::ordinal_word(w, static_cast<std::size_t>(i));
    if (!is) return std::nullopt;
    return n;
}

// Ordinals count from 1 and -1 means the last. Without an ordinal the first candidate is taken;
// one beyond the list, such as 3 with two verses, gives nullopt instead of the nearest section.
// The result holds copies, so it outlives `cands`.
std::optional<NamedSection> pick(const std::vector<RulerSection>& cands, std::optional<int> ord) {
    if (cands.empty()) return std::nullopt;
    const RulerSection* s = &cands.front();
    if (ord) {
        if (*ord == -1)
            s = &cands.back();
        else if (*ord >= 1 && static_cast<std::size_t>(*ord) <= cands.size())
            s = &cands[static_cast<std::size_t>(*ord - 1)];
        else if (*ord >= 1)
            return std::nullopt;
    }
    return NamedSection{s->name, s->start, s->end};
}

}  // namespace

// Tries four sources in order: a bar span, a section word, the kind in `kind_hint`, then the
// selection. The first that applies decides. A section word or hint whose kind is tagged nowhere
// ends the search with nullopt, so a request for a missing chorus doesn't fall on the selected
// clip.
std::optional<NamedSection> find_named_section(const daw::Project& p, std::string_view text, double sel_start,
                                               double sel_end, std::optional<std::string_view> kind_hint) {
    const Words w = request_words(text);
    // An empty or backward span doesn't count, and the search goes on with the words.
    if (const auto span = parse_bar_span(w); span && span->second > span->first)
        return NamedSection{"bars", span->first, span->second};
    const std::vector<RulerSection> ruler = ruler_sections(p);
    const auto candidates = [&](std::string_view kind) {
        std::vector<RulerSection> c;
        for (const RulerSection& r : ruler)
            if (label_matches_kind(kind, r.name)) c.push_back(r);
        return c;
    };
    // Runs from the last word back, so with several section words the last one decides; the loop
    // never goes past it to an earlier one.
    for (std::size_t k = w.size(); k-- > 0;) {
        const auto kind = songan::section_kind_of_word(w[k]);
        if (!kind) continue;
        const auto c = candidates(*kind);
        if (c.empty()) return std::nullopt;
        const auto ki = static_cast<std::int64_t>(k);
        // The word just before the section word is asked first, then the one before that, then the
        // one after, so "second long verse" still finds its ordinal.
        std::optional<int> ord = ordinal_at(w, ki - 1);
        if (!ord) ord = ordinal_at(w, ki - 2);
        if (!ord) ord = ordinal_at(w, ki + 1);
        return pick(c, ord);
    }
    // Serves a text that leaves the section word out: in "swap the first verse and the second" the
    // right side is only "the second", and the hint "verse" from the left side completes it. With
    // no section word to look around, the first ordinal anywhere in the text counts.
    if (kind_hint) {
        if (const auto kind = songan::section_kind_of_word(*kind_hint)) {
            const auto c = candidates(*kind);
            if (c.empty()) return std::nullopt;
            std::optional<int> ord;
            for (std::size_t i = 0; i < w.size() && !ord; ++i) ord = ordinal_at(w, static_cast<std::int64_t>(i));
            return pick(c, ord);
        }
    }
    // The selection needs both a word that points to it and a span that isn't empty; the 0 and 0
    // of a request without a selected clip fails the second test.
    if (words_contain_any(w, {"selection", "selected", "this", "clip", "here"}) && sel_start < sel_end)
        return NamedSection{"selection", sel_start, sel_end};
    return std::nullopt;
}

namespace {

// What the handlers share for one request. `p` and `r` are references and must outlive it. Equal
// `sel_a` and `sel_b` mean that no clip is selected. named() searches the project afresh at each
// call, so handlers ask for the section before they edit.
struct Ctx {
    daw::Project& p;
    const ArrangementRequest& r;
    Words w;
    double sel_a = 0, sel_b = 0;
    std::optional<NamedSection> named() const { return find_named_section(p, r.sentence, sel_a, sel_b); }
};

RequestAnswer say(std::string text, bool changed = false) { return {changed, std::move(text)}; }
RequestAnswer name_section() { return say(std::string(kNameSection)); }

RequestAnswer remove_section(Ctx& c) {
    const auto s = c.named();
    if (!s) return name_section();
    remove_section_span(c.p, s->start, s->end);
    // `s` has its own label and bounds, so they can still be read after the section has left the
    // project.
    return say("Removed the " + s->label + " (" + bars_of(s->end - s->start) + " bars) and closed the gap.", true);
}

RequestAnswer repeat_section(Ctx& c) {
    const auto s = c.named();
    if (!s) return name_section();
    // "twice" wins over a number in the sentence; with neither, the count is 1.
    std::uint64_t n = 1;
    if (words_contain_any(c.w, {"twice"}))
        n = 2;
    else if (const auto x = number_with_unit(c.w, {"times", "x", "more"}))
        n = platform::saturate_u64(*x);
    const auto r = repeat_section_span(c.p, s->start, s->end, n);
    if (const auto* e = std::get_if<std::string>(&r)) return say(*e);
    return say("Repeated the " + s->label + " (" + bars_of(s->end - s->start) + " bars) " + std::to_string(n) +
                   " time(s); everything after it moved down, automation and tags with it.",
               true);
}

RequestAnswer resize_section(Ctx& c) {
    const auto s = c.named();
    if (!s) return name_section();
    const auto n = number_with_unit(c.w, {"bars", "bar"});
    if (!n) return say("Say how many bars: extend the intro by 4 bars, shorten the verse to 8 bars.");
    // Without "by" the number is the new length; with it, a change to the old one. For a section
    // of 32 beats, "to 4 bars" gives 16, "extend by 4 bars" 48 and "shorten by 4 bars" 16.
    double len = 4 * *n;
    if (words_contain_any(c.w, {"by"})) {
        const bool shorter = words_contain_any(c.w, {"shorten", "shorter", "trim", "cut", "reduce"});
        len = (s->end - s->start) + (shorter ? -4 * *n : 4 * *n);
    }
    const auto r = resize_section_span(c.p, s->start, s->end, len);
    if (const auto* e = std::get_if<std::string>(&r)) return say(*e);
    return say("The " + s->label + " is now " + rounded(len / 4) + " bars (ends at bar " +
                   dec(std::round(std::get<double>(r) / 4) + 1) + "); the material loops to fill, or the tail is cut.",
               true);
}

// Gives the kind of the first section word in the left half of a request, for use as the right
// half's hint. Punctuation is stripped from both ends of a word, so "(verse," is looked up as
// "verse". The kind must not point into the word it was read from, because `l` is gone once this
// returns.
std::optional<std::string_view> hint_of(std::string_view left) {
    const std::string l = assist::lower(left);
    std::size_t i = 0;
    while (i < l.size()) {
        while (i < l.size() && std::isspace(static_cast<unsigned char>(l[i]))) ++i;
        std::size_t j = i;
        while (j < l.size() && !std::isspace(static_cast<unsigned char>(l[j]))) ++j;
        std::string_view word = std::string_view(l).substr(i, j - i);
        const auto alnum = [](char ch) { return std::isalnum(static_cast<unsigned char>(ch)) != 0; };
        while (!word.empty() && !alnum(word.front())) word.remove_prefix(1);
        while (!word.empty() && !alnum(word.back())) word.remove_suffix(1);
        if (!word.empty())
            if (const auto k = songan::section_kind_of_word(word)) return k;
        i = j;
    }
    return std::nullopt;
}

// Cuts the sentence in two at a joining word and looks for a section in each half. Both are found
// before anything is edited, so their positions belong to the same state of the project.
RequestAnswer move_or_swap(Ctx& c) {
    std::string low = c.r.sentence;
    // Only A to Z change, byte for byte, so a position in `low` is the same position in the
    // original sentence, which is cut below.
    for (char& ch : low)
        if (ch >= 'A' && ch <= 'Z') ch = static_cast<char>(ch - 'A' + 'a');
    std::string sep;
    // " before " and " after " are looked for first because they give the direction of a move,
    // even when " and " or " to " comes earlier in the sentence.
    if (low.find(" before ") != std::string::npos)
        sep = " before ";
    else if (low.find(" after ") != std::string::npos)
        sep = " after ";
    else {
        // Keeps the joining word that comes earliest. npos is the largest size_t, so a word that
        // isn't found never passes k < best.
        std::size_t best = std::string::npos;
        for (std::string_view cand : {" with ", " and ", " <-> ", " to "}) {
            const std::size_t k = low.find(cand);
            if (k < best) {
                best = k;
                sep = std::string(cand);
            }
        }
    }
    if (sep.empty()) return say("Say which two sections: swap the verse and the chorus, move the chorus before the verse.");
    const std::size_t cut = low.find(sep);
    const std::string left = c.r.sentence.substr(0, cut);
    const std::string right = c.r.sentence.substr(cut + sep.size());
    const auto a = find_named_section(c.p, left, c.sel_a, c.sel_b);
    if (!a) return name_section();
    const auto b = find_named_section(c.p, right, c.sel_a, c.sel_b, hint_of(left));
    if (!b) return name_section();
    // "and" and "with" name two equal sides, so they swap even under the intent to move; the swap
    // intent does so with any joining word. What is left moves the first section to the start of
    // the second, or to its end for " after ".
    if (c.r.intent == "swap_sections" || sep == " and " || sep == " with ") {
        if (const auto e = swap_section_spans(c.p, a->start, a->end, b->start, b->end)) return say(*e);
        return say("Swapped the " + a->label + " and the " + b->label + ".", true);
    }
    const double dest = sep == " after " ? b->end : b->start;
    if (const auto e = move_section_span(c.p, a->start, a->end, dest)) return say(*e);
    return say("Moved the " + a->label + " " + (sep == " after " ? "after" : "before") + " the " + b->label + ".", true);
}

// The build goes in front of a section: the one named, else the first drop or chorus, else the
// second section on the ruler.
RequestAnswer add_build(Ctx& c) {
    const double bars = number_with_unit(c.w, {"bar", "bars"}).value_or(8);
    std::optional<NamedSection> target = c.named();
    if (!target) {
        const auto ruler = ruler_sections(c.p);
        for (const RulerSection& r : ruler)
            if (r.start >= 4 && (label_matches_kind("drop", r.name) || label_matches_kind("chorus", r.name))) {
                target = NamedSection{r.name, r.start, r.end};
                break;
            }
        if (!target && ruler.size() >= 2) target = NamedSection{ruler[1].name, ruler[1].start, ruler[1].end};
    }
    if (!target) return name_section();
    const auto r = insert_build(c.p, target->start, bars);
    if (const auto* e = std::get_if<std::string>(&r)) return say(*e);
    const auto [s, e] = std::get<std::pair<double, double>>(r);
    return say("Inserted a " + rounded((e - s) / 4) + "-bar build before the " + target->label + ": bars " +
                   start_bar(s) + "-" + end_bar(e) +
                   ", the material thinned (bass and kicks out for the first half), a snare roll, rising velocities "
                   "and filters.",
               true);
}

// Turns a named span into a breakdown or, when the request names no place, makes room for one at
// the first drop or chorus.
RequestAnswer add_breakdown(Ctx& c) {
    bool placed = parse_bar_span(c.w).has_value() || words_contain_any(c.w, {"selected", "this"});
    // "drop", "build" and "breakdown" don't count as a place: the request itself says "breakdown",
    // and the others tend to name its neighbours. Any other section word does.
    for (const std::string& x : c.w)
        if (const auto k = songan::section_kind_of_word(x); k && *k != "drop" && *k != "build" && *k != "breakdown")
            placed = true;
    std::optional<NamedSection> span = placed ? c.named() : std::nullopt;
    if (!span) {
        std::optional<RulerSection> drop;
        for (const RulerSection& r : ruler_sections(c.p))
            if (r.start >= 4 && (label_matches_kind("drop", r.name) || label_matches_kind("chorus", r.name))) {
                drop = r;
                break;
            }
        if (!drop) return name_section();
        // Takes up to eight bars that lead to the drop. A drop at beat 48 gives the source 16 to
        // 48 and a breakdown from 48 to 80; one at beat 16 has only 0 to 16 before it, so the
        // breakdown runs from 16 to 32.
        const double s = drop->start, len = std::min(s, 32.0);
        fill_span_by_repeat(c.p, std::max(s - 32, 0.0), s, s, len, false);
        span = NamedSection{"breakdown", s, s + len};
    }
    const auto r = make_breakdown(c.p, span->start, span->end);
    if (const auto* e = std::get_if<std::string>(&r)) return say(*e);
    const auto& names = std::get<std::vector<std::string>>(r);
    std::vector<std::string> out_names;
    for (const std::string& n : names)
        if (n != "(no pad track to carry it)") out_names.push_back(n);
    std::string what = "nothing to take out";
    if (!out_names.empty()) {
        what = "out: ";
        for (std::size_t i = 0; i < out_names.size(); ++i) what += (i ? ", " : "") + out_names[i];
    }
    return say("Breakdown at bars " + start_bar(span->start) + "-" + end_bar(span->end) + ": " + what + ".", true);
}

// Settles where the tempo starts and ends, then the new tempo, and only then edits. A place or
// tempo that can't be read leaves the project alone.
RequestAnswer section_tempo(Ctx& c) {
    std::optional<double> bar_start, beat_start;
    for (std::size_t i = 0; i + 1 < c.w.size(); ++i)
        if (c.w[i] == "bar" || c.w[i] == "bars") {
            double v = 0;
            // Bars count from 1 and beats from 0: bar 17 becomes (17 - 1) * 4 = 64, and bar 0 is
            // held at 0.
            if (assist::read_decimal(c.w[i + 1], v)) bar_start = std::max(v - 1, 0.0) * 4;
            break;
        }
    for (std::size_t i = 0; i + 1 < c.w.size(); ++i)
        if (c.w[i] == "beat") {
            double v = 0;
            if (assist::read_decimal(c.w[i + 1], v)) beat_start = v;
            break;
        }
    // An end before the start stands for an open end: "from bar 17" has no return to the old
    // tempo, while a named section sets both bounds.
    double a = 0, b = -1;
    if (words_contain_any(c.w, {"from"}) && (bar_start || beat_start)) {
        a = bar_start ? *bar_start : *beat_start;
    } else if (const auto s = c.named()) {
        a = s->start;
        b = s->end;
    } else {
        return say("Say where: set the bridge to 90 bpm, from bar 17 go to 150 bpm.");
    }
    // Read before the edit, since percentages, "half" and "double" build on it and the reply names
    // it as the tempo to return to.
    const double old = tempo_at(c.p, a);
    double bpm = 0;
    const auto n = number_with_unit(c.w, {"bpm"});
    std::optional<double> pct = number_with_unit(c.w, {"%", "percent"});
    // Catches a number written together with its sign, such as "10%". The search stops at the
    // first such word, readable or not.
    if (!pct)
        for (const std::string& x : c.w)
            if (x.ends_with("%")) {
                std::string_view v = x;
                while (v.ends_with("%")) v.remove_suffix(1);
                double d = 0;
                if (assist::read_decimal(v, d)) pct = d;
                break;
            }
    // A plain tempo counts only from 20 to 400; outside that range the other forms get their turn.
    // From 120 bpm, "10% slower" gives 120 * 0.9 = 108, and 10% without a word for slower gives
    // 132.
    if (n && *n >= 20 && *n <= 400)
        bpm = *n;
    else if (pct)
        bpm = words_contain_any(c.w, {"slower", "slow", "down", "decrease"}) ? old * (1 - *pct / 100)
                                                                           : old * (1 + *pct / 100);
    else if (words_contain_any(c.w, {"half"}))
        bpm = old * 0.5;
    else if (words_contain_any(c.w, {"double", "twice"}))
        bpm = old * 2;
    else
        return say("Say the tempo: 90 bpm, or 10% slower.");
    set_section_tempo(c.p, a, b, bpm);
    std::string tail;
    if (b > a) tail = " to bar " + end_bar(b) + ", then back to " + rounded(old) + " bpm";
    return say("Tempo " + rounded(bpm) + " bpm from bar " + start_bar(a) + tail + ".", true);
}

RequestAnswer part(Ctx& c) {
    const auto t = find_named_part(c.p, c.r.sentence, c.r.part_track);
    if (!t) return say("Which part? Name it (the bass, the drums, the lead) or select its track.");
    const auto s = c.named();
    if (!s) return name_section();
    // 0 takes the part out, 1 brings it back and 2 leaves it alone in the section. Words for alone
    // win over the rest, "out" overrules words such as "bring", and a sentence with none of them
    // takes the part out.
    std::uint8_t mode = 0;
    if (words_contain_any(c.w, {"solo", "only", "alone"}))
        mode = 2;
    else if (words_contain_any(c.w, {"back", "unmute", "restore", "bring", "return"}) && !words_contain_any(c.w, {"out"}))
        mode = 1;
    const auto r = set_part_presence(c.p, *t, s->start, s->end, mode);
    if (const auto* e = std::get_if<std::string>(&r)) return say(*e);
    const std::string& name = c.p.tracks[*t].name;
    if (mode == 0) return say("Took " + name + " out of the " + s->label + " (a volume lane; delete it to undo, or Ctrl+Z).", true);
    if (mode == 1) return say(name + " is back in the " + s->label + ".", true);
    return say(name + " stands alone in the " + s->label + ": the other parts are ducked.", true);
}

// A section is optional here: without one the automation covers the project from beat 0 to the end
// of its content.
RequestAnswer shape(Ctx& c) {
    const auto t = find_named_part(c.p, c.r.sentence, c.r.part_track);
    if (!t) return say("Select a track first (click its name).");
    const auto s = c.named();
    const double a = s ? s->start : 0, b = s ? s->end : project_content_end(c.p);
    const auto drawn = draw_automation_from_words(c.p.tracks[*t], c.r.sentence, a, b);
    const std::string& name = c.p.tracks[*t].name;
    if (drawn.empty())
        return say("Nothing to draw on " + name +
                   " from that (try: filter sweep up over the build, volume swell, pump, fade out, open the filter in "
                   "the drop).");
    std::string joined;
    for (const std::string& d : drawn) joined += (joined.empty() ? "" : ", ") + d;
    return say(name + ", bars " + start_bar(a) + "-" + ceil_end_bar(b) + ": " + joined + ".", true);
}

// Every word not listed gets the last label, so a new gesture needs its own line here.
std::string gesture_label(std::string_view word) {
    if (word == "scoop") return "scoops into the chords";
    if (word == "slide") return "slides into the next notes";
    if (word == "fall") return "falls at the phrase ends";
    if (word == "dive") return "dives";
    return "pitch risers";
}

// Gestures the notes of one clip between `from` and `to` beats from its
// start; only the bends of the notes that took a gesture are written back.
std::size_t gesture_clip(daw::Clip& clip, std::string_view word, double from, double to, float depth) {
    std::vector<compose::GestureNote> notes;
    notes.reserve(clip.notes.size());
    for (const daw::Note& n : clip.notes) {
        notes.push_back({n.start, n.len, n.key, curve_of_points(n.bend)});
    }
    const std::size_t changed = compose::apply_gestures(notes, word, from, to, depth);
    if (changed == 0) return 0;
    // Matches by index, so apply_gestures must keep the number and order of the notes. A note that
    // already had a bend keeps it; only an empty bend that now has points is filled.
    for (std::size_t i = 0; i < notes.size(); ++i) {
        if (!clip.notes[i].bend.empty() || notes[i].bend.empty()) continue;
        clip.notes[i].bend = points_of_curve(notes[i].bend);
    }
    return changed;
}

RequestAnswer gesture(Ctx& c) {
    const auto word = assist::parse_gesture_request(c.r.sentence);
    if (!word) return say("Name the pitch gesture: scoop, slide / glide, fall, dive or pitch riser.");
    // A selected track comes before the request's part track as the choice for a sentence that
    // names no part.
    const std::int64_t fallback = c.r.selected_track >= 0 ? c.r.selected_track : c.r.part_track;
    const auto t = find_named_part(c.p, c.r.sentence, fallback);
    if (!t) return say("Select a track first (click its name).");
    const auto s = c.named();
    // Without a section the end is the largest double, which the min below cuts to each clip's own
    // length.
    const double a = s ? s->start : 0, b = s ? s->end : std::numeric_limits<double>::max();
    const auto amount = static_cast<float>(number_with_unit(c.w, {"semitones", "semitone", "st"}).value_or(0));
    daw::Track& track = c.p.tracks[*t];
    std::size_t total = 0;
    for (daw::Clip& clip : track.clips) {
        // Clips that only touch the span are left out: one from beat 0 to 16 has no share in a
        // section that starts at 16.
        if (!(clip.start < b && clip.start + clip.len > a)) continue;
        // Baked before the clip's notes and length are read, so the gestures work on the clip as
        // baking leaves it.
        bake_clip_loop(clip);
        if (clip.is_audio()) continue;
        // Turns project beats into beats from the clip's start. For a section from 32 to 64 and a
        // clip at 24 that is 16 long, the range is 8 to 16.
        total += gesture_clip(clip, *word, std::max(a - clip.start, 0.0), std::min(b - clip.start, clip.len), amount);
    }
    const std::string label = gesture_label(*word);
    if (total == 0)
        return say("No notes of " + track.name + " fit " + label +
                   " there (scoops need chord entries or long notes, slides a legato line).");
    return say(track.name + ": " + label + " on " + std::to_string(total) +
                   " notes (piano roll: Pitch lane to edit, right-click a note to clear).",
               true);
}

// Half-time is what a sentence without a word for double gets. Without a section the whole content
// is changed.
RequestAnswer drum_feel(Ctx& c) {
    const auto s = c.named();
    const double a = s ? s->start : 0, b = s ? s->end : project_content_end(c.p);
    const bool dbl = words_contain_any(c.w, {"double-time", "doubletime", "double"});
    const std::uint64_t n = set_drum_feel(c.p, a, b, dbl);
    return say(std::string(dbl ? "Double-time" : "Half-time") + " drums at bars " + start_bar(a) + "-" +
                   ceil_end_bar(b) + ": " + std::to_string(n) + " notes changed.",
               true);
}

}  // namespace

// The intent picks the handler by exact match, and an unknown one gets a reply without touching
// the project. A negative index means nothing is selected; that, or an index past the end, leaves
// the selection empty at 0 and 0.
RequestAnswer run_arrangement_request(daw::Project& p, const ArrangementRequest& r) {
    Ctx c{p, r, request_words(r.sentence)};
    if (r.selected_track >= 0 && r.selected_clip >= 0 && static_cast<std::uint64_t>(r.selected_track) < p.tracks.size()) {
        const auto& clips = p.tracks[static_cast<std::size_t>(r.selected_track)].clips;
        if (static_cast<std::uint64_t>(r.selected_clip) < clips.size()) {
            const daw::Clip& sel = clips[static_cast<std::size_t>(r.selected_clip)];
            c.sel_a = sel.start;
            c.sel_b = sel.start + sel.len;
        }
    }
    const std::string& i = r.intent;
    if (i == "remove_section") return remove_section(c);
    if (i == "repeat_section") return repeat_section(c);
    if (i == "resize_section") return resize_section(c);
    if (i == "move_section" || i == "swap_sections") return move_or_swap(c);
    if (i == "add_build") return add_build(c);
    if (i == "add_breakdown") return add_breakdown(c);
    if (i == "section_tempo") return section_tempo(c);
    if (i == "part") return part(c);
    if (i == "shape") return shape(c);
    if (i == "gesture") return gesture(c);
    if (i == "drum_feel") return drum_feel(c);
    return say("I do not know how to " + i + " yet.");
}

}  // namespace tovu::arrange
