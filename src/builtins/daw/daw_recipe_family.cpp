/*
 * Answers the recipe commands by joining the recipe library to the open project. recipe_builtins
 * picks a handler by name; the handlers fetch the cached library, and those that change a track
 * lock the project, call apply_recipe_to_track and report the edit once the lock is released.
 * Listing, describing and suggesting work from the library alone and take no project lock. The
 * free-text request goes through the same apply step, after choosing track, role and recipe from
 * the words of the phrase.
 */
#include "builtins/daw/daw_recipe_family.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "builtins/daw/daw_args.h"
#include "builtins/daw/daw_state.h"
#include "recipes/recipe_apply.h"
#include "recipes/recipe_library.h"
#include "recipes/recipe_select.h"
#include "recipes/recipe_words.h"
#include "seqhelp/result_values.h"
#include "text/text_case.h"

namespace tovu::runtime {
namespace {

using recipes::Recipe;
using recipes::RecipeLibrary;

// recipe_builtins sorts these names by length before comparing them, so a new name needs an entry
// here and a comparison under the case for its exact length.
constexpr std::string_view kDawRecipeFamilyNames[] = {"daw_recipe_list",    "daw_recipe_info",    "daw_recipe_apply",
                                       "daw_recipe_agent",   "daw_recipe_genres",  "daw_recipe_reload",
                                       "daw_recipe_suggest", "daw_recipe_problems", "daw_recipe_apply_part"};

constexpr std::string_view kSelectTrack = "Select a track (or name it: the bass, the lead, the pad ...) for a sound recipe.";

DawValue texts(const std::vector<std::string>& list) {
    std::vector<DawValue> out;
    out.reserve(list.size());
    for (const std::string& s : list) out.push_back(DawValue::str(s));
    return DawValue::items(std::move(out));
}

std::string lower(std::string_view s) { return text::utf8_to_lower(s); }

// The variation argument as a seed: made positive, fraction dropped,
// saturating, plus the command's offset (wrapping).
std::uint64_t seed_of(const DawArgs& a, std::size_t i, std::uint64_t offset) {
    // The sign is dropped before the cast, so -2.7 with offset 7 gives 2 + 7 = 9.
    const double v = std::fabs(arg_f64(a, i));
    std::uint64_t n;
    // Written as a negated comparison so that NaN takes this branch as well as values of 2 to the
    // 64th and above, none of which can be cast. The maximum then wraps with the offset: plus 1
    // gives 0, plus 7 gives 6.
    if (!(v < 18446744073709551616.0)) n = std::numeric_limits<std::uint64_t>::max();
    else n = static_cast<std::uint64_t>(v);
    return n + offset;
}

// Returns positions in the track's full clip list, audio clips included in the count, so the
// result can index t.clips directly.
std::vector<std::size_t> midi_clips(const daw::Track& t) {
    std::vector<std::size_t> out;
    for (std::size_t i = 0; i < t.clips.size(); ++i)
        if (!t.clips[i].is_audio()) out.push_back(i);
    return out;
}

// The first track whose lower-cased name holds the word and that is neither
// an audio track nor the drum kit.
std::optional<std::size_t> find_track_by_word(const std::vector<daw::Track>& tracks, std::string_view word) {
    for (std::size_t i = 0; i < tracks.size(); ++i) {
        const daw::Track& t = tracks[i];
        if (t.is_audio || t.instrument_kind == "drums") continue;
        // Only the track name is lower-cased here, so the word must arrive in lower case. It may
        // sit inside a longer word: "bass" also finds a track called "Bassline".
        if (lower(t.name).find(word) != std::string::npos) return i;
    }
    return std::nullopt;
}

DawReply recipe_list(const DawArgs& a) {
    const RecipeLibrary lib = recipes::cached_recipes();
    const std::string role = lower(arg_str(a, 0)), genre = lower(arg_str(a, 1));
    // Holds pointers into lib->recipes, so lib has to stay in scope until the rows are built.
    std::vector<const Recipe*> kept;
    for (const Recipe& r : lib->recipes) {
        if (!role.empty() && r.role != role) continue;
        // One filter serves both lists: a recipe stays if the word is among its genres or its
        // styles. The filter is lower-cased but the stored words are compared as they are. An
        // empty filter lets everything through.
        if (!genre.empty() && std::find(r.genres.begin(), r.genres.end(), genre) == r.genres.end() &&
            std::find(r.styles.begin(), r.styles.end(), genre) == r.styles.end())
            continue;
        kept.push_back(&r);
    }
    // The stable sort groups by role rank and leaves recipes of equal rank in library order.
    std::stable_sort(kept.begin(), kept.end(), [](const Recipe* x, const Recipe* y) {
        return recipes::recipe_role_rank(x->role) < recipes::recipe_role_rank(y->role);
    });
    std::vector<DawValue> out;
    for (const Recipe* r : kept)
        for (std::string& s : recipes::recipe_list_row(*r)) out.push_back(DawValue::str(std::move(s)));
    return DawValue::items(std::move(out));
}

DawReply recipe_info(const DawArgs& a) {
    const RecipeLibrary lib = recipes::cached_recipes();
    const Recipe* r = recipes::find_recipe(lib->recipes, arg_str(a, 0));
    // An unknown recipe gives an empty list, not a failure.
    if (!r) return DawValue::items({});
    std::vector<DawValue> out;
    for (std::string& s : recipes::recipe_info_texts(*r)) out.push_back(DawValue::str(std::move(s)));
    return DawValue::items(std::move(out));
}

// Serves two commands whose arguments differ. The plain form takes track, recipe and variation;
// the part form has a clip index after the track, which moves recipe and variation one place on.
DawReply recipe_apply(DawState& st, const DawArgs& a, bool part) {
    const RecipeLibrary lib = recipes::cached_recipes();
    const std::string wanted = arg_str(a, part ? 2 : 1);
    const Recipe* r = recipes::find_recipe(lib->recipes, wanted);
    if (!r) return DawValue::str("No recipe '" + wanted + "'");
    std::string report;
    {
        auto g = st.lock();
        daw::DawEngine& e = st.engine();
        daw::Project& p = e.project;
        const std::size_t track = static_cast<std::size_t>(arg_usize(a, 0));
        std::vector<std::size_t> clips;
        std::uint64_t seed;
        if (part) {
            if (track < p.tracks.size()) {
                const daw::Track& t = p.tracks[track];
                // A negative clip index that was really passed means all MIDI clips of the track.
                // Otherwise one clip is named, and an index beyond the end leaves the list empty.
                // A bad track index also leaves it empty and is handed on to
                // apply_recipe_to_track, whose report becomes the answer.
                if (has_arg(a, 1) && arg_f64(a, 1) < 0.0) {
                    clips = midi_clips(t);
                } else {
                    const std::size_t i = static_cast<std::size_t>(arg_usize(a, 1));
                    if (i < t.clips.size()) clips.push_back(i);
                }
            }
            // The offset differs between the two commands, so the same variation number gives them
            // different seeds: variation 0 becomes 7 here and 1 in the plain form.
            seed = seed_of(a, 3, 7);
        } else {
            seed = seed_of(a, 2, 1);
        }
        report = recipes::apply_recipe_to_track(p, track, *r, clips, "", "", seed, e.sample_rate);
    }
    st.edited();
    st.status = report;
    return DawValue::str(report);
}

DawReply recipe_agent(DawState& st, const DawArgs& a) {
    const RecipeLibrary lib = recipes::cached_recipes();
    const std::string phrase = arg_str(a, 1);
    // The added spaces let a word at either end of the phrase match a pattern with spaces around
    // it: "show basses" becomes " show basses " and matches " show ".
    const std::string padded = " " + lower(phrase) + " ";
    const std::optional<std::string> part = recipes::recipe_role_of_phrase(phrase);
    auto has = [&](std::string_view w) { return padded.find(w) != std::string::npos; };
    // Questions are tested before anything is applied, so a phrase holding one of these words
    // lists recipes and leaves the project unchanged, even if it also asks for something to be
    // written.
    if (has(" list ") || has(" show ") || has(" which ") || has(" what ")) {
        const std::string filter = part ? recipes::recipe_role_of_text(*part) : std::string();
        std::vector<std::string> groups;
        for (std::string_view role : {"bass", "lead", "chord", "pad", "arp", "fx"}) {
            if (!filter.empty() && role != filter) continue;
            std::string names;
            // Recipes whose instrument is "none" are left out of the names, while the total in the
            // answer counts the whole library, so the two can differ.
            for (const Recipe& r : lib->recipes)
                if (r.role == role && r.instrument != "none") names += (names.empty() ? "" : ", ") + r.name;
            if (!names.empty()) groups.push_back(std::string(role) + ": " + names);
        }
        std::string joined;
        for (std::size_t i = 0; i < groups.size(); ++i) joined += (i ? "; " : "") + groups[i];
        return DawValue::str(std::to_string(lib->recipes.size()) + " sound recipes. " + joined +
                             ". (Edit > Selected Track > Sound Recipes... shows how each is made.)");
    }
    std::string report;
    std::string hint;
    {
        auto g = st.lock();
        daw::DawEngine& e = st.engine();
        daw::Project& p = e.project;
        std::optional<std::size_t> track;
        // A negative track number means that none is selected. An index beyond the last track is
        // treated the same way.
        if (!(arg_f64(a, 0) < 0.0)) {
            const std::size_t t = static_cast<std::size_t>(arg_usize(a, 0));
            if (t < p.tracks.size()) track = t;
        }
        if (part) {
            // Searches by the last word of the role, so "sub bass" looks for "bass". A track found
            // this way replaces the selected one; without a match the selection stands.
            const std::size_t sp = part->rfind(' ');
            const std::string last = sp == std::string::npos ? *part : part->substr(sp + 1);
            if (auto found = find_track_by_word(p.tracks, last)) track = found;
        }
        if (!track) return DawValue::str(std::string(kSelectTrack));
        // With no role in the phrase, the track's own name serves as the role for the ranking.
        const std::string role = part ? *part : lower(p.tracks[*track].name);
        const std::string genre = recipes::project_genre(p);
        const auto ranked = recipes::rank_recipes(lib->recipes, role, genre, phrase, -1.0);
        if (ranked.empty()) return DawValue::str("No recipe fits a " + (role.empty() ? std::string("that") : role) + " part.");
        std::vector<std::size_t> clips;
        // These patterns have no closing space, so " play" also matches "playing" and "played".
        // Without one of them the clip list stays empty and the answer carries the hint about
        // rewriting the notes.
        const bool write = has(" play") || has(" write") || has(" rewrite") || has(" pattern") || has(" rhythm") ||
                           has(" notes") || has(" part") || has(" riff");
        if (write) clips = midi_clips(p.tracks[*track]);
        else hint = " (Say 'and write the part' to have the notes rewritten the recipe's way.)";
        // The seed depends only on the byte length of the phrase, so repeating a request repeats
        // the seed: 11 bytes give 14.
        report = recipes::apply_recipe_to_track(p, *track, *ranked.front().recipe, clips, genre, role,
                                                std::uint64_t(phrase.size()) + 3, e.sample_rate);
    }
    st.edited();
    return DawValue::str(report + "." + hint);
}

DawReply recipe_genres() {
    const RecipeLibrary lib = recipes::cached_recipes();
    std::vector<std::string> all;
    for (const Recipe& r : lib->recipes) all.insert(all.end(), r.genres.begin(), r.genres.end());
    // std::unique drops neighbouring duplicates only, so the sort has to come first.
    std::sort(all.begin(), all.end());
    all.erase(std::unique(all.begin(), all.end()), all.end());
    return texts(all);
}

DawReply recipe_reload(DawState& st) {
    const RecipeLibrary lib = recipes::reload_recipes();
    // The status carries the problem count only when the library has messages, as in "Sound
    // recipes: 40 loaded, 2 problem(s)". The messages themselves are read with
    // daw_recipe_problems.
    st.status = "Sound recipes: " + std::to_string(lib->recipes.size()) + " loaded" +
                (lib->messages.empty() ? std::string() : ", " + std::to_string(lib->messages.size()) + " problem(s)");
    return DawValue::num(static_cast<double>(lib->recipes.size()));
}

DawReply recipe_suggest(const DawArgs& a) {
    const RecipeLibrary lib = recipes::cached_recipes();
    const auto ranked = recipes::rank_recipes(lib->recipes, arg_str(a, 0), arg_str(a, 1), arg_str(a, 2), -1.0);
    std::vector<DawValue> out;
    // Stops after the first twelve ranked recipes and appends each one's id and score to a single
    // flat list.
    for (std::size_t i = 0; i < ranked.size() && i < 12; ++i) {
        seqhelp::name_and_score_values(ranked[i].recipe->id, ranked[i].score, out);
    }
    return DawValue::items(std::move(out));
}

}  // namespace

std::span<const std::string_view> recipe_command_names() { return kDawRecipeFamilyNames; }

DawReply recipe_builtins(DawState& st, std::string_view name, const DawArgs& args) {
    // The length picks a small group, then the full name decides. A name of matching length but
    // different text breaks out to daw_unknown below.
    switch (name.size()) {
        case 15:
            if (name == "daw_recipe_list") return recipe_list(args);
            if (name == "daw_recipe_info") return recipe_info(args);
            break;
        case 16:
            if (name == "daw_recipe_apply") return recipe_apply(st, args, false);
            if (name == "daw_recipe_agent") return recipe_agent(st, args);
            break;
        case 17:
            if (name == "daw_recipe_genres") return recipe_genres();
            if (name == "daw_recipe_reload") return recipe_reload(st);
            break;
        case 18:
            if (name == "daw_recipe_suggest") return recipe_suggest(args);
            break;
        case 19:
            if (name == "daw_recipe_problems") return texts(recipes::cached_recipes()->messages);
            break;
        case 21:
            if (name == "daw_recipe_apply_part") return recipe_apply(st, args, true);
            break;
        default: break;
    }
    return daw_unknown(name);
}

}  // namespace tovu::runtime
