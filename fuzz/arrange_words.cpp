// The arrangement's readers of outside text: the section tag text a project
// file carries (as the tag commands and the ruler read it, and as the ruler
// writes it back), the words of a request, and a layer and automation drawn
// from any request. Properties: a stored ruler reads back every section it
// kept, finite and in order; request words are lowercase and non-empty.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <string>

#include "arrange/section_tags.h"
#include "arrange/span_edit.h"
#include "arrange/track_reading.h"
#include "arrange/word_layers.h"
#include "feel/humanise_words.h"
#include "fuzz_input.h"

using namespace tovu;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);

    (void)arrange::parse_section_tags(text);
    daw::Project p;
    arrange::set_sections_meta(p, text);
    const auto ruler = arrange::ruler_sections(p);
    arrange::store_ruler_sections(p, ruler);
    const auto back = arrange::ruler_sections(p);
    FUZZ_CHECK(back.size() <= ruler.size());
    for (std::size_t i = 0; i < back.size(); ++i) {
        FUZZ_CHECK(std::isfinite(back[i].start) && std::isfinite(back[i].end));
        FUZZ_CHECK(back[i].end > back[i].start);
        if (i > 0) FUZZ_CHECK(back[i - 1].start <= back[i].start);
    }

    for (const std::string& w : arrange::request_words(text)) {
        FUZZ_CHECK(!w.empty());
        for (char c : w) FUZZ_CHECK(!(c >= 'A' && c <= 'Z'));
    }
    (void)feel::humanise_preset_of_word(text);

    std::vector<daw::Note> notes(3);
    notes[1].key = 127;
    notes[2].key = 0;
    const auto layer = arrange::layer_notes_for_words(notes, 8, text);
    for (const daw::Note& n : layer.first) FUZZ_CHECK(n.key <= 127);
    daw::Track t = daw::track_new("Lead", false, 0, nullptr);
    (void)arrange::draw_automation_from_words(t, text, 0, 16);
    return 0;
}
