#include <gtest/gtest.h>

#include "game/dialog_corpus.h"
#include "game/dialog_model.h"

namespace tovu::game {
namespace {

std::string joined_tokens(std::string_view text) {
    std::string out;
    for (const std::string& t : dialog_tokenize(text)) out += "[" + t + "]";
    return out;
}

// The tokens of a text and the text joined back from them.
TEST(DialogTokens, SplitAndJoinBack) {
    struct Case {
        const char* text;
        const char* tokens;
        const char* joined;
    };
    const Case cases[] = {
        {"Hello, World!", "[hello][,][world][!]", "hello, world!"},
        {"It's 3.5%", "[it's][3][.][5][%]", "it's 3. 5%"},
        {"'quoted'", "['quoted']", "'quoted'"},
        {"<EOS>", "[<eos>]", "<eos>"},
        {"<eos>.", "[<][eos][>][.]", "< eos>."},
        {"\xC3\x89" "COLE", "[\xC3\xA9" "cole]", "\xC3\xA9" "cole"},
        {"\xEF\xBC\xA1\xEF\xBC\xA2\xEF\xBC\xA3", "[\xEF\xBD\x81\xEF\xBD\x82\xEF\xBD\x83]", "\xEF\xBD\x81\xEF\xBD\x82\xEF\xBD\x83"},
        {"a\xE2\x80\x94" "b", "[a][\xE2\x80\x94][b]", "a\xE2\x80\x94 b"},
        {" \t\n ", "", ""},
        {"", "", ""},
        {"\xCE\xA3\xCE\xA3", "[\xCF\x83\xCF\x83]", "\xCF\x83\xCF\x83"},  // capital sigma always the medial form
    };
    for (const Case& c : cases) {
        EXPECT_EQ(joined_tokens(c.text), c.tokens) << c.text;
        Vocab v;
        std::vector<std::uint32_t> ids;
        for (const std::string& t : dialog_tokenize(c.text)) ids.push_back(v.add(t));
        EXPECT_EQ(dialog_detokenize(v, ids), c.joined) << c.text;
    }
}

TEST(DialogTokens, VocabularyRules) {
    Vocab v;
    EXPECT_EQ(v.add("hi"), 0u);
    EXPECT_EQ(v.add("there"), 1u);
    EXPECT_EQ(v.add("hi"), 0u);
    EXPECT_EQ(v.words.size(), 2u);
    EXPECT_EQ(v.decode({0, 1, 9}), "hithere");
    EXPECT_EQ(dialog_detokenize(v, {0, 9}), "hi <unk>");
    EXPECT_EQ(dialog_detokenize(v, {9}), "<unk>");
    Vocab h;
    for (int i = 0; i < 7; ++i) h.add(std::string(1, static_cast<char>('a' + i)));
    h.add("h");
    EXPECT_EQ(h.encode_chars("h\xC3\xA9"), (std::vector<std::uint32_t>{7, 0}));
}

TEST(DialogModel, LearnTrainAndReply) {
    DialogModel m(3, 8, 16, 1);
    EXPECT_EQ(m.generate("hello", 5, 0), "");  // no network before training
    m.learn("");
    m.learn("  \t ");
    EXPECT_TRUE(m.sequences().empty());
    EXPECT_EQ(m.vocab().words.size(), 4u);
    m.learn("Hi there!");
    ASSERT_EQ(m.sequences().size(), 1u);
    EXPECT_EQ(m.sequences()[0], (std::vector<std::uint32_t>{4, 5, 6, 2}));

    DialogModel empty(3, 4, 4, 1);
    EXPECT_EQ(empty.train(5, 0.1f), 0.0f);
    ASSERT_EQ(empty.embeddings().size(), 16u);
    for (int j = 0; j < 4; ++j) EXPECT_EQ(empty.embeddings()[j], 0.0f);
    EXPECT_NE(empty.embeddings()[4], 0.0f);
    ASSERT_TRUE(empty.has_network());
    EXPECT_EQ(empty.network()->layers().back().out, 4u);

    const float first = m.train(1, 0.1f);
    float last = first;
    for (int i = 0; i < 40; ++i) last = m.train(10, 0.1f);
    EXPECT_LT(last, first);
    EXPECT_EQ(m.generate("", 10, 0), "hi there!");
    EXPECT_EQ(m.generate("", 0, 0), "hi");  // 0 words behaves like 1

    // The same seed and texts give the same replies.
    DialogModel a(3, 8, 16, 7), b(3, 8, 16, 7);
    for (DialogModel* x : {&a, &b}) {
        x->learn("the cat sat on the mat");
        x->learn("the dog sat on the log");
        x->train(30, 0.1f);
    }
    for (int i = 0; i < 5; ++i) EXPECT_EQ(a.generate("the", 8, 0.8f), b.generate("the", 8, 0.8f));
}

// A wide embedding times a large vocabulary would ask for tens of gigabytes
// at the next training; the model stops growing instead, and dialog_new
// refuses sizes whose context window or hidden layer could not be held.
TEST(DialogModel, LargeSizesAndVocabulariesStayWithinMemory) {
    DialogModel wide(1, std::uint64_t{1} << 20, 1, 1);
    std::string text;
    for (int i = 0; i < (1 << 14); ++i) text += "w" + std::to_string(i) + " ";
    wide.learn(text);
    ASSERT_GT(wide.vocab().words.size(), std::size_t{1} << 14);
    EXPECT_EQ(wide.train(1, 0.1f), 0.0f);  // 2^34 values would be needed
    EXPECT_TRUE(wide.embeddings().empty());
    EXPECT_FALSE(wide.has_network());

    const struct {
        std::uint64_t context, dim, hidden;
        bool fits;
    } sizes[] = {
        {3, 32, 64, true},
        {1, std::uint64_t{1} << 20, 1, true},
        {2, std::uint64_t{1} << 20, 1, false},
        {3, std::uint64_t{1} << 40, 64, false},
        {3, 32, std::uint64_t{1} << 21, false},
    };
    for (const auto& c : sizes)
        EXPECT_EQ(DialogModel::sizes_fit(c.context, c.dim, c.hidden), c.fits) << c.context << " " << c.dim;
}

TEST(DialogModelFile, NewModelIs64BytesAndRoundTrips) {
    DialogModel m(3, 32, 64, 1);
    const std::string fresh = m.save();
    EXPECT_EQ(fresh.size(), 64u);
    std::optional<DialogModel> back = DialogModel::load(fresh);
    ASSERT_TRUE(back);
    EXPECT_FALSE(back->has_network());
    EXPECT_EQ(back->generate("hi", 4, 0), "");

    m.learn("good morning to you");
    m.train(3, 0.1f);
    const std::string trained = m.save();
    std::optional<DialogModel> loaded = DialogModel::load(trained);
    ASSERT_TRUE(loaded);
    EXPECT_EQ(loaded->save(), trained);
    EXPECT_EQ(loaded->generate("good", 6, 0), m.generate("good", 6, 0));
    EXPECT_TRUE(DialogModel::load(trained + "extra"));
}

TEST(DialogModelFile, DefectsGiveNoModel) {
    const std::string fresh = DialogModel(3, 32, 64, 1).save();
    EXPECT_FALSE(DialogModel::load(""));
    EXPECT_FALSE(DialogModel::load("TLM2" + fresh.substr(4)));
    EXPECT_FALSE(DialogModel::load(fresh.substr(0, 16)));
    EXPECT_FALSE(DialogModel::load(fresh.substr(0, 30)));  // ends inside a word
    EXPECT_TRUE(DialogModel::load(fresh));                 // ends right after B = 0
    EXPECT_FALSE(DialogModel::load(fresh.substr(0, 62)));
    std::string bad_word = fresh;
    bad_word[24] = '\xFF';  // inside "<pad>"
    EXPECT_FALSE(DialogModel::load(bad_word));
    // A word count far beyond the bytes fails without reserving for it.
    std::string huge = fresh;
    huge[16] = huge[17] = huge[18] = huge[19] = '\xFF';
    EXPECT_FALSE(DialogModel::load(huge));
    // An embedding count beyond the bytes.
    std::string many = fresh;
    many[56] = many[57] = many[58] = '\xFF';
    EXPECT_FALSE(DialogModel::load(many));
    // A network section that is no network: a valid model without one.
    std::string junk = fresh.substr(0, 60) + std::string("\x04\x00\x00\x00", 4) + "JUNK";
    std::optional<DialogModel> m = DialogModel::load(junk);
    ASSERT_TRUE(m);
    EXPECT_FALSE(m->has_network());
    // N = 0, F = 0, B = 0: an empty vocabulary whose first word gets id 0.
    std::string bare = fresh.substr(0, 16) + std::string(12, '\0');
    std::optional<DialogModel> e = DialogModel::load(bare);
    ASSERT_TRUE(e);
    e->learn("word");
    EXPECT_EQ(e->sequences()[0][0], 0u);
}

TEST(DialogCorpus, ParseExportAndLearn) {
    const std::string text =
        "# Tovu Dialog Standard v1\r\n@meta lang: en\r\n= Greeting\r\nuser: Hello\r\nassistant: Hi, how are you?\r\n";
    const DialogCorpus c = dialog_corpus_parse(text);
    ASSERT_EQ(c.meta.size(), 1u);
    EXPECT_EQ(c.meta[0], (std::pair<std::string, std::string>{"lang", "en"}));
    ASSERT_EQ(c.dialogs.size(), 1u);
    EXPECT_EQ(c.dialogs[0].title, "Greeting");
    EXPECT_EQ(dialog_corpus_dialog_texts(c), (std::vector<std::string>{"Hello <eos> Hi, how are you?"}));
    EXPECT_EQ(dialog_corpus_export(c),
              "# Tovu Dialog Standard v1\n@meta lang: en\n\n= Greeting\nuser: Hello\nassistant: Hi, how are you?\n");
    EXPECT_EQ(dialog_corpus_parse(dialog_corpus_export(c)).dialogs[0].messages.size(), 2u);
    DialogModel m(3, 4, 4, 1);
    EXPECT_EQ(dialog_learn_all(m, c), 1u);
    EXPECT_EQ(m.sequences()[0].size(), 9u);  // hello <eos> hi , how are you ? <eos>
    EXPECT_EQ(m.sequences()[0][1], 2u);

    const DialogCorpus odd = dialog_corpus_parse(
        "stray line\nuser: time: 5\nuser: the # sign\nuser: hello\nthere\n=\n=   \n@meta nothing\n@metadata: x\n"
        "@meta k: 1\n@meta k: 2\n");
    ASSERT_EQ(odd.dialogs.size(), 3u);
    EXPECT_FALSE(odd.dialogs[0].title);
    EXPECT_EQ(odd.dialogs[0].messages[0].text, "time: 5");
    EXPECT_EQ(odd.dialogs[0].messages[1].text, "the");
    EXPECT_EQ(odd.dialogs[0].messages[2].text, "hello there");
    EXPECT_TRUE(odd.dialogs[1].messages.empty());
    EXPECT_EQ(dialog_corpus_dialog_texts(odd).size(), 1u);
    EXPECT_EQ(dialog_corpus_meta_get(odd, "data"), "x");
    EXPECT_EQ(dialog_corpus_meta_get(odd, "k"), "1");
    EXPECT_EQ(dialog_corpus_message_count(odd), 3u);
}

TEST(ChatTranscripts, PlainAndChatml) {
    EXPECT_EQ(chat_format_plain({{"Be brief", ChatRole::System}, {"Hi", ChatRole::User}}), "system: Be brief\nuser: Hi");
    EXPECT_EQ(chat_format_chatml({{"Ok", ChatRole::Assistant}}), "<|im_start|>assistant\nOk\n<|im_end|>");
    EXPECT_EQ(chat_format_plain({}), "");
    EXPECT_EQ(chat_format_chatml({}), "");
}

}  // namespace
}  // namespace tovu::game
