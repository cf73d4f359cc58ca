// The display and debug forms of runtime values built from the input by a
// small stack machine: numbers from any 64 bits, texts of any bytes, lists,
// Ok/Err, structs and variants nested to any depth.
#include <cstddef>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "fuzz_input.h"
#include "runtime/display.h"
#include "runtime/value.h"

using namespace tovu::runtime;

namespace {

// An empty stack gives unit, so an Ok or Err opcode works even as the first one.
Value pop(std::vector<Value>& stack) {
    if (stack.empty()) return Value::unit();
    Value v = std::move(stack.back());
    stack.pop_back();
    return v;
}

// Takes the top n values and returns them oldest first; asking for 5 from a stack of 3 gives all
// 3.
std::vector<Value> pop_many(std::vector<Value>& stack, std::size_t n) {
    // Without this clamp the iterator below would start before the beginning of the stack.
    n = n < stack.size() ? n : stack.size();
    std::vector<Value> out(std::make_move_iterator(stack.end() - static_cast<std::ptrdiff_t>(n)),
                           std::make_move_iterator(stack.end()));
    stack.resize(stack.size() - n);
    return out;
}

std::string text(tovu::fuzz::FuzzInput& in) { return std::string(in.take(in.byte() % 24)); }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    tovu::fuzz::FuzzInput in(data, size);
    std::vector<Value> stack;
    while (!in.empty()) {
        switch (in.byte() % 10) {
            case 0: stack.push_back(Value::number(in.f64())); break;
            // The signed cast gives whole numbers from -128 to 127; byte 0xFF becomes -1.
            case 1: stack.push_back(Value::number(static_cast<double>(static_cast<std::int8_t>(in.byte())))); break;
            case 2: stack.push_back(Value::str(text(in))); break;
            case 3: stack.push_back(Value::boolean(in.byte() & 1)); break;
            case 4: stack.push_back(Value::unit()); break;
            // The items leave the stack before the list goes on, so a list holds what was built
            // earlier, which is how nesting grows.
            case 5: stack.push_back(Value::list(pop_many(stack, in.byte() % 8))); break;
            case 6: stack.push_back(Value::ok(pop(stack))); break;
            case 7: stack.push_back(Value::err(pop(stack))); break;
            case 8: {
                std::string name = text(in);
                std::size_t n = in.byte() % 6;
                std::vector<std::pair<std::string, Value>> fields;
                // A field name is read for each value really popped, not for each one asked for: n
                // = 5 with 2 values on the stack reads 2 names.
                for (Value& v : pop_many(stack, n)) fields.emplace_back(text(in), std::move(v));
                stack.push_back(Value::make_struct(std::move(name), std::move(fields)));
                break;
            }
            case 9: {
                // Both names are read in their own statements because the order in which call
                // arguments are evaluated is not fixed, and the same input must build the same
                // value.
                std::string enum_name = text(in);
                std::string variant = text(in);
                stack.push_back(Value::variant(std::move(enum_name), std::move(variant), pop_many(stack, in.byte() % 4)));
                break;
            }
        }
    }
    for (const Value& v : stack) {
        std::string shown;
        value_display(v, shown);
        std::string debug = value_debug(v);
        FUZZ_CHECK(!debug.empty());
        FUZZ_CHECK(value_to_string(v) == shown);
        // A copy must print the same as its source, nested contents included.
        Value copy = v;
        FUZZ_CHECK(value_debug(copy) == debug);
        if (v.is_number()) {
            (void)number_display(v.as_number());
            (void)number_debug(v.as_number());
        }
    }
    return 0;
}
