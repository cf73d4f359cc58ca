/*
 * Hashes input as a binary tree: update() cuts the data into 1024-byte chunks, compresses them
 * into chaining values and merges equal-sized neighbours on a stack, while the newest chunk stays
 * open. Long runs of whole chunks skip the chunk buffer and go through hash_subtree() to the
 * many-input kernels. root() folds the open chunk with the stack into one uncompressed root node
 * without changing the hasher, and Blake3Reader draws output from that node by block counter.
 * Plain, keyed and derive-key modes differ only in the key words and flags that enter the
 * compressions. State that may depend on a key is wiped in the destructors.
 */
#include "crypto/blake3.h"

#include <algorithm>
#include <cstring>

#include "codec/wipe.h"
#include "crypto/blake3_impl.h"

namespace tovu::crypto {

namespace {

// Largest run of whole chunks hashed as one subtree straight from the input.
constexpr std::size_t kMaxSubtreeChunks = 64;

// The order matters: the left child covers the earlier input, and swapped children would give
// another hash.
void parent_block(const std::uint8_t left[32], const std::uint8_t right[32], std::uint8_t out[64]) {
    std::memcpy(out, left, 32);
    std::memcpy(out + 32, right, 32);
}

// Chaining value of a subtree of `chunks` whole chunks (a power of two).
void hash_subtree(const std::uint8_t* input, std::size_t chunks, std::uint64_t counter,
                  const std::uint32_t key[8], std::uint8_t flags, std::uint8_t out[32]) {
    // Both arrays are sized for kMaxSubtreeChunks, so a larger count would overrun them; update()
    // starts at that limit and only halves it.
    const std::uint8_t* ptrs[kMaxSubtreeChunks];
    alignas(64) std::uint8_t cvs[2][kMaxSubtreeChunks * b3::kOutLen];
    for (std::size_t i = 0; i < chunks; ++i) ptrs[i] = input + i * b3::kChunkLen;
    b3::hash_many({ptrs, chunks, b3::kChunkLen / b3::kBlockLen, key, counter, true, flags, b3::kChunkStart,
               b3::kChunkEnd, cvs[0]});
    // Each pass reads one half of cvs and writes the other, so the kernels never overwrite values
    // they still have to read. Eight chunks give 8 chaining values, then 4, 2 and 1; a single
    // chunk skips the loop, and its value is already in cvs[0].
    int cur = 0;
    while (chunks > 1) {
        chunks /= 2;
        // Two neighbouring chaining values are already one parent block.
        for (std::size_t i = 0; i < chunks; ++i) ptrs[i] = cvs[cur] + i * b3::kBlockLen;
        // Parents are one block long, take counter 0 in every lane and carry no start or end flag,
        // unlike the chunks hashed above.
        b3::hash_many({ptrs, chunks, 1, key, 0, false, static_cast<std::uint8_t>(flags | b3::kParent), 0, 0,
                   cvs[cur ^ 1]});
        cur ^= 1;
    }
    std::memcpy(out, cvs[cur], 32);
    codec::wipe_bytes(cvs, sizeof cvs);
}

}  // namespace

// Plain hashing is the keyed construction with the public IV as key and no mode flag.
Blake3::Blake3() : Blake3(b3::kIV, 0) {}

// start_chunk() reads key_ and flags_, so both must be set before it runs.
Blake3::Blake3(const std::uint32_t key[8], std::uint8_t flags) : flags_(flags), stack_len_(0) {
    std::memcpy(key_, key, sizeof key_);
    start_chunk(0);
}

// Besides the key, the buffered input and the stacked chaining values can be sensitive, so the
// whole object is cleared.
Blake3::~Blake3() { codec::wipe_bytes(this, sizeof *this); }

Blake3 Blake3::keyed(std::span<const std::uint8_t, kKeyLen> key) {
    std::uint32_t words[8];
    b3::load_key_words(key.data(), words);
    Blake3 h(words, b3::kKeyedHash);
    // The constructor has copied the words into h, so this local copy can go.
    codec::wipe_bytes(words, sizeof words);
    return h;
}

// Works in two passes: the context string is hashed under its own flag, and that digest becomes
// the key of the returned hasher, which then takes the key material under a different flag. Equal
// material under different contexts therefore gives unrelated keys.
Blake3 Blake3::derive_key(std::string_view context) {
    Blake3 ctx(b3::kIV, b3::kDeriveKeyContext);
    ctx.update(context);
    Blake3Digest context_key = ctx.finalize();
    std::uint32_t words[8];
    b3::load_key_words(context_key.data(), words);
    Blake3 h(words, b3::kDeriveKeyMaterial);
    codec::wipe_bytes(words, sizeof words);
    codec::wipe_bytes(context_key);
    return h;
}

// Old stack entries stay in memory but are out of reach once the length is 0; key_ and flags_ are
// left alone, which keeps the mode.
void Blake3::reset() {
    stack_len_ = 0;
    start_chunk(0);
}

// The counter is the chunk's zero-based index and so also the number of chunks finished before it.
// The buffer is zeroed because compression reads a full 64-byte block, and a short last block must
// be padded with zeros.
void Blake3::start_chunk(std::uint64_t counter) {
    std::memcpy(chunk_.cv, key_, sizeof key_);
    chunk_.counter = counter;
    std::memset(chunk_.buf, 0, sizeof chunk_.buf);
    chunk_.buf_len = 0;
    chunk_.blocks_compressed = 0;
    chunk_.flags = flags_;
}

// The caller must pass no more than the chunk has room for; update() caps n accordingly, and
// nothing here checks it.
void Blake3::chunk_update(const std::uint8_t* p, std::size_t n) {
    ChunkState& c = chunk_;
    while (n > 0) {
        // A full buffer is compressed only once more input shows it is not
        // the chunk's last block.
        if (c.buf_len == b3::kBlockLen) {
            std::uint8_t f = c.flags | (c.blocks_compressed == 0 ? b3::kChunkStart : 0);
            b3::compress_in_place(c.cv, c.buf, b3::kBlockLen, c.counter, f);
            ++c.blocks_compressed;
            c.buf_len = 0;
            std::memset(c.buf, 0, sizeof c.buf);
        }
        if (c.buf_len == 0) {
            // The strict comparison holds back the last block, because it needs the end flag that
            // only update() or root() adds. With 128 bytes and an empty buffer, 64 are compressed
            // here and 64 are buffered below.
            while (n > b3::kBlockLen) {
                std::uint8_t f = c.flags | (c.blocks_compressed == 0 ? b3::kChunkStart : 0);
                b3::compress_in_place(c.cv, p, b3::kBlockLen, c.counter, f);
                ++c.blocks_compressed;
                p += b3::kBlockLen;
                n -= b3::kBlockLen;
            }
        }
        std::size_t take = std::min(n, b3::kBlockLen - c.buf_len);
        std::memcpy(c.buf + c.buf_len, p, take);
        c.buf_len = static_cast<std::uint8_t>(c.buf_len + take);
        p += take;
        n -= take;
    }
}

// Works like a carry in binary addition: each trailing zero bit of the shifted count means a left
// sibling of equal size waits on the stack. Pushing chunk 4 (level 0, total 4, binary 100) merges
// twice, first with chunk 3, then with the pair 1-2. total_chunks must include the new subtree; a
// zero count would never end the loop.
void Blake3::push_subtree(const std::uint8_t cv[32], unsigned level, std::uint64_t total_chunks) {
    // Every finished subtree is merged as soon as its sibling exists; this is
    // safe because a subtree is pushed only when more input follows, so none
    // of these merges can be the root.
    std::uint8_t node[32];
    std::memcpy(node, cv, 32);
    std::uint64_t t = total_chunks >> level;
    while ((t & 1) == 0) {
        std::uint8_t block[64];
        // The popped entry covers earlier input than node, so it is the left child.
        parent_block(stack_[--stack_len_], node, block);
        std::uint32_t words[8];
        std::memcpy(words, key_, sizeof words);
        b3::compress_in_place(words, block, b3::kBlockLen, 0, flags_ | b3::kParent);
        b3::store_cv_bytes(words, node);
        t >>= 1;
    }
    std::memcpy(stack_[stack_len_++], node, 32);
}

Blake3& Blake3::update(std::string_view data) {
    return update(std::span<const std::uint8_t>(reinterpret_cast<const std::uint8_t*>(data.data()),
                                                data.size()));
}

Blake3& Blake3::update(std::span<const std::uint8_t> data) {
    const std::uint8_t* p = data.data();
    std::size_t n = data.size();
    while (n > 0) {
        // A full chunk is closed only when more input is waiting. If the data ends exactly here,
        // the chunk stays open, since it may be the root or the last right child.
        if (chunk_.len() == b3::kChunkLen) {
            std::uint32_t cv[8];
            std::memcpy(cv, chunk_.cv, sizeof cv);
            std::uint8_t f = chunk_.flags | b3::kChunkEnd | (chunk_.blocks_compressed == 0 ? b3::kChunkStart : 0);
            b3::compress_in_place(cv, chunk_.buf, chunk_.buf_len, chunk_.counter, f);
            std::uint8_t bytes[32];
            b3::store_cv_bytes(cv, bytes);
            std::uint64_t total = chunk_.counter + 1;
            push_subtree(bytes, 0, total);
            start_chunk(total);
        }
        if (chunk_.len() == 0 && n > b3::kChunkLen) {
            // Whole chunks go through the many-input kernels as a subtree
            // whose size divides the chunk count so far and which leaves at
            // least one byte for the last chunk.
            std::size_t chunks = kMaxSubtreeChunks;
            while (chunks > 1 && (chunks * b3::kChunkLen >= n || chunk_.counter % chunks != 0)) chunks /= 2;
            std::uint8_t cv[32];
            // With 5000 bytes left at counter 0, the loop above settles on 4 chunks (4096 bytes)
            // and leaves 904 for the open chunk. At counter 2 it would take only 2, so that the
            // subtree stays aligned in the tree.
            hash_subtree(p, chunks, chunk_.counter, key_, flags_, cv);
            // chunks is a power of two, so its trailing zeros are its tree level: 4 chunks give
            // level 2.
            unsigned level = static_cast<unsigned>(__builtin_ctzll(chunks));
            std::uint64_t total = chunk_.counter + chunks;
            push_subtree(cv, level, total);
            start_chunk(total);
            p += chunks * b3::kChunkLen;
            n -= chunks * b3::kChunkLen;
            continue;
        }
        // Fills the open chunk up to its end at most, so a partly filled chunk is completed before
        // the subtree path can be used again.
        std::size_t take = std::min(n, b3::kChunkLen - chunk_.len());
        chunk_update(p, take);
        p += take;
        n -= take;
    }
    return *this;
}

// The result is kept as compression input, not as a chaining value, because the root must be
// compressed with the root flag and an output counter that only the reader knows.
Blake3Root Blake3::root() const {
    Blake3Root r;
    // The current chunk's own output node.
    std::memcpy(r.cv, chunk_.cv, sizeof r.cv);
    std::memcpy(r.block, chunk_.buf, sizeof r.block);
    r.block_len = chunk_.buf_len;
    r.flags = chunk_.flags | b3::kChunkEnd | (chunk_.blocks_compressed == 0 ? b3::kChunkStart : 0);
    std::uint64_t counter = chunk_.counter;
    // Goes from the newest, smallest subtree down to the oldest. Each step compresses the current
    // node into a right child and pairs it with the stacked left one. With an empty stack the
    // chunk itself is the root.
    for (int i = stack_len_ - 1; i >= 0; --i) {
        std::uint32_t cv[8];
        std::memcpy(cv, r.cv, sizeof cv);
        b3::compress_in_place(cv, r.block, r.block_len, counter, r.flags);
        std::uint8_t right[32];
        b3::store_cv_bytes(cv, right);
        parent_block(stack_[i], right, r.block);
        std::memcpy(r.cv, key_, sizeof r.cv);
        r.block_len = b3::kBlockLen;
        r.flags = flags_ | b3::kParent;
        // Only the chunk uses its own index; the parents above it are compressed with counter 0.
        counter = 0;
    }
    return r;
}

Blake3Digest Blake3::finalize() const {
    Blake3Digest d;
    finalize(d, 0);
    return d;
}

void Blake3::finalize(std::span<std::uint8_t> out, std::uint64_t offset) const {
    Blake3Reader r(root());
    r.seek(offset);
    r.read(out);
}

Blake3Reader::~Blake3Reader() { codec::wipe_bytes(&root_, sizeof root_); }

// Each 64-byte output block is the root compressed with its block index, so no earlier output is
// needed. Reading 100 bytes from position 70 takes 58 bytes of block 1 after skipping 6, then 42
// bytes of block 2.
void Blake3Reader::read(std::span<std::uint8_t> out) {
    std::uint8_t* p = out.data();
    std::size_t n = out.size();
    std::uint8_t block[64];
    const std::uint8_t flags = root_.flags | b3::kRoot;
    while (n > 0) {
        std::uint64_t counter = position_ / 64;
        std::size_t skip = static_cast<std::size_t>(position_ % 64);
        if (skip == 0 && n >= 64) {
            // Whole blocks go straight to the caller, many at a time.
            std::size_t blocks = n / 64;
            b3::xof_many({root_.cv, root_.block, root_.block_len, flags, counter, blocks, p});
            p += 64 * blocks;
            n -= 64 * blocks;
            position_ += 64 * blocks;
            continue;
        }
        b3::compress_xof(root_.cv, root_.block, root_.block_len, counter, flags, block);
        std::size_t take = std::min(n, 64 - skip);
        std::memcpy(p, block + skip, take);
        p += take;
        n -= take;
        position_ += take;
    }
    codec::wipe_bytes(block, sizeof block);
}

// The temporary hasher lives until the end of the full expression, so chaining on the reference
// from update() is valid, and the digest is returned by value.
Blake3Digest blake3_hash(std::span<const std::uint8_t> data) { return Blake3().update(data).finalize(); }

Blake3Digest blake3_hash(std::string_view data) { return Blake3().update(data).finalize(); }

Blake3Digest blake3_keyed_hash(std::span<const std::uint8_t, 32> key, std::span<const std::uint8_t> data) {
    return Blake3::keyed(key).update(data).finalize();
}

Blake3Digest blake3_derive_key(std::string_view context, std::span<const std::uint8_t> key_material) {
    return Blake3::derive_key(context).update(key_material).finalize();
}

std::vector<std::uint8_t> blake3_xof(std::span<const std::uint8_t> data, std::size_t n) {
    std::vector<std::uint8_t> out(n);
    Blake3().update(data).finalize(out);
    return out;
}

}  // namespace tovu::crypto
