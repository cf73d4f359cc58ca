/*
 * Checks three small text helpers: section lists read as build spans, lyrics prepared for clips,
 * and the default spec.
 */
#include "compose/song_texts.h"

#include <gtest/gtest.h>

#include "compose/part_spec.h"

namespace tovu::compose {
namespace {

using Spans = std::vector<std::pair<double, double>>;

// Sections are start:end:name. Spans come back sorted by start, and those with no length or a bad
// number are dropped.
TEST(SongTexts, BuildSpansOfSections) {
    struct Case {
        const char* text;
        Spans want;
    } cases[] = {
        {"", {}},
        {"16:32:Build 2", {{16, 32}}},
        {"16:32:build-up", {}},
        {"32:16:build;8:8:rise", {}},
        {" 40 : 48 : RISE ;0:16:Intro;16:24:buildup:extra", {{16, 24}, {40, 48}}},
        {"x:8:build;4:y:build;4:8", {}},
        {"8:12:build1 ;", {{8, 12}}},
    };
    for (const Case& c : cases) EXPECT_EQ(build_spans_of_sections(c.text), c.want) << c.text;
}

TEST(SongTexts, LyricTextsOfNotes) {
    // Leading tildes become one space, but a lone "~" and an empty text stay.
    EXPECT_EQ(clip_lyric_texts({"la", "~~la", "~", "", "~~", "a~b"}),
              (std::vector<std::string>{" la", " la", "~", "", " ", " a~b"}));
}

TEST(SongTexts, DefaultSpecIsCMinorMelody) {
    const ComposeSpec s = default_compose_spec();
    EXPECT_EQ(s.key, (music::MusicKey{1, 0}));
    EXPECT_EQ(s.bars, 8u);
    EXPECT_EQ(s.kind, 0);
    // The first 40 characters end inside a field name, so later fields are not checked.
    EXPECT_EQ(format_spec_text(s).substr(0, 40), "key=C minor;bars=8;kind=melody;prog=;den");
}

}  // namespace
}  // namespace tovu::compose
