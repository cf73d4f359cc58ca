/*
 * Turns a typed request into tool calls by fixed word rules, without a model. parse_edit_command
 * sets flags from the prepared text t, then runs its numbered steps in order and appends to `out`,
 * so calls come out in step order. Undo and recipe return at once with a single call. After them,
 * the added_ flags tell later steps what is already claimed, so moving a step changes the outcome
 * of others. Matching uses t, while free-text arguments come from the untouched request. An empty
 * result means that no rule applied.
 */
#include "assist/edit_command.h"

#include <initializer_list>
#include <string>

#include "assist/genre_words.h"
#include "assist/sound_words.h"
#include "assist/word_match.h"

namespace tovu::assist {

namespace {

// Genre words that are also everyday sound words: alone, with sound
// changes asked for, they describe a tweak rather than a new genre.
bool is_sound_word_alias(std::string_view w) { return is_one_of(w, {"808", "dark", "deep", "epic", "metal"}); }

// The clauses of a request, split at commas, semicolons and the words that
// join requests ("and", "then", "also"), each trimmed; the words that ask
// for one part are passed on without the words about another.
std::vector<std::string> request_clauses(std::string_view text) {
    std::vector<std::string> out;
    std::string cur;
    // Join words are looked up in `lower` at the same index i that walks `text`, so both must line
    // up character by character. The clauses are cut from `text` and keep its capitals.
    const std::string lower = prepare_words(text, "", false);
    auto flush = [&] {
        std::size_t a = 0, b = cur.size();
        while (a < b && cur[a] == ' ') ++a;
        while (b > a && cur[b - 1] == ' ') --b;
        // Separators in a row, as in ", and ", leave only blanks between them, and such a clause
        // is dropped.
        if (b > a) out.push_back(cur.substr(a, b - a));
        cur.clear();
    };
    for (std::size_t i = 0; i < text.size();) {
        if (text[i] == ',' || text[i] == ';') {
            flush();
            ++i;
            continue;
        }
        bool joined = false;
        for (std::string_view w : {" and ", " then ", " also "}) {
            if (i + w.size() <= lower.size() && std::string_view(lower).substr(i, w.size()) == w) {
                flush();
                // The blank after the join word is left in place because the next join word needs
                // it in front: in "bass and then drums", " then " is still found after " and ".
                i += w.size() - 1;
                joined = true;
                break;
            }
        }
        if (joined) continue;
        cur += text[i];
        ++i;
    }
    flush();
    return out;
}

}  // namespace

// Entries with a blank are searched as phrases and the others as single words. A hyphenated entry
// such as "fade-out" takes the single-word path.
bool has_word(std::string_view prepared, std::string_view word) {
    if (word.find(' ') != std::string_view::npos) return contains(prepared, word);
    return contains_word(prepared, word);
}

std::vector<ToolCall> parse_edit_command(std::string_view text, bool /*first_flag*/, bool track_selected) {
    const std::string t = prepare_words(text, ",.!?;:", true);
    auto any = [&](std::initializer_list<std::string_view> words) {
        for (auto w : words)
            if (has_word(t, w)) return true;
        return false;
    };
    // Unlike `any`, these patterns carry their own blanks, which mark the word edges.
    auto bounded = [&](std::initializer_list<std::string_view> pats) { return contains_any(t, pats); };
    std::vector<ToolCall> out;
    auto add = [&](std::string_view tool, std::string_view arg) { out.push_back(make_tool_call(tool, arg)); };

    const bool S = any({"verse", "verses", "chorus", "choruses", "hook", "drop", "drops", "bridge", "intro", "outro",
                        "breakdown", "section", "sections", "bars", "bar", "refrain", "ending"});
    // The list above without "section", "sections", "bar" and "bars": N needs a named part of the
    // song, while S also accepts a general mention.
    const bool N = any({"verse", "verses", "chorus", "choruses", "hook", "drop", "drops", "bridge", "intro", "outro",
                        "breakdown", "refrain", "ending"});
    const bool P = any({"bass", "drums", "drum", "lead", "pad", "pads", "chords", "arp", "melody", "vocals", "vocal",
                        "kick", "keys", "strings", "guitar", "piano"});
    const bool V = any({"add", "insert", "make", "put", "write", "give", "create"});
    const bool A = any({"automate", "automation"});
    const bool D = any({"half-time", "half time", "halftime", "double-time", "double time", "doubletime"});
    const bool B = any({"build", "buildup", "build-up", "build up"});
    // A section, an instrument and an action together, as in "mute the drums in the chorus". It is
    // tested ahead of the section tools, so "remove the bass in the intro" does not remove the
    // intro.
    const bool PA = S && P &&
                    (any({"out", "mute", "unmute", "silence", "solo", "only", "remove", "delete", "cut", "mute the"}) ||
                     (has_word(t, "bring") && has_word(t, "back")) || (has_word(t, "bring") && has_word(t, "in")));
    // Busier or sparser drums: the drum pattern, not a sound's modulation
    // and not a new drum track.
    // The drums there are: named with "the", or with a comparative ("a busy
    // beat" asks for a new part).
    const bool drums_named = any({"the drums", "the drum", "the beat", "the groove", "the percussion", "the kit",
                                  "busier drums", "sparser drums", "denser drums", "simpler drums"});
    const bool busier = any({"busier", "busy", "denser", "more hits", "fuller", "more fills"});
    const bool sparser = any({"sparser", "sparse", "simpler", "less busy", "thinner", "fewer hits"});
    const bool DP = drums_named && (busier || sparser) && !S;
    // A tempo change for part of the song. "tempo" or "bpm" needs a named section or a starting
    // bar or beat; "slow down in the outro" works without those words, but not when an instrument
    // or automation is mentioned.
    bool ST = false;
    if (any({"tempo", "bpm"})) ST = N || any({"from bar", "from beat"});
    else ST = N && any({"slow down", "speed up", "slower", "faster"}) && !P && !A;

    // 1. Undo.
    if (any({"undo", "revert", "go back", "take that back"})) return {make_tool_call("undo", "")};
    // 2. Recipe.
    {
        const bool recipe_word = bounded({" recipe ", " recipes "});
        const bool sound = contains(t, "riddim growl") ||
                           bounded({" growl ", " reese ", " wobble ", " supersaw ", " screech ", " 808 ", " sine sub ",
                                    " colour bass ", " color bass ", " noise sweep ", " pluck arp ", " chord stab ",
                                    " stabs "});
        const bool verb = bounded({" use a ", " use an ", " use the ", " make the ", " give the ", " turn the ",
                                   " put a ", " switch the ", " swap the "});
        const bool part = bounded({" use ", " bass ", " lead ", " pad ", " chords ", " chord ", " arp ", " pluck ",
                                   " sub ", " riser ", " it "});
        // "please use a reese bass here" has a sound, a verb and a part. " use " is also in the
        // part list, so "use a", "use an" and "use the" meet both conditions at once.
        if (recipe_word || (sound && verb && part)) return {make_tool_call("recipe", text)};
    }
    // 3. Structural choice.
    bool added_part = false, added_feel = false, added_section = false;
    bool added_gesture = false, added_shape = false, added_layer = false, added_synth = false, added_drums = false;
    // A part change comes before a drum feel, and a drum feel before the section tools. Gestures,
    // shapes, layers, drum patterns and synth changes are tried only when none of these applied.
    if (PA) {
        add("part", text);
        added_part = true;
    } else if (D) {
        add("drum_feel", text);
        added_feel = true;
    } else {
        // The first matching rule wins, so at most one section tool is called. "make the chorus 8
        // bars" ends at resize_section, because a named section, "make" and "bars" meet there.
        bool fired = true;
        if (B && V && !A && !any({"filter", "volume"})) add("add_build", text);
        else if (V && has_word(t, "breakdown")) add("add_breakdown", text);
        else if (S && any({"swap", "switch", "reorder", "exchange"})) add("swap_sections", text);
        else if (N && has_word(t, "move") && any({"before", "after"})) add("move_section", text);
        else if (S && !P && any({"repeat", "duplicate", "twice", "again"})) add("repeat_section", text);
        else if (N && (any({"extend", "lengthen", "shorten", "trim"}) ||
                       (has_word(t, "make") && has_word(t, "bars") && !any({"build", "tempo", "bpm"}))))
            add("resize_section", text);
        else if (S && !P && any({"remove", "delete", "cut", "skip", "get rid of", "lose"})) add("remove_section", text);
        else fired = false;
        added_section = fired;
        if (!fired) {
            // A gesture rules out a shape. The glide phrases ask for a synth setting and not for a
            // drawn gesture, so they are kept out here.
            if (parse_gesture_request(text) &&
                !any({"glide time", "portamento time", "more glide", "less glide", "longer glide", "shorter glide"})) {
                add("gesture", text);
                added_gesture = true;
            } else if (any({"filter sweep", "sweep up", "sweep down", "open the filter", "open up the filter",
                            "close the filter", "filter open", "volume swell", "swell", "crescendo", "fade out",
                            "fade in", "fade-out", "fadeout", "pump", "pumping", "sidechain", "side-chain", "riser",
                            "muffle", "filter up", "filter down"})) {
                add("shape", text);
                added_shape = true;
            }
            // Tested on its own, so a layer can join a gesture or a shape in the same request.
            if (any({"layer", "layered", "layering", "octave double", "double the melody", "double the lead",
                     "octave up", "octave below", "fifths", "power chords", "choir layer", "choir pad", "pad layer",
                     "stack"}) ||
                (has_word(t, "octave") && any({"double", "doubling", "add"}))) {
                add("layer", text);
                added_layer = true;
            }
            if (DP) {
                add("drum_pattern", sparser && !busier ? "sparser" : "busier");
                added_drums = true;
            } else if (!added_gesture && !added_shape && !added_layer && !apply_redesign_words(text).empty()) {
                add("synth", text);
                added_synth = true;
            }
        }
    }
    // 4. Tempo.
    if (ST && !added_part && !added_feel && !added_section) {
        add("section_tempo", text);
    } else {
        std::vector<std::string_view> pieces;
        {
            std::size_t i = 0;
            const std::string_view tv = t;
            while (i < tv.size()) {
                while (i < tv.size() && (tv[i] == ' ' || tv[i] == '\t' || tv[i] == '\n' || tv[i] == '\r')) ++i;
                std::size_t j = i;
                while (j < tv.size() && !(tv[j] == ' ' || tv[j] == '\t' || tv[j] == '\n' || tv[j] == '\r')) ++j;
                if (j > i) pieces.push_back(tv.substr(i, j - i));
                i = j;
            }
        }
        const bool has_tempo = has_word(t, "tempo");
        for (std::size_t k = 0; k < pieces.size(); ++k) {
            std::string_view p = pieces[k];
            // Accepts "128bpm", "128 bpm", or a number anywhere in a request with "tempo". In "add
            // 8 bars at 128 bpm" the 8 is passed over, because no "bpm" follows it.
            const bool ends_bpm = p.size() >= 3 && p.substr(p.size() - 3) == "bpm";
            while (p.size() >= 3 && p.substr(p.size() - 3) == "bpm") p.remove_suffix(3);
            double v = 0;
            if (!read_decimal(p, v)) continue;
            const bool next_bpm = k + 1 < pieces.size() && pieces[k + 1].substr(0, 3) == "bpm";
            if (!(ends_bpm || next_bpm || has_tempo)) continue;
            // The range keeps small counts out when "tempo" alone qualifies a number: "8 bars at
            // tempo 128" gives just 128.
            if (v >= 40 && v <= 240) add("tempo", shortest_decimal(v));
        }
        // A relative change is used only while no call at all has been made, so a tempo found
        // above or any earlier tool rules it out. Faster is tested before slower.
        if (out.empty()) {
            if (has_tempo && any({"faster", "speed up", "up"})) add("tempo", "+8%");
            else if (has_tempo && any({"slower", "slow down", "down"})) add("tempo", "-8%");
        }
    }
    // 5. Harmony.
    if (!added_layer &&
        any({"harmony", "harmonies", "harmonize", "harmonise", "harmonized", "thirds", "sixths", "backing vocals"}))
        add("harmony", text);
    // 6. Accompaniment by part.
    bool accompanied = false;
    if (!PA && !D && !added_gesture && !added_shape && !added_layer) {
        struct Cls {
            std::string_view name;
            std::initializer_list<std::string_view> phrases;
        };
        static const Cls kClasses[] = {
            {"bass", {"bassline", "bass line", "a bass", "add bass", "bass part"}},
            {"chords", {"chords", "chord part", "comping", "stabs"}},
            {"pad", {"a pad", "pads", "add pad", "strings"}},
            {"arp", {"arp", "arpeggio", "arpeggios"}},
            {"melody", {"counter melody", "countermelody", "a melody", "add melody", "lead line"}},
            {"drums", {"drums", "a beat", "drum part", "percussion"}},
        };
        // One "no" anywhere turns off this whole step, so "no drums, just a pad" adds neither.
        const bool no = has_word(t, "no");
        const std::vector<std::string> clauses = request_clauses(text);
        for (const auto& c : kClasses) {
            // Drums made busier or sparser are the drums there are.
            if (DP && c.name == "drums") continue;
            bool found = false;
            for (auto ph : c.phrases)
                if (has_word(t, ph)) found = true;
            if (!found || no) continue;
            // The part is written from the clause that asks for it.
            std::string words(text);
            // The first clause naming the part becomes its wording: "add a bassline and a pad"
            // gives "bass add a bassline" and "pad a pad". If no clause holds the phrase, the
            // whole request is used.
            for (const std::string& clause : clauses) {
                const std::string ct = prepare_words(clause, ",.!?;:", true);
                bool here = false;
                for (auto ph : c.phrases) here = here || has_word(ct, ph);
                if (here) {
                    words = clause;
                    break;
                }
            }
            std::string arg(c.name);
            arg += ' ';
            arg += words;
            add("accompany", arg);
            accompanied = true;
        }
    }
    // 7. General accompaniment.
    if (!accompanied && !D && !PA && !added_gesture && !added_shape && !added_layer &&
        any({"accompaniment", "accompany", "accompanying", "backing"})) {
        add("accompany", "chords " + std::string(text));
        add("accompany", "bass " + std::string(text));
    }
    // 8. Word tools.
    if (any({"decorate", "ornament", "ornaments", "embellish", "fancier", "busier melody"})) add("decorate", "");
    if (any({"variations", "variation", "theme and variations", "develop the theme"})) add("variations", "");
    if (any({"growl technique", "skin it", "chop it", "gate it", "gated", "more percussive", "riddim it"})) {
        // The first style in list order wins, whatever its place in the text; without one the
        // argument is "auto".
        std::string_view style = "auto";
        for (auto s : {"riddim", "brostep", "neuro", "melodic"})
            if (has_word(t, s)) {
                style = s;
                break;
            }
        add("skin", style);
    }
    // "filter sweep" is also a shape phrase, so a shape already added keeps the same words from
    // asking for automation again.
    if (!added_shape && any({"automate", "automation", "filter sweep", "sweeps", "movement in the"}))
        add("automate", text);
    // 9. Redesign, restyle or tweak.
    const bool structural =
        added_part || added_feel || added_section || added_gesture || added_shape || added_layer || added_drums;
    bool redesign_word = false;
    std::optional<GenreMatch> genre;
    if (!structural) {
        redesign_word = any({"redo", "re-do", "new instrument", "different instrument", "change the instrument",
                             "instrumentation", "redesign", "re-design", "another sound", "new sound",
                             "different sound", "new patch", "swap the"});
        if (!added_synth && !ST) genre = genre_of_text(text);
    }
    const std::size_t sound_changes = parse_redesign_request(text).changes.size();
    // A word such as "dark" next to real sound changes no longer counts as a genre, which leaves
    // the request to the redesign and tweak branches.
    if (genre && is_sound_word_alias(genre->word) && sound_changes > 0) genre.reset();
    if (genre) {
        // A genre leads to a call when a restyling word is present or nothing else was found.
        // Otherwise it is taken as a description of the calls already made, and it still keeps the
        // redesign and tweak branches from running.
        if (any({"make it", "sound like", "sound more", "more", "into", "turn it", "style", "restyle", "vibe",
                 "feel"}) ||
            out.empty()) {
            // With a track selected and "this", "track" or "patch" in the request, only that sound
            // is meant, and the whole text goes along. A restyle receives just the genre's name.
            if (track_selected && any({"this", "track", "patch"})) add("redesign", text);
            else add("restyle", genre->name);
        }
    } else if (redesign_word) {
        add("redesign", text);
    } else if (sound_changes > 0 && !added_part && !added_feel && !added_section && !added_gesture && !added_shape &&
               !added_drums &&
               !added_synth) {
        // Reached only without a genre or redesign word. A layer does not stand in the way, so a
        // request can add one and also be tweaked.
        add("tweak", text);
    }
    // 10. Feel.
    if (any({"sadder", "happier", "melancholy", "melancholic", "triumphant", "triumph", "emotional", "emotion",
             "mood", "moodier", "calmer", "stormy", "angrier", "bittersweet", "lullaby", "dreamier", "heroic", "epic",
             "slow burn", "more intense", "less intense", "nostalgic", "uplifting", "heartbreaking"}))
        add("feel", arc_of_text(text).value_or("auto"));
    // 11. Tune check.
    if (any({"tune check", "in tune", "out of tune", "detuned"})) add("tunecheck", "");
    // 12. Mix.
    if (any({"mix it", "master it", "mixdown", "mastering", "mix and master", "louder"})) add("mix", "");
    return out;
}

}  // namespace tovu::assist
