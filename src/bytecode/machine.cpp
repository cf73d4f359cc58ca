/*
 * Runs bytecode on one value stack that all calls share. bytecode_run_loaded sets up the entry
 * function's frame, and bytecode_interpret hands the machine to Run, whose loop takes the
 * innermost frame, decodes one instruction, moves the frame past it and lets step carry it out. A
 * call to a program function pushes a frame and Return pops one; the loop ends when no frame is
 * left, at a Halt or at the first error. Errors come back as text, and an empty result means
 * success. Stack and frames belong to the BytecodeMachine, so what is left of them outlasts the
 * run.
 */
#include "bytecode/machine.h"

#include <bit>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <string_view>

namespace tovu::bytecode {

namespace {

using Tag = StackValue::Tag;

// The tag has to be checked before calling any of these, since std::get throws when the value
// holds another alternative.
double number_of(const StackValue& v) { return std::get<0>(v.v); }
const std::string& text_of(const StackValue& v) { return std::get<2>(v.v); }
const std::vector<StackValue>& list_of(const StackValue& v) { return std::get<4>(v.v); }

// The shortest digits that read back as x, laid out without an exponent.
std::string plain_shortest(double x) {
    char buf[64];
    // Scientific form delivers the digits and the exponent separately: 123.25 comes as 1.2325e+02,
    // so digits becomes 12325 and exponent 2. The rest of the function only has to place the
    // point.
    const auto r = std::to_chars(buf, buf + sizeof buf, x, std::chars_format::scientific);
    const std::string_view sci(buf, static_cast<std::size_t>(r.ptr - buf));
    const std::size_t e = sci.find('e');
    int exponent = 0;
    const char* exp_at = sci.data() + e + 1;
    // from_chars accepts a minus sign but not a plus.
    if (*exp_at == '+') ++exp_at;
    std::from_chars(exp_at, sci.data() + sci.size(), exponent);
    std::string out;
    std::string digits;
    for (char c : sci.substr(0, e)) {
        if (c == '-') out += c;
        else if (c != '.') digits += c;
    }
    if (exponent < 0) {
        // For 1.5e-07 the exponent -7 gives six zeros after the point, then the digits 15:
        // 0.00000015.
        out += "0.";
        out.append(static_cast<std::size_t>(-exponent - 1), '0');
        out += digits;
        return out;
    }
    // The number of digits before the point: 3 for 123.25, which splits 12325 into 123 and 25.
    // When there are fewer digits than that, zeros fill up the rest, so 1e+15 becomes a 1 and
    // fifteen zeros.
    const auto whole = static_cast<std::size_t>(exponent) + 1;
    if (digits.size() <= whole) {
        out += digits;
        out.append(whole - digits.size(), '0');
        return out;
    }
    out.append(digits, 0, whole);
    out += '.';
    out.append(digits, whole);
    return out;
}

std::string number_text(double x) {
    if (std::isnan(x)) return "NaN";
    if (std::isinf(x)) return x > 0 ? "inf" : "-inf";
    // Whole numbers below 1e15 have at most 15 digits, so they fit buf together with a sign.
    // Larger ones go to plain_shortest.
    if (std::fabs(x) < 1e15 && std::trunc(x) == x) {
        char buf[32];
        std::snprintf(buf, sizeof buf, "%.0f", x);  // "-0" for -0
        return buf;
    }
    return plain_shortest(x);
}

// And, Or, Not and JumpIfFalse: numbers are true unless 0 (NaN is true),
// texts and lists unless empty, nil is false.
bool truthy(const StackValue& v) {
    switch (v.tag()) {
        case Tag::Number: return number_of(v) != 0;
        case Tag::Bool: return std::get<1>(v.v);
        case Tag::Str: return !text_of(v).empty();
        case Tag::Nil: return false;
        case Tag::List: return !list_of(v).empty();
    }
    return false;
}

// Recurses into nested lists while appending to the same string. Texts are written without quotes,
// inside a list too, so the list of 1 and the text a reads [1, a].
void append_text(const StackValue& v, std::string& out) {
    switch (v.tag()) {
        case Tag::Number: out += number_text(number_of(v)); return;
        case Tag::Bool: out += std::get<1>(v.v) ? "true" : "false"; return;
        case Tag::Str: out += text_of(v); return;
        case Tag::Nil: out += "()"; return;
        case Tag::List: {
            out += '[';
            bool first = true;
            for (const auto& e : list_of(v)) {
                if (!first) out += ", ";
                first = false;
                append_text(e, out);
            }
            out += ']';
            return;
        }
    }
}

enum class Builtin { Print, Length, Sin, Cos, Format, ToStr, Unknown };

// Names are compared byte for byte, so case matters. A name outside the table gives Unknown, which
// becomes an error only when the call is actually run, not when the program is loaded.
Builtin builtin_named(std::string_view name) {
    struct Row {
        std::string_view name;
        Builtin id;
    };
    static constexpr Row kRows[] = {
        {"print", Builtin::Print},  {"println", Builtin::Print},  {"印", Builtin::Print},
        {"打印", Builtin::Print},   {"印刷", Builtin::Print},     {"พิมพ์", Builtin::Print},
        {"len", Builtin::Length},   {"str_len", Builtin::Length}, {"长度", Builtin::Length},
        {"長さ", Builtin::Length},  {"길이", Builtin::Length},    {"ความยาว", Builtin::Length},
        {"sin", Builtin::Sin},      {"cos", Builtin::Cos},        {"format", Builtin::Format},
        {"格式", Builtin::Format},  {"서식", Builtin::Format},    {"รูปแบบ", Builtin::Format},
        {"フォーマット", Builtin::Format}, {"to_str", Builtin::ToStr}, {"str", Builtin::ToStr},
        {"แปลงสตริง", Builtin::ToStr},
    };
    for (const auto& r : kRows)
        if (r.name == name) return r.id;
    return Builtin::Unknown;
}

// One run over the machine's frames. stack_ refers to the machine's own stack, while code_ and at_
// describe the instruction being carried out. The loop sets both before each step, and u16 and
// where() depend on them.
class Run {
public:
    explicit Run(BytecodeMachine& m) : m_(m), stack_(m.stack) {}

