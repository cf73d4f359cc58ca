/*
 * Checks how pasted lyrics become bare sung lines and how their words are split into syllables.
 * Text is first stripped of headers, chord rows and punctuation; its lines then go into a user
 * prompt or to the built-in English splitter, and a reply whose letters differ from the text is
 * not taken over. The tests share no state, and the tables print the input that failed.
 */
#include "lyrics/lyric_text.h"

#include <gtest/gtest.h>

namespace tovu::lyrics {
namespace {

std::string joined_lines(std::string_view text) {
    std::string out;
    // The bar goes in only once out holds text, so an empty list and a list of blank lines both
    // come back as an empty string.
    for (const std::string& l : lyric_text_lines(text)) out += (out.empty() ? "" : "|") + l;
    return out;
}

TEST(LyricText, CleaningTable) {
    struct Case { const char* in; const char* out; };
    // A row of chord symbols is dropped, but a lone Am stays as a word. C7b9 and N.C. are not
    // chord symbols, so their row is cleaned as words. The line separator case splits its literal
    // because the hex escape would otherwise swallow the b.
    const Case cases[] = {
        {"[Verse 1]", ""},
        {"[Verse 1]\nAm       F\n", ""},
        {"Am", "Am"},
        {"hold me (x2)", "hold me"},
        {"hold me (2x)", "hold me"},
        {"hold me (Chorus)", "hold me"},
        {"hold me (tight)", "hold me tight"},
        {"la la la / na na", "la la la|na na"},
        {"la la la | na na", "la la la|na na"},
        {"a\xE2\x80\xA8" "b", "a|b"},
        {"99 red", "red"},
        {"don't stop, baby!", "don't stop baby"},
        {"[a [b] c] sung", "sung"},
        {"x ] y", "x y"},
        {"open (aside", "open aside"},
        {"(a (b) c", "b c"},
        {"C G/B Am", ""},
        {"C7b9 N.C.", "C b N C"},
        {"la ~ la_la", "la ~ la_la"},
        {"ich\r\nliebe", "ich|liebe"},
    };
    for (const Case& c : cases) EXPECT_EQ(joined_lines(c.in), c.out) << c.in;
}

TEST(LyricText, ChordSymbols) {
    for (const char* yes : {"Am", "Cmaj7", "F#m7", "Asus4", "G/B", "Bb", "F#", "(C)", "Dm7-5", "Eadd9"})
        EXPECT_TRUE(is_chord_symbol(yes)) << yes;
    for (const char* no : {"C7b9", "N.C.", "Hmm", "am", "", "/B", "H"}) EXPECT_FALSE(is_chord_symbol(no)) << no;
}

TEST(LyricText, PromptIsTheFixedText) {
    const std::string& p = syllabify_prompt();
    EXPECT_EQ(p.size(), 411u);
    EXPECT_EQ(p.find('\n'), std::string::npos);
    EXPECT_EQ(p.rfind("You prepare song lyrics", 0), 0u);
}

TEST(LyricText, UserPromptKeepsEightyLines) {
    std::string text;
    for (int i = 0; i < 100; ++i) text += "line " + std::to_string(i) + "\n";
    const std::string msg = syllabify_user_prompt(text);
    EXPECT_NE(msg.find("line 79\n"), std::string::npos);
    EXPECT_EQ(msg.find("line 80"), std::string::npos);
    EXPECT_EQ(msg.rfind("<|user|>\n[Verse 1]\nAm       F\n", 0), 0u);
    // Searching from 1 steps over the marker at the very start, so shot ends where the real
    // request begins.
    const std::string shot = msg.substr(0, msg.find("<|user|>", 1));
    EXPECT_EQ(shot.size(), 177u);
    EXPECT_EQ(syllabify_user_prompt("a / b").substr(177), "<|user|>\na\nb\n");
}

TEST(LyricText, AcceptingReplies) {
    struct Case { const char* text; const char* reply; const char* out; };
    // Wun-der-ful changes a letter, so the word gets the built-in split instead; one-letter
    // pieces, a leading hyphen and an empty reply end the same way.
    const Case cases[] = {
        {"Wonderful", "```\nWon-der-ful\n```", "Won-der-ful"},
        {"Wonderful", "Wun-der-ful", "Won-der-ful"},
        {"abcdefghi", "a-b-c-d-e-f-g-h-i", "abc-defg-hi"},
        {"baby", "-baby", "ba-by"},
        {"Wonderful tonight / my baby", "Won-der-ful to-night\nmy ba-by", "Won-der-ful to-night / my ba-by"},
        // Line counts differ: words are aligned over the whole reply.
        {"Wonderful tonight / my baby", "Won-der-ful to-night my ba-by", "Won-der-ful to-night / my ba-by"},
        {"사랑 love", "사-랑 love", "사랑 love"},
        {"[Verse 1]", "anything", ""},
        {"hello there", "", "hel-lo there"},
    };
    for (const Case& c : cases) EXPECT_EQ(accept_syllabified_reply(c.text, c.reply), c.out) << c.text;
}

TEST(LyricText, EnglishSyllabifier) {
    struct Case { const char* word; const char* out; };
    const Case cases[] = {
        {"wonderful", "won-der-ful"}, {"tonight", "to-night"}, {"baby", "ba-by"}, {"hundred", "hun-dred"},
        {"fire", "fire"}, {"love", "love"}, {"one", "one"}, {"make", "make"}, {"table", "ta-ble"},
        {"don't", "dont"}, {"Wonderful", "Won-der-ful"}, {"a", "a"}, {"my", "my"}, {"yellow", "yel-low"},
        {"destroy", "de-stroy"}, {"morning", "mor-ning"}, {"together", "to-ge-ther"}, {"boxes", "bo-xes"},
        {"jumped", "jumped"}, {"wanted", "wan-ted"}, {"sky-line", "sky-line"}, {"123", "123"}, {"~", "~"},
    };
    for (const Case& c : cases) EXPECT_EQ(hyphenate_lyric_word(c.word), c.out) << c.word;
    EXPECT_TRUE(syllabify_english_word("!!").empty());
    EXPECT_EQ(prepare_lyric_text("[Chorus]\nWonderful tonight (x2) / my baby"), "Won-der-ful to-night / my ba-by");
    EXPECT_EQ(prepare_lyric_text("[Verse 1]"), "");
    // The key drops case, hyphens and marks, so a split word and its plain form give the same key.
    EXPECT_EQ(lyric_letters_key("Won-der'ful!"), "wonderful");
}

}  // namespace
}  // namespace tovu::lyrics
