// Texts longer than an inline string's buffer are held by count: copies
// share the characters, a change through one holder leaves the others as
// they were, and a text that crosses threads stays valid after its sender
// lets it go.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "runtime/channel.h"
#include "runtime/handles.h"
#include "runtime/interpreter.h"
#include "runtime/transfer.h"
#include "runtime/value.h"

namespace tovu::runtime {
namespace {

struct TextCase {
    const char* name;
    std::string text;
};

const std::vector<TextCase>& text_cases() {
    static const std::vector<TextCase> cases = {
        {"empty", ""},
        {"fifteen bytes, the longest inline", "fifteen bytes!!"},
        {"sixteen bytes, the shortest shared", "sixteen bytes!!!"},
        {"seventeen bytes", "seventeen bytes!!"},
        {"a line of a document", "the quick brown fox jumps over the lazy dog, twice"},
        {"characters of two and three bytes", "\xC3\xA9t\xC3\xA9 \xE2\x82\xAC and more after the border"},
    };
    return cases;
}

bool held(const std::string& t) { return t.size() > kLongestInlineText; }

TEST(SharedText, CopiesShareAndChangesStayWithTheirHolder) {
    for (const TextCase& c : text_cases()) {
        SCOPED_TRACE(c.name);
        Value a = Value::str(c.text);
        EXPECT_EQ(a.text_is_shared(), held(c.text));
        Value b = a;
        EXPECT_EQ(b.as_str(), c.text);
        if (held(c.text)) {
            EXPECT_EQ(b.as_str().data(), a.as_str().data());
            EXPECT_EQ(a.text_holders(), 2u);
        }
        // Reading through a value that may be changed changes nothing.
        Value& ref = b;
        EXPECT_EQ(ref.as_str(), c.text);
        EXPECT_EQ(ref.text_is_shared(), held(c.text));

        b.as_str_mut() += "+";
        EXPECT_EQ(a.as_str(), c.text);
        EXPECT_EQ(b.as_str(), c.text + "+");
        EXPECT_FALSE(b.text_is_shared());
        if (held(c.text)) {
            EXPECT_EQ(a.text_holders(), 1u);
        }

        // The last holder changing its text takes the characters over.
        Value last = a;
        a = Value();
        if (held(c.text)) {
            EXPECT_EQ(last.text_holders(), 1u);
        }
        last.as_str_mut() += "!";
        EXPECT_EQ(last.as_str(), c.text + "!");

        // A move takes the characters: a held text's source is left Unit,
        // an inline one's an empty text.
        Value m = Value::str(c.text);
        Value moved = std::move(m);
        EXPECT_TRUE(m.kind() == Value::Unit || m.as_str().empty());  // NOLINT(bugprone-use-after-move)
        EXPECT_EQ(moved.as_str(), c.text);
        Value assigned;
        assigned = std::move(moved);
        EXPECT_TRUE(moved.kind() == Value::Unit || moved.as_str().empty());  // NOLINT(bugprone-use-after-move)
        EXPECT_EQ(assigned.as_str(), c.text);
        EXPECT_EQ(assigned.text_is_shared(), held(c.text));
    }
}

TEST(SharedText, GrownInPlacePastTheBorderThenCopied) {
    Value g = Value::str("abc");
    for (int i = 0; i < 6; ++i) g.as_str_mut() += "-" + std::to_string(i);
    ASSERT_EQ(g.as_str(), "abc-0-1-2-3-4-5");
    g.as_str_mut() += "-6";
    const std::string grown = g.as_str();
    Value h = g;
    h.as_str_mut().insert(0, ">");
    EXPECT_EQ(g.as_str(), grown);
    EXPECT_EQ(h.as_str(), ">" + grown);
    // Made anew from its characters, a long text is held by count again.
    Value again = Value::str(g.as_str());
    EXPECT_TRUE(again.text_is_shared());
    EXPECT_EQ(again.as_str(), grown);
}

// A value made, copied or moved over another takes the source's kind,
// what is known of its characters (a hint noted against the bytes shows
// it was copied, not found again) and whether it is held by count: never
// the form of what the place held before.
TEST(SharedText, CopiedAndMovedOverAnyValueTakesTheSourcesForm) {
    const std::string long_text = "a text longer than the inline room";
    const auto shared_hinted = [&] {
        Value v = Value::str(long_text);
        v.note_text_ascii(false);
        return v;
    };
    const auto inline_hinted = [] {
        Value v = Value::str("short");
        v.note_text_ascii(false);
        return v;
    };
    struct Make {
        const char* name;
        std::function<Value()> make;
    };
    const std::vector<Make> values = {
        {"shared text", shared_hinted},
        {"inline text", inline_hinted},
        {"number", [] { return Value::number(7); }},
        {"list", [&] { return Value::list(std::vector<Value>{Value::str(long_text)}); }},
        {"unit", [] { return Value(); }},
    };
    const auto same_form = [&](const Value& got, const Value& want) {
        ASSERT_EQ(got.kind(), want.kind());
        EXPECT_EQ(got.text_is_shared(), want.text_is_shared());
        if (got.is_str()) {
            EXPECT_EQ(got.as_str(), want.as_str());
            EXPECT_FALSE(got.text_is_ascii());
        }
    };
    for (const Make& from : values) {
        for (const Make& over : values) {
            SCOPED_TRACE(std::string(from.name) + " over " + over.name);
            const Value src = from.make();
            Value copied = over.make();
            copied = src;
            same_form(copied, src);
            Value moved = over.make();
            Value taken = from.make();
            moved = std::move(taken);
            same_form(moved, src);
            EXPECT_FALSE(taken.text_is_shared());
            Value built(src);
            same_form(built, src);
            Value built_moved(from.make());
            same_form(built_moved, src);
        }
    }
    // The old text of a place written over is let go of, the new one held.
    Value a = Value::str(long_text);
    Value b = a;
    ASSERT_EQ(a.text_holders(), 2u);
    b = Value::number(1);
    EXPECT_EQ(a.text_holders(), 1u);
    EXPECT_FALSE(b.text_is_shared());
    b = a;
    EXPECT_EQ(a.text_holders(), 2u);
    EXPECT_TRUE(b.text_is_shared());
}

TEST(SharedText, ListsRecordsAndVariantsCopiedAndChanged) {
    for (const TextCase& c : text_cases()) {
        SCOPED_TRACE(c.name);
        const Value t = Value::str(c.text);

        Value xs = Value::list(std::vector<Value>{t, t, Value::number(1)});
        Value ys = xs;
        std::vector<Value>& items = list_make_mut(ys.as_list());
        items[0].as_str_mut() += "?";
        items.push_back(items[1]);
        EXPECT_EQ(xs.as_list().items()[0].as_str(), c.text);
        EXPECT_EQ(ys.as_list().items()[0].as_str(), c.text + "?");
        EXPECT_EQ(ys.as_list().items()[3].as_str(), c.text);

        Value rec = Value::make_struct("Note", {{"title", t}, {"n", Value::number(2)}});
        Value title = rec.as_struct().value(0);
        title.as_str_mut() += " (2)";
        EXPECT_EQ(rec.as_struct().value(0).as_str(), c.text);
        EXPECT_EQ(title.as_str(), c.text + " (2)");
        Value rec2 = Value::make_struct("Note", {{"title", title}, {"n", rec.as_struct().value(1)}});
        EXPECT_EQ(rec2.as_struct().value(0).as_str(), c.text + " (2)");

        Value var = Value::variant("Shape", "Named", std::vector<Value>{t});
        Value part = var.as_variant().payload[0];
        part.as_str_mut().clear();
        EXPECT_EQ(var.as_variant().payload[0].as_str(), c.text);
        EXPECT_TRUE(part.as_str().empty());

        // Dropping the first holder leaves every copy whole.
        Value only = Value::list(std::vector<Value>{Value::str(c.text)});
        Value kept = only.as_list().items()[0];
        only = Value();
        EXPECT_EQ(kept.as_str(), c.text);
    }
}

TEST(SharedText, CrossesAChannelAfterItsSenderDropsIt) {
    auto in = interp_new();
    Channel chan(4, false);
    for (const TextCase& c : text_cases()) {
        SCOPED_TRACE(c.name);
        std::uint64_t budget = 0;
        TransferValue tv;
        {
            Value v = Value::str(c.text);
            Value copy = v;
            Value list = Value::list(std::vector<Value>{v, copy});
            ASSERT_EQ(to_transfer(*in, list, false, budget, tv), std::nullopt);
        }
        std::thread sender([&] { EXPECT_EQ(chan.send(std::move(tv), true, nullptr), Channel::SendStatus::sent); });
        sender.join();
        TransferValue got;
        ASSERT_EQ(chan.recv(got, false, std::nullopt, nullptr), Channel::RecvStatus::value);
        Value back = from_transfer(*in, std::move(got));
        ASSERT_TRUE(back.is_list());
        ASSERT_EQ(back.as_list().size(), 2u);
        EXPECT_EQ(back.as_list().items()[0].as_str(), c.text);
        EXPECT_EQ(back.as_list().items()[1].as_str(), c.text);
    }
}

// One text's holders counted from several threads at once (a constant
// text compiled code keeps is copied by every thread that runs it).
TEST(SharedText, HoldersCountedFromManyThreads) {
    const Value text = Value::str("a constant text read by every thread");
    ASSERT_TRUE(text.text_is_shared());
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([&text] {
            std::vector<Value> copies;
            for (int i = 0; i < 20000; ++i) {
                copies.push_back(text);
                if (copies.size() == 64) copies.clear();
            }
        });
    for (std::thread& t : threads) t.join();
    EXPECT_EQ(text.text_holders(), 1u);
    EXPECT_EQ(text.as_str(), "a constant text read by every thread");
}

}  // namespace
}  // namespace tovu::runtime