    MachineResult go() {
        if (!m_.program && !m_.frames.empty()) return "no program loaded";
        while (!m_.frames.empty()) {
            const std::size_t depth = m_.frames.size() - 1;
            // A copy, because a Call inside step can grow the frames and would leave a reference
            // dangling.
            const CallFrame fr = m_.frames[depth];
            const std::vector<BytecodeFunction>& fns = m_.program->functions;
            if (fr.function >= fns.size()) return "function index " + std::to_string(fr.function) + " out of range";
            const BytecodeFunction& fn = fns[fr.function];
            if (fr.position >= fn.code.size()) {
                m_.frames.pop_back();
                return "unexpected end of code";
            }
            code_ = &fn.code;
            at_ = fr.position;
            const std::uint8_t op = fn.code[at_];
            const int width = operand_bytes(op);
            if (width < 0) return "unknown opcode " + std::to_string(op) + " at ip " + std::to_string(at_);
            // at_ is below the code size here, so the subtraction cannot wrap. Once this check has
            // passed, step reads its operand bytes without testing bounds again.
            if (static_cast<std::size_t>(width) > fn.code.size() - at_ - 1)
                return "instruction at ip " + std::to_string(at_) + " runs past the end of the code";
            // Set before step, so that a jump can overwrite it and a caller resumes at the
            // instruction after its Call.
            m_.frames[depth].position = at_ + 1 + static_cast<std::size_t>(width);
            bool halted = false;
            if (auto err = step(static_cast<Opcode>(op), fn, depth, halted)) return err;
            if (halted) return std::nullopt;
        }
        return std::nullopt;
    }

private:
    // Reads two operand bytes starting k bytes after the opcode, low byte first: 0x2C, 0x01 is
    // 300. CallBuiltin has its name index at 0 and its argument count at 2.
    std::size_t u16(std::size_t k) const {
        const auto& c = *code_;
        return static_cast<std::size_t>(c[at_ + 1 + k] | (c[at_ + 2 + k] << 8));
    }
    std::string where() const { return " at ip " + std::to_string(at_); }

    bool pop(StackValue& out) {
        if (stack_.empty()) return false;
        out = std::move(stack_.back());
        stack_.pop_back();
        return true;
    }
    // Pops b, then a: a is the value pushed first.
    bool pop2(StackValue& a, StackValue& b) { return pop(b) && pop(a); }
    std::string underflow() const { return "stack underflow" + where(); }
    void push(StackValue v) { stack_.push_back(std::move(v)); }

    // Slots count from the frame's base in the shared stack. The result is null when the slot lies
    // beyond the top. The pointer holds only until the next push, which may move the stack's
    // storage.
    StackValue* slot(std::size_t depth, std::size_t s) {
        const std::size_t i = m_.frames[depth].base + s;
        return i < stack_.size() ? &stack_[i] : nullptr;
    }
    std::string bad_slot(std::size_t s) const { return "slot " + std::to_string(s) + " out of range" + where(); }

