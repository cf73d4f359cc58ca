// What compiled code calls at run time. The JIT area does not know the
// interpreter: the side that owns it (the bridge in src/app) fills this
// table with the addresses of plain functions that take and return value
// words. Argument words are borrowed; returned words are new and owned by
// the caller. A helper whose operation fails records the runtime error and
// calls jit_raise() (jit/frames.h), so compiled code never sees a failure.
#pragma once

#include <cstdint>
#include <string_view>

#include "jit/word.h"

namespace tovu::jit {

// Where compiled code finds a list record's items, so that it reads and
// changes numbers, booleans and unit in a list itself and calls a helper
// only for anything else. The runtime side fills it after checking it
// against values of its own; `known` false leaves every list access to
// the helpers.
struct JitListLayout {
    bool known = false;
    // In the record a list word points to: the value's kind (a byte), the
    // list object's address, whether the record is a constant (a byte) and
    // how many words hold it (32 bits).
    std::int32_t kind_at = 0, object_at = 0, constant_at = 0, holders_at = 0;
    // In the list object: how many values share it (32 bits), the
    // addresses of its first item, past its last and past its room.
    std::int32_t owners_at = 0, begin_at = 0, end_at = 0, room_at = 0;
    // An item: its size (2^item_shift times an odd factor whose inverse
    // modulo 2^64 is item_inverse), its kind byte at 0 and the 8 bytes of a
    // number or boolean at bits_at (a boolean: its first byte, 0 or 1);
    // writing the kind as a whole word clears what a value keeps beside it.
    std::uint32_t item_size = 0;
    std::uint8_t item_shift = 0;
    std::uint64_t item_inverse = 0;
    std::int32_t bits_at = 0;
    std::uint8_t list_kind = 0, number_kind = 0, bool_kind = 0, unit_kind = 0;
};

// Where compiled code reads a variant in its record (a word of tag 10
// whose record's kind byte, at JitListLayout::kind_at, is variant_kind):
// the variant's address at JitListLayout::object_at of the record, in it
// its name's characters' address and count at name_at and name_at + 8 (a
// name of up to short_name bytes lies in 16 readable bytes there), and
// its payload's first item and past its last at payload_at and
// payload_at + 8, items as a list's. `known` false: match arms call their
// helpers.
struct JitVariantLayout {
    bool known = false;
    std::uint8_t variant_kind = 0;
    std::int32_t name_at = 0, payload_at = 0;
    std::uint32_t short_name = 0;
    // A form's record (kind struct_kind, the form's address where a
    // variant's is): the address of its names at form_names_at (below 2^47),
    // its values (as list items, value_size bytes each) from form_values_at
    // on; in the names, their first and past their last field name at
    // names_list_at and names_list_at + 8, each name_size bytes (a power of
    // two), a name's characters as a variant's name.
    // A text's record (kind text_kind): its characters' address and count
    // at JitListLayout::object_at and object_at + 8 of the record, as a
    // variant's name (up to short_name bytes in 16 readable bytes).
    bool texts_known = false;
    std::uint8_t text_kind = 0;
    // Where a text's value keeps whether every byte is ASCII (a byte at
    // text_ascii_at from the record's kind byte, text_ascii_yes when every
    // one is, anything else when that is not known to be so): a character
    // is then a byte. Negative: not known.
    std::int32_t text_ascii_at = -1;
    std::uint8_t text_ascii_yes = 0;
    // That byte while nobody has looked at the text's bytes yet
    // (JitRuntime::text_bytes finds them out).
    std::uint8_t text_ascii_unknown = 0;
    bool forms_known = false;
    std::uint8_t struct_kind = 0;
    std::int32_t form_names_at = 0, form_values_at = 0, names_list_at = 0, name_size = 0, value_size = 0;
};

// The built-ins whose common case compiled code does itself while the
// name called still means the built-in: `xs = list_set(xs, i, v)` and
// `xs = list_push(xs, v)` on a list only that local holds, `len(xs)` of a
// list, `sqrt(x)`, `abs(x)`, `floor(x)` and `ceil(x)` of a number,
// `hash_int(t, m)` of a text and a whole number from 1 up.
enum class InlineBuiltin : std::uint8_t {
    None, ListSet, ListPush, Len, Sqrt, Abs, Floor, Ceil, Trunc, HashInt, StrFind, Min, Max, Clamp, ListGet, TextChar
};

struct JitRuntime {
    // Operator `op` (MirBinOp code 0-12) on two values.
    JitWord (*binop)(JitWord a, JitWord b, std::uint64_t op) = nullptr;
    // `a + b`, where with bit kJoinGivesLeft of `given` the caller gives up
    // its word `a`: a text no other word holds may take `b`'s characters
    // at its end and its own word come back, which the caller then keeps
    // instead of releasing it. With kJoinGivesRight, the same of `b`,
    // which may take `a`'s characters at its start (`"M" + pad(i, 4)`).
    // Unset: additions take binop.
    static constexpr std::uint64_t kJoinGivesLeft = 1, kJoinGivesRight = 2;
    JitWord (*text_join)(JitWord a, JitWord b, std::uint64_t given) = nullptr;
    // 1 when the value counts as true, else 0.
    std::uint64_t (*truthy)(JitWord a) = nullptr;
    // A call by name (a program function not compiled, a built-in, a method
    // "q.m", or one of the runtime's own "__tovu_" entry points).
    JitWord (*call_named)(const char* name, std::uint64_t len, const JitWord* args, std::uint64_t n) = nullptr;
    // The same, where the argument words whose bits `taken` sets are about
    // to be released by the caller: their values may be moved to the callee
    // instead of copied (the words are released all the same), or the value
    // changed where it is and its own word returned, which the caller then
    // keeps instead of releasing it.
    JitWord (*call_named_taking)(const char* name, std::uint64_t len, const JitWord* args, std::uint64_t n,
                                 std::uint64_t taken) = nullptr;
    // A top-level binding read by name (what call_named of
    // "__tovu_global_read" gives for the one argument `name_word`, the
    // name's text). When the value stays the same while the names do, its
    // word (a plain word or a constant record) goes into cell[1] and the
    // names epoch it holds for into cell[0], which compiled code then reads
    // instead of calling. Unset: such reads take call_named.
    JitWord (*global_read)(std::uint64_t* cell, const char* name, std::uint64_t len, JitWord name_word) = nullptr;
    // A `match` arm's pattern test or part read (mir::kPatternTest and
    // mir::kPatternPart with their four argument words): what call_named of
    // that name gives, without finding a call site first.
    // `__tovu_filled_list(count, value)` (mir::kFilledList) of a count that
    // is a plain whole number: the list of that many copies of the value;
    // 0 (no list's word) for any other count, which call_named then takes.
    JitWord (*filled_list)(JitWord count, JitWord value) = nullptr;
    JitWord (*pattern_test)(const JitWord* args, std::uint64_t n) = nullptr;
    JitWord (*pattern_part)(const JitWord* args, std::uint64_t n) = nullptr;
    // A call through a value; `name` is the local the value came from (empty
    // for a computed callee) and decides when the value is not a function.
    JitWord (*call_value)(JitWord callee, const char* name, std::uint64_t len, const JitWord* args,
                          std::uint64_t n) = nullptr;
    // The same with the arguments of `given` (bit i: argument i) handed
    // over: the caller's own words, which the call keeps or releases.
    JitWord (*call_value_given)(JitWord callee, const char* name, std::uint64_t len, const JitWord* args,
                                std::uint64_t n, std::uint64_t given) = nullptr;
    // A closure value of the closure function `symbol` over borrowed
    // captured words; `entry` and `params` go to its JitClosure (null and
    // kNoClosureEntry when its function is not compiled).
    // `borrows` goes to JitClosure::borrows.
    JitWord (*make_closure)(const char* symbol, std::uint64_t len, void* const* entry, std::uint64_t params,
                            std::uint64_t borrows, const JitWord* captures, std::uint64_t n) = nullptr;
    // A name used as a value (function, constant, constructor...).
    JitWord (*resolve)(const char* name, std::uint64_t len) = nullptr;
    // The same for the name of a program function that has a compiled copy
    // in a closure's shape (`entry` its slot, taking `params` words): a
    // closure word calls that copy. Unset: resolve.
    JitWord (*resolve_function)(const char* name, std::uint64_t len, void* const* entry, std::uint64_t params,
                                std::uint64_t borrows) = nullptr;
    JitWord (*index_get)(JitWord base, JitWord index) = nullptr;
    // `grid[row][at]`, the two item reads one after the other, as
    // index_get reads each (and fails: the row read first); a row that is
    // a text (a chart kept as text rows) gives its character's constant
    // text read where the row lies, with no record made for the row.
    // Unset: the two reads by index_get.
    JitWord (*grid_item)(JitWord grid, JitWord row, JitWord at) = nullptr;
    // The same, where the caller never reads that item through `base`
    // again: a list only `base` holds may give up the item itself (its
    // place left holding unit) instead of a copy. Unset: index_get.
    JitWord (*index_take)(JitWord base, JitWord index) = nullptr;
    // The word of a copy of the value at `item` (a list item or a payload
    // value where the layouts place them) that is no plain value. Unset:
    // the read takes index_get or the pattern helper.
    JitWord (*item_copy)(const void* item) = nullptr;
    // Finds out whether every byte of the text value at `text` (where the
    // layouts place a list item's value) is ASCII and keeps that in the
    // value, where it lies: its views and copies then read it by byte.
    // Unset: such texts are read by the runtime.
    void (*text_bytes)(const void* text) = nullptr;
    JitWord (*list_new)(const JitWord* elems, std::uint64_t n) = nullptr;
    // A list of `n` items, each unit, that only the returned word holds
    // (its record's one holder, its list object's one owner): compiled
    // code fills the items where JitListLayout places them. Unset (or the
    // layout unknown): list literals take list_new.
    JitWord (*list_room)(std::uint64_t n) = nullptr;
    // Stores a copy of the value of `w` (a borrowed word) into `item`, an
    // item of such a list still holding unit.
    void (*item_put)(void* item, JitWord w) = nullptr;
    // Stores the value of `w` into `item`, an item of a list only the
    // caller's local holds: over the value the item holds (kItemLive), or
    // into the room past the list's last item, which the caller then counts
    // in (its bytes are no value yet). A word the caller gives up
    // (kItemGiven) is released here, its value moved when no other word
    // holds it; any other is copied. Unset: such stores call the built-in.
    void (*item_give)(void* item, JitWord w, std::uint64_t how) = nullptr;
    static constexpr std::uint64_t kItemGiven = 1, kItemLive = 2;
    // The form of `form` (a word the caller owns) lets go of its field
    // named by the `len` bytes at `name`, leaving it unit, when that word
    // is the form's one holder, the field holds the very list `list` holds
    // and the form has every field named in `keeps` (a jit::FieldKeeps,
    // jit/field_keeps.h: the fields read after): `list`'s word is then the list's
    // one holder for list_set or list_push to change in place. Anything
    // else is left as it is. Unset: the form keeps its field.
    void (*field_let_go)(JitWord form, const char* name, std::uint64_t len, const void* keeps, JitWord list) = nullptr;
    // As field_let_go, for the form at `index` of the list of `list` (a
    // word the caller owns): where that word is the list's one holder, the
    // index a whole number within it and the list the form's one holder,
    // the form lets go of the field named by the `len` bytes at `name` when
    // it holds the very list `field_list` holds and has every field of
    // `keeps`. The caller writes that place again before it reads the list.
    // Unset: the form keeps its field.
    void (*item_field_let_go)(JitWord list, JitWord index, const char* name, std::uint64_t len, const void* keeps,
                              JitWord field_list) = nullptr;
    // The read of the field whose value lies at `value`, of the form of
    // `form` (a word the caller holds): a record of its own holding a copy,
    // which the form then lets go of as field_let_go lets go (the copy is
    // the list's one holder), where `form` is its one holder. Unset: the
    // read copies as any other.
    JitWord (*field_take)(JitWord form, const char* name, std::uint64_t len, const void* keeps,
                          const void* value) = nullptr;
    // A form's constructor called by name (as call_named_taking calls it)
    // where the caller gives up `old`, a word it reads no more: when `old`
    // is a record of that very form (its name and fields as the
    // constructor gives them) that nothing else holds, the new field values
    // are put in its place and its word is the answer; else the call is
    // made and `old` released after it. Either way the caller's word for
    // `old` is gone. Unset: constructors take call_named_taking.
    JitWord (*form_over)(const char* name, std::uint64_t len, const JitWord* args, std::uint64_t n,
                         std::uint64_t taken, JitWord old) = nullptr;
    // One more holder of a record word (the word itself is returned, as
    // is any other word).
    JitWord (*retain)(JitWord w) = nullptr;
    // Releases a record word's record; any other word is ignored.
    void (*release)(JitWord w) = nullptr;
    // The word of a number that has none of its own (a boxed number).
    JitWord (*box_number)(double d) = nullptr;
    // The number a word holds (a boxed number, or a number word).
    double (*unbox_number)(JitWord w) = nullptr;
    // The call-depth limit was passed: raises the runtime error.
    void (*depth_exceeded)() = nullptr;
    // `str_find(text, needle)` of two text words, as the built-in answers
    // it; NaN when either is no text. Unset: such calls go by name.
    double (*str_find)(JitWord text, JitWord needle) = nullptr;
    // `substr(text, start, 1)` of a text word and a number, as the
    // built-in answers, when that is one character of an all-ASCII text:
    // the character's constant text. 0 for anything else (no text, another
    // text, a start at or past the end), which the call by name answers.
    JitWord (*text_char)(JitWord text, double start) = nullptr;
    // The text built-in `code` (a code text_builtin gave) of the first `n`
    // of three words (the rest 0), as the built-in answers it: a word the
    // caller owns, or 0 when an argument is no text or the built-in takes
    // no such count, which the call by name answers.
    JitWord (*text_call)(std::uint64_t code, std::uint64_t n, JitWord a, JitWord b, JitWord c) = nullptr;
    // `v.tag` of a variant: the constant text of its name, kept for the
    // run; 0 for anything else (the call by name then reads the member,
    // with its error). Unset: every `.tag` is a call by name.
    JitWord (*variant_tag)(JitWord value) = nullptr;
    // `min(x, y)` (`max` with `max` set) of two numbers, as the built-in
    // works it out. Unset: such calls go by name.
    double (*min_max)(double x, double y, std::uint64_t max) = nullptr;

