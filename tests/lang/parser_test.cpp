// Source text to syntax tree (or to the exact error text), through the
// front end's one entry, tokenize_and_parse.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "lang/lexer.h"
#include "lang/parser.h"
#include "test_item_text.h"

namespace tovu::lang {
namespace {

using testing::items_text;

// One row of a table. What the two texts mean depends on the test that reads the table, so a row
// is correct only together with the helper that wraps its source.
struct Case {
    // A whole program in the item and error tables, but only a fragment in the others: expr_text
    // puts "bind v = " before it, block_text puts it into a function body, and the pattern test
    // puts it into a match arm.
    const char* source;
    // The exact text the helper returns, blanks included. Rows in kErrors leave out the "error: "
    // prefix, which their test adds.
    const char* expected;
};

// The whole program as text, or the error text prefixed with "error: ".
std::string program_text(const std::string& source) {
    // Trees and errors come back through one string, so a table can compare either with a plain
    // EXPECT_EQ. The prefix keeps them apart: a tree listing starts with a bracket.
    ParseResult r = tokenize_and_parse(source);
    if (!r.ok()) {
        // Checked here so that the failing sources of all tests that use this helper are covered.
        // It is not fatal, so the error text is still returned and compared.
        EXPECT_TRUE(r.items.empty()) << source;
        return "error: " + *r.error;
    }
    return items_text(r.items);
}

// The value of `bind v = <source>`, which must be the only item.
std::string expr_text(const std::string& source) {
    // Text left over after the expression is not lost. In "a ? b" the value ends at a, and the
    // question mark then fails as an unexpected token at top level, so the row gets an error and
    // not the tree of a alone.
    ParseResult r = tokenize_and_parse("bind v = " + source);
    if (!r.ok()) return "error: " + *r.error;
    // Only the first item is printed below. Without this check a source such as "1 bind y = 2"
    // would pass as Number(1.0), with its second item unnoticed.
    if (r.items.size() != 1) return "not one item: " + items_text(r.items);
    // std::get throws if the item is not a BindItem, so a wrong kind of item fails the test and
    // cannot be misread.
    return debug_text(std::get<BindItem>(r.items[0].node).value);
}

// The body of `fn f() { <source> }`.
std::string block_text(const std::string& source) {
    // The closing brace stands on the same line as the source, so a row must not end in a line
    // comment: the comment would take the brace with it and the parse would fail at Eof.
    ParseResult r = tokenize_and_parse("fn f() { " + source + " }");
    if (!r.ok()) return "error: " + *r.error;
    // Catches a source whose braces close the body early. "} fn g() {" would give two functions,
    // of which only the first would be printed below.
    if (r.items.size() != 1) return "not one item: " + items_text(r.items);
    return debug_text(std::get<FnItem>(r.items[0].node).body);
}

// ---------------------------------------------------------------- expressions

const Case kExpressions[] = {
    // literals and names
    {R"("hi")", R"(Str("hi"))"},
    {R"("a{b}")", R"(Str("a{b}"))"},
    {R"("q\"x\\y\n")", R"(Str("q\"x\\y\n"))"},
    {"42", "Number(42.0)"},
    {"2.5", "Number(2.5)"},
    {"true", "Bool(true)"},
    {"faux", "Bool(false)"},
    {"จริง", "Bool(true)"},
    {"x", R"(Ident("x"))"},
    {"stop", R"(Ident("stop"))"},
    {"none", R"(Ident("none"))"},
    {"ok", R"(Ident("ok"))"},
    {"ничего", R"(Ident("none"))"},
    {"()", "Unit"},
    {"(x)", R"(Ident("x"))"},
    {"((1))", "Number(1.0)"},
    // precedence and associativity
    {"1 + 2 * 3", "BinOp(Add, Number(1.0), BinOp(Mul, Number(2.0), Number(3.0)))"},
    {"10 - 4 - 3", "BinOp(Sub, BinOp(Sub, Number(10.0), Number(4.0)), Number(3.0))"},
    {"(1 + 2) * 3", "BinOp(Mul, BinOp(Add, Number(1.0), Number(2.0)), Number(3.0))"},
    {"a % b / c", R"(BinOp(Div, BinOp(Rem, Ident("a"), Ident("b")), Ident("c")))"},
    {"a || b && c", R"(BinOp(Or, Ident("a"), BinOp(And, Ident("b"), Ident("c"))))"},
    {"a | b", R"(BinOp(Or, Ident("a"), Ident("b")))"},
    {"a && b || c && d",
     R"(BinOp(Or, BinOp(And, Ident("a"), Ident("b")), BinOp(And, Ident("c"), Ident("d"))))"},
    {"a < b == c", R"(BinOp(Eq, BinOp(Lt, Ident("a"), Ident("b")), Ident("c")))"},
    {"a < b < c", R"(BinOp(Lt, BinOp(Lt, Ident("a"), Ident("b")), Ident("c")))"},
    {"a != b", R"(BinOp(Ne, Ident("a"), Ident("b")))"},
    {"a > b", R"(BinOp(Gt, Ident("a"), Ident("b")))"},
    {"a <= b", R"(BinOp(Le, Ident("a"), Ident("b")))"},
    {"a >= b + 1", R"(BinOp(Ge, Ident("a"), BinOp(Add, Ident("b"), Number(1.0))))"},
    {"a == b && c", R"(BinOp(And, BinOp(Eq, Ident("a"), Ident("b")), Ident("c")))"},
    // prefix operators
    {"-x * y", R"(BinOp(Mul, BinOp(Sub, Number(0.0), Ident("x")), Ident("y")))"},
    {"-x.y", R"(BinOp(Sub, Number(0.0), MethodCall { receiver: Ident("x"), method: "y", args: [] }))"},
    {"a * -b", R"(BinOp(Mul, Ident("a"), BinOp(Sub, Number(0.0), Ident("b"))))"},
    {"-(a + b)", R"(BinOp(Sub, Number(0.0), BinOp(Add, Ident("a"), Ident("b"))))"},
    {"!a == b", R"(BinOp(Eq, BinOp(Eq, Ident("a"), Bool(false)), Ident("b")))"},
    {"!f(x)", R"(BinOp(Eq, Call(Ident("f"), [Ident("x")]), Bool(false)))"},
    {"&x", R"(Ref(Ident("x")))"},
    {"&x[0]", R"(Ref(Index(Ident("x"), Number(0.0))))"},
    {"wait f()", R"(Await(Call(Ident("f"), [])))"},
    {"own x", R"(Ident("x"))"},
    {"move copy share lend x", R"(Ident("x"))"},
    {"own -x", R"(BinOp(Sub, Number(0.0), Ident("x")))"},
    {"async f(1)", R"(Call(Ident("f"), [Number(1.0)]))"},
    // postfix operators
    {"x.len", R"(MethodCall { receiver: Ident("x"), method: "len", args: [] })"},
    {"x.push(1, 2)", R"(MethodCall { receiver: Ident("x"), method: "push", args: [Number(1.0), Number(2.0)] })"},
    {"x.match", R"(MethodCall { receiver: Ident("x"), method: "match", args: [] })"},
    {"x.y.z",
     R"(MethodCall { receiver: MethodCall { receiver: Ident("x"), method: "y", args: [] }, method: "z", args: [] })"},
    {"x..y + 1", R"(BinOp(Add, Range(Ident("x"), Ident("y")), Number(1.0)))"},
    {"0..n.len()", R"(MethodCall { receiver: Range(Number(0.0), Ident("n")), method: "len", args: [] })"},
    {"0..(n - 1)", R"(Range(Number(0.0), BinOp(Sub, Ident("n"), Number(1.0))))"},
    {"f(a b)", R"(Call(Ident("f"), [Ident("a"), Ident("b")]))"},
    {"f(a,)", R"(Call(Ident("f"), [Ident("a")]))"},
    {"f()", R"(Call(Ident("f"), []))"},
    {"f(x)(y)", R"(Call(Call(Ident("f"), [Ident("x")]), [Ident("y")]))"},
    {"ok(x)", R"(Call(Ident("ok"), [Ident("x")]))"},
    {"a[i + 1]", R"(Index(Ident("a"), BinOp(Add, Ident("i"), Number(1.0))))"},
    {"a[0][1]", R"(Index(Index(Ident("a"), Number(0.0)), Number(1.0)))"},
    {"a::b::c", R"(Path(["a", "b", "c"]))"},
    {"m::f(1)", R"(Call(Path(["m", "f"]), [Number(1.0)]))"},
    {"m::if", R"(Path(["m", "if"]))"},
    {"a.b::c", R"~(Path(["MethodCall { receiver: Ident(\"a\"), method: \"b\", args: [] }", "c"]))~"},
    {"f(1)::g", R"~(Path(["Call(Ident(\"f\"), [Number(1.0)])", "g"]))~"},
    {"f(1)::g::h", R"~(Path(["Call(Ident(\"f\"), [Number(1.0)])", "g", "h"]))~"},
    // brackets
    {"[1, 2 3,]", "Array([Number(1.0), Number(2.0), Number(3.0)])"},
    {"[]", "Array([])"},
    {"{ 1 }", "Do([Expr(Number(1.0))])"},
    {"{}", "Do([])"},
    {"do { bind a = 1; a }", R"(Do([Bind("a", Number(1.0)), Expr(Ident("a"))]))"},
    // keyword constructs
    {"(return 1)", "Do([Return(Number(1.0))])"},
    {"if a { } else if b { } else { }",
     R"(If { cond: Ident("a"), then: [], elseifs: [(Ident("b"), [])], else_body: Some([]) })"},
    {"if a { }", R"(If { cond: Ident("a"), then: [], elseifs: [], else_body: None })"},
    {"if a { 1 } else if b { 2 } else if c { 3 }",
     R"(If { cond: Ident("a"), then: [Expr(Number(1.0))], elseifs: [(Ident("b"), [Expr(Number(2.0))]), )"
     R"((Ident("c"), [Expr(Number(3.0))])], else_body: None })"},
    {"while c { x }", R"(While { cond: Ident("c"), body: [Expr(Ident("x"))] })"},
    {"for i in 0..10 { }", R"(For { var: "i", iter: Range(Number(0.0), Number(10.0)), body: [] })"},
    {"for x in xs.items() { x }",
     R"(For { var: "x", iter: MethodCall { receiver: Ident("xs"), method: "items", args: [] }, body: [Expr(Ident("x"))] })"},
    {"match r { ok(v) => v, bad(e) => 0 }",
     R"(Match(Ident("r"), [MatchArm { pattern: Constructor("ok", Some(Ident("v"))), body: Ident("v") }, )"
     R"(MatchArm { pattern: Constructor("bad", Some(Ident("e"))), body: Number(0.0) }]))"},
    {"match r { _ => return }", R"(Match(Ident("r"), [MatchArm { pattern: Wildcard, body: Do([Return(Unit)]) }]))"},
    {"match x { }", R"(Match(Ident("x"), []))"},
    {"match x { 1 => a 2 => b }",
     R"(Match(Ident("x"), [MatchArm { pattern: Number(1.0), body: Ident("a") }, )"
     R"(MatchArm { pattern: Number(2.0), body: Ident("b") }]))"},
    {"|a, b| a + b", R"(Closure(["a", "b"], BinOp(Add, Ident("a"), Ident("b"))))"},
    {"| | 1", "Closure([], Number(1.0))"},
    {"|x| x * 2", R"(Closure(["x"], BinOp(Mul, Ident("x"), Number(2.0))))"},
    {"|if| 1", R"(Closure(["if"], Number(1.0)))"},
    {R"(asm("nop"))", R"(Asm("nop"))"},
    {R"(asm!("nop"))", R"(Asm("nop"))"},
    // keywords of other languages read like their English forms
    {"ถ้า a { 1 } มิฉะนั้น { 2 }",
     R"(If { cond: Ident("a"), then: [Expr(Number(1.0))], elseifs: [], else_body: Some([Expr(Number(2.0))]) })"},
    {"пока x { }", R"(While { cond: Ident("x"), body: [] })"},
    {"x.ถ้า", R"(MethodCall { receiver: Ident("x"), method: "if", args: [] })"},
};

// The rows fix how tightly operators bind. || is looser than &&, then come comparisons, then + and
// -, then * / %, then prefix and last postfix operators; equal ones group to the left. The range
// operator binds like a postfix one: "x..y + 1" adds 1 to the range, and "0..n.len()" calls len on
// the range, so a computed bound needs parentheses, as in "0..(n - 1)". A path keeps its parts as
// strings, and if its left side is no plain name, that side's debug text becomes the first part,
// as in "f(1)::g".
TEST(ParserExpressions, Table) {
    for (const auto& c : kExpressions) EXPECT_EQ(expr_text(c.source), c.expected) << c.source;
}

// These forms vanish in the parser: negation becomes a subtraction from 0, ! a comparison with
// false, and words such as own and async before an expression leave no node. Code that walks the
// tree sees just one shape for each pair and cannot tell which spelling the source used.
TEST(ParserExpressions, SurfaceFormsShareOneTree) {
    // Each pair is compared with itself and not with a fixed text, so these rows hold even if the
    // debug format changes.
    const std::pair<const char*, const char*> same[] = {
        {"-x", "0 - x"},
        {"!x", "x == false"},
        {"x.len", "x.len()"},
        {"a | b", "a || b"},
        {R"(asm("nop"))", R"(asm!("nop"))"},
        {"(return 1)", "do { return 1 }"},
        {"{ x }", "do { x }"},
        {"async x", "x"},
        {"own x", "x"},
    };
    for (const auto& [a, b] : same) {
        EXPECT_EQ(expr_text(a), expr_text(b)) << a << " vs " << b;
        // Two sources that fail with the same message would also be equal, so the first check
        // alone proves too little. rfind with position 0 can match only at the start, which makes
        // it a prefix test: npos means that the text does not begin with "error".
        EXPECT_EQ(expr_text(a).rfind("error", 0), std::string::npos) << a;
    }
}

// ---------------------------------------------------------------- blocks

const Case kBlocks[] = {
    {"return", "[Return(Unit)]"},
    {"return; x", R"([Return(Unit), Expr(Ident("x"))])"},
    {"return 1 + 2", "[Return(BinOp(Add, Number(1.0), Number(2.0)))]"},
    {"bind x = 1; x", R"([Bind("x", Number(1.0)), Expr(Ident("x"))])"},
    {"bind x = 1 x", R"([Bind("x", Number(1.0)), Expr(Ident("x"))])"},
    {"a; b;", R"([Expr(Ident("a")), Expr(Ident("b"))])"},
    {"", "[]"},
    // item keywords mean nothing inside a block
    {"use x", R"([Expr(Ident("use")), Expr(Ident("x"))])"},
    {"fn g() {}", R"([Expr(Ident("fn")), Expr(Call(Ident("g"), [])), Expr(Do([]))])"},
    {"ผูก ค่า = 1; คืน ค่า",
     "[Bind(\"\xE0\xB8\x84\\u{e48}\xE0\xB8\xB2\", Number(1.0)), Return(Ident(\"\xE0\xB8\x84\\u{e48}\xE0\xB8\xB2\"))]"},
};

// A semicolon between statements is optional: "bind x = 1 x" reads as two statements, because the
// value ends where no operator follows. A return before a semicolon or the closing brace gets Unit
// as its value. Item keywords turn into plain names here, so "fn g() {}" is read as three
// expressions: the name fn, a call of g and an empty Do.
TEST(ParserBlocks, Table) {
    for (const auto& c : kBlocks) EXPECT_EQ(block_text(c.source), c.expected) << c.source;
}

// ---------------------------------------------------------------- patterns

const Case kPatterns[] = {
    {"_", "Wildcard"},
    {"v", R"(Ident("v"))"},
    {"none", R"(Ident("none"))"},
    {"1.5", "Number(1.5)"},
    {R"("s")", R"(Str("s"))"},
    {"false", "Bool(false)"},
    {"ok(v)", R"(Constructor("ok", Some(Ident("v"))))"},
    {"bad", R"(Constructor("bad", None))"},
    {"bon(_)", "Constructor(\"ok\", Some(Wildcard))"},
    {"ok(Some(1))", R"(Constructor("ok", Some(Variant("Some", [Number(1.0)]))))"},
    {"Some(_)", R"(Variant("Some", [Wildcard]))"},
    {"Pair(a, b)", R"(Variant("Pair", [Ident("a"), Ident("b")]))"},
    {"Pair(a b,)", R"(Variant("Pair", [Ident("a"), Ident("b")]))"},
    {"Empty()", R"(Variant("Empty", []))"},
    {"if(x)", R"(Variant("if", [Ident("x")]))"},
};

// A bare name is a pattern of kind Ident, and a name with parentheses is a Variant with a list of
// arguments. ok and bad differ: they give a Constructor with one optional inner pattern, even
// without parentheses. Patterns nest, so "ok(Some(1))" is a Constructor around a Variant around a
// Number. Keywords of other languages are stored in their English form, so "bon(_)" has the name
// ok.
TEST(ParserPatterns, Table) {
    for (const auto& c : kPatterns) {
        // Subject and arm body are fixed, so in a failing comparison only the pattern part can be
        // the cause. The expected text is wrapped the same way below.
        std::string got = expr_text(std::string("match s { ") + c.source + " => 0 }");
        std::string want = std::string(R"(Match(Ident("s"), [MatchArm { pattern: )") + c.expected +
                           ", body: Number(0.0) }])";
        EXPECT_EQ(got, want) << c.source;
    }
}

// ---------------------------------------------------------------- items

const Case kPrograms[] = {
    {"", "[]"},
    {"  // only a comment\n # and another\n", "[]"},
    {"bind x = 1", R"([Bind("x", Number(1.0))])"},
    {"bind x = 1 bind y = 2", R"([Bind("x", Number(1.0)), Bind("y", Number(2.0))])"},
    {"async fn f() {}", R"([Fn { name: "f", params: [], body: [], is_async: true }])"},
    {"fn f() {}", R"([Fn { name: "f", params: [], body: [], is_async: false }])"},
    {"async bind x = 1", R"([Bind("x", Number(1.0))])"},
    {"async type T as Int", R"~([Type { name: "T", text: "Ident(\"Int\")" }])~"},
    {"fn f<T>(own a: List<T>, &b, lend c) -> Int where T: Eq { }",
     R"([Fn { name: "f", params: ["a", "b", "c"], body: [], is_async: false }])"},
    {"fn f(share x) {}", R"([Fn { name: "f", params: ["share", "x"], body: [], is_async: false }])"},
    {"fn f(a b c) {}", R"([Fn { name: "f", params: ["a", "b", "c"], body: [], is_async: false }])"},
    {"fn f(a: Map<K, V>, b: Fn) -> List<Map<K, V>> { a }",
     R"([Fn { name: "f", params: ["a", "b"], body: [Expr(Ident("a"))], is_async: false }])"},
    {"fn f<T, U<V>>(x) {}", R"([Fn { name: "f", params: ["x"], body: [], is_async: false }])"},
    {"fn f(a) where a: X + Y, b: Z { a }",
     R"([Fn { name: "f", params: ["a"], body: [Expr(Ident("a"))], is_async: false }])"},
    {"fn if() {}", R"([Fn { name: "if", params: [], body: [], is_async: false }])"},
    {"bind if = 1", R"([Bind("if", Number(1.0))])"},
    {"bind ถ้า = 1", R"([Bind("if", Number(1.0))])"},
    {"bind 若 = 1", R"([Bind("if", Number(1.0))])"},
    {"bind si = 1", R"([Bind("if", Number(1.0))])"},
    {R"(use "lib/util" as u)", R"([Use { path: "lib/util", alias: Some("u") }])"},
    {R"(use "m")", R"([Use { path: "m", alias: None }])"},
    {R"(use "m" as type)", R"([Use { path: "m", alias: Some("type") }])"},
    {"choose Shape { Circle(Float), Rect(Float, Float); Dot }",
     R"([Choose { name: "Shape", variants: [("Circle", 1), ("Rect", 2), ("Dot", 0)] }])"},
    {"choose E { A() B }", R"([Choose { name: "E", variants: [("A", 0), ("B", 0)] }])"},
    {"choose E<T> { Some(T), None }", R"([Choose { name: "E", variants: [("Some", 1), ("None", 0)] }])"},
    {"choose E { Named(x: Int, y: Float) }", R"([Choose { name: "E", variants: [("Named", 2)] }])"},
    {"choose E { Three(Int Int Int) }", R"([Choose { name: "E", variants: [("Three", 3)] }])"},
    {"choose E { Trailing(Int,) }", R"([Choose { name: "E", variants: [("Trailing", 1)] }])"},
    {"form P { x: Int, y: Int, }", R"([Form { name: "P", fields: ["x", "y"] }])"},
    {"form P { x: Int, y: Int }", R"([Form { name: "P", fields: ["x", "y"] }])"},
    {"form P<T> { a: List<T>; b }", R"([Form { name: "P", fields: ["a", "b"] }])"},
    {"form P { }", R"([Form { name: "P", fields: [] }])"},
    {"mod m { type T as Int }", R"~([Mod { name: "m", items: [Type { name: "T", text: "Ident(\"Int\")" }] }])~"},
    {"mod a { mod b { fn f() {} } bind x = 1 }",
     R"([Mod { name: "a", items: [Mod { name: "b", items: [Fn { name: "f", params: [], body: [], is_async: false }] }, )"
     R"(Bind("x", Number(1.0))] }])"},
    {"mod m { }", R"([Mod { name: "m", items: [] }])"},
    {"type Num as Float", R"~([Type { name: "Num", text: "Ident(\"Float\")" }])~"},
    {"type L as List<Int>", R"~([Type { name: "L", text: "Ident(\"List\")<Ident(\"Int\")>" }])~"},
    {"type M<K> as Map<K, List<Int>>",
     R"~([Type { name: "M", text: "Ident(\"Map\")<Ident(\"K\")CommaIdent(\"List\")<Ident(\"Int\")>>" }])~"},
    {"type G as a > b", R"~([Type { name: "G", text: "Ident(\"a\")GtIdent(\"b\")" }])~"},
    {"type K as ok", R"([Type { name: "K", text: "Ok" }])"},
    // programs in other keyword languages, and mixed
    {"ฟังก์ชัน หลัก() { คืน 1 }",
     "[Fn { name: \"\xE0\xB8\xAB\xE0\xB8\xA5\\u{e31}\xE0\xB8\x81\", params: [], "
     "body: [Return(Number(1.0))], is_async: false }]"},
    {"функция f(x) { если x { вернуть 1 } иначе { вернуть 2 } }",
     R"([Fn { name: "f", params: ["x"], body: [Expr(If { cond: Ident("x"), then: [Return(Number(1.0))], )"
     R"(elseifs: [], else_body: Some([Return(Number(2.0))]) })], is_async: false }])"},
    {"関数 f() { 束縛 y = 2; 戻る y } lier z = f()",
     R"([Fn { name: "f", params: [], body: [Bind("y", Number(2.0)), Return(Ident("y"))], is_async: false }, )"
     R"(Bind("z", Call(Ident("f"), []))])"},
};

