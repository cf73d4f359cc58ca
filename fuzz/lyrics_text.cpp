// The lyric readers of typed or model-written text: cleaning into sung
// lines, the check of a model's syllabification reply, the word tokenizer
// and every script reader, the pronunciation lexicon, sung syllables, the
// fit mode text, and fitting onto notes built from the bytes; and the log
// readers of the singing-voice jobs, whose logs outside programs write.
// Properties: one lyric per note, sung lines never empty, no reader throws.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "daw/voice/voice_tools.h"
#include "fuzz_input.h"
#include "lyrics/cmu_dict.h"
#include "lyrics/lyric_fit.h"
#include "lyrics/lyric_ipa.h"
#include "lyrics/lyric_text.h"
#include "lyrics/melody_shape.h"

using namespace tovu::lyrics;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    tovu::fuzz::FuzzInput in(data, size);
    const std::uint8_t lang = in.byte() % 8;
    const std::size_t n_notes = in.byte() % 24;
    std::vector<LyricNote> notes;
    for (std::size_t i = 0; i < n_notes; ++i) {
        const std::uint8_t a = in.byte(), b = in.byte(), k = in.byte();
        notes.push_back({a / 8.0, b / 16.0, static_cast<std::uint8_t>(k & 127)});
    }
    const std::string_view rest(reinterpret_cast<const char*>(data) + (size - in.size()), in.size());
    const std::size_t cut = rest.find('\x01');
    const std::string_view text = rest.substr(0, cut);
    const std::string_view other = cut == std::string_view::npos ? std::string_view() : rest.substr(cut + 1);

    for (const std::string& line : lyric_text_lines(text)) FUZZ_CHECK(!line.empty());
    (void)accept_syllabified_reply(text, other);
    (void)prepare_lyric_text(text);
    (void)syllabify_user_prompt(text);
    const auto ll = static_cast<LyricLang>(lang);
    (void)lyric_to_ipa_syllables(text, ll, parse_lexicon(other));
    (void)detect_lyric_script(text);
    (void)respell_lyric_word(text, ll);
    const LyricFitOptions opt = parse_fit_mode(other).value_or(LyricFitOptions{});
    FUZZ_CHECK(fit_lyrics_to_notes(notes, text, opt).lyrics.size() == notes.size());
    FUZZ_CHECK(fit_lyrics_phonemes(notes, text, opt).lyrics.size() == notes.size());
    if (size < 512) (void)shape_melody_to_lyrics(notes, text, opt);
    const Lexicon lex = parse_lexicon(text);
    for (const auto& [word, phonemes] : lex) (void)cmu_syllabify(phonemes);
    (void)tovu::daw::log_lines(text);
    (void)tovu::daw::log_progress(text);
    return 0;
}
