// Every reader of a language model's reply on any text: the articulation,
// import, genre, tool and feel readers. Properties: reasoning-block removal
// never grows the text and leaves no block to remove; feel values stay
// finite and inside their ranges.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "assist/artic_reply.h"
#include "assist/emotion_arc.h"
#include "assist/import_reply.h"
#include "assist/reply_text.h"
#include "assist/tool_calls.h"
#include "fuzz_input.h"

using namespace tovu::assist;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);

    const std::string thinned = remove_think_blocks(text);
    FUZZ_CHECK(thinned.size() <= text.size());
    // What stays is no block: a missing tag, or the first closing tag first.
    const std::size_t open = thinned.find("<think>"), close = thinned.find("</think>");
    FUZZ_CHECK(open == std::string::npos || close == std::string::npos || close < open);

    (void)read_artic_reply(text);
    (void)parse_import_reply(text);
    (void)parse_genre_reply(text);
    (void)parse_tool_reply(text);

    const std::vector<ArcSection> sections = {{"intro", 0.2, 4}, {"verse", 0.5, 8}, {"pre", 0.7, 4},
                                              {"chorus", 1.0, 8}, {"bridge", 0.4, 8}, {"outro", 0.3, 4}};
    EmotionArc arc = plan_emotion_arc(sections, "", "pop", {}, 0.5, size);
    apply_emotion_feel(arc, sections, text);
    for (const SectionFeel& f : arc.feels) {
        FUZZ_CHECK(f.valence >= -1 && f.valence <= 1);
        FUZZ_CHECK(f.arousal >= 0.05f && f.arousal <= 1);
        FUZZ_CHECK(f.vocal >= 0.1f && f.vocal <= 1);
        FUZZ_CHECK(f.ease >= 0.1f && f.ease <= 0.8f);
        FUZZ_CHECK(f.lead_room >= 0.2f && f.lead_room <= 0.95f);
    }
    (void)describe_emotion_arc(arc, {"intro", "verse", "pre", "chorus", "bridge", "outro"});
    return 0;
}