    MachineResult step(Opcode op, const BytecodeFunction& fn, std::size_t depth, bool& halted) {
        StackValue a, b;
        switch (op) {
            case Opcode::PushInt: {
                std::uint64_t v = 0;
                // The bytes are joined as unsigned and then read as signed. Numbers are doubles,
                // so an integer beyond 2^53 may be rounded: 9007199254740993 becomes
                // 9007199254740992.
                for (int k = 0; k < 8; ++k) v |= static_cast<std::uint64_t>((*code_)[at_ + 1 + k]) << (8 * k);
                push(StackValue::number(static_cast<double>(static_cast<std::int64_t>(v))));
                return std::nullopt;
            }
            case Opcode::PushNumber:
                if (u16(0) >= fn.numbers.size()) return "number index out of range" + where();
                push(StackValue::number(fn.numbers[u16(0)]));
                return std::nullopt;
            case Opcode::PushString:
                if (u16(0) >= fn.strings.size()) return "string index out of range" + where();
                push(StackValue::str(fn.strings[u16(0)]));
                return std::nullopt;
            case Opcode::PushBool: push(StackValue::boolean((*code_)[at_ + 1] != 0)); return std::nullopt;
            case Opcode::PushNil: push(StackValue::nil()); return std::nullopt;
            case Opcode::Pop:
                if (!stack_.empty()) stack_.pop_back();
                return std::nullopt;
            case Opcode::LoadLocal: {
                const StackValue* s = slot(depth, u16(0));
                if (!s) return bad_slot(u16(0));
                // push takes its parameter by value, so the copy is made before the stack can grow
                // and move the slot.
                push(*s);
                return std::nullopt;
            }
            case Opcode::StoreLocal: {
                if (!pop(a)) return underflow();
                StackValue* s = slot(depth, u16(0));
                if (!s) return bad_slot(u16(0));
                *s = std::move(a);
                return std::nullopt;
            }
            case Opcode::Add:
                if (!pop2(a, b)) return underflow();
                if (a.tag() == Tag::Number && b.tag() == Tag::Number) {
                    push(StackValue::number(number_of(a) + number_of(b)));
                } else if (a.tag() == Tag::Str || b.tag() == Tag::Str) {
                    // One text is enough to join the two, whatever the other value is: the text n=
                    // and the number 3 give n=3. Without a text, only two numbers can be added.
                    std::string out;
                    append_text(a, out);
                    append_text(b, out);
                    push(StackValue::str(std::move(out)));
                } else {
                    return "type error in arithmetic";
                }
                return std::nullopt;
            case Opcode::Sub:
            case Opcode::Mul:
            case Opcode::Div:
            case Opcode::Rem: {
                if (!pop2(a, b)) return underflow();
                if (a.tag() != Tag::Number || b.tag() != Tag::Number) return "type error in arithmetic";
                const double x = number_of(a), y = number_of(b);
                // Dividing by zero is no error: with IEEE doubles it gives an infinity or NaN.
                // fmod takes the sign of x, so the remainder of -7 and 3 is -1.
                const double r = op == Opcode::Sub ? x - y : op == Opcode::Mul ? x * y : op == Opcode::Div ? x / y : std::fmod(x, y);
                push(StackValue::number(r));
                return std::nullopt;
            }
            case Opcode::Eq:
            case Opcode::Ne:
                if (!pop2(a, b)) return underflow();
                push(StackValue::boolean(bytecode_values_equal(a, b) == (op == Opcode::Eq)));
                return std::nullopt;
            case Opcode::Lt:
            case Opcode::Le:
            case Opcode::Gt:
            case Opcode::Ge: {
                if (!pop2(a, b)) return underflow();
                // Stays false unless both operands are numbers, so Lt and Ge can both be false for
                // the same pair. A NaN operand has the same effect.
                bool r = false;
                if (a.tag() == Tag::Number && b.tag() == Tag::Number) {
                    const double x = number_of(a), y = number_of(b);
                    r = op == Opcode::Lt ? x < y : op == Opcode::Le ? x <= y : op == Opcode::Gt ? x > y : x >= y;
                }
                push(StackValue::boolean(r));
                return std::nullopt;
            }
            case Opcode::And:
            case Opcode::Or: {
                if (!pop2(a, b)) return underflow();
                // Both operands have already been computed and popped, so nothing is
                // short-circuited here. The result is a Bool, not one of the operands.
                const bool x = truthy(a), y = truthy(b);
                push(StackValue::boolean(op == Opcode::And ? x && y : x || y));
                return std::nullopt;
            }
            case Opcode::Not:
                if (!pop(a)) return underflow();
                push(StackValue::boolean(!truthy(a)));
                return std::nullopt;
            case Opcode::Neg:
                if (!pop(a)) return underflow();
                if (a.tag() != Tag::Number) return "type error: negate non-number";
                push(StackValue::number(-number_of(a)));
                return std::nullopt;
            case Opcode::Call: return call(u16(0));
            case Opcode::CallBuiltin:
                if (u16(0) >= fn.strings.size()) return "string index out of range" + where();
                return builtin(fn.strings[u16(0)], u16(2));
            case Opcode::Return: {
                if (!pop(a)) a = StackValue::nil();
                m_.frames.pop_back();
                // The outermost function leaves its result on top of the stack, above whatever
                // else it had there.
                if (m_.frames.empty()) {
                    push(std::move(a));
                    halted = true;
                    return std::nullopt;
                }
                const CallFrame& caller = m_.frames.back();
                // Cutting back to the caller's slots removes the arguments, the callee's locals
                // and its leftovers in one go. For a caller with base 0 and 4 locals the stack
                // shrinks to 4 values and the result lands at index 4. Values the caller had
                // pushed beneath the arguments go too, so it must not keep any there across a
                // Call.
                const std::size_t keep = caller.base + caller.locals;
                if (stack_.size() > keep) stack_.resize(keep);
                push(std::move(a));
                return std::nullopt;
            }
            // The target is an offset into the same function's code. The loop checks it against
            // the code size on its next turn.
            case Opcode::Jump: m_.frames[depth].position = u16(0); return std::nullopt;
            case Opcode::JumpIfFalse:
                if (!pop(a)) return underflow();
                if (!truthy(a)) m_.frames[depth].position = u16(0);
                return std::nullopt;
            case Opcode::MakeList: {
                const std::size_t n = u16(0);
                if (stack_.size() < n) return underflow();
                std::vector<StackValue> items(std::make_move_iterator(stack_.end() - static_cast<std::ptrdiff_t>(n)),
                                              std::make_move_iterator(stack_.end()));
                // The moved-from entries are still on the stack and have to go. The list keeps the
                // order in which the items were pushed.
                stack_.resize(stack_.size() - n);
                push(StackValue::list(std::move(items)));
                return std::nullopt;
            }
            case Opcode::Index: {
                if (!pop2(a, b)) return underflow();
                StackValue r;
                if (a.tag() == Tag::List && b.tag() == Tag::Number) {
                    // Cut toward zero and clamped before the conversion to an integer: 1.9 picks
                    // item 1 and -3 picks item 0. The size is compared as a double, so an infinite
                    // or huge index never reaches the cast. An index past the end, or operands of
                    // other types, give nil.
                    double i = std::trunc(number_of(b));
                    if (!(i >= 0)) i = 0;  // negative and NaN
                    const auto& items = list_of(a);
                    if (i < static_cast<double>(items.size())) r = items[static_cast<std::size_t>(i)];
                }
                push(std::move(r));
                return std::nullopt;
            }
            case Opcode::Halt: halted = true; return std::nullopt;
        }
        return "unknown opcode " + std::to_string(static_cast<int>(op)) + where();
    }