// Much of what is read leaves no trace in the tree. Generic parameters, parameter types, return
// types and where clauses are skipped, and a function keeps its name, parameter names, body and
// async flag. async before bind or type is accepted and dropped. own, lend and & before a
// parameter vanish too, but share does not: "fn f(share x)" has two parameters, share and x. A
// name that is also a keyword is stored in English, so "bind 若 = 1" binds the name if.
TEST(ParserPrograms, Table) {
    // A type item holds text, not a tree: the debug texts of its tokens run together without
    // blanks. Angle brackets that form a pair appear as signs, while a lone one appears by its
    // token name, so "List<Int>" contains < and > but "a > b" contains Gt.
    for (const auto& c : kPrograms) EXPECT_EQ(program_text(c.source), c.expected) << c.source;
}

// A type item's text ends where the next item begins, so items can follow it.
const Case kTypeItemEnds[] = {
    {"type N as Float fn f() {}",
     R"~([Type { name: "N", text: "Ident(\"Float\")" }, Fn { name: "f", params: [], body: [], is_async: false }])~"},
    {"type N as Float async fn f() {}",
     R"~([Type { name: "N", text: "Ident(\"Float\")" }, Fn { name: "f", params: [], body: [], is_async: true }])~"},
    {"type A as List<Int> bind x = 1",
     R"~([Type { name: "A", text: "Ident(\"List\")<Ident(\"Int\")>" }, Bind("x", Number(1.0))])~"},
    {"type A as B type C as D",
     R"~([Type { name: "A", text: "Ident(\"B\")" }, Type { name: "C", text: "Ident(\"D\")" }])~"},
    {R"(type A as B use "m")", R"~([Type { name: "A", text: "Ident(\"B\")" }, Use { path: "m", alias: None }])~"},
    {"type A as B mod m {}", R"~([Type { name: "A", text: "Ident(\"B\")" }, Mod { name: "m", items: [] }])~"},
    {"type A as B form F { x }", R"~([Type { name: "A", text: "Ident(\"B\")" }, Form { name: "F", fields: ["x"] }])~"},
    {"type A as B choose C { X }",
     R"~([Type { name: "A", text: "Ident(\"B\")" }, Choose { name: "C", variants: [("X", 0)] }])~"},
    {"type A as B ผูก x = 1", R"~([Type { name: "A", text: "Ident(\"B\")" }, Bind("x", Number(1.0))])~"},
    // inside angle brackets an item keyword is part of the text
    {"type A as F<fn> bind x = 1",
     R"~([Type { name: "A", text: "Ident(\"F\")<Fn>" }, Bind("x", Number(1.0))])~"},
    {"mod m { type T as Int fn f() {} }",
     R"~([Mod { name: "m", items: [Type { name: "T", text: "Ident(\"Int\")" }, )~"
     R"(Fn { name: "f", params: [], body: [], is_async: false }] }])"},
};

