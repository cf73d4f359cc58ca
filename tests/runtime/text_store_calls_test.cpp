// Calls the compact machine answers itself, with no argument list and no
// family asked by name (`substr`, `str_lower` and `str_upper` of an ASCII
// text, `starts_with` and `ends_with` of two texts, the store's st_get,
// st_set, st_add and st_has of a text key, the character-code calls
// hex_u8, hex_text, text_hex and u8_hex of short texts), and the texts
// grown on their own slot: each must give what the built-in gives, also
// at the edges where the machine leaves the call to it (a start of no
// number, a key of no text, a sum of a text, a name the program binds
// itself, hex that is no hex).
#include <gtest/gtest.h>

#include <string>

#include "builtins/core/std_output.h"
#include "lang/parser.h"
#include "runtime/interpreter.h"
#include "runtime/runner.h"

using namespace tovu::runtime;

namespace {

// What the program printed, then "error: <text>" when it failed.
std::string run_printed(const std::string& src) {
    // A source that does not parse returns here, before any interpreter or capture exists. The
    // result starts with "parse: ", which no expected text does, so a typing slip in a case shows
    // up as a mismatch with the parser's message in it.
    auto parsed = tovu::lang::tokenize_and_parse(src);
    if (!parsed.ok()) return "parse: " + *parsed.error;
    // A new interpreter for each source: the second case defines its own substr, and that
    // definition must not answer the substr calls of the cases after it.
    Interpreter in;
    std::string out;
    // The capture is given the address of a local string, so out has to stay in place for as long
    // as the capture is set.
    set_stdout_capture(&out);
    auto err = run_program(in, parsed.items);
    // Cleared before the result is looked at and before out goes away; otherwise a later print
    // would write through a pointer to a string that no longer exists.
    set_stdout_capture(nullptr);
    // Appended after the output, so what was printed before the failure is still compared. Sources
    // that expect a failing call catch it with try, so this tail is in none of the expected texts
    // and makes a case fail when it appears.
    if (err) out += "error: " + *err;
    return out;
}

// One whole program and its exact output. Several edges share one program, so a mismatch has to be
// traced to its place in the printed list.
struct Case {
    const char* what;
    // Many sources bind a name again to a result made from that same name, as in bind s =
    // substr(s, 2, 3). The argument must be read in full before its slot is overwritten: "hello
    // world" has to give llo, and "keep" cut from 5 has to leave an empty text of length 0, not
    // the old one.
    const char* src;
    // Print puts nothing between its arguments and ends with a newline, so the spaces come from
    // the " " arguments. Texts inside a list are shown without quotes, and an empty text leaves a
    // gap between two commas: [abc, cdef, , bc] has four items. Adding or dropping an edge in a
    // source shifts the rest of the list.
    const char* expect;
};

// Results are compared with fixed texts, not with a second run through the built-in, so a change
// to both paths at once is noticed too. For substr of "abcdef", a start of -2 reads as 0 and keeps
// the length 3, giving abc; 1.7 and 2.9 are cut to 1 and 2, giving bc; a NaN start reads as 0,
// giving ab; a NaN or negative length gives an empty text; a length of 1 / 0 takes the rest,
// bcdef.
TEST(TextAndStoreCalls, AnswerAsTheBuiltins) {
    // For the store, keep(["a", "b", "a"]) adds 1, 0.5, 3 and 0.5 under n:a, giving 5, and 2 and
    // 0.5 under n:b, giving 2.5. The key 42 and the key "42" are the same entry. Adding 2 to an
    // entry that holds "text" gives 2, adding "3" counts as 3 and adding true as 1. In the hex
    // case hex_u8("4142", 1) reads the second byte, 0x42, as 66, while index 2 is past the end and
    // gives an Err value.
    const Case cases[] = {
        {"texts cut a character or two at a time, at odd bounds, into their own slot, of no text",
         R"(fn pieces(s) {
    bind out = []
    bind i = 0
    while i < len(s) + 2 {
        bind c = substr(s, i, 1)
        bind two = substr(s, i, 2)
        bind out = list_push(out, c + "|" + two)
        bind i = i + 1
    }
    join(out, ",")
}
fn odd_bounds(s) {
    bind z = 0
    bind nan = z / z
    return [substr(s, 0 - 2, 3), substr(s, 2), substr(s, 9), substr(s, 1.7, 2.9), substr(s, nan, 2), substr(s, 1, nan), substr(s, 2, 0 - 1), substr(s, 1, 1 / 0)]
}
fn own_slot(s) {
    bind s = substr(s, 2, 3)
    bind t = "xyz"
    bind t = substr(t, 0, 2)
    bind u = "abcdefghijklmnopqrstuvwxyz0123456789"
    bind u = substr(u, 20, 12)
    bind v = "keep"
    bind v = substr(v, 5, 1)
    return [s, t, u, v, len(v)]
}
fn not_texts(x) {
    return [substr(x, 0, 2), substr(12345, 1, 2), substr("abc", "1", 1)]
}
fn bad_start(k) { substr("abc", [k], 1) }
bind start = do {
    print(pieces("ab%4"), " ", pieces("é%x"))
    print(odd_bounds("abcdef"))
    print(own_slot("hello world"))
    print(not_texts([1, 2]))
    print(try(bad_start, 0))
})",
         "a|ab,b|b%,%|%4,4|4,|,| é|é%,%|%x,x|x,|,|\n[abc, cdef, , bc, ab, , , bcdef]\n[llo, xy, uvwxyz012345, , 0]\n[[1, 23, b]\nErr(expected number, got List([Number(0.0)]))\n"},
        {"a user function and a local closure of the name",
         R"(fn substr(t, i, n) { "mine" }
fn shadowed(s) { substr(s, 0, 1) }
fn local_one(s) {
    bind substr = |a, b, c| "closure"
    substr(s, 0, 1)
}
bind start = do { print(shadowed("abc"), " ", local_one("abc")) })",
         "mine closure\n"},
        {"keys made in a loop, lists kept and given as copies, keys and sums of other kinds, a local closure of the name",
         R"(fn keep(names) {
    bind i = 0
    while i < len(names) {
        st_set("k:" + names[i], names[i] + "!")
        st_add("n:" + names[i], i + 1)
        st_add("n:" + names[i], 0.5)
        bind i = i + 1
    }
    bind out = []
    bind i = 0
    while i < len(names) {
        bind out = list_push(out, st_get("k:" + names[i], "none") + " " + str(st_get("n:" + names[i])) + " " + str(st_has("k:" + names[i])))
        bind i = i + 1
    }
    bind out = list_push(out, st_get("absent", "dflt"))
    bind out = list_push(out, st_get("absent"))
    bind out = list_push(out, st_has("absent"))
    join(out, ", ")
}
fn lists() {
    bind xs = [1, [2, 3]]
    st_set("xs", xs)
    bind xs = list_set(xs, 0, 9)
    bind ys = st_get("xs")
    bind ys = list_set(ys, 0, 7)
    bind zs = st_get("xs", [])
    bind d = [5]
    bind dd = st_get("none", d)
    bind dd = list_push(dd, 6)
    return [xs, ys, zs, d, dd]
}
fn odd_keys() {
    st_set(42, "number key")
    st_set("t", "text")
    st_add("t", 2)
    st_add("s", "3")
    st_add("b", true)
    st_set("u")
    bind r = st_set("v", 1)
    bind k = "own"
    bind k = st_get(k, "x")
    return [st_get(42), st_get("42"), st_get("t"), st_get("s"), st_get("b"), st_get("u"), r, k, st_has("u"), st_has("u", 1)]
}
fn shadow(x) {
    bind st_get = |a, b| "local"
    st_get(x, 1)
}
bind start = do {
    print(keep(["a", "b", "a"]))
    print(lists())
    print(odd_keys())
    print(shadow("a"))
})",
         "a! 5 1, b! 2.5 1, a! 5 1, dflt, 0, 0\n[[9, [2, 3]], [7, [2, 3]], [1, [2, 3]], [5], [5, 6]]\n[number key, number key, 2, 3, 1, (), (), x, 1, 1]\nlocal\n"},
        {"texts grown on their own slot, and case mappings of ASCII and other texts",
         R"(fn grow(a, b) {
    bind w = a
    bind w = w + b
    bind w = w + w
    bind x = "<"
    bind x = b + x
    bind y = 1
    bind y = y + b
    bind z = "n"
    bind z = z + 3
    return [w, x, y, z, len(w)]
}
bind start = do {
    print(grow("ab", "cd"), " ", grow("日本", "語"))
    print(str_upper("abcXYZ09-é"), " ", str_lower("ABCxyz09-É"), " ", str_upper("straße"), " ", str_lower("İI"), " ", str_upper(""), " ", str_lower(12))
    bind c = str_lower("Q")
    print(c, len(c), substr(str_upper("mixed Case"), 2, 3))
})",
         "[abcdabcd, cd<, 1cd, n3, 8] [日本語日本語, 語<, 1語, n3, 6]\nABCXYZ09-É abcxyz09-é STRASSE i̇i  12\nq1XED\n"},
        {"prefixes and suffixes of texts, of items read for the call, of no texts",
         R"(fn affixes(words, a) {
    bind out = []
    bind i = 0
    while i < len(words) {
        bind w = words[i]
        bind out = list_push(out, [starts_with(w, a), ends_with(w, a), starts_with(words[i], ":"), ends_with(w, "")])
        bind i = i + 1
    }
    join(out, " ")
}
fn not_texts(x) {
    bind r = starts_with(x, "1")
    return [r, ends_with(123, "3"), starts_with("[1", x), starts_with()]
}
bind start = do {
    print(affixes([":id", "id:", "", ":", "日本:"], ":"))
    print(not_texts([1, 2]), " ", not_texts(12))
})",
         "[true, false, true, true] [false, true, false, true] [false, false, false, true] [true, true, true, true] [false, true, false, true]\n[false, true, false, true] [true, true, false, true]\n"},
        {"case mappings written over their own slot and over a longer text",
         R"(fn cased(c) {
    bind c = str_lower(c)
    bind d = "long enough to be kept apart from its piece"
    bind d = str_upper(d)
    bind e = "x"
    bind e = str_upper("AbÇ")
    return [c, d, e, str_lower(c + "Z")]
}
bind start = do { print(cased("MiXeD"), " ", cased("Ünï")) })",
         "[mixed, LONG ENOUGH TO BE KEPT APART FROM ITS PIECE, ABÇ, mixedz] [ünï, LONG ENOUGH TO BE KEPT APART FROM ITS PIECE, ABÇ, ünïz]\n"},
        {"items of a list kept and given as defaults while the list is changed in place",
         R"(fn rows_kept(n) {
    bind rows = [[1], [2], [3]]
    bind i = 0
    while i < n {
        st_set("row", rows[i % 3])
        bind rows = list_set(rows, i % 3, list_push(rows[i % 3], i))
        bind got = st_get("none", rows[0])
        bind i = i + 1
    }
    return [rows, st_get("row"), st_get("none", [rows[1][0]])]
}
bind start = do { print(rows_kept(5)) })",
         "[[[1, 0, 3], [2, 1, 4], [3, 2]], [2, 1], [2]]\n"},
        {"character codes and hex texts, at the edges where the family answers or fails",
         R"(fn code_of(c) { hex_u8(text_hex(c), 0).value }
fn char_of(n) { hex_text(u8_hex(n)).value }
fn codes(s) {
    bind out = []
    bind i = 0
    while i < len(s) {
        bind c = s[i]
        bind out = list_push(out, code_of(c))
        bind i = i + 1
    }
    return out
}
fn edges() {
    bind z = 0
    return [hex_u8("4142", 1), hex_u8("4142", 2), hex_u8("41", 0.5), hex_u8("4G", 0), hex_u8("414", 0), hex_u8("", 0),
            hex_u8("0102030405060708090a", 9), hex_u8(65, 0), hex_u8("41", "0"), hex_u8("41", 0 - 1), hex_u8("FF", z / z),
            hex_text("c3a9"), hex_text("414243"), hex_text("zz"), hex_text(""), hex_text("80"), hex_text(4142),
            text_hex("é!"), text_hex(""), u8_hex(0), u8_hex(255)]
}
fn own_slot() {
    bind h = "7e"
    bind h = hex_text(h)
    bind t = "longer text than a small string keeps"
    bind t = text_hex(t)
    bind n = 200
    bind n = u8_hex(n)
    return [h, t, n]
}
fn two_digits(n) { u8_hex(n) }
fn hex_of(t) { text_hex(t) }
bind start = do {
    print(codes("Az~ 09"), " ", char_of(65), char_of(126), char_of(32), "|")
    print(edges())
    print(own_slot())
    print(try(two_digits, 256), " ", try(two_digits, 10.5), " ", try(two_digits, "7"), " ", try(hex_of, 12))
})",
         "[65, 122, 126, 32, 48, 57] A~ |\n[Ok(66), Err(read past end of data), Err(argument 2 must be an integer in 0..=9007199254740991), Err(argument 1 is not valid hex), Err(argument 1 is not valid hex), Err(read past end of data), Ok(10), Err(argument 1 must be a string), Err(argument 2 must be a number), Err(argument 2 must be an integer in 0..=9007199254740991), Err(argument 2 must be an integer in 0..=9007199254740991), Ok(é), Ok(ABC), Err(argument 1 is not valid hex), Ok(), Err(invalid UTF-8), Err(argument 1 must be a string), c3a921, , 00, ff]\n[Ok(~), 6c6f6e6765722074657874207468616e206120736d616c6c20737472696e67206b65657073, c8]\nErr(u8_hex: argument 1 must be an integer in 0..=255) Err(u8_hex: argument 1 must be an integer in 0..=255) Err(u8_hex: argument 1 must be a number) Err(text_hex: argument 1 must be a string)\n"},
    };
    // The label names the failing case, and the loop goes on to the others. In rows_kept(5) the
    // row is stored before list_set changes it: at i = 3 the store gets [1, 0] while rows[0]
    // becomes [1, 0, 3], and at i = 4 it gets [2, 1] while rows[1] becomes [2, 1, 4]. The final
    // st_get must therefore give [2, 1]; a 4 in it would mean the stored list was changed in
    // place.
    for (const Case& c : cases) EXPECT_EQ(run_printed(c.src), c.expect) << c.what;
}

}  // namespace
