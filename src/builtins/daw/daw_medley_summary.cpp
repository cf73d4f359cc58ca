// The medley build's answer line, and reading a hidden text back from the
// clip names of a medley.
#include <algorithm>
#include <cmath>
#include <cstdio>

#include "builtins/daw/daw_args.h"
#include "builtins/daw/daw_medley_steps.h"
#include "builtins/daw/daw_state.h"
#include "daw/chops/chop_inserts.h"
#include "medley/key_moves.h"
#include "medley/name_lists.h"
#include "medley/phrase_order.h"
#include "music/keys.h"
#include "runtime/text_util.h"
#include "text/text_case.h"

namespace tovu::runtime {

namespace {

// Rounds to a whole number for display, so a tempo of 127.6 reads "128". The result is text only;
// the value in the build keeps its fraction. snprintf ends the text within the 64 bytes however
// large the number is.
std::string whole_text(double v) {
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.0f", v);
    return buf;
}

// The separator goes in only once the output holds some text, so leading empty strings vanish
// without a trace, while an empty string further on still gets its separator: {"", "a", "", "b"}
// with ", " gives "a, , b".
std::string medley_joined(const std::vector<std::string>& v, std::string_view sep) {
    std::string out;
    for (const std::string& s : v) {
        if (!out.empty()) out += sep;
        out += s;
    }
    return out;
}

// How far the chops were moved, whichever way: the same median the chop
// command reports.
double tuned_median(const std::vector<double>& cents) {
    return daw::chops::tune_median_value(std::vector<float>(cents.begin(), cents.end()));
}

}  // namespace

// Only reads the build, so it has to run after the steps that fill the counters, tracks and notes
// it reports. The answer grows clause by clause: most clauses bring their own leading "; " and are
// left out when they have nothing to tell, so a new clause should do the same.
std::string medley_summary(const MedleyBuild& b) {
    const auto& secs = b.plan.sections;
    // Four timeline units make a bar: a timeline running from 32 to 96 is 64 long and reads as 16
    // bars. The empty check comes first because back() on an empty vector is undefined.
    const double bars =
        b.timeline.empty() ? 0.0 : std::round((b.timeline.back().end - b.timeline_start) / 4.0);
    // Only neighbouring repeats are merged, so the list shows the path through the keys and not
    // the set of them: sections in C, C, G, C read "C > G > C".
    std::vector<std::string> keys;
    for (const medley::MedleySection& s : secs) {
        std::string k = medley::spelled_key_name(s.tonic, s.minor);
        if (keys.empty() || keys.back() != k) keys.push_back(std::move(k));
    }
    // Counts the parts of the plan, whether or not their instrument track could be made. A part is
    // borrowed when its phrase comes from another source than the phrase its section is built on.
    std::size_t clips = 0, borrowed = 0;
    for (const medley::MedleySection& s : secs)
        for (const medley::MedleyPart& p : s.parts) {
            ++clips;
            if (b.phrases[p.phrase].source != b.phrases[s.phrase].source) ++borrowed;
        }
    // An instance whose track could not be added is still in the list with an empty track, so the
    // size of the list would count too many. The test asks whether the optional holds a value, so
    // track 0 counts.
    std::size_t instruments = 0;
    for (const PartInstance& in : b.instances) instruments += in.track ? 1 : 0;

    std::string out = std::string(b.layering > 0.05 ? "Mashup" : "Medley") + ": " + std::to_string(secs.size()) +
                      " phrases from " + std::to_string(b.files) + " files (" + std::to_string(b.phrases.size()) +
                      " in all) at " + whole_text(b.tempo) + " bpm, " + whole_text(bars) + " bars; story: " +
                      b.plan.arc + "; keys: " + medley_joined(keys, " > ") + "; " + std::to_string(clips) + " clips (" +
                      std::to_string(borrowed) + " layered from other files) on " + std::to_string(instruments) +
                      " instruments; " + std::to_string(b.transition_marks.size()) + " loop rolls";

    // One clause at most comes out of this chain. The last branch speaks up only when chops were
    // wanted and there are no a cappellas either, since those get a clause of their own below.
    if (b.has_vocal_source) {
        out += "; vocal chops: " + std::to_string(b.vocal_chop_count) + " chops at the transients of " +
               b.vocal_source_name + " (" + std::to_string(b.vocal_pitched) + " pitched)";
        if (b.breaks_track) out += ", with breaks";
    } else if (b.breaks_track) {
        out += "; breaks";
    } else if (b.chops_mode != 0 && b.acapella_count == 0) {
        out += "; no vocal chops (no usable vocal found)";
    }

    if (b.acapella_count > 0) {
        // Indexed by section mode: 0, 1, and 2 or more, which the min below folds onto the last
        // word. A section with no stored mode counts as 0, "chops".
        static constexpr const char* kModeWords[] = {"chops", "vocal", "vocal + chops"};
        std::vector<std::string> lines;
        for (std::size_t k = 0; k < b.timeline.size(); ++k) {
            const std::uint8_t mode = k < b.vocal_modes.size() ? b.vocal_modes[k] : 0;
            std::string line = (k < b.labels.size() ? b.labels[k] : std::string()) + " " + kModeWords[std::min<int>(mode, 2)];
            // The singer is named only where it tells something: with at least two leads, and in a
            // section whose mode is not 0, as a chops section has no vocal line to name.
            if (b.lead_count >= 2 && mode != 0 && k < b.section_vocal_names.size())
                line += " (" + b.section_vocal_names[k] + ")";
            lines.push_back(std::move(line));
        }
        std::string tuning;
        // Moved and unmoved notes together are the whole of the tuned notes. At zero the clause is
        // dropped, and with it the count of notes left out, which is reported only as an addition
        // to it.
        const std::size_t all = b.chops_moved + b.chops_unmoved;
        if (all > 0) {
            tuning = "; chops tuned to the chords: " + std::to_string(b.chops_moved) + " of " + std::to_string(all) +
                     " notes moved (median " + whole_text(tuned_median(b.tune_offsets)) + " cents)";
            if (b.chops_removed > 0)
                tuning += ", " + std::to_string(b.chops_removed) + " left out to answer the vocal between its lines";
        }
        out += "; acapellas: " + medley_joined(b.acapella_lines, ", ") + "; vocal plan" +
               (b.replace ? " (the chops replace the vocal, its level back up on the downbeat they end)" : "") + ": " +
               medley_joined(lines, " > ") + tuning;
        if (!b.vocal_line_notes.empty()) out += "; stressed lines: " + medley_joined(b.vocal_line_notes, "; ");
        else if (b.stress > 0.0) out += "; no line stressed";
    }
    if (b.chop_kit_slices > 0)
        out += "; chops on Tovu Slicer: " + std::to_string(b.chop_kit_slices) +
               " slices, a key each, tuned at every beat they play";
    if (!b.skipped_notes.empty()) out += "; " + medley_joined(b.skipped_notes, ", ");
    // This text, like the mix summary, the shout and the expression piece below, is appended
    // without a separator, so any punctuation in front of it must already be part of the stored
    // string.
    out += b.feel_piece;
    if (!b.plan.notes.empty()) out += "; arrangement: " + medley::count_names(b.plan.notes);
    out += b.mix_summary;
    if (!b.recipe_lines.empty()) out += "; sound recipes: " + medley_joined(b.recipe_lines, ", ");
    // The four counts are added up first and the sum is compared with zero, so a single crash is
    // enough to print the clause with its other counts at 0.
    if (medley::medley_switch(b.options, "flow", true) &&
        b.fills + b.accents + b.build_rolls + b.sweep_windows.size() > 0)
        out += "; flow: " + std::to_string(b.fills) + " fill(s), " + std::to_string(b.accents) + " crash(es), " +
               std::to_string(b.build_rolls) + " build roll(s), " + std::to_string(b.sweep_windows.size()) +
               " noise sweep(s)";
    if (!b.cinema_events.empty()) {
        std::vector<std::string> parts;
        // Fixes the order in which the kinds are listed, whatever order the cues were planned in.
        // The words must equal the cue names exactly, as a cue with a name outside this list is
        // not counted.
        static constexpr std::string_view kOrder[] = {"impact", "sub drop", "downlifter", "swell",
                                                      "whoosh", "ambience", "braam"};
        for (std::string_view kind : kOrder) {
            const auto n = std::count_if(b.cinema_events.begin(), b.cinema_events.end(),
                                         [&](const medley::CinemaCue& c) { return c.name == kind; });
            if (n > 0) parts.push_back(std::to_string(n) + " " + std::string(kind));
        }
        out += "; cinema fx: " + medley_joined(parts, ", ");
    }
    out += b.hype_shout;
    if (!b.edit_codes.empty()) out += "; edits: " + b.edit_codes;
    out += b.expression_piece;
    // Written even without an order text, in which case nothing follows the colon.
    out += "; order: " + b.order_text.value_or("");
    // The length is counted in characters and not in bytes: "é" takes two bytes in UTF-8 but
    // counts as one.
    if (b.order_method == 2 && !b.cipher_text.empty())
        out += ", the order spells a " + std::to_string(runtime::utf8_count(b.cipher_text)) +
               "-character message (decode with the same folder and passphrase)";
    return out;
}

// Answers with four values: files, phrases, most common key and rounded median tempo. When nothing
// could be loaded the answer keeps that shape with zeros and an empty key, and returns before the
// key and tempo helpers are given an empty list.
DawReply medley_scan_command(DawState&, const DawArgs& args) {
    const medley::GuidePhrases loaded = medley::load_guide_midi(arg_str(args, 0), arg_f64(args, 1));
    if (loaded.phrases.empty())
        return DawValue::items({DawValue::num(0), DawValue::num(0), DawValue::str(""), DawValue::num(0)});
    const auto [tonic, minor] = medley::most_common_key(loaded.phrases);
    return DawValue::items({DawValue::num(static_cast<double>(loaded.files)),
                            DawValue::num(static_cast<double>(loaded.phrases.size())),
                            DawValue::str(music::format_key_name(music::MusicKey{minor ? std::uint8_t{1} : std::uint8_t{0}, tonic})),
                            DawValue::num(std::round(medley::median_phrase_tempo(loaded.phrases)))});
}

// Rebuilds the phrase order from the labels in the clip names and decodes the text from it. The
// order is made of positions in the loaded phrase list, so the folder has to yield the same
// phrases in the same sequence as when the medley was built. An empty text is returned when
// decoding gives nothing.
DawReply medley_decode_command(DawState& st, const DawArgs& args) {
    const medley::GuidePhrases loaded = medley::load_guide_midi(arg_str(args, 0), arg_f64(args, 1));
    const std::string key = arg_str(args, 2);
    std::vector<std::pair<double, std::string>> labels;
    {
        // Held only while the clips are read; loading the files before and decoding after do not
        // keep the project locked.
        auto g = st.lock();
        for (const daw::Track& t : st.engine().project.tracks)
            for (const daw::Clip& c : t.clips) {
                // The marker is a middle dot and a space. The dot is two bytes in UTF-8, so the
                // label begins three bytes on: "Bass · x1" gives "x1". Clips without the marker
                // are passed over.
                const std::size_t at = c.name.find("\xC2\xB7 ");
                if (at == std::string::npos) continue;
                // Layered parts of a section start together but stand for one step of the order,
                // so the first labelled clip found at a start decides, in track order. Without
                // this a section with three clips would enter its phrase up to three times.
                const bool taken = std::any_of(labels.begin(), labels.end(),
                                               [&](const auto& l) { return std::fabs(l.first - c.start) <= 1e-6; });
                if (taken) continue;
                labels.emplace_back(c.start, std::string(text::utf8_trim(std::string_view(c.name).substr(at + 3))));
            }
    }
    // The clips were gathered track by track, so the labels are not yet in time order, and the
    // order of the phrases is what carries the message.
    std::stable_sort(labels.begin(), labels.end(), [](const auto& x, const auto& y) { return x.first < y.first; });
    std::vector<std::string> tags;
    // Kept parallel to the loaded phrases, so the place where a label is found here is the index
    // of its phrase. Labels that match no tag, such as those of unrelated clips, add nothing to
    // the order.
    for (const medley::Phrase& p : loaded.phrases) tags.push_back(medley::phrase_tag(p.fingerprint));
    std::vector<std::size_t> order;
    for (const auto& [start, label] : labels) {
        const auto it = std::find(tags.begin(), tags.end(), label);
        if (it != tags.end()) order.push_back(static_cast<std::size_t>(it - tags.begin()));
    }
    return DawValue::str(medley::decode_text_from_phrases(order, loaded.phrases.size(), key).value_or(""));
}

}  // namespace tovu::runtime
