#include "app/jit_bridge.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <exception>
#include <limits>
#include <memory>
#include <mutex>
#include <new>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "app/closure_values.h"
#include "codec/hex.h"
#include "builtins/core/item_arith.h"
#include "builtins/core/item_gather.h"
#include "builtins/core/part_test.h"
#include "app/jit_inline.h"
#include "app/mir_calls.h"
#include "app/named_call_sites.h"
#include "app/variant_names.h"
#include "app/number_builtins.h"
#include "app/text_calls.h"
#include "builtins/core/format_text.h"
#include "builtins/core/text_ops.h"
#include "builtins/daw/daw_store.h"
#include "jit/engine.h"
#include "jit/field_keeps.h"
#include "jit/frames.h"
#include "jit/number_bodies.h"
#include "jit/runtime.h"
#include "lang/utf8.h"
#include "mir/lower.h"
#include "platform/environment.h"
#include "platform/number_cast.h"
#include "runtime/arg_list.h"
#include "runtime/args.h"
#include "runtime/builtin_fns.h"
#include "runtime/builtin_table.h"
#include "runtime/text_piece.h"
#include "runtime/call_wrapper.h"
#include "runtime/collect.h"
#include "runtime/dispatch.h"
#include "runtime/display.h"
#include "runtime/eval.h"
#include "runtime/field_take.h"
#include "runtime/fn_recycle.h"
#include "runtime/interpreter.h"
#include "runtime/list_growth.h"
#include "runtime/short_hex.h"
#include "runtime/loader.h"
#include "runtime/min_max.h"
#include "runtime/ops.h"
#include "runtime/profiler.h"
#include "runtime/scope.h"
#include "runtime/stack_guard.h"
#include "runtime/text_util.h"
#include "runtime/value.h"

namespace tovu::app {

using jit::JitWord;
using jit::WordTag;
using runtime::Flow;
using runtime::Value;

namespace {

// The record a tagged word points to. Constants live as long as the
// program and are never released. A record is shared by the words that
// hold it (a value never changes while another word sees it, so a copy
// of a word counts one more holder); only its one holder's call may move
// its value out or change it in place. Every live record is on one list, so the
// records that compiled code still held when the run ended (a runtime error
// leaves its frames behind) are freed with the run.
struct Record {
    Value v;
    bool constant = false;
    std::uint32_t holders = 1;
    Record* prev = nullptr;
    Record* next = nullptr;
};
Record* g_records = nullptr;
constexpr std::uint32_t kStuckHolders = UINT32_MAX;
// Released records kept for the next ones (their values already dropped),
// chained through `next`: most built-in calls make one and drop another.
Record* g_spare_records = nullptr;
std::size_t g_spare_count = 0;
constexpr std::size_t kSpareRecords = 256;

// A record of `v`, moved in or (a value read where it lies) copied
// straight into its place, with no value in between.
template <class V>
Record* new_record(V&& v, bool constant) {
    Record* r = g_spare_records;
    if (r) {
        g_spare_records = r->next;
        --g_spare_count;
        // A spare record's value is unit (delete_record leaves it so): the
        // new one is built in its place, with no value moved in between.
        std::destroy_at(&r->v);
        std::construct_at(&r->v, std::forward<V>(v));
        r->constant = constant;
        r->holders = 1;
        r->prev = nullptr;
        r->next = g_records;
    } else {
        r = new Record{Value(std::forward<V>(v)), constant, 1, nullptr, g_records};
    }
    if (g_records) g_records->prev = r;
    g_records = r;
    return r;
}

// List objects of released records kept with their room for the next
// lists compiled code makes (a list literal per call is common), emptied;
// only rooms of up to kSpareListRoom items are kept. A list of records
// rebuilt item by item at every step (`out = list_push(out, book[i])`)
// most often holds a few dozen: its room, kept, is the next one's, which
// then grows without allocating.
std::vector<runtime::ListObj*> g_spare_lists;
constexpr std::size_t kSpareLists = 256;
constexpr std::size_t kSpareListRoom = 128;

void keep_spare_list(Value& v) {
    runtime::ListRef& l = v.as_list();
    runtime::ListObj* p = l.get();
    if (!p || p->strong != 1 || p->items.capacity() > kSpareListRoom || g_spare_lists.size() == kSpareLists) return;
    l.release();
    // The items' own values may reach other lists: dropped before the
    // object is offered again.
    p->items.clear();
    g_spare_lists.push_back(p);
}

// A list object only the caller owns, with room for `n` items.
runtime::ListObj* spare_list(std::size_t n) {
    runtime::ListObj* p = nullptr;
    if (!g_spare_lists.empty()) {
        p = g_spare_lists.back();
        g_spare_lists.pop_back();
    } else {
        p = new runtime::ListObj();
    }
    p->items.reserve(n);
    return p;
}

void delete_spare_lists() {
    for (runtime::ListObj* p : g_spare_lists) delete p;
    g_spare_lists.clear();
}

// Records of dropped values kept whole for the next values of their kind,
// chained through `next`.
struct KeptRecords {
    Record* head = nullptr;
    std::size_t count = 0;

    void push(Record* r) {
        r->next = head;
        head = r;
        ++count;
    }
    // The last kept record, or null when none is.
    Record* pop() {
        Record* r = head;
        if (r) {
            head = r->next;
            --count;
        }
        return r;
    }
    void delete_all() {
        while (Record* r = pop()) delete r;
    }
};

// A kept record live again, its caller's alone: first on the live list,
// so that a failure before its value is filled leaves it to be freed with
// the run.
void revive_record(Record* r) {
    r->constant = false;
    r->holders = 1;
    r->prev = nullptr;
    r->next = g_records;
    if (g_records) g_records->prev = r;
    g_records = r;
}

// Records of dropped lists kept whole, with their list objects emptied,
// for the next list literals: a literal then takes a record and its room
// at once. Only a list object nothing else owns is kept so.
KeptRecords g_list_records;

bool keep_list_record(Record* r) {
    runtime::ListObj* p = r->v.as_list().get();
    if (!p || p->strong != 1 || p->items.capacity() > kSpareListRoom || g_list_records.count == kSpareLists)
        return false;
    p->items.clear();
    g_list_records.push(r);
    return true;
}

// Records of dropped form values kept whole, their field values dropped
// and their names and rooms kept, for the next form made from argument
// words: a record made anew at every step of a loop then allocates
// nothing. Only a form value nothing else shares is kept so; so are the
// form values inside it that nothing else shares (a dropped tree of
// records gives its nodes for the next tree's).
KeptRecords g_struct_records;
constexpr std::size_t kSpareStructs = 4096;
constexpr std::size_t kSpareStructRoom = 32;

runtime::StructValue& struct_in_place(Record* r) {
    // Made by make_struct, not const: only its pointer's type is.
    return const_cast<runtime::StructValue&>(r->v.as_struct());
}

// Whether a field's form value may be kept with the record holding it.
bool keepable_struct(const Value& v) {
    return v.kind() == Value::Struct && v.struct_ptr().use_count() == 1 &&
           v.as_struct().size() <= kSpareStructRoom && g_struct_records.count < kSpareStructs;
}

// A record for a kept form value, not on the live list.
Record* record_to_keep(Value&& v) {
    Record* r = g_spare_records;
    if (r) {
        g_spare_records = r->next;
        --g_spare_count;
        r->v = std::move(v);
    } else {
        r = new Record{std::move(v), false, 1, nullptr, nullptr};
    }
    return r;
}

// Kept records whose fields are still to be dropped.
std::vector<Record*> g_struct_fields_to_drop;

// Drops what the fields of a kept record hold, keeping the form values
// among them as records of their own (their fields in turn), without
// recursion.
void drop_kept_fields(Record* r) {
    std::vector<Record*>& todo = g_struct_fields_to_drop;
    todo.push_back(r);
    while (!todo.empty()) {
        Record* k = todo.back();
        todo.pop_back();
        runtime::StructValue& s = struct_in_place(k);
        for (std::size_t i = 0; i < s.size(); ++i) {
            Value& field = s.value(i);
            // Numbers, truth values and unit own nothing: left for the next
            // record's values to be written over.
            if (field.owns_nothing()) continue;
            if (keepable_struct(field)) {
                Record* inner = record_to_keep(std::move(field));
                field = Value();
                g_struct_records.push(inner);
                todo.push_back(inner);
            } else {
                field = Value();
            }
        }
    }
}

[[gnu::noinline]] bool keep_struct_record(Record* r) {
    if (g_struct_records.count == kSpareStructs) return false;
    const runtime::StructValue& s = struct_in_place(r);
    if (s.size() > kSpareStructRoom) return false;
    g_struct_records.push(r);
    // A record of numbers alone (the common case) has nothing to drop.
    for (std::size_t i = 0; i < s.size(); ++i)
        if (!s.value(i).owns_nothing()) {
            drop_kept_fields(r);
            break;
        }
    return true;
}

// Records of dropped variant values kept whole, their names, their
// payloads' rooms and plain values kept (keep_variant_record), for the
// next variant made from argument words: `Paid(amount + v)` made at every
// step of a loop then allocates nothing. Only a variant value nothing
// else shares is kept so.
// They are shelved by their variant's name: the next variant takes a
// record of its own name when one is kept (its names then need no
// writing and its payload has the size), else one from another shelf.
struct KeptVariants {
    static constexpr std::size_t kShelves = 8;
    KeptRecords shelves[kShelves];
    std::size_t count = 0;