    MachineResult call(std::size_t index) {
        const auto& fns = m_.program->functions;
        if (index >= fns.size()) return "function index " + std::to_string(index) + " out of range" + where();
        const BytecodeFunction& callee = fns[index];
        if (stack_.size() < callee.arity) return underflow();
        for (std::size_t k = callee.arity; k < callee.locals; ++k) push(StackValue::nil());
        // The arguments already on the stack become the first slots. With 7 values there, arity 2
        // and 5 locals, three nils make 10 and the base is 5, where the first argument lies.
        m_.frames.push_back({index, 0, stack_.size() - callee.locals, callee.locals});
        return std::nullopt;
    }

    // The top value, or nil on an empty stack.
    StackValue top() {
        StackValue v;
        pop(v);
        return v;
    }

    MachineResult builtin(const std::string& name, std::size_t argc) {
        const Builtin id = builtin_named(name);
        switch (id) {
            case Builtin::Print: {
                StackValue v;
                if (pop(v)) {
                    std::string line = bytecode_value_text(v);
                    line += '\n';
                    std::fwrite(line.data(), 1, line.size(), stdout);
                }
                // Every known builtin pushes one result, because compiled code stores a value
                // right after the call.
                push(StackValue::nil());
                return std::nullopt;
            }
            case Builtin::Length: {
                const StackValue v = top();
                double n = 0;
                // Counts bytes, not characters, so a UTF-8 character outside ASCII adds more than
                // 1. Values other than texts and lists have length 0.
                if (v.tag() == Tag::Str) n = static_cast<double>(text_of(v).size());
                if (v.tag() == Tag::List) n = static_cast<double>(list_of(v).size());
                push(StackValue::number(n));
                return std::nullopt;
            }
            case Builtin::Sin:
            case Builtin::Cos: {
                const StackValue v = top();
                double r = 0;
                if (v.tag() == Tag::Number)
                    r = id == Builtin::Sin ? std::sin(number_of(v)) : std::cos(number_of(v));
                push(StackValue::number(r));
                return std::nullopt;
            }
            case Builtin::Format: {
                const std::size_t n = argc < stack_.size() ? argc : stack_.size();
                const auto first = stack_.end() - static_cast<std::ptrdiff_t>(n);
                std::string out;
                for (auto it = first; it != stack_.end(); ++it) {
                    const std::string t = bytecode_value_text(*it);
                    // The first argument is the template. Each later one replaces the first {}
                    // still in it and is ignored when none is left, so {}-{} with 1 and 2 gives
                    // 1-2.
                    if (it == first) out = t;
                    else if (auto at = out.find("{}"); at != std::string::npos) out.replace(at, 2, t);
                }
                stack_.erase(first, stack_.end());
                push(StackValue::str(std::move(out)));
                return std::nullopt;
            }
            case Builtin::ToStr: push(StackValue::str(bytecode_value_text(top()))); return std::nullopt;
            case Builtin::Unknown: break;
        }
        // The name's own message, then where it happened: the name again.
        return "unknown builtin: " + name + " in " + name;
    }

