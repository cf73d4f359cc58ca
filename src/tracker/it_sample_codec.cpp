// IT 2.14 / 2.15 sample compression: blocks of a variable-width bit stream
// of deltas (integrated twice in the 2.15 variant).
#include <algorithm>

#include "tracker/tracker_read.h"

namespace tovu::daw::tracker {

namespace {

// Reads bits lowest first across byte borders: from 0xB4, read(3) gives 4 and read(5) then gives
// 22. Past the end it supplies zero bits, and pos_ keeps counting so that overrun() can tell the
// decoder when to stop.
class BitReader {
public:
    BitReader(std::span<const std::uint8_t> bytes) : bytes_(bytes) {}
    std::uint32_t read(int n) {
        std::uint32_t v = 0;
        for (int i = 0; i < n; ++i) {
            if (left_ == 0) {
                cur_ = pos_ < bytes_.size() ? bytes_[pos_] : 0;
                ++pos_;
                left_ = 8;
            }
            // Widths up to 255 can be asked for; the bits beyond 32 are consumed but not stored,
            // as shifting that far would be undefined.
            if (i < 32) v |= static_cast<std::uint32_t>(cur_ & 1) << i;
            cur_ >>= 1;
            --left_;
        }
        return v;
    }
    // Bytes taken past the end of the block.
    std::size_t overrun() const { return pos_ > bytes_.size() ? pos_ - bytes_.size() : 0; }

private:
    std::span<const std::uint8_t> bytes_;
    std::size_t pos_ = 0;
    std::uint8_t cur_ = 0;
    int left_ = 0;
};

}  // namespace

// Works in two passes: the first follows the block lengths to find where the channel ends, the
// second decodes the blocks inside that extent. The end thus depends on the length fields alone,
// not on the bits. The result may hold fewer frames than asked for when the blocks run out.
ItDecoded decompress_it_sample(std::span<const std::uint8_t> bytes, std::size_t start, std::uint32_t frames,
                               bool sixteen_bit, bool double_delta) {
    Bytes d{bytes};
    // Frames in a full block, which come to 32768 decoded bytes at either sample size.
    const std::uint32_t B = sixteen_bit ? 0x4000 : 0x8000;
    const int top = sixteen_bit ? 17 : 9;
    const int change_bits = sixteen_bit ? 4 : 3;
    const int full = sixteen_bit ? 16 : 8;

    // The channel's extent: the blocks its frames need.
    std::size_t end = start;
    {
        std::uint64_t covered = 0;
        std::size_t at = start;
        while (at <= d.size() && d.size() - at >= 2) {
            const std::size_t c = d.le16(at);
            at += 2 + c;
            end = std::min(at, d.size());
            // With 40000 eight-bit frames the first block leaves 7232 wanted, so the second is the
            // last.
            const std::uint64_t wanted = frames > covered ? frames - covered : 0;
            covered += B;
            if (wanted <= B) break;
        }
    }
    ItDecoded out;
    out.end = end;
    std::size_t at = start;
    while (out.frames.size() < frames && end >= at && end - at >= 2) {
        const std::size_t c = d.le16(at);
        std::span<const std::uint8_t> block = d.slice(at + 2, std::min(c, end - at - 2));
        at += 2 + std::min(c, end - at - 2);
        const std::size_t want = std::min<std::size_t>(B, frames - out.frames.size());
        // A block's bits describe at most one frame per bit (beside the
        // few bytes a stream may run past its end).
        const std::size_t target = std::min<std::size_t>(want, (block.size() + 5) * 8);
        BitReader bits(block);
        // Each block starts afresh at the top width with both sums at zero.
        int width = top;
        std::int32_t sum1 = 0, sum2 = 0;
        std::size_t produced = 0;
        while (produced < target && bits.overrun() <= 4) {
            const std::uint32_t v = width > 0 ? bits.read(width) : 0;
            if (width >= 1 && width <= 6) {
                if (v == (1u << (width - 1))) {
                    const int n = static_cast<int>(bits.read(change_bits));
                    // A new width equal to the current one would say nothing, so that value is
                    // skipped: at width 5, n = 3 gives 4 and n = 4 gives 6.
                    width = n + 1 < width ? n + 1 : n + 2;
                    continue;
                }
            } else if (width >= 7 && width < top) {
                // A band of values in the middle of the range stands for width changes. For
                // eight-bit data at width 7 the border is 59, so 60 to 67 are codes; 66 gives w =
                // 7, which skips the current width and becomes 8.
                const std::uint32_t border = sixteen_bit ? (0xFFFFu >> (17 - width)) - 8 : (0xFFu >> (9 - width)) - 4;
                const std::uint32_t range = sixteen_bit ? 16 : 8;
                if (v > border && v <= border + range) {
                    const int w = static_cast<int>(v - border);
                    width = w < width ? w : w + 1;
                    continue;
                }
            } else if (width == top) {
                if (v & (1u << (top - 1))) {
                    // The top bit marks a width change here, with the new width less one in the
                    // low byte: 0x105 gives 6.
                    width = static_cast<int>((v + 1) & 0xFF);
                    continue;
                }
            } else if (width > top) {
                // Counts the frame without storing it, so the block still reaches its target.
                ++produced;
                continue;
            }
            std::int32_t delta = static_cast<std::int32_t>(v);
            // Sign-extends narrow deltas: 6 at width 3 becomes -2. At the full width and above,
            // the casts below do this.
            if (width > 0 && width < full && (v & (1u << (width - 1)))) delta -= static_cast<std::int32_t>(1u << width);
            if (sixteen_bit) {
                // The casts make the sums wrap at the sample size. Deltas 1, 1, 1 give 1, 2, 3 in
                // sum1 and 1, 3, 6 in sum2.
                sum1 = static_cast<std::int16_t>(sum1 + delta);
                sum2 = static_cast<std::int16_t>(sum2 + sum1);
                out.frames.push_back(static_cast<std::int16_t>(double_delta ? sum2 : sum1));
            } else {
                sum1 = static_cast<std::int8_t>(sum1 + delta);
                sum2 = static_cast<std::int8_t>(sum2 + sum1);
                // Scales eight-bit values to the 16-bit range: -3 is stored as -768.
                out.frames.push_back(static_cast<std::int16_t>((double_delta ? sum2 : sum1) * 256));
            }
            ++produced;
        }
        // Frames the block owed are silence; the frames dropped at too
        // large a width are not made up.
        if (target > produced) out.frames.resize(out.frames.size() + (target - produced));
    }
    return out;
}

}  // namespace tovu::daw::tracker
