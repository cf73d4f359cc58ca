// BLAKE3: hashing, keyed hashing, key derivation and extendable output, all
// through one incremental hasher. Output of any length can be read from any
// offset. Whole-chunk input runs through SIMD kernels picked at run time from
// what the processor offers, with a portable fallback.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

namespace tovu::crypto {

using Blake3Digest = std::array<std::uint8_t, 32>;

// The root node of a finished hash, from which output bytes are drawn.
struct Blake3Root {
    std::uint32_t cv[8];
    std::uint8_t block[64];
    std::uint8_t block_len;
    std::uint8_t flags;
};

// Reads the extendable output of a finished hash, block by block, from any
// position. Independent of the hasher it came from.
class Blake3Reader {
public:
    explicit Blake3Reader(const Blake3Root& root) : root_(root) {}
    ~Blake3Reader();
    Blake3Reader(const Blake3Reader&) = default;
    Blake3Reader& operator=(const Blake3Reader&) = default;

    // Fills out with the next out.size() bytes and moves past them.
    void read(std::span<std::uint8_t> out);
    void seek(std::uint64_t position) { position_ = position; }
    std::uint64_t position() const { return position_; }

private:
    Blake3Root root_;
    std::uint64_t position_ = 0;
};

class Blake3 {
public:
    static constexpr std::size_t kKeyLen = 32;
    static constexpr std::size_t kOutLen = 32;

    // Plain hash mode.
    Blake3();
    // Keyed hash mode under a 32-byte key.
    static Blake3 keyed(std::span<const std::uint8_t, kKeyLen> key);
    // Key derivation mode: the context string is hashed first; the key
    // material is then fed with update().
    static Blake3 derive_key(std::string_view context);

    Blake3(const Blake3&) = default;
    Blake3& operator=(const Blake3&) = default;
    ~Blake3();

    Blake3& update(std::span<const std::uint8_t> data);
    Blake3& update(std::string_view data);

    // The first 32 output bytes. The hasher is unchanged and can go on
    // taking input.
    Blake3Digest finalize() const;
    // out.size() output bytes starting at output offset `offset`.
    void finalize(std::span<std::uint8_t> out, std::uint64_t offset = 0) const;
    Blake3Reader reader() const { return Blake3Reader(root()); }

    // Back to the state right after construction (same mode and key).
    void reset();

private:
    struct ChunkState {
        std::uint32_t cv[8];
        std::uint64_t counter;
        std::uint8_t buf[64];
        std::uint8_t buf_len;
        std::uint8_t blocks_compressed;
        std::uint8_t flags;
        std::size_t len() const { return 64u * blocks_compressed + buf_len; }
    };

    Blake3(const std::uint32_t key[8], std::uint8_t flags);
    void start_chunk(std::uint64_t counter);
    void chunk_update(const std::uint8_t* p, std::size_t n);
    void push_subtree(const std::uint8_t cv[32], unsigned level, std::uint64_t total_chunks);
    Blake3Root root() const;

    std::uint32_t key_[8];
    std::uint8_t flags_;
    ChunkState chunk_;
    // Chaining values of finished subtrees, one per set bit of the chunk
    // count: 54 levels cover any input length below 2^64 bytes.
    std::uint8_t stack_[54][32];
    std::uint8_t stack_len_;
};

// One-call forms.
Blake3Digest blake3_hash(std::span<const std::uint8_t> data);
Blake3Digest blake3_hash(std::string_view data);
Blake3Digest blake3_keyed_hash(std::span<const std::uint8_t, 32> key,
                               std::span<const std::uint8_t> data);
Blake3Digest blake3_derive_key(std::string_view context,
                               std::span<const std::uint8_t> key_material);
std::vector<std::uint8_t> blake3_xof(std::span<const std::uint8_t> data, std::size_t n);

// Kernel selection. The fastest supported one is chosen on first use; tests
// and benchmarks may pin another supported one.
enum class Blake3Backend : std::uint8_t { Portable, Sse41, Avx2, Avx512 };
bool blake3_backend_supported(Blake3Backend b);
Blake3Backend blake3_backend();
// Returns false (and changes nothing) when the processor lacks it.
bool blake3_set_backend(Blake3Backend b);
std::string_view blake3_backend_name(Blake3Backend b);

}  // namespace tovu::crypto
