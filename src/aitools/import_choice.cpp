/*
 * Goes through the parts of an imported song in order and gives each one without audio placements
 * an instrument. The model's role text is reduced to a known role word, which is then checked
 * against the part's pitch, polyphony and how often the word was already used; a failed check
 * falls back to a guess from the part itself. The word is resolved to a drum kit, a recipe or a
 * palette preset, in that order. Word counts and used recipe ids carry over from part to part, so
 * the order of the parts affects the result.
 */
#include "aitools/import_choice.h"

#include <algorithm>
#include <cmath>
#include <map>

#include "assist/polyphony.h"
#include "daw/patch/preset_lookup.h"
#include "recipes/recipe_library.h"
#include "text/ascii_case.h"
#include "text/text_case.h"
#include "text/utf8.h"
#include "zori/voice_answer.h"

namespace tovu::aitools {

namespace {

// Letters and digits; bytes of multi-byte characters count as letters.
bool word_byte(unsigned char c) { return (c >= '0' && c <= '9') || ((c | 0x20) >= 'a' && (c | 0x20) <= 'z') || c >= 0x80; }
bool space_byte(unsigned char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v'; }

// A letter or digit in the Unicode sense: word runs and the trimmed ends of a
// role text are cut at every other character, dashes and symbols included.
bool is_word_char(char32_t c) { return text::is_unicode_alphabetic(c) || text::is_unicode_numeric(c); }

// The character at byte i: whether it is a letter or digit, and where the next
// one starts.
bool word_char_at(std::string_view s, std::size_t i, std::size_t& next) {
    next = i;
    const char32_t c = text::utf8_decode(s, next);
    // Moves on by at least one byte even if the decoder did not advance, otherwise word_runs could
    // loop forever.
    if (next <= i) next = i + 1;
    return is_word_char(c);
}

// The returned views point into s, and trim_to_word_chars depends on that to compute offsets from
// their addresses.
std::vector<std::string_view> word_runs(std::string_view s) {
    std::vector<std::string_view> out;
    std::size_t i = 0, from = 0;
    bool in_run = false;
    while (i < s.size()) {
        std::size_t next = i;
        const bool word = word_char_at(s, i, next);
        if (word && !in_run) from = i;
        if (!word && in_run) out.push_back(s.substr(from, i - from));
        in_run = word;
        i = next;
    }
    if (in_run) out.push_back(s.substr(from));
    return out;
}

// The text without its leading and trailing characters that are not letters
// or digits.
std::string_view trim_to_word_chars(std::string_view t) {
    const std::vector<std::string_view> runs = word_runs(t);
    if (runs.empty()) return {};
    const std::size_t from = static_cast<std::size_t>(runs.front().data() - t.data());
    const std::size_t to = static_cast<std::size_t>(runs.back().data() + runs.back().size() - t.data());
    return t.substr(from, to - from);
}

// Splits at every single space, so doubled spaces give empty pieces and an empty text gives one
// empty piece.
std::vector<std::string_view> split_spaces(std::string_view s) {
    std::vector<std::string_view> out;
    std::size_t start = 0;
    while (start <= s.size()) {
        const std::size_t sp = s.find(' ', start);
        out.push_back(s.substr(start, sp == std::string_view::npos ? std::string_view::npos : sp - start));
        if (sp == std::string_view::npos) break;
        start = sp + 1;
    }
    return out;
}

std::string_view trim_spaces(std::string_view s) {
    while (!s.empty() && space_byte(static_cast<unsigned char>(s.front()))) s.remove_prefix(1);
    while (!s.empty() && space_byte(static_cast<unsigned char>(s.back()))) s.remove_suffix(1);
    return s;
}

bool contains(std::string_view s, std::string_view w) { return s.find(w) != std::string_view::npos; }


std::vector<std::pair<double, double>> spans_of(const assist::ImportPart& p) {
    std::vector<std::pair<double, double>> s;
    s.reserve(p.notes.size());
    for (const auto& n : p.notes) s.emplace_back(n.start, n.length);
    return s;
}

double mean_length(const assist::ImportPart& p) {
    double sum = 0;
    for (const auto& n : p.notes) sum += n.length;
    // The divisor is at least 1, so a part without notes has a mean of 0.
    return sum / static_cast<double>(std::max<std::size_t>(1, p.notes.size()));
}

PartVoice voice_of(daw::VoiceAnswer a) {
    switch (a) {
        case daw::VoiceAnswer::Mono: return PartVoice::Mono;
        case daw::VoiceAnswer::Poly: return PartVoice::Poly;
        default: return PartVoice::Unknown;
    }
}

// Mixes seed and part index into a repeatable number, so the same import picks the same recipe
// again. Bit 0 is cleared and then set by the odd constant, which keeps x from being zero before
// the shift steps; zero would pass through them unchanged.
std::uint64_t import_pick_hash(std::uint64_t seed, std::uint64_t part) {
    std::uint64_t x = seed + 7919 * part;
    x ^= 0x5EC19E5ULL;
    x = (x * 0x9E3779B97F4A7C15ULL) & ~1ULL;
    x ^= 0xD1B54A32D192ED03ULL;
    x ^= x >> 12;
    x ^= x << 25;
    x ^= x >> 27;
    return x * 0x2545F4914F6CDD1DULL;
}

}  // namespace

// Tries three matches of falling strictness: the text equals a role, the text contains a role, or
// it shares whole words with one. The text is first lower-cased, its inner white space collapsed
// and its ends trimmed, so "  Warm \t PAD! " becomes "warm pad".
std::optional<std::string> canonical_instrument_word(std::string_view text) {
    std::string norm;
    bool pending_space = false;
    for (char ch : trim_spaces(text)) {
        if (space_byte(static_cast<unsigned char>(ch))) {
            pending_space = true;
            continue;
        }
        if (pending_space && !norm.empty()) norm += ' ';
        pending_space = false;
        norm += text::ascii_lower(ch);
    }
    const std::string_view t = trim_to_word_chars(norm);
    if (t.empty()) return std::nullopt;
    const auto& roles = assist::import_role_words();
    for (std::string_view r : roles)
        if (r == t) return std::string(r);
    // The first role in list order that occurs in the text wins, not the longest, so the order of
    // the role list matters.
    for (std::string_view r : roles)
        if (contains(t, r)) return std::string(r);
    std::vector<std::string_view> runs;
    for (std::string_view w : word_runs(t))
        if (w.size() >= 3) runs.push_back(w);
    std::size_t best = 0;
    std::optional<std::string> answer;
    for (std::string_view r : roles) {
        const auto words = split_spaces(r);
        std::size_t score = 0;
        for (std::string_view w : runs)
            if (std::find(words.begin(), words.end(), w) != words.end()) ++score;
        // On equal scores the later role replaces the earlier one.
        if (score > 0 && score >= best) {
            best = score;
            answer = std::string(r);
        }
    }
    return answer;
}

// For an even number of notes this is the upper of the two middle keys: 40, 50, 60, 70 gives 60. A
// part without notes gives 0, which choose_import_instruments leaves out of its low-key test.
std::uint8_t median_part_key(const assist::ImportPart& p) {
    if (p.notes.empty()) return 0;
    std::vector<std::uint8_t> keys;
    for (const auto& n : p.notes) keys.push_back(n.key);
    std::sort(keys.begin(), keys.end());
    return keys[keys.size() / 2];
}


// Uses the first reply entry for this part if its cleaned text is non-empty and shorter than 40
// bytes, else the part's own name. The fallback also drops digits, so "Kick_01" becomes "kick",
// and it can end up empty.
std::string sample_display_name(const assist::ImportPart& p, const assist::ImportReply& reply, std::uint64_t index) {
    for (const auto& [i, text] : reply.samples) {
        if (i != index) continue;
        std::string kept;
        for (char c : text)
            if (word_byte(static_cast<unsigned char>(c)) || c == ' ' || c == '-') kept += c;
        const std::string name = text::ascii_lower(trim_spaces(kept));
        if (!name.empty() && name.size() < 40) return name;
        break;
    }
    std::string kept;
    for (char c : p.name) {
        const auto u = static_cast<unsigned char>(c);
        if ((word_byte(u) && !(c >= '0' && c <= '9')) || c == ' ' || c == '-') kept += c;
    }
    return text::ascii_lower(trim_spaces(kept));
}

// Narrows the ranked recipes by genre, earlier use and voice, then prefers those that match the
// part's own words. The final pick is a hash choice among near-equal scores, so parts vary while
// one seed stays repeatable. Nothing is returned for styles or roles that recipes do not serve,
// and the caller then falls back to the palette.
std::optional<std::pair<std::string, std::string>> pick_import_recipe(std::string_view style, std::string_view role,
                                                                      std::uint64_t part, std::uint64_t seed,
                                                                      std::string_view words,
                                                                      const std::vector<std::string>& used,
                                                                      PartVoice voice) {
    static constexpr std::string_view kRoles[] = {"arp",        "pluck",      "riser",       "texture",
                                                  "warm pad",   "dark pad",   "sub bass",    "stab chord",
                                                  "growl bass", "ambient pad", "wobble bass", "rolling bass"};
    if (style == "orchestral" || style == "jazz" || style == "rock" || style == "folk") return std::nullopt;
    if (std::find(std::begin(kRoles), std::end(kRoles), role) == std::end(kRoles)) return std::nullopt;
    if (trim_spaces(style).empty()) return std::nullopt;
    const recipes::RecipeLibrary lib = recipes::cached_recipes();
    if (!lib || lib->recipes.empty()) return std::nullopt;
    const std::string lowered = " " + text::ascii_lower(words) + " ";
    const auto role_words = split_spaces(role);
    std::string name_text = " ";
    for (std::string_view run : word_runs(lowered)) {
        // Role words are left out because they would match recipes for the role alone, saying
        // nothing particular about this part. Runs under three bytes are dropped too.
        if (run.size() < 3 || std::find(role_words.begin(), role_words.end(), run) != role_words.end()) continue;
        if (name_text.size() > 1) name_text += ' ';
        name_text += run;
    }
    name_text += ' ';
    const auto ranked = recipes::rank_recipes(lib->recipes, role, style, words, -1.0);
    std::vector<recipes::RankedRecipe> first;
    for (const auto& r : ranked) {
        if (!r.recipe || recipes::genre_match_score(*r.recipe, style) < 0.8) continue;
        if (std::find(used.begin(), used.end(), r.recipe->id) != used.end()) continue;
        // Only a part known to be polyphonic refuses a mono recipe; an unknown voice accepts it.
        if (zori::recipe_is_mono(*r.recipe) == daw::VoiceAnswer::Mono && voice == PartVoice::Poly) continue;
        first.push_back(r);
    }
    std::vector<recipes::RankedRecipe> second;
    for (const auto& r : first)
        if (recipe_matches_words(name_text, r)) second.push_back(r);
    const std::vector<recipes::RankedRecipe>* pool = &second;
    if (second.empty()) {
        // A bass role needs a word match to get a recipe, except for a sub bass in trap, which may
        // use the wider pool.
        if (contains(role, "bass") && !(style == "trap" && role == "sub bass")) return std::nullopt;
        if (first.empty()) return std::nullopt;
        pool = &first;
    }
    std::vector<const recipes::Recipe*> near;
    // Keeps recipes within 1.0 of the front entry's score: with 5.0 in front, 4.2 stays and 3.9
    // goes. The front entry itself qualifies, so the modulo below has a non-zero divisor.
    for (const auto& r : *pool)
        if (r.score >= pool->front().score - 1.0) near.push_back(r.recipe);
    const recipes::Recipe* chosen = near[import_pick_hash(seed, part) % near.size()];
    return std::make_pair(chosen->id, chosen->name);
}

// Looks in the catalogue first, so a listed sound gets its stored reference and label. An unlisted
// recipe gets a reference built from its id, and another kind asks the preset lookup and ends at a
// bare "kind:" reference, so sound_ref is filled even when nothing is found.
InstrumentChoice instrument_choice_for(const ImportCatalogue& c, std::string_view kind, std::string_view name) {
    if (kind == "auto") return {"auto", "", "auto", "General MIDI (soundfont or built-in)"};
    if (const CatalogueEntry* e = catalogue_match_word(c, kind, name))
        return {e->kind, e->name, e->reference, catalogue_entry_label(*e)};
    InstrumentChoice out{std::string(kind), std::string(name), {}, std::string(kind) + ": " + std::string(name)};
    if (kind == "recipe") out.sound_ref = "recipe:" + std::string(name);
    else out.sound_ref = daw::find_instrument_preset(kind, name).value_or("kind:" + std::string(kind));
    return out;
}

InstrumentChoice resolve_part_instrument(const ImportCatalogue& c, std::string_view style, std::string_view word,
                                         std::uint64_t part, double tempo, std::uint64_t seed, std::string_view words,
                                         std::vector<std::string>& used, PartVoice voice) {
    if (word == "drums") {
        if (style == "orchestral" || style == "cinematic") return instrument_choice_for(c, "auto", "");
        return instrument_choice_for(c, "drums", catalogue_kit(c, style, words, tempo));
    }
    if (auto recipe = pick_import_recipe(style, word, part, seed, words, used, voice)) {
        // Recording the id keeps later parts from getting the same recipe, so one used list must
        // be shared across all parts of a song.
        used.push_back(recipe->first);
        return instrument_choice_for(c, "recipe", recipe->first);
    }
    const PaletteEntry e = pick_part_instrument(c, style, word, part, tempo, seed, voice);
    return instrument_choice_for(c, e.first, e.second);
}

// Answers only for recipes and the "nova" kind; everything else is Unknown, and the caller then
// adds no voice note.
PartVoice choice_voice_mode(const InstrumentChoice& c) {
    if (c.kind == "recipe" || (c.sound_ref.size() >= 7 && c.sound_ref.starts_with("recipe:")))
        return voice_of(zori::preset_is_mono("recipe", c.sound_ref));
    if (c.kind == "nova") {
        PartVoice v = voice_of(zori::preset_is_mono("nova", c.sound_ref));
        if (v != PartVoice::Unknown) return v;
        std::string_view n = c.name;
        // If the reference gives no answer, the name is tried without its prefix: "Bank: Soft
        // Lead" is looked up as "Soft Lead".
        if (std::size_t at = n.rfind(": "); at != std::string_view::npos) n = n.substr(at + 2);
        return voice_of(zori::preset_is_mono("nova", n));
    }
    return PartVoice::Unknown;
}

std::vector<PartInstrumentChoice> choose_import_instruments(const assist::ImportSong& song,
                                                            const assist::ImportReply& reply, std::string_view style,
                                                            std::uint64_t seed, const ImportCatalogue& catalogue) {
    std::size_t m = 0;
    for (const auto& p : song.parts)
        if (p.audio_placements == 0 && p.has_program) ++m;
    // Limits how many parts may take the same word from the reply: 9 melodic parts allow 3, while
    // 4 parts give 4 / 3 = 1, raised to 2.
    const std::size_t cap = std::max<std::size_t>(2, m / 3);
    std::map<std::string, std::size_t> usage;
    std::vector<std::string> used;
    const double tempo = song.tempo.value_or(0);
    std::vector<PartInstrumentChoice> out;
    // The index counts audio parts as well, although they are skipped, because the reply's roles
    // and samples are matched by position in song.parts.
    for (std::uint64_t i = 0; i < song.parts.size(); ++i) {
        const assist::ImportPart& p = song.parts[i];
        if (p.audio_placements > 0) continue;
        std::optional<std::string> w;
        for (const auto& [idx, text] : reply.roles)
            if (idx == i) {
                w = canonical_instrument_word(text);
                break;
            }
        // In these styles the reply's word is dropped for programs below 80, so the word comes
        // from the part itself.
        if ((style == "folk" || style == "jazz" || style == "cinematic" || style == "orchestral") && p.has_program &&
            p.program < 80)
            w.reset();
        // A sample part is finished here: it takes no part in the word counts or the recipe
        // choice.
        if (p.sample_slot && p.drum_sample) {
            const std::string n = sample_display_name(p, reply, i);
            out.push_back({"drum sample", "lib", n, "lib:" + n,
                           "drum sample: \"" + n + "\" from the library, else its own sample", i});
            continue;
        }
        const std::uint8_t k = median_part_key(p);
        const assist::PolyphonyStats s = assist::analyse_polyphony(spans_of(p));
        const bool overlapping = s.overlap_share >= 0.1f || s.overlap_start_share >= 0.08f;
        PartVoice voice = PartVoice::Unknown;
        // Voices that overlap only briefly still count as mono, so a line with slightly late note
        // ends is not taken for chords. The voice stays Unknown without a program or without
        // notes.
        if (p.has_program && s.notes > 0) voice = s.max_voices < 2 ? PartVoice::Mono : (overlapping ? PartVoice::Poly : PartVoice::Mono);
        const bool chordal = s.max_voices >= 3 && overlapping;
        std::string word;
        bool guessed = false;
        if (!p.has_program) word = "drums";
        else {
            // The reply's word is rejected if it is missing, a lead for a chordal part, drums for
            // a part with a program, out of range, or at its cap. A "sub bass" with median key 64
            // is rejected, and so is a "pluck" with median key 36. The test for a missing word
            // must come first, since the others dereference w.
            const bool guess = !w || (chordal && contains(*w, "lead")) || *w == "drums" ||
                               (contains(*w, "bass") && k > 59) || (!contains(*w, "bass") && k >= 1 && k <= 42) ||
                               usage[*w] >= cap;
            if (guess) {
                word = instrument_for_part_words(p);
                guessed = true;
            } else {
                word = *w;
            }
        }
        // Applies to guessed words as well, since the guess may also name a lead. A chordal part
        // with a mean length of 2.0 becomes a warm pad, one of 1.5 or less a stab chord.
        if (chordal && contains(word, "lead")) word = mean_length(p) > 1.5 ? "warm pad" : "stab chord";
        // Counts the final word, guessed or not, so guesses also use up the cap that later reply
        // words are tested against.
        if (p.has_program) ++usage[word];
        const std::string words = p.name + " " + p.source + " " + reply.style;
        const InstrumentChoice c = resolve_part_instrument(catalogue, style, word, i, tempo, seed, words, used, voice);
        const PartVoice v = choice_voice_mode(c);
        std::string voice_note;
        if (voice != PartVoice::Unknown && v != PartVoice::Unknown) {
            const bool poly = voice == PartVoice::Poly;
            // The note appears only if both sides are known, for example " (poly part, mono voice:
            // set to poly on import)".
            voice_note = std::string(" (") + (poly ? "poly" : "mono") + " part, " + (v == PartVoice::Mono ? "mono" : "poly") +
                         " voice" + (poly && v == PartVoice::Mono ? ": set to poly on import" : "") + ")";
        }
        const std::string line = word + (guessed ? " (guessed from name and range)" : "") + " - " + c.label + voice_note;
        out.push_back({word, c.kind, c.name, c.sound_ref, line, i});
    }
    return out;
}

}  // namespace tovu::aitools