// Items need no separator, so the parser must find the end of a type text by itself. It stops at a
// keyword that starts an item, async included, as long as no angle bracket is open: in "F<fn> bind
// x = 1" the fn belongs to the text and bind ends it. Without this stop the text would swallow the
// items that follow. Inside a module the closing brace ends it as well.
TEST(ParserPrograms, TypeItemTextEndsAtTheNextItem) {
    for (const auto& c : kTypeItemEnds) EXPECT_EQ(program_text(c.source), c.expected) << c.source;
}

// A variant's payload entries are counted at bracket depth 0.
const Case kPayloadCounts[] = {
    {"choose P { Pair(List<Int>) }", R"([Choose { name: "P", variants: [("Pair", 1)] }])"},
    {"choose P { Rect(Float, Float) }", R"([Choose { name: "P", variants: [("Rect", 2)] }])"},
    {"choose P { E(Map<Str, List<Int>>, Int) }", R"([Choose { name: "P", variants: [("E", 2)] }])"},
    {"choose P { E(x: List<Int>, y: Map<K, V>) }", R"([Choose { name: "P", variants: [("E", 2)] }])"},
    {"choose P { G(Vec<T> Int) }", R"([Choose { name: "P", variants: [("G", 2)] }])"},
    {"choose P { H(x: Int, y: List<Int>,) }", R"([Choose { name: "P", variants: [("H", 2)] }])"},
    {"choose P { A(List<Int>) B(Int) }", R"([Choose { name: "P", variants: [("A", 1), ("B", 1)] }])"},
};