    BytecodeMachine& m_;
    std::vector<StackValue>& stack_;
    // Points into the loaded program, which therefore must not be replaced during a run.
    const std::vector<std::uint8_t>* code_ = nullptr;
    std::size_t at_ = 0;
};

}  // namespace

void bytecode_load_program(BytecodeMachine& m, BytecodeProgram program) { m.program = std::move(program); }

MachineResult bytecode_run_loaded(BytecodeMachine& m) {
    if (!m.program) return "no program loaded";
    const auto& fns = m.program->functions;
    if (fns.empty()) return std::nullopt;
    if (m.program->entry >= fns.size()) return "entry index " + std::to_string(m.program->entry) + " out of range";
    const std::size_t locals = fns[m.program->entry].locals;
    for (std::size_t k = 0; k < locals; ++k) m.stack.push_back(StackValue::nil());
    // Base 0 makes the entry function's slots count from the bottom of the stack, so values
    // already there when the run begins take the lowest slots.
    m.frames.push_back({m.program->entry, 0, 0, locals});
    return bytecode_interpret(m);
}

// Continues from the frames the machine already holds; with none it succeeds at once.
MachineResult bytecode_interpret(BytecodeMachine& m) { return Run(m).go(); }

void bytecode_push_value(BytecodeMachine& m, StackValue v) { m.stack.push_back(std::move(v)); }

bool bytecode_values_equal(const StackValue& a, const StackValue& b) {
    if (a.tag() != b.tag()) return false;
    switch (a.tag()) {
        // Compares bit patterns, so a NaN equals a NaN with the same bits, while 0 and -0 differ.
        case Tag::Number: return std::bit_cast<std::uint64_t>(number_of(a)) == std::bit_cast<std::uint64_t>(number_of(b));
        case Tag::Bool: return std::get<1>(a.v) == std::get<1>(b.v);
        case Tag::Str: return text_of(a) == text_of(b);
        case Tag::Nil: return true;
        case Tag::List: {
            const auto& x = list_of(a);
            const auto& y = list_of(b);
            if (x.size() != y.size()) return false;
            for (std::size_t i = 0; i < x.size(); ++i)
                if (!bytecode_values_equal(x[i], y[i])) return false;
            return true;
        }
    }
    return false;
}

std::string bytecode_value_text(const StackValue& v) {
    std::string out;
    append_text(v, out);
    return out;
}

}  // namespace tovu::bytecode
