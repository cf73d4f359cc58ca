// An instrument whose voices can be rendered apart from its note events, so
// that one track's voices can be spread over several threads. For a run of
// pieces an offline render hands over at once, render() only notes each
// piece; the note events are taken and the voices chosen as they come, from
// the events alone. The voices then render in fixed groups, each group over
// the whole run into a buffer of its own, and the caller adds the groups in
// group order: the sound depends neither on how many threads render the
// groups nor on the order they run in.
#pragma once

#include <algorithm>
#include <cstddef>
#include <mutex>
#include <span>
#include <utility>
#include <vector>

namespace tovu::daw {

// Group buffers lent to the split tracks of one render: a group takes one
// when it first sounds in a run (or, for an instrument that keeps a group's
// sound in blocks, one for each block it sounds in) and gives it back once
// the caller has added it, so a render holds as many as there are groups
// between those two points at once, not eight for every split track. Safe to use from the
// threads that render the groups.
class SplitBuffers {
public:
    // `block_samples`: the samples of the blocks a borrower that keeps a
    // group's sound in blocks takes (0: the borrower's own choice).
    explicit SplitBuffers(std::size_t block_samples = 0) : block_samples_(block_samples) {}
    std::size_t block_samples() const { return block_samples_; }
    // A buffer given back earlier (its contents are stale), or an empty one,
    // for a run of `run_samples`.
    std::vector<float> take(std::size_t run_samples = 0) {
        std::lock_guard<std::mutex> hold(lock_);
        longest_run_ = std::max(longest_run_, run_samples);
        if (free_.empty()) {
            ++made_;
            return {};
        }
        std::vector<float> b = std::move(free_.back());
        free_.pop_back();
        return b;
    }
    void give(std::vector<float>&& b) {
        if (b.capacity() == 0) return;
        std::lock_guard<std::mutex> hold(lock_);
        largest_ = std::max(largest_, b.capacity());
        free_.push_back(std::move(b));
    }
    // Every buffer of `held` that has room back at once, and `held` emptied.
    void give_all(std::vector<std::vector<float>>& held) {
        {
            std::lock_guard<std::mutex> hold(lock_);
            for (std::vector<float>& b : held) {
                if (b.capacity() == 0) continue;
                largest_ = std::max(largest_, b.capacity());
                free_.push_back(std::move(b));
            }
        }
        held.clear();
    }
    // How many buffers were ever handed out new: the most the render held
    // at once.
    std::size_t made() const {
        std::lock_guard<std::mutex> hold(lock_);
        return made_;
    }
    // The most samples a buffer given back had room for.
    std::size_t largest() const {
        std::lock_guard<std::mutex> hold(lock_);
        return largest_;
    }
    // The longest run a buffer was taken for.
    std::size_t longest_run() const {
        std::lock_guard<std::mutex> hold(lock_);
        return longest_run_;
    }
    // Frees every buffer given back (the counts stay).
    void clear() {
        std::lock_guard<std::mutex> hold(lock_);
        free_.clear();
    }

private:
    mutable std::mutex lock_;
    std::vector<std::vector<float>> free_;
    std::size_t made_ = 0, largest_ = 0, longest_run_ = 0;
    const std::size_t block_samples_;
};

class VoiceSplit {
public:
    static constexpr std::size_t kGroups = 8;