// Only entries outside angle brackets count. In "E(Map<Str, List<Int>>, Int)" the first comma lies
// at depth 1 and separates nothing, the two closing brackets bring the depth from 2 to 0, and the
// next comma starts the second entry, so the count is 2 and not 3. Entries may also follow each
// other without a comma, as in "G(Vec<T> Int)", and a trailing comma adds none.
TEST(ParserPrograms, VariantPayloadsCountTopLevelEntries) {
    for (const auto& c : kPayloadCounts) EXPECT_EQ(program_text(c.source), c.expected) << c.source;
}

// ---------------------------------------------------------------- errors

const Case kErrors[] = {
    // items
    {"bind x = 1; bind y = 2", "unexpected token at top level: Semicolon"},
    {"x", R"(unexpected token at top level: Ident("x"))"},
    {")", "unexpected token at top level: RParen"},
    {"async async fn f() {}", "unexpected token at top level: Async"},
    {"async", "unexpected token at top level: Eof"},
    {"if x {}", "unexpected token at top level: If"},
    {"use util", R"(use: expected string path, got Ident("util"))"},
    {"use 1", R"(use: expected string path, got Number("1"))"},
    {"use", "use: expected string path, got Eof"},
    {R"(use "m" as 1)", R"(expected identifier, got Number("1"))"},
    {"bind = 1", "expected identifier, got Eq"},
    {"bind x 1", R"(expected Eq, got Number("1"))"},
    {"bind x =", "unexpected token in expression: Eof"},
    {"fn (x) {}", "expected identifier, got LParen"},
    {"fn f {}", "expected LParen, got LBrace"},
    {"fn f(1) {}", R"(expected identifier, got Number("1"))"},
    {"fn f(a; b) {}", "expected identifier, got Semicolon"},
    {"fn f(a", "expected RParen, got Eof"},
    {"fn f() -> Int", "expected LBrace, got Eof"},
    {"fn f() = 1", "expected LBrace, got Eq"},
    {"fn f() { x", "expected RBrace, got Eof"},
    {"fn f() { return", "unexpected token in expression: Eof"},
    {"fn f() { 1;; 2 }", "unexpected token in expression: Semicolon"},
    {"fn f() { bind = 1 }", "expected identifier, got Eq"},
    {"mod m { bind x = 1", "expected RBrace, got Eof"},
    {"mod m { x }", R"(unexpected token at top level: Ident("x"))"},
    {"mod { }", "expected identifier, got LBrace"},
    {"type T = Int", "expected As, got Eq"},
    {"type T as Fn(Int) -> Int", "unexpected token at top level: RParen"},
    {"form P { 1 }", R"(expected identifier, got Number("1"))"},
    {"form P x", R"(expected LBrace, got Ident("x"))"},
    {"form P { x: Int", "expected RBrace, got Eof"},
    {"choose S { A(Int }", "expected RParen, got Eof"},
    {"choose S { (Int) }", "expected identifier, got LParen"},
    {"choose S { A", "expected RBrace, got Eof"},
    {"bind a = 1 bind b = )", "unexpected token in expression: RParen"},
    // expressions
    {"bind v = - -x", "unexpected token in expression: Minus"},
    {"bind v = !-x", "unexpected token in expression: Minus"},
    {"bind v = a..-1", "unexpected token in expression: Minus"},
    {"bind v = (1, 2)", "expected RParen, got Comma"},
    {"bind v = (1", "expected RParen, got Eof"},
    {"bind v = || 1", R"(expected identifier, got Number("1"))"},
    {"bind v = |a, 1| a", R"(expected identifier, got Number("1"))"},
    {"bind v = asm!(x)", R"(asm!() expects a string literal, got Ident("x"))"},
    {"bind v = asm()", "asm!() expects a string literal, got RParen"},
    {"bind v = asm x", R"(expected LParen, got Ident("x"))"},
    {R"(bind v = asm!("a")", "expected RParen, got Eof"},
    {"bind v = match r { _ => return, }", "unexpected token in expression: Comma"},
    {"bind v = match x + 1 { }", "expected LBrace, got Plus"},
    {"bind v = match x { a b }", R"(expected FatArrow, got Ident("b"))"},
    {"bind v = match x { -1 => 0 }", "expected identifier, got Minus"},
    {"bind v = match x { ok(v => 1 }", "expected RParen, got FatArrow"},
    {"bind v = match x { Some(a => 1 }", "expected identifier, got FatArrow"},
    {"bind v = match x { _ => 1", "expected RBrace, got Eof"},
    {"bind v = for x in xs + ys { }", "expected LBrace, got Plus"},
    {"bind v = for 1 in x { }", R"(expected identifier, got Number("1"))"},
    {"bind v = for x of y { }", R"(expected In, got Ident("of"))"},
    {"bind v = while x", "expected LBrace, got Eof"},
    {"bind v = if a { } else x", R"(expected LBrace, got Ident("x"))"},
    {"bind v = if a { } else if { }", "expected LBrace, got Eof"},
    {"bind v = do x", R"(expected LBrace, got Ident("x"))"},
    {"bind v = t.0", R"(expected identifier, got Number("0"))"},
    {"bind v = x.", "expected identifier, got Eof"},
    {"bind v = a::1", R"(expected identifier, got Number("1"))"},
    {"bind v = [1, 2", "expected RBracket, got Eof"},
    {"bind v = a[1", "expected RBracket, got Eof"},
    {"bind v = a[1, 2]", "expected RBracket, got Comma"},
    {"bind v = f(1", "expected RParen, got Eof"},
    {"bind v = x.f(1", "expected RParen, got Eof"},
    {"bind v = 'a'", R"(unexpected token in expression: Error("'"))"},
    {"bind v = a ? b", R"(unexpected token at top level: Error("?"))"},
    {"bind v = ,", "unexpected token in expression: Comma"},
    {"bind v = 1 +", "unexpected token in expression: Eof"},
    {"bind v = == 1", "unexpected token in expression: EqEq"},
};

// Several rows show limits of the grammar. The operand of a prefix minus cannot start with another
// minus, so "- -x" fails. "|| 1" fails because || arrives as one Or token, which opens a parameter
// list that is then still waiting for a name; the closure without parameters is written "| | 1". A
// return in a match arm takes a comma as the start of its value and fails there. Semicolons
// separate statements but not top-level items.
TEST(ParserErrors, Table) {
    // The whole message is compared, so rewording one in the parser means changing its rows here.
    // A source that parses after all fails too, since its tree text has no "error: " in front.
    for (const auto& c : kErrors) EXPECT_EQ(program_text(c.source), std::string("error: ") + c.expected) << c.source;
}

TEST(ParserErrors, MessagesQuoteTokensWithEscapes) {
    // The path may contain a quote, but the alias must be a name. The message prints the offending
    // String token in its debug form, with the inner quote escaped.
    EXPECT_EQ(program_text("use \"a\\\"b\" as \"c\\\"d\""), R"~(error: expected identifier, got String("c\"d"))~");
    EXPECT_EQ(program_text("bind v = asm(\"x\" \"y\")"), R"~(error: expected RParen, got String("y"))~");
    // The tab ends the word, so the message names just x, the first token after use, and not the
    // rest of the line.
    EXPECT_EQ(program_text("use x\ty"), R"(error: use: expected string path, got Ident("x"))");
    // A no-break space is not skipped as white space. It reaches the parser as an Error token, and
    // its escaped form makes it visible in the message.
    EXPECT_EQ(program_text("bind v = \xC2\xA0"), "error: unexpected token in expression: Error(\"\\u{a0}\")");
}

