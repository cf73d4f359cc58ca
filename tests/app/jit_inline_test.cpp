// What compiled code does itself rests on the runtime's values lying where
// the bridge's checks find them: on this platform every check must agree
// (a disagreeing one turns the compiled fast paths off without a word),
// and each name the code asks for gets the form of its built-in and a
// guard of its own (another name of the same built-in may be defined
// alone).
#include <gtest/gtest.h>

#include <cstring>
#include <string_view>

#include "app/jit_inline.h"
#include "runtime/value.h"

namespace {

using namespace tovu;
using jit::InlineBuiltin;

TEST(JitInline, TheRuntimesValuesLieWhereTheChecksLookForThem) {
    const jit::JitListLayout lists = app::checked_list_layout(0, 40, 44);
    ASSERT_TRUE(lists.known);
    EXPECT_EQ(lists.item_size, 40u);
    EXPECT_EQ(lists.item_inverse * (lists.item_size >> lists.item_shift), 1u);
    const jit::JitVariantLayout variants = app::checked_variant_layout();
    EXPECT_TRUE(variants.known);
    EXPECT_TRUE(variants.forms_known);
    EXPECT_EQ(variants.short_name, 15u);
    // Whether a text is all ASCII is found where the value keeps it.
    EXPECT_TRUE(variants.texts_known);
    EXPECT_GT(variants.text_ascii_at, 0);
    EXPECT_NE(variants.text_ascii_yes, 0u);
    // A text nobody has looked at tells so apart from one known ASCII:
    // compiled code asks the runtime to find such a text's bytes out.
    EXPECT_NE(variants.text_ascii_unknown, variants.text_ascii_yes);
    const runtime::Value fresh = runtime::Value::str("fresh");
    unsigned char byte = 0;
    std::memcpy(&byte, reinterpret_cast<const unsigned char*>(&fresh) + variants.text_ascii_at, 1);
    EXPECT_EQ(byte, variants.text_ascii_unknown);
}

TEST(JitInline, EveryNameOfABuiltInHasAGuardOfItsOwn) {
    struct Case {
        std::string_view name;
        InlineBuiltin form;
    };
    const Case cases[] = {
        {"list_set", InlineBuiltin::ListSet}, {"list_push", InlineBuiltin::ListPush},
        {"len", InlineBuiltin::Len},          {"str_len", InlineBuiltin::Len},
        {"sqrt", InlineBuiltin::Sqrt},        {"racine_carrée", InlineBuiltin::Sqrt},
        {"abs", InlineBuiltin::Abs},          {"print", InlineBuiltin::None},
        {"no_such_builtin", InlineBuiltin::None},
    };
    const std::uint64_t* len_guard = nullptr;
    ASSERT_EQ(app::inline_builtin_of("len", &len_guard), InlineBuiltin::Len);
    for (const Case& c : cases) {
        const std::uint64_t* guard = nullptr;
        EXPECT_EQ(app::inline_builtin_of(c.name, &guard), c.form) << c.name;
        if (c.form == InlineBuiltin::None) {
            EXPECT_EQ(guard, nullptr) << c.name;
            EXPECT_EQ(app::inline_guard(c.name), nullptr) << c.name;
            continue;
        }
        ASSERT_NE(guard, nullptr) << c.name;
        EXPECT_EQ(app::inline_guard(c.name), guard) << c.name;
        if (c.name != "len") {
            EXPECT_NE(guard, len_guard) << c.name;
        }
    }
}

}  // namespace
