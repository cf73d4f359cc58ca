#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <set>
#include <string>
#include <vector>

#include "lang/keywords.h"
#include "lang/lexer.h"

namespace tovu::lang {
namespace {

struct FormRow {
    std::string form;
    std::string expected;  // debug text of the result
};

// The fixture is generated from the same source as the checked-in table, so
// this walks every form the language defines.
const std::vector<FormRow>& all_forms() {
    static const std::vector<FormRow> rows = [] {
        std::vector<FormRow> out;
        std::ifstream in(TOVU_TESTDATA_DIR "/lang/keyword_forms.tsv", std::ios::binary);
        std::string line;
        while (std::getline(in, line)) {
            if (line.empty() || line[0] == '#') continue;
            auto tab = line.find('\t');
            if (tab == std::string::npos) continue;
            out.push_back({line.substr(0, tab), line.substr(tab + 1)});
        }
        return out;
    }();
    return rows;
}

std::string kind_of(std::string_view word) { return token_debug(keyword_kind(word)); }

TEST(KeywordTable, FixtureHoldsEveryForm) {
    const auto& rows = all_forms();
    ASSERT_EQ(rows.size(), 544u);
    std::size_t bools = 0;
    std::set<std::string> kinds, distinct;
    for (const auto& r : rows) {
        distinct.insert(r.form);
        if (r.expected.rfind("Bool(", 0) == 0) ++bools;
        else kinds.insert(r.expected);
        EXPECT_GE(r.form.size(), 2u) << r.form;
        EXPECT_LE(r.form.size(), 33u) << r.form;
    }
    EXPECT_EQ(bools, 28u);
    EXPECT_EQ(kinds.size(), 40u);
    EXPECT_EQ(distinct.size(), rows.size());
}

TEST(KeywordTable, EveryFormGivesItsResult) {
    for (const auto& r : all_forms()) EXPECT_EQ(kind_of(r.form), r.expected) << r.form;
}

TEST(KeywordTable, EveryFormLexesAsOneWord) {
    // Each form must be a single identifier to the lexer, or it could never
    // be written in a program.
    for (const auto& r : all_forms()) {
        auto tokens = tokenize(r.form);
        ASSERT_EQ(tokens.size(), 2u) << r.form;
        EXPECT_EQ(token_debug(tokens[0]), r.expected) << r.form;
        EXPECT_EQ(tokens[1].kind, TokenKind::Eof);
    }
}

TEST(KeywordTable, EnglishFormNamesTheKind) {
    for (int k = 0; k < kKeywordKindCount; ++k) {
        auto kind = static_cast<TokenKind>(k);
        EXPECT_EQ(keyword_kind(keyword_english(kind)).kind, kind) << keyword_english(kind);
    }
}

TEST(KeywordTable, NearMissesOfEveryFormAreIdentifiers) {
    std::set<std::string> forms;
    for (const auto& r : all_forms()) forms.insert(r.form);
    auto expect_ident = [&](const std::string& w) {
        if (forms.count(w)) return;
        Token t = keyword_kind(w);
        EXPECT_EQ(t.kind, TokenKind::Ident) << w;
        EXPECT_EQ(t.text, w);
    };
    for (const auto& f : forms) {
        // Every byte prefix, the form with one more byte, and the form with
        // each single byte changed: none may be taken for the form itself.
        for (std::size_t n = 0; n < f.size(); ++n) expect_ident(f.substr(0, n));
        expect_ident(f + "_");
        expect_ident(f + "x");
        expect_ident("_" + f);
        for (std::size_t i = 0; i < f.size(); ++i) {
            std::string w = f;
            w[i] = static_cast<char>(w[i] ^ 0x01);
            expect_ident(w);
        }
    }
}

struct WordCase {
    const char* word;
    const char* expected;
};

TEST(KeywordTable, EdgeCases) {
    const WordCase cases[] = {
        {"bind", "Bind"},
        {"陀符", "Bind"},
        {"束縛", "Bind"},
        {"묶", "Bind"},
        {"ผูก", "Bind"},
        {"باندھو", "Bind"},
        {"وإلا", "Else"},
        {"ورنہ", "Else"},
        {"tant_que", "While"},
        {"tantque", "While"},
        {"tant que", "Ident(\"tant que\")"},
        {"vrai", "Bool(true)"},
        {"faux", "Bool(false)"},
        {"true", "Bool(true)"},
        {"false", "Bool(false)"},
        {"True", "Ident(\"True\")"},
        {"в", "In"},
        {"a", "Ident(\"a\")"},
        {"", "Ident(\"\")"},
        {"Bind", "Ident(\"Bind\")"},
        {"BIND", "Ident(\"BIND\")"},
        {"asm_", "Ident(\"asm_\")"},
        {"asm", "Asm"},
        {"If", "Ident(\"If\")"},
        {"เปลี่ยนแปลง", "Change"},
        {"veröffentlichen", "Post"},
        {"غیر_ہمزمان", "Async"},
        {"كل_عود", "Ident(\"كل_عود\")"},
        {"כל_עוד", "While"},
    };
    for (const auto& c : cases) EXPECT_EQ(kind_of(c.word), c.expected) << c.word;
}

TEST(KeywordTable, LengthBoundaries) {
    // 33 bytes is the longest form; a word one byte past any length stays a
    // name however it is spelled.
    std::size_t longest = 0;
    for (const auto& r : all_forms()) longest = std::max(longest, r.form.size());
    EXPECT_EQ(longest, 33u);
    for (const auto& r : all_forms()) {
        if (r.form.size() != 33) continue;
        EXPECT_EQ(kind_of(r.form), r.expected);
        EXPECT_EQ(keyword_kind(r.form + "a").kind, TokenKind::Ident);
    }
    std::string word34(34, 'a');
    EXPECT_EQ(keyword_kind(word34).text, word34);
    std::string huge(4096, 'b');
    EXPECT_EQ(keyword_kind(huge).text, huge);
}

TEST(KeywordTable, IdentOwnsItsText) {
    std::string word = "name";
    Token t = keyword_kind(word);
    word[0] = 'g';
    EXPECT_EQ(t.text, "name");
    // Embedded NUL bytes are ordinary bytes of the word.
    std::string nul("do\0", 3);
    EXPECT_EQ(keyword_kind(nul).kind, TokenKind::Ident);
    EXPECT_EQ(keyword_kind(nul).text, nul);
}

}  // namespace
}  // namespace tovu::lang
