/*
 * Checks how lyric text becomes IPA syllables, from the bottom up. Script detection picks a
 * reader, and each reader (Latin spelling, kana, Hangul, Mandarin, Thai) is tested alone on a
 * table of inputs and outputs. The lexicon tests parse dictionary text and cut its phonemes into
 * syllables. The last test runs whole lines through lyric_to_ipa_syllables, where language choice,
 * lexicon lookup and hyphen handling meet. Most of these tests share one small built-in lexicon,
 * so they don't depend on an installed dictionary.
 */
#include "lyrics/cmu_dict.h"
#include "lyrics/hangul_ipa.h"
#include "lyrics/kana_ipa.h"
#include "lyrics/lyric_ipa.h"
#include "lyrics/lyric_script.h"
#include "lyrics/mandarin_ipa.h"
#include "lyrics/thai_ipa.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>

namespace tovu::lyrics {
namespace {

// The function under test has to return a string type: EXPECT_EQ on two const char pointers would
// compare addresses, not text.
struct TextCase { const char* in; const char* out; };

TEST(LyricScript, Detection) {
    struct Case { const char* in; LyricLang lang; };
    const Case cases[] = {
        {"", LyricLang::Latin},        {"ma3", LyricLang::Chinese},      {"lü4", LyricLang::Chinese},
        {"ma", LyricLang::Latin},      {"ma6", LyricLang::Latin},        {"3", LyricLang::Latin},
        {"ʃi", LyricLang::Ipa},        {"ʃ한", LyricLang::Korean},       {"hello ないよ", LyricLang::Japanese},
        {"カ", LyricLang::Japanese},   {"ｶ", LyricLang::Japanese},       {" ni3 ", LyricLang::Chinese},
        {"ni3 hao3", LyricLang::Latin}, {"n3i", LyricLang::Latin},       {"你", LyricLang::Chinese},
        {"ไทย", LyricLang::Thai},      {"a\u0361b", LyricLang::Ipa},
    };
    // A lone Latin word reads as Chinese only if it ends in a tone digit: "ma3" does, "ma6" and
    // "n3i" don't, and neither does the two-word "ni3 hao3". A letter of an Asian script outranks
    // the Latin or IPA letters around it.
    for (const Case& c : cases) EXPECT_EQ(detect_lyric_script(c.in), c.lang) << c.in;
    EXPECT_EQ(lyric_script_name(LyricLang::Japanese), "japanese");
    // The code is trimmed and its case ignored; a name it doesn't know gives Auto instead of an
    // error.
    EXPECT_EQ(lyric_language_code(" ZH "), LyricLang::Chinese);
    EXPECT_EQ(lyric_language_code("romaji"), LyricLang::Latin);
    EXPECT_EQ(lyric_language_code("klingon"), LyricLang::Auto);
}

TEST(LyricScript, LatinToIpa) {
    const TextCase cases[] = {
        {"", ""},           {"Hello", "helo"},  {"cherry", "tʃeɾi"}, {"quest", "kwest"}, {"xylo", "ksilo"},
        {"cielo", "sielo"}, {"casa", "kasa"},   {"über", "ybeɾ"},    {"straße", "stɾase"}, {"yes", "jes"},
        {"my", "mi"},       {"señor", "seoɾ"},  {"la:", "laː"},      {"cch", "tʃ"},       {"tshe", "tʃe"},
        {"nyo", "ɲo"},      {"sing", "siŋ"},    {"see", "see"},      {"a-1 b", "ab"},
    };
    // Longer letter groups must be tried before single letters, or "tshe" and "cch" would not come
    // out with one tʃ. The c is soft in "cielo" and hard in "casa". Characters with no rule, such
    // as ñ, digits, spaces and hyphens, simply drop out.
    for (const TextCase& c : cases) EXPECT_EQ(latin_to_ipa(c.in), c.out) << c.in;
}

TEST(LyricScript, Kana) {
    const TextCase cases[] = {
        {"きゃ", "kja"}, {"しゃ", "ɕa"}, {"ちゅ", "tɕɯ"}, {"じょ", "dʑo"}, {"にゃ", "nja"}, {"ひょ", "çjo"},
        {"りゅ", "ɾjɯ"}, {"いゃ", "ja"}, {"きって", "kiʔ-te"}, {"ラーメン", "ɾaː-me-ɴ"}, {"かんじ", "ka-ɴ-dʑi"},
        {"ありがとう", "a-ɾi-ga-to-ɯ"}, {"ーか", "ka"}, {"っか", "ka"}, {"ゃ", ""}, {"ヴァ", "bɯ-a"},
        {"日本", ""}, {"かna", "ka"}, {"ｶﾅ", ""}, {"ゎゐゑ", ""}, {"を〜", "oː"},
    };
    // A small kana merges into the one before it, a small tsu closes that syllable with ʔ, and a
    // long mark lengthens its vowel. With nothing before them these marks vanish, so "っか" is just
    // "ka". Kanji, Latin letters and half-width kana give no sound here, although detection calls
    // half-width kana Japanese.
    for (const TextCase& c : cases) EXPECT_EQ(kana_to_ipa(c.in), c.out) << c.in;
}

TEST(LyricScript, Hangul) {
    const TextCase cases[] = {
        {"사랑", "sa-ɾaŋ"}, {"아기", "a-gi"}, {"가다", "ka-da"}, {"감기", "kam-ki"}, {"한국어", "han-ku-gʌ"},
        {"물이", "mu-ɾi"}, {"좋아", "tɕo-da"}, {"강아지", "ka-ŋa-dʑi"}, {"의사", "ɰi-sa"}, {"꽃", "k͈ot̚"},
        {"밥", "pap̚"}, {"K-pop 사랑", "sa-ɾaŋ"}, {"ㅋㅋ", ""}, {"\u1100\u1161", ""}, {"", ""},
        {"해요", "hɛ-jo"},
    };
    // A final consonant moves into a following syllable that starts with a vowel, so "한국어" reads
    // han-ku-gʌ. A plain stop is voiced between vowels, as in ka-da, but not after a final m, as
    // in kam-ki. Only whole syllable blocks are read: separate jamo and Latin letters yield
    // nothing.
    for (const TextCase& c : cases) EXPECT_EQ(hangul_to_ipa(c.in), c.out) << c.in;
}

TEST(LyricScript, Mandarin) {
    const TextCase cases[] = {
        {"你好", "ni-xau"}, {"中国", "ʈʂʊŋ-kwo"}, {"是的", "ʂɨ-tɤ"}, {"绿", "ly"}, {"略", "lɥe"},
        {"儿", "əɻ"}, {"嗯", "n"}, {"ni3 hao3", "ni-xau"}, {"zhōngguó", "ʈʂoŋguo"}, {"xi'an", "ɕi-an"},
        {"我 ai4", "wo-ai"}, {"\uE000", ""},
    };
    // Characters and toned pinyin can be mixed in one text. The apostrophe separates syllables
    // here, giving ɕi-an, whereas pinyin_to_ipa below takes the same "xi'an" as a single syllable.
    // A character without a reading is dropped.
    for (const TextCase& c : cases) EXPECT_EQ(mandarin_to_ipa(c.in), c.out) << c.in;
    const TextCase syllables[] = {
        {"xi'an", "ɕjɛn"}, {"ju", "tɕy"}, {"quan", "tɕʰɥɛn"}, {"xue", "ɕɥe"}, {"yu", "y"}, {"yuan", "ɥɛn"},
        {"wo", "wo"}, {"bo", "pwo"}, {"zi", "tsɨ"}, {"ri", "ɻɨ"}, {"yin", "iin"}, {"ying", "iiŋ"},
        {"", ""}, {"'5", ""}, {"Lǜ", "ly"},
    };
    // After j, q, x and y the written u stands for ü, so "ju" ends in y and "quan" has ɥ. Tone
    // marks, tone digits and case make no difference to the result.
    for (const TextCase& c : syllables) EXPECT_EQ(pinyin_to_ipa(c.in), c.out) << c.in;
    // The fallback "?" makes a missing reading fail as an ordinary comparison. Readings keep the ü
    // and the tone digit, and a neutral tone such as "de" has no digit.
    EXPECT_EQ(hanzi_pinyin(U'绿').value_or("?"), "lü4");
    EXPECT_EQ(hanzi_pinyin(U'的').value_or("?"), "de");
    EXPECT_FALSE(hanzi_pinyin(U'a').has_value());
}

TEST(LyricScript, Thai) {
    const TextCase cases[] = {
        {"ไทย", "tʰaj"}, {"ตัว", "tuːa"}, {"เป็น", "pen"}, {"กา", "kaː"}, {"ไป", "paj"}, {"เก", "keː"},
        {"คน", "kʰon"}, {"รัก", "rak̚"}, {"ดี", "diː"}, {"หมา", "maː"}, {"หนู", "nuː"}, {"หรือ", "rɯː"},
        {"ไหม", "maj"}, {"กลับ", "klap̚"}, {"ครับ", "kʰrap̚"}, {"ปลา", "plaː"}, {"ขวา", "kʰwaː"}, {"กร", "kon"},
        {"เรา", "raw"}, {"เขา", "kʰaw"}, {"ข้าว", "kʰaːw"}, {"น้ำ", "nam"}, {"โต๊ะ", "to"}, {"แม่", "mɛː"},
        {"แกะ", "kɛ"}, {"เดิน", "dɤːn"}, {"ฉัน", "tɕʰan"}, {"สาม", "saːm"}, {"รัก เธอ", "rak̚-tʰɤː"},
        {"สวัส-ดี", "sat̚-diː"}, {"เ", ""}, {"", ""}, {"ข้อ", "kʰɔː"}, {"ขอ", "kʰɔː"}, {"่", ""},
    };
    // Some vowels are written before the consonant they follow in speech, so "เก" has to come out
    // as keː. A silent leading ห is dropped in "หมา", and two bare consonants like "คน" gain an o.
    // A vowel sign or tone mark with no consonant gives nothing.
    for (const TextCase& c : cases) EXPECT_EQ(thai_to_ipa(c.in), c.out) << c.in;
}

// Parsed once on first use and then shared. The text mixes line endings and includes a repeated
// word, alternates in both notations and an entry without phonemes, which the next test relies on.
const Lexicon& fixture_lexicon() {
    static const Lexicon lex = parse_lexicon(
        "HELLO  HH AH0 L OW1\nWORLD  W ER1 L D\r\nEXTRA  EH1 K S T R AH0\nSINGING  S IH1 NG IH0 NG\n"
        "A  AH0\nHMM  HH M\nDON'T  D OW1 N T\nWORLD  W AO1 R L D\nHELLO(1)  HH EH0 L OW1\nNUMBERED 1 N AH1 M\n"
        "SKIPPED 2 S K IH1 P\nLONE\nRHYTHM  R IH1 DH AH0 M\nFUNKY  F AH1 NG K IY0\n"
        "BEAUTIFUL  B Y UW1 T AH0 F AH0 L\n");
    return lex;
}

TEST(LyricLexicon, ParsingAndLookups) {
    const Lexicon& lex = fixture_lexicon();
    // WORLD is listed twice and the first entry wins. Keys are stored in lower case, and the
    // carriage return that ends this line must not stick to the last phoneme.
    EXPECT_EQ(lex.at("world"), (std::vector<std::string>{"W", "ER1", "L", "D"}));
    EXPECT_EQ(lex.count("hello(1)"), 0u);
    // The 1 after the word is a variant number, not a phoneme: variant 1 is kept without it, and
    // variant 2 is skipped.
    EXPECT_EQ(lex.at("numbered"), (std::vector<std::string>{"N", "AH1", "M"}));
    EXPECT_EQ(lex.count("skipped"), 0u);
    EXPECT_EQ(lex.count("lone"), 0u);
    using V = std::vector<std::string>;
    struct Case { const char* word; std::optional<V> syl; };
    const Case cases[] = {
        {"hello", V{"hə", "loʊ"}},    {"Hello!", V{"hə", "loʊ"}}, {"hello\u2019", V{"hə", "loʊ"}},
        {"extra", V{"ɛk", "stɹə"}},   {"singing", V{"sɪŋ", "ɪŋ"}}, {"a", V{"ə"}},
        {"hmm", V{"hm"}},             {"don\u2019t", V{"doʊnt"}}, {"rockin'", std::nullopt},
        {"!!", std::nullopt},         {"nowhere", std::nullopt},
    };
    // Consonants between vowels go to the later syllable as far as English lets a syllable begin
    // with them: "extra" splits before "st", but ŋ can't open one, so "singing" gives sɪŋ and ɪŋ.
    // A word without vowels is one syllable. Missing words give no value, which differs from an
    // empty list.
    for (const Case& c : cases) EXPECT_EQ(cmu_syllables(c.word, lex), c.syl) << c.word;
    EXPECT_EQ(cmu_stresses("extra", lex), (std::vector<std::uint8_t>{1, 0}));
    const Lexicon with_rockin = parse_lexicon("ROCKIN  R AA1 K IH0 N\n");
    // The same word had no result above; it is now found through the entry without its closing
    // apostrophe.
    EXPECT_EQ(cmu_syllables("rockin'", with_rockin), (V{"ɹɑː", "kɪn"}));
}

// The run folder's lexicon, written from the CMU dictionary at build time,
// reads as the dictionary: first pronunciations, apostrophe words, and the
// vowels every English lyric needs.
TEST(LyricLexicon, RunFolderLexiconReadsAsTheDictionary) {
    std::ifstream in(TOVU_RUN_LEXICON, std::ios::binary);
    if (!in) GTEST_SKIP() << "no lexicon in the run folder (cmu-pronouncing-dictionary not installed)";
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const Lexicon lex = parse_lexicon(bytes);
    // A low bound on the size catches a cut or half-written file that the few lookups below could
    // miss.
    EXPECT_GT(lex.size(), 100000u);
    using V = std::vector<std::string>;
    EXPECT_EQ(lex.at("hello"), (V{"HH", "AH0", "L", "OW1"}));
    EXPECT_EQ(lex.at("a"), (V{"AH0"}));  // not its alternate EY1
    EXPECT_EQ(lex.count("a(2)"), 0u);
    EXPECT_EQ(cmu_syllables("don't", lex), (V{"doʊnt"}));
    EXPECT_EQ(cmu_syllables("singing", lex), (V{"sɪŋ", "ɪŋ"}));
}

TEST(LyricLexicon, ArpabetTable) {
    const TextCase cases[] = {{"AH0", "ə"}, {"AH1", "ʌ"}, {"AH", "ʌ"}, {"ER0", "ɚ"}, {"ER2", "ɜː"},
                              {"G", "ɡ"},   {"QQ", ""},   {"ah0", ""},  {"NG", "ŋ"},  {"", ""}};
    // The stress digit can change the vowel: AH0 is ə, while AH1 and a bare AH are ʌ. Codes are
    // matched in upper case only, and an unknown one gives an empty string.
    for (const TextCase& c : cases) EXPECT_EQ(arpabet_to_ipa(c.in), c.out) << c.in;
}

// Joins the returned items with single spaces, so in the table below a space divides two items and
// a hyphen lies inside one.
std::string ipa_line(std::string_view text, LyricLang lang) {
    std::string out;
    for (const std::string& s : lyric_to_ipa_syllables(text, lang, fixture_lexicon())) {
        out += (out.empty() ? "" : " ") + s;
    }
    return out;
}

TEST(LyricIpa, Lines) {
    struct Case { const char* in; LyricLang lang; const char* out; };
    // A hyphen that stands alone or ends a word ties the next item to it, shown by a leading "~";
    // with no word before it, as in "- la", it has no effect. Brackets join their contents into
    // one item. An item with nothing to pronounce stays as a bare "~", so its place in the line is
    // kept.
    const Case cases[] = {
        {"la - la", LyricLang::Latin, "la ~la"},
        {"beau- ti- ful", LyricLang::Latin, "beau ~ti ~ful"},
        {"[ la - la ]", LyricLang::Latin, "la-la"},
        {"la--la", LyricLang::Latin, "la-la"},
        {"sa-ran-ghae", LyricLang::Latin, "sa-ɾan-ghae"},
        {"cherry", LyricLang::Latin, "tʃeɾi"},
        {"123", LyricLang::Latin, "~"},
        {"- la", LyricLang::Latin, "la"},
        {"la [] la", LyricLang::Latin, "la ~ la"},
        {"[ - ]", LyricLang::Latin, "~"},
        {"[la la]", LyricLang::Latin, "lala"},
        {"hello world", LyricLang::Auto, "hə-loʊ wɜːld"},
        {"extra", LyricLang::Auto, "ɛk-stɹə"},
        {"hello world", LyricLang::Latin, "helo woɾld"},
        {"beau-ti-ful", LyricLang::Auto, "bjuː-tə-fəl"},
        // Hyphens split the word, not its sound: the whole word is looked
        // up and its syllables go to the written pieces.
        {"rhy-thm fun-ky", LyricLang::Auto, "ɹɪ-ðəm fʌŋ-kiː"},
        {"rhythm funky", LyricLang::Auto, "ɹɪ-ðəm fʌŋ-kiː"},
        {"beauti-ful", LyricLang::Auto, "bjuːtə-fəl"},
        {"beau-tiful", LyricLang::Auto, "bjuː-təfəl"},
        {"fun-k-y", LyricLang::Auto, "fun-k-i"},
        {"rhy-thm", LyricLang::Latin, "ɾhi-θm"},
        {"sing", LyricLang::Auto, "siŋ"},
        {"사랑 해요", LyricLang::Auto, "sa-ɾaŋ hɛ-jo"},
        {"さくら", LyricLang::Auto, "sa-kɯ-ɾa"},
        {"ni3-hao3", LyricLang::Auto, "ni-xau"},
        {"ʃi-ne", LyricLang::Ipa, "ʃi-ne"},
        {"ありがとう", LyricLang::Japanese, "a-ɾi-ga-to-ɯ"},
        {"你好", LyricLang::Chinese, "ni-xau"},
        {"ไทย", LyricLang::Thai, "tʰaj"},
        {"", LyricLang::Auto, ""},
    };
    // Auto looks Latin words up in the lexicon first and spells them by rule when that fails, as
    // "sing" shows; Latin goes straight to the rules. When a word has more syllables than written
    // pieces, a piece takes several: "beauti-ful" gives bjuːtə and fəl. "fun-k-y" has three pieces
    // for two syllables, so each piece is read by spelling instead.
    for (const Case& c : cases) EXPECT_EQ(ipa_line(c.in, c.lang), c.out) << c.in;
}

}  // namespace
}  // namespace tovu::lyrics
