// The borrow checker on small functions: each row is a function and the
// messages it must give, in order.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "borrowck/checker.h"

namespace {

using namespace tovu::mir;
using tovu::borrowck::borrow_check;

// Serves statements that need just a kind and one local; borrow() builds on it.
MirStatement marker(MirStatementKind k, LocalId l) {
    MirStatement s;
    s.kind = k;
    s.local = l;
    return s;
}
// The borrowed local goes in the statement's local field and the reference is stored in dest, so
// borrow(3, 2) reads as _3 = &_2.
MirStatement borrow(LocalId d, LocalId r, bool mut = false) {
    MirStatement s = marker(mut ? MirStatementKind::BorrowMut : MirStatementKind::Borrow, r);
    s.dest = d;
    return s;
}
// Operands are in the order list, index, value: this stands for base[0] = 1.
MirStatement index_set(LocalId base) {
    MirStatement s;
    s.kind = MirStatementKind::IndexSet;
    s.operands = {MirOperand::copy(base), MirOperand::number(0), MirOperand::number(1)};
    return s;
}
MirStatement use(LocalId d, MirOperand o) { return MirStatement::use(d, std::move(o)); }
// A copy leaves its source usable, whereas mv() marks the source as moved unless its type is a
// number kind.
MirOperand c(LocalId l) { return MirOperand::copy(l); }
MirOperand mv(LocalId l) { return MirOperand::move(l); }

// Parameters: 1. Declared locals 2.. as given (name, mutable, type).
struct Decl {
    // Null leaves the local unnamed, and messages then show its number, as in `_2`.
    const char* name;
    bool mutable_ = true;
    // With the default Unknown type a move counts as a real move; the number row sets Int to get
    // the opposite.
    MirType::Code ty = MirType::Unknown;
};

// The parameter takes number 1, so the first Decl becomes local 2, the second local 3 and so on.
// The rows use these numbers directly, so inserting a Decl shifts every later one.
MirFunction fn(std::vector<Decl> decls, std::vector<MirBlock> blocks) {
    MirFunction f("f", 1);
    for (const auto& d : decls) {
        MirLocalDecl ld;
        if (d.name) ld.name = d.name;
        ld.mutable_ = d.mutable_;
        ld.ty.code = d.ty;
        f.add_local(ld);
    }
    f.blocks = std::move(blocks);
    return f;
}

// Blocks are known by their position in the vector given to fn(), and branch and go_to targets are
// those positions. The default return terminator suits the rows with a single block.
MirBlock blk(std::vector<MirStatement> st, MirTerminator t = MirTerminator::ret()) {
    MirBlock b;
    b.statements = std::move(st);
    b.terminator = std::move(t);
    return b;
}

// The function is built by a callback when the test runs, and messages must match exactly,
// including their order and any repeats.
struct Row {
    const char* name;
    std::function<MirFunction()> make;
    std::vector<std::string> messages;
};

// Many rows end with use(0, c(r)), which reads reference r into local 0. That late read keeps the
// borrow alive across the statement under test; without it the reference would be dead and no
// conflict would be reported.
const std::vector<Row> kRows = {
    {"no blocks", [] { return fn({}, {}); }, {}},
    {"uninitialised named read", [] { return fn({{"x"}, {nullptr}}, {blk({use(3, c(2))})}); },
     {"use of possibly uninitialized variable `x`"}},
    {"unnamed and parameter reads are quiet", [] { return fn({{nullptr}, {nullptr}}, {blk({use(3, c(2)), use(3, c(1))})}); },
     {}},
    {"moved then read", [] { return fn({{"s"}, {nullptr}}, {blk({use(2, c(1)), use(3, mv(2)), use(3, c(2))})}); },
     {"use of moved variable `s`"}},
    {"moving a number kind marks nothing",
     [] { return fn({{"n", true, MirType::Int}, {nullptr}}, {blk({use(2, c(1)), use(3, mv(2)), use(3, c(2))})}); }, {}},
    {"initialised on one branch only counts as initialised after the join",
     [] {
         // Block 2 is reached from block 0, where x is unset, and from block 1, where it is set.
         // The join takes the initialised state, so the read gives no message.
         return fn({{"x"}, {nullptr}},
                   {blk({}, MirTerminator::branch(c(1), 1, 2)), blk({use(2, c(1))}, MirTerminator::go_to(2)),
                    blk({use(3, c(2))})});
     },
     {}},
    {"initialised on both branches", [] {
         // Both arms set x before meeting in block 3, so the two incoming states agree.
         return fn({{"x"}, {nullptr}},
                   {blk({}, MirTerminator::branch(c(1), 1, 2)), blk({use(2, c(1))}, MirTerminator::go_to(3)),
                    blk({use(2, c(1))}, MirTerminator::go_to(3)), blk({use(3, c(2))})});
     },
     {}},
    {"moved on one branch", [] {
         // Block 2 sees x initialised from block 0 and moved from block 1. Unlike the
         // uninitialised case above, the worse state wins here: moved on one path is enough for a
         // message.
         return fn({{"x"}, {nullptr}},
                   {blk({use(2, c(1))}, MirTerminator::branch(c(1), 1, 2)), blk({use(3, mv(2))}, MirTerminator::go_to(2)),
                    blk({use(3, c(2))})});
     },
     {"use of moved variable `x`"}},
    {"reassign while borrowed, then released", [] {
         // _3 = &x; x = 1 (reference still read below); read _3; x = 2 (reference dead)
         return fn({{"x"}, {"r"}, {nullptr}},
                   {blk({use(2, c(1)), borrow(3, 2), use(2, c(1)), use(4, c(3)), use(2, c(1))})});
     },
     {"cannot reassign variable while it is borrowed `x`"}},
    {"conflicting borrows", [] {
         // The second shared borrow passes. _5 = &mut x then clashes with the live _3 and _4, and
         // _6 = &x clashes with the live _5, giving one message each.
         return fn({{"x"}, {"a"}, {"b"}, {"m"}, {"d"}},
                   {blk({use(2, c(1)), borrow(3, 2), borrow(4, 2), borrow(5, 2, true), borrow(6, 2),
                         use(0, c(3)), use(0, c(4)), use(0, c(5)), use(0, c(6))})});
     },
     {"cannot borrow `x` as mutable because it is already borrowed",
      "cannot borrow `x` as immutable because it is also borrowed as mutable"}},
    {"mutable borrow of an immutable local, never of a parameter", [] {
         // x is declared immutable, so _3 = &mut x is reported, while _4 = &mut _1 borrows the
         // parameter and passes.
         return fn({{"x", false}, {"m"}, {"p"}},
                   {blk({use(2, c(1)), borrow(3, 2, true), borrow(4, 1, true), use(0, c(3)), use(0, c(4))})});
     },
     {"cannot mutably borrow immutable variable `x`"}},
    {"borrow of an uninitialised local", [] { return fn({{"x"}, {"r"}}, {blk({borrow(3, 2), use(0, c(3))})}); },
     {"cannot borrow uninitialized or moved variable `x`"}},
    {"store into a borrowed list", [] {
         // Writing an element counts as mutating the whole list, so the shared borrow held by r
         // blocks it.
         return fn({{"xs"}, {"r"}}, {blk({use(2, c(1)), borrow(3, 2), index_set(2), use(0, c(3))})});
     },
     {"cannot mutate `xs` because it is borrowed"}},
    {"drop of a borrowed local", [] {
         // The first drop comes while r is still to be read and is reported. The two later ones
         // follow the last read of r, so the borrow has ended, and dropping x a second time adds
         // no message.
         return fn({{"x"}, {"r"}},
                   {blk({use(2, c(1)), borrow(3, 2), marker(MirStatementKind::Drop, 2), use(0, c(3)),
                         marker(MirStatementKind::Drop, 2), marker(MirStatementKind::Drop, 2)})});
     },
     {"cannot move or drop variable while it is borrowed `x` (lifetime error)"}},
    {"storage markers on a borrowed local change nothing", [] {
         // StorageDead on x neither ends the borrow with an error nor makes the next read of x
         // count as uninitialised.
         return fn({{"x"}, {"r"}},
                   {blk({use(2, c(1)), borrow(3, 2), marker(MirStatementKind::StorageDead, 2), use(0, c(2)),
                         use(0, c(3))})});
     },
     {}},
    {"unnamed local shows its number", [] { return fn({{nullptr}}, {blk({use(2, c(1)), use(0, mv(2)), use(0, c(2))})}); },
     {"use of moved variable `_2`"}},
    {"a block processed again reports again", [] {
         // bb1 is processed twice (its entry changes once the loop comes
         // back with x borrowed), and reads y each time.
         return fn({{"x"}, {"r"}, {"y"}},
                   {blk({use(2, c(1))}, MirTerminator::go_to(1)),
                    blk({borrow(3, 2), use(0, c(3)), use(0, c(4))}, MirTerminator::branch(c(1), 1, 2)), blk({})});
     },
     {"use of possibly uninitialized variable `y`", "use of possibly uninitialized variable `y`"}},
    {"borrows are counted and a dead reference gives up one unit", [] {
         // a = &x; b = &x; then with a dead and b live x stays borrowed (b
         // holds it); once both are dead the count drains and x is free.
         return fn({{"x"}, {"a"}, {"b"}},
                   {blk({use(2, c(1)), borrow(3, 2), borrow(4, 2), use(0, c(3)), use(2, c(1)), use(0, c(4)),
                         use(0, c(1)), use(2, c(1))})});
     },
     {"cannot reassign variable while it is borrowed `x`"}},
    {"a copy of a reference refers to the same local", [] {
         // r = &x; q = r; r is dead but q keeps x borrowed.
         return fn({{"x"}, {"r"}, {"q"}},
                   {blk({use(2, c(1)), borrow(3, 2), use(4, c(3)), use(2, c(1)), use(0, c(4))})});
     },
     {"cannot reassign variable while it is borrowed `x`"}},
    {"a loop borrowing on every pass while a reference stays live ends", [] {
         // r = &x stays live round the loop while s = &x is taken afresh
         // on every pass: the count rises each time until it stops rising.
         return fn({{"x"}, {"r"}, {"s"}},
                   {blk({use(2, c(1)), borrow(3, 2)}, MirTerminator::go_to(1)),
                    blk({borrow(4, 2), use(0, c(4)), use(0, c(3))}, MirTerminator::branch(c(1), 1, 2)),
                    blk({use(0, c(3))})});
     },
     {}},
    {"jump to a missing block is an error, not a crash",
     [] { return fn({}, {blk({}, MirTerminator::go_to(9))}); },
     {"internal error: block 0 jumps to missing block 9"}},
};

TEST(BorrowChecker, Table) {
    // The row name is printed on failure, since all rows share this one assertion.
    for (const auto& r : kRows) EXPECT_EQ(borrow_check(r.make()), r.messages) << r.name;
}

}  // namespace