    virtual ~VoiceSplit() = default;
    // From now on render() notes its piece instead of rendering it; the run
    // holds at most `run_samples` interleaved samples.
    virtual void split_begin(std::size_t run_samples) = 0;
    // Renders group g's voices over every piece noted since split_begin.
    // Different groups may render at once on different threads; nothing
    // else may be called meanwhile.
    virtual void split_render(std::size_t g) = 0;
    // Renders every group's voices over the run on the calling thread, as
    // split_render of each group in turn gives them: for a render that
    // would run the groups one after another on one thread. An instrument
    // whose voices share work across groups (lanes of one chain) renders
    // them together.
    virtual void split_render_all() {
        for (std::size_t g = 0; g < kGroups; ++g) split_render(g);
    }
    // Group g's sound in the run's piece `piece` (the piece-th render call
    // since split_begin, as many samples as that call's block), or nothing
    // when none of the group's voices played in it.
    virtual std::span<const float> split_output(std::size_t g, std::size_t piece) const = 0;
    // Adds the instrument's sound in the run's piece `piece` to `out` (as
    // many samples as that piece), once every group has rendered; called
    // for the pieces in order. By default each group's output, in group
    // order; an instrument with work of its own after its voices (effects
    // of its own) does it here.
    virtual void split_add(std::size_t piece, std::span<float> out) { split_add_groups(piece, out, 0, kGroups); }
    // Adds groups from .. to - 1 of piece `piece` to `out`, in group order:
    // split_add's default is this over every group.
    void split_add_groups(std::size_t piece, std::span<float> out, std::size_t from, std::size_t to_group) const {
        float* __restrict to = out.data();
        for (std::size_t g = from; g < to_group; ++g) {
            const std::span<const float> sound = split_output(g, piece);
            const float* __restrict add = sound.data();
            const std::size_t n = std::min(sound.size(), out.size());
            for (std::size_t s = 0; s < n; ++s) to[s] += add[s];
        }
    }
    // Whether a run would render the voices apart with the instrument's
    // settings as they are now: an instrument that would render its run as
    // it comes anyway is better rendered as any other.
    virtual bool split_wanted() const { return true; }
    // Whether the voices are worth rendering apart only where the track is
    // the render's dearest line: an instrument whose voices are a small part
    // of its track's work (its effects run as one line behind them), so that
    // split beside a dearer whole track they only add work. The renderer
    // then splits it only where its clips hold more notes than any other
    // heard track's (ties to the earlier track): a choice from the song
    // alone, the same on any number of workers. Without workers it renders
    // whole: one thread has no line to shorten.
    virtual bool split_only_dearest() const { return false; }
    // Whether the run may change the instrument's parameters between pieces
    // (automation): the voices then render each piece with the values it
    // had when it came.
    virtual bool split_follows_values() const { return false; }
    // Whether split_add waits by itself for the groups to reach its piece,
    // so that it may be called while they still render (each group then
    // renders its voices piece by piece).
    virtual bool split_streams() const { return false; }
    // Whether split_add is the default, the groups' outputs added in group
    // order: the caller may then add each group as soon as it and every
    // group before it have rendered (split_give_back), with the same bits.
    virtual bool split_sums_groups() const { return false; }
    // For the run begun next: whether its voices may render in half as
    // many groups, each twice as wide (the groups from kGroups / 2 on then
    // render nothing). A group's voices go through their chains side by
    // side, so a wide group renders them for less than two narrow ones; the
    // caller asks for it where a narrow group's line would be shorter than
    // the run's longest line anyway. The sound is the same either way.
    virtual void split_wide(bool wide) { (void)wide; }
    // For the run begun last: the group buffers come from `stock` (or the
    // instrument's own, with none) and go back to it on split_give_back.
    virtual void split_borrow(SplitBuffers* stock) { (void)stock; }
    // For an instrument whose split_add is the groups' sum in group order,
    // once every piece of the run is noted: whether group 0 renders straight
    // into `out`, which holds the run's pieces one after another from its
    // start and nothing else, so that out holds what adding group 0 to
    // silence gives, every piece of it (silence where the group does not
    // sound), and split_output of group 0 is empty. The caller then adds
    // the groups from 1 on to it, and never clears it first: one buffer
    // written and read back the less, the dearest group's (a note takes the
    // first of the groups with the fewest voices sounding). Refused where a
    // group has rendered pieces of the run already.
    virtual bool split_first_into(std::span<float> out) {
        (void)out;
        return false;
    }
    // Group g's output has been added for every piece of the run: its
    // buffer may go back to the stock, and split_output of g is no longer
    // called until the next run.
    virtual void split_give_back(std::size_t g) { (void)g; }
    // Back to rendering each piece as it comes.
    virtual void split_end() = 0;

protected:
    // The run's ledger, kept alike by every split instrument in members of
    // its own: its pieces (each with the `offset` and `samples` it takes in
    // the run), its note events (each with the `piece` it comes before) and
    // the run's own buffer, which holds the run's sound where it renders as
    // it comes (all of it in group 0).

