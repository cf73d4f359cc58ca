/*
 * Pins the text handed to the model for articulation, character by character where wording
 * matters. A request names the track, tempo, length and parameters, a song context line can be put
 * into it, and the job prompt places it after a worked example. The section and phrase helpers
 * supply that context from beat positions, with four beats to a bar. Any change of wording has to
 * be made in the stored texts and in the literals here together.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "assist/artic_prompt.h"
#include "assist/phrase_map.h"
#include "golden.h"

using namespace tovu::assist;

TEST(ArticPrompt, SystemTextIsExact) {
    EXPECT_EQ(artic_system_text(), golden_text("artic_system.txt"));
    // The assistant command that returns this text is checked for the same 750 bytes, so the two
    // numbers change together.
    EXPECT_EQ(artic_system_text().size(), 750u);
    EXPECT_NE(artic_system_text().back(), '\n');
}

TEST(ArticPrompt, ExampleTurnIsExact) {
    EXPECT_EQ(artic_example_turn(), golden_text("artic_example.txt"));
    const std::string list = artic_pattern_list();
    // Checks the first and last entries, so adding a pattern in the middle leaves these two lines
    // valid. The 23 is the length of the closing entry with its comma and space.
    EXPECT_EQ(list.rfind("wobble (smooth LFO up and down every cycle), pump (", 0), 0u);
    EXPECT_EQ(list.substr(list.size() - 23), ", hold (leave it alone)");
}

TEST(ArticPrompt, RequestText) {
    // The second field picks the description in brackets, 0 for filter and 4 for effect mix. The
    // number at the start of a row is its position in the list, which begins at 0.
    std::vector<ArticParamRow> rows{{"cut", 0, 1.0f}, {"rv mix", 4, 0.4f}};
    // 127.5 rounds up to 128. A request of nothing but blanks is replaced by a default wording,
    // and an empty context adds no blank line.
    const std::string t = artic_request_text("Pad (Tovu Zori)", 127.5, 16, "  \t ", "", rows);
    const std::string want = "Track: Pad (Tovu Zori), 128 BPM, 16 bars. Request: something musical and varied\n"
                             "Patterns: " + artic_pattern_list() + "\n"
                             "Cycle lengths in beats: 0.25 0.5 1 2 4 8 16\n"
                             "Parameters:\n"
                             "0 cut (filter / brightness) now 1.00\n"
                             "1 rv mix (effect mix / amount) now 0.40\n";
    EXPECT_EQ(t, want);
    // 127.4 rounds down, a length that is not a number reads as 0 bars, and the request is
    // trimmed. The context gets a line of its own between request and patterns.
    const std::string with_ctx = artic_request_text("T", 127.4, std::nan(""), " go ", "CTX", {});
    EXPECT_EQ(with_ctx.substr(0, 44), "Track: T, 127 BPM, 0 bars. Request: go\nCTX\nP");
    // Values beyond a 64-bit integer stop at its limits, since converting them directly would be
    // undefined.
    EXPECT_NE(artic_request_text("T", 1e300, -1e300, "x", "", {}).find("9223372036854775807 BPM, -9223372036854775808 bars"),
              std::string::npos);
    // The job prompt wraps the request after the example.
    const std::string job = artic_job_prompt(t);
    // The request already ends in a newline, so the prompt closes with an empty line.
    EXPECT_EQ(job, artic_example_turn() + "<|user|>\n" + t + "\n");
}

TEST(ArticPrompt, SongContext) {
    // 32 beats read as 8 bars and 64 as 16.
    std::vector<ArticSection> secs{{"Intro", 0, 32, 0.3f, 0}, {"Chorus", 32, 96, 0.9f, 4}};
    EXPECT_EQ(artic_song_context(secs, "  house  ", 2),
              "This track is the pad in a house song. Song form: intro 8 bars (energy 0.3) > chorus 16 bars "
              "(energy 0.9). Your pattern plays in the choruses and drops; the intro, verses, builds, breaks and "
              "outro get gentle moves of their own (filters opening, sends rising), so choose what suits this "
              "part at full energy.");
    const std::string bare = artic_song_context(secs, "   ", 0);
    // A blank genre removes the whole "in a ... song" phrase, not just the word.
    EXPECT_EQ(bare.rfind("This track is the bass. Song form: intro", 0), 0u);
    // The word in the form comes from the kind, so a section named "v" of kind 1 reads "verse".
    // Thirty sections are cut to 24, which keeps the prompt short.
    std::vector<ArticSection> many(30, ArticSection{"v", 0, 16, 0.5f, 1});
    const std::string form = artic_song_context(many, "", 3);
    std::size_t count = 0;
    for (std::size_t p = form.find("verse 4 bars"); p != std::string::npos; p = form.find("verse 4 bars", p + 1))
        ++count;
    EXPECT_EQ(count, 24u);
    // A role number outside the known ones falls back to "the part".
    EXPECT_NE(artic_song_context({}, "", 9).find("the part."), std::string::npos);
}

// The result has to cover the span from end to end without gaps or overlaps, whatever the sections
// leave open.
TEST(ArticPrompt, ClipSectionsToSpan) {
    auto spans = [](const std::vector<ArticSection>& v) {
        std::vector<std::pair<double, double>> out;
        for (const auto& s : v) out.emplace_back(s.start, s.end);
        return out;
    };
    using P = std::vector<std::pair<double, double>>;
    ArticSection a{"A", 0, 30, 0.9f, 4}, b{"B", 30, 64, 0.8f, 5};
    EXPECT_EQ(spans(clip_sections_to_span({a, b}, 0, 64)), (P{{0, 30}, {30, 64}}));
    ArticSection late{"L", 8, 64, 0.9f, 4};
    // A gap of 8 beats at the start is filled with a nameless verse at medium energy. The 2-beat
    // gaps further down are too small for that, and the neighbouring section is stretched over
    // them.
    auto with_filler = clip_sections_to_span({late}, 0, 64);
    EXPECT_EQ(spans(with_filler), (P{{0, 8}, {8, 64}}));
    EXPECT_EQ(with_filler[0].kind, 1);
    EXPECT_FLOAT_EQ(with_filler[0].energy, 0.5f);
    EXPECT_TRUE(with_filler[0].name.empty());
    ArticSection near{"N", 2, 64, 0.9f, 4};
    EXPECT_EQ(spans(clip_sections_to_span({near}, 0, 64)), (P{{0, 64}}));
    ArticSection short_end{"S", 0, 62, 0.7f, 1};
    EXPECT_EQ(spans(clip_sections_to_span({short_end}, 0, 64)), (P{{0, 64}}));
    auto empty = clip_sections_to_span({}, 16, 48);
    ASSERT_EQ(empty.size(), 1u);
    EXPECT_FLOAT_EQ(empty[0].energy, 0.5f);
    EXPECT_EQ(spans(empty), (P{{16, 48}}));
    // A tail section too short to stand alone extends the previous one.
    ArticSection tiny{"T", 30, 32, 0.2f, 6};
    // The first section grows to 32 to take in the short one, and the last, which began at 30, now
    // starts at 32 so that the two do not overlap.
    EXPECT_EQ(spans(clip_sections_to_span({a, tiny, b}, 0, 64)), (P{{0, 32}, {32, 64}}));
}

TEST(ArticPrompt, PhraseMapDescription) {
    EXPECT_EQ(phrase_map_description({}), "");
    std::vector<PhraseSpan> ph;
    // Labels become letters from A, so 0 0 1 reads A A B. The phrase length is 16 beats, or 4
    // bars.
    const int labels[] = {0, 0, 1, 0, 0, 0, 1, 2};
    for (int i = 0; i < 8; ++i) ph.push_back({i * 16.0, i * 16.0 + 16, 0.5f, static_cast<std::uint8_t>(labels[i])});
    EXPECT_EQ(phrase_map_description(ph), "4-bar phrases: A A B A A A B C");
    std::vector<PhraseSpan> twenty;
    for (int i = 0; i < 20; ++i) twenty.push_back({i * 8.0, i * 8.0 + 8, 0.5f, static_cast<std::uint8_t>(i + 10)});
    // Label 10 is K. Sixteen letters are listed and the other four are shown as dots, so labels
    // past Z do not come up here.
    EXPECT_EQ(phrase_map_description(twenty), "2-bar phrases: K L M N O P Q R S T U V W X Y Z ...");
}
