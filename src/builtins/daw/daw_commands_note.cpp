// Note and lyric commands of MIDI clips: single notes, whole note lists,
// one step of a drag of selected notes, and the lyric syllables of notes.
// Work that needs no project (building note lists, splitting lyrics) is
// done before the engine is locked.
#include <algorithm>
#include <cmath>
#include <numeric>

#include "builtins/daw/daw_commands.h"
#include "builtins/daw/daw_lookup.h"
#include "builtins/daw/daw_state.h"
#include "daw/project/model.h"
#include "lyrics/lyric_ipa.h"
#include "platform/number_cast.h"

namespace tovu::runtime {

namespace {

constexpr double kMinNoteLen = 0.03;
constexpr double kMinListNoteLen = 0.02;
constexpr double kMinStretchLen = 0.06;
// The order is start, length, key, velocity, pan, cutoff, resonance. clip_notes writes it and
// clip_set_notes reads it back, so both must change together with this count.
constexpr std::size_t kNoteFields = 7;

// The clamp comes before the cast, as converting a number outside the byte's range is undefined.
// The fraction is dropped: 60.9 gives key 60.
std::uint8_t key_of(double v) { return static_cast<std::uint8_t>(std::clamp(v, 0.0, 127.0)); }

DawReply note_add(DawState& st, const DawArgs& a) {
    daw::Note n;
    n.start = std::max(arg_f64(a, 2), 0.0);
    n.len = std::max(arg_f64(a, 3), kMinNoteLen);
    n.key = key_of(arg_f64(a, 4));
    n.vel = static_cast<float>(std::clamp(arg_f64(a, 5), 0.01, 1.0));
    n.pan = 0.0f;
    n.cutoff = 0.5f;
    n.reso = 0.5f;
    std::size_t index = 0;
    {
        auto g = st.lock();
        daw::Clip* c = midi_clip_arg(st.engine().project, a);
        if (!c) return DawValue::num(-1);
        // The note goes to the end whatever its start, so the indexes of existing notes stay
        // valid. The list is therefore not in time order, and code that needs time order must
        // sort, as lyric_apply does.
        c->notes.push_back(std::move(n));
        index = c->notes.size() - 1;
    }
    st.edited();
    return DawValue::num(static_cast<double>(index));
}

DawReply note_set(DawState& st, const DawArgs& a) {
    const std::string key = arg_str(a, 3);
    const double v = arg_f64(a, 4);
    {
        auto g = st.lock();
        daw::Clip* c = midi_clip_arg(st.engine().project, a);
        if (daw::Note* n = c ? note_at(a, *c) : nullptr) {
            // Each field keeps the limits that note_add applies to it, and an unknown field name
            // changes nothing.
            if (key == "start") n->start = std::max(v, 0.0);
            else if (key == "len") n->len = std::max(v, kMinNoteLen);
            else if (key == "key") n->key = key_of(v);
            else if (key == "vel") n->vel = static_cast<float>(std::clamp(v, 0.01, 1.0));
            else if (key == "pan") n->pan = static_cast<float>(std::clamp(v, -1.0, 1.0));
            else if (key == "cutoff") n->cutoff = static_cast<float>(std::clamp(v, 0.0, 1.0));
            else if (key == "reso") n->reso = static_cast<float>(std::clamp(v, 0.0, 1.0));
        }
    }
    st.edited();
    return DawValue::none();
}

DawReply note_remove(DawState& st, const DawArgs& a) {
    {
        auto g = st.lock();
        daw::Clip* c = midi_clip_arg(st.engine().project, a);
        // Notes after the removed one move down by one index, so a caller removing several should
        // go from the highest index to the lowest.
        if (c && note_at(a, *c)) c->notes.erase(c->notes.begin() + static_cast<std::ptrdiff_t>(arg_usize(a, 2)));
    }
    st.edited();
    return DawValue::none();
}

// The reply is one flat list with seven numbers per note, so two notes give 14. A missing clip and
// a clip without notes both reply with an empty list.
DawReply clip_notes(DawState& st, const DawArgs& a) {
    std::vector<double> out;
    auto g = st.lock();
    const daw::Clip* c = midi_clip_arg(st.engine().project, a);
    if (!c) return DawValue::items({});
    out.reserve(c->notes.size() * kNoteFields);
    for (const daw::Note& n : c->notes) {
        out.insert(out.end(), {n.start, n.len, static_cast<double>(n.key), n.vel, n.pan, n.cutoff, n.reso});
    }
    return daw_number_list(out);
}

// A list element as a number; other kinds are "not a number".
std::optional<double> element(const DawValue& list, std::size_t i) {
    if (i >= list.list.size() || list.list[i].kind != DawValue::Number) return std::nullopt;
    return list.list[i].number;
}

// A number list argument; a missing or non-list argument is empty and
// elements that are not numbers count as 0.
std::vector<double> daw_commands_note_number_list(const DawArgs& a, std::size_t i) {
    std::vector<double> out;
    if (i >= a.size() || a[i].kind != DawValue::List) return out;
    for (const DawValue& v : a[i].list) out.push_back(v.kind == DawValue::Number ? v.number : 0.0);
    return out;
}

// Replaces all notes of the clip. The reply is 0, with nothing changed, when the list is missing,
// is not a list or the clip is not found; an empty list clears the clip.
DawReply clip_set_notes(DawState& st, const DawArgs& a) {
    if (a.size() < 3 || a[2].kind != DawValue::List) return DawValue::num(0);
    const DawValue& list = a[2];
    std::vector<daw::Note> notes;
    // The step is always seven, but the last group may be short as long as it has the first four
    // fields. Eleven elements make two notes, the second from elements 7 to 10; nine elements make
    // one, and the last two are ignored.
    for (std::size_t at = 0; at + 4 <= list.list.size(); at += kNoteFields) {
        const bool whole = at + kNoteFields <= list.list.size();
        // Values that are not finite are ignored like values that are not
        // numbers: each field takes its floor.
        auto get = [&](std::size_t k) -> std::optional<double> {
            std::optional<double> v = element(list, at + k);
            if (v && !std::isfinite(*v)) return std::nullopt;
            return v;
        };
        daw::Note n;
        n.start = std::max(get(0).value_or(0.0), 0.0);
        n.len = std::max(get(1).value_or(kMinListNoteLen), kMinListNoteLen);
        // Rounding, unlike key_of, takes 60.6 to key 61. The clamp works on the 64-bit number, so
        // 300 becomes 127 instead of wrapping in the byte.
        n.key = static_cast<std::uint8_t>(std::clamp<std::int64_t>(platform::round_i64(get(2).value_or(0.0)), 0, 127));
        n.vel = static_cast<float>(std::clamp(get(3).value_or(0.01), 0.01, 1.0));
        n.pan = whole ? static_cast<float>(std::clamp(get(4).value_or(0.0), -1.0, 1.0)) : 0.0f;
        // A short group gets the middle value 0.5, as note_add does, while an unusable value in a
        // whole group becomes 0.
        n.cutoff = whole ? static_cast<float>(std::clamp(get(5).value_or(0.0), 0.0, 1.0)) : 0.5f;
        n.reso = whole ? static_cast<float>(std::clamp(get(6).value_or(0.0), 0.0, 1.0)) : 0.5f;
        notes.push_back(std::move(n));
    }
    {
        auto g = st.lock();
        daw::Clip* c = midi_clip_arg(st.engine().project, a);
        if (!c) return DawValue::num(0);
        c->notes = std::move(notes);
    }
    st.edited();
    return DawValue::num(1);
}

// Each step is worked out from the positions and lengths passed in, not from the notes as they now
// stand, so repeated steps of one drag do not add up as long as the caller keeps sending the
// values from its beginning.
DawReply notes_apply(DawState& st, const DawArgs& a) {
    // Read as they arrive: a non-finite a or b stops the step.
    auto raw = [&](std::size_t i) -> double {
        if (i >= a.size()) return 0;
        if (a[i].kind == DawValue::Number) return a[i].number;
        return arg_f64(a, i);
    };
    const double x = raw(6), y = raw(7);
    if (!std::isfinite(x) || !std::isfinite(y)) return DawValue::none();
    const std::string mode = arg_str(a, 2);
    const std::vector<double> sel = daw_commands_note_number_list(a, 3), pos = daw_commands_note_number_list(a, 4), len = daw_commands_note_number_list(a, 5);
    {
        auto g = st.lock();
        if (daw::Clip* c = midi_clip_arg(st.engine().project, a)) {
            for (double idx : sel) {
                // The selection holds note indexes, and those same indexes look up the other two
                // lists: pos has a start and key pair for each note, len one length. Both must
                // cover the clip's notes up to the highest one selected, not just the selection.
                const std::uint64_t k = platform::saturate_u64(idx);
                if (k >= c->notes.size()) continue;
                daw::Note& n = c->notes[static_cast<std::size_t>(k)];
                // Here x shifts the start and y the key. For note 3 the pair is pos[6] and pos[7]:
                // with 4 and 60, x 0.5 and y 2, it lands on start 4.5 and key 62.
                if (mode == "move" && 2 * k + 1 < pos.size()) {
                    n.start = std::max(0.0, x + pos[2 * k]);
                    n.key = key_of(y + pos[2 * k + 1]);
                } else if (mode == "stretch" && 2 * k < pos.size() && k < len.size()) {
                    // Here x is the fixed point and y the factor. With x 4 and y 1.5, a start of 6
                    // moves to 7 and a length of 1 grows to 1.5.
                    n.start = std::max(0.0, x + y * (pos[2 * k] - x));
                    n.len = std::max(y * len[k], kMinStretchLen);
                } else if (mode == "resize" && k < len.size()) {
                    // Here x is the change in length and y the caller's shortest length, which
                    // cannot go below kMinNoteLen. With x -0.5 and y 0.25, a length of 1 becomes
                    // 0.5 and one of 0.6 stops at 0.25.
                    n.len = std::max(len[k] + x, y > kMinNoteLen ? y : kMinNoteLen);
                }
            }
        }
    }
    st.edited();
    return DawValue::none();
}

DawReply note_lyrics(DawState& st, const DawArgs& a) {
    std::vector<std::string> out;
    auto g = st.lock();
    const daw::Clip* c = midi_clip_arg(st.engine().project, a);
    if (!c) return DawValue::items({});
    // Notes without a lyric still add their empty string, so a position in the reply is the note's
    // index.
    for (const daw::Note& n : c->notes) out.push_back(n.lyric);
    return daw_text_list(out);
}

DawReply note_lyric_set(DawState& st, const DawArgs& a) {
    {
        auto g = st.lock();
        daw::Clip* c = midi_clip_arg(st.engine().project, a);
        if (daw::Note* n = c ? note_at(a, *c) : nullptr) n->lyric = arg_str(a, 3);
    }
    st.edited();
    return DawValue::none();
}

// The IPA syllables of a text, one per word, for the language named (any
// name the lyric area does not know reads each word by its own script).
std::vector<std::string> lyric_syllables(std::string_view text, std::string_view language) {
    return lyrics::lyric_to_ipa_syllables(text, lyrics::lyric_language_code(language));
}

DawReply lyric_apply(DawState& st, const DawArgs& a) {
    const std::string text = arg_str(a, 2), language = arg_str(a, 3);
    const std::vector<std::string> syllables = lyric_syllables(text, language);
    std::size_t given = 0;
    {
        auto g = st.lock();
        daw::Clip* c = midi_clip_arg(st.engine().project, a);
        if (!c) return DawValue::num(0);
        // Indexes are sorted, not the notes: syllables follow time while every note keeps its
        // place in the clip.
        std::vector<std::size_t> order(c->notes.size());
        std::iota(order.begin(), order.end(), 0);
        // A stable sort keeps notes that start together, such as a chord, in list order, so the
        // same text is spread the same way each time.
        std::stable_sort(order.begin(), order.end(),
                         [&](std::size_t x, std::size_t y) { return c->notes[x].start < c->notes[y].start; });
        for (std::size_t i = 0; i < order.size(); ++i) {
            // Notes beyond the last syllable lose any old lyric, and surplus syllables are
            // dropped. Five notes and three syllables fill the first three, clear the other two
            // and reply 3.
            c->notes[order[i]].lyric = i < syllables.size() ? syllables[i] : std::string();
        }
        // The text is kept as it was given, beside the syllables made from it, so that
        // daw_lyric_text can return it for editing.
        c->lyric_text = text;
        c->lyric_lang = language;
        given = std::min(order.size(), syllables.size());
    }
    st.edited();
    return DawValue::num(static_cast<double>(given));
}

DawReply lyric_text(DawState& st, const DawArgs& a) {
    auto g = st.lock();
    daw::Track* t = track_at(st.engine().project, a);
    const daw::Clip* c = t ? arg_clip_at(a, t->clips) : nullptr;
    if (!c) return DawValue::items({});
    // Exactly two entries, the text and then the language, unless the clip is missing, when the
    // list is empty.
    return daw_text_list({c->lyric_text, c->lyric_lang});
}

DawReply lyric_ipa(DawState&, const DawArgs& a) {
    std::string out;
    // The syllables are joined by single spaces without touching a project, so this needs no lock.
    // Text that yields no syllables gives an empty string.
    for (const std::string& s : lyric_syllables(arg_str(a, 0), arg_str(a, 1))) {
        if (!out.empty()) out += ' ';
        out += s;
    }
    return DawValue::str(out);
}

DawReply lyric_script(DawState&, const DawArgs& a) {
    const std::string_view name = lyrics::lyric_script_name(lyrics::detect_lyric_script(arg_str(a, 0)));
    // A script without a name of its own is reported as latin, so the reply is never empty.
    return DawValue::str(std::string(name.empty() ? "latin" : name));
}

const DawCommand kDawCommandsNoteCommands[] = {
    {"daw_note_add", note_add},
    {"daw_note_set", note_set},
    {"daw_note_remove", note_remove},
    {"daw_clip_notes", clip_notes},
    {"daw_clip_set_notes", clip_set_notes},
    {"daw_notes_apply", notes_apply},
    {"daw_note_lyrics", note_lyrics},
    {"daw_note_lyric_set", note_lyric_set},
    {"daw_lyric_apply", lyric_apply},
    {"daw_lyric_text", lyric_text},
    {"daw_lyric_ipa", lyric_ipa},
    {"daw_lyric_script", lyric_script},
};

}  // namespace

std::span<const DawCommand> daw_note_commands() { return kDawCommandsNoteCommands; }

}  // namespace tovu::runtime
