/*
 * Checks diagnostics from the choice of language and colour to the exact bytes of the finished
 * reports. The language comes from a text or an environment value and the colour flag from the
 * environment and the terminal; both then go into the report functions as plain arguments, so each
 * stage can be tested alone. Expected texts per language come from an included table, and special
 * cases are written out in place. Fakes supply the environment and the terminal, so the process's
 * own settings don't matter.
 */
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "lang/diag.h"
#include "platform/fakes.h"

namespace {

#include "lang/diag_expected.inc"

using tovu::lang::DiagLang;
using namespace tovu::lang;
using tovu::platform::FakeEnvironment;
using tovu::platform::FakeTerminal;

// With a file, a report gets a location line after its header; with nullopt that line is left out.
const std::optional<std::string> kMain = std::string("tovu/main.tovu");
const std::optional<std::string> kNoFile = std::nullopt;

// The parameter is both the DiagLang value and the index into kExpectedReports, so the table's
// rows must stand in enumerator order.
class DiagPerLanguage : public ::testing::TestWithParam<int> {};

TEST_P(DiagPerLanguage, ReportsMatchTheLanguageTables) {
    const auto lang = static_cast<DiagLang>(GetParam());
    const ExpectedReports& want = kExpectedReports[GetParam()];
    // The four reports differ in more than their message: the calls pass a file or none, and no,
    // one or two trace entries, so optional parts are checked both present and absent.
    EXPECT_EQ(report_parse_error("expected LBrace, got Eof", kMain, lang, false), want.parse_report);
    EXPECT_EQ(report_runtime_error("undefined: y", kMain, {"start", "step"}, lang, false), want.undefined_report);
    EXPECT_EQ(report_runtime_error("no entry point found", kNoFile, {}, lang, false), want.no_entry_report);
    EXPECT_EQ(report_runtime_error("unknown function 'f'", kNoFile, {"start"}, lang, false), want.unknown_fn_report);
    EXPECT_EQ(diag_header(false, lang, "error", "m"), want.error_header);
}

// Range excludes its end, so the codes run from 0 to kDiagLangCount - 1.
INSTANTIATE_TEST_SUITE_P(AllLanguages, DiagPerLanguage, ::testing::Range(0, kDiagLangCount));

TEST(DiagLangFromText, EveryAcceptedNameAndItsUpperCase) {
    for (const AcceptedLangName& n : kAcceptedLangNames) {
        EXPECT_EQ(static_cast<int>(diag_lang_from_text(n.value)), n.code) << n.value;
        std::string upper = n.value;
        for (char& c : upper) {
            // Only ASCII letters are raised. A name without them is looked up a second time in the
            // same form.
            if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
        }
        EXPECT_EQ(static_cast<int>(diag_lang_from_text(upper)), n.code) << upper;
    }
}

TEST(DiagLangFromText, TrimsUnicodeSpaceAndRejectsEverythingElse) {
    // Outer white space is trimmed and case is ignored, then the whole text must match: "  Thai "
    // is found as "thai", while "j a" keeps its inner space and fails. English doubles as the
    // answer for unknown text, so callers get no separate error value.
    struct Case {
        const char* value;
        DiagLang want;
    } cases[] = {
        {"  Thai ", DiagLang::Thai},
        {"\t\nko\r\n", DiagLang::Korean},
        {"\u3000ja\u00a0", DiagLang::Japanese},        // ideographic space, no-break space
        {"\u2003\u2028zh\u0085", DiagLang::Chinese},   // em space, line separator, next line
        {"ＪＡ", DiagLang::English},                   // full-width letters lower-case to full-width
        {"th-TH", DiagLang::English},
        {"en", DiagLang::English},
        {"english", DiagLang::English},
        {"", DiagLang::English},
        {"j a", DiagLang::English},
        {"ja\xff", DiagLang::English},                 // not valid UTF-8
        {"\xff", DiagLang::English},
        {"\u200bja", DiagLang::English},               // zero-width space is not white space
        {"PERSIAN", DiagLang::Persian},
        {"Farsi", DiagLang::Persian},
        {"URDU ", DiagLang::Urdu},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(diag_lang_from_text(c.value), c.want) << c.value;
    }
}

TEST(DiagLangFromEnv, ReadsTovuLangFromTheGivenEnvironment) {
    FakeEnvironment env;
    // A variable that is not set and one set to an empty string both give English.
    EXPECT_EQ(diag_lang_from_env(env), DiagLang::English);
    env.set("TOVU_LANG", " Hebrew");
    EXPECT_EQ(diag_lang_from_env(env), DiagLang::Hebrew);
    env.set("TOVU_LANG", "");
    EXPECT_EQ(diag_lang_from_env(env), DiagLang::English);
}

TEST(DiagUseColor, NoColorThenForceThenTerminal) {
    // The optionals keep "not set" apart from "set to an empty string", because presence alone
    // decides. An empty NO_COLOR still turns colour off, and CLICOLOR_FORCE with "0" still turns
    // it on. NO_COLOR wins when both are set, and the terminal counts only when neither is.
    struct Case {
        std::optional<std::string> no_color, force;
        bool tty, want;
    } cases[] = {
        {std::nullopt, std::nullopt, false, false},
        {std::nullopt, std::nullopt, true, true},
        {std::string(""), std::nullopt, true, false},
        {std::string(""), std::string("1"), true, false},
        {std::string("1"), std::string("1"), false, false},
        {std::nullopt, std::string(""), false, true},
        {std::nullopt, std::string("0"), false, true},
    };
    for (const Case& c : cases) {
        // A new environment for each row keeps the variables of one row out of the next.
        FakeEnvironment env;
        if (c.no_color) env.set("NO_COLOR", *c.no_color);
        if (c.force) env.set("CLICOLOR_FORCE", *c.force);
        EXPECT_EQ(diag_use_color(env, FakeTerminal(c.tty)), c.want)
            << c.no_color.value_or("<unset>") << " " << c.force.value_or("<unset>") << " " << c.tty;
    }
}

TEST(DiagPaint, EscapeSequencesOnlyWithColour) {
    // With colour off the bold flag has no effect either, and the text comes back bare.
    EXPECT_EQ(diag_paint(false, Rgb{1, 2, 3}, true, "x"), "x");
    EXPECT_EQ(diag_paint(true, Rgb{232, 74, 111}, false, "x"), "\x1b[38;2;232;74;111mx\x1b[0m");
    // Bold is a sequence of its own after the colour, and one reset ends both. Empty text, as in
    // the next check, still gets its colour and reset codes.
    EXPECT_EQ(diag_paint(true, Rgb{0, 0, 255}, true, "ab"), "\x1b[38;2;0;0;255m\x1b[1mab\x1b[0m");
    EXPECT_EQ(diag_paint(true, Rgb{0, 0, 0}, false, ""), "\x1b[38;2;0;0;0m\x1b[0m");
}

TEST(DiagHeader, UnknownStageShowsEnglishErrorWord) {
    // The leading word is translated even when the stage is not recognised; only the bracketed
    // word falls back to English.
    EXPECT_EQ(diag_header(false, DiagLang::Japanese, "lexing", "m"), "エラー[error]: m");
    // An empty message leaves the colon and its trailing space in place.
    EXPECT_EQ(diag_header(false, DiagLang::English, "parse", ""), "error[parse]: ");
}

TEST(DiagLocation, NoFileGivesNothing) {
    // The location brings its own leading newline, so it can be appended straight to a header, and
    // a missing file leaves no blank line behind.
    EXPECT_EQ(diag_location(false, kNoFile), "");
    EXPECT_EQ(diag_location(false, std::string("a b.tovu")), "\n --> a b.tovu");
    // The newline and the space before the arrow stay outside the colour codes.
    EXPECT_EQ(diag_location(true, std::string("f")), "\n \x1b[38;2;141;153;174m--> f\x1b[0m");
}

TEST(RuntimeReport, CompleteEnglishExample) {
    // Fixes the order header, location, trace, hint. Entry 0 is the first element of the call
    // list, so callers pass the outermost call first. No newline follows the last line.
    const std::string want =
        "error[runtime]: undefined: x\n"
        " --> tovu/main.tovu\n"
        "  traceback (deepest call last):\n"
        "    0: start\n"
        "    1: step\n"
        "  hint: check the spelling, or `use` the module that defines it";
    EXPECT_EQ(report_runtime_error("undefined: x", kMain, {"start", "step"}, DiagLang::English, false), want);
}

TEST(RuntimeReport, ColouredEnglishReportPaintsEachElement) {
    const std::string E = "\x1b";
    const std::string red = E + "[38;2;232;74;111m", grey = E + "[38;2;141;153;174m",
                      white = E + "[38;2;230;230;235m", teal = E + "[38;2;42;157;143m",
                      green = E + "[38;2;127;176;105m", bold = E + "[1m", reset = E + "[0m";
    // Each painted piece closes with its own reset, so no colour runs into the next piece. With
    // the codes taken out, the text has the same layout as the plain report. The colon after the
    // traceback title is unpainted, while the one after the hint word is painted separately from
    // it.
    const std::string want = red + bold + "error" + reset + grey + "[runtime]" + reset + red + bold + ":" + reset +
                             " " + white + bold + "undefined: x" + reset + "\n " + grey + "--> m.tovu" + reset +
                             "\n  " + teal + bold + "traceback (deepest call last)" + reset + ":" + "\n    " +
                             grey + "0:" + reset + " " + teal + "start" + reset + "\n  " + green + bold + "hint" +
                             reset + green + bold + ":" + reset + " " + grey +
                             "check the spelling, or `use` the module that defines it" + reset;
    EXPECT_EQ(report_runtime_error("undefined: x", std::string("m.tovu"), {"start"}, DiagLang::English, true), want);
}

TEST(RuntimeReport, TranslationIsByPrefixHintIsBySubstring) {
    // A known beginning is replaced and the rest of the message is kept: "division by zero in f"
    // becomes the Hebrew phrase followed by " in f". The "no entry point" row is different, as its
    // tail "— x" is dropped. The hint doesn't depend on the translated text: the Korean result for
    // "undefined: y" no longer contains the English word but still gets the spelling hint.
    struct Case {
        const char* message;
        DiagLang lang;
        const char* want;
    } cases[] = {
        // Merely containing "undefined" is not translated, but gets the hint.
        {"name undefined: q", DiagLang::Korean,
         "오류[런타임]: name undefined: q\n  힌트: 철자를 확인하거나, 정의한 모듈을 `use` 하세요"},
        // Too short for the "undefined: " beginning: untranslated, hinted.
        {"undefined", DiagLang::Chinese, "错误[运行时]: undefined\n  提示: 检查拼写，或 `use` 定义它的模块"},
        {"undefined: y", DiagLang::Korean,
         "오류[런타임]: 정의되지 않음: y\n  힌트: 철자를 확인하거나, 정의한 모듈을 `use` 하세요"},
        {"division by zero", DiagLang::Japanese, "エラー[実行時]: ゼロ除算"},
        {"division by zero in f", DiagLang::Hebrew, "שגיאה[זמן ריצה]: חלוקה באפס in f"},
        {"index out of range: 3", DiagLang::Arabic, "خطأ[وقت التشغيل]: الفهرس خارج النطاق range: 3"},
        {"cannot call 3", DiagLang::Urdu, "خرابی[دورانِ عمل]: کال نہیں کیا جا سکتا 3"},
        {"cannot call 3", DiagLang::English, "error[runtime]: cannot call 3"},
        {"no entry point — x", DiagLang::Hebrew,
         "שגיאה[זמן ריצה]: אין נקודת כניסה — נדרש `bind התחל = do {...}`\n  רמז: הוסף `bind start = do { ... }`"},
        // Both hint triggers present: names-not-found wins.
        {"no entry point: undefined start", DiagLang::English,
         "error[runtime]: no entry point: undefined start\n  hint: check the spelling, or `use` the module that defines it"},
        {"something else", DiagLang::Thai, "ข้อผิดพลาด[ขณะทำงาน]: something else"},
        {"", DiagLang::English, "error[runtime]: "},
    };
    for (const Case& c : cases) {
        // No file and an empty trace reduce each report to its header and, where one applies, a
        // hint.
        EXPECT_EQ(report_runtime_error(c.message, kNoFile, {}, c.lang, false), c.want) << c.message;
    }
}

TEST(ParseReport, MessageIsNeverTranslated) {
    // The same message in a runtime report would be translated and followed by a hint; a parse
    // report does neither.
    EXPECT_EQ(report_parse_error("undefined: x", kNoFile, DiagLang::Korean, false), "오류[구문]: undefined: x");
}

}  // namespace
