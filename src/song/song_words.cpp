/*
 * Reads a request's text by looking for fixed phrases from constant tables, and picks an opening
 * for a song that names none. Ensembles and catalogue instruments are matched as whole words on
 * text lowered and cleared of punctuation here; part words need only a blank before them; the
 * voice, feel, opening and movement readers expect text the caller has already lowered. Where
 * several phrases fit, the order of the tables and tests decides, so moving a row can change a
 * result. The automatic opening is a weighted draw from the song's own seed, which makes it
 * repeatable.
 */
#include "song/song_words.h"

#include <algorithm>
#include <array>

#include "assist/word_match.h"
#include "music/genre_tables.h"
#include "song/song_rng.h"

namespace tovu::song {

namespace {

using SongWordsSV = std::string_view;

// Each list becomes a named array at namespace scope because an Ensemble holds only spans: the
// arrays have static storage, so the spans in kEnsembles stay valid for the whole run.
#define TOVU_WORDS(name, ...) constexpr SongWordsSV name[] = {__VA_ARGS__};
TOVU_WORDS(kQuartetP, "string quartet", "quartet of strings")
TOVU_WORDS(kQuartetM, "violin", "second violin", "viola", "cello")
TOVU_WORDS(kWindP, "woodwind quintet", "wind quintet", "woodwinds")
TOVU_WORDS(kWindM, "flute", "oboe", "clarinet", "french horn", "bassoon")
TOVU_WORDS(kBrassP, "brass quintet", "brass band", "brass ensemble")
TOVU_WORDS(kBrassM, "trumpet", "french horn", "trombone", "tuba")
TOVU_WORDS(kBaroqueP, "baroque", "chamber")
TOVU_WORDS(kBaroqueM, "harpsichord", "violin", "recorder", "cello")
TOVU_WORDS(kOrchP, "full orchestra", "symphony orchestra", "orchestra", "orchestral", "symphony", "symphonic",
           "philharmonic")
TOVU_WORDS(kOrchM, "violins", "second violins", "violas", "cellos", "contrabasses", "flute", "french horn", "trumpet",
           "timpani")
TOVU_WORDS(kBigP, "big band", "swing band")
TOVU_WORDS(kBigM, "drums", "upright bass", "piano", "trumpet", "trombone", "alto sax", "tenor sax")
TOVU_WORDS(kComboP, "jazz combo", "jazz trio", "jazz quartet", "jazz band", "combo")
TOVU_WORDS(kComboM, "drums", "upright bass", "piano", "tenor sax", "jazz guitar")
TOVU_WORDS(kGarageP, "garage band", "garage rock", "rock band", "punk band", "indie band", "power trio")
TOVU_WORDS(kGarageM, "drums", "bass guitar", "rhythm guitar", "lead guitar", "rock organ")
TOVU_WORDS(kBlueP, "bluegrass", "country band")
TOVU_WORDS(kBlueM, "banjo", "fiddle", "mandolin", "acoustic guitar", "upright bass")
TOVU_WORDS(kCelticP, "celtic", "irish", "scottish", "jig", "reel")
TOVU_WORDS(kCelticM, "fiddle", "tin whistle", "harp", "acoustic guitar", "hand drums")
TOVU_WORDS(kTangoP, "tango")
TOVU_WORDS(kTangoM, "accordion", "violin", "piano", "upright bass")
TOVU_WORDS(kLuteP, "exotic lute duet", "lute duet", "oud and lute", "lute and oud", "oud duet")
TOVU_WORDS(kLuteM, "oud", "lute")
TOVU_WORDS(kMidP, "middle eastern", "arabic", "persian", "turkish", "maqam")
TOVU_WORDS(kMidM, "oud", "harp", "shakuhachi", "hand drums")
TOVU_WORDS(kIndP, "indian classical", "raga", "hindustani", "carnatic")
TOVU_WORDS(kIndM, "sitar", "tanpura", "shakuhachi", "hand drums")
TOVU_WORDS(kJapP, "japanese traditional", "japanese folk", "edo", "gagaku")
TOVU_WORDS(kJapM, "koto", "shakuhachi", "shamisen", "hand drums")
TOVU_WORDS(kChiP, "chinese traditional", "guoyue", "silk and bamboo")
TOVU_WORDS(kChiM, "erhu", "shamisen", "koto", "flute", "hand drums")
TOVU_WORDS(kGamP, "gamelan", "balinese", "javanese")
TOVU_WORDS(kGamM, "marimba", "vibraphone", "glockenspiel", "tubular bells", "hand drums")
TOVU_WORDS(kCarP, "calypso", "steel band", "soca")
TOVU_WORDS(kCarM, "steel drums", "bass guitar", "acoustic guitar", "hand drums")
TOVU_WORDS(kSoloP, "solo piano", "piano solo", "piano only")
TOVU_WORDS(kSoloM, "piano")
TOVU_WORDS(kDuoP, "acoustic duo", "unplugged", "singer-songwriter")
TOVU_WORDS(kDuoM, "acoustic guitar", "piano")
#undef TOVU_WORDS

const Ensemble kEnsembles[] = {
    {"string quartet", "orchestral", kQuartetP, kQuartetM},
    {"woodwind quintet", "orchestral", kWindP, kWindM},
    {"brass quintet", "orchestral", kBrassP, kBrassM},
    {"baroque ensemble", "orchestral", kBaroqueP, kBaroqueM},
    {"orchestra", "orchestral", kOrchP, kOrchM},
    {"big band", "jazz", kBigP, kBigM},
    {"jazz combo", "jazz", kComboP, kComboM},
    {"garage band", "rock", kGarageP, kGarageM},
    {"bluegrass band", "folk", kBlueP, kBlueM},
    {"celtic band", "folk", kCelticP, kCelticM},
    {"tango orchestra", "folk", kTangoP, kTangoM},
    {"lute duet", "folk", kLuteP, kLuteM},
    {"middle eastern ensemble", "folk", kMidP, kMidM},
    {"indian ensemble", "folk", kIndP, kIndM},
    {"japanese ensemble", "folk", kJapP, kJapM},
    {"chinese ensemble", "folk", kChiP, kChiM},
    {"gamelan", "ambient", kGamP, kGamM},
    {"caribbean band", "afrobeat", kCarP, kCarM},
    {"solo piano", "pop", kSoloP, kSoloM},
    {"acoustic duo", "folk", kDuoP, kDuoM},
};

// instrument_words_of_text reports its finds in this order, not in the order of the text.
constexpr SongWordsSV kPlanRoles[] = {
    "drums",       "sub bass", "rolling bass", "wobble bass", "growl bass",  "acid bass", "pluck bass", "supersaw lead",
    "synth lead",  "laser lead", "vocal lead", "pluck",       "arp",         "warm pad",  "dark pad",   "ambient pad",
    "strings",     "brass",    "stab chord",   "keys",        "piano",       "organ",     "bell",       "choir",
    "voice",       "riser",    "texture",      "guitar",      "woodwind",    "hyper lead",
};

struct StandIn {
    SongWordsSV word;
    SongWordsSV part;
};
constexpr StandIn kStandIns[] = {
    {"guitars", "guitar"}, {"violin", "strings"},   {"cello", "strings"},  {"orchestra", "strings"},
    {"horns", "brass"},    {"trumpet", "brass"},    {"saxophone", "brass"}, {"sax", "brass"},
    {"flute", "woodwind"}, {"rhodes", "keys"},      {"synth pad", "warm pad"}, {"808", "sub bass"},
    {"reese", "growl bass"}, {"bells", "bell"},     {"arpeggio", "arp"},
};

// "Jazz trio, please!" becomes " jazz trio  please  ". Each mark turns into its own blank and runs
// are not merged, so "jazz, trio" does not hold the phrase "jazz trio". Hyphens are left alone,
// which lets "singer-songwriter" match as written.
std::string prepared_phrase_text(std::string_view text) {
    std::string t = " " + assist::lower(text) + " ";
    for (char& c : t)
        if (c == ',' || c == '.' || c == ';' || c == ':' || c == '!' || c == '?' || c == '(' || c == ')' || c == '/')
            c = ' ';
    return t;
}

// The blanks on both sides stop matches inside longer words: "edo" is not found in " freedom ".
// `padded` needs its outer blanks, or a phrase at the very start or end of the text would be
// missed.
bool padded_has(std::string_view padded, std::string_view phrase) {
    std::string probe;
    probe.reserve(phrase.size() + 2);
    probe += ' ';
    probe += phrase;
    probe += ' ';
    return padded.find(probe) != std::string_view::npos;
}

}  // namespace

std::span<const Ensemble> ensembles() { return kEnsembles; }

// Prepares the text anew on each call; the table searches below prepare it once and call
// padded_has directly.
bool text_mentions_phrase(std::string_view text, std::string_view phrase) {
    return padded_has(prepared_phrase_text(text), phrase);
}

// The place in the table counts, not the place in the text: "jazz trio with string quartet" gives
// the string quartet, and "chamber orchestra" gives the baroque ensemble because "chamber" is
// tried before "orchestra". The pointer leads into the static table, so the caller must not free
// it.
const Ensemble* find_ensemble_in_text(std::string_view text) {
    const std::string t = prepared_phrase_text(text);
    for (const Ensemble& e : kEnsembles)
        for (SongWordsSV p : e.phrases)
            if (padded_has(t, p)) return &e;
    return nullptr;
}

// Works in two passes: collect each catalogue row with the length of the alias that matched, then
// sort by that length so that more specific wording comes first.
std::vector<std::string> instruments_mentioned(std::string_view text) {
    const std::string t = prepared_phrase_text(text);
    std::vector<std::pair<SongWordsSV, std::size_t>> found;
    for (const music::InstrumentInfo& row : music::instrument_table()) {
        for (SongWordsSV alias : row.aliases()) {
            if (!padded_has(t, alias)) continue;
            found.emplace_back(row.name, alias.size());
            // One match is enough for a row, which keeps its name from appearing twice. The length
            // used for sorting is therefore that of the first alias that fits, in the row's own
            // order.
            break;
        }
    }
    // The sort must be stable, since rows with equally long aliases are to stay in catalogue
    // order.
    std::stable_sort(found.begin(), found.end(), [](const auto& a, const auto& b) { return a.second > b.second; });
    std::vector<std::string> out;
    for (const auto& [name, len] : found) out.emplace_back(name);
    return out;
}

std::span<const std::string_view> plan_role_names() { return kPlanRoles; }

// Only the left side of a word is checked, so plurals and trailing punctuation still match:
// "pianos" and "piano," both give "piano". Punctuation is not blanked here, so a word straight
// after a bracket, as in "(piano", is not found.
std::vector<std::string> instrument_words_of_text(std::string_view text) {
    const std::string t = " " + assist::lower(text) + " ";
    std::vector<std::string> out;
    auto take = [&](SongWordsSV word, SongWordsSV part) {
        std::string probe = " ";
        probe += word;
        if (t.find(probe) == std::string::npos) return;
        // Duplicates are judged by the part, not the word: "violin and cello" adds "strings" once.
        if (std::find(out.begin(), out.end(), part) == out.end()) out.emplace_back(part);
    };
    for (SongWordsSV name : kPlanRoles) take(name, name);
    for (const StandIn& s : kStandIns) take(s.word, s.part);
    return out;
}

// The whole name must be equal, so "hand drums" stays.
void drop_drums_part(std::vector<std::string>& names) {
    std::erase(names, std::string_view("drums"));
}

// Larger values mean a looser feel, on the scale where human_feel_of_request uses 0.0 for the grid
// and 0.85 for loose playing. A genre in none of the lists gets 0.75.
double default_feel_amount(std::string_view genre) {
    using assist::is_one_of;
    if (is_one_of(genre, {"trap", "trance", "techno", "hyperpop", "chiptune", "hardstyle"})) return 0.2;
    if (is_one_of(genre, {"pop", "house", "garage", "dubstep", "synthwave", "reggaeton", "deep house", "drum and bass"}))
        return 0.35;
    if (is_one_of(genre, {"ambient", "cinematic", "orchestral", "witch house"})) return 0.5;
    return 0.75;
}

double human_feel_of_request(std::string_view lowered, std::string_view genre) {
    using assist::contains_any;
    // Grid words are tested first and win over loose ones: "tight live band" gives 0.0.
    if (contains_any(lowered, {"quantized", "quantised", "robotic", "on the grid", "tight"})) return 0.0;
    // "band" counts as a loose word, so a request for a rock band gets 0.85 and the genre's
    // default is not consulted.
    if (contains_any(lowered, {"live", "loose", "human", "band", "organic"})) return 0.85;
    return default_feel_amount(genre);
}

// A request for no vocals wins over everything, even over `lyrics`. With lyrics a solo singer is
// always chosen: the choir test and the need for a vocal word apply only without them. "A singer"
// with no further hint gives "mei".
std::string voice_of_request(std::string_view lowered, bool lyrics) {
    using assist::contains;
    using assist::contains_any;
    if (contains_any(lowered, {"instrumental", "no vocal"})) return "";
    if (!lyrics && contains(lowered, "choir")) return "choir";
    if (!lyrics && !contains_any(lowered, {"vocal", "singer", "sung", "sings"})) return "";
    const bool female = contains_any(lowered, {"female", "woman", "girl", "soprano"});
    // The phrases for a male voice also occur inside those for a female one: "female vocal"
    // contains "male vocal" and sets both flags. The test for "female" in the next step sorts this
    // out, and the request ends at "aria".
    const bool male = contains_any(lowered, {"male vocal", "male voice", "male singer", "man singing", "baritone", "tenor"}) ||
                      (contains(lowered, "boy") && !contains(lowered, "female"));
    if (male && !contains(lowered, "female")) return "kai";
    if (!female && !contains(lowered, "diva")) return "mei";
    return "aria";
}

// The returned view points to a string literal, so it outlives the call and the request text.
std::string_view opening_of_request(std::string_view lowered) {
    struct Group {
        SongWordsSV opening;
        std::initializer_list<SongWordsSV> phrases;
    };
    // Groups are tried from top to bottom: "fade in, then a drum intro" gives "beat", because that
    // group stands before "swell". An initializer_list only refers to its elements; they live as
    // long as this static array because Group is a plain aggregate, and a constructor that took
    // the list would end that.
    static const Group kGroups[] = {
        {"cold", {"cold open", "start with the chorus", "starts with the chorus", "open on the chorus", "straight into"}},
        {"beat", {"drum intro", "beat intro", "drums first", "starts with drums", "start with drums", "groove intro"}},
        {"solo", {"piano intro", "solo intro", "guitar intro", "keys intro", "starts with piano", "start with piano"}},
        {"drone", {"drone intro", "pedal intro", "ambient intro"}},
        {"theme", {"theme intro", "hook intro", "melody intro", "starts with the hook", "start with the hook"}},
        {"swell", {"pad intro", "swell intro", "fade in"}},
    };
    for (const Group& g : kGroups)
        if (assist::contains_any(lowered, g.phrases)) return g.opening;
    return "";
}

std::string_view movements_of_request(std::string_view lowered) {
    using assist::contains_any;
    // The singular is contained in the plural, so this one test lets both through.
    if (!assist::contains(lowered, "movement")) return "";
    if (contains_any(lowered, {"one movement", "single movement", "1 movement"})) return "1";
    if (contains_any(lowered, {"two movements", "2 movements"})) return "2";
    // The bare "movements" must come last, as it would also catch "two movements". A plural
    // without a count listed above ends here, so "in movements" gives "3", while "a slow movement"
    // gives "".
    if (contains_any(lowered, {"three movements", "3 movements", "movements"})) return "3";
    return "";
}

// The same seven arcs have rows of weights in choose_song_opening; an arc known only here would
// get the general weights there.
bool is_arc_word(std::string_view w) {
    return assist::is_one_of(w, {"storm", "release", "triumph", "lullaby", "slow burn", "melancholy", "bittersweet"});
}

// "auto" is the one word here that choose_song_opening does not return as it stands; it leads on
// to the draw.
bool is_opening_word(std::string_view w) {
    return assist::is_one_of(w, {"auto", "swell", "solo", "beat", "theme", "cold", "drone"});
}

// The arithmetic is unsigned and wraps, which is intended for mixing. The result is a whole number
// of millionths, from 0 to 0.999999. Changing a constant or the number of steps changes the
// opening that a given seed leads to.
double opening_draw(std::uint64_t seed) {
    std::uint64_t state = seeded_state(seed * 0x1BD5D266921D4BE5ULL + 0x6DAA2181541306B3ULL);
    state = xorshift_step(state);
    return static_cast<double>((state * kStarMultiplier) % 1000000ULL) / 1000000.0;
}

// An opening already named by the song is kept. Otherwise the arc sets six weights, the genre's
// form scales them, openings without a suitable part or section drop to 0, and the seed draws
// among the rest.
std::string choose_song_opening(const music::GeneratedSong& song) {
    if (assist::is_one_of(song.intro, {"swell", "solo", "beat", "theme", "cold", "drone"})) return song.intro;
    if (song.sections.empty() || song.sections.front().name != "intro") return "swell";
    struct Base {
        SongWordsSV arc;
        std::array<double, 6> w;  // swell, solo, theme, cold, drone, beat
    };
    static const Base kBases[] = {
        {"storm", {0.5, 0.5, 1, 2, 2.5, 3}},      {"release", {1, 1, 2, 2, 0.5, 2}},
        {"triumph", {1, 0.5, 3, 2, 0.5, 2}},      {"lullaby", {2, 3.5, 1.5, 0, 1.5, 0}},
        {"slow burn", {2, 1.5, 0.5, 0, 2.5, 1.5}}, {"melancholy", {1.5, 3, 1, 0, 2, 0.5}},
        {"bittersweet", {1.5, 3, 2, 0.5, 1, 0.5}},
    };
    // These weights serve a song whose arc has no row above.
    std::array<double, 6> w{1.5, 1.5, 1.5, 1, 1, 1.5};
    for (const Base& b : kBases)
        if (song.arc == b.arc) w = b.w;
    // The names follow the slot order of Base::w. They are references, so the changes below act on
    // the array itself.
    double& swell = w[0];
    double& solo = w[1];
    double& theme = w[2];
    double& cold = w[3];
    double& drone = w[4];
    double& beat = w[5];
    // Scaling leaves a 0 from the table at 0: a lullaby never opens with "beat", whatever the
    // form. Form values other than 0 and 2 change nothing.
    const std::uint8_t form = music::find_genre_preset(song.genre).form;
    if (form == 0) {
        cold *= 0.5;
        drone *= 1.4;
        beat *= 1.8;
    } else if (form == 2) {
        cold = 0;
        drone *= 1.6;
        beat *= 0.3;
    }
    bool chords_or_arp = false, drums = false, lead = false, pad_or_arp = false, chorus = false;
    for (const std::string& name : song.instruments) {
        const music::PartRole r = music::role_of_instrument_name(name);
        chords_or_arp |= r == music::kRoleChords || r == music::kRoleArp;
        drums |= r == music::kRoleDrums;
        // A part named "riser" does not count as a lead, so it cannot make a "theme" opening
        // possible on its own.
        lead |= r == music::kRoleLead && assist::trim(assist::lower(name)) != "riser";
        pad_or_arp |= r == music::kRolePad || r == music::kRoleArp;
    }
    for (const music::SongSection& s : song.sections) chorus |= music::is_chorus_name(s.name);
    // Each opening needs something to play it, and "cold" needs a chorus to start from. "swell"
    // has no such condition and keeps its weight, so there is something left to draw.
    if (!chords_or_arp) solo = 0;
    if (!drums) beat = 0;
    if (!lead) theme = 0;
    if (!chorus) cold = 0;
    if (!pad_or_arp) drone = 0;
    const double sum = swell + solo + theme + cold + drone + beat;
    if (!(sum > 0)) return "swell";
    double rest = sum * opening_draw(song.seed);
    // Walks the weights until the drawn amount is used up. For "storm" with all parts present and
    // an unscaled form the sum is 9.5; a draw of 0.4 gives 3.8, "swell" and "solo" take 0.5 each,
    // and the remaining 2.8 is below the 3 of "beat". This order differs from the slots of `w`,
    // and changing it would give seeds other openings.
    const std::pair<SongWordsSV, double> order[] = {{"swell", swell}, {"solo", solo}, {"beat", beat},
                                           {"theme", theme}, {"cold", cold}, {"drone", drone}};
    for (const auto& [word, weight] : order) {
        // The strict comparison keeps an opening of weight 0 from being chosen, even when `rest`
        // is exactly 0.
        if (weight > rest) return std::string(word);
        rest -= weight;
    }
    // Reached only if rounding in the subtractions leaves `rest` at or above the last weight.
    return "swell";
}

}  // namespace tovu::song
