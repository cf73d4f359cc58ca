/*
 * Names an instrument for a part without asking a model: drum channels first, then the first table
 * row with a word found in the part's name, then the pitch, length and overlap of the notes. Each
 * result is one of the role words in import_reply.cpp, and new rows should keep to that list.
 */
#include "assist/part_instrument_words.h"

#include <algorithm>
#include <string_view>
#include <utility>
#include <vector>

#include "assist/polyphony.h"
#include "text/ascii_case.h"

namespace tovu::assist {
namespace {

// Row order decides, with special words before general ones: "Sub Bass" hits "sub" before it can
// reach "bass". The words must be lower case because the name is lowered before the search, and
// they match inside longer words too.
const std::pair<std::vector<std::string_view>, std::string_view> kPartNameWords[] = {
    {{"wobble", "wub"}, "wobble bass"},
    {{"reese", "neuro", "growl", "riddim", "tearout"}, "growl bass"},
    {{"acid", "303"}, "acid bass"},
    {{"sub", "808"}, "sub bass"},
    {{"bass"}, "rolling bass"},
    {{"riser", "sweep", "uplift"}, "riser"},
    {{"arp", "sequence"}, "arp"},
    {{"bell", "chime", "glock", "mallet", "marimba"}, "bell"},
    {{"choir", "aah", "ooh"}, "choir"},
    {{"vox", "voice", "vocal"}, "voice"},
    {{"string", "violin", "cello", "orchestra", "viola"}, "strings"},
    {{"trumpet", "brass", "horn", "trombone"}, "brass"},
    {{"flute", "oboe", "clarinet", "sax"}, "woodwind"},
    {{"piano"}, "piano"},
    {{"organ"}, "organ"},
    {{"guitar", "banjo", "harp"}, "guitar"},
    {{"keys", "rhodes", "epiano"}, "keys"},
    {{"pad", "atmos", "ambient", "drone"}, "warm pad"},
    {{"pluck", "pizz", "stab"}, "pluck"},
    {{"lead", "solo"}, "supersaw lead"},
};

}  // namespace

std::string instrument_for_part_words(const ImportPart& part) {
    if (!part.has_program) return "drums";
    const std::string name = text::ascii_lower(part.name);
    for (const auto& [words, word] : kPartNameWords)
        for (std::string_view w : words)
            if (name.find(w) != std::string::npos) return std::string(word);
    std::vector<std::uint8_t> keys;
    std::vector<std::pair<double, double>> spans;
    double total = 0;
    for (const ImportNote& n : part.notes) {
        keys.push_back(n.key);
        spans.emplace_back(n.start, n.length);
        total += n.length;
    }
    std::sort(keys.begin(), keys.end());
    // Takes the median, the upper one for an even count: keys 40 and 52 give 52. A part without
    // notes counts as key 60 with a mean length of 0.
    const int key = keys.empty() ? 60 : keys[keys.size() / 2];
    const double mean = total / static_cast<double>(std::max<std::size_t>(1, keys.size()));
    const std::uint32_t most = note_overlap_stats(spans).largest;
    // Low parts are settled before the overlap is looked at, so low chords still count as a bass.
    if (key < 48) return mean < 0.6 ? "rolling bass" : "sub bass";
    if (most >= 3) return mean > 1.5 ? "warm pad" : "stab chord";
    if (mean < 0.35) return "arp";
    return key >= 64 ? "supersaw lead" : "pluck";
}

}  // namespace tovu::assist
