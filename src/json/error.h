// The one failure of the JSON reader: a message and the place where reading
// stopped. The full text reads "<message> at line <L> column <C>".
#pragma once

#include <cstddef>
#include <stdexcept>
#include <string>

namespace tovu::json {

class ParseError : public std::runtime_error {
public:
    ParseError(std::string message, std::size_t line, std::size_t column);

    const std::string& message() const { return message_; }
    std::size_t line() const { return line_; }
    std::size_t column() const { return column_; }

private:
    std::string message_;
    std::size_t line_;
    std::size_t column_;
};

}  // namespace tovu::json
