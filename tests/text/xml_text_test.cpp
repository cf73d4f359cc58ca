#include "text/xml_text.h"

#include <string>
#include <string_view>

#include <gtest/gtest.h>

namespace tovu::text {
namespace {

using namespace std::string_literals;

TEST(XmlEscape, MarkupBecomesEntitiesAndForbiddenCharactersGo) {
    struct Case {
        std::string text;
        XmlQuotes quotes;
        std::string want;
    } const cases[] = {
        {"a&b<c>\"d'", XmlQuotes::keep, "a&amp;b&lt;c&gt;\"d'"},
        {"a&b<c>\"d'", XmlQuotes::escape_double, "a&amp;b&lt;c&gt;&quot;d'"},
        {"a&b<c>\"d'", XmlQuotes::escape_both, "a&amp;b&lt;c&gt;&quot;d&apos;"},
        // NUL and the other C0 controls have no form in XML 1.0; tab, line
        // feed and carriage return do.
        {"A\0B\x01\x08\x0B\x0C\x1B[31m\x1F"s, XmlQuotes::escape_double, "AB[31m"},
        {"t\tn\nr\r", XmlQuotes::escape_double, "t\tn\nr\r"},
        // U+FFFE and U+FFFF are not characters; U+FFFD and U+10FFFF are.
        {"x\xEF\xBF\xBEy\xEF\xBF\xBFz\xEF\xBF\xBD\xF4\x8F\xBF\xBF", XmlQuotes::keep, "xyz\xEF\xBF\xBD\xF4\x8F\xBF\xBF"},
        // An ill-formed byte becomes U+FFFD.
        {"a\xFF" "b\xC3" "c", XmlQuotes::keep, "a\xEF\xBF\xBD" "b\xEF\xBF\xBD" "c"},
        {"\xC3\xA9\xE2\x99\xAA", XmlQuotes::keep, "\xC3\xA9\xE2\x99\xAA"},
        {"", XmlQuotes::keep, ""},
    };
    for (const Case& c : cases) EXPECT_EQ(xml_escape(c.text, c.quotes), c.want) << c.text;
    for (char32_t c : {U'\t', U'\n', U'\r', U' ', U'\x7F', U'\x85', U'\xFFFD', U'\x10FFFF'}) EXPECT_TRUE(xml_char_allowed(c));
    for (char32_t c : {U'\0', U'\x01', U'\x1F', char32_t(0xD800), U'\xFFFE', U'\xFFFF', char32_t(0x110000)}) {
        EXPECT_FALSE(xml_char_allowed(c));
    }
}

}  // namespace
}  // namespace tovu::text
