// Callees whose bodies the lowering copied into this function keep their
// frames (MirStatement::frame): around each helper call of a copied
// statement the callees' names stand where the calls would have written
// them, one index past this function's own frame for each level of
// copies, so an error raised there shows the trace the calls would have
// shown; and where a call would have tested the depth limit, the copy
// tests it at the same index. Code that calls no helper pays nothing.
#include <vector>

#include "jit/asmjit_fn.h"
#include "jit/frames.h"

namespace tovu::jit::asmjit_impl {

namespace {

// The frames of `frame` outermost first.
std::vector<const MirFunction::InlinedFrame*> chain(const MirFunction& f, std::uint32_t frame) {
    std::vector<const MirFunction::InlinedFrame*> out;
    for (std::uint32_t k = frame; k != 0 && k <= f.frames.size(); k = f.frames[k - 1].parent)
        out.insert(out.begin(), &f.frames[k - 1]);
    return out;
}

}  // namespace

// Writes the names of frame_'s callees (`names`) or clears them again,
// deepest first: past the calls in progress every name stays null, for a
// later call's trace ends at the first null.
void FnAsm::write_copied_frames(bool names) {
    const std::uint32_t frame = frame_;
    frame_ = 0;  // the writes below call no helper
    // The index of the outermost copied frame, past this function's own.
    const std::int32_t first = depth_at_ + (tracked_ ? 1 : 0);
    x86::Gp base = imm_word(reinterpret_cast<std::uint64_t>(&call_frames()));
    if (!names) {
        const auto levels = chain(f_, frame).size();
        for (std::size_t k = levels; k-- > 0;)
            cc_.mov(x86::qword_ptr(base, depth_, 3, kNamesAt + 8 * (first + static_cast<std::int32_t>(k))), a::Imm(0));
    } else {
        std::int32_t at = first;
        for (const MirFunction::InlinedFrame* c : chain(f_, frame)) {
            x86::Gp name = text_address(c->callee);
            cc_.mov(x86::qword_ptr(base, depth_, 3, kNamesAt + 8 * at), name);
            ++at;
        }
    }
    frame_ = frame;
}

// How many frames of copied callees stand between this function's own
// frame and the callee of a call made in the current statement: a call
// from inside a copy takes the index past them, as it would have from the
// callees' own code.
std::int32_t FnAsm::copied_levels() const {
    return frame_ == 0 ? 0 : static_cast<std::int32_t>(chain(f_, frame_).size());
}

// Before a copied statement of `frame`: where its calls would have tested
// the depth limit, the deepest of its frames is tested as the call's push
// would test it (the depth raised with the names written).
void FnAsm::enter_copied_frame(std::uint32_t frame) {
    if (frame == 0) {
        tested_frame_ = 0;
        return;
    }
    if (frame == tested_frame_ || frame > f_.frames.size()) return;
    tested_frame_ = frame;
    const auto frames = chain(f_, frame);
    bool tested = false;
    for (const auto* c : frames) tested |= c->depth_tested;
    if (!tested) return;
    const std::int32_t deepest = depth_at_ + (tracked_ ? 1 : 0) + static_cast<std::int32_t>(frames.size()) - 1;
    a::Label ok = cc_.newLabel();
    cc_.cmp(depth_, a::Imm(static_cast<std::int64_t>(kMaxCompiledDepth) - deepest));
    cc_.jb(ok);
    invoke(in_.runtime.depth_exceeded, a::TypeId::kVoid, {});
    cc_.bind(ok);
}

// The frame of a block's last statement: the one its terminator's test,
// which may work out the last statements with it, belongs to.
std::uint32_t FnAsm::last_frame(BlockId b) const {
    if (b >= f_.blocks.size() || f_.blocks[b].statements.empty()) return 0;
    return f_.blocks[b].statements.back().frame;
}

}  // namespace tovu::jit::asmjit_impl