// ---------------------------------------------------------------- nesting

std::string repeat(const std::string& s, int n) {
    // n must not be negative: the cast would turn it into a huge size and reserve would throw.
    // With 0 the result is empty, which suits constructs that have no closing text.
    std::string out;
    out.reserve(s.size() * static_cast<std::size_t>(n));
    for (int i = 0; i < n; ++i) out += s;
    return out;
}

// Carries the "error: " prefix, so it can be compared directly with what program_text and
// expr_text return.
const char* const kTooDeep = "error: nesting too deep (more than 1000 levels)";

// Parentheses leave no node, so 900 pairs around 1 print as just Number(1.0). The chain of 900
// additions is the opposite case: flat in the source, but grouped to the left into a deep tree, so
// its text opens with one BinOp after another. Nested braces give one Do inside the other.
TEST(ParserNesting, ModerateDepthParses) {
    EXPECT_EQ(expr_text(repeat("(", 900) + "1" + repeat(")", 900)), "Number(1.0)");
    std::string chain = "1" + repeat(" + 1", 900);
    EXPECT_EQ(expr_text(chain).rfind("BinOp(Add, BinOp(Add, ", 0), 0u);
    EXPECT_NE(block_text(repeat("{", 400) + repeat("}", 400)).rfind("[Expr(Do([Expr(Do(", 0), std::string::npos);
}