    static std::size_t shelf_of(std::string_view name) {
        if (name.empty()) return 0;
        const auto first = static_cast<unsigned char>(name.front()), last = static_cast<unsigned char>(name.back());
        return (first + 3u * last + 5u * name.size()) & (kShelves - 1);
    }
    void push(Record* r, std::string_view name) {
        shelves[shelf_of(name)].push(r);
        ++count;
    }
    // A kept record, from shelf `at` (shelf_of its name) when one is
    // there; null when none is kept. While few are kept, a shelf of
    // another name keeps its own (null, and the caller makes one): a step
    // that answers one of a few variants in turn, each dropped before the
    // next is made, would else pass one record from name to name, its
    // names and payload written anew at every change.
    Record* pop(std::size_t at) {
        if (Record* r = shelves[at].pop()) {
            --count;
            return r;
        }
        return count < kFewKept ? nullptr : pop_other(at);
    }
    static constexpr std::size_t kFewKept = 4 * kShelves;
    [[gnu::noinline]] Record* pop_other(std::size_t at) {
        for (std::size_t k = 1; k < kShelves; ++k)
            if (Record* r = shelves[(at + k) & (kShelves - 1)].pop()) {
                --count;
                return r;
            }
        return nullptr;
    }
    void delete_all() {
        for (KeptRecords& s : shelves) s.delete_all();
        count = 0;
    }
};
KeptVariants g_variant_records;
constexpr std::size_t kSpareVariants = 1024;
constexpr std::size_t kSpareVariantRoom = 8;

runtime::VariantValue& variant_in_place(Record* r) {
    // Made by Value::variant, not const: only its pointer's type is.
    return const_cast<runtime::VariantValue&>(r->v.as_variant());
}

// keep_variant_record's payload values that own something, let go.
[[gnu::noinline]] void drop_owning_parts(std::vector<Value>& payload) {
    for (Value& part : payload)
        if (!part.owns_nothing()) part = Value();
}

// Taken into delete_record: a payload of plain values alone (the common
// case) is kept with no call at all.
[[gnu::always_inline]] inline bool keep_variant_record(Record* r) {
    if (g_variant_records.count == kSpareVariants) return false;
    runtime::VariantValue& var = variant_in_place(r);
    if (var.payload.capacity() > kSpareVariantRoom) return false;
    // The payload keeps its size: the next variant of as many values
    // writes its number words over the plain values left here. Only the
    // values that own something are let go now.
    for (const Value& part : var.payload)
        if (!part.owns_nothing()) {
            drop_owning_parts(var.payload);
            break;
        }
    g_variant_records.push(r, var.variant);
    return true;
}

// keep_forms_of_list's items, apart so that the drop of other lists stays
// as compact as it was.
[[gnu::noinline]] void keep_forms_of_items(std::vector<Value>& items) {
    for (Value& item : items) {
        if (g_struct_records.count == kSpareStructs) return;
        if (!keepable_struct(item)) continue;
        Record* k = record_to_keep(std::move(item));
        item = Value();
        g_struct_records.push(k);
        drop_kept_fields(k);
    }
}

// The form values nothing else shares among the items of a dropped list
// nothing else owns, kept as records: a list of records replaced by a new
// one at every step gives them to the next one's. Longer lists, and lists
// whose first item is no form value (a list of records holds little else),
// are left to drop as they are.
[[gnu::always_inline]] inline void keep_forms_of_list(Value& v) {
    runtime::ListObj* p = v.as_list().get();
    if (!p || p->strong != 1 || p->items.empty() || p->items.size() > kSpareStructs ||
        p->items[0].kind() != Value::Struct)
        return;
    keep_forms_of_items(p->items);
}

void delete_record(Record* r) {
    if (r->prev) r->prev->next = r->next;
    else g_records = r->next;
    if (r->next) r->next->prev = r->prev;
    if (r->v.is_list() && !r->constant) {
        if (g_struct_records.count < kSpareStructs) keep_forms_of_list(r->v);
        if (keep_list_record(r)) return;
    }
    // A form value another holder shares (a field read copies it) is let go.
    if (r->v.kind() == Value::Struct && !r->constant && r->v.struct_ptr().use_count() == 1 &&
        keep_struct_record(r))
        return;
    if (r->v.kind() == Value::Variant && !r->constant && r->v.variant_ptr().use_count() == 1 &&
        keep_variant_record(r))
        return;
    if (r->v.is_list()) keep_spare_list(r->v);
    if (g_spare_count == kSpareRecords) {
        delete r;
        return;
    }
    r->v = Value();
    r->next = g_spare_records;
    g_spare_records = r;
    ++g_spare_count;
}

void delete_spare_records() {
    while (Record* r = g_spare_records) {
        g_spare_records = r->next;
        delete r;
    }
    g_spare_count = 0;
}

// The record of a closure word: what compiled code reads first, then the
// captured words it owns. Closure words are shared, not copied: a value
// never changes, so a retain counts one more holder.
struct ClosureRecord {
    jit::JitClosure head;
    std::uint64_t holders = 1;
    const ClosureTable::Entry* entry = nullptr;
    std::vector<JitWord> captures;
    std::optional<Value> value;  // the interpreter's value, made when first asked for
    ClosureRecord* prev = nullptr;
    ClosureRecord* next = nullptr;
};
ClosureRecord* g_closures = nullptr;
const ClosureTable* g_closure_table = nullptr;

void release_word(JitWord w);

// Closure records let go, kept for the next ones made: a search's test
// (`list_find(notes, |n| n == pc)`) is made and let go at every round, and
// a record and its captures' room taken again cost less than a new one.
constexpr std::size_t kSpareClosures = 64;
ClosureRecord* g_spare_closures = nullptr;  // linked by next
std::size_t g_spare_closure_count = 0;

ClosureRecord* new_closure_record() {
    ClosureRecord* r = g_spare_closures;
    if (!r) return new ClosureRecord;
    g_spare_closures = r->next;
    --g_spare_closure_count;
    r->next = nullptr;
    return r;
}

void delete_closure(ClosureRecord* r) {
    if (r->prev) r->prev->next = r->next;
    else g_closures = r->next;
    if (r->next) r->next->prev = r->prev;
    for (JitWord w : r->captures) release_word(w);
    if (g_spare_closure_count == kSpareClosures) {
        delete r;
        return;
    }
    // As new: only the captures' room stays.
    r->head = jit::JitClosure{};
    r->holders = 1;
    r->entry = nullptr;
    r->captures.clear();
    r->value.reset();
    r->prev = nullptr;
    r->next = g_spare_closures;
    g_spare_closures = r;
    ++g_spare_closure_count;
}

void delete_spare_closures() {
    while (ClosureRecord* r = g_spare_closures) {
        g_spare_closures = r->next;
        delete r;
    }
    g_spare_closure_count = 0;
}

ClosureRecord* closure_of(JitWord w) {
    if (!jit::is_record_word(w) || jit::word_tag(w) != WordTag::Closure) return nullptr;
    return reinterpret_cast<ClosureRecord*>(jit::word_payload(w));
}

// Per character of 7 bits, its constant text (ascii_text), made on first
// use; freed with the run's records.
JitWord g_ascii_texts[128] = {};
// The same for characters of two bytes (U+0080 to U+07FF: accented Latin,
// Greek, Cyrillic, Hebrew, Arabic), by their number less 0x80.
JitWord g_two_byte_texts[0x800 - 0x80] = {};

// Closure records made for function values called from compiled code,
// by the value's address (made_closure_word); each entry holds its record.
struct MadeClosure {
    const runtime::FnValue* fn = nullptr;
    std::uint64_t params = 0;
    JitWord word = 0;
};
MadeClosure g_made_closures[16] = {};

// Closure records made for a program function's name read as a value
// (h_resolve_function), by the site's text of the name, which compiled
// code hands the same at every read: a function passed to a map or to a
// helper of the program's own inside a loop (`list_map(chords,
// name_chord)`, `count_if(xs, fits)`) is read again at every round. A
// function value is never changed, so one record serves every read while
// the names stay as they are (the epoch); each entry holds its record.
struct ResolvedFunction {
    const char* name = nullptr;
    std::uint64_t len = 0;
    std::uint64_t epoch = 0;
    void* const* entry = nullptr;
    std::uint64_t params = 0;
    std::uint64_t borrows = 0;
    JitWord word = 0;
};
ResolvedFunction g_resolved_functions[16] = {};

// The texts `v.tag` gave, by the variant's name: constant records, so that
// comparing two marks' tags (`a.tag == b.tag`) makes and frees no record.
// Freed with the run's records.
struct MadeTag {
    std::string name;
    JitWord word = 0;
};
MadeTag g_made_tags[16] = {};

// Variants without parts read out of a list's items, a form's fields or
// another variant's parts (a board's marks, a cell's player), by their
// names: constant records, so that such a read makes and frees no record.
// Nothing tells two equal variants apart (no variant equals another, none
// is changed), so a read of another value of the same names answers the
// kept one. Sixteen names are kept; the values read last are remembered
// by their address in a small table, each with the word it answers (0:
// names not kept, a record of its own each time), so that a board's next
// read of the same mark finds its word at once. Each place holds the
// value it remembers, whose address therefore names it while it is there.
struct KeptBare {
    std::string variant, enum_name;
    JitWord word = 0;
};
KeptBare g_kept_bare[16] = {};
struct SeenBare {
    Value held;
    JitWord word = 0;
};
SeenBare g_seen_bare[64] = {};

void delete_all_records() {
    std::fill(std::begin(g_made_closures), std::end(g_made_closures), MadeClosure{});
    std::fill(std::begin(g_resolved_functions), std::end(g_resolved_functions), ResolvedFunction{});
    for (MadeTag& t : g_made_tags) t = MadeTag{};
    for (KeptBare& k : g_kept_bare) k = KeptBare{};
    for (SeenBare& k : g_seen_bare) k = SeenBare{};
    // Captured words are records of either list: free them without
    // following one another.
    while (g_closures) {
        ClosureRecord* r = g_closures;
        g_closures = r->next;
        r->captures.clear();
        delete r;
    }
    while (g_records) delete_record(g_records);
    delete_spare_records();
    delete_spare_closures();
    g_list_records.delete_all();
    g_struct_records.delete_all();
    g_variant_records.delete_all();
    delete_spare_lists();
    std::fill(std::begin(g_ascii_texts), std::end(g_ascii_texts), JitWord{0});
    std::fill(std::begin(g_two_byte_texts), std::end(g_two_byte_texts), JitWord{0});
}

struct BridgeState {
    runtime::Interpreter* in = nullptr;
    // Whether the run's built-in calls are profiled: the profiler's switch
    // is read once per thread, so it holds for the whole run.
    bool profiled = false;
    std::optional<std::string> error;
    std::vector<std::string> trace;
};
BridgeState g_bridge;

WordTag tag_for(const Value& v) {
    switch (v.kind()) {
        case Value::Str: return WordTag::Text;
        case Value::List: return WordTag::List;
        case Value::Ok: return WordTag::Ok;
        case Value::Err: return WordTag::Err;
        default: return WordTag::Boxed;
    }
}

JitWord record_word(Value&& v, bool constant) {
    WordTag tag = tag_for(v);
    Record* r = new_record(std::move(v), constant);
    return jit::tagged_word(tag, reinterpret_cast<std::uint64_t>(r));
}

JitWord encode(Value&& v) {
    switch (v.kind()) {
        case Value::Number: {
            double d = v.as_number();
            if (jit::number_fits_word(d)) return std::bit_cast<JitWord>(d);
            return record_word(std::move(v), false);
        }
        case Value::Bool: return jit::bool_word(v.as_bool());
        case Value::Unit: return jit::kUnitWord;
        default: return record_word(std::move(v), false);
    }
}

const Record* record_of(JitWord w) {
    if (!jit::is_record_word(w) || jit::word_tag(w) == WordTag::Closure) return nullptr;
    return reinterpret_cast<const Record*>(jit::word_payload(w));
}

JitWord ascii_text(char c);
JitWord constant_word(Value&& v);

// Two short names compared byte by byte, with no call of memcmp.
[[gnu::always_inline]] inline bool same_name_bytes(const std::string& a, const std::string& b) {
    if (a.size() != b.size()) return false;
    for (std::size_t k = 0; k < a.size(); ++k)
        if (a[k] != b[k]) return false;
    return true;
}

// The kept constant word of a variant without parts (g_kept_bare), made
// on its first read; 0 when every place is taken by other names.
[[gnu::noinline]] JitWord bare_variant_word(const Value& v) {
    const runtime::VariantValue& x = v.as_variant();
    const auto address = reinterpret_cast<std::uintptr_t>(&x);
    SeenBare& seen = g_seen_bare[((address >> 4) ^ (address >> 10)) & 63];
    if (seen.held.kind() == Value::Variant && &seen.held.as_variant() == &x) return seen.word;
    JitWord word = 0;
    for (KeptBare& k : g_kept_bare) {
        if (!k.word) {
            k.variant = x.variant;
            k.enum_name = x.enum_name;
            k.word = constant_word(Value(v));
            word = k.word;
            break;
        }
        if (same_name_bytes(k.variant, x.variant) && same_name_bytes(k.enum_name, x.enum_name)) {
            word = k.word;
            break;
        }
    }
    seen.held = v;
    seen.word = word;
    return word;
}

// encode(Value(v)), without the copy for what a word holds by itself.
JitWord encode_copy(const Value& v) {
    switch (v.kind()) {
        case Value::Number:
            if (jit::number_fits_word(v.as_number())) return std::bit_cast<JitWord>(v.as_number());
            break;
        case Value::Bool: return jit::bool_word(v.as_bool());
        case Value::Unit: return jit::kUnitWord;
        // What the bytes are is found out on the value copied (a list
        // item, a field), which keeps it: its copies, now and later, are
        // then indexed and counted by byte without finding it out again.
        // A text of one character of 7 bits (a board's mark read from its
        // cell, a player's mark from its field) is that character's
        // constant text, as a text's own item read gives it: no record is
        // made and freed per read.
        case Value::Str: {
            const std::string_view s = v.as_str();
            if (s.size() == 1 && static_cast<unsigned char>(s[0]) < 128) return ascii_text(s[0]);
            (void)v.text_is_ascii();
            break;
        }
        case Value::Variant:
            if (v.as_variant().payload.empty())
                if (const JitWord kept = bare_variant_word(v)) return kept;
            break;
        default: break;
    }
    const WordTag tag = tag_for(v);
    return jit::tagged_word(tag, reinterpret_cast<std::uint64_t>(new_record(v, false)));
}

Value decode(JitWord w);

const Value& closure_value(ClosureRecord& r) {
    if (!r.value) {
        std::vector<Value> captured;
        captured.reserve(r.captures.size());
        for (JitWord c : r.captures) captured.push_back(decode(c));
        r.value = g_closure_table->make(*r.entry, std::move(captured), g_bridge.in);
    }
    return *r.value;
}

Value decode(JitWord w) {
    if (jit::is_number_word(w)) return Value::number(std::bit_cast<double>(w));
    if (ClosureRecord* c = closure_of(w)) return closure_value(*c);
    if (const Record* r = record_of(w)) return r->v;
    switch (jit::word_tag(w)) {
        case WordTag::False: return Value::boolean(false);
        case WordTag::True: return Value::boolean(true);
        default: return Value::unit();
    }
}

// decode(w) appended to `out`: a record's value is copied straight into
// its place.
void decode_into(std::vector<Value>& out, JitWord w) {
    if (const Record* r = record_of(w)) out.push_back(r->v);
    else out.push_back(decode(w));
}

std::vector<Value> decode_all(const JitWord* args, std::uint64_t n) {
    std::vector<Value> out;
    out.reserve(n);
    for (std::uint64_t i = 0; i < n; ++i) out.push_back(decode(args[i]));
    return out;
}

// Records the runtime error with the trace the interpreter road would show:
// the entry, the compiled calls in progress, then the interpreter's own
// calls inside the failing helper.
void record_failure(std::string message) {
    if (g_bridge.error) return;
    g_bridge.error = std::move(message);
    std::vector<std::string> trace{"start"};
    for (auto& n : jit::active_call_names()) trace.push_back(std::move(n));
    if (g_bridge.in && g_bridge.in->error_trace)
        for (const auto& n : *g_bridge.in->error_trace) trace.push_back(n);
    g_bridge.trace = std::move(trace);
}

void record_flow(Flow& f) {
    switch (f.kind) {
        case Flow::Runtime: record_failure(std::move(f.message)); break;
        case Flow::Return: record_failure("unexpected top-level return"); break;
        case Flow::Break: record_failure("unexpected break at top level"); break;
    }
}

// Runs `work` (which sets `out` or records a failure and returns false);
// the caller raises after every object here is gone.
template <class Work>
bool guarded(Work&& work) {
    try {
        return work();
    } catch (const std::exception& e) {
        record_failure(std::string("internal error: ") + e.what());
    } catch (...) {
        record_failure("internal error");
    }
    return false;
}

bool take(runtime::EvalResult&& r, JitWord& out) {
    if (!r) {
        record_flow(r.flow());
        return false;
    }
    out = encode(std::move(r.value()));
    return true;
}

runtime::Interpreter& interp() { return *g_bridge.in; }

lang::BinaryOp ast_op(std::uint64_t op) {
    switch (op) {
        case 0: return lang::BinaryOp::Add;
        case 1: return lang::BinaryOp::Sub;
        case 2: return lang::BinaryOp::Mul;
        case 3: return lang::BinaryOp::Div;
        case 4: return lang::BinaryOp::Rem;
        case 5: return lang::BinaryOp::Eq;
        case 6: return lang::BinaryOp::Ne;
        case 7: return lang::BinaryOp::Lt;
        case 8: return lang::BinaryOp::Le;
        case 9: return lang::BinaryOp::Gt;
        case 10: return lang::BinaryOp::Ge;
        case 11: return lang::BinaryOp::And;
        default: return lang::BinaryOp::Or;
    }
}

runtime::EvalResult resolve(std::string_view name) { return mir_calls::resolve(interp(), name); }

// The call sites of the running program's calls by name.
NamedCallSites g_sites;

using runtime::ArgList;

// The record whose value a method reads in place (value_method runs no
// program code, so the record outlives the call); null for a receiver
// that takes the ordinary way (Ok and Err give their inner value).
const Record* method_receiver(JitWord w) {
    const Record* r = record_of(w);
    return r && r->v.kind() != Value::Ok && r->v.kind() != Value::Err ? r : nullptr;
}

// Two field names compared, most often told apart by their sizes or first
// bytes without a library call.
[[gnu::always_inline]] inline bool same_field_name(std::string_view a, std::string_view b) {
    return a.size() == b.size() && (a.empty() || (a[0] == b[0] && std::memcmp(a.data(), b.data(), a.size()) == 0));
}

// Two names compared byte by byte when short (a form's name and its
// fields' names most often are): fewer instructions than a call to memcmp.
[[gnu::always_inline]] inline bool same_short_name(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    if (a.size() > 16) return std::memcmp(a.data(), b.data(), a.size()) == 0;
    for (std::size_t k = 0; k < a.size(); ++k)
        if (a[k] != b[k]) return false;
    return true;
}

// Taken into named_call, its one caller, whatever that function's size:
// the compiler's own choice went with every case added there (out of
// line, the call costs a program of method calls some 4% more
// instructions).
JitWord constant_word(Value&& v);

// A variant's name as a text word: the constant one kept for that name,
// or (more names than are kept) a record of its own.
[[gnu::noinline]] JitWord tag_text(const std::string& name) {
    for (MadeTag& t : g_made_tags) {
        if (t.word == 0) {
            t.name = name;
            t.word = constant_word(Value::str(name));
            return t.word;
        }
        if (same_short_name(t.name, name)) return t.word;
    }
    return encode(Value::str(name));
}

// `v.tag` read by compiled code where a form's field of that name was not
// found (JitRuntime::variant_tag): a variant's name, with no call by name,
// no site and no argument list on the way; 0 for anything else.
JitWord h_variant_tag(JitWord value) {
    const Record* r = record_of(value);
    if (!r || r->v.kind() != Value::Variant) return 0;
    JitWord out = 0;
    if (!guarded([&] { return (out = tag_text(r->v.as_variant().variant)), true; })) jit::jit_raise();
    return out;
}

[[gnu::always_inline]] inline bool method_in_place(const NamedCallSite& site, const Record* r, const JitWord* words,
                                                   std::uint64_t n, JitWord& out) {
    // `t.contains(c)` of two texts, searched where they are.
    if (n == 2 && site.method_id == runtime::MethodId::Contains && r->v.is_str()) {
        const Record* a = record_of(words[1]);
        out = jit::bool_word(a && a->v.is_str() && r->v.as_str().find(a->v.as_str()) != std::string::npos);
        return true;
    }
    // `v.tag` of a variant: its name's constant text, with no argument list
    // and no look-up of the method.
    if (n == 1 && site.method_id == runtime::MethodId::Tag && r->v.kind() == Value::Variant) {
        out = tag_text(r->v.as_variant().variant);
        return true;
    }
    // A form's field, read where it is (a missing one takes the ordinary
    // way, which reports it).
    if (n == 1 && r->v.kind() == Value::Struct)
        for (const auto& [field, v] : r->v.as_struct().fields())
            if (same_field_name(field, site.method)) {
                out = encode_copy(v);
                return true;
            }
    ArgList list;
    std::vector<Value>& args = *list;
    for (std::uint64_t i = 1; i < n; ++i) decode_into(args, words[i]);
    return take(runtime::value_method(r->v, site.method_id, site.method, args), out);
}

// The list of a record handed over to the callee (its bit in `taken`):
// the callee may change it in place and keep it, as the evaluator's
// binding lets the same statement do. Null for anything else.
Value* taken_list(const JitWord* words, std::uint64_t taken) {
    if (!(taken & 1u)) return nullptr;
    const Record* r = record_of(words[0]);
    if (!r || r->constant || r->holders != 1 || !r->v.is_list()) return nullptr;
    return &const_cast<Record*>(r)->v;
}

Value argument_value(const JitWord* words, std::uint64_t i, std::uint64_t taken);

// `xs = list_push(xs, v)` and `xs = xs.push(v)`: pushed in place without
// the argument list; the list's own word is the result, which the caller
// keeps. A value the caller releases after the call (its bit in `taken`)
// moves into the list.
bool push_in_place(const JitWord* words, std::uint64_t n, std::uint64_t taken, JitWord& out) {
    Value* v = n == 2 ? taken_list(words, taken) : nullptr;
    if (!v) return false;
    runtime::list_push_item(v->as_list(), argument_value(words, 1, taken));
    out = words[0];
    return true;
}

// The form value an item list_set replaces, kept as a record for the next
// form made when nothing else shares it (a list of records replaced one
// by one at every step gives them to the new ones); apart, so that other
// items' stores stay as they were.
[[gnu::noinline]] void keep_replaced_form(Value& item) {
    Record* k = record_to_keep(std::move(item));
    item = Value();
    g_struct_records.push(k);
    drop_kept_fields(k);
}

// `xs = list_set(xs, i, v)` with a number for `i`: stored in place (an
// index past the end leaves the list as it was, as the built-in does).
// A value handed over (`v` read for the last time) is moved in.
// `next = list_set(b, i, v)` of a list another holder keeps (a board the
// caller still reads after the call): the copy with the one item changed,
// made from the list where it lies, as the built-in makes it, without the
// argument list.
bool set_in_copy(const JitWord* words, std::uint64_t n, std::uint64_t taken, JitWord& out) {
    const Record* r = n == 3 && jit::is_number_word(words[1]) ? record_of(words[0]) : nullptr;
    if (!r || !r->v.is_list()) return false;
    runtime::ListRef list = r->v.as_list();
    const std::uint64_t i = platform::saturate_u64(std::bit_cast<double>(words[1]));
    if (i < list.size()) {
        Value value = argument_value(words, 2, taken);
        runtime::list_make_mut(list)[static_cast<std::size_t>(i)] = std::move(value);
    }
    out = encode(Value::list(std::move(list)));
    return true;
}

bool set_in_place(const JitWord* words, std::uint64_t n, std::uint64_t taken, JitWord& out) {
    Value* v = n == 3 && jit::is_number_word(words[1]) ? taken_list(words, taken) : nullptr;
    if (!v) return set_in_copy(words, n, taken, out);
    runtime::ListRef& list = v->as_list();
    const std::uint64_t i = platform::saturate_u64(std::bit_cast<double>(words[1]));
    if (i < list.size()) {
        Value& item = runtime::list_make_mut(list)[static_cast<std::size_t>(i)];
        Value value = argument_value(words, 2, taken);
        if (item.kind() == Value::Struct && keepable_struct(item)) keep_replaced_form(item);
        item = std::move(value);
    }
    out = words[0];
    return true;
}

// `len(t)` of a text or list record, counted in place: a text's record
// keeps what is known of its characters, which an argument copy would not.
bool len_in_place(const JitWord* words, std::uint64_t n, JitWord& out) {
    const Record* r = n == 1 ? record_of(words[0]) : nullptr;
    if (!r) return false;
    if (r->v.is_str()) out = encode(Value::number(static_cast<double>(r->v.text_char_count())));
    else if (r->v.is_list()) out = encode(Value::number(static_cast<double>(r->v.as_list().size())));
    else return false;
    return true;
}

// `list_iota(n)` of a number: the list of its counts made here, with no
// argument list. A count past a short list's (or anything but a number)
// takes the built-in, whose own limit and error stand.
bool iota_in_place(const JitWord* words, std::uint64_t n, JitWord& out) {
    constexpr std::uint64_t kMostCounts = 1u << 16;
    if (n != 1 || !jit::is_number_word(words[0])) return false;
    const std::uint64_t count = runtime::number_to_index(std::bit_cast<double>(words[0]));
    if (count > kMostCounts) return false;
    std::vector<Value> items(static_cast<std::size_t>(count));
    for (std::size_t i = 0; i < items.size(); ++i) items[i].plain_to_number(static_cast<double>(i));
    out = encode(Value::list(std::move(items)));
    return true;
}

template <class F>
bool number_in_place(const JitWord* words, std::uint64_t n, JitWord& out, F f) {
    if (n != 1 || !jit::is_number_word(words[0])) return false;
    out = encode(Value::number(f(std::bit_cast<double>(words[0]))));
    return true;
}

// The value a word stands for, read in place when a record holds it.
class WordValue {
public:
    explicit WordValue(JitWord w) {
        if (const Record* r = record_of(w)) {
            value_ = &r->v;
        } else {
            copy_ = decode(w);
            value_ = &copy_;
        }
    }
    const Value& operator*() const { return *value_; }

private:
    Value copy_;
    const Value* value_ = nullptr;
};

// `format(t, ...)` of at most eight values, each read where its record
// holds it instead of copied into an argument list.
bool format_in_place(const JitWord* words, std::uint64_t n, JitWord& out) {
    constexpr std::uint64_t kMost = 8;
    if (n == 0 || n > kMost) return false;
    Value plain[kMost];
    const Value* values[kMost];
    for (std::uint64_t i = 0; i < n; ++i) {
        if (const Record* r = record_of(words[i])) {
            values[i] = &r->v;
        } else {
            plain[i] = decode(words[i]);
            values[i] = &plain[i];
        }
    }
    out = encode(Value::str(runtime::format_text(values, n)));
    return true;
}

// `str(x)` of one value, shown from where it is.
bool str_in_place(const JitWord* words, std::uint64_t n, JitWord& out) {
    if (n != 1) return false;
    out = encode(Value::str(runtime::value_to_string(*WordValue(words[0]))));
    return true;
}

// `str_repeat(t, n)` of a text and a number; anything else (and a result
// too large, with its error) takes the ordinary path.
bool repeat_in_place(const JitWord* words, std::uint64_t n, JitWord& out) {
    const Record* r = n == 2 && jit::is_number_word(words[1]) ? record_of(words[0]) : nullptr;
    if (!r || !r->v.is_str()) return false;
    auto text = runtime::text_repeat(r->v.as_str(), runtime::number_to_index(std::bit_cast<double>(words[1])));
    if (!text) return false;
    out = encode(Value::str(std::move(*text)));
    return true;
}

// `to_number(t)` of a text, parsed where it is.
bool to_number_in_place(const JitWord* words, std::uint64_t n, JitWord& out) {
    const Record* r = n == 1 ? record_of(words[0]) : nullptr;
    if (!r || !r->v.is_str()) return false;
    double d = 0;
    if (!runtime::parse_decimal(runtime::text_trim(r->v.as_str()), d)) d = 0;
    out = encode(Value::number(d));
    return true;
}

// `hash_int(t, m)` of a text and a number, hashed where the text lies.
bool hash_int_in_place(const JitWord* words, std::uint64_t n, JitWord& out) {
    const Record* r = n == 2 && jit::is_number_word(words[1]) ? record_of(words[0]) : nullptr;
    if (!r || !r->v.is_str()) return false;
    const std::uint64_t modulus = runtime::number_to_index(std::bit_cast<double>(words[1]));
    out = encode(Value::number(static_cast<double>(runtime::text_hash_int(r->v.as_str(), modulus))));
    return true;
}

JitWord ascii_text(char c);

// `substr(t, start)` and `substr(t, start, length)` of a text and numbers,
// cut where the text lies: a copy of a long text into the argument list at
// every call made a loop of `substr(t, i, 1)` over it take time in the
// square of its length. Apart, as split_in_place.
[[gnu::noinline]] bool substr_in_place(const JitWord* words, std::uint64_t n, JitWord& out) {
    const Record* text = n == 2 || n == 3 ? record_of(words[0]) : nullptr;
    if (!text || !text->v.is_str() || !jit::is_number_word(words[1]) || (n == 3 && !jit::is_number_word(words[2])))
        return false;
    const std::uint64_t start = runtime::number_to_index(std::bit_cast<double>(words[1]));
    std::optional<std::uint64_t> length;
    if (n == 3) length = runtime::number_to_index(std::bit_cast<double>(words[2]));
    // One character of an all-ASCII text (`substr(code, i, 1)` read peg by
    // peg and compared) is the constant text of that character, as a text's
    // item read gives it: no record is made and freed per character.
    if (text->v.text_is_ascii()) {
        const std::string_view s = text->v.as_str();
        const runtime::PieceBounds b = runtime::piece_bounds(s.size(), start, length ? &*length : nullptr);
        if (b.end - b.from == 1) {
            out = ascii_text(s[static_cast<std::size_t>(b.from)]);
            return true;
        }
    }
    out = encode(Value::str(runtime::text_substr(text->v.as_str(), start, length, text->v.text_is_ascii())));
    return true;
}

// `str_find(t, needle)` of two texts, searched where they lie (no copy of
// either into the argument list). Apart, as split_in_place.
[[gnu::noinline]] bool find_in_place(const JitWord* words, std::uint64_t n, JitWord& out) {
    const Record* text = n == 2 ? record_of(words[0]) : nullptr;
    const Record* needle = text ? record_of(words[1]) : nullptr;
    if (!text || !needle || !text->v.is_str() || !needle->v.is_str()) return false;
    out = encode(Value::number(static_cast<double>(text->v.text_find_in(needle->v.as_str()))));
    return true;
}

double h_str_find(JitWord text, JitWord needle) {
    const Record* t = record_of(text);
    const Record* n = record_of(needle);
    if (!t || !n || !t->v.is_str() || !n->v.is_str()) return std::numeric_limits<double>::quiet_NaN();
    return static_cast<double>(t->v.text_find_in(n->v.as_str()));
}

double h_min_max(double x, double y, std::uint64_t max) {
    return max ? runtime::number_max(x, y) : runtime::number_min(x, y);
}

// `int(x)` of a number. Apart, as split_in_place: inlined, it would make
// named_call too large to take method_in_place in.
[[gnu::noinline]] bool trunc_in_place(const JitWord* words, std::uint64_t n, JitWord& out) {
    return number_in_place(words, n, out, [](double x) { return std::trunc(x); });
}

// `split(t)` and `split(t, sep)` of texts, split where they lie (no copy
// of the text into an argument list); an empty separator is a line feed,
// as in the built-in. Apart, as join_in_place: inlined, they would make
// named_call too large to take method_in_place in.
[[gnu::noinline]] bool split_in_place(const JitWord* words, std::uint64_t n, JitWord& out) {
    const Record* text = n == 1 || n == 2 ? record_of(words[0]) : nullptr;
    const Record* sep = n == 2 ? record_of(words[1]) : nullptr;
    if (!text || !text->v.is_str() || (n == 2 && (!sep || !sep->v.is_str()))) return false;
    std::string_view at = sep ? std::string_view(sep->v.as_str()) : std::string_view();
    if (at.empty()) at = "\n";
    out = encode(Value::list(runtime::split_collect(text->v.as_str(), at)));
    return true;
}

// `join(xs)` and `join(xs, sep)` of a list and a text, the items read where
// they lie (showing them runs no program code, so the list stays as it is).
[[gnu::noinline]] bool join_in_place(const JitWord* words, std::uint64_t n, JitWord& out) {
    const Record* list = n == 1 || n == 2 ? record_of(words[0]) : nullptr;
    const Record* sep = n == 2 ? record_of(words[1]) : nullptr;
    if (!list || !list->v.is_list() || (n == 2 && (!sep || !sep->v.is_str()))) return false;
    const std::string_view between = sep ? std::string_view(sep->v.as_str()) : std::string_view();
    out = encode(Value::str(runtime::join_display(list->v.as_list().items(), between)));
    return true;
}

JitWord h_retain(JitWord w);

// The text built-ins of app/text_calls.h on texts alone, read where their
// records hold them; anything else (a number among them, another count)
// takes the ordinary path. An answer that is the first text as it is
// gives its word again: one more holder of it, or the word itself when
// the caller hands it over (its bit in `taken`: the caller keeps a result
// that is the word it gave instead of letting go of it). Apart, as
// split_in_place.
[[gnu::noinline]] bool text_in_place(runtime::BuiltinId id, const JitWord* words, std::uint64_t n,
                                     std::uint64_t taken, JitWord& out) {
    constexpr std::uint64_t kMost = 3;
    if (n == 0 || n > kMost || !text_call_taken(id)) return false;
    const Value* texts[kMost];
    for (std::uint64_t i = 0; i < n; ++i) {
        const Record* r = record_of(words[i]);
        if (!r || !r->v.is_str()) return false;
        texts[i] = &r->v;
    }
    if (text_call_keeps(id, texts, n)) {
        out = (taken & 1u) ? words[0] : h_retain(words[0]);
        return true;
    }
    std::optional<Value> v = text_call_on(id, texts, n);
    if (!v) return false;
    out = encode(std::move(*v));
    return true;
}

// Compiled code's own entry (JitRuntime::text_call): text_in_place of the
// built-in text_builtin_of gave `code` for, behind the name's guard; 0
// leaves the call to the call by name.
JitWord h_text_call(std::uint64_t code, std::uint64_t n, JitWord a, JitWord b, JitWord c) {
    const JitWord words[] = {a, b, c};
    JitWord out = 0;
    if (code == 0 || n > 3) return 0;
    const auto id = static_cast<runtime::BuiltinId>(code - 1);
    switch (id) {
        // `str` of a number (a key's amount or day) shows it as the built-in
        // does; of a text, text_in_place gives the text itself.
        case runtime::BuiltinId::str:
            if (n == 1 && jit::is_number_word(a)) return str_in_place(words, 1, out) ? out : 0;
            break;
        case runtime::BuiltinId::to_number: return to_number_in_place(words, n, out) ? out : 0;
        case runtime::BuiltinId::split: return split_in_place(words, n, out) ? out : 0;
        default: break;
    }
    return text_in_place(id, words, n, 0, out) ? out : 0;
}

// The hottest core built-ins, worked out here without an argument list
// when nothing lies on the call's way (the names are as the site learned
// them, no capability granted, no profiler: `direct` is only set then);
// false leaves the call to the ordinary path.
// The interpreter's names epoch while a program runs compiled; a word no
// guard holds otherwise.
const std::uint64_t g_no_epoch = ~std::uint64_t{1};
const std::uint64_t* g_live_epoch = &g_no_epoch;

// The name of a direct site means its built-in now: compiled code may do
// that built-in itself until the names change.
void hold_guard(NamedCallSite& site) {
    if (!site.guard_found) {
        site.guard_found = true;
        if (inline_form(site.core.id) != jit::InlineBuiltin::None || text_call_taken(site.core.id))
            site.guard = inline_guard(site.name);
    }
    if (site.guard) *site.guard = interp().names_epoch;
}

// `xs = xs.push(v)`: push_in_place, and compiled code may push itself
// from now on (the method means the same whatever the names, so its guard
// is held at every call). Apart, as split_in_place: inlined, it would make
// named_call too large to take method_in_place in.
[[gnu::noinline]] bool push_method_in_place(NamedCallSite& site, const JitWord* words, std::uint64_t n,
                                            std::uint64_t taken, JitWord& out) {
    if (!site.guard_found) {
        site.guard_found = true;
        site.guard = inline_guard(site.name);
    }
    if (site.guard) *site.guard = interp().names_epoch;
    return push_in_place(words, n, taken, out);
}

bool core_in_place(NamedCallSite& site, const JitWord* words, std::uint64_t n, std::uint64_t taken,
                   JitWord& out) {
    if (!site.direct || site.epoch != interp().names_epoch || interp().granted_caps) return false;
    hold_guard(site);
    switch (site.core.id) {
        case runtime::BuiltinId::list_push: return push_in_place(words, n, taken, out);
        case runtime::BuiltinId::list_set: return set_in_place(words, n, taken, out);
        case runtime::BuiltinId::len: return len_in_place(words, n, out);
        case runtime::BuiltinId::list_iota: return iota_in_place(words, n, out);
        case runtime::BuiltinId::sqrt: return number_in_place(words, n, out, [](double x) { return std::sqrt(x); });
        case runtime::BuiltinId::abs: return number_in_place(words, n, out, [](double x) { return std::fabs(x); });
        case runtime::BuiltinId::floor: return number_in_place(words, n, out, [](double x) { return std::floor(x); });
        case runtime::BuiltinId::ceil: return number_in_place(words, n, out, [](double x) { return std::ceil(x); });
        case runtime::BuiltinId::int_part: return trunc_in_place(words, n, out);
        case runtime::BuiltinId::substr: return substr_in_place(words, n, out);
        case runtime::BuiltinId::str_find: return find_in_place(words, n, out);
        case runtime::BuiltinId::format: return format_in_place(words, n, out);
        case runtime::BuiltinId::str: return str_in_place(words, n, out);
        case runtime::BuiltinId::str_repeat: return repeat_in_place(words, n, out);
        case runtime::BuiltinId::to_number: return to_number_in_place(words, n, out);
        case runtime::BuiltinId::hash_int: return hash_int_in_place(words, n, out);
        case runtime::BuiltinId::split: return split_in_place(words, n, out);
        case runtime::BuiltinId::join: return join_in_place(words, n, out);
        default: return text_in_place(site.core.id, words, n, taken, out);
    }
}

// st_get, st_set, st_add, st_has, st_lget, st_llen and st_lpush of a text
// key from compiled code, done on the store with the key and the value read
// where they lie: no argument list, no key copied to look it up. The store
// keeps and gives values shared by count, as store_builtin does
// (runtime::store_copy); a default a constant holds is given as that
// constant (the same text or number).
// false leaves anything else (another key, a sum of no number, another
// count of arguments) to the family.
// store_by_key takes the command once its key is known: `k`, then the
// words of the arguments after the key (`n` of them).
bool store_by_key(const NamedCallSite& site, std::string_view k, const JitWord* words, std::uint64_t n,
                  JitWord& out) {
    if (n > 1) return false;
    runtime::Interpreter& in = interp();
    switch (site.store) {
        case runtime::StoreCall::Get: {
            if (const Value* kept = runtime::store_find(in, k)) {
                out = encode_copy(*kept);
                return true;
            }
            if (n == 0) {
                out = encode(Value::number(0));
                return true;
            }
            const Record* given = record_of(words[0]);
            if (!given) out = jit::is_number_word(words[0]) ? words[0] : encode(decode(words[0]));
            else if (given->constant && (given->v.is_str() || given->v.is_number())) out = words[0];
            else out = encode(Value(given->v));
            return true;
        }
        case runtime::StoreCall::Set: {
            const Record* given = n == 1 ? record_of(words[0]) : nullptr;
            Value v = n == 0 ? Value::unit() : given ? Value(given->v) : decode(words[0]);
            runtime::store_slot(in, k) = std::move(v);
            out = jit::kUnitWord;
            return true;
        }
        case runtime::StoreCall::Add: {
            if (n == 1 && !jit::is_number_word(words[0])) return false;
            const double by = n == 1 ? std::bit_cast<double>(words[0]) : 0;
            out = encode(Value::number(runtime::store_add_to(runtime::store_slot(in, k), by)));
            return true;
        }
        case runtime::StoreCall::Has:
            if (n != 0) return false;
            out = encode(Value::number(runtime::store_find(in, k) ? 1 : 0));
            return true;
        case runtime::StoreCall::LGet: {
            // An index of no number (a text, a truth value) is read by the family.
            if (n == 1 && !jit::is_number_word(words[0])) return false;
            const std::uint64_t i = n == 1 ? platform::saturate_u64(std::bit_cast<double>(words[0])) : 0;
            const Value* item = runtime::store_list_item(runtime::store_find(in, k), i);
            out = item ? encode_copy(*item) : encode(Value::number(0));
            return true;
        }
        case runtime::StoreCall::LLen:
            if (n != 0) return false;
            out = encode(Value::number(runtime::store_list_length(runtime::store_find(in, k))));
            return true;
        case runtime::StoreCall::LPush: {
            const Record* given = n == 1 ? record_of(words[0]) : nullptr;
            Value v = n == 0 ? Value::unit() : given ? Value(given->v) : decode(words[0]);
            runtime::store_list_push(runtime::store_find(in, k), runtime::store_slot, in, k, std::move(v));
            out = jit::kUnitWord;
            return true;
        }
        case runtime::StoreCall::None: return false;
    }
    return false;
}

[[gnu::noinline]] bool store_in_place(const NamedCallSite& site, const JitWord* words, std::uint64_t n,
                                      JitWord& out) {
    const Record* key = n >= 1 && n <= 2 ? record_of(words[0]) : nullptr;
    if (!key || !key->v.is_str()) return false;
    return store_by_key(site, key->v.as_str(), words + 1, n - 1, out);
}

// An ok or error value against a constructor or variant pattern, as
// value_pattern_test and the part read take them: `ok(v)` and `bad(e)`
// (`err(e)` too, as a variant pattern) test the kind, any inner pattern
// the lowering tests apart, and the part read is the inner value.
bool result_pattern_in_place(bool test, const Record& v, const Record& kind, const Record& name, std::uint64_t count,
                             JitWord& out) {
    const bool ok = v.v.kind() == Value::Ok;
    const std::string& k = kind.v.as_str();
    const std::string& n = name.v.as_str();
    if (!test) {
        out = encode_copy(ok ? v.v.ok_inner() : v.v.err_inner());
        return true;
    }
    bool holds;
    if (k == "c") holds = ok ? runtime::is_ok_pattern_name(n) : runtime::is_bad_pattern_name(n);
    else if (k == "v")
        holds = count <= 1 && (ok ? runtime::is_ok_pattern_name(n) : (runtime::is_bad_pattern_name(n) || n == "err"));
    else return false;
    out = jit::bool_word(holds);
    return true;
}

// A `match` arm's test of a variant (its name and payload size) or of an
// ok or error value, or the read of one of its parts, made on the value in
// its record instead of on a copy; false for other patterns and values.
bool pattern_in_place(bool test, const JitWord* words, std::uint64_t n, JitWord& out) {
    if (n != 4 || !jit::is_number_word(words[3])) return false;
    const Record* v = record_of(words[0]);
    const Record* kind = record_of(words[1]);
    const Record* name = record_of(words[2]);
    if (v && (v->v.kind() == Value::Ok || v->v.kind() == Value::Err) && kind && kind->v.is_str() && name &&
        name->v.is_str())
        return result_pattern_in_place(test, *v, *kind, *name,
                                       platform::saturate_u64(std::bit_cast<double>(words[3])), out);
    if (!v || v->v.kind() != Value::Variant || !kind || !kind->v.is_str() || kind->v.as_str() != "v" || !name ||
        !name->v.is_str())
        return false;
    const auto& var = v->v.as_variant();
    const std::uint64_t i = platform::saturate_u64(std::bit_cast<double>(words[3]));
    if (test) out = jit::bool_word(var.payload.size() == i && var.variant == name->v.as_str());
    else out = i < var.payload.size() ? encode_copy(var.payload[i]) : jit::kUnitWord;
    return true;
}

// The value of argument `i` of a call by name: a record handed over (its
// bit in `taken`) that no other word holds gives its value up, moved, not
// copied.
Value argument_value(const JitWord* words, std::uint64_t i, std::uint64_t taken) {
    if (jit::is_number_word(words[i])) return Value::number(std::bit_cast<double>(words[i]));
    const Record* r = record_of(words[i]);
    if (!r) return decode(words[i]);
    if (i < 64 && ((taken >> i) & 1u) && !r->constant && r->holders == 1) {
        Value& v = const_cast<Record*>(r)->v;
        Value moved = std::move(v);
        v = Value();
        return moved;
    }
    return r->v;
}

// The arguments of a call by name, as argument_value gives them.
void call_arguments(std::vector<Value>& args, const JitWord* words, std::uint64_t n, std::uint64_t taken) {
    for (std::uint64_t i = 0; i < n; ++i) args.push_back(argument_value(words, i, taken));
}

// The names the records of the site's form get.
const runtime::FormNames* site_form_names(const NamedCallSite& site) {
    return site.constructor.names ? site.constructor.names
                                  : runtime::form_names(site.name, *site.constructor.fields);
}

// form_in_place's record taken from the kept ones, its room used again
// when it has as many fields (else a record of this count is put in its
// place). Apart, so that the common path stays as compact as it was.
[[gnu::noinline]] bool form_in_kept_record(const NamedCallSite& site, const JitWord* words, std::uint64_t n,
                                           std::uint64_t taken, JitWord& out) {
    const runtime::FormNames* names = site_form_names(site);
    Record* r = g_struct_records.pop();
    revive_record(r);
    if (struct_in_place(r).size() != n) r->v = Value::make_struct(runtime::recycled_struct_value(names));
    runtime::StructValue& s = struct_in_place(r);
    s.names = names;
    for (std::uint64_t i = 0; i < n; ++i) {
        // The kept record's value owns nothing (keep_struct_record dropped
        // any other): a number word is written over it as it stands.
        Value& field = s.value(i);
        if (jit::is_number_word(words[i])) field.plain_to_number(std::bit_cast<double>(words[i]));
        else field = argument_value(words, i, taken);
    }
    out = jit::tagged_word(WordTag::Boxed, reinterpret_cast<std::uint64_t>(r));
    return true;
}

// A form's record made straight from the argument words, each field's
// value put in its place as it comes (no argument list between), when
// they are as many as its fields; false leaves the call (and its error)
// to call_constructor.
bool form_in_place(const NamedCallSite& site, const JitWord* words, std::uint64_t n, std::uint64_t taken,
                   JitWord& out) {
    if (n != site.constructor.fields->size()) return false;
    if (g_struct_records.head) return form_in_kept_record(site, words, n, taken, out);
    runtime::StructRef s = runtime::recycled_struct_value(site_form_names(site));
    for (std::uint64_t i = 0; i < n; ++i) s->value(i) = argument_value(words, i, taken);
    out = record_word(Value::make_struct(std::move(s)), false);
    return true;
}

// A kept variant's payload given the argument words. Apart, so that
// constructor_call stays as compact as it was.
[[gnu::noinline]] void kept_payload(std::vector<Value>& payload, const JitWord* words, std::uint64_t n,
                                    std::uint64_t taken) {
    // keep_variant_record left plain values alone in the payload: a
    // number word is written over one as it stands. A payload of another
    // size (a record of another variant's shelf) is cut or grown to this
    // one's in its room, its plain values dropped or unit added.
    if (payload.size() != n) payload.resize(n);
    for (std::uint64_t i = 0; i < n; ++i) {
        if (jit::is_number_word(words[i])) payload[i].plain_to_number(std::bit_cast<double>(words[i]));
        else payload[i] = argument_value(words, i, taken);
    }
}

// A variant's record made straight from the argument words, when they are
// as many as its payload takes: a kept record's names and room used again,
// or a new value whose payload is made with its room; false leaves the call
// (and its error) to call_constructor.
bool variant_in_place(NamedCallSite& site, const JitWord* words, std::uint64_t n, std::uint64_t taken,
                      JitWord& out) {
    const auto& [enum_name, arity] = *site.constructor.variant;
    if (n != arity) return false;
    // The site's name is its own for as long as it lives: the variant's
    // name cut from it once.
    if (site.made_variant.empty()) {
        site.made_variant = runtime::variant_name_of(site.name);
        site.made_shelf = static_cast<std::uint8_t>(KeptVariants::shelf_of(site.made_variant));
        site.made_names = variant_name_words(site.made_variant, enum_name);
    }
    const std::string_view variant = site.made_variant;
    Record* r = g_variant_records.pop(site.made_shelf);
    if (!r) {
        std::vector<Value> payload;
        payload.reserve(n);
        call_arguments(payload, words, n, taken);
        out = record_word(Value::variant(enum_name, std::string(variant), std::move(payload)), false);
        return true;
    }
    revive_record(r);
    runtime::VariantValue& var = variant_in_place(r);
    if (variant.size() > kWordName || enum_name.size() > kWordName) {
        if (!same_short_name(var.variant, variant)) var.variant.assign(variant);
        if (!same_short_name(var.enum_name, enum_name)) var.enum_name.assign(enum_name);
    } else {
        if (!same_name_words(var.variant, site.made_names, variant.size())) var.variant.assign(variant);
        if (!same_name_words(var.enum_name, site.made_names + 2, enum_name.size())) var.enum_name.assign(enum_name);
    }
    kept_payload(var.payload, words, n, taken);
    out = jit::tagged_word(WordTag::Boxed, reinterpret_cast<std::uint64_t>(r));
    return true;
}

// A call by name; the argument words whose bits `taken` sets are released
// by the caller right after the call, so their values move to the callee.
JitWord constant_word(Value&& v);

// A top-level binding read by compiled code: the same value while the
// names stay as they are (only loading a program binds them, and that
// changes the names; a script binds none), kept by the read's site as a
// constant record instead of a lookup by name and a copy of the value at
// every read (a table of texts read in a loop). Apart, as split_in_place:
// inlined, it would make named_call too large to take method_in_place in.
// A number, truth value or unit is kept as its own word (a number in a
// record would send every operator it meets to the runtime); a number
// with no word of its own (an infinity, a NaN) in a constant record.
[[gnu::noinline]] bool global_read(NamedCallSite& site, JitWord name, JitWord& out) {
    const std::uint64_t epoch = interp().names_epoch;
    if (site.resolved_name == name && site.resolved_epoch == epoch) {
        out = site.resolved;
        return true;
    }
    std::vector<Value> args;
    args.push_back(decode(name));
    runtime::EvalResult found = call_at_site(interp(), site, args);
    if (!found) return take(std::move(found), out);
    const Record* key = record_of(name);
    if (!key || !key->constant || !key->v.is_str() || interp().globals.find(key->v.as_str()) == interp().globals.end())
        return take(std::move(found), out);
    const Value& v = found.value();
    if ((v.is_number() && jit::number_fits_word(v.as_number())) || v.kind() == Value::Bool ||
        v.kind() == Value::Unit)
        out = encode(Value(v));
    else
        out = constant_word(Value(v));
    site.resolved = out;
    site.resolved_epoch = epoch;
    site.resolved_name = name;
    return true;
}

// The site's name means a form's or variant's constructor now: compiled
// code may count on its calls running no program code until the names
// change (JitRuntime::constructor_guard).
void hold_made_guard(NamedCallSite& site) {
    if (!site.made_guard_found) {
        site.made_guard_found = true;
        site.made_guard = constructor_guard(site.name);
    }
    if (site.made_guard) *site.made_guard = interp().names_epoch;
}

// Whether argument word `i` goes into a kept payload with nothing that can
// fail: a number, truth value or unit, a record handed over that nothing
// else holds (its value moved), or a text short enough to be copied
// without an allocation (a constant such as `"wall"`, a token's text).
[[gnu::always_inline]] inline bool part_without_failure(const JitWord* words, std::uint64_t i, std::uint64_t taken) {
    if (!jit::is_record_word(words[i])) return true;
    const Record* r = record_of(words[i]);
    if (!r) return false;
    if (i < 64 && ((taken >> i) & 1u) && !r->constant && r->holders == 1) return true;
    return r->v.is_str() && r->v.as_str().size() <= kWordName;
}

// The common case of variant_in_place, done with nothing that can fail:
// a variant whose every part part_without_failure takes, made in a record
// kept on its own name's shelf with a payload of its size (a variant made
// at every step and dropped after its match gives its record to the
// next). Its names are compared a word at a time; false leaves anything
// else to variant_in_place. Taken in, so that the common case makes no
// call.
[[gnu::always_inline]] inline bool parts_into_kept_variant(const NamedCallSite& site, const JitWord* words,
                                                          std::uint64_t n, std::uint64_t taken, JitWord& out) {
    if (site.made_variant.empty() || site.made_variant.size() > kWordName || n != site.constructor.variant->second)
        return false;
    KeptRecords& shelf = g_variant_records.shelves[site.made_shelf];
    Record* r = shelf.head;
    if (!r) return false;
    runtime::VariantValue& var = variant_in_place(r);
    const std::string& enum_name = site.constructor.variant->first;
    if (var.payload.size() != n || enum_name.size() > kWordName ||
        !same_name_words(var.variant, site.made_names, site.made_variant.size()) ||
        !same_name_words(var.enum_name, site.made_names + 2, enum_name.size()))
        return false;
    bool numbers = true;
    for (std::uint64_t i = 0; i < n; ++i)
        if (!jit::is_number_word(words[i])) {
            numbers = false;
            if (!part_without_failure(words, i, taken)) return false;
        }
    shelf.pop();
    --g_variant_records.count;
    revive_record(r);
    // keep_variant_record left plain values alone in the payload: each is
    // written over as it stands.
    for (std::uint64_t i = 0; i < n; ++i) {
        Value& part = var.payload[i];
        if (numbers || jit::is_number_word(words[i])) {
            part.plain_to_number(std::bit_cast<double>(words[i]));
        } else if (!jit::is_record_word(words[i])) {
            part = decode(words[i]);
        } else {
            Record* given = const_cast<Record*>(record_of(words[i]));
            if (i < 64 && ((taken >> i) & 1u) && !given->constant && given->holders == 1) {
                part = std::move(given->v);
                given->v = Value();
            } else {
                part = given->v;
            }
        }
    }
    out = jit::tagged_word(WordTag::Boxed, reinterpret_cast<std::uint64_t>(r));
    return true;
}

// Whether the site's calls may go straight to the constructor it learned:
// while the names are as the site learned them (the check the site's own
// call makes), no isolate checks capabilities and no profiler counts.
bool constructor_straight(const NamedCallSite& site) {
    return site.target == NamedCallSite::Target::Constructor && site.epoch == interp().names_epoch &&
           !interp().granted_caps && !g_bridge.profiled;
}

// A form's or variant's value made straight from the argument words at a
// site constructor_straight takes, before anything else a call by name
// looks at: it runs no program code, so it needs no frames counted, and
// a value rebuilt at every step (a vector, a machine's state) calls it
// more than anything. False leaves the call (another count of arguments)
// to named_call.
bool constructor_call(NamedCallSite& site, const JitWord* args, std::uint64_t n, std::uint64_t taken,
                      JitWord& out) {
    if (!constructor_straight(site)) return false;
    hold_made_guard(site);
    if (!site.constructor.fields && parts_into_kept_variant(site, args, n, taken, out)) return true;
    bool done = false;
    if (!guarded([&] {
            done = site.constructor.fields ? form_in_place(site, args, n, taken, out)
                                           : variant_in_place(site, args, n, taken, out);
            return true;
        }))
        jit::jit_raise();
    return done;
}

// What `list_map(list_iota(len(v) - 1), |i| v[i])` gives: a list's items
// but the last, a text's characters but the last, and for anything else,
// whose length is 0, no items.
Value without_last(const Value& v) {
    std::vector<Value> rest;
    if (v.is_list()) {
        const auto& items = v.as_list().items();
        if (!items.empty()) rest.reserve(items.size() - 1);
        for (std::size_t i = 0; i + 1 < items.size(); ++i) rest.push_back(runtime::clone_value(items[i]));
    } else if (v.is_str()) {
        std::size_t chars = 0;
        for (const char c : v.as_str()) chars += (static_cast<unsigned char>(c) & 0xC0) != 0x80;
        for (std::size_t i = 0; i + 1 < chars; ++i) {
            runtime::EvalResult r = runtime::value_index(v, Value::number(static_cast<double>(i)));
            if (!r) break;
            rest.push_back(r.take());
        }
    }
    return Value::list(std::move(rest));
}

// `xs = __tovu_pop_last(xs)` (mir::kPopLast): the list without its last
// item. A list handed over (the local's old value, which the caller lets go
// of after the call unless the answer is that very word) loses the item in
// place when nothing else holds it.
JitWord pop_last(const JitWord* args, std::uint64_t n, std::uint64_t taken) {
    const JitWord w = n == 1 ? args[0] : jit::kUnitWord;
    const bool handed = n == 1 && (taken & 1u) != 0;
    Record* r = jit::is_record_word(w) ? const_cast<Record*>(record_of(w)) : nullptr;
    if (handed && r && !r->constant && r->holders == 1 && r->v.is_list() && r->v.as_list().unique()) {
        auto& items = runtime::list_make_mut(r->v.as_list());
        if (!items.empty()) items.pop_back();
        return w;
    }
    return encode(without_last(*WordValue(w)));
}

// `__tovu_filled_list(n, v)` (mir::kFilledList): what
// `list_map(list_iota(n), |i| v)` of a literal v gives, the count taken as
// list_iota takes it (and refused where it refuses it), each item a copy
// of v. A count that is a plain whole number is taken as it is, straight
// from compiled code's call (filled_words); any other goes to list_iota.
std::optional<std::size_t> plain_count(JitWord c) {
    const double k = std::bit_cast<double>(c);
    if (!jit::is_number_word(c) || !(k >= 0 && k <= 4096) || std::floor(k) != k) return std::nullopt;
    return static_cast<std::size_t>(k);
}

JitWord filled_words(std::size_t count, JitWord value) {
    if (jit::is_number_word(value)) {
        // Every place made at once, then written as the number (as
        // list_iota makes its items).
        const double d = std::bit_cast<double>(value);
        std::vector<Value> items(count);
        for (Value& item : items) item.plain_to_number(d);
        return encode(Value::list(std::move(items)));
    }
    const WordValue v(value);
    std::vector<Value> items;
    items.reserve(count);
    for (std::size_t i = 0; i < count; ++i) items.push_back(runtime::clone_value(*v));
    return encode(Value::list(std::move(items)));
}

// Compiled code's own entry (JitRuntime::filled_list): 0 where the count
// is not plain, for the call by name to take.
JitWord h_filled_list(JitWord count, JitWord value) {
    const std::optional<std::size_t> k = plain_count(count);
    return k ? filled_words(*k, value) : JitWord{0};
}

bool filled_list(const JitWord* args, std::uint64_t n, JitWord& out) {
    if (n != 2) return false;
    std::optional<std::size_t> count = plain_count(args[0]);
    if (!count) {
        std::vector<Value> iota_args{*WordValue(args[0])};
        runtime::EvalResult made = runtime::builtin_list_iota(interp(), iota_args);
        if (!made) return take(std::move(made), out);
        count = made.value().as_list().size();
    }
    out = filled_words(*count, args[1]);
    return true;
}

// `xs = __tovu_swap_items(xs, i, j)` (mir::kSwapItems): what `a = xs[i]`,
// `xs = list_set(xs, i, xs[j])` and `xs = list_set(xs, j, a)` give; with
// five arguments, `xs[p + q]` (or `p - q`: the operator's number last) is
// the second item, its place worked out after the first read. A list
// handed over that nothing else holds has the items at two whole indexes
// within it swapped where they lie; anything else takes the two reads,
// the operator and list_set's own calls, in their order, so it fails as
// they fail.
[[gnu::cold]] bool swap_items(const JitWord* args, std::uint64_t n, std::uint64_t taken, JitWord& out) {
    if (n != 3 && n != 5) return false;
    const JitWord list = args[0], i = args[1];
    const bool worked = n == 5;
    const std::uint64_t op = worked ? static_cast<std::uint64_t>(std::bit_cast<double>(args[4])) : 0;
    Record* r = jit::is_record_word(list) ? const_cast<Record*>(record_of(list)) : nullptr;
    const bool handed = (taken & 1u) != 0;
    const bool plain = jit::is_number_word(i) && jit::is_number_word(args[2]) &&
                       (!worked || (jit::is_number_word(args[3]) && op <= 1));
    if (handed && plain && r && !r->constant && r->holders == 1 && r->v.is_list() && r->v.as_list().unique()) {
        std::vector<Value>& items = runtime::list_make_mut(r->v.as_list());
        const double a = std::bit_cast<double>(i), p = std::bit_cast<double>(args[2]);
        const double b = !worked ? p : op == 0 ? p + std::bit_cast<double>(args[3]) : p - std::bit_cast<double>(args[3]);
        const auto within = [&](double d) {
            return d >= 0 && d < static_cast<double>(items.size()) &&
                   static_cast<double>(static_cast<std::size_t>(d)) == d;
        };
        if (within(a) && within(b)) {
            std::swap(items[static_cast<std::size_t>(a)], items[static_cast<std::size_t>(b)]);
            out = list;
            return true;
        }
    }
    Value first, second, j;
    {
        const WordValue from(list);
        runtime::EvalResult at_i = runtime::value_index(*from, *WordValue(i));
        if (!at_i) return take(std::move(at_i), out);
        if (worked) {
            runtime::EvalResult place = runtime::eval_binary_op(ast_op(op), *WordValue(args[2]), *WordValue(args[3]));
            if (!place) return take(std::move(place), out);
            j = place.take();
        } else {
            j = *WordValue(args[2]);
        }
        runtime::EvalResult at_j = runtime::value_index(*from, j);
        if (!at_j) return take(std::move(at_j), out);
        first = at_i.take();
        second = at_j.take();
    }
    // list_set itself: the swap is made only where the name means it.
    std::vector<Value> once_args{*WordValue(list), *WordValue(i), std::move(second)};
    runtime::EvalResult once = runtime::builtin_list_set(interp(), once_args);
    if (!once) return take(std::move(once), out);
    std::vector<Value> again_args{once.take(), std::move(j), std::move(first)};
    // (What the caller handed over it lets go of itself, the answer being
    // another word.)
    return take(runtime::builtin_list_set(interp(), again_args), out);
}

// The character-code calls GUIDE.md shows (`hex_u8(text_hex(c), 0).value`)
// by names that still mean the encoders' family, answered as the family
// answers them and as the interpreter's compact_hex_call does: `text_hex`
// of a text its bytes in lower-case hex, `hex_u8(h, k)` of a valid hex
// text of at most eight bytes and a whole offset within it Ok of the
// byte. They run no program code and cannot fail here; anything else
// (another count of arguments, no text, hex that is no hex, an offset
// outside) takes the family's own way, which answers or words the failure.
[[gnu::noinline]] bool hex_call(const NamedCallSite& site, const JitWord* args, std::uint64_t n, JitWord& out) {
    if (site.hex == NamedCallSite::HexCall::None || site.target != NamedCallSite::Target::Family ||
        site.family_checks_paths)
        return false;
    const runtime::Interpreter& in = interp();
    if (site.epoch != in.names_epoch || in.granted_caps || g_bridge.profiled) return false;
    const Record* x = n >= 1 ? record_of(args[0]) : nullptr;
    if (!x || !x->v.is_str()) return false;
    if (site.hex == NamedCallSite::HexCall::TextHex) {
        if (n != 1) return false;
        Value hex = Value::str(codec::hex_encode_lower(std::string_view(x->v.as_str())));
        hex.note_text_ascii(true);
        out = encode(std::move(hex));
        return true;
    }
    if (n != 2 || !jit::is_number_word(args[1])) return false;
    std::uint8_t bytes[runtime::kShortHexBytes];
    std::size_t count = 0;
    if (!runtime::short_hex_bytes(x->v.as_str(), bytes, count)) return false;
    const double off = std::bit_cast<double>(args[1]);
    if (!(off >= 0 && off < static_cast<double>(count)) || std::trunc(off) != off) return false;
    out = encode(Value::ok(Value::number(bytes[static_cast<std::size_t>(off)])));
    return true;
}

bool named_call(NamedCallSite& site, const JitWord* words, std::uint64_t n, std::uint64_t taken, JitWord& out) {
    if (site.pop_last) [[unlikely]] {
        out = pop_last(words, n, taken);
        return true;
    }
    if (site.swap_items) [[unlikely]]
        return swap_items(words, n, taken, out);
    if (site.filled_list) return filled_list(words, n, out);
    // A constructor constructor_call left (another count of arguments):
    // its own error.
    if (constructor_straight(site)) {
        // A variant keeps the list it is given as its payload: made with
        // its room, not grown in a kept argument list that then loses it.
        std::vector<Value> args;
        args.reserve(n);
        call_arguments(args, words, n, taken);
        return take(runtime::call_constructor(site.constructor, site.name, args), out);
    }
    if (site.kind == NamedCallSite::Kind::Method && n > 0) {
        if (site.method_id == runtime::MethodId::Push && push_method_in_place(site, words, n, taken, out)) return true;
        if (const Record* r = method_receiver(words[0])) return method_in_place(site, r, words, n, out);
    }
    if (site.pattern != NamedCallSite::Pattern::None &&
        pattern_in_place(site.pattern == NamedCallSite::Pattern::Test, words, n, out))
        return true;
    if (core_in_place(site, words, n, taken, out)) return true;
    if (site.global_read && n == 1) return global_read(site, words[0], out);
    ArgList list;
    std::vector<Value>& args = *list;
    call_arguments(args, words, n, taken);
    return take(call_at_site(interp(), site, args), out);
}

// ---- the helpers compiled code calls ----

// A text's record, or null.
const Record* text_record(JitWord w) {
    const Record* r = record_of(w);
    return r && r->v.is_str() ? r : nullptr;
}

// The word of a new text record holding `x` then `y`, built where the
// record keeps its text.
// What it knows of its bytes comes from the two parts (each works it out
// once), so a text built piece by piece is indexed and counted by byte.
JitWord joined_texts(const Value& x, const Value& y) {
    const bool ascii = x.text_is_ascii() && y.text_is_ascii();
    Record* r = new_record(Value::str(std::string()), false);
    std::string& s = r->v.as_str();
    s.reserve(x.as_str().size() + y.as_str().size());
    s.append(x.as_str()).append(y.as_str());
    r->v.note_text_ascii(ascii);
    return jit::tagged_word(WordTag::Text, reinterpret_cast<std::uint64_t>(r));
}

JitWord h_binop(JitWord a, JitWord b, std::uint64_t op) {
    // Two numbers the compiled code could not tell were numbers: worked
    // out here as eval_binary_op works them out, with no values made.
    if (jit::is_number_word(a) && jit::is_number_word(b)) {
        const double x = std::bit_cast<double>(a), y = std::bit_cast<double>(b);
        switch (op) {
            case 0: return encode(Value::number(x + y));
            case 1: return encode(Value::number(x - y));
            case 2: return encode(Value::number(x * y));
            case 3: return encode(Value::number(x / y));
            case 7: return jit::bool_word(x < y);
            case 8: return jit::bool_word(x <= y);
            case 9: return jit::bool_word(x > y);
            case 10: return jit::bool_word(x >= y);
            default: break;
        }
    }
    // Equality reads both sides where they are (two texts are compared,
    // not copied first).
    if (op == 5 || op == 6) {
        // Truth values and unit are equal when their kinds are (a word's
        // tag is its kind); two texts when their bytes are.
        auto plain = [](JitWord w) {
            return !jit::is_number_word(w) && static_cast<std::uint8_t>(jit::word_tag(w)) <= 2;
        };
        // A record against unit or a truth value (`t == ()`) reads the
        // record's value where it is and decodes only the plain word.
        const Record* l = text_record(a);
        const Record* r = l ? text_record(b) : nullptr;
        const bool plain_a = plain(a), plain_b = plain(b);
        const Record* one = r || plain_a == plain_b ? nullptr : record_of(plain_a ? b : a);
        const bool eq = plain_a && plain_b ? jit::word_tag(a) == jit::word_tag(b)
                        : r               ? l->v.as_str() == r->v.as_str()
                        : one             ? runtime::values_equal(one->v, decode(plain_a ? a : b))
                                          : runtime::values_equal(*WordValue(a), *WordValue(b));
        return jit::bool_word(op == 5 ? eq : !eq);
    }
    JitWord out = 0;
    // Two texts joined (`syll[a] + syll[b]`, `w + "s"`): their bytes, one
    // after the other, as the general join below gives them.
    if (op == 0)
        if (const Record* l = text_record(a))
            if (const Record* r = text_record(b)) {
                if (!guarded([&] { return (out = joined_texts(l->v, r->v)), true; }))
                    jit::jit_raise();
                return out;
            }
    // A text joined with another value is built once, both sides read
    // where they are (eval_binary_op's order: the text, then the other
    // value's display).
    if (op == 0 && (text_record(a) || text_record(b)) && guarded([&] {
            const WordValue l(a), r(b);
            if (!(*l).is_str() && !(*r).is_str()) return false;
            std::string s;
            if ((*l).is_str()) {
                s.reserve((*l).as_str().size() + ((*r).is_str() ? (*r).as_str().size() : 16));
                s += (*l).as_str();
                runtime::value_display(*r, s);
            } else {
                runtime::value_display(*l, s);
                s += (*r).as_str();
            }
            out = encode(Value::str(std::move(s)));
            return true;
        }))
        return out;
    if (!guarded([&] { return take(runtime::eval_binary_op(ast_op(op), decode(a), decode(b)), out); })) jit::jit_raise();
    return out;
}

// `a + b` where the caller gives up `a` (or `b`) as `given` says: a text
// record no other word holds takes the bytes of the other text at its end
// (or its start), and its own word is the result (the caller keeps it
// instead of releasing it), so a text built piece by piece is not copied
// at every piece, nor a text made for a join given a new record. Anything
// else is the operator's.
JitWord h_text_join(JitWord a, JitWord b, std::uint64_t given) {
    Record* l = const_cast<Record*>(text_record(a));
    Record* r = l ? const_cast<Record*>(text_record(b)) : nullptr;
    if (!r) return h_binop(a, b, 0);
    JitWord out = 0;
    auto alone = [&](const Record* t, std::uint64_t bit) {
        return (given & bit) != 0 && !t->constant && t->holders == 1 && l != r;
    };
    if (!guarded([&] {
            // Mutable access forgets what was known of the characters,
            // which the two parts then tell.
            const bool ascii = l->v.text_is_ascii() && r->v.text_is_ascii();
            if (alone(l, jit::JitRuntime::kJoinGivesLeft)) {
                l->v.as_str().append(r->v.as_str());
                l->v.note_text_ascii(ascii);
                out = a;
            } else if (alone(r, jit::JitRuntime::kJoinGivesRight)) {
                r->v.as_str().insert(0, l->v.as_str());
                r->v.note_text_ascii(ascii);
                out = b;
            } else {
                out = joined_texts(l->v, r->v);
            }
            return true;
        }))
        jit::jit_raise();
    return out;
}

std::uint64_t h_truthy(JitWord a) {
    if (const Record* r = record_of(a)) return runtime::truthy(r->v) ? 1 : 0;
    return runtime::truthy(decode(a)) ? 1 : 0;
}

// The compiled calls in progress when a helper that may run program code is
// called: the code sets `depth` to the index a callee would take first.
std::uint64_t compiled_frames() { return jit::call_frames().depth; }

// A site learns what its name means from an ordinary call. For a name of
// list_map, list_filter or list_find that no program function or global holds, that
// call is made here on an empty list (which calls nothing and answers
// nothing anyone sees), so that list_call_compiled maps the list of the
// site's first call too instead of the interpreter; false when the site
// learned nothing it may use.
bool learn_list_site(NamedCallSite& site, JitWord closure) {
    runtime::Interpreter& in = interp();
    if (site.kind != NamedCallSite::Kind::Named || in.granted_caps || g_bridge.profiled) return false;
    const std::optional<runtime::BuiltinId> id = runtime::find_core_builtin(site.name);
    if (!id || (*id != runtime::BuiltinId::list_map && *id != runtime::BuiltinId::list_filter &&
                *id != runtime::BuiltinId::list_find))
        return false;
    if (in.functions.find(site.name) != in.functions.end() || in.globals.find(site.name) != in.globals.end())
        return false;
    std::vector<Value> args;
    args.reserve(2);
    args.push_back(Value::list(std::vector<Value>()));
    args.push_back(decode(closure));
    return static_cast<bool>(call_at_site_fully(in, site, args)) && site.epoch == in.names_epoch;
}

using ClosureEntry = JitWord (*)(JitWord, const JitWord*);
constexpr std::size_t kFilterRoom = 16;
// Items of the shortest list whose map, filter or find reads the closure's
// shape (a part test, sums, a gather) instead of calling it on each item.
constexpr std::size_t kLeastShaped = 8;

// A record that lends a compiled closure a list, form or variant where it
// lies, for a parameter the closure only reads (never keeps past the call):
// its value holds the item's bits, shared without counting a holder, and it
// is constant, so no release frees it or what it holds. Its value is made
// unit again before the record goes, never destroyed; a failure that
// leaves past it (jit_raise) leaves nothing to give back either.
class LentRecord {
public:
    static bool lends(const Value& v) {
        return v.kind() == Value::List || v.kind() == Value::Struct || v.kind() == Value::Variant;
    }
    explicit LentRecord(const Value& v) {
        std::memcpy(static_cast<void*>(&r_.v), static_cast<const void*>(&v), sizeof(Value));
        r_.constant = true;
    }
    ~LentRecord() { new (&r_.v) Value(); }
    LentRecord(const LentRecord&) = delete;
    LentRecord& operator=(const LentRecord&) = delete;
    JitWord word() { return jit::tagged_word(tag_for(r_.v), reinterpret_cast<std::uint64_t>(&r_)); }

private:
    Record r_{};
};

// The closure `entry` called on the item `x` as compiled code calls it, its
// answer's word the caller's. A number that fits a word is the word itself:
// nothing to make or release around the call. A closure that only reads
// its parameter is lent a list or form where it lies.
JitWord call_on_item(const Value& x, ClosureEntry entry, const JitWord* captures, bool borrows, bool takes,
                     jit::CallFrames& frames, std::uint64_t depth) {
    if (x.is_number() && jit::number_fits_word(x.as_number())) {
        frames.depth = depth;
        return entry(std::bit_cast<JitWord>(x.as_number()), captures);
    }
    if (borrows && LentRecord::lends(x)) {
        LentRecord lent(x);
        frames.depth = depth;
        return entry(lent.word(), captures);
    }
    const JitWord item = encode(runtime::clone_value(x));
    frames.depth = depth;
    const JitWord r = entry(item, captures);
    // A closure that takes its parameter released the copy itself.
    if (!takes) release_word(item);
    return r;
}

// The closure called on each item of `items`: a map's answers appended to
// `answer`, a filter's kept items (the vector of the answer's list). The
// answer's record is the caller's alone until it returns (the closure
// never sees it); the list's record is held by the caller's word for the
// whole call.
//
// A map whose closure answers alike for every item (answers_alike) is
// called on the first item only; the others take copies of its answer,
// which is what each call would have given.
template <bool Map>
void list_call_items(const runtime::ListRef& items, ClosureEntry entry, const JitWord* captures, bool borrows,
                     bool takes, const runtime::PartTest* part, const runtime::ItemGather* gather,
                     std::vector<Value>& answer, bool alike = false) {
    jit::CallFrames& frames = jit::call_frames();
    const std::uint64_t depth = frames.depth;
    // A map answers every item. A filter's answer has room at once for
    // what a short list may keep (grown from nothing, its doublings cost
    // more than its calls), a long list's grows as items are kept.
    answer.reserve(Map ? items.size() : std::min<std::size_t>(items.size(), kFilterRoom));
    for (std::size_t i = 0; i < items.size(); ++i) {
        if (Map && alike && i == 1) {
            const Value first = answer.front();
            answer.resize(items.size(), first);
            return;
        }
        const Value& x = items.items()[i];
        if (const std::optional<bool> hit = part ? part->test(x) : std::nullopt) {
            if (*hit) answer.push_back(runtime::clone_value(x));
            continue;
        }
        if (const Value* item = gather ? gather->at(x) : nullptr) {
            answer.push_back(runtime::clone_value(*item));
            continue;
        }
        const JitWord r = call_on_item(x, entry, captures, borrows, takes, frames, depth);
        if (jit::is_number_word(r)) {
            if (Map) answer.push_back(Value::number(std::bit_cast<double>(r)));
            continue;
        }
        if (Map) answer.push_back(decode(r));
        else if (r == jit::bool_word(true)) answer.push_back(runtime::clone_value(x));
        if (jit::is_record_word(r)) release_word(r);
    }
}

// Whether a map closure gives every item the same answer, read from its
// source: a name other than its parameter (a variant without parts, as in
// `list_map(road, |c| Empty)`, a top-level bind, a capture), which nothing
// the closure does can change between two items, or unit. (A number, text
// or boolean literal is an item gather's constant.) A name that fails
// fails on the first item, as before; the copies of one answer are what
// decoding each call's answer gives.
bool answers_alike(const ClosureRecord& f) {
    const lang::ClosureExpr* src = f.entry && f.entry->function ? f.entry->function->source.get() : nullptr;
    if (!src || src->params.size() != 1 || !src->body) return false;
    const lang::Expr& body = *src->body;
    if (body.kind() == lang::Expr::Unit) return true;
    return body.kind() == lang::Expr::Ident && body.known<lang::IdentExpr>().name != src->params[0];
}

// list_find's item: the first the closure answers true for, or null.
const Value* find_item(const runtime::ListRef& items, ClosureEntry entry, const JitWord* captures, bool borrows,
                       bool takes, const runtime::PartTest* part) {
    jit::CallFrames& frames = jit::call_frames();
    const std::uint64_t depth = frames.depth;
    for (std::size_t i = 0; i < items.size(); ++i) {
        const Value& x = items.items()[i];
        if (const std::optional<bool> hit = part ? part->test(x) : std::nullopt) {
            if (*hit) return &x;
            continue;
        }
        const JitWord r = call_on_item(x, entry, captures, borrows, takes, frames, depth);
        if (r == jit::bool_word(true)) return &x;
        if (jit::is_record_word(r)) release_word(r);
    }
    return nullptr;
}

// The test of one part of each item a find or a filter closure makes, as
// the interpreter's list_find reads it (builtins/core/part_test.h), its
// value taken from the closure's captures.
template <class Shape>
std::optional<Shape> closure_shape_of(const ClosureRecord& f) {
    if (!f.entry || !f.entry->function || !f.entry->function->source) return std::nullopt;
    const lang::ClosureExpr& src = *f.entry->function->source;
    if (src.params.size() != 1 || !src.body) return std::nullopt;
    const std::vector<std::string>& names = f.entry->function->captures;
    return Shape::of(src.params[0], *src.body, [&](std::string_view name) -> std::optional<Value> {
        for (std::size_t i = 0; i < names.size() && i < f.captures.size(); ++i)
            if (names[i] == name) return decode(f.captures[i]);
        return std::nullopt;
    });
}
std::optional<runtime::PartTest> part_test_of(const ClosureRecord& f) { return closure_shape_of<runtime::PartTest>(f); }

// The same for a map closure that reads an item of a captured list
// (builtins/core/item_gather.h).
std::optional<runtime::ItemGather> item_gather_of(const ClosureRecord& f) {
    // Asked at every call of list_map: any other body is turned down here.
    const lang::ClosureExpr* src = f.entry && f.entry->function ? f.entry->function->source.get() : nullptr;
    if (!src || !src->body || !runtime::ItemGather::may_gather(*src->body)) return std::nullopt;
    return closure_shape_of<runtime::ItemGather>(f);
}

// The same for a map closure of sums and products of numbers
// (builtins/core/item_arith.h).
std::optional<runtime::ItemArith> item_arith_of(const ClosureRecord& f) {
    const lang::ClosureExpr* src = f.entry && f.entry->function ? f.entry->function->source.get() : nullptr;
    if (!src || !src->body || !runtime::ItemArith::may_compute(*src->body)) return std::nullopt;
    return closure_shape_of<runtime::ItemArith>(f);
}

// What a call of list_map, list_filter or list_find does once the shapes
// it reads the closure by are known (none for a short list).
struct ListCallWork {
    const Record* xs;
    runtime::BuiltinId id;
    ClosureEntry entry;
    const JitWord* captures;
    bool borrows;
    bool takes;
    const ClosureRecord* f;
    JitWord* out;
    const runtime::PartTest* test = nullptr;
    std::optional<runtime::ItemArith>* arith = nullptr;
    const runtime::ItemGather* gather = nullptr;
};

bool list_call_work(ListCallWork& w) {
    return guarded([&] {
        if (w.id == runtime::BuiltinId::list_find) {
            const Value* hit = find_item(w.xs->v.as_list(), w.entry, w.captures, w.borrows, w.takes, w.test);
            *w.out = hit ? encode(runtime::clone_value(*hit)) : jit::kUnitWord;
            return true;
        }
        *w.out = record_word(Value::list(std::vector<Value>()), false);
        runtime::ListRef& kept = const_cast<Record*>(record_of(*w.out))->v.as_list();
        std::vector<Value>& answer = runtime::list_make_mut(kept);
        if (w.arith && *w.arith) {
            // The sums hold the captured lists they read; they go before
            // any closure runs, which may then grow those lists in place.
            const bool done = (*w.arith)->map(w.xs->v.as_list().items(), answer);
            w.arith->reset();
            if (done) return true;
        }
        if (w.id == runtime::BuiltinId::list_map)
            list_call_items<true>(w.xs->v.as_list(), w.entry, w.captures, w.borrows, w.takes, nullptr, w.gather, answer,
                                  !w.gather && answers_alike(*w.f));
        else list_call_items<false>(w.xs->v.as_list(), w.entry, w.captures, w.borrows, w.takes, w.test, nullptr,
                                       answer);
        return true;
    });
}

// A long list's call reads the closure's shapes, which hold values of its
// captures. The calls of the closure then run caught: a failure in one
// comes back here, and the shapes are let go of before it goes on out.
[[gnu::noinline]] bool list_call_shaped(ListCallWork& w) {
    const bool map = w.id == runtime::BuiltinId::list_map;
    const std::optional<runtime::PartTest> part = map ? std::nullopt : part_test_of(*w.f);
    std::optional<runtime::ItemArith> arith = map ? item_arith_of(*w.f) : std::nullopt;
    const std::optional<runtime::ItemGather> gather = map && !arith ? item_gather_of(*w.f) : std::nullopt;
    if (!part && !arith && !gather) return list_call_work(w);
    w.test = part ? &*part : nullptr;
    w.arith = &arith;
    w.gather = gather ? &*gather : nullptr;
    return jit::run_catching([](void* work) { return list_call_work(*static_cast<ListCallWork*>(work)); }, &w);
}

// `list_map(xs, f)`, `list_filter(xs, f)` and `list_find(xs, f)` of a list
// and a compiled closure of one parameter, the closure called straight on each item as
// compiled code calls it, when nothing lies on the call's way (as for
// core_in_place). A failure inside the closure leaves through jit_raise,
// past the frames of the call: the answer is built in a record, which the
// run frees with the others, and what the shapes hold is let go of on the
// way (list_call_shaped).
[[gnu::noinline]] bool list_call_compiled(const char* name, std::uint64_t len, const JitWord* words,
                                          ClosureRecord* f, JitWord& out) {
    const Record* xs = record_of(words[0]);
    if (f->head.params != 1 || !xs || !xs->v.is_list()) return false;
    NamedCallSite& site = g_sites.at(name, len);
    if ((site.epoch != interp().names_epoch || site.target == NamedCallSite::Target::None) &&
        !learn_list_site(site, words[1]))
        return false;
    if (!site.direct || site.epoch != interp().names_epoch || interp().granted_caps) return false;
    const runtime::BuiltinId id = site.core.id;
    if (id != runtime::BuiltinId::list_map && id != runtime::BuiltinId::list_filter &&
        id != runtime::BuiltinId::list_find)
        return false;
    ListCallWork work{xs, id, reinterpret_cast<ClosureEntry>(*f->head.entry), f->head.captures,
                      (f->head.borrows & 1u) != 0, (f->head.takes & 1u) != 0, f, &out};
    // Reading a shape from the closure's body and its captures costs more
    // than the few calls of a short list it would spare (a chord's notes,
    // a record's parts): such a list is mapped by calling the closure.
    const bool ok = xs->v.as_list().size() >= kLeastShaped ? list_call_shaped(work) : list_call_work(work);
    if (!ok) jit::jit_raise();
    return true;
}

// `__tovu_map_count(n, f)` (mir::kMapCount): what `list_map(list_iota(n),
// f)` gives. A closure that reads each answer where it lies (`|i| xs[i]`,
// `|i| xs[i + k]`, `|i| 0`; builtins/core/item_gather.h) has its answers
// taken for the indexes 0 to n - 1, and a closure of sums (a row remade
// over its places, `|j| r[j] - f * p[j]`; builtins/core/item_arith.h) is
// worked out over them, with no list of them made, while
// list_map means the built-in (its site as list_call_compiled finds it);
// an index it would not plainly read (the closure would fail there, or
// answer otherwise) and anything else make the list and call the map, as
// the two calls did, with their errors.
JitWord h_call_named(const char* name, std::uint64_t len, const JitWord* args, std::uint64_t n);
constexpr std::uint64_t kGatheredCountMost = std::uint64_t{1} << 24;

// The closure of `__tovu_map_count(n, f)` when its answers may be had
// without calling it: a compiled closure of one parameter, a count
// list_iota takes (its places in `count`) and list_map the built-in.
ClosureRecord* map_count_closure(const JitWord* words, std::uint64_t& count) {
    if (!jit::is_number_word(words[0])) return nullptr;
    ClosureRecord* f = closure_of(words[1]);
    if (!f || f->head.params != 1) return nullptr;
    static const char kMap[] = "list_map";
    NamedCallSite& site = g_sites.at(kMap, sizeof kMap - 1);
    if ((site.epoch != interp().names_epoch || site.target == NamedCallSite::Target::None) &&
        !learn_list_site(site, words[1]))
        return nullptr;
    if (!site.direct || site.epoch != interp().names_epoch || interp().granted_caps ||
        site.core.id != runtime::BuiltinId::list_map)
        return nullptr;
    count = platform::saturate_u64(std::bit_cast<double>(words[0]));
    return count > kGatheredCountMost ? nullptr : f;
}

// A closure that reads each answer where it lies.
bool map_count_gathered(const ClosureRecord& f, std::uint64_t count, JitWord& out) {
    const std::optional<runtime::ItemGather> gather = item_gather_of(f);
    if (!gather) return false;
    std::vector<Value> answer;
    answer.reserve(static_cast<std::size_t>(count));
    for (std::uint64_t i = 0; i < count; ++i) {
        const Value* item = gather->at(Value::number(static_cast<double>(i)));
        if (!item) return false;
        answer.push_back(runtime::clone_value(*item));
    }
    out = record_word(Value::list(std::move(answer)), false);
    return true;
}

// A closure of sums (as list_call_compiled works one out), worked out
// over the places themselves; it runs no closure, so nothing it holds is
// left behind by a failure.
bool map_count_summed(const ClosureRecord& f, std::uint64_t count, JitWord& out) {
    const std::optional<runtime::ItemArith> arith = item_arith_of(f);
    if (!arith) return false;
    std::vector<Value> answer;
    if (!arith->map_places(static_cast<std::size_t>(count), answer)) return false;
    out = record_word(Value::list(std::move(answer)), false);
    return true;
}

[[gnu::noinline]] JitWord map_count(const JitWord* words, std::uint64_t n) {
    JitWord out = 0;
    bool done = false;
    if (n == 2 && !guarded([&] {
            std::uint64_t count = 0;
            if (const ClosureRecord* f = map_count_closure(words, count))
                done = map_count_gathered(*f, count, out) || map_count_summed(*f, count, out);
            return true;
        }))
        jit::jit_raise();
    if (done) return out;
    static const char kIota[] = "list_iota";
    static const char kMap[] = "list_map";
    const JitWord count = n > 0 ? words[0] : jit::kUnitWord;
    const JitWord indexes = h_call_named(kIota, sizeof kIota - 1, &count, 1);
    const JitWord args[2] = {indexes, n > 1 ? words[1] : jit::kUnitWord};
    const JitWord r = h_call_named(kMap, sizeof kMap - 1, args, n > 1 ? 2 : 1);
    release_word(indexes);
    return r;
}

JitWord closure_word(ClosureRecord* r, void* const* entry, std::uint64_t params, std::uint64_t borrows);
JitWord h_retain(JitWord w);

// The same for a closure value read back out of a list or a form (`rules =
// [less_salt, vegan]`, `list_map(lines, rules[r])`): a value compiled code
// made keeps its compiled function, which a closure record of its own
// calls for the while of the call, its captures copied in as words.
//
// A value passed down as an argument is called again and again (the order
// of a sort, the test of a search): the closure record made for it is kept
// in a small table by the function value it was made from, and the next
// call of that value takes it again instead of copying the captures anew.
// The record keeps the value, so the address it is found by stays that
// value's while the table holds it; the captures are never changed by a
// call, so one record serves every call.
JitWord made_closure_word(JitWord value, std::uint64_t params) {
    const Record* held = record_of(value);
    if (!held || held->v.kind() != Value::Fn || !g_closure_table) return 0;
    const runtime::FnValue& fn = held->v.as_fn();
    MadeClosure& kept = g_made_closures[(reinterpret_cast<std::uintptr_t>(&fn) >> 4) % std::size(g_made_closures)];
    if (kept.fn == &fn && kept.params == params) return h_retain(kept.word);
    const ClosureTable::Entry* e = g_closure_table->entry_of(fn);
    if (!e || !e->compiled || e->params != params || !fn.captures) return 0;
    const std::vector<std::string>& names = e->function->captures;
    for (const std::string& c : names)
        if (!fn.captures->find(c)) return 0;
    auto* r = new_closure_record();
    r->entry = e;
    r->value = held->v;
    r->captures.reserve(names.size());
    for (const std::string& c : names) r->captures.push_back(encode_copy(*fn.captures->find(c)));
    const JitWord w = closure_word(r, e->compiled, e->params, e->borrows);
    if (kept.word) release_word(kept.word);
    kept = MadeClosure{&fn, params, h_retain(w)};
    return w;
}

[[gnu::noinline]] bool list_call_made_closure(const char* name, std::uint64_t len, const JitWord* words,
                                              JitWord& out) {
    const JitWord w = made_closure_word(words[1], 1);
    if (!w) return false;
    const bool done = list_call_compiled(name, len, words, closure_of(w), out);
    release_word(w);
    return done;
}

// Calls of other names and arguments leave at the first test.
inline bool list_call_compiled(const char* name, std::uint64_t len, const JitWord* words, std::uint64_t n,
                               JitWord& out) {
    if (n != 2) return false;
    if (ClosureRecord* f = closure_of(words[1])) return list_call_compiled(name, len, words, f, out);
    return jit::is_record_word(words[1]) && list_call_made_closure(name, len, words, out);
}

// hex_call from outside a guarded call.
[[gnu::noinline]] bool hex_guarded(const NamedCallSite& site, const JitWord* args, std::uint64_t n, JitWord& out) {
    bool done = false;
    if (!guarded([&] { return (done = hex_call(site, args, n, out)), true; })) jit::jit_raise();
    return done;
}

// A store command by a name that still means it, done before anything
// else a call by name looks at: it runs no program code, so it needs no
// frames counted, and its sites are among the most called (a table kept in
// the store is read and written at every step).
bool store_call(const NamedCallSite& site, const JitWord* args, std::uint64_t n, JitWord& out) {
    if (site.target != NamedCallSite::Target::Family) return false;
    // (The character-code calls are the other family calls answered
    // straight: tested here, where every other call already leaves, they
    // add no test to the calls of any other kind.)
    if (site.store == runtime::StoreCall::None) return site.hex != NamedCallSite::HexCall::None && hex_guarded(site, args, n, out);
    const runtime::Interpreter& in = interp();
    if (site.epoch != in.names_epoch || in.granted_caps) return false;
    bool done = false;
    if (!guarded([&] { return (done = store_in_place(site, args, n, out)), true; })) jit::jit_raise();
    return done;
}

// `substr` by a name that still means it, done before the rest a call by
// name looks at, as store_call: it runs no program code, so it needs no
// frames counted, and a loop reading a text character by character calls
// it at every step.
bool substr_call(NamedCallSite& site, const JitWord* args, std::uint64_t n, JitWord& out) {
    if (!site.direct || site.core.id != runtime::BuiltinId::substr) return false;
    bool done = false;
    if (!guarded([&] { return (done = core_in_place(site, args, n, 0, out)), true; })) jit::jit_raise();
    return done;
}

// A form's field read by a name after a point (`q.steps` of a record
// taken out of a list), done before anything else a call by name looks
// at, as method_in_place reads it: the first field of that name. Records
// of one form share their names (runtime::FormNames, kept for the
// program's life), so the place a site found the field at in the last
// one is where the next one of that form has it.
struct KeptField {
    const NamedCallSite* site = nullptr;
    const runtime::FormNames* names = nullptr;
    std::size_t at = 0;
};
KeptField g_kept_fields[64];

bool field_read_call(const NamedCallSite& site, const JitWord* args, std::uint64_t n, JitWord& out) {
    if (site.kind != NamedCallSite::Kind::Method || n != 1) return false;
    const Record* r = record_of(args[0]);
    if (!r || r->v.kind() != Value::Struct) return false;
    const runtime::StructValue& rec = r->v.as_struct();
    const auto at = reinterpret_cast<std::uintptr_t>(&site);
    KeptField& kept = g_kept_fields[((at * 0x9E3779B97F4A7C15ull) >> 40) % std::size(g_kept_fields)];
    if (kept.site == &site && kept.names == rec.names) {
        out = encode_copy(rec.value(kept.at));
        return true;
    }
    for (std::size_t i = 0; i < rec.size(); ++i)
        if (same_field_name(rec.field_name(i), site.method)) {
            kept = KeptField{&site, rec.names, i};
            out = encode_copy(rec.value(i));
            return true;
        }
    return false;
}

// A `for` loop's setting out, done on the words before anything else a
// call by name looks at: a loop over a chord's few notes or a range of a
// few numbers sets out as often as it goes round, and the general way
// (argument values made, the runtime's names compared one by one) cost
// more than its rounds. Numbers that fit a word, lists and texts are read
// here; anything else (a failure to report included) takes the general
// way.
bool loop_step_call(const NamedCallSite& site, const JitWord* args, std::uint64_t n, JitWord& out) {
    using Step = NamedCallSite::LoopStep;
    const auto number = [&](std::uint64_t i) { return std::bit_cast<double>(args[i]); };
    switch (site.loop_step) {
        case Step::None: return false;
        case Step::RangeStart:
        case Step::RangeRounds: {
            if (n != 2 || !jit::is_number_word(args[0]) || !jit::is_number_word(args[1])) return false;
            const std::int64_t lo = runtime::number_to_range(number(0));
            const double v = site.loop_step == Step::RangeStart
                                 ? static_cast<double>(lo)
                                 : runtime::range_rounds(lo, runtime::number_to_range(number(1)));
            out = encode(Value::number(v));
            return true;
        }
        case Step::Iterate: {
            if (n != 1) return false;
            if (jit::is_number_word(args[0])) {
                // counted through by the loop, never built
                const double rounds = static_cast<double>(std::max<std::int64_t>(runtime::number_to_range(number(0)), 0));
                out = encode(Value::number(rounds));
                return true;
            }
            const Record* r = record_of(args[0]);
            if (!r) return false;
            if (r->v.is_list()) out = encode(runtime::clone_value(r->v));
            else if (r->v.is_str()) out = encode(Value::list(runtime::text_characters(r->v.as_str())));
            else return false;
            return true;
        }
        case Step::Rounds:
        case Step::Counts: {
            if (n != 1) return false;
            const bool counts = jit::is_number_word(args[0]);
            const Record* r = counts ? nullptr : record_of(args[0]);
            if (!counts && !(r && r->v.is_list())) return false;
            if (site.loop_step == Step::Counts) out = jit::bool_word(counts);
            else out = counts ? args[0] : encode(Value::number(static_cast<double>(r->v.as_list().size())));
            return true;
        }
    }
    return false;
}

JitWord joined_key_call(NamedCallSite& site, const JitWord* args, std::uint64_t n);
bool try_compiled(const NamedCallSite& site, const JitWord* args, std::uint64_t n, JitWord& out);

JitWord h_call_named(const char* name, std::uint64_t len, const JitWord* args, std::uint64_t n) {
    JitWord out = 0;
    NamedCallSite& site = g_sites.at(name, len);
    if (site.filled_list && n == 2)
        if (const std::optional<std::size_t> count = plain_count(args[0])) return filled_words(*count, args[1]);
    if (site.joined_key) return joined_key_call(site, args, n);
    if (site.map_count) [[unlikely]] return map_count(args, n);
    if (loop_step_call(site, args, n, out)) return out;
    if (field_read_call(site, args, n, out)) return out;
    if (store_call(site, args, n, out)) return out;
    if (substr_call(site, args, n, out)) return out;
    if (constructor_call(site, args, n, 0, out)) return out;
    if (list_call_compiled(name, len, args, n, out)) return out;
    if (site.target == NamedCallSite::Target::Core && site.core.id == runtime::BuiltinId::try_call &&
        try_compiled(site, args, n, out))
        return out;
    if (!guarded([&] {
            const mir_calls::OuterFrames outer(interp(), compiled_frames());
            return named_call(site, args, n, 0, out);
        }))
        jit::jit_raise();
    return out;
}

// A top-level binding read from compiled code: the call by name, whose
// site keeps the value while the names stay as they are; the code's own
// cell then keeps it too.
JitWord h_global_read(std::uint64_t* cell, const char* name, std::uint64_t len, JitWord name_word) {
    const JitWord out = h_call_named(name, len, &name_word, 1);
    const NamedCallSite& site = g_sites.at(name, len);
    if (site.global_read && site.resolved_name == name_word && site.resolved_epoch == interp().names_epoch &&
        site.resolved == out) {
        cell[1] = out;
        cell[0] = site.resolved_epoch;
    }
    return out;
}

JitWord h_call_named_taking(const char* name, std::uint64_t len, const JitWord* args, std::uint64_t n,
                            std::uint64_t taken) {
    JitWord out = 0;
    NamedCallSite& site = g_sites.at(name, len);
    // (The parts of a joined key are read, never taken.)
    if (site.joined_key) return joined_key_call(site, args, n);
    if (site.map_count) [[unlikely]] return map_count(args, n);
    if (loop_step_call(site, args, n, out)) return out;
    if (field_read_call(site, args, n, out)) return out;
    if (store_call(site, args, n, out)) return out;
    if (substr_call(site, args, n, out)) return out;
    if (constructor_call(site, args, n, taken, out)) return out;
    if (list_call_compiled(name, len, args, n, out)) return out;
    if (!guarded([&] {
            const mir_calls::OuterFrames outer(interp(), compiled_frames());
            return named_call(site, args, n, taken, out);
        }))
        jit::jit_raise();
    return out;
}

// The key of a store command given its parts, written into `key` as the
// joins that made it wrote it: each text part's bytes and every other
// part's display, in order (a join next to a text is that, and the
// lowering gives only keys each of whose joins has a text on one side).
void joined_key(const JitWord* parts, std::uint64_t n, std::string& key) {
    key.clear();
    for (std::uint64_t i = 0; i < n; ++i) {
        if (const Record* t = text_record(parts[i])) key += t->v.as_str();
        else runtime::value_display(*WordValue(parts[i]), key);
    }
}

// The room joined keys are written into, kept from call to call.
std::string g_joined_key;

// `__tovu_joined_key:<parts>:<command>(parts..., rest...)`: the store
// command done on the key joined into g_joined_key while the command's
// name means it; anything else (a name given to a function, a capability
// check, a call the store's own path answers) calls the command by its
// name with the key as a text of its own.
void find_bump_commands(NamedCallSite& site);
bool bump_in_place(const NamedCallSite& site, std::string_view k, JitWord by);
JitWord store_bump_call(NamedCallSite& site, const JitWord* args, std::uint64_t n);

JitWord joined_key_call(NamedCallSite& site, const JitWord* args, std::uint64_t n) {
    if (site.set_command || (!site.command && site.name.starts_with(mir::kStoreBumpCall)))
        return store_bump_call(site, args, n);
    if (!site.command) {
        std::string_view rest = site.name.substr(mir::kJoinedKeyCall.size());
        const std::size_t colon = rest.find(':');
        std::uint64_t parts = 0;
        for (char ch : rest.substr(0, colon)) parts = parts * 10 + static_cast<std::uint64_t>(ch - '0');
        rest.remove_prefix(colon + 1);
        site.key_parts = parts;
        site.command = &g_sites.at(rest.data(), rest.size());
    }
    NamedCallSite& command = *site.command;
    const std::uint64_t parts = site.key_parts;
    if (parts == 0 || n < parts) return h_call_named(command.key, command.name.size(), args, n);
    JitWord out = 0;
    bool done = false;
    const bool ok = guarded([&] {
        joined_key(args, parts, g_joined_key);
        const runtime::Interpreter& in = interp();
        if (command.store != runtime::StoreCall::None && command.target == NamedCallSite::Target::Family &&
            command.epoch == in.names_epoch && !in.granted_caps)
            done = store_by_key(command, g_joined_key, args + parts, n - parts, out);
        // A counter read and written back under the key (its site is one
        // of the runtime's, marked joined_key too).
        else if (command.joined_key && n - parts == 2) {
            find_bump_commands(command);
            if ((done = bump_in_place(command, g_joined_key, args[parts + 1]))) out = jit::kUnitWord;
        }
        if (!done) out = encode(Value::str(g_joined_key));
        return true;
    });
    if (!ok) jit::jit_raise();
    if (done) return out;
    // The command called with the key made here in the parts' place; a
    // failure of the command comes back here first, for the key to go
    // before it raises on (the raise leaves by a long jump).
    struct KeyedCall {
        const NamedCallSite* command;
        std::vector<JitWord> words;
        JitWord result;
    };
    bool called = false;
    JitWord result = 0;
    {
        KeyedCall c{&command, std::vector<JitWord>(args + parts - 1, args + n), 0};
        c.words[0] = out;
        called = jit::run_catching(
            [](void* context) {
                KeyedCall& k = *static_cast<KeyedCall*>(context);
                k.result = h_call_named(k.command->key, k.command->name.size(), k.words.data(), k.words.size());
                return true;
            },
            &c);
        release_word(c.words[0]);
        result = c.result;
    }
    if (!called) jit::jit_raise();
    return result;
}

// The two command sites of a counter's site (mir::kStoreBumpCall), found
// on its first call.
void find_bump_commands(NamedCallSite& site) {
    if (site.set_command) return;
    site.command = &g_sites.at("st_get", 6);
    site.set_command = &g_sites.at("st_set", 6);
    site.bump_takes = site.name.ends_with('-');
}

// `st_set(k, st_get(k, d) + by)` (or `- by`) done on the kept number where
// the store keeps it, with one lookup of the key, while both names mean the
// store's commands and the kept value and `by` are numbers; false, with
// nothing done, for anything else.
bool bump_in_place(const NamedCallSite& site, std::string_view k, JitWord by) {
    const NamedCallSite& get = *site.command;
    const NamedCallSite& set = *site.set_command;
    runtime::Interpreter& in = interp();
    if (!jit::is_number_word(by) || get.store != runtime::StoreCall::Get || set.store != runtime::StoreCall::Set ||
        get.target != NamedCallSite::Target::Family || set.target != NamedCallSite::Target::Family ||
        get.epoch != in.names_epoch || set.epoch != in.names_epoch || in.granted_caps)
        return false;
    Value* kept = const_cast<Value*>(runtime::store_find(in, k));
    if (!kept || !kept->is_number()) return false;
    const double d = std::bit_cast<double>(by);
    kept->plain_to_number(site.bump_takes ? kept->as_number() - d : kept->as_number() + d);
    return true;
}

// `__tovu_store_bump:+(k, d, by)`: bump_in_place on a text key; anything
// else (a missing key, a kept text, list or record, `by` of another kind, a
// name given another meaning) is the two calls by name and the operator
// between them, as written.
JitWord store_bump_call(NamedCallSite& site, const JitWord* args, std::uint64_t n) {
    find_bump_commands(site);
    if (n == 3)
        if (const Record* key = text_record(args[0])) {
            bool done = false;
            if (!guarded([&] { return (done = bump_in_place(site, key->v.as_str(), args[2])), true; }))
                jit::jit_raise();
            if (done) return jit::kUnitWord;
        }
    // The get, the operator and the set as written; a failure of any of
    // them comes back here first, for the values held between them to go
    // before it raises on (the raise leaves by a long jump).
    struct BumpCall {
        const NamedCallSite* get;
        const NamedCallSite* set;
        const JitWord* args;
        bool takes;
        bool got_made, sum_made;
        JitWord got, sum, result;
    } c{site.command, site.set_command, args, site.bump_takes, false, false, 0, 0, 0};
    const bool called = jit::run_catching(
        [](void* context) {
            BumpCall& b = *static_cast<BumpCall*>(context);
            b.got = h_call_named(b.get->key, b.get->name.size(), b.args, 2);
            b.got_made = true;
            b.sum = h_binop(b.got, b.args[2], b.takes ? 1 : 0);
            b.sum_made = true;
            const JitWord words[2] = {b.args[0], b.sum};
            b.result = h_call_named(b.set->key, b.set->name.size(), words, 2);
            return true;
        },
        &c);
    if (c.got_made) release_word(c.got);
    if (c.sum_made) release_word(c.sum);
    if (!called) jit::jit_raise();
    return c.result;
}

// Whether two values are one list, form or variant object (a copy of a
// field shares the field's object).
bool same_object(const Value& a, const Value& b) {
    if (a.kind() != b.kind()) return false;
    switch (a.kind()) {
        case Value::List: return a.as_list().get() == b.as_list().get();
        case Value::Struct: return a.struct_ptr() == b.struct_ptr();
        case Value::Variant: return a.variant_ptr() == b.variant_ptr();
        default: return false;
    }
}

// Whether two values are texts of the same characters: a field handed
// its own text back (`acct.owner` in a new Account) keeps the one it
// holds instead of a copy made and the old one dropped.
bool same_text(const Value& a, const Value& b) { return a.is_str() && b.is_str() && a.as_str() == b.as_str(); }

// form_over's change in place: the site must be the form's constructor
// as named_call takes it straight, and `old` a form record of one holder,
// its value shared with nothing and of the names that constructor gives
// its records now. Every new field value is worked out before any old
// one is dropped: an argument may be a view of an old field.
bool form_over_in_place(const char* name, std::uint64_t len, const JitWord* words, std::uint64_t n,
                        std::uint64_t taken, JitWord old, JitWord& out) {
    constexpr std::uint64_t kMostFields = 16;
    Record* r = const_cast<Record*>(record_of(old));
    if (!r || r->constant || r->holders != 1 || r->v.kind() != Value::Struct || r->v.struct_ptr().use_count() != 1 ||
        n > kMostFields)
        return false;
    NamedCallSite& site = g_sites.at(name, len);
    if (site.target != NamedCallSite::Target::Constructor || !site.constructor.fields ||
        site.epoch != interp().names_epoch || interp().granted_caps || runtime::profile_settings().enabled)
        return false;
    hold_made_guard(site);
    runtime::StructValue& s = struct_in_place(r);
    if (n != site.constructor.fields->size() || s.size() != n || s.names != site_form_names(site)) return false;
    // Room for the values worked out, made only for the words that are
    // no numbers and bring another value than the field holds: a field
    // given the very list, form or variant it holds (`m.out` handed back),
    // or a text of its own characters, stays as it is, with no copy made
    // and none dropped.
    alignas(Value) unsigned char room[kMostFields * sizeof(Value)];
    Value* fresh = reinterpret_cast<Value*>(room);
    std::uint64_t built = 0, kept = 0;
    struct Dropped {
        Value* values;
        const std::uint64_t& built;
        ~Dropped() {
            for (std::uint64_t left = built; left; left &= left - 1) std::destroy_at(&values[std::countr_zero(left)]);
        }
    } dropped{fresh, built};
    for (std::uint64_t i = 0; i < n; ++i) {
        if (jit::is_number_word(words[i])) continue;
        const Record* a = record_of(words[i]);
        if (a && (same_object(a->v, s.value(i)) || same_text(a->v, s.value(i)))) {
            kept |= std::uint64_t{1} << i;
            continue;
        }
        std::construct_at(&fresh[i], argument_value(words, i, taken));
        built |= std::uint64_t{1} << i;
    }
    for (std::uint64_t i = 0; i < n; ++i) {
        Value& field = s.value(i);
        if ((kept >> i) & 1u) continue;
        if (!jit::is_number_word(words[i])) field = std::move(fresh[i]);
        else if (field.owns_nothing()) field.plain_to_number(std::bit_cast<double>(words[i]));
        else field = Value::number(std::bit_cast<double>(words[i]));
    }
    out = old;
    return true;
}

JitWord h_form_over(const char* name, std::uint64_t len, const JitWord* args, std::uint64_t n, std::uint64_t taken,
                    JitWord old) {
    JitWord out = 0;
    bool done = false;
    if (!guarded([&] { return (done = form_over_in_place(name, len, args, n, taken, old, out)), true; }))
        jit::jit_raise();
    if (done) return out;
    out = h_call_named_taking(name, len, args, n, taken);
    // After the call: an argument may be a view of one of its fields.
    release_word(old);
    return out;
}

// A pattern test or part read straight from compiled code; anything
// pattern_in_place leaves takes the call by name.
template <bool Test>
JitWord h_pattern(const JitWord* args, std::uint64_t n) {
    JitWord out = 0;
    bool done = false;
    if (!guarded([&] { return (done = pattern_in_place(Test, args, n, out)), true; })) jit::jit_raise();
    if (done) return out;
    constexpr std::string_view name = Test ? mir::kPatternTest : mir::kPatternPart;
    return h_call_named(name.data(), name.size(), args, n);
}

// A closure value read back out of a list or a form and called with as
// many arguments as its compiled function takes (`rules[r](x)`): called
// as compiled code calls a closure it made, through a record of its own.
// The arguments of `given` are the caller's words handed over: one the
// closure takes is its own, any other released after the call.
bool call_made_closure(JitWord callee, const JitWord* args, std::uint64_t n, JitWord& out, std::uint64_t given = 0) {
    if (n < 1 || n > 3 || !jit::is_record_word(callee)) return false;
    const JitWord w = made_closure_word(callee, n);
    if (!w) return false;
    const jit::JitClosure& head = closure_of(w)->head;
    void* const entry = *head.entry;
    const JitWord* caps = head.captures;
    // A parameter the closure takes gets a holder of its own, unless the
    // caller gave its word up.
    const std::uint64_t takes = head.takes;
    JitWord a[3];
    for (std::uint64_t i = 0; i < n; ++i) a[i] = (takes & ~given) >> i & 1u ? h_retain(args[i]) : args[i];
    switch (n) {
        case 1: out = reinterpret_cast<JitWord (*)(JitWord, const JitWord*)>(entry)(a[0], caps); break;
        case 2: out = reinterpret_cast<JitWord (*)(JitWord, JitWord, const JitWord*)>(entry)(a[0], a[1], caps); break;
        default:
            out = reinterpret_cast<JitWord (*)(JitWord, JitWord, JitWord, const JitWord*)>(entry)(a[0], a[1],
                                                                                                  a[2], caps);
            break;
    }
    for (std::uint64_t i = 0; i < n; ++i)
        if ((given & ~takes) >> i & 1u) release_word(args[i]);
    release_word(w);
    return true;
}

// `try(f, a, ...)` of a program function with a compiled body taking as
// many parameters as it is given: the body runs compiled (the built-in
// would run it, and all it calls, on the interpreter), caught. Its answer
// is Ok(answer); a failure comes back here, past the frames it left, and
// is Err(its message), its trace and the frames' names forgotten as the
// built-in forgets them. The records those frames held are not let go
// (nothing says where they are), only freed with the run's others: past
// kTryFailuresCaught failures the calls go to the built-in again, so a
// program that fails under `try` without end holds no more of them.
constexpr std::uint64_t kTryFailuresCaught = 1u << 16;
std::uint64_t g_try_failures = 0;

struct TryWork {
    JitWord callee;
    const JitWord* args;
    std::uint64_t n;
    JitWord out;
};

bool call_closure_head(const jit::JitClosure& head, const JitWord* args, std::uint64_t n, JitWord& out) {
    void* const entry = *head.entry;
    const JitWord* caps = head.captures;
    JitWord a[3];
    for (std::uint64_t i = 0; i < n; ++i) a[i] = head.takes >> i & 1u ? h_retain(args[i]) : args[i];
    switch (n) {
        case 0: out = reinterpret_cast<JitWord (*)(const JitWord*)>(entry)(caps); break;
        case 1: out = reinterpret_cast<JitWord (*)(JitWord, const JitWord*)>(entry)(a[0], caps); break;
        case 2: out = reinterpret_cast<JitWord (*)(JitWord, JitWord, const JitWord*)>(entry)(a[0], a[1], caps); break;
        default:
            out = reinterpret_cast<JitWord (*)(JitWord, JitWord, JitWord, const JitWord*)>(entry)(a[0], a[1],
                                                                                                  a[2], caps);
            break;
    }
    return true;
}

[[gnu::noinline]] bool try_compiled(const NamedCallSite& site, const JitWord* args, std::uint64_t n, JitWord& out) {
    const runtime::Interpreter& in = interp();
    if (!site.direct || site.epoch != in.names_epoch || in.granted_caps || g_bridge.profiled || g_bridge.error ||
        n < 1 || n > 4 || g_try_failures >= kTryFailuresCaught)
        return false;
    // A program function named as the value (h_resolve_function's record:
    // no closure entry of its own, the interpreter's value kept), or a
    // closure made by compiled code whose body calls no value it holds,
    // also one read back out of a list or a form (`try(tests[t], c)`),
    // which keeps its compiled function.
    const ClosureRecord* f = closure_of(args[0]);
    JitWord made = 0;
    if (!f && jit::is_record_word(args[0])) {
        made = made_closure_word(args[0], n - 1);
        f = made ? closure_of(made) : nullptr;
    }
    if (!f || !f->head.entry || !*f->head.entry || f->head.params != n - 1 ||
        (f->entry ? !f->entry->function || f->entry->calls_held_value : !f->value)) {
        if (made) release_word(made);
        return false;
    }
    jit::CallFrames& frames = jit::call_frames();
    const std::uint64_t depth = frames.depth;
    TryWork work{made ? made : args[0], args + 1, n - 1, 0};
    const bool done = jit::run_catching(
        [](void* context) {
            TryWork& w = *static_cast<TryWork*>(context);
            return call_closure_head(closure_of(w.callee)->head, w.args, w.n, w.out);
        },
        &work);
    if (made) release_word(made);
    if (done) {
        Value v = decode(work.out);
        release_word(work.out);
        out = encode(Value::ok(std::move(v)));
        return true;
    }
    if (!g_bridge.error) jit::jit_raise();
    ++g_try_failures;
    std::string message = std::move(*g_bridge.error);
    g_bridge.error.reset();
    g_bridge.trace.clear();
    interp().error_trace.reset();
    for (std::uint64_t i = depth; i <= jit::kMaxCompiledDepth && frames.names[i]; ++i) frames.names[i] = nullptr;
    frames.depth = depth;
    out = encode(Value::err(Value::str(std::move(message))));
    return true;
}

JitWord h_call_value(JitWord callee, const char* name, std::uint64_t len, const JitWord* args, std::uint64_t n) {
    JitWord out = 0;
    if (call_made_closure(callee, args, n, out)) return out;
    bool ok = guarded([&] {
        const mir_calls::OuterFrames outer(interp(), compiled_frames());
        return take(mir_calls::call_value(interp(), decode(callee), std::string_view(name, len), decode_all(args, n)),
                    out);
    });
    if (!ok) jit::jit_raise();
    return out;
}

JitWord h_call_value_given(JitWord callee, const char* name, std::uint64_t len, const JitWord* args, std::uint64_t n,
                           std::uint64_t given) {
    JitWord out = 0;
    if (call_made_closure(callee, args, n, out, given)) return out;
    bool ok = guarded([&] {
        const mir_calls::OuterFrames outer(interp(), compiled_frames());
        return take(mir_calls::call_value(interp(), decode(callee), std::string_view(name, len), decode_all(args, n)),
                    out);
    });
    for (std::uint64_t i = 0; i < n && i < 64; ++i)
        if (given >> i & 1u) release_word(args[i]);
    if (!ok) jit::jit_raise();
    return out;
}

JitWord constant_word(Value&& v);

// A name read as a value. A variant without a payload (`Empty`) is the
// same value while the names stay as they are: its site keeps it as a
// constant record instead of looking the name up and making the variant
// and its record at every read.
JitWord h_resolve(const char* name, std::uint64_t len) {
    NamedCallSite& site = g_sites.at(name, len);
    const std::uint64_t epoch = interp().names_epoch;
    if (site.resolved != 0 && site.resolved_epoch == epoch) return site.resolved;
    JitWord out = 0;
    if (!guarded([&] {
            const std::string_view key(name, len);
            runtime::EvalResult found = resolve(key);
            if (!found || found.value().kind() != Value::Variant || !found.value().as_variant().payload.empty() ||
                interp().globals.find(key) != interp().globals.end())
                return take(std::move(found), out);
            out = constant_word(Value(found.value()));
            site.resolved = out;
            site.resolved_epoch = epoch;
            return true;
        }))
        jit::jit_raise();
    return out;
}

// The item of a list record at a number index within its bounds, read
// where it is; null for anything else.
const Value* list_item(JitWord base, JitWord index) {
    const Record* r = record_of(base);
    if (!r || !r->v.is_list() || !jit::is_number_word(index)) return nullptr;
    const std::vector<Value>& items = r->v.as_list().items();
    const std::uint64_t i = platform::saturate_u64(std::bit_cast<double>(index));
    return i < items.size() ? &items[static_cast<std::size_t>(i)] : nullptr;
}

// The constant one-character text of a character of 7 bits, which a text's
// item read gives: a scanner reading a text character by character makes
// and frees no record per character.
[[gnu::noinline]] JitWord make_ascii_text(char c) {
    JitWord& w = g_ascii_texts[static_cast<unsigned char>(c)];
    w = constant_word(Value::str(std::string(1, c)));
    return w;
}

JitWord ascii_text(char c) {
    const JitWord w = g_ascii_texts[static_cast<unsigned char>(c)];
    return w ? w : make_ascii_text(c);
}

// `substr(t, start, 1)` from compiled code (runtime.h's text_char): the
// character's constant text, as substr_in_place gives it. A start below
// 0 (or NaN) counts as 0 and a fraction is cut, as number_to_index cuts it.
JitWord h_text_char(JitWord text, double start) {
    const Record* t = record_of(text);
    if (!t || !t->v.is_str() || !t->v.text_is_ascii()) return 0;
    const std::string_view s = t->v.as_str();
    if (!(start >= 0)) start = 0;
    if (!(start < static_cast<double>(s.size()))) return 0;
    return ascii_text(s[static_cast<std::size_t>(start)]);
}

// The constant text of a character of two bytes (a lead byte, then a
// continuation byte: as the text's own decoding split it).
JitWord two_byte_text(std::string_view c) {
    const unsigned lead = static_cast<unsigned char>(c[0]), next = static_cast<unsigned char>(c[1]);
    const unsigned code = ((lead & 0x1Fu) << 6) | (next & 0x3Fu);
    JitWord& w = g_two_byte_texts[code - 0x80];
    if (!w) w = constant_word(Value::str(std::string(c)));
    return w;
}

// The constant text of the character of `text` at `index` (a number),
// for a character of one or two bytes; 0 for anything else (another
// index, a longer character), which the caller reads its own way.
JitWord char_text(const Value& text, JitWord index) {
    if (!jit::is_number_word(index)) return 0;
    std::string_view c;
    if (!text.text_char_at(runtime::number_to_index(std::bit_cast<double>(index)), c)) return 0;
    if (c.size() == 1 && static_cast<unsigned char>(c[0]) < 128) return ascii_text(c[0]);
    // Only a well-formed pair (its number at least 0x80) is kept.
    if (c.size() == 2 && static_cast<unsigned char>(c[0]) >= 0xC2 && static_cast<unsigned char>(c[0]) <= 0xDF &&
        (static_cast<unsigned char>(c[1]) & 0xC0u) == 0x80u)
        return two_byte_text(c);
    return 0;
}

JitWord h_index_get(JitWord base, JitWord index) {
    const Value* item = list_item(base, index);
    if (item && item->is_number() && jit::number_fits_word(item->as_number()))
        return std::bit_cast<JitWord>(item->as_number());
    JitWord out = 0;
    bool ok = guarded([&] {
        if (item) {
            out = encode_copy(*item);
            return true;
        }
        if (const Record* r = record_of(base); r && r->v.is_str())
            if ((out = char_text(r->v, index))) return true;
        // A list or text in a record is read in place.
        if (const Record* r = record_of(base)) return take(runtime::value_index(r->v, decode(index)), out);
        return take(runtime::value_index(decode(base), decode(index)), out);
    });
    if (!ok) jit::jit_raise();
    return out;
}

// `grid[row][at]` (JitRuntime::grid_item): a text row's character found
// where the row lies (the row as h_index_get finds a list's item, the
// character as it reads a text's); anything else by h_index_get twice,
// the row let go after its item was read.
JitWord h_grid_item(JitWord grid, JitWord row, JitWord at) {
    if (const Value* item = list_item(grid, row); item && item->is_str())
        if (const JitWord c = char_text(*item, at)) return c;
    const JitWord got = h_index_get(grid, row);
    const JitWord out = h_index_get(got, at);
    release_word(got);
    return out;
}

// An item the compiled code never reads again through `base`: moved out
// of a list no other word or value holds (unit is left in its place, which
// nothing sees), so whatever it holds keeps one holder and may change in
// place; anything else is read as h_index_get reads it.
JitWord h_index_take(JitWord base, JitWord index) {
    Record* r = const_cast<Record*>(record_of(base));
    if (!r || r->constant || r->holders != 1 || !r->v.is_list() || !r->v.as_list().unique() ||
        !jit::is_number_word(index))
        return h_index_get(base, index);
    const double d = std::bit_cast<double>(index);
    std::vector<Value>& items = runtime::list_make_mut(r->v.as_list());
    // A whole index within the list (tested in range first, so that the
    // conversion is defined; NaN fails the first test).
    if (!(d >= 0 && d < static_cast<double>(items.size()) &&
          static_cast<double>(static_cast<std::size_t>(d)) == d))
        return h_index_get(base, index);
    Value& item = items[static_cast<std::size_t>(d)];
    if (item.is_number() || item.kind() == Value::Bool || item.kind() == Value::Unit) return h_index_get(base, index);
    // A row (`row = grid[r]`, put back later) moving into a spare record
    // allocates nothing and cannot fail; the item is left unit.
    if (item.is_list() && g_spare_records)
        return jit::tagged_word(WordTag::List, reinterpret_cast<std::uint64_t>(new_record(std::move(item), false)));
    // Moved straight into a record of its own (a text moved from still
    // holds its emptied string: unit takes its place).
    const WordTag tag = tag_for(item);
    JitWord out = 0;
    if (!guarded([&] {
            out = jit::tagged_word(tag, reinterpret_cast<std::uint64_t>(new_record(std::move(item), false)));
            return true;
        }))
        jit::jit_raise();
    item = Value();
    return out;
}

// A field given up by the form at a list's place, for the list the caller
// changes next (JitRuntime::item_field_let_go): the caller reads that form
// through a view, which holds nothing, and writes the place again before
// the list is read.
void h_item_field_let_go(JitWord list, JitWord index, const char* name, std::uint64_t len, const void* keeps,
                         JitWord field_list) {
    Record* r = const_cast<Record*>(record_of(list));
    const Record* l = record_of(field_list);
    if (!r || !l || r->constant || r->holders != 1 || !r->v.is_list() || !r->v.as_list().unique() ||
        !jit::is_number_word(index))
        return;
    const double d = std::bit_cast<double>(index);
    const std::vector<Value>& seen = r->v.as_list().get()->items;
    if (!(d >= 0 && d < static_cast<double>(seen.size()) && static_cast<double>(static_cast<std::size_t>(d)) == d))
        return;
    if (seen[static_cast<std::size_t>(d)].kind() != Value::Struct) return;
    Value& at = runtime::list_make_mut(r->v.as_list())[static_cast<std::size_t>(d)];
    auto& kept = *const_cast<jit::FieldKeeps*>(static_cast<const jit::FieldKeeps*>(keeps));
    (void)runtime::let_go_of_field(at, std::string_view(name, len), kept.names, l->v, kept.found);
}

// A form's field given up for the list its caller changes next
// (JitRuntime::field_let_go): only a form record its caller alone holds,
// never a constant one.
void h_field_let_go(JitWord form, const char* name, std::uint64_t len, const void* keeps, JitWord list) {
    Record* r = const_cast<Record*>(record_of(form));
    const Record* l = record_of(list);
    if (!r || !l || r->constant || r->holders != 1) return;
    auto& kept = *const_cast<jit::FieldKeeps*>(static_cast<const jit::FieldKeeps*>(keeps));
    (void)runtime::let_go_of_field(r->v, std::string_view(name, len), kept.names, l->v, kept.found);
}

// A form's field read into a record of its own, which the form lets go of
// (JitRuntime::field_take).
JitWord h_field_take(JitWord form, const char* name, std::uint64_t len, const void* keeps, const void* value) {
    Value copy = *static_cast<const Value*>(value);
    Record* r = const_cast<Record*>(record_of(form));
    if (r && !r->constant && r->holders == 1) {
        auto& kept = *const_cast<jit::FieldKeeps*>(static_cast<const jit::FieldKeeps*>(keeps));
        (void)runtime::let_go_of_field(r->v, std::string_view(name, len), kept.names, copy, kept.found);
    }
    return record_word(std::move(copy), false);
}

// A list item or payload value compiled code found in place.
JitWord h_item_copy(const void* item) {
    JitWord out = 0;
    if (!guarded([&] { return (out = encode_copy(*static_cast<const Value*>(item))), true; })) jit::jit_raise();
    return out;
}

// A text compiled code reads by character or counts, not yet looked at:
// what its bytes are is kept in the value where it lies (a list item, a
// field, a record's), never only in a view's copy of it.
void h_text_bytes(const void* text) { (void)static_cast<const Value*>(text)->text_is_ascii(); }

JitWord h_list_new(const JitWord* elems, std::uint64_t n) {
    JitWord out = 0;
    bool ok = guarded([&] {
        runtime::ListObj* p = spare_list(n);
        runtime::ListRef l = runtime::ListRef::adopt(p);
        for (std::uint64_t i = 0; i < n; ++i) p->items.push_back(decode(elems[i]));
        out = record_word(Value::list(std::move(l)), false);
        return true;
    });
    if (!ok) jit::jit_raise();
    return out;
}

JitWord h_list_room(std::uint64_t n) {
    if (Record* r = g_list_records.pop()) {
        runtime::ListObj* p = r->v.as_list().get();
        JitWord out = 0;
        bool ok = guarded([&] {
            p->items.resize(n);
            return true;
        });
        revive_record(r);
        out = jit::tagged_word(WordTag::List, reinterpret_cast<std::uint64_t>(r));
        if (!ok) jit::jit_raise();
        return out;
    }
    JitWord out = 0;
    bool ok = guarded([&] {
        runtime::ListObj* p = spare_list(n);
        runtime::ListRef l = runtime::ListRef::adopt(p);
        p->items.resize(n);
        out = record_word(Value::list(std::move(l)), false);
        return true;
    });
    if (!ok) jit::jit_raise();
    return out;
}

void h_item_put(void* item, JitWord w) {
    // A record's value is copied straight into its place.
    const Record* r = record_of(w);
    Value& to = *static_cast<Value*>(item);
    if (!guarded([&] { return (r ? (to = r->v) : (to = decode(w))), true; })) jit::jit_raise();
}

void h_item_give(void* item, JitWord w, std::uint64_t how) {
    const bool given = (how & jit::JitRuntime::kItemGiven) != 0, live = (how & jit::JitRuntime::kItemLive) != 0;
    Record* r = const_cast<Record*>(record_of(w));
    // A record the caller gives up that no other word holds gives its
    // value straight to the item (the record, left with what was moved
    // from, goes below).
    const bool moves = given && r && !r->constant && r->holders == 1;
    // The value moves in and the emptied record goes straight to the
    // spares, with no swap and no general drop, where what the place held
    // needs none: the unit a take left (a row put back into the place it
    // was taken from, `row = grid[r]`, then `grid = list_set(grid, r,
    // row)`), or a form another value still holds (items swapped, `t =
    // heap[i]`, then `heap = list_set(heap, i, heap[j])`), which would not
    // be kept for the next form anyway.
    const Value& held = *static_cast<const Value*>(item);
    if (moves && live && g_spare_count < kSpareRecords &&
        ((r->v.is_list() && held.kind() == Value::Unit) ||
         (held.kind() == Value::Struct && held.struct_ptr().use_count() > 1))) {
        *static_cast<Value*>(item) = std::move(r->v);
        if (r->prev) r->prev->next = r->next;
        else g_records = r->next;
        if (r->next) r->next->prev = r->prev;
        r->next = g_spare_records;
        g_spare_records = r;
        ++g_spare_count;
        return;
    }
    if (!guarded([&] {
            Value* to = static_cast<Value*>(item);
            if (moves) {
                // The value the item held goes to the record, which is
                // dropped below and keeps what it can of it for the next
                // value of its kind: a row replaced by a new one gives its
                // list and room to the next list literal.
                if (live) std::swap(*to, r->v);
                else new (to) Value(std::move(r->v));
            } else if (r) {
                if (live) *to = r->v;
                else new (to) Value(r->v);
            } else {
                if (live) *to = decode(w);
                else new (to) Value(decode(w));
            }
            return true;
        }))
        jit::jit_raise();
    // A moved record is known to be a record of one holder, no closure and
    // no constant: dropped as release_word would drop it, without its tests.
    if (moves) {
        r->holders = 0;
        delete_record(r);
    } else if (given) {
        release_word(w);
    }
}

JitWord h_retain(JitWord w) {
    if (ClosureRecord* c = closure_of(w)) {
        ++c->holders;
        return w;
    }
    // The count sticks at its top (a record kept to the end of the run
    // rather than one changed in place under another holder).
    if (Record* r = const_cast<Record*>(record_of(w)); r && !r->constant && r->holders != kStuckHolders) ++r->holders;
    return w;
}

void release_word(JitWord w) {
    if (ClosureRecord* c = closure_of(w)) {
        if (--c->holders == 0) delete_closure(c);
        return;
    }
    Record* r = const_cast<Record*>(record_of(w));
    if (r && !r->constant && r->holders != kStuckHolders && --r->holders == 0) delete_record(r);
}

void h_release(JitWord w) { release_word(w); }

// A new closure record's word, its head pointing at the compiled entry
// (none: kNoClosureEntry) and its captures.
// `borrows` carries the parameters the function takes in its high half
// (jit::closure_bits).
JitWord closure_word(ClosureRecord* r, void* const* entry, std::uint64_t params, std::uint64_t borrows) {
    r->head.entry = entry;
    r->head.params = entry ? params : jit::kNoClosureEntry;
    r->head.borrows = entry ? borrows & 0xffffffffu : 0;
    r->head.takes = entry ? borrows >> 32 : 0;
    r->head.captures = r->captures.data();
    r->next = g_closures;
    if (g_closures) g_closures->prev = r;
    g_closures = r;
    return jit::tagged_word(WordTag::Closure, reinterpret_cast<std::uint64_t>(r));
}

// The closures' entries by the address of their symbol's text: each site
// of compiled code hands the same address at every call, so a closure
// made per item or per round finds its entry without hashing its symbol.
// Emptied with the table.
struct ClosureEntrySlot {
    const char* symbol = nullptr;
    std::uint64_t len = 0;
    const ClosureTable::Entry* entry = nullptr;
};
std::array<ClosureEntrySlot, 64> g_closure_entries{};

const ClosureTable::Entry* closure_entry(const char* symbol, std::uint64_t len) {
    if (!g_closure_table) return nullptr;
    ClosureEntrySlot& slot =
        g_closure_entries[(reinterpret_cast<std::uintptr_t>(symbol) * 0x9E3779B97F4A7C15ull) >> 58];
    if (slot.symbol == symbol && slot.len == len) return slot.entry;
    const ClosureTable::Entry* e = g_closure_table->find(std::string_view(symbol, len));
    if (e) slot = ClosureEntrySlot{symbol, len, e};
    return e;
}

JitWord h_make_closure(const char* symbol, std::uint64_t len, void* const* entry, std::uint64_t params,
                       std::uint64_t borrows, const JitWord* captures, std::uint64_t n) {
    const ClosureTable::Entry* e = closure_entry(symbol, len);
    if (!e) {
        record_failure("internal error: closure without its function");
        jit::jit_raise();
    }
    if (entry && !e->compiled) e->compiled = entry, e->params = params, e->borrows = borrows;
    auto* r = new_closure_record();
    r->entry = e;
    r->captures.reserve(n);
    for (std::uint64_t i = 0; i < n; ++i) r->captures.push_back(h_retain(captures[i]));
    return closure_word(r, entry, params, borrows);
}

// A program function's name read as a value, where the function has a
// compiled copy in a closure's shape: the value the interpreter would
// make, in a closure record whose entry is that copy. A name that means
// anything else (a global of that name, a built-in) is what h_resolve
// gives.
JitWord h_resolve_function(const char* name, std::uint64_t len, void* const* entry, std::uint64_t params,
                           std::uint64_t borrows) {
    ResolvedFunction& kept =
        g_resolved_functions[(reinterpret_cast<std::uintptr_t>(name) * 0x9E3779B97F4A7C15ull) >> 60];
    const std::uint64_t epoch = interp().names_epoch;
    if (kept.name == name && kept.len == len && kept.epoch == epoch && kept.entry == entry &&
        kept.params == params && kept.borrows == borrows)
        return h_retain(kept.word);
    const JitWord out = h_resolve(name, len);
    Record* found = const_cast<Record*>(record_of(out));
    const std::string_view key(name, len);
    if (!found || found->constant || found->holders != 1 || found->v.kind() != Value::Fn ||
        interp().globals.find(key) != interp().globals.end() ||
        interp().functions.find(key) == interp().functions.end())
        return out;
    auto* r = new_closure_record();
    r->value = std::move(found->v);
    release_word(out);
    const JitWord w = closure_word(r, entry, params, borrows);
    if (kept.word) release_word(kept.word);
    kept = ResolvedFunction{name, len, epoch, entry, params, borrows, h_retain(w)};
    return w;
}

JitWord h_box_number(double d) { return record_word(Value::number(d), false); }

double h_unbox_number(JitWord w) {
    if (jit::is_number_word(w)) return std::bit_cast<double>(w);
    const Record* r = record_of(w);
    return r && r->v.is_number() ? r->v.as_number() : 0.0;
}

void h_depth_exceeded() {
    record_failure(std::string(runtime::kDepthLimitMessage));
    jit::jit_raise();
}

// A constant's record: never freed, which its count says to compiled code.
JitWord constant_word(Value&& v) {
    // Functions are translated on several threads at once.
    static std::mutex made;
    const std::lock_guard<std::mutex> one_at_a_time(made);
    JitWord w = record_word(std::move(v), true);
    const_cast<Record*>(record_of(w))->holders = kStuckHolders;
    return w;
}
JitWord constant_text(std::string_view s) { return constant_word(Value::str(std::string(s))); }
JitWord constant_number(double d) { return constant_word(Value::number(d)); }
// A literal of constants made once: its items are the words' values (a
// constant list among them shared, not copied). Compiled code changes no
// constant in place, so the next round's literal is the same list.
JitWord constant_list(const JitWord* items, std::size_t n) {
    std::vector<Value> values;
    values.reserve(n);
    for (std::size_t i = 0; i < n; ++i) values.push_back(argument_value(items, i, 0));
    return constant_word(Value::list(std::move(values)));
}

jit::JitRuntime bridge_runtime() {
    jit::JitRuntime rt;
    rt.binop = h_binop;
    rt.text_join = h_text_join;
    rt.truthy = h_truthy;
    rt.call_named = h_call_named;
    rt.call_named_taking = h_call_named_taking;
    rt.filled_list = h_filled_list;
    rt.global_read = h_global_read;
    rt.pattern_test = h_pattern<true>;
    rt.pattern_part = h_pattern<false>;
    rt.call_value = h_call_value;
    rt.call_value_given = h_call_value_given;
    rt.make_closure = h_make_closure;
    rt.resolve = h_resolve;
    rt.resolve_function = h_resolve_function;
    rt.str_find = h_str_find;
    rt.text_char = h_text_char;
    rt.text_call = h_text_call;
    rt.text_builtin = text_builtin_of;
    rt.variant_tag = h_variant_tag;
    rt.min_max = h_min_max;
    rt.index_get = h_index_get;
    rt.grid_item = h_grid_item;
    rt.index_take = h_index_take;
    rt.item_copy = h_item_copy;
    rt.field_let_go = h_field_let_go;
    rt.item_field_let_go = h_item_field_let_go;
    rt.field_take = h_field_take;
    rt.form_over = h_form_over;
    rt.text_bytes = h_text_bytes;
    rt.list_new = h_list_new;
    rt.list_room = h_list_room;
    rt.item_put = h_item_put;
    rt.item_give = h_item_give;
    rt.retain = h_retain;
    rt.release = h_release;
    rt.box_number = h_box_number;
    rt.unbox_number = h_unbox_number;
    rt.depth_exceeded = h_depth_exceeded;
    rt.inline_builtin = inline_builtin_of;
    rt.constructor_guard = constructor_guard_of;
    rt.live_epoch = &g_live_epoch;
    rt.list_layout = checked_list_layout(static_cast<std::int32_t>(offsetof(Record, v)),
                                         static_cast<std::int32_t>(offsetof(Record, constant)),
                                         static_cast<std::int32_t>(offsetof(Record, holders)));
    rt.variant_layout = checked_variant_layout();
    rt.constant_text = constant_text;
    rt.constant_number = constant_number;
    rt.constant_list = constant_list;
    rt.ascii_texts = g_ascii_texts;
    return rt;
}

lang::CompileError decline(std::string why) { return lang::CompileError{lang::CompileError::Kind::Codegen, std::move(why)}; }

// Programs whose items the interpreter would load differently from the
// merged list. The loader qualifies the items of modules and replaces
// earlier definitions by later ones as the merged list does; a file's own
// duplicates reach the compiler unmerged when the file imports nothing.
std::optional<std::string> loading_differs(const lang::Program& original) {
    std::set<std::string> binds, fns;
    for (const auto& item : original) {
        switch (item.kind()) {
            case lang::Item::Bind:
                if (!binds.insert(std::get<lang::BindItem>(item.node).name).second) return "duplicate bindings";
                break;
            case lang::Item::Fn:
                if (!fns.insert(std::get<lang::FnItem>(item.node).name).second) return "duplicate functions";
                break;
            default: break;
        }
    }
    return std::nullopt;
}

}  // namespace

std::optional<lang::CompileError> run_compiled(const lang::Program& merged, const lang::Program& original,
                                               std::uint8_t opt_level, const ModuleFolder& module_folder,
                                               const platform::Environment& env, lang::Program* take) {
    if (auto why = loading_differs(original)) return decline(*why);
    install_builtins();
    mir::MirProgram program = mir::lower_reached_and_optimize(merged, opt_level);

    jit::JitOptions options;
    options.statement_limit = jit::parse_statement_limit(env.get("TOVU_JIT_MAXSTMTS"));
    options.release_switch = [&env] { return jit::parse_release(env.get("TOVU_JIT_FREE")); };
    options.trace_switch = [&env] { return jit::parse_trace(env.get("TOVU_JIT_TRACE")); };
    options.number_builtins = number_builtins_of(program, merged, options.item_builtins);
    jit::give_number_bodies(program, merged, options);

    const ClosureTable closures(program);
    const CurrentClosures current(&closures);
    g_closure_table = &closures;
    g_closure_entries = {};
    static const jit::JitRuntime runtime_table = bridge_runtime();
    struct FreeRecords {
        ~FreeRecords() {
            delete_all_records();
            g_sites.clear();
            g_closure_table = nullptr;
            g_closure_entries = {};
            g_try_failures = 0;
        }
    } free_records;
    // Everything that declines a program is decided here, before its
    // top-level bindings run: past this point the program runs compiled.
    auto plan = jit::jit_check(program, runtime_table, options);
    if (auto* why = std::get_if<std::string>(&plan)) return decline(*why);

    std::optional<lang::CompileError> result;
    runtime::run_with_stack(runtime::kProgramStackBytes, [&] {
        // The interpreter that stands behind the compiled code loads the
        // program first (its functions and top-level bindings); then every
        // function is translated and the entry runs.
        auto in = runtime::interp_new();
        if (module_folder) in->base_dir = module_folder->string();
        g_bridge = BridgeState{};
        g_sites.clear();
        auto err = take ? runtime::interp_load_program(*in, std::move(*take))
                        : runtime::interp_load_program(*in, original);
        if (err) {
            std::vector<std::string> trace;
            if (in->error_trace) trace = *in->error_trace;
            result = lang::CompileError{lang::CompileError::Kind::Mir, *err, std::move(trace)};
            return;
        }
        g_bridge.in = in.get();
        g_bridge.profiled = runtime::profile_settings().enabled;
        g_live_epoch = &in->names_epoch;
        auto compiled = jit::jit_translate(std::get<jit::JitPlan>(plan));
        if (auto* why = std::get_if<std::string>(&compiled)) {
            // Nothing was declined, so the code generator failing is an
            // internal fault that ends the run.
            result = lang::CompileError{lang::CompileError::Kind::Mir, "internal error: " + *why};
        } else {
            jit::JitProgram& prog = std::get<jit::JitProgram>(compiled);
            jit::EntryOutcome outcome = jit::jit_run_main(prog);
            if (outcome == jit::EntryOutcome::Raised) {
                result = lang::CompileError{lang::CompileError::Kind::Mir, g_bridge.error.value_or("runtime error"),
                                            g_bridge.trace};
            }
        }
        g_bridge.in = nullptr;
        g_live_epoch = &g_no_epoch;
        // The interpreter outlives nothing compiled; keep it until the
        // program's records are no longer read.
        in.reset();
    });
    return result;
}

}  // namespace tovu::app
