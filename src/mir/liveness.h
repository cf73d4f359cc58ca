// Which locals of a function may still be read later. The analysis keeps two
// sets per block (live on entry, live before the terminator); the sets
// before each statement of a block are derived from them on demand, so a
// long function costs memory in proportion to its blocks, not to its
// statements times its locals.
#pragma once

#include <cstdint>
#include <vector>

#include "mir/mir.h"

namespace tovu::mir {

// A set of locals as a bit vector sized to the function's local count.
class LocalSet {
public:
    LocalSet() = default;
    explicit LocalSet(std::size_t n) : words_((n + 63) / 64, 0), size_(n) {}
    bool contains(LocalId l) const { return l < size_ && ((words_[l / 64] >> (l % 64)) & 1u); }
    void insert(LocalId l) {
        if (l < size_) words_[l / 64] |= 1ull << (l % 64);
    }
    void erase(LocalId l) {
        if (l < size_) words_[l / 64] &= ~(1ull << (l % 64));
    }
    // this |= o; true when something was added
    bool unite(const LocalSet& o);
    void intersect(const LocalSet& o);
    std::vector<LocalId> members() const;
    bool operator==(const LocalSet&) const = default;

private:
    std::vector<std::uint64_t> words_;
    std::size_t size_ = 0;
};

struct BlockLiveness {
    LocalSet live_in;          // before the first statement
    LocalSet before_terminator;  // what the successors need, plus a local the Switch reads
};

struct MirLiveness {
    std::vector<BlockLiveness> blocks;  // in block order; empty for a function without blocks
};

// The locals a statement reads and writes for liveness: a statement first
// kills what it defines, then makes live what it uses, so a statement
// reading and writing one local leaves it live before itself.
void apply_statement_backwards(const MirStatement& s, LocalSet& live);

// Iterates to the fixpoint (sweeps from the last block to the first). Locals
// outside the function's declared range are ignored.
MirLiveness mir_liveness(const MirFunction& f);

// The n + 1 sets of block b: set k holds the locals live before statement k,
// set n those live before the terminator.
std::vector<LocalSet> statement_liveness(const MirFunction& f, const MirLiveness& live, BlockId b);

}  // namespace tovu::mir