    // At compile time: which built-in a call by name would call, with the
    // guard of that name; compiled code takes its own way only while the
    // guard holds the word `*live_epoch` points to (the names epoch of the
    // interpreter behind the code), which the runtime writes there when it
    // finds the name meaning the built-in with nothing on the call's way.
    // Unset: every such call goes to the runtime.
    InlineBuiltin (*inline_builtin)(std::string_view name, const std::uint64_t** guard) = nullptr;
    // At compile time: the code of `name` for text_call when it means a
    // text built-in text_call answers (0 for any other name), with its
    // guard, as inline_builtin gives it.
    std::uint64_t (*text_builtin)(std::string_view name, const std::uint64_t** guard) = nullptr;
    // At compile time: the guard of `name` as a form's or variant's
    // constructor, which holds `*live_epoch` while the name means one (the
    // runtime writes it at each such call): such a call runs no program
    // code. Unset: a call by name may run anything.
    const std::uint64_t* (*constructor_guard)(std::string_view name) = nullptr;
    const std::uint64_t* const* live_epoch = nullptr;
    JitListLayout list_layout;
    JitVariantLayout variant_layout;

    // At compile time: words for constants that live as long as the program
    // (release and retain leave them alone).
    JitWord (*constant_text)(std::string_view text) = nullptr;
    JitWord (*constant_number)(double d) = nullptr;
    // At compile time: a list of the values of these constant words that
    // lives as long as the program. Unset: list literals are made anew.
    JitWord (*constant_list)(const JitWord* items, std::size_t n) = nullptr;
    // Per character of 7 bits, the constant text an item read of a text
    // gives (0 until the runtime made it). Unset: the runtime reads items.
    const JitWord* ascii_texts = nullptr;
};

}  // namespace tovu::jit