// Most of these sources never close what they open. The depth error therefore has to be raised on
// the way in; a parser that went on to the end of the text would report a missing bracket at Eof
// instead. The cases reach the limit through expressions, blocks, modules and patterns, and all
// must end in the same message.
TEST(ParserNesting, ExcessiveDepthFailsCleanly) {
    const std::string cases[] = {
        "bind v = " + repeat("(", 3000) + "1" + repeat(")", 3000),
        "bind v = " + repeat("[", 3000),
        "bind v = " + repeat("-(", 3000),
        "bind v = " + repeat("f(", 3000),
        "bind v = " + repeat("x[", 3000),
        "bind v = " + repeat("x.m(", 3000),
        "bind v = " + repeat("if a { ", 3000),
        "bind v = " + repeat("| | ", 3000) + "1",
        "bind v = " + repeat("async ", 3000) + "1",
        "fn f() { " + repeat("{", 3000),
        repeat("mod m { ", 3000),
        "bind v = match x { " + repeat("Some(", 3000),
        "bind v = match x { " + repeat("ok(", 3000),
    };
    // The sources are thousands of characters long, so a failure shows only the first 40, enough
    // to tell the cases apart.
    for (const auto& src : cases) EXPECT_EQ(program_text(src), kTooDeep) << src.substr(0, 40);
}

