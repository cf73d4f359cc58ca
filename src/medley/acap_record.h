// One sung a-cappella as the medley carries it, and the analyses that fill
// it once the medley tempo is known: how its tempo was found, the audio fitted
// to the medley, its key, where its bars begin and which phrases echo the hook.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "daw/chops/chop_finish.h"
#include "daw/chops/chop_set.h"
#include "daw/project/audio_source.h"
#include "music/theory_types.h"

namespace tovu::medley {

struct Acapella {
    daw::chops::ChopSet chops;
    std::string name;                      // the file stem, "_" read as a space
    std::vector<float> samples;            // interleaved stereo; fitted to the medley tempo once prepared
    std::vector<std::size_t> hook_phrases;  // phrases that repeat the hook phrase
    std::vector<std::size_t> repeats;       // per phrase: how many others repeat it
    std::vector<float> bank_samples;       // the audio, then the reversed hook chops
    daw::chops::ChopSliceMap node_points;  // where each chop lies in the bank audio
    std::string patch_text;
    std::string bank_path;
    std::string tempo_source;              // "from its name", "measured" or "unknown"
    std::map<std::int32_t, daw::AudioSourcePtr> stems;  // by transposition in semitones
    double bpm = 0;                        // 0 when unknown
    double stretch = 1;
    double bar_phase = 0;                  // beat in [0, 4) where its bars begin
    std::uint32_t sample_rate = 44100;
    std::uint8_t key_tonic = 0;
    std::uint8_t key_minor = 0;
    bool leads_tempo = false;
};

// Shift by `semitones`, stretch in time by `ratio` (above 1 is longer), then
// raise a quiet take (peak under 0.7) to a peak of 0.9. A ratio and shift too
// small to hear leave the audio as it is.
std::vector<float> prepare_acapella_audio(std::span<const float> samples, double ratio, double semitones);

// The key the pitched chops weigh towards (each by its length, at least 0.1
// beats); nothing without a pitched chop.
std::optional<music::MusicKey> key_from_chops(const daw::chops::ChopSet& chops);

// Beat phase of the chop onsets (in 1/64 beats), then the bar line of that
// phase the phrases start on best; 0 without chops.
double find_bar_phase(const daw::chops::ChopSet& chops);

// The hook phrase and every phrase whose pitch line repeats the hook's;
// empty without a hook phrase.
std::vector<std::size_t> hook_phrase_list(const daw::chops::ChopSet& chops);

struct AcapellaTempo {
    double bpm = 0;
    std::string source;
};
// The tempo written in the name, else the measured one when the measurement is
// confident (above 0.02, kept to 0.1 BPM), else unknown (0).
AcapellaTempo acapella_tempo(std::string_view name, std::span<const float> stereo, std::uint32_t rate);

// The display name of a file path: its stem with "_" as spaces.
std::string acapella_name_of_path(std::string_view path);
// The last component of a path, for "<file> could not be read".
std::string acapella_file_of_path(std::string_view path);
// The paths of one option value: split at "|", trimmed, empty pieces skipped.
std::vector<std::string> acapella_paths(std::string_view value);

// The medley tempo: an explicit tempo above 20 as given; else the lead
// a-cappella's tempo brought by octaves near 124 and held to 60..200; else
// the upper median of the phrase tempos (120 without phrases).
double choose_medley_tempo(std::optional<double> lead_bpm, double tempo_argument, std::vector<double> phrase_tempos);
// How much an a-cappella of `bpm` (0 unknown) is stretched to play at `medley`.
double acapella_stretch(double bpm, double medley);

}  // namespace tovu::medley
