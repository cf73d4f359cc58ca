/*
 * Sorts sound names and descriptions into a small set of role words by comparing lower-cased text
 * with fixed word lists, and holds the tables that give a role its label and a built-in kit its
 * genres. The role tests run from top to bottom and the first hit wins, so their order is part of
 * the result. When nothing matches, a description gives no value, a preset name gives "any" and a
 * part name gives "pluck". Beyond constant tables, no state is kept between calls.
 */
#include "daw/soundcat/soundcat_words.h"

#include "text/ascii_case.h"
#include "text/text_case.h"
#include "text/utf8.h"

#include <array>
#include <initializer_list>

namespace tovu::daw {

namespace {

bool soundcat_words_holds(std::string_view s, std::string_view part) { return s.find(part) != std::string_view::npos; }

bool holds_any(std::string_view s, std::initializer_list<std::string_view> parts) {
    for (std::string_view p : parts)
        if (soundcat_words_holds(s, p)) return true;
    return false;
}

// Neither member owns its text. The array behind genres lasts as long as the row it was written
// in, so a copied row must not outlive the table.
struct KitRow {
    std::string_view kit;
    std::initializer_list<std::string_view> genres;
};

}  // namespace

// Narrows the text in three cuts: after the last "(", before the first comma, after the last " -
// ". "Warm (Analog - Bass, mono)" becomes "Analog - Bass, mono)", then "Analog - Bass", then
// "Bass", which gives "bass". The comma cut comes before the dash cut so that a dash in the later
// fields is not taken.
std::optional<std::string> soundcat_role_of_description(std::string_view d) {
    if (const std::size_t open = d.rfind('('); open != std::string_view::npos) d = d.substr(open + 1);
    if (const std::size_t comma = d.find(','); comma != std::string_view::npos) d = d.substr(0, comma);
    if (const std::size_t dash = d.rfind(" - "); dash != std::string_view::npos) d = d.substr(dash + 3);
    const std::string w = text::utf8_to_lower(text::utf8_trim(d));
    if (w == "pad" || w == "bass" || w == "lead") return w;
    if (w == "pluck / keys") return "pluck";
    if (w == "fx / percussion") return "fx";
    return std::nullopt;
}

std::string soundcat_role_of_name(std::string_view name) {
    // The added spaces let a pattern with a space match at either end of the name: "Sub 1" matches
    // " sub". They also keep whole words apart, so "White Lead" does not match " hit" and "Deep"
    // does not match " ep ".
    const std::string n = " " + text::utf8_to_lower(name) + " ";
    if (soundcat_words_holds(n, " kit ")) return "drums";
    // Bass words are tested before effect words: "Sub Drop" is "bass", although " drop" is in the
    // next list.
    if (holds_any(n, {"bass", " sub", "808", "reese", "wobble", "growl", " wob"})) return "bass";
    if (holds_any(n, {"riser", "impact", " fx", " hit", "sweep", "noise", "whoosh", " drop", "downlifter", " boom"}))
        return "fx";
    if (holds_any(n, {"pad", "atmos", "drone", "choir", "string", "ambien"})) return "pad";
    if (holds_any(n, {"chord", "stab"})) return "chords";
    if (holds_any(n, {"pluck", "arp", "keys", "piano", " ep ", "bell", "organ", "rhodes", "guitar", "harp", "mallet",
                      " seq"}))
        return "pluck";
    if (holds_any(n, {"lead", "screech", "solo", " saw", "square", "brass", "flute"})) return "lead";
    return "any";
}

// Mixes whole-name tests with substring tests: "Synth Pad 2" is a pad, but "strings" must be the
// entire name. "vocal lead" has to be tested before the "lead" substring, or it would come out as
// "lead".
std::string role_of_part_name(std::string_view name) {
    const std::string n = text::utf8_to_lower(name);
    if (n == "drums" || n == "drum sample") return "drums";
    if (soundcat_words_holds(n, "bass")) return "bass";
    if (n == "voice" || n == "vocal lead") return "voice";
    if (soundcat_words_holds(n, "lead") || n == "brass" || n == "woodwind") return "lead";
    if (soundcat_words_holds(n, "pad") || n == "choir" || n == "strings") return "pad";
    if (soundcat_words_holds(n, "chord") || soundcat_words_holds(n, "stab")) return "chords";
    if (n == "fx" || n == "riser" || n == "texture") return "fx";
    return "pluck";
}

std::string role_label(std::string_view role) {
    static constexpr std::array<std::pair<std::string_view, std::string_view>, 8> kLabels{{
        {"bass", "Bass"}, {"lead", "Lead"}, {"chords", "Chords"}, {"pad", "Pad"},
        {"pluck", "Pluck / Keys"}, {"fx", "FX"}, {"drums", "Drums"}, {"voice", "Voice"},
    }};
    for (const auto& [r, label] : kLabels)
        if (r == role) return std::string(label);
    return {};
}

std::vector<std::string> kit_genres(std::string_view kit) {
    static const KitRow kKits[] = {
        {"Kit Trap", {"trap", "witch house"}},
        {"Kit Electro 808", {"pop", "chiptune", "future bass"}},
        {"Kit House 909", {"house", "deep house", "trance", "edm", "big room"}},
        {"Kit Techno Hard", {"techno", "hardstyle", "acid techno"}},
        {"Kit Drum and Bass", {"drum and bass", "breakbeat", "neurofunk"}},
        {"Kit Industrial", {"dubstep", "riddim", "witch house", "techno"}},
        {"Kit LoFi", {"lofi"}},
        {"Kit Boom Bap", {"hip hop", "lofi"}},
        {"Kit Brushes", {"jazz", "folk", "ambient", "ballad"}},
        {"Kit Jazz", {"jazz"}},
        {"Kit Rock", {"rock"}},
        {"Kit Stadium Rock", {"rock", "cinematic"}},
        {"Kit Metal", {"metal"}},
        {"Kit Funk", {"disco", "funk"}},
        {"Kit Hyperpop", {"hyperpop"}},
        {"Kit New Wave", {"synthwave"}},
        {"Kit UK Garage", {"garage"}},
        {"Kit Dub", {"dub"}},
        {"Kit Dembow", {"reggaeton"}},
        {"Kit Afro Percussion", {"afrobeat"}},
        {"Deep 808", {"trap"}},
    };
    for (const KitRow& row : kKits) {
        // Equal lengths let one index serve both strings in the loop below.
        if (row.kit.size() != kit.size()) continue;
        bool same = true;
        for (std::size_t i = 0; i < kit.size() && same; ++i) same = text::ascii_lower(row.kit[i]) == text::ascii_lower(kit[i]);
        if (same) return std::vector<std::string>(row.genres.begin(), row.genres.end());
    }
    return {};
}

// Works on bytes. An ASCII value for from cannot hit part of a multi-byte UTF-8 character, whose
// bytes are all 0x80 or above.
std::string daw_replace_byte(std::string_view bytes, char from, char to) {
    std::string out(bytes);
    for (char& c : out)
        if (c == from) c = to;
    return out;
}

// Gives one piece more than there are spaces, so an empty text gives one empty string.
std::vector<std::string> collect_catalog_names(std::string_view text) {
    std::vector<std::string> out;
    std::size_t start = 0;
    for (;;) {
        const std::size_t end = text.find(' ', start);
        const std::string_view piece = text.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start);
        std::string word;
        if (!piece.empty()) {
            std::size_t i = 0;
            text::utf8_decode(piece, i);
            // At least one byte counts as the first character, even if the decoder does not
            // advance.
            if (i == 0) i = 1;
            word = text::utf8_to_upper(piece.substr(0, i)) + std::string(piece.substr(i));
        }
        out.push_back(std::move(word));
        if (end == std::string_view::npos) break;
        start = end + 1;
    }
    return out;
}

}  // namespace tovu::daw
