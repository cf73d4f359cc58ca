/*
 * Turns a text prompt into a written part in three commands that hand a spec text along. One
 * merges the prompt, a reply text and a song's role into that spec, one words it for display, and
 * one writes its notes into a MIDI clip. The spec text is the only thing passed between them: a
 * marker in it says that it names no chords of its own, and generation then borrows the chords
 * found by analysing the target clip. Key and mode come from the same analysis, with a fixed
 * default where there is none.
 */
#include "builtins/daw_compose_family.h"

#include <algorithm>
#include <cmath>

#include "builtins/daw_args.h"
#include "builtins/daw_state.h"
#include "builtins/daw_theory_family.h"
#include "compose/part_writers.h"
#include "compose/prompt_words.h"
#include "daw/theory/clip_analysis.h"
#include "text/text_case.h"

namespace tovu::runtime {

namespace {

constexpr std::string_view kComposeNames[] = {"daw_th_spec", "daw_th_spec_summary", "daw_th_generate"};
constexpr std::string_view kProjectHarmony = "harmony=project";
constexpr music::MusicKey kDefaultComposeKey{1, 0};

music::MusicKey clip_key_or_default(DawState& st, std::uint64_t t, std::uint64_t c) {
    const auto an = theory_clip_analysis(st, t, c);
    return an ? an->key : kDefaultComposeKey;
}

// Parses twice because the role depends on the kind of part: the first pass over reply and prompt
// settles the kind, the second adds that kind's role pairs and starts from it.
DawReply th_spec(DawState& st, const DawArgs& a) {
    const std::string words = arg_str(a, 0);
    const compose::SpecPairs prompt = compose::read_prompt_words(words);
    compose::SpecPairs reply = compose::parse_part_spec_text(arg_str(a, 1));
    const std::string lowered = text::utf8_to_lower(words);
    const bool asks_prog = lowered.find("progression") != std::string::npos || lowered.find("chords") != std::string::npos;
    const bool asks_key = lowered.find("key") != std::string::npos;
    // The reply may bring a progression or key nobody asked for; such pairs are dropped unless the
    // prompt's words mention them, so that the project's own harmony and key stay in force.
    std::erase_if(reply, [&](const auto& p) { return (p.first == "prog" && !asks_prog) || (p.first == "key" && !asks_key); });
    const music::MusicKey key = clip_key_or_default(st, arg_usize(a, 3), arg_usize(a, 4));
    const compose::ComposeSpec first = compose::parse_compose_spec({&reply, &prompt}, key.mode, key.tonic, 0);
    compose::SpecPairs role;
    if (const std::string song = arg_str(a, 2); !song.empty()) {
        role = compose::role_spec_pairs(song, first.kind);
        // The role never supplies chords or a key of its own, only the remaining traits of the
        // part.
        std::erase_if(role, [](const auto& p) { return p.first == "prog" || p.first == "key" || p.first == "cpb"; });
    }
    const compose::ComposeSpec spec =
        compose::parse_compose_spec({&role, &reply, &prompt}, key.mode, key.tonic, first.kind);
    std::string out = compose::format_spec_text(spec);
    // th_generate and th_spec_summary search the text for this marker, so its spelling must stay
    // the same in all three.
    if (spec.prog_chords.empty()) out += ";" + std::string(kProjectHarmony);
    return DawValue::str(std::move(out));
}

DawReply th_spec_summary(DawState&, const DawArgs& a) {
    const std::string text = arg_str(a, 0);
    const compose::ComposeSpec spec = compose::parse_spec_text(text, 1, 0, 0);
    std::string summary = compose::spec_summary(spec);
    if (text.find(kProjectHarmony) != std::string::npos) {
        // With an empty progression the piece would be a bare " | ", and the loop would strip the
        // summary's separators.
        if (!spec.prog.empty()) {
            const std::string piece = " | " + spec.prog;
            for (std::size_t at; (at = summary.find(piece)) != std::string::npos;) summary.erase(at, piece.size());
        }
        summary += " | over the project's chords";
    }
    return DawValue::str(std::move(summary));
}

// The analysis chords inside the part's window, laid end to end from 0.
std::vector<music::TimedChord> project_harmony(const std::vector<music::ChordSpan>& chords, double at, double total) {
    // With at 4 and total 8, chords at 2 (length 4) and 6 (length 8) become 0 to 2 and 2 to 8.
    std::vector<music::TimedChord> out;
    const double end = at + total;
    for (const music::ChordSpan& c : chords) {
        const double c_end = c.start + c.length;
        // Strict comparisons leave out a chord that merely touches an edge of the window.
        if (!(c.start < end && c_end > at)) continue;
        out.push_back({std::max(c.start - at, 0.0), std::max(std::min(c_end, end) - std::max(c.start, at), 0.25), c.root,
                       c.quality});
    }
    std::stable_sort(out.begin(), out.end(), [](const auto& x, const auto& y) { return x.start < y.start; });
    // Fewer than two chords give an empty list, and the spec then gets no harmony from the
    // project.
    if (out.size() < 2) return {};
    out.front().start = 0;
    // Each chord lasts until the next one starts, which closes gaps and cuts overlaps; the first
    // is pulled to 0 and the last runs to the end. No length falls below 0.25.
    for (std::size_t i = 0; i + 1 < out.size(); ++i) out[i].length = std::max(out[i + 1].start - out[i].start, 0.25);
    out.back().length = std::max(total - out.back().start, 0.25);
    return out;
}

// Returns the number of notes written, or 0 without an edit when the indices name no MIDI clip.
// Mode below 0.5 replaces all notes of the clip, above 1.5 only those starting in the part's
// window, and anything between adds to what is there.
DawReply th_generate(DawState& st, const DawArgs& a) {
    const std::uint64_t t = arg_usize(a, 0), c = arg_usize(a, 1);
    const std::string text = arg_str(a, 2);
    double at = has_arg(a, 3) ? arg_f64(a, 3) : 0.0;
    if (!std::isfinite(at) || at < 0) at = 0;
    const double mode = has_arg(a, 4) ? arg_f64(a, 4) : 0.0;
    const auto an = theory_clip_analysis(st, t, c);
    const music::MusicKey key = an ? an->key : kDefaultComposeKey;
    compose::ComposeSpec spec = compose::parse_spec_text(text, key.mode, key.tonic, 0);
    const double span = 4.0 * spec.bars;
    if (spec.prog_chords.empty() && text.find(kProjectHarmony) != std::string::npos && an)
        spec.harmony = project_harmony(an->chords, at, span);
    const std::vector<music::TheoryNote> notes = compose::write_part_notes(spec);
    {
        // The notes are already written by now, so the lock covers only the change to the clip.
        // The indices are checked under it, right before they are used.
        auto g = st.lock();
        daw::Project& p = st.engine().project;
        if (t >= p.tracks.size() || c >= p.tracks[t].clips.size() || p.tracks[t].clips[c].is_audio())
            return DawValue::num(0);
        daw::Clip& clip = p.tracks[t].clips[c];
        if (mode < 0.5) {
            clip.notes.clear();
        } else if (mode > 1.5) {
            std::erase_if(clip.notes, [&](const daw::Note& n) {
                // The small tolerance counts a note a rounding error before the window as inside
                // and one just before its end as outside. At 4 with two bars, starts from 4 up to
                // 12 go, and a note on 12 stays.
                return n.start >= at - 0.000001 && n.start < at + span - 0.000001;
            });
        }
        for (const music::TheoryNote& n : notes) {
            daw::Note note;
            note.start = n.start + at;
            note.len = n.length;
            note.key = n.key;
            note.vel = static_cast<float>(n.weight);
            clip.notes.push_back(std::move(note));
        }
        // The clip grows to hold the part but is never shortened.
        clip.len = std::max(clip.len, at + span);
    }
    st.edited();
    return DawValue::num(static_cast<double>(notes.size()));
}

}  // namespace

std::span<const std::string_view> compose_command_names() { return kComposeNames; }

DawReply compose_builtins(DawState& st, std::string_view name, const DawArgs& args) {
    // Holds a reference to the shared engine until the command has returned.
    const std::shared_ptr<daw::SharedEngine> keep = st.shared_ref();
    if (name == "daw_th_spec") return th_spec(st, args);
    if (name == "daw_th_spec_summary") return th_spec_summary(st, args);
    if (name == "daw_th_generate") return th_generate(st, args);
    return daw_unknown(name);
}

}  // namespace tovu::runtime
