// Reading a record (a fixed list of named fields) from either an object of
// its fields or an array of their values in field order.
//
// Object form: keys compare byte for byte; a known key given twice fails
// with "duplicate field `k`" before its value is read; unknown keys are
// skipped; at the closing brace the first required field never set fails
// with "missing field `k`". Array form: elements are the fields in order;
// when the array ends before a required field, "invalid length P, expected
// struct T with N elements"; an element past the last field fails with
// "trailing characters". Fields that may be absent keep whatever the
// caller put in them before reading.
#pragma once

#include "json/reader.h"

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace tovu::json {

struct FieldSpec {
    std::string_view key;
    bool required = false;
};

// "struct T" and "struct T with N elements".
std::string record_name(std::string_view type_name);
std::string record_length_name(std::string_view type_name, std::size_t fields);
// Fails with "missing field `k`" / "invalid length P, ..." for the first
// required field at or after `from` that `set` lacks; returns otherwise.
void check_required(Reader& r, std::string_view type_name, std::span<const FieldSpec> fields,
                    std::uint64_t set, std::size_t from, bool array_form);

// read_field(index) reads the value of field `index`; the reader stands
// before it. Answers the set of fields read (bit i for field i; at most 64
// fields).
template <class ReadField>
std::uint64_t read_record(Reader& r, std::string_view type_name, std::span<const FieldSpec> fields,
                          ReadField&& read_field) {
    std::uint64_t set = 0;
    // The record's name is only built for a message.
    const int first = r.peek_token();
    if (first != '{' && first != '[') {
        if (first == -1) r.fail_at_last("EOF while parsing a value");
        r.fail_invalid_type(record_name(type_name));
    }
    if (r.begin_record({}) == '{') {
        std::string key;
        while (r.next_key(key)) {
            std::size_t idx = 0;
            while (idx < fields.size() && fields[idx].key != key) ++idx;
            if (idx == fields.size()) {
                r.colon();
                r.skip_value();
                continue;
            }
            if (set & (std::uint64_t{1} << idx)) r.fail_at_last("duplicate field `" + key + "`");
            r.colon();
            read_field(idx);
            set |= std::uint64_t{1} << idx;
        }
        check_required(r, type_name, fields, set, 0, false);
        return set;
    }
    std::size_t idx = 0;
    for (; idx < fields.size(); ++idx) {
        if (!r.more_elements()) break;
        read_field(idx);
        set |= std::uint64_t{1} << idx;
    }
    if (idx < fields.size()) check_required(r, type_name, fields, set, idx, true);
    r.end_array();
    return set;
}

// A pair [A, B]: an array of exactly two elements. read_one(0) and
// read_one(1) read them.
template <class ReadOne>
void read_pair(Reader& r, ReadOne&& read_one) {
    r.begin_array("a tuple of size 2");
    for (int k = 0; k < 2; ++k) {
        if (!r.more_elements()) r.fail_at_next("invalid length " + std::to_string(k) + ", expected a tuple of size 2");
        read_one(k);
    }
    r.end_array();
}

// An array of any length whose elements read_one(r) answers one by one.
template <class T, class ReadOne>
std::vector<T> read_list(Reader& r, ReadOne&& read_one) {
    std::vector<T> out;
    r.begin_array();
    while (r.next_element()) out.push_back(read_one(r));
    return out;
}

// An array of [x, y] reals; null stands for `null_value`.
inline std::vector<std::array<float, 2>> read_f32_pairs(Reader& r, float null_value) {
    return read_list<std::array<float, 2>>(r, [null_value](Reader& rr) {
        std::array<float, 2> p{};
        read_pair(rr, [&](int k) { p[k] = rr.read_f32_or_null(null_value); });
        return p;
    });
}

// Reads the whole of `text` as one value with read(r), which must leave
// nothing but white space after it. Answers whether it did; on failure
// `error` holds the message (with its line and column).
template <class Read>
bool read_whole(std::string_view text, std::string& error, Read&& read) {
    try {
        Reader r(text);
        if (r.peek_token() == -1) r.fail_at_last("EOF while parsing a value");
        read(r);
        r.finish();
        return true;
    } catch (const ParseError& e) {
        error = e.what();
        return false;
    }
}

}  // namespace tovu::json
