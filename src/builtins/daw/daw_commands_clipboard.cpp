// The workstation's clip clipboard (copies of clips, kept across projects,
// never saved) and the system clipboard's plain text.
#include <algorithm>

#include "builtins/daw/daw_commands.h"
#include "builtins/daw/daw_lookup.h"
#include "builtins/daw/daw_state.h"
#include "platform/text_clipboard.h"

namespace tovu::runtime {

namespace {

// Argument 2 empties the clipboard first, so a caller gathers several clips by setting it on the
// first call only. The reply is the number of entries held afterwards.
DawReply copy(DawState& st, const DawArgs& a) {
    if (arg_flag(a, 2)) st.clipboard.clear();
    {
        auto g = st.lock();
        daw::Track* t = track_at(st.engine().project, a);
        if (const daw::Clip* c = t ? arg_clip_at(a, t->clips) : nullptr) {
            // Stores a copy of the clip with the index of its track, so later edits to the
            // original leave the entry as it was.
            st.clipboard.emplace_back(static_cast<std::size_t>(arg_usize(a, 0)), *c);
        }
    }
    return DawValue::num(static_cast<double>(st.clipboard.size()));
}

DawReply count(DawState& st, const DawArgs&) { return DawValue::num(static_cast<double>(st.clipboard.size())); }

// Replies with source track, start, length and 1 for audio or 0 for notes. The track is an index
// taken at copy time and may name another track by now.
DawReply info(DawState& st, const DawArgs& a) {
    const std::uint64_t i = arg_usize(a, 0);
    if (i >= st.clipboard.size()) return DawValue::items({});
    const auto& [track, clip] = st.clipboard[static_cast<std::size_t>(i)];
    return daw_number_list({static_cast<double>(track), clip.start, clip.len, clip.is_audio() ? 1.0 : 0.0});
}

DawReply paste(DawState& st, const DawArgs& a) {
    const std::uint64_t i = arg_usize(a, 0);
    if (i >= st.clipboard.size()) return DawValue::num(-1);
    // Works on a copy, so one entry can be pasted any number of times.
    daw::Clip clip = st.clipboard[static_cast<std::size_t>(i)].second;
    clip.start = std::max(arg_f64(a, 2), 0.0);
    std::size_t index = 0;
    {
        auto g = st.lock();
        // The target track is read from argument 1, because argument 0 already holds the clipboard
        // entry.
        daw::Track* t = track_at(st.engine().project, a, 1);
        // The clip's kind must match the track's, the same rule clip moves follow.
        if (!t || clip.is_audio() != t->is_audio) return DawValue::num(-1);
        t->clips.push_back(std::move(clip));
        index = t->clips.size() - 1;
    }
    st.edited();
    return DawValue::num(static_cast<double>(index));
}

DawReply set_text(DawState&, const DawArgs& a) {
    return DawValue::flag(platform::system_clipboard().set_text(arg_str(a, 0)));
}

// A system clipboard that yields no text reads as an empty string.
DawReply get_text(DawState&, const DawArgs&) {
    return DawValue::str(platform::system_clipboard().get_text().value_or(""));
}

const DawCommand kDawCommandsClipboardCommands[] = {
    {"daw_clipboard_copy", copy},   {"daw_clipboard_count", count}, {"daw_clipboard_info", info},
    {"daw_clipboard_paste", paste}, {"daw_clipboard_set", set_text}, {"daw_clipboard_get", get_text},
};

}  // namespace

std::span<const DawCommand> daw_clipboard_commands() { return kDawCommandsClipboardCommands; }

}  // namespace tovu::runtime
