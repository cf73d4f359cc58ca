#include "assist/genre_words.h"

#include <string>

#include "assist/word_match.h"

namespace tovu::assist {

const std::vector<GenreRow>& genre_rows() {
    static const std::vector<GenreRow> rows{
        {"trance", {"trance", "uplifting", "psytrance"}, 138},
        {"house", {"house", "edm", "club", "dance"}, 124},
        {"deep house", {"deep house", "deep"}, 122},
        {"techno", {"techno", "industrial techno", "rave"}, 132},
        {"disco", {"disco", "funk", "nu disco", "boogie"}, 118},
        {"hyperpop", {"hyperpop", "glitch", "pc music"}, 150},
        {"trap", {"trap", "drill", "808"}, 140},
        {"hip hop", {"hip hop", "hiphop", "hip-hop", "boom bap", "rap"}, 90},
        {"witch house", {"witch house", "dark", "occult"}, 70},
        {"lofi", {"lofi", "lo-fi", "chill", "study", "chillhop"}, 82},
        {"ambient", {"ambient", "drone", "meditation", "atmospheric", "new age"}, 72},
        {"pop", {"pop", "k-pop", "j-pop", "kpop", "jpop", "radio", "anthem"}, 112},
        {"rock", {"rock", "punk", "indie", "grunge", "metal"}, 120},
        {"jazz", {"jazz", "swing", "bebop", "bossa"}, 110},
        {"cinematic", {"cinematic", "epic", "trailer", "film", "soundtrack", "score"}, 90},
        {"orchestral", {"orchestral", "orchestra", "classical", "symphonic"}, 84},
        {"synthwave", {"synthwave", "retrowave", "outrun", "80s", "vaporwave"}, 104},
        {"drum and bass", {"drum and bass", "dnb", "d&b", "jungle", "liquid", "neurofunk"}, 174},
        {"dubstep", {"dubstep", "riddim", "brostep", "wobble"}, 140},
        {"hardstyle", {"hardstyle", "hardcore", "gabber", "rawstyle"}, 150},
        {"dub", {"dub", "reggae", "roots", "ska"}, 75},
        {"garage", {"garage", "uk garage", "2-step", "2step", "speed garage"}, 132},
        {"reggaeton", {"reggaeton", "dembow", "latin", "urbano"}, 95},
        {"afrobeat", {"afrobeat", "afrobeats", "amapiano", "highlife"}, 108},
        {"chiptune", {"chiptune", "8-bit", "8bit", "game", "nes"}, 140},
        {"folk", {"folk", "acoustic", "country", "singer-songwriter"}, 96},
        {"acid techno", {"acid techno", "acid", "acid house", "303"}, 135},
        {"future bass", {"future bass", "kawaii", "melodic bass", "kawaii future bass"}, 150},
        {"breakbeat", {"breakbeat", "breaks", "big beat", "nu skool breaks"}, 132},
        {"ballad", {"ballad", "power ballad", "love song", "slow song"}, 72},
    };
    return rows;
}

std::optional<GenreMatch> genre_of_text(std::string_view text) {
    std::string t = " " + lower(text) + " ";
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
