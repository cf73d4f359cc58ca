/*
 * Checks how the runtime's values lie in memory and keeps the guard words that compiled code tests
 * before using a name's inline form. The two layout functions build sample values, compare their
 * raw bytes with the offsets compiled code would use, and fill in a layout only once the checks
 * agree. The lookup functions turn a name into an inline form or text code and create that name's
 * guard. The guards share one locked map for the process, where a new one starts stale.
 * Translation has to ask for a guard first, since constructor_guard and inline_guard only find
 * existing ones.
 */
#include "app/jit_inline.h"

#include <bit>
#include <cstddef>
#include <cstring>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "app/text_calls.h"
#include "runtime/ops.h"
#include "runtime/value.h"

namespace tovu::app {

using runtime::Value;

namespace {

const unsigned char* bytes_of(const void* p) { return static_cast<const unsigned char*>(p); }

// Copies the bytes out rather than casting the pointer, because `at` need not be aligned for T and
// reading an object through an unrelated type is undefined. T has to be trivially copyable, and
// the object must reach at least `at + sizeof(T)` bytes.
template <class T = std::uint64_t>
T word_at(const void* p, std::size_t at) {
    T w = 0;
    std::memcpy(&w, bytes_of(p) + at, sizeof w);
    return w;
}

// The inverse of an odd number modulo 2^64 (Newton's steps double the
// bits that are right, from 3).
std::uint64_t odd_inverse(std::uint64_t m) {
    // For odd m, m * m is 1 modulo 8, so m is its own inverse in the lowest 3 bits. Five steps
    // take that to 6, 12, 24, 48 and 96 bits, which covers 64; four would stop at 48. With m = 3
    // the first step gives 3 * (2 - 9) = -21, and 3 * -21 = -63 is 1 modulo 64. An even m has no
    // inverse.
    std::uint64_t x = m;
    for (int i = 0; i < 5; ++i) x *= 2 - m * x;
    return x;
}

// An item's kind and bits as compiled code writes them, read back as the
// value they make.
bool writes_read_back(Value& item, std::uint8_t kind, std::uint64_t bits, std::int32_t bits_at) {
    // The kind is written as a whole word, which also clears the seven bytes beside it. No
    // destructor runs for the old content, so the item must not own anything; the callers pass
    // only numbers, booleans and units. Only the kind is compared here, and the payload is left
    // for the caller to read back.
    unsigned char* p = reinterpret_cast<unsigned char*>(&item);
    const std::uint64_t kind_word = kind;
    std::memcpy(p, &kind_word, sizeof kind_word);
    std::memcpy(p + bits_at, &bits, sizeof bits);
    return item.kind() == kind;
}

// The lock covers finding and adding cells, while the words themselves are reached through the
// pointers handed out. Each word has its own allocation, so its address stays put as the map
// grows.
struct Guards {
    std::mutex lock;
    std::unordered_map<std::string, std::unique_ptr<std::uint64_t>> cells;
};
Guards& guards() {
    // Compiled code of any run may still hold a cell's address.
    static Guards* g = new Guards();
    return *g;
}

// No names epoch ever takes this value.
constexpr std::uint64_t kStaleGuard = ~std::uint64_t{0};

}  // namespace

// Checks in two stages, first reading and then writing, and returns the untouched layout as soon
// as one disagrees. The three offsets passed in are taken on trust from the caller and only copied
// into the result.
jit::JitListLayout checked_list_layout(std::int32_t value_at, std::int32_t constant_at, std::int32_t holders_at) {
    jit::JitListLayout l;
    Value number = Value::number(1.5);
    Value truth = Value::boolean(true);
    Value falsity = Value::boolean(false);
    Value unit = Value::unit();
    Value list = Value::list(std::vector<Value>{Value::number(2.5), Value::unit(), Value::boolean(true)});
    std::vector<Value>& items = runtime::list_make_mut(list.as_list());
    // Three items with room for at least seven make the end of the items differ from the end of
    // the room. With a full vector the two words would be equal, and the check below could not
    // tell them apart.
    items.reserve(7);
    const runtime::ListObj* object = list.as_list().get();
    constexpr std::int32_t kBitsAt = 8;
    const unsigned char* n = bytes_of(&number);
    // A number must leave the bytes around its kind zero, since compiled code writes the kind as a
    // full word. Both booleans are tried so that the byte at kBitsAt is seen to follow the value,
    // 1 for true and 0 for false.
    const bool values_as_thought =
        n[0] == Value::Number && n[1] == 0 && word_at<std::uint32_t>(n, 4) == 0 && word_at(n, kBitsAt) == std::bit_cast<std::uint64_t>(1.5) &&
        bytes_of(&truth)[0] == Value::Bool && bytes_of(&truth)[kBitsAt] == 1 && bytes_of(&falsity)[kBitsAt] == 0 &&
        bytes_of(&unit)[0] == Value::Unit && bytes_of(&list)[0] == Value::List &&
        word_at(&list, kBitsAt) == reinterpret_cast<std::uint64_t>(object);
    const std::size_t items_at = offsetof(runtime::ListObj, items);
    const std::uint64_t first = reinterpret_cast<std::uint64_t>(items.data());
    // The standard does not say how a vector is laid out, so three consecutive words are compared
    // with its begin, its end and the end of its capacity.
    const bool items_as_thought = word_at(object, items_at) == first &&
                                  word_at(object, items_at + 8) == first + items.size() * sizeof(Value) &&
                                  word_at(object, items_at + 16) == first + items.capacity() * sizeof(Value);
    if (!values_as_thought || !items_as_thought) return l;
    // Raw writes are tried only after the reads agreed, as they would otherwise land at unproven
    // offsets. Each item changes kind: the unit becomes 7.25, the number becomes true and the
    // boolean becomes a unit.
    if (!writes_read_back(items[1], Value::Number, std::bit_cast<std::uint64_t>(7.25), kBitsAt) ||
        items[1].as_number() != 7.25 || !writes_read_back(items[0], Value::Bool, 1, kBitsAt) || !items[0].as_bool() ||
        !writes_read_back(items[2], Value::Unit, 0, kBitsAt))
        return l;
    l.kind_at = value_at;
    l.object_at = value_at + kBitsAt;
    l.constant_at = constant_at;
    l.holders_at = holders_at;
    l.owners_at = static_cast<std::int32_t>(offsetof(runtime::ListObj, strong));
    l.begin_at = static_cast<std::int32_t>(items_at);
    l.end_at = static_cast<std::int32_t>(items_at + 8);
    l.room_at = static_cast<std::int32_t>(items_at + 16);
    l.item_size = sizeof(Value);
    // The item size is split into a power of two and an odd factor, so a byte span becomes a count
    // without a division. For a size of 40 the shift is 3 and the odd part 5: a span of 120 bytes
    // gives 120 >> 3 = 15, and 15 times the inverse of 5 is 3. This holds only for spans that are
    // exact multiples of the size.
    l.item_shift = static_cast<std::uint8_t>(std::countr_zero(l.item_size));
    l.item_inverse = odd_inverse(l.item_size >> l.item_shift);
    l.bits_at = kBitsAt;
    l.list_kind = Value::List;
    l.number_kind = Value::Number;
    l.bool_kind = Value::Bool;
    l.unit_kind = Value::Unit;
    l.known = true;
    return l;
}

// The variant checks decide `known`. Forms and texts are checked separately afterwards, and a
// failure there leaves only forms_known or texts_known false.
jit::JitVariantLayout checked_variant_layout() {
    jit::JitVariantLayout l;
    // Fifteen characters and the closing zero fill 16 bytes exactly, so this is the longest name
    // that can lie in such a buffer. Its length is handed on as short_name.
    const std::string longest(15, 'n');
    const Value v = Value::variant("Shape", longest, std::vector<Value>{Value::number(2.5), Value::unit()});
    const runtime::VariantValue& var = v.as_variant();
    const std::size_t name_at = offsetof(runtime::VariantValue, variant);
    const std::size_t payload_at = offsetof(runtime::VariantValue, payload);
    const auto chars = reinterpret_cast<std::uintptr_t>(var.variant.data());
    const auto name = reinterpret_cast<std::uintptr_t>(&var.variant);
    const auto first = reinterpret_cast<std::uint64_t>(var.payload.data());
    const bool as_thought = bytes_of(&v)[0] == Value::Variant && word_at(&v, 8) == reinterpret_cast<std::uint64_t>(&var) &&
                            word_at(&var, name_at) == chars && word_at(&var, name_at + 8) == var.variant.size() &&
                            word_at(&var, payload_at) == first &&
                            word_at(&var, payload_at + 8) == first + var.payload.size() * sizeof(Value) &&
                            // A name this long keeps its characters inside
                            // the text itself, in 16 bytes at least.
                            chars >= name && chars + 16 <= name + sizeof(std::string);
    if (!as_thought) return l;
    // The second field carries the long name, so the checks on index 1 prove the step from one
    // name to the next as well as the place of the characters.
    const Value form = Value::make_struct("Ball", {{"x", Value::number(1.5)}, {longest, Value::unit()}});
    const runtime::StructValue& st = form.as_struct();
    const runtime::FormNames& names = *st.names;
    const std::size_t names_at = offsetof(runtime::StructValue, names);
    const std::size_t values_at = sizeof(runtime::StructValue);
    const std::size_t list_at = offsetof(runtime::FormNames, fields);
    const auto first_name = reinterpret_cast<std::uintptr_t>(names.fields.data());
    const auto long_chars = reinterpret_cast<std::uintptr_t>(names.fields[1].data());
    const auto long_name = reinterpret_cast<std::uintptr_t>(&names.fields[1]);
    constexpr std::size_t kName = sizeof(std::string);
    // The read's remembered place is one word: the names' address in its
    // low 48 bits (where every address of the program's heap lies), the
    // value's offset in the record in its top 16.
    const auto names_word = reinterpret_cast<std::uint64_t>(&names);
    // The values must follow the record directly, value i lying at values_at + i * sizeof(Value).
    // Shifting by 47 asks for bit 47 to be clear too, so masking off the top 16 bits gives the
    // address back without sign extension. A name size that is a power of two lets a shift stand
    // in for multiplying or dividing by it.
    l.forms_known = bytes_of(&form)[0] == Value::Struct && word_at(&form, 8) == reinterpret_cast<std::uint64_t>(&st) &&
                    word_at(&st, names_at) == names_word && (names_word >> 47) == 0 &&
                    reinterpret_cast<std::uintptr_t>(&st.value(1)) ==
                        reinterpret_cast<std::uintptr_t>(&st) + values_at + sizeof(Value) &&
                    bytes_of(&st.value(0))[0] == Value::Number && word_at(&names, list_at) == first_name &&
                    word_at(&names, list_at + 8) == first_name + 2 * kName && std::has_single_bit(kName) &&
                    word_at(&names.fields[1], 0) == long_chars && word_at(&names.fields[1], 8) == longest.size() &&
                    long_chars >= long_name && long_chars + 16 <= long_name + kName;
    const Value text = Value::str(longest);
    const auto text_chars = reinterpret_cast<std::uintptr_t>(text.as_str().data());
    const auto text_at = reinterpret_cast<std::uintptr_t>(&text);
    l.texts_known = bytes_of(&text)[0] == Value::Str && word_at(&text, 8) == text_chars &&
                    word_at(&text, 16) == longest.size() && text_chars >= text_at &&
                    text_chars + 16 <= text_at + sizeof(Value);
    l.text_kind = Value::Str;
    if (l.texts_known) {
        // The byte that counting an ASCII text's characters sets, and sets
        // otherwise for a text that is not ASCII.
        Value ascii = Value::str("abc"), other = Value::str("\xC3\xA9");
        // The bytes are saved before either text is counted, because the search below looks for
        // what counting changes.
        unsigned char before[sizeof(Value)], other_before[sizeof(Value)];
        std::memcpy(before, &ascii, sizeof(Value));
        std::memcpy(other_before, &other, sizeof(Value));
        (void)ascii.text_char_count();
        (void)other.text_char_count();
        // The first byte after the kind that counting changed in the ASCII text settles the
        // search, whether or not it qualifies. It qualifies if both texts began with the same byte
        // there and the other text ended with a different one. If byte 1 went from 0 to 1 for
        // "abc" and from 0 to 2 for the other, the result is at 1, yes 1, unknown 0.
        for (std::size_t at = 1; at < 8; ++at) {
            const unsigned char yes = bytes_of(&ascii)[at];
            if (yes == before[at]) continue;
            if (bytes_of(&other)[at] != yes && other_before[at] == before[at] && before[at] != yes) {
                l.text_ascii_at = static_cast<std::int32_t>(at);
                l.text_ascii_yes = yes;
                l.text_ascii_unknown = before[at];
            }
            break;
        }
    }
    if (l.forms_known) {
        l.struct_kind = Value::Struct;
        l.form_names_at = static_cast<std::int32_t>(names_at);
        l.form_values_at = static_cast<std::int32_t>(values_at);
        l.names_list_at = static_cast<std::int32_t>(list_at);
        l.name_size = static_cast<std::int32_t>(kName);
        l.value_size = static_cast<std::int32_t>(sizeof(Value));
    }
    l.variant_kind = Value::Variant;
    l.name_at = static_cast<std::int32_t>(name_at);
    l.payload_at = static_cast<std::int32_t>(payload_at);
    l.short_name = static_cast<std::uint32_t>(longest.size());
    l.known = true;
    return l;
}

// None is the answer for the remaining ids, and it makes inline_builtin_of return without creating
// a guard.
jit::InlineBuiltin inline_form(runtime::BuiltinId id) {
    switch (id) {
        case runtime::BuiltinId::list_set: return jit::InlineBuiltin::ListSet;
        case runtime::BuiltinId::list_push: return jit::InlineBuiltin::ListPush;
        case runtime::BuiltinId::len: return jit::InlineBuiltin::Len;
        case runtime::BuiltinId::sqrt: return jit::InlineBuiltin::Sqrt;
        case runtime::BuiltinId::abs: return jit::InlineBuiltin::Abs;
        case runtime::BuiltinId::floor: return jit::InlineBuiltin::Floor;
        case runtime::BuiltinId::ceil: return jit::InlineBuiltin::Ceil;
        case runtime::BuiltinId::int_part: return jit::InlineBuiltin::Trunc;
        case runtime::BuiltinId::hash_int: return jit::InlineBuiltin::HashInt;
        case runtime::BuiltinId::str_find: return jit::InlineBuiltin::StrFind;
        case runtime::BuiltinId::min: return jit::InlineBuiltin::Min;
        case runtime::BuiltinId::max: return jit::InlineBuiltin::Max;
        case runtime::BuiltinId::clamp: return jit::InlineBuiltin::Clamp;
        case runtime::BuiltinId::list_get: return jit::InlineBuiltin::ListGet;
        case runtime::BuiltinId::substr: return jit::InlineBuiltin::TextChar;
        default: return jit::InlineBuiltin::None;
    }
}

jit::InlineBuiltin inline_method(std::string_view name) {
    const std::size_t dot = name.find('.');
    if (dot == std::string_view::npos) return jit::InlineBuiltin::None;
    // What follows the first dot is looked up: `xs.push` asks for `push`, while `a.b.push` asks
    // for `b.push`.
    return runtime::method_id(name.substr(dot + 1)) == runtime::MethodId::Push ? jit::InlineBuiltin::ListPush
                                                                               : jit::InlineBuiltin::None;
}

namespace {

// The guard kept under `key`, made stale when first asked for (`make`),
// else null when none was made. Functions are translated on several
// threads at once.
std::uint64_t* guard_cell(const std::string& key, bool make) {
    Guards& g = guards();
    const std::lock_guard<std::mutex> one_at_a_time(g.lock);
    if (!make) {
        auto it = g.cells.find(key);
        return it == g.cells.end() ? nullptr : it->second.get();
    }
    auto& cell = g.cells[key];
    // Only a new cell is set stale. Asking again for the same key returns the same address and
    // leaves the value in it alone.
    if (!cell) cell = std::make_unique<std::uint64_t>(kStaleGuard);
    return cell.get();
}

// A constructor's guard sits under its name after a byte no name has.
std::string constructor_key(std::string_view name) { return std::string(1, '\x01').append(name); }

}  // namespace

jit::InlineBuiltin inline_builtin_of(std::string_view name, const std::uint64_t** guard) {
    const auto id = runtime::find_core_builtin(name);
    // Core built-ins come first, and a name that is none of them is tried as a method call. The
    // guard is kept under the full name, so `xs.push` and `ys.push` have one each. `*guard` is not
    // written when the form is None.
    const jit::InlineBuiltin form = id ? inline_form(*id) : inline_method(name);
    if (form == jit::InlineBuiltin::None) return form;
    *guard = guard_cell(std::string(name), true);
    return form;
}

std::uint64_t text_builtin_of(std::string_view name, const std::uint64_t** guard) {
    const auto id = runtime::find_core_builtin(name);
    if (!id || !text_call_taken(*id)) return 0;
    *guard = guard_cell(std::string(name), true);
    // Adding one keeps 0 free to mean that there is no text built-in, so id 0 becomes code 1. The
    // guard is the same cell inline_builtin_of would give for this name.
    return static_cast<std::uint64_t>(*id) + 1;
}

const std::uint64_t* constructor_guard_of(std::string_view name) { return guard_cell(constructor_key(name), true); }

// Looks up without creating, so asking about a constructor that was never translated does not grow
// the map.
std::uint64_t* constructor_guard(std::string_view name) { return guard_cell(constructor_key(name), false); }

std::uint64_t* inline_guard(std::string_view name) { return guard_cell(std::string(name), false); }

}  // namespace tovu::app