// Pins the limit exactly for each construct by testing the largest count that fits and the next
// one. If a construct starts to cost more levels, the first check fails; if it costs fewer, the
// second does.
TEST(ParserNesting, EveryConstructNestsUpToTheLimit) {
    struct Nest {
        const char* open;
        const char* close;
        // Two for "-(" because the minus and the parenthesis each take a level. In "a || b * -("
        // the operators || and * add nothing, so it costs 2 as well.
        int levels_each;  // nesting levels one repetition costs
    };
    const Nest nests[] = {
        {"(", ")", 1},
        {"{", "}", 1},
        {"do {", "}", 1},
        {"if a {", "}", 1},
        {"if a {} else {", "}", 1},
        {"while a {", "}", 1},
        {"for x in y {", "}", 1},
        {"match x { _ => ", "}", 1},
        {"| | ", "", 1},
        {"[", "]", 1},
        {"f(", ")", 1},
        {"x[", "]", 1},
        {"return ", "", 1},
        {"async ", "", 1},
        {"-(", ")", 2},
        {"x.m(", ")", 1},
        {"a || (", ")", 1},
        {"a || b * -(", ")", 2},
    };
    for (const auto& n : nests) {
        // One of the 1000 levels goes to the expression beside the repetitions, which leaves 999.
        // At 1 level each, 999 fit and 1000 do not. At 2 levels each, 499 fit (998 + 1 = 999) and
        // 500 do not (1000 + 1 = 1001).
        int fits = 999 / n.levels_each;
        std::string ok = repeat(n.open, fits) + "1" + repeat(n.close, fits);
        std::string got = expr_text(ok);
        EXPECT_EQ(got.rfind("error", 0), std::string::npos) << n.open << ": " << got.substr(0, 80);
        int too_many = fits + 1;
        EXPECT_EQ(expr_text(repeat(n.open, too_many) + "1" + repeat(n.close, too_many)), kTooDeep) << n.open;
    }
}

