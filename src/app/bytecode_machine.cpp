/*
 * Runs a bytecode program on a value stack and a stack of call frames, handing names, builtins and
 * operators to the shared runtime helpers. BytecodeMachine::run creates a fresh Run for each
 * execution; go sets up the entry frame, and loop decodes instructions until the entry function
 * returns or the program halts. Every failure travels as an exception to go, which turns it into a
 * message with a call trace. The frames must therefore still be in place when something throws.
 */
#include "app/bytecode_machine.h"

#include <exception>

#include "app/mir_calls.h"
#include "runtime/eval.h"
#include "runtime/ops.h"

namespace tovu::app {

using bytecode::BytecodeFunction;
using bytecode::Opcode;
using runtime::EvalResult;
using runtime::Flow;
using runtime::Value;

namespace {

// A call in progress. Its slots occupy the stack from base for the function's locals count, and
// its operands lie above them.
struct Frame {
    std::size_t function = 0;
    std::size_t pos = 0;
    std::size_t base = 0;  // stack index of slot 0
};

// Carries a program failure up to go. It is not a std::exception, so go can report its message
// without the "internal error" prefix.
struct Failed {
    std::string message;
};

class Run {
public:
    Run(const bytecode::BytecodeProgram& p, runtime::Interpreter& in) : p_(p), in_(in) {}

    std::optional<MachineFailure> go(Value& result) {
        // A program without functions succeeds, leaving the result at the unit value that run
        // stored.
        if (p_.functions.empty()) return std::nullopt;
        try {
            const BytecodeFunction& entry = p_.functions.at(p_.entry);
            stack_.assign(entry.locals, Value::unit());
            frames_.push_back({p_.entry, 0, 0});
            loop(result);
            return std::nullopt;
        } catch (const Failed& f) {
            return failure(f.message);
        } catch (const std::exception& e) {
            return failure(std::string("internal error: ") + e.what());
        }
    }

private:
    // Lists the calls from the outermost inwards. Frame 0 is the entry and appears as "start", so
    // the loop begins at 1; names recorded by the interpreter come last.
    MachineFailure failure(std::string message) {
        MachineFailure out{std::move(message), {"start"}};
        for (std::size_t i = 1; i < frames_.size(); ++i) out.trace.push_back(p_.functions[frames_[i].function].name);
        if (in_.error_trace)
            for (const auto& n : *in_.error_trace) out.trace.push_back(n);
        return out;
    }

    [[noreturn]] static void fail(std::string why) { throw Failed{std::move(why)}; }

    // Unwraps a runtime result. A return or break that escapes from a helper has no construct here
    // to receive it, so it becomes a failure like a runtime error.
    Value take(EvalResult r) {
        if (r) return r.take();
        Flow& f = r.flow();
        switch (f.kind) {
            case Flow::Runtime: fail(std::move(f.message));
            case Flow::Return: fail("unexpected top-level return");
            case Flow::Break: fail("unexpected break at top level");
        }
        fail("unknown failure");
    }

    std::size_t frame_top() const {
        const Frame& fr = frames_.back();
        return fr.base + p_.functions[fr.function].locals;
    }
    // Values above the executing frame's slots.
    void need(std::size_t n) {
        // The first test guards the unsigned subtraction in the second. Together they stop an
        // instruction from consuming the frame's own slots, or its caller's values, as operands.
        if (stack_.size() < frame_top() || stack_.size() - frame_top() < n) fail("bytecode stack underflow");
    }
    Value pop() {
        need(1);
        Value v = std::move(stack_.back());
        stack_.pop_back();
        return v;
    }
    // Returns the values in the order they were pushed, so the first argument comes first.
    std::vector<Value> pop_n(std::size_t n) {
        need(n);
        std::vector<Value> out(std::make_move_iterator(stack_.end() - static_cast<std::ptrdiff_t>(n)),
                               std::make_move_iterator(stack_.end()));
        stack_.resize(stack_.size() - n);
        return out;
    }

