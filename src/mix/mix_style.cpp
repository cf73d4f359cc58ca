/*
 * Settles how loud the master should be and handles the text exchanged with a language model about
 * roles and style. resolve_mix_loudness takes the user's setting when there is one; otherwise it
 * gets a genre from guess_song_genre and looks up that genre's loudness. Separately,
 * mix_prompt_text lists the measured tracks under their project indices, and read_mix_reply uses
 * the same indices as keys when it reads the answer. Input that can't be used leads to a default
 * or an absent result, and NaN stands for a loudness that has not been chosen.
 */
#include "mix/mix_style.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "assist/reply_text.h"
#include "daw/fxctx/fx_context.h"
#include "json/error.h"
#include "json/value.h"
#include "mix/mix_text.h"
#include "mix/word_fold.h"
#include "music/genre_tables.h"
#include "text/text_case.h"

namespace tovu::mix {
namespace {

constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();

// Rows are picked by position through loudness_preset_setting. The first row's NaN target marks it
// as automatic, so a row with a level of its own needs a finite target.
constexpr LoudnessPreset kPresets[] = {
    {"Auto (genre)", "the usual loudness of the song's genre", kNaN, -1},
    {"Streaming -14", "what the streaming services normalise to: no level is lost to their turn-down", -14, -1},
    {"Loud streaming -11", "a modern pop / electronic release that still breathes", -11, -1},
    {"Pop / rock -9", "a loud song master", -9, -1},
    {"Club EDM -7", "club masters of house, techno, trance and drum and bass (-6 to -8 LUFS)", -7, -1},
    {"Dubstep / riddim -5.5", "bass music club masters (-5 to -6 LUFS): dense and heavily limited", -5.5f, -1},
    {"Lo-fi / chill -12", "soft and warm, room for the transients", -12, -1},
    {"Ambient -16", "quiet and dynamic", -16, -1},
    {"Film / classical -18", "wide dynamics for scores and orchestras", -18, -1},
    {"Broadcast -23", "EBU R128 broadcast loudness", -23, -1},
};

struct GenreLoudness {
    std::string_view genre;
    float lufs;
};

// Searched in this order.
constexpr GenreLoudness kGenreLoudness[] = {
    {"dubstep", -5.5f},    {"hardstyle", -6},   {"drum and bass", -6.5f}, {"future bass", -7},  {"trance", -7},
    {"techno", -7},        {"acid techno", -7}, {"hyperpop", -7},         {"house", -7.5f},     {"garage", -7.5f},
    {"breakbeat", -7.5f},  {"trap", -7.5f},     {"reggaeton", -8},        {"deep house", -8.5f}, {"pop", -8.5f},
    {"hip hop", -8.5f},    {"rock", -9},        {"disco", -9},            {"afrobeat", -9},     {"synthwave", -9.5f},
    {"chiptune", -10},     {"witch house", -10}, {"dub", -10},            {"lofi", -12},        {"folk", -12},
    {"ballad", -12},       {"jazz", -14},       {"cinematic", -14},       {"orchestral", -16},  {"ambient", -16},
};

// Needs the exact lower-case spelling of a row; genre_loudness_target folds the word and tries
// aliases around this lookup.
std::optional<float> table_loudness(std::string_view genre) {
    for (const GenreLoudness& g : kGenreLoudness)
        if (g.genre == genre) return g.lufs;
    return std::nullopt;
}

SongGenre genre_of_word(std::string_view word, bool from_metadata) {
    SongGenre g;
    g.name = daw::canonical_genre(word);
    // A word without a canonical name still yields a usable genre called "unknown". The reverb
    // amount is looked up from the word as given, not from the canonical name.
    if (g.name.empty()) g.name = "unknown";
    g.space = daw::genre_reverb_amount(word);
    g.is_dub = g.name == "dub";
    g.from_metadata = from_metadata;
    return g;
}

// An unsigned decimal track index: an optional "+" and digits only.
std::optional<std::size_t> index_key(std::string_view key) {
    // One plus sign is accepted, so "+3", "03" and "3" are the same index, while "-1", "1.0" and a
    // lone "+" are refused.
    if (!key.empty() && key.front() == '+') key.remove_prefix(1);
    if (key.empty()) return std::nullopt;
    std::size_t v = 0;
    for (char c : key) {
        if (c < '0' || c > '9') return std::nullopt;
        const std::size_t d = static_cast<std::size_t>(c - '0');
        // Tested before multiplying, because unsigned arithmetic would wrap round and turn a huge
        // key into a valid small index.
        if (v > (std::numeric_limits<std::size_t>::max() - d) / 10) return std::nullopt;
        v = v * 10 + d;
    }
    return v;
}

float style_number(const json::Value& style, std::string_view key, float fallback, float lo, float hi) {
    const json::Value* v = style.find(key);
    // A missing key, a value of another type such as the string "0.7", and NaN all give the
    // fallback; a number outside the range is held to it, so punch 3 becomes 1.
    if (!v || !v->is_number() || std::isnan(v->as_double())) return fallback;
    return static_cast<float>(std::clamp(v->as_double(), static_cast<double>(lo), static_cast<double>(hi)));
}

}  // namespace

SongGenre guess_song_genre(const daw::Project& project) {
    for (const auto& [key, value] : project.meta) {
        if (key != "ai.genre") continue;
        // A stored genre wins over any guess, even one with no canonical name. A blank entry
        // counts as not stored and leads on to the guess.
        if (!text::utf8_trim(value).empty()) return genre_of_word(value, true);
        break;
    }
    // Starting at 1 keeps the density division below away from zero for an empty project.
    double song_end = 1.0;
    for (const daw::Track& t : project.tracks)
        for (const daw::Clip& c : t.clips)
            if (c.start + c.len > song_end) song_end = c.start + c.len;
    double hits = 0, lengths = 0;
    std::size_t notes = 0;
    for (const daw::Track& t : project.tracks) {
        const bool drums = t.instrument_kind == "drums";
        for (const daw::Clip& c : t.clips) {
            if (c.is_audio()) continue;
            if (drums) {
                // A looped drum clip counts its hits once per pass, with part passes included: 8
                // notes in a loop of 4 over a clip of 10 are 2.5 passes and 20 hits. A clip
                // shorter than its loop counts all its notes.
                const double r = c.loop_len > 0 ? std::max(c.len / c.loop_len, 1.0) : 1.0;
                hits += std::floor(r * static_cast<double>(c.notes.size()));
            } else {
                notes += c.notes.size();
                for (const daw::Note& n : c.notes) lengths += n.len;
            }
        }
    }
    const double density = hits / song_end;
    // Only notes outside drum tracks enter the mean length; without any, 0.5 stands in and the
    // ambient test below can't pass.
    const double mean = notes > 0 ? lengths / static_cast<double>(notes) : 0.5;
    const double bpm = project.tempo_bpm;
    std::string_view word;
    // The first matching test wins, so sparse long notes mean ambient at any tempo. At 174 bpm a
    // density of 2 gives drum and bass, but a density of 1 falls through to house. From 95 up to
    // just under 125 bpm the answer is pop unless the ambient test passed.
    if (notes > 0 && density < 0.3 && mean >= 1.5) word = "ambient";
    else if (density >= 1.2 && bpm >= 160) word = "drum and bass";
    else if (bpm >= 125) word = density >= 1.5 && mean < 1 ? "techno" : "house";
    else if (bpm < 95) word = density >= 0.8 ? "hip hop" : "lofi";
    else word = "pop";
    return genre_of_word(word, false);
}

float genre_loudness_target(std::string_view genre) {
    const std::string w = fold_word(genre);
    if (w.empty()) return -14;
    // The exact table goes first, then words that mark dubstep styles anywhere in the text ("heavy
    // riddim" gives -5.5), and last the genre presets for aliases.
    if (auto v = table_loudness(w)) return *v;
    for (std::string_view part : {"riddim", "brostep", "tearout", "colour bass", "color bass", "melodic dubstep"})
        if (w.find(part) != std::string::npos) return -5.5f;
    const music::GenrePreset& preset = music::find_genre_preset(w);
    const auto aliases = preset.aliases();
    // The preset lookup returns a reference and so can't say "not found". Comparing the word with
    // the preset's name and aliases keeps an unrelated preset from setting the loudness.
    const bool named = w == preset.name || std::find(aliases.begin(), aliases.end(), w) != aliases.end();
    if (named)
        if (auto v = table_loudness(preset.name)) return *v;
    return -14;
}

std::span<const LoudnessPreset> mix_loudness_presets() { return kPresets; }

std::optional<MixLoudnessSetting> loudness_preset_setting(std::size_t index) {
    // The finite test turns the automatic row into an absent setting, which resolve_mix_loudness
    // reads as "use the genre".
    if (index >= std::size(kPresets) || !std::isfinite(kPresets[index].target)) return std::nullopt;
    return MixLoudnessSetting{kPresets[index].target, -1.0f, std::string(kPresets[index].name)};
}

std::optional<MixLoudnessSetting> typed_loudness_setting(std::optional<double> lufs) {
    if (!lufs || !std::isfinite(*lufs) || !(*lufs < -1.0)) return std::nullopt;
    // The label is built from the held value, so it shows what will be used: -2 becomes -4 and
    // reads "-4.0 LUFS, set by you", while -1 or 0 was already refused above.
    const float target = static_cast<float>(std::clamp(*lufs, -30.0, -4.0));
    return MixLoudnessSetting{target, -1.0f, fixed(target, 1) + " LUFS, set by you"};
}

std::string genre_loudness_label(const SongGenre& genre) {
    return "a " + genre.name + " master" + (genre.from_metadata ? "" : ", genre guessed from the music");
}

ResolvedLoudness resolve_mix_loudness(const std::optional<MixLoudnessSetting>& setting, const daw::Project& project) {
    // A user's setting is taken as it stands, and the genre is then not looked at.
    if (setting) return {setting->target, setting->ceiling, setting->label};
    const SongGenre g = guess_song_genre(project);
    return {genre_loudness_target(g.name), -1.0f, genre_loudness_label(g)};
}

std::string_view mix_system_text() {
    return "You are a mixing and mastering engineer. You choose the role of every track and a target style from "
           "measurements. Reply with JSON only.";
}

std::string mix_prompt_text(std::span<const PromptTrack> tracks) {
    std::string out =
        "Mix analysis of a song. For each track: index, name, instrument, spectral centroid in Hz, level where it "
        "plays in dBFS, share of time it plays, and its guessed role.\n";
    for (const PromptTrack& t : tracks) {
        // The track's project index is printed, not its row number, because the reply's role keys
        // are stored as track indices. A role code without a word is shown as "other".
        out += std::to_string(t.track) + ": \"" + t.name + "\" (" + t.instrument + ") centroid " +
               fixed(t.measure.centroid_hz, 0) + " Hz, level " + fixed(t.measure.active_level_db, 0) + " dB, plays " +
               fixed(static_cast<double>(t.measure.active_share) * 100.0, 0) + "% of the time, guessed " +
               std::string(mix_role_word(t.role < 8 ? t.role : kRoleOther)) + "\n";
    }
    // The key names and role words here must stay in step with read_mix_reply and the role word
    // table, or answers are skipped there.
    out +=
        "\nAnswer with JSON only: {\"style\": {\"loudness\": -14, \"brightness\": 0.0, \"punch\": 0.5, \"width\": "
        "0.5}, \"roles\": {\"0\": \"bass\", ...}}\n"
        "roles: drums, bass, vocal, lead, chords, pad, fx, other. loudness is the master target in LUFS (-16 gentle "
        ".. -9 club). brightness -1 dark .. 1 bright, punch 0..1, width 0..1. Correct a wrong guessed role, keep the "
        "rest.";
    return out;
}

MixReply read_mix_reply(std::string_view reply) {
    MixReply out;
    // Models often wrap JSON in prose, so only the braced span is parsed. No span or a parse error
    // returns a result with read still false.
    const std::optional<std::string_view> span = assist::bracketed(reply, '{', '}');
    if (!span) return out;
    json::Value doc;
    try {
        doc = json::parse(*span, assist::kReplyDepth);
    } catch (const json::ParseError&) {
        return out;
    }
    out.read = true;
    if (const json::Value* roles = doc.find("roles"); roles && roles->is_object()) {
        for (const auto& [key, value] : roles->members()) {
            const std::optional<std::size_t> index = index_key(key);
            // One bad entry is skipped without losing the rest: a key that is no index, a value
            // that is no string, or an unknown role word.
            if (!index || !value.is_string()) continue;
            const MixRole role = mix_role_of_word(value.as_string());
            if (role == kNoRole) continue;
            out.roles[*index] = role;
            // Counts accepted entries, not distinct tracks: "1" and "+1" add two here but fill one
            // map slot, where the later one stays.
            ++out.taken;
        }
    }
    if (const json::Value* style = doc.find("style"); style && style->is_object()) {
        MixStyle s;
        // The reply's own loudness number is not read. The other three fall back to 0, 0.5 and
        // 0.5, so an empty style object still sets a neutral style.
        s.loudness = kNaN;
        s.brightness = style_number(*style, "brightness", 0.0f, -1, 1);
        s.punch = style_number(*style, "punch", 0.5f, 0, 1);
        s.width = style_number(*style, "width", 0.5f, 0, 1);
        out.style = s;
    }
    return out;
}

}  // namespace tovu::mix
