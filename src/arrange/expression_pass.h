// Giving a sung track a human performance in place: its syllables read from
// the clips' lyrics (fitted to the notes) or the notes' own lyrics, new
// velocities, and the expression lanes its instrument has parameters for.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "arrange/vocal_curves.h"
#include "daw/project/model.h"

namespace tovu::arrange {

struct EventOrigin {
    std::size_t clip = 0;
    std::size_t note = 0;
};

// One syllable text per note from the notes' own lyrics: " " + lyric for a
// note that sings one, "~" for the rest.
std::vector<std::string> note_lyric_texts(const std::vector<daw::Note>& notes);

// Fits a clip's lyric text to its notes: given every note of the clip in
// stored order, the untrimmed lyric text and the clip's lyric-language text
// (which may hold the fit settings), one syllable text per note position
// (possibly fewer). A leading newline starts a line, a leading space a
// word; "~" or an empty text holds. An empty fitter leaves every clip
// singing its notes' own lyrics.
using LyricFitter = std::function<std::vector<std::string>(const std::vector<daw::Note>& notes,
                                                           std::string_view lyric_text, std::string_view fit_settings)>;

// The workstation's lyric fitter: the settings are read from a "fit:..."
// lyric-language text, else the default fit; every note goes in as
// (start, len, key) in stored order.
std::vector<std::string> fit_clip_lyrics(const std::vector<daw::Note>& notes, std::string_view lyric_text,
                                         std::string_view fit_settings);

// The sung notes of the track's MIDI clips, sorted by start, with where each
// came from.
std::pair<std::vector<LyricEvent>, std::vector<EventOrigin>> collect_lyric_events(const daw::Track& track,
                                                                                  const LyricFitter& fit = fit_clip_lyrics);

// Runs the pass; answers the report lines (none or one).
std::vector<std::string> express_sung_track(daw::Track& track, const std::vector<VoiceSection>& sections,
                                            double tempo_bpm, float amount, std::uint64_t seed,
                                            const LyricFitter& fit = fit_clip_lyrics,
                                            const StressLookup& stress = {});

}  // namespace tovu::arrange