    // Where the run's next piece starts.
    template <class Piece>
    static std::size_t split_next_offset(const std::vector<Piece>& pieces) {
        return pieces.empty() ? 0 : pieces.back().offset + pieces.back().samples;
    }
    // Renders the piece of `samples` at `offset` as it comes into the run's
    // buffer `out` (grown to the whole run at once), zeroed first: `render`
    // of that part of `out`, with `splitting` off meanwhile.
    template <class Render>
    static void split_render_as_it_comes(std::vector<float>& out, std::size_t offset, std::size_t samples,
                                         std::size_t run_samples, bool& splitting, Render&& render) {
        if (out.size() < offset + samples) out.resize(std::max(offset + samples, run_samples));
        const std::span<float> to(out.data() + offset, samples);
        std::fill(to.begin(), to.end(), 0.0f);
        splitting = false;
        render(to);
        splitting = true;
    }
    // split_output of a run rendered as it comes into `out`.
    template <class Piece>
    static std::span<const float> split_plain_output(const std::vector<float>& out, const std::vector<Piece>& pieces,
                                                     std::size_t g, std::size_t piece) {
        if (g != 0 || piece >= pieces.size()) return {};
        const Piece& p = pieces[piece];
        if (out.size() < p.offset + p.samples) return {};
        return std::span<const float>(out).subspan(p.offset, p.samples);
    }
    // Each event from the `from`-th on noted after the run's last piece (the
    // notes the voices have not yet taken), through `apply`, in order.
    template <class Event, class Piece, class Apply>
    static void split_each_event_after(const std::vector<Event>& events, const std::vector<Piece>& pieces,
                                       std::size_t from, Apply&& apply) {
        for (std::size_t k = from; k < events.size(); ++k)
            if (events[k].piece >= pieces.size()) apply(events[k]);
    }
    // Stops rendering apart before the run's end: the pieces so far are
    // rendered and finished now into `out`, in order, the notes after the
    // last piece reach the voices (`events_after`), and the run goes on as
    // it comes.
    template <class Piece, class Event, class After>
    void split_give_up_run(const std::vector<Piece>& pieces, std::vector<Event>& events, std::size_t run_samples,
                           std::vector<float>& out, bool& apart, After&& events_after) {
        split_finish_pieces(pieces, run_samples, out);
        events_after();
        events.clear();
        apart = false;
    }
    // The run's end: the notes after its last piece reach the voices where
    // it rendered apart (`events_after`), and its pieces and events go.
    template <class Piece, class Event, class After>
    static void split_close_run(std::vector<Piece>& pieces, std::vector<Event>& events, bool apart,
                                After&& events_after) {
        if (apart) events_after();
        events.clear();
        pieces.clear();
    }
    // For a run that stops rendering apart before its end: every group
    // renders the pieces so far, and their sound, piece by piece in order,
    // lands in `out` (at least `run_samples` long), as split_add gives it.
    template <class Piece>
    void split_finish_pieces(const std::vector<Piece>& pieces, std::size_t run_samples, std::vector<float>& out) {
        for (std::size_t g = 0; g < kGroups; ++g) split_render(g);
        std::size_t end = 0;
        for (const Piece& piece : pieces) end = piece.offset + piece.samples;
        out.assign(std::max(end, run_samples), 0.0f);
        for (std::size_t k = 0; k < pieces.size(); ++k)
            split_add(k, std::span<float>(out).subspan(pieces[k].offset, pieces[k].samples));
    }
};

}  // namespace tovu::daw
