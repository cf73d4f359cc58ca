// A JSON value tree for documents read as a whole (replies, settings):
// numbers keep whether they were written with a fraction or exponent and
// their exact 64-bit integer; objects keep their members in document order
// and can be walked in ascending byte order of their keys.
#pragma once

#include "json/reader.h"
#include "json/writer.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace tovu::json {

class Value {
public:
    enum class Kind { Null, Bool, Number, String, Array, Object };
    using Member = std::pair<std::string, Value>;

    Value() = default;
    static Value boolean(bool b);
    static Value number(double d);
    static Value integer(std::int64_t i);
    static Value string(std::string s);
    static Value array();
    static Value object();

    Kind kind() const { return kind_; }
    bool is_null() const { return kind_ == Kind::Null; }
    bool is_bool() const { return kind_ == Kind::Bool; }
    bool is_number() const { return kind_ == Kind::Number; }
    bool is_string() const { return kind_ == Kind::String; }
    bool is_array() const { return kind_ == Kind::Array; }
    bool is_object() const { return kind_ == Kind::Object; }

    bool as_bool() const { return bool_; }
    double as_double() const { return num_.f; }
    const NumberToken& number_token() const { return num_; }
    // Written with a '.' or an exponent.
    bool had_fraction() const { return num_.had_fraction; }
    // The exact integer when it was written without fraction or exponent
    // and fits the type.
    std::optional<std::int64_t> as_int64() const;
    std::optional<std::uint64_t> as_uint64() const;
    const std::string& as_string() const { return str_; }

    const std::vector<Value>& items() const { return items_; }
    std::vector<Value>& items() { return items_; }
    // Members in document order, duplicates included.
    const std::vector<Member>& members() const { return members_; }
    std::vector<Member>& members() { return members_; }
    // The value of key (the last one when the key is repeated), or null.
    const Value* find(std::string_view key) const;
    // One member per distinct key (the last value), in ascending byte order.
    std::vector<const Member*> sorted_members() const;

    void push_back(Value v) { items_.push_back(std::move(v)); }
    void set(std::string key, Value v);

private:
    friend Value parse(std::string_view text, int depth_budget);
    Kind kind_ = Kind::Null;
    bool bool_ = false;
    NumberToken num_;
    std::string str_;
    std::vector<Value> items_;
    std::vector<Member> members_;
};

// Parses a whole text holding one value; throws ParseError. Nesting takes
// the reader's budget; the parse itself does not recurse.
Value parse(std::string_view text, int depth_budget = kMaxNesting);

// Writes v; object members in the order they are held.
void write(const Value& v, Writer& w);
std::string to_text(const Value& v, Layout layout);

}  // namespace tovu::json
