// The daw_lyrf_ command family: lyrics prepared for singing (the texts for
// a syllabification model and the check of its reply, or the rule-based
// split) and laid onto the notes of a MIDI clip, one syllable's IPA per
// note, previewed or written.
#pragma once

#include <span>
#include <string_view>
#include <vector>

#include "builtins/daw/daw_commands.h"
#include "daw/project/model.h"
#include "lyrics/lyric_fit.h"

namespace tovu::runtime {

// Every name lyrf_builtins answers.
std::span<const std::string_view> lyrf_command_names();

DawReply lyrf_builtins(DawState& st, std::string_view name, const DawArgs& args);

// (start, length, key) of every note, in order.
std::vector<lyrics::LyricNote> note_triples(const std::vector<daw::Note>& notes);
// New notes at the triples, with empty lyrics: each keeps the velocity, pan,
// filter and expression curves of the last old note starting no later than
// it (a millionth of a beat early counts), else of the first old note; with
// no old notes, the defaults of a new note.
std::vector<daw::Note> notes_from_summaries(const std::vector<lyrics::LyricNote>& shaped,
                                            const std::vector<daw::Note>& old);

}  // namespace tovu::runtime
