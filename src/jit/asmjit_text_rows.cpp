// `c = rows[y][x]` where the grid's row is a text (a chart or a board kept
// as a list of text rows, read cell by cell): a row that is no list leaves
// the read of items where they lie for the reads' helpers, which would
// make a record of the row, copy its text into it, read the character and
// free the record again. The runtime's grid_item does both reads in one
// call and reads a text row's character where the row lies, as the run's
// constant text of that character; anything else it reads as the two
// helpers one after the other do, failing where they fail. Both reads
// must then fail in one frame: a row read whose statement lies in another
// frame than the item read's keeps the two calls.
#include "jit/asmjit_fn.h"

namespace tovu::jit::asmjit_impl {

bool FnAsm::row_item_in_one_call(std::size_t row_k, const MirOperand& at, const x86::Gp& result) {
    if (!in_.runtime.grid_item) return false;
    const MirStatement& row = f_.blocks[block_].statements[row_k];
    if (row.frame != frame_) return false;
    const MirOperand& row_at = row.operands[1];
    const bool number_row = row_at.reads_local() && number_[row_at.local];
    const bool number_at = at.reads_local() && number_[at.local];
    x86::Gp row_word = number_row ? double_to_word(double_of(row_at)) : word_of(row_at);
    x86::Gp at_word = number_at ? double_to_word(double_of(at)) : word_of(at);
    invoke(in_.runtime.grid_item, kWordType, {w(word_of(row.operands[0])), w(row_word), w(at_word)})->setRet(0, result);
    if (number_row) release_box(row_word);
    if (number_at) release_box(at_word);
    return true;
}

}  // namespace tovu::jit::asmjit_impl
