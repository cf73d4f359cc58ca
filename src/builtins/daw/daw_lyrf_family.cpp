/*
 * Answers the lyric commands. Four of them only turn text into text, while info and apply share
 * fit_clip, which works on a MIDI clip under the engine lock. There the notes are reduced to
 * start, length and key, reshaped if asked, and fitted with syllables. The name table and the
 * comparisons in lyrf_builtins must be kept in step by hand.
 */
#include "builtins/daw/daw_lyrf_family.h"

#include "builtins/daw/daw_args.h"
#include "builtins/daw/daw_lookup.h"
#include "builtins/daw/daw_state.h"
#include "builtins/daw/daw_value_lists.h"
#include "daw/project/model.h"
#include "lyrics/lyric_fit.h"
#include "lyrics/lyric_text.h"
#include "lyrics/melody_shape.h"

namespace tovu::runtime {
namespace {

constexpr std::string_view kDawLyrfFamilyNames[] = {"daw_lyrf_system", "daw_lyrf_prompt",  "daw_lyrf_accept",
                                       "daw_lyrf_prepare", "daw_lyrf_info", "daw_lyrf_apply"};

// Returns seven counts: notes given a lyric, syllables, lines, groups, phrases, chord groups and
// sung groups. An empty list means that the arguments name no MIDI clip. Options that do not parse
// fall back to the defaults.
DawReply fit_clip(DawState& st, const DawArgs& a, bool write) {
    const std::string text = arg_str(a, 2), options = arg_str(a, 3);
    const lyrics::LyricFitOptions opt = lyrics::parse_fit_mode(options).value_or(lyrics::LyricFitOptions{});
    std::vector<double> answer;
    {
        auto g = st.lock();
        daw::Clip* c = midi_clip_arg(st.engine().project, a);
        if (!c) return DawValue::items({});
        // Works on a copy, so a preview leaves the clip as it is.
        std::vector<daw::Note> notes = c->notes;
        // Only a write reshapes the melody; a preview counts the notes as they stand.
        if (write && opt.shape && !notes.empty()) {
            notes = notes_from_summaries(lyrics::shape_melody_to_lyrics(note_triples(notes), text, opt), notes);
        }
        const lyrics::LyricFitResult r = lyrics::fit_lyrics_phonemes(note_triples(notes), text, opt);
        std::size_t given = 0;
        for (const std::string& s : r.lyrics) given += !s.empty();
        answer = {static_cast<double>(given), static_cast<double>(r.syllables), static_cast<double>(r.lines),
                  static_cast<double>(r.groups), static_cast<double>(r.phrases),
                  static_cast<double>(r.chord_groups), static_cast<double>(r.sung_groups)};
        if (write) {
            for (std::size_t i = 0; i < notes.size() && i < r.lyrics.size(); ++i) notes[i].lyric = r.lyrics[i];
            c->notes = std::move(notes);
            c->lyric_text = text;
            // The option text is stored only if it begins with "fit"; anything else becomes plain
            // "fit".
            c->lyric_lang = options.rfind("fit", 0) == 0 ? options : std::string("fit");
            st.edited();
        }
    }
    return DawValue::items(floats_into_values(answer));
}

}  // namespace

std::vector<lyrics::LyricNote> note_triples(const std::vector<daw::Note>& notes) {
    std::vector<lyrics::LyricNote> out;
    out.reserve(notes.size());
    for (const daw::Note& n : notes) out.push_back({n.start, n.len, n.key});
    return out;
}

std::vector<daw::Note> notes_from_summaries(const std::vector<lyrics::LyricNote>& shaped,
                                            const std::vector<daw::Note>& old) {
    std::vector<daw::Note> out;
    for (const lyrics::LyricNote& s : shaped) {
        daw::Note n;
        if (!old.empty()) {
            const daw::Note* from = &old.front();
            // Runs on without a break, so the last match in list order wins, which relies on old
            // being sorted by start. With old notes at 0, 1 and 2, a new note at 1.5 copies the
            // one at 1, and one at 1.9999995 already copies the one at 2. One old note may serve
            // several new ones.
            for (const daw::Note& o : old) if (o.start <= s.start + 0.000001) from = &o;
            n = *from;
        }
        n.start = s.start;
        n.len = s.len;
        n.key = s.key;
        n.lyric.clear();
        out.push_back(std::move(n));
    }
    return out;
}

std::span<const std::string_view> lyrf_command_names() { return kDawLyrfFamilyNames; }

DawReply lyrf_builtins(DawState& st, std::string_view name, const DawArgs& args) {
    if (name == "daw_lyrf_system") return DawValue::str(lyrics::syllabify_prompt());
    if (name == "daw_lyrf_prompt") return DawValue::str(lyrics::syllabify_user_prompt(arg_str(args, 0)));
    // The two arguments are passed on in reverse order: argument 1 goes first.
    if (name == "daw_lyrf_accept")
        return DawValue::str(lyrics::accept_syllabified_reply(arg_str(args, 1), arg_str(args, 0)));
    if (name == "daw_lyrf_prepare") return DawValue::str(lyrics::prepare_lyric_text(arg_str(args, 0)));
    if (name == "daw_lyrf_info") return fit_clip(st, args, false);
    if (name == "daw_lyrf_apply") return fit_clip(st, args, true);
    return daw_unknown(name);
}

}  // namespace tovu::runtime
