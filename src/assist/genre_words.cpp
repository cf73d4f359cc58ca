/*
 * Finds a genre or an arc shape named in free text. Both searches pad the lowercased text with
 * spaces, but they settle rival hits differently: genre_of_text keeps the longest candidate of the
 * whole list, while arc_of_text returns at the first rule that hits.
 */
#include "assist/genre_words.h"

#include <string>

#include "assist/word_match.h"
#include "music/genre_tables.h"

namespace tovu::assist {

// The genre presets of the song generator are the one list of genres.
const std::vector<GenreRow>& genre_rows() {
    // Built once, on the first call; later calls return the same vector, so references to its rows
    // stay valid.
    static const std::vector<GenreRow> rows = [] {
        std::vector<GenreRow> out;
        for (const music::GenrePreset& p : music::genre_presets()) {
            GenreRow row{p.name, {}, static_cast<int>(p.bpm)};
            for (std::string_view a : p.aliases()) row.aliases.push_back(a);
            out.push_back(std::move(row));
        }
        return out;
    }();
    return rows;
}

std::optional<GenreMatch> genre_of_text(std::string_view text) {
    std::string t = " " + lower(text) + " ";
    // Punctuation becomes a space so that "rock!" still stands between spaces. Hyphens stay. A
    // comma followed by a space leaves two spaces, so a phrase split that way no longer matches.
    for (char& c : t)
        if (c == '.' || c == ',' || c == ';' || c == ':' || c == '!' || c == '?' || c == '(' || c == ')' || c == '/')
            c = ' ';
    std::optional<GenreMatch> best;
    std::string probe;
    for (const auto& row : genre_rows()) {
        auto consider = [&](std::string_view cand) {
            probe = " ";
            probe += cand;
            probe += ' ';
            // The longest candidate wins, so "drum and bass" would beat a plain "bass" inside it.
            // On equal length the earlier one stays, and a row's aliases come before its name.
            if (contains(t, probe) && (!best || cand.size() > best->word.size())) best = GenreMatch{row.name, cand};
        };
        for (auto a : row.aliases) consider(a);
        consider(row.name);
    }
    return best;
}

std::optional<std::string_view> arc_of_text(std::string_view text) {
    const std::string t = " " + lower(text) + " ";
    struct Rule {
        std::string_view arc;
        std::initializer_list<std::string_view> pieces;
    };
    // Order decides. The seven shape names come first, so "a sad storm" is a storm although the
    // "sad" rule precedes the longer storm rule. Among the looser rules the earlier wins: "calm
    // and happy" gives lullaby, not release. The padding lets "blue " match at the end of the
    // text.
    static const Rule kRules[] = {
        {"release", {"release"}},
        {"slow burn", {"slow burn"}},
        {"bittersweet", {"bittersweet"}},
        {"triumph", {"triumph"}},
        {"melancholy", {"melancholy"}},
        {"storm", {"storm"}},
        {"lullaby", {"lullaby"}},
        {"bittersweet", {"bittersweet", "nostalg", "wistful", "longing", "happy-sad", "happy sad"}},
        {"melancholy", {"sad", "melanchol", "heartbr", "lonely", "grief", "mourn", "blue ", "depress", "somber",
                        "sombre", "fall"}},
        {"triumph", {"triumph", "victor", "heroic", "hero", "epic", "anthem", "uplift", "glorious", "proud"}},
        {"storm", {"storm", "angry", "anger", "rage", "aggress", "furious", "dark and intense", "intense", "battle",
                   "chaotic", "frantic"}},
        {"lullaby", {"calm", "lullaby", "dream", "sleep", "gentle", "soft", "peaceful", "relax", "tender", "intimate"}},
        {"slow burn", {"slow burn", "build", "grow", "rise", "rising", "crescendo", "gradual"}},
        {"release", {"happy", "happier", "joy", "euphor", "release", "cathar", "free", "bright", "fun", "upbeat",
                     "emotional"}},
    };
    for (const auto& r : kRules)
        if (contains_any(t, r.pieces)) return r.arc;
    return std::nullopt;
}

}  // namespace tovu::assist