    void loop(Value& result) {
        while (!frames_.empty()) {
            Frame& fr = frames_.back();
            const BytecodeFunction& fn = p_.functions[fr.function];
            const auto& code = fn.code;
            if (fr.pos >= code.size()) {
                // The function that ran off its end is removed first, so the trace stops at its
                // caller.
                frames_.pop_back();
                fail("unexpected end of code");
            }
            const std::size_t at = fr.pos;
            const std::uint8_t op = code[at];
            const int width = bytecode::operand_bytes(op);
            // Checks that all operand bytes exist before any is read: a two-byte operand at
            // position 10 needs at least 13 bytes of code.
            if (width < 0 || static_cast<std::size_t>(width) > code.size() - at - 1)
                fail("unknown opcode " + std::to_string(op) + " at ip " + std::to_string(at));
            // Operands are little-endian: bytes 0x34 0x12 read as 0x1234. The second index is an
            // offset in bytes, not in operands.
            auto u16 = [&](std::size_t k) { return static_cast<std::size_t>(code[at + 1 + k] | (code[at + 2 + k] << 8)); };
            // Advanced before the instruction runs, so a called function returns to the next
            // instruction and jumps can simply overwrite it. It must also happen first because a
            // call grows frames_, which can leave fr dangling.
            fr.pos = at + 1 + static_cast<std::size_t>(width);
            switch (static_cast<Opcode>(op)) {
                case Opcode::PushInt: {
                    std::uint64_t v = 0;
                    // Assembles eight little-endian bytes as a signed integer. Numbers are
                    // doubles, so magnitudes above 2^53 may be rounded.
                    for (int k = 0; k < 8; ++k) v |= static_cast<std::uint64_t>(code[at + 1 + k]) << (8 * k);
                    stack_.push_back(Value::number(static_cast<double>(static_cast<std::int64_t>(v))));
                    break;
                }
                case Opcode::PushNumber: stack_.push_back(Value::number(fn.numbers.at(u16(0)))); break;
                case Opcode::PushString: stack_.push_back(Value::str(fn.strings.at(u16(0)))); break;
                case Opcode::PushBool: stack_.push_back(Value::boolean(code[at + 1] != 0)); break;
                case Opcode::PushNil: stack_.push_back(Value::unit()); break;
                case Opcode::Pop:
                    // Unlike pop(), this does nothing when the frame has no operands.
                    if (stack_.size() > frame_top()) stack_.pop_back();
                    break;
                case Opcode::LoadLocal: stack_.push_back(slot(fr, fn, u16(0))); break;
                case Opcode::StoreLocal: {
                    Value v = pop();
                    slot(fr, fn, u16(0)) = std::move(v);
                    break;
                }
                case Opcode::Not: stack_.push_back(Value::boolean(!runtime::truthy(pop()))); break;
                // Negation is 0 - x, as in compiled code.
                case Opcode::Neg: stack_.push_back(take(mir_calls::binary(1, Value::number(0.0), pop()))); break;
                case Opcode::Call: call(u16(0)); break;
                case Opcode::CallBuiltin: builtin(fn.strings.at(u16(0)), u16(2)); break;
                case Opcode::Return: {
                    // A function that leaves no operand returns unit. The base is copied before
                    // the frame is popped, since fr refers to that frame.
                    Value r = stack_.size() > frame_top() ? pop() : Value::unit();
                    const std::size_t base = fr.base;
                    frames_.pop_back();
                    if (frames_.empty()) {
                        result = std::move(r);
                        return;
                    }
                    // Drops the callee's arguments, locals and leftover operands together, so the
                    // caller finds just the result in their place.
                    stack_.resize(base);
                    stack_.push_back(std::move(r));
                    break;
                }
                // Targets are absolute positions in the function's code; one past the end is
                // caught at the top of the next round.
                case Opcode::Jump: fr.pos = u16(0); break;
                case Opcode::JumpIfFalse:
                    if (!runtime::truthy(pop())) fr.pos = u16(0);
                    break;
                case Opcode::MakeList: stack_.push_back(Value::list(pop_n(u16(0)))); break;
                case Opcode::Index: {
                    Value b = pop();
                    Value a = pop();
                    stack_.push_back(take(runtime::value_index(a, b)));
                    break;
                }
                // Ends the whole run from any call depth without setting a result, which therefore
                // stays unit.
                case Opcode::Halt: return;
                default:
                    // Opcodes 9 to 21 map onto binary operators 0 to 12, so 10 becomes 1, the
                    // subtraction that Neg uses. The right operand was pushed last and is popped
                    // first.
                    if (op >= 9 && op <= 21) {
                        Value b = pop();
                        Value a = pop();
                        stack_.push_back(take(mir_calls::binary(static_cast<std::uint8_t>(op - 9), std::move(a), std::move(b))));
                        break;
                    }
                    fail("unknown opcode " + std::to_string(op) + " at ip " + std::to_string(at));
            }
        }
    }

    Value& slot(const Frame& fr, const BytecodeFunction& fn, std::size_t s) {
        if (s >= fn.locals) fail("slot " + std::to_string(s) + " out of range");
        return stack_[fr.base + s];
    }

    // The arguments already on the stack become the callee's first slots, without copying. With 10
    // values on the stack, arity 2 and 5 locals, base is 8 and three units are added, so operands
    // start at 13.
    void call(std::size_t index) {
        if (index >= p_.functions.size()) fail("function " + std::to_string(index) + " out of range");
        const BytecodeFunction& callee = p_.functions[index];
        need(callee.arity);
        const std::size_t base = stack_.size() - callee.arity;
        for (std::size_t k = callee.arity; k < callee.locals; ++k) stack_.push_back(Value::unit());
        frames_.push_back({index, 0, base});
        // Checked after the push, so the call that goes too deep appears in the trace. The entry
        // frame does not count towards the limit.
        if (frames_.size() - 1 > kMaxMachineDepth) fail(std::string(runtime::kDepthLimitMessage));
    }

    void builtin(const std::string& name, std::size_t argc) {
        // The machine's calls in progress, the entry's frame aside.
        const mir_calls::OuterFrames outer(in_, frames_.size() - 1);
        if (name == bytecode::kIndirectCall) {
            // An indirect call has the local name on top, then the callee, then the arguments;
            // argc counts the arguments alone. A name that is not a string is passed on as an
            // empty one.
            Value local = pop();
            Value callee = pop();
            std::vector<Value> args = pop_n(argc);
            const std::string local_name = local.is_str() ? local.as_str() : std::string();
            stack_.push_back(take(mir_calls::call_value(in_, callee, local_name, std::move(args))));
            return;
        }
        if (name == bytecode::kResolveName) {
            Value n = pop();
            if (!n.is_str()) fail("name expected");
            stack_.push_back(take(mir_calls::resolve(in_, n.as_str())));
            return;
        }
        std::vector<Value> args = pop_n(argc);
        stack_.push_back(take(mir_calls::call_named(in_, name, args)));
    }

    const bytecode::BytecodeProgram& p_;
    runtime::Interpreter& in_;
    std::vector<Value> stack_;
    std::vector<Frame> frames_;
};

}  // namespace

// The result is reset first, so a failed run leaves unit behind instead of the previous run's
// value.
std::optional<MachineFailure> BytecodeMachine::run(runtime::Interpreter& in) {
    if (!program_) return MachineFailure{"no program loaded", {}};
    result_ = Value::unit();
    Run r(*program_, in);
    return r.go(result_);
}

}  // namespace tovu::app
