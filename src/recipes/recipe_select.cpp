/*
 * Chooses recipes for a part from its role text, genre, free-text request and energy. score_recipe
 * is the core: it first refuses recipes whose role or tags do not suit the part, then adds up
 * points for genre, matching words, mood and priority. rank_recipes sorts those scores, and
 * pick_recipe makes a seeded choice among the near-best. genre_match_score, mood_of_request and
 * recipe_role_of_text supply the judgements, and text_words splits text the same way for all of
 * them. The functions keep no state and return pointers into the caller's recipes, so that list
 * must outlive the results.
 */
#include "recipes/recipe_select.h"

#include "assist/emotion_words.h"
#include "music/genre_tables.h"
#include "text/ascii_case.h"
#include "text/text_case.h"
#include "text/utf8.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>

namespace tovu::recipes {

namespace {

using namespace std::string_view_literals;

// Words that count as related to a genre. They are compared exactly with a recipe's styles, so
// spelling variants such as "lo-fi" and "lofi" need entries of their own. The tables are separate
// constants so that the rows below can refer to them for the life of the program.
constexpr std::array kTrance{"trance"sv, "uplifting"sv, "psytrance"sv};
constexpr std::array kHouse{"house"sv, "edm"sv, "club"sv, "dance"sv};
constexpr std::array kDeepHouse{"deep house"sv, "deep"sv};
constexpr std::array kTechno{"techno"sv, "industrial techno"sv, "rave"sv};
constexpr std::array kDisco{"disco"sv, "funk"sv, "nu disco"sv, "boogie"sv};
constexpr std::array kHyperpop{"hyperpop"sv, "glitch"sv, "pc music"sv};
constexpr std::array kTrap{"trap"sv, "drill"sv, "808"sv};
constexpr std::array kHipHop{"hip hop"sv, "hiphop"sv, "hip-hop"sv, "boom bap"sv, "rap"sv};
constexpr std::array kWitchHouse{"witch house"sv, "dark"sv, "occult"sv};
constexpr std::array kLofi{"lofi"sv, "lo-fi"sv, "chill"sv, "study"sv, "chillhop"sv};
constexpr std::array kAmbient{"ambient"sv, "drone"sv, "meditation"sv, "atmospheric"sv, "new age"sv};
constexpr std::array kPop{"pop"sv, "k-pop"sv, "j-pop"sv, "kpop"sv, "jpop"sv, "radio"sv, "anthem"sv};
constexpr std::array kRock{"rock"sv, "punk"sv, "indie"sv, "grunge"sv, "metal"sv};
constexpr std::array kJazz{"jazz"sv, "swing"sv, "bebop"sv, "bossa"sv};
constexpr std::array kCinematic{"cinematic"sv, "epic"sv, "trailer"sv, "film"sv, "soundtrack"sv, "score"sv};
constexpr std::array kOrchestral{"orchestral"sv, "orchestra"sv, "classical"sv, "symphonic"sv};
constexpr std::array kSynthwave{"synthwave"sv, "retrowave"sv, "outrun"sv, "80s"sv, "vaporwave"sv};
constexpr std::array kDnb{"drum and bass"sv, "dnb"sv, "d&b"sv, "jungle"sv, "liquid"sv, "neurofunk"sv};
constexpr std::array kDubstep{"dubstep"sv, "riddim"sv, "brostep"sv, "wobble"sv};
constexpr std::array kHardstyle{"hardstyle"sv, "hardcore"sv, "gabber"sv, "rawstyle"sv};
constexpr std::array kDub{"dub"sv, "reggae"sv, "roots"sv, "ska"sv};
constexpr std::array kGarage{"garage"sv, "uk garage"sv, "2-step"sv, "2step"sv, "speed garage"sv};
constexpr std::array kReggaeton{"reggaeton"sv, "dembow"sv, "latin"sv, "urbano"sv};
constexpr std::array kAfrobeat{"afrobeat"sv, "afrobeats"sv, "amapiano"sv, "highlife"sv};
constexpr std::array kChiptune{"chiptune"sv, "8-bit"sv, "8bit"sv, "game"sv, "nes"sv};
constexpr std::array kFolk{"folk"sv, "acoustic"sv, "country"sv, "singer-songwriter"sv};
constexpr std::array kAcidTechno{"acid techno"sv, "acid"sv, "acid house"sv, "303"sv};
constexpr std::array kFutureBass{"future bass"sv, "kawaii"sv, "melodic bass"sv, "kawaii future bass"sv};
constexpr std::array kBreakbeat{"breakbeat"sv, "breaks"sv, "big beat"sv, "nu skool breaks"sv};
constexpr std::array kBallad{"ballad"sv, "power ballad"sv, "love song"sv, "slow song"sv};

// The first member is the lower-case name that find_song_genre looks up. The array size is written
// out, so adding a row means raising the 30 as well; too large a number would leave rows with an
// empty name.
const std::array<SongGenre, 30> kSongGenres{{
    {"trance", kTrance, 138},         {"house", kHouse, 124},
    {"deep house", kDeepHouse, 122},  {"techno", kTechno, 132},
    {"disco", kDisco, 118},           {"hyperpop", kHyperpop, 150},
    {"trap", kTrap, 140},             {"hip hop", kHipHop, 90},
    {"witch house", kWitchHouse, 70}, {"lofi", kLofi, 82},
    {"ambient", kAmbient, 72},        {"pop", kPop, 112},
    {"rock", kRock, 120},             {"jazz", kJazz, 110},
    {"cinematic", kCinematic, 90},    {"orchestral", kOrchestral, 84},
    {"synthwave", kSynthwave, 104},   {"drum and bass", kDnb, 174},
    {"dubstep", kDubstep, 140},       {"hardstyle", kHardstyle, 150},
    {"dub", kDub, 75},                {"garage", kGarage, 132},
    {"reggaeton", kReggaeton, 95},    {"afrobeat", kAfrobeat, 108},
    {"chiptune", kChiptune, 140},     {"folk", kFolk, 96},
    {"acid techno", kAcidTechno, 135}, {"future bass", kFutureBass, 150},
    {"breakbeat", kBreakbeat, 132},   {"ballad", kBallad, 72},
}};

// Whole-entry comparison with case respected, so callers lower-case the word first where that
// matters.
bool recipe_select_has(std::span<const std::string> list, std::string_view word) {
    return std::find(list.begin(), list.end(), word) != list.end();
}

template <std::size_t N>
bool is_one_of(std::string_view w, const std::array<std::string_view, N>& words) {
    return std::find(words.begin(), words.end(), w) != words.end();
}

// Unlike the list test above, this finds part of a word: "sub" is found in "subby".
bool recipe_select_contains(std::string_view text, std::string_view part) { return text.find(part) != std::string_view::npos; }

std::string trimmed_lower(std::string_view s) { return text::utf8_to_lower(text::utf8_trim(s)); }

}  // namespace

std::span<const SongGenre> song_genres() { return kSongGenres; }

// Needs the exact lower-case name and does not try related words. The pointer refers to the static
// table and stays valid; null means the genre has no row.
const SongGenre* find_song_genre(std::string_view name) {
    for (const SongGenre& g : kSongGenres)
        if (g.name == name) return &g;
    return nullptr;
}

// Splits at everything that is neither letter nor digit and keeps repeats. The minimum of 2 is in
// bytes: "2-step" gives just "step", while a single accented letter of two bytes is kept.
std::vector<std::string> text_words(std::string_view text) {
    std::vector<std::string> out;
    std::string cur;
    std::size_t i = 0;
    auto flush = [&] {
        if (cur.size() >= 2) out.push_back(cur);
        cur.clear();
    };
    while (i < text.size()) {
        const std::size_t start = i;
        const char32_t c = text::utf8_decode(text, i);
        if (i == start) ++i;  // never stall on a bad byte
        // Copies the original bytes from start to i, so a multi-byte character goes in whole
        // without being encoded again.
        if (text::is_unicode_alphabetic(c) || text::is_unicode_numeric(c)) cur.append(text.substr(start, i - start));
        else flush();
    }
    // The last word has no separator after it and would be lost without this call.
    flush();
    return out;
}

// Derives valence and energy separately, and either may stay without a value when the text gives
// no hint. "heavy" is in two tables, so that word alone sets valence to -0.7 and energy to 0.95.
RequestMood mood_of_request(std::string_view text) {
    static constexpr std::array kBright{"cute"sv,    "warm"sv,    "happy"sv,    "bright"sv,    "kawaii"sv,  "dreamy"sv,
                                        "melodic"sv, "hopeful"sv, "euphoric"sv, "uplifting"sv, "emotional"sv};
    static constexpr std::array kDark{"dark"sv,  "evil"sv,   "angry"sv,  "heavy"sv,   "dirty"sv,    "nasty"sv,
                                      "darker"sv, "filthy"sv, "brutal"sv, "tearout"sv, "menacing"sv, "aggressive"sv};
    static constexpr std::array kCalm{"calm"sv, "soft"sv, "chill"sv, "quiet"sv, "intro"sv, "gentle"sv, "ambient"sv};
    static constexpr std::array kEnergetic{"big"sv,  "hard"sv,    "huge"sv,    "drop"sv,     "loud"sv,
                                           "heavy"sv, "massive"sv, "intense"sv, "energetic"sv};
    const std::vector<std::string> words = text_words(text::utf8_to_lower(text));
    auto any_of = [&](const auto& table) {
        return std::any_of(words.begin(), words.end(), [&](const std::string& w) { return is_one_of(w, table); });
    };
    RequestMood m;
    const bool bright = any_of(kBright);
    const bool dark = any_of(kDark);
    if (bright) {
        // Bright and dark words together settle near the middle, slightly bright, instead of
        // cancelling out to no opinion.
        m.valence = dark ? 0.2f : 0.6f;
    } else if (dark) {
        m.valence = -0.7f;
    } else {
        const float v = assist::mood_of_text(text).valence;
        // The general text mood is consulted only when no table word matched. Weak results are
        // ignored and the others doubled: 0.03 leaves valence unset, 0.4 becomes 0.8 and 0.7 is
        // capped at 1.0.
        if (std::fabs(v) > 0.05f) m.valence = std::clamp(2.0f * v, -1.0f, 1.0f);
    }
    if (!words.empty()) {
        // Calm words are tested first, so "soft drop" gives 0.3 and not 0.95.
        if (any_of(kCalm)) m.energy = 0.3f;
        else if (any_of(kEnergetic)) m.energy = 0.95f;
    }
    return m;
}

double genre_match_score(const Recipe& r, std::string_view genre) {
    const std::string g = trimmed_lower(genre);
    if (g.empty()) return 0.5;
    if (recipe_select_has(r.genres, g)) return 1.0;
    // Related words work in one direction. Asking for "house" accepts a recipe styled "club", but
    // "club" is no row name, so asking for it falls to the last line and needs that very style.
    if (const SongGenre* row = find_song_genre(g)) {
        for (const std::string& s : r.styles) {
            if (s == g) return 0.8;
            for (std::string_view w : row->related)
                if (s == w) return 0.8;
        }
        return 0.0;
    }
    return recipe_select_has(r.styles, g) ? 0.8 : 0.0;
}

// Reduces free role text to one of six roles, or to an empty string when no recipe role applies.
// The order of the tests decides mixed texts.
std::string recipe_role_of_text(std::string_view text) {
    const std::string t = trimmed_lower(text);
    static constexpr std::array kRoles{"bass"sv, "lead"sv, "chord"sv, "pad"sv, "arp"sv, "fx"sv};
    if (is_one_of(std::string_view(t), kRoles)) return t;
    static constexpr std::array kNoRecipe{"piano"sv, "keys"sv, "organ"sv,    "guitar"sv, "strings"sv, "brass"sv,
                                          "woodwind"sv, "choir"sv, "bell"sv, "voice"sv,  "vocal"sv,   "drums"sv};
    std::size_t start = 0;
    while (start <= t.size()) {
        std::size_t end = t.find(' ', start);
        if (end == std::string::npos) end = t.size();
        // Comes before the searches below, so "piano chords" gives no role even though it contains
        // "chord". Words are split at spaces only, and a listed word has to match completely.
        if (is_one_of(std::string_view(t).substr(start, end - start), kNoRecipe)) return {};
        start = end + 1;
    }
    // Parts of words are enough here, so "uprisers" counts as fx. These tests go ahead of the
    // general instrument lookup and override whatever it would say.
    if (recipe_select_contains(t, "riser") || recipe_select_contains(t, "sweep") || recipe_select_contains(t, "impact") || recipe_select_contains(t, "sfx")) return "fx";
    if (recipe_select_contains(t, "chord") || recipe_select_contains(t, "stab")) return "chord";
    switch (music::role_of_instrument_name(text)) {
        case music::kRoleLead: return "lead";
        case music::kRoleChords: return "chord";
        case music::kRoleBass: return "bass";
        case music::kRoleArp: return "arp";
        case music::kRolePad: return "pad";
        default: return {};
    }
}

// An empty result means the recipe must not be used at all, which differs from a low score. The
// tests go from cheap to costly, and no points are counted until all of them have passed.
std::optional<double> score_recipe(const Recipe& r, std::string_view role_text, std::string_view genre,
                                   std::string_view request, double energy_hint) {
    if (r.instrument == "none") return std::nullopt;
    const std::string want = recipe_role_of_text(role_text);
    if (want.empty() || want != r.role) return std::nullopt;

    std::string joined(request);
    // The space keeps the last word of the request from running into the first word of the role
    // text.
    joined += ' ';
    joined += role_text;
    const std::vector<std::string> query = text_words(text::utf8_to_lower(joined));
    const std::string role_lower = text::utf8_to_lower(role_text);
    auto query_has = [&](std::initializer_list<std::string_view> ws) {
        for (std::string_view w : ws)
            if (recipe_select_has(query, w)) return true;
        return false;
    };
    const bool tagged_impact = recipe_select_has(r.tags, "impact");
    const bool tagged_riser = recipe_select_has(r.tags, "riser");
    if (r.role == "fx") {
        // An impact recipe has to be asked for by name, in the request or the role text. The query
        // holds whole words, so "hits" does not count as "hit".
        if (tagged_impact && !query_has({"impact", "boom", "hit"})) return std::nullopt;
        if (recipe_select_contains(role_lower, "riser") && !tagged_riser) return std::nullopt;
    }
    if (r.role == "bass") {
        const bool asks_sub = recipe_select_contains(role_lower, "sub") || recipe_select_contains(role_lower, "808");
        const bool is_sub = recipe_select_has(r.tags, "sub") || recipe_select_has(r.tags, "808");
        // If the role text asks for sub and the recipe is not one, it is refused. The other way
        // round, a sub recipe for a plain "bass" part passes only if the request mentions it, as
        // "deep sub" does.
        if (asks_sub != is_sub) {
            if (asks_sub) return std::nullopt;
            if (!query_has({"sub", "808"})) return std::nullopt;
        }
    }
    if (recipe_select_has(r.tags, "soundscape")) {
        const bool wanted =
            recipe_select_contains(role_lower, "texture") || query_has({"ambience", "soundscape", "drone", "atmosphere", "atmospheric"});
        if (!wanted) return std::nullopt;
    }

    // Ranges from 0 to 4; with no genre given, each recipe gets the same 2 points, so the order is
    // left to the other terms.
    double score = 4.0 * genre_match_score(r, genre);
    // Role names and filler words would match a great many recipes without telling them apart, so
    // they earn no points.
    static constexpr std::array kStop{"a"sv,    "an"sv,  "pad"sv,  "arp"sv,  "the"sv,   "and"sv,
                                      "use"sv,  "bass"sv, "lead"sv, "make"sv, "chord"sv, "chords"sv};
    const std::string request_lower = text::utf8_to_lower(request);
    const std::vector<std::string> name_words = text_words(text::utf8_to_lower(r.id + " " + r.name));
    // Each word scores once, at the best of style, tag and name, but a repeated word scores again.
    // With weight 1.0, "dark pluck" against a style "dark" and a tag "pluck" adds 3.0 + 2.5 = 5.5.
    auto add_words = [&](const std::vector<std::string>& words, double weight) {
        for (const std::string& w : words) {
            if (is_one_of(std::string_view(w), kStop)) continue;
            if (recipe_select_has(r.styles, w)) score += 3.0 * weight;
            else if (recipe_select_has(r.tags, w)) score += 2.5 * weight;
            else if (recipe_select_has(name_words, w)) score += 1.5 * weight;
        }
    };
    add_words(text_words(request_lower), 1.0);
    // Words of the role text weigh half as much again, so a style match there is worth 4.5 instead
    // of 3.0.
    add_words(text_words(role_lower), 1.5);
    // A style with a space in it can never equal a single word from text_words, so such styles are
    // looked for as phrases in the whole request.
    for (const std::string& s : r.styles)
        if (s.find(' ') != std::string::npos && recipe_select_contains(request_lower, s)) score += 2.0;
    const RequestMood mood = mood_of_request(request);
    // Halving the distance brings the widest gap, from -1 to 1, down to 1, so the term stays
    // between 0 and 1.5 for valences in that range. A request at 0.6 and a recipe at -0.4 give
    // 0.75.
    if (mood.valence) score += 1.5 * (1.0 - 0.5 * std::fabs(double(*mood.valence) - double(r.mood.valence)));
    // Energy words in the request take precedence over the caller's hint, and a negative hint
    // means none was given. With 0.95 asked for and 0.65 in the recipe, the term is 0.7.
    if (mood.energy) score += 1.0 - std::fabs(double(*mood.energy) - double(r.mood.energy));
    else if (energy_hint >= 0.0) score += 1.0 - std::fabs(energy_hint - double(r.mood.energy));
    score += r.priority;
    return score;
}

// Tells whether a recipe with the instrument "none" speaks for this genre. An empty genre scores
// 0.5 and therefore counts as a match.
bool recipe_no_instrument_for_genre(std::string_view genre, const Recipe& r) {
    return r.instrument == "none" && genre_match_score(r, genre) > 0.0;
}

const Recipe* recipe_if_fits(const Recipe& r, std::string_view role_text, std::string_view genre,
                             std::string_view request, double energy_hint) {
    // The test is whether a score exists, not its size, so a recipe scoring 0 still fits.
    return score_recipe(r, role_text, genre, request, energy_hint) ? &r : nullptr;
}

std::vector<RankedRecipe> rank_recipes(std::span<const Recipe> recipes, std::string_view role_text,
                                       std::string_view genre, std::string_view request, double energy_hint) {
    std::vector<RankedRecipe> out;
    for (const Recipe& r : recipes)
        if (auto s = score_recipe(r, role_text, genre, request, energy_hint)) out.push_back({*s, &r});
    // Scores that are not numbers (from extreme priorities) sort last, so
    // the order stays a strict weak one.
    auto key = [](double s) { return std::isnan(s) ? -std::numeric_limits<double>::infinity() : s; };
    std::stable_sort(out.begin(), out.end(), [&](const RankedRecipe& a, const RankedRecipe& b) {
        const double ka = key(a.score), kb = key(b.score);
        if (ka != kb) return ka > kb;
        // Equal scores are ordered by id, so the ranking does not depend on the order in which
        // recipes were loaded.
        return a.recipe->id < b.recipe->id;
    });
    return out;
}

// Returns null when no recipe is left. For the same recipes, texts and seed the pick is the same
// each time.
const Recipe* pick_recipe(std::span<const Recipe> recipes, std::string_view role_text, std::string_view genre,
                          std::string_view request, double energy_hint, std::uint64_t seed,
                          std::span<const std::string> excluded_ids) {
    std::vector<RankedRecipe> ranked = rank_recipes(recipes, role_text, genre, request, energy_hint);
    std::erase_if(ranked, [&](const RankedRecipe& e) {
        // rank_recipes treats a genre mismatch as a mere lack of points; here it rules the recipe
        // out, so strong word matches cannot bring in a foreign genre.
        return genre_match_score(*e.recipe, genre) == 0.0 ||
               std::find(excluded_ids.begin(), excluded_ids.end(), e.recipe->id) != excluded_ids.end();
    });
    if (ranked.empty()) return nullptr;
    const double best = ranked.front().score;
    // Counts the recipes within one point of the best, which come first because the list is
    // sorted. Scores of 9.2, 8.5 and 8.1 give a count of 2.
    std::size_t count = 0;
    while (count < ranked.size() && ranked[count].score >= best - 1.0) ++count;
    if (count == 0) count = 1;  // a best score that is not a number
    std::uint64_t x = seed ^ 0x5EC19E5ull;
    x *= 0x9E3779B97F4A7C15ull;
    // Clearing the lowest bit and then mixing in an odd constant makes x odd and so never zero.
    // The shift steps that follow would turn a zero into zero again.
    x &= ~std::uint64_t{1};
    x ^= 0xD1B54A32D192ED03ull;
    x ^= x >> 12;
    x ^= x << 25;
    x ^= x >> 27;
    x *= 0x2545F4914F6CDD1Dull;
    // count is at least 1 at this point, so the remainder is defined and lies inside the ranked
    // list.
    return ranked[x % count].recipe;
}

// Looks for an exact id through the whole list before trying anything looser, so a recipe whose
// name resembles another's id cannot hide that id. Blank text finds nothing.
const Recipe* find_recipe(std::span<const Recipe> recipes, std::string_view text) {
    const std::string_view t = text::utf8_trim(text);
    if (t.empty()) return nullptr;
    for (const Recipe& r : recipes)
        if (r.id == t) return &r;
    // Only ASCII letters are compared without regard to case; accented letters must match byte for
    // byte.
    auto same = [](std::string_view a, std::string_view b) {
        if (a.size() != b.size()) return false;
        for (std::size_t i = 0; i < a.size(); ++i)
            if (text::ascii_lower(a[i]) != text::ascii_lower(b[i])) return false;
        return true;
    };
    // Ids and names are tried together in one pass, so among loose matches the earliest recipe in
    // the list wins.
    for (const Recipe& r : recipes)
        if (same(r.id, t) || same(r.name, t)) return &r;
    return nullptr;
}

}  // namespace tovu::recipes
