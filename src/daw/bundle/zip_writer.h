// ZIP archives: entries stored or deflated (zlib), written to memory or to a
// file in one pass. Records switch to ZIP64 where a size or offset passes 32
// bits or the archive holds more than 65,535 entries; an empty archive is
// the 22-byte end record alone.
#pragma once

#include <cstdint>
#include <cstdio>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace tovu::daw {

struct ArchiveEntry {
    std::string name;  // '/'-separated path inside the archive
    std::string data;
};

enum class ZipMethod : std::uint16_t { Stored = 0, Deflated = 8 };

// Where archive bytes go: appended in order, with earlier header fields
// patched once an entry's sizes are known.
class ZipOutput {
public:
    virtual ~ZipOutput() = default;
    virtual bool append(std::span<const std::uint8_t> bytes) = 0;
    virtual bool patch(std::uint64_t offset, std::span<const std::uint8_t> bytes) = 0;
    virtual std::uint64_t size() const = 0;
};

class MemoryZipOutput final : public ZipOutput {
public:
    bool append(std::span<const std::uint8_t> bytes) override;
    bool patch(std::uint64_t offset, std::span<const std::uint8_t> bytes) override;
    std::uint64_t size() const override { return bytes_.size(); }
    std::string& bytes() { return bytes_; }

private:
    std::string bytes_;
};

// Writes to an open file descriptor from its current end; errors keep the
// errno for the caller's message.
class FdZipOutput final : public ZipOutput {
public:
    explicit FdZipOutput(int fd) : fd_(fd) {}
    bool append(std::span<const std::uint8_t> bytes) override;
    bool patch(std::uint64_t offset, std::span<const std::uint8_t> bytes) override;
    std::uint64_t size() const override { return size_; }
    int error() const { return errno_; }

private:
    int fd_;
    std::uint64_t size_ = 0;
    int errno_ = 0;
};

class ZipWriter {
public:
    explicit ZipWriter(ZipOutput& out) : out_(out) {}

    // Adds an entry from memory. False (with error()) when the output fails.
    bool add(std::string_view name, std::span<const std::uint8_t> data, ZipMethod method);
    bool add(std::string_view name, std::string_view data, ZipMethod method);
    // Adds an entry whose bytes are read from `fd` to its end, piece by
    // piece. `size_hint` (the file's size when it was listed) decides
    // whether the local header makes room for 64-bit sizes.
    bool add_from_fd(std::string_view name, int fd, std::uint64_t size_hint, ZipMethod method);
    // The central directory and end records; the writer takes no more
    // entries afterwards.
    bool finish();

    // Marks every entry as a Unix file with these mode bits (for example
    // 0100644) in the central directory; by default no system is named.
    void set_unix_mode(std::uint32_t mode) { unix_mode_ = mode; }

    const std::string& error() const { return error_; }
    std::size_t entry_count() const { return central_.size(); }

private:
    struct Central {
        std::string name;
        std::uint32_t crc = 0;
        std::uint64_t compressed = 0;
        std::uint64_t uncompressed = 0;
        std::uint64_t offset = 0;
        ZipMethod method = ZipMethod::Stored;
    };
    class Entry;
    bool fail(std::string message);

    ZipOutput& out_;
    std::vector<Central> central_;
    std::string error_;
    bool finished_ = false;
    std::uint32_t unix_mode_ = 0;
};

// The whole archive of `entries`, stored, in list order.
std::string zip_stored(const std::vector<ArchiveEntry>& entries);

}  // namespace tovu::daw
