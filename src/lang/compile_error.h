// Error kinds of the compile roads; the driver branches on the kind.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <optional>
#include <vector>

namespace tovu::lang {

struct CompileError {
    enum class Kind : std::uint8_t { Lexical, Parse, Type, Borrow, Codegen, Mir, Io };
    Kind kind = Kind::Parse;
    std::string message;
    // Set when a compiled program stopped with a runtime error: the call
    // trace to report with the message, as the interpreter road reports it.
    std::optional<std::vector<std::string>> runtime_trace{};

    static std::string_view prefix(Kind k) {
        switch (k) {
            case Kind::Lexical: return "Lexical error: ";
            case Kind::Parse: return "Parse error: ";
            case Kind::Type: return "Type error: ";
            case Kind::Borrow: return "Borrow error: ";
            case Kind::Codegen: return "Codegen error: ";
            case Kind::Mir: return "MIR error: ";
            case Kind::Io: return "I/O error: ";
        }
        return "";
    }
    // Display form: the kind's prefix followed by the message.
    std::string display() const { return std::string(prefix(kind)) + message; }
};

}  // namespace tovu::lang
