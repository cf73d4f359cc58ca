// Byte streams the transport reads frames from and writes them to: a
// socket (with an optional deadline for the handshake) or memory (tests and
// the fuzz targets).
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace tovu::net {

// Each operation answers the empty text on success, else what went wrong.
class ByteStream {
public:
    virtual ~ByteStream() = default;
    // Fills `out` completely; a stream that ends first answers "end of stream".
    virtual std::string read_exact(std::span<std::uint8_t> out) = 0;
    virtual std::string write_all(std::span<const std::uint8_t> bytes) = 0;
};

// A connected socket. It does not own the descriptor.
class FdStream final : public ByteStream {
public:
    explicit FdStream(int fd) : fd_(fd) {}
    // Reads and writes after this time fail with "timed out"; none waits
    // without end.
    void set_deadline(std::optional<std::chrono::steady_clock::time_point> d) { deadline_ = d; }
    std::string read_exact(std::span<std::uint8_t> out) override;
    std::string write_all(std::span<const std::uint8_t> bytes) override;

private:
    std::string wait_ready(short events);
    int fd_;
    std::optional<std::chrono::steady_clock::time_point> deadline_;
};

class MemoryStream final : public ByteStream {
public:
    MemoryStream() = default;
    explicit MemoryStream(std::vector<std::uint8_t> input) : input_(std::move(input)) {}
    std::string read_exact(std::span<std::uint8_t> out) override;
    std::string write_all(std::span<const std::uint8_t> bytes) override;
    const std::vector<std::uint8_t>& written() const { return output_; }
    std::size_t unread() const { return input_.size() - pos_; }

private:
    std::vector<std::uint8_t> input_;
    std::size_t pos_ = 0;
    std::vector<std::uint8_t> output_;
};

}  // namespace tovu::net