// A chain read in a loop is flat in the source: its length is bounded on its
// own, far beyond the nesting limit.
const char* const kTooLong = "error: expression chain too long (more than 2000 links)";

// Each added link is read in a loop, so 2000 links pass although the nesting limit is 1000. The
// resulting tree is still deep, since each link wraps all that came before it, and this is why
// chains need a bound of their own.
TEST(ParserNesting, LongChainsAreNotNesting) {
    const struct {
        const char* first;
        const char* link;
    } chains[] = {
        {"1", " + 1"}, {"a", " || a"}, {"f", "()"}, {"x", ".y"}, {"x", ".m(1)"}, {"x", "[0]"}, {"x", "..x"},
    };
    for (const auto& c : chains) {
        for (int n : {1000, 2000}) {
            std::string got = expr_text(c.first + repeat(c.link, n));
            EXPECT_EQ(got.rfind("error", 0), std::string::npos) << c.link << " x" << n << ": " << got.substr(0, 80);
        }
        // One link past the bound must fail, and with the chain message, not the nesting one.
        EXPECT_EQ(expr_text(c.first + repeat(c.link, 2001)), kTooLong) << c.link;
        // A chain far beyond the bound gives the same message as one just past it.
        EXPECT_EQ(program_text(std::string("bind v = ") + c.first + repeat(c.link, 30000)), kTooLong) << c.link;
    }
    // Chains inside nesting: each level's chain counts toward the same bound.
    EXPECT_EQ(expr_text(repeat("(1" + repeat(" + 1", 100) + " + ", 19) + "1" + repeat(")", 19)).rfind("error", 0),
              std::string::npos);
    // Each level holds 100 links plus the one that leads to the next parenthesis, so 101. Nineteen
    // levels make 1919 links and pass above; twenty make 2020 and fail, although no single chain
    // comes near 2000 and the nesting is only 20 deep.
    EXPECT_EQ(expr_text(repeat("(1" + repeat(" + 1", 100) + " + ", 20) + "1" + repeat(")", 20)), kTooLong);
}

// The parentheses use up nesting but leave no nodes, so what remains is a tree of 300 additions,
// each inside the next. Copying, printing and freeing it must all cope with that depth.
TEST(ParserNesting, DeepestAcceptedTreeCanBeCopiedPrintedAndFreed) {
    // Mixed nesting close to the limit: all later stages walk such trees.
    std::string src = repeat("(", 300) + "1" + repeat(" + 1", 300) + repeat(")", 300);
    ParseResult r = tokenize_and_parse("bind v = " + src);
    // The error is read only if the check fails, which is exactly when there is one.
    ASSERT_TRUE(r.ok()) << *r.error;
    Program copy = r.items;
    // Lets go of the parsed items before the copy is printed, so the copy has to stand on its own.
    r = ParseResult{};
    std::string text = debug_text(std::get<BindItem>(copy[0].node).value);
    // The length is worked out instead of spelling out the text: 300 openings of 11 characters,
    // 300 endings of 14 and the innermost number with 11 make 7511. A lost or doubled level would
    // change the sum.
    EXPECT_EQ(text.size(), std::string("BinOp(Add, ").size() * 300 + std::string(", Number(1.0))").size() * 300 +
                               std::string("Number(1.0)").size());
}

// ---------------------------------------------------------------- entry points

// tokenize_and_parse reads tokens as the lexer makes them; parse_program
// reads a finished list. Both must agree on every tree and every error.
TEST(ParserEntry, StreamingAndTokenListAgree) {
    // Starts with one ordinary program and then reuses the tables, so a row added to any of those
    // listed below is also checked for agreement between the two entry points.
    std::vector<std::string> sources = {"fn main() { bind s = \"some text\"; print(s.len()) }"};
    for (const auto& c : kPrograms) sources.emplace_back(c.source);
    for (const auto& c : kTypeItemEnds) sources.emplace_back(c.source);
    for (const auto& c : kPayloadCounts) sources.emplace_back(c.source);
    for (const auto& c : kErrors) sources.emplace_back(c.source);
    // Expression and block rows are fragments and get the same wrapping as in expr_text and
    // block_text. The tables above them hold whole programs and go in unchanged.
    for (const auto& c : kExpressions) sources.push_back(std::string("bind v = ") + c.source);
    for (const auto& c : kBlocks) sources.push_back(std::string("fn f() { ") + c.source + " }");
    for (const auto& src : sources) {
        ParseResult a = tokenize_and_parse(src);
        ParseResult b = parse_program(tokenize(src));
        // Has to stop the test on a mismatch: the branches below assume that both parses ended
        // alike, and reading the error of a successful one would read an empty optional.
        ASSERT_EQ(a.ok(), b.ok()) << src;
        if (a.ok()) {
            EXPECT_EQ(items_text(a.items), items_text(b.items)) << src;
        } else {
            // The exact text must match, so both ways have to stop at the same token. That
            // includes the end of input, which the messages name as Eof whether the tokens come
            // one by one or as a list.
            EXPECT_EQ(*a.error, *b.error) << src;
        }
    }
}

// Two complete items come before the error, so the parser already has results when it fails at the
// bracket. They must not be handed out: a caller gets either the whole program or just the error.
TEST(ParserEntry, AFailedParseKeepsNoItems) {
    ParseResult r = tokenize_and_parse("bind a = 1 fn f() {} bind b = ]");
    ASSERT_FALSE(r.ok());
    EXPECT_TRUE(r.items.empty());
    EXPECT_EQ(*r.error, "unexpected token in expression: RBracket");
}

}  // namespace
}  // namespace tovu::lang
