/*
 * Sorts a track into a part class by a chain of tests in which the first hit wins. Instrument kind
 * and name are asked first for drums and voice; after that the mean key, the number of notes
 * starting together and the mean length decide, with the name still able to settle bass and pads.
 */
#include "feel/part_class.h"

#include <algorithm>
#include <cmath>

#include "assist/word_match.h"

namespace tovu::feel {

std::string_view part_class_word(PartClass c) {
    switch (c) {
        case PartClass::Drums: return "drums";
        case PartClass::Bass: return "bass";
        case PartClass::Pads: return "pads";
        case PartClass::Chords: return "chords";
        case PartClass::Lead: return "lead";
        case PartClass::Voice: return "voice parts";
    }
    return "lead";
}

// The pointers lead into the track's own clips and hold only while those note lists stay
// unchanged.
std::vector<const daw::Note*> track_midi_notes(const daw::Track& track) {
    std::vector<const daw::Note*> out;
    for (const daw::Clip& c : track.clips) {
        if (c.is_audio()) continue;
        for (const daw::Note& n : c.notes) out.push_back(&n);
    }
    return out;
}

double shared_onset_sum(std::vector<double> starts) {
    // NaN would break the sort, and the difference of two equal infinities is NaN.
    std::erase_if(starts, [](double s) { return !std::isfinite(s); });
    std::sort(starts.begin(), starts.end());
    double sum = 0;
    // Both window ends only move forward. Starts 0, 0, 0, 1 add 3 + 3 + 3 + 1 = 10.
    std::size_t lo = 0, hi = 0;
    for (std::size_t i = 0; i < starts.size(); ++i) {
        while (starts[i] - starts[lo] >= 0.02) ++lo;
        if (hi < i) hi = i;
        while (hi + 1 < starts.size() && starts[hi + 1] - starts[i] < 0.02) ++hi;
        sum += static_cast<double>(hi - lo + 1);
    }
    return sum;
}

namespace {

bool name_has(const std::string& name, std::initializer_list<std::string_view> pieces) {
    for (auto p : pieces)
        if (name.find(p) != std::string::npos) return true;
    return false;
}

}  // namespace

PartClass part_class_of_name(const daw::Track& track) {
    if (track.instrument_kind == "drums") return PartClass::Drums;
    const std::string name = assist::lower(track.name);
    // Stands before the bass test, so "Bass Drum" becomes drums.
    if (name_has(name, {"drum", "break", "kit", "perc"})) return PartClass::Drums;
    if (track.instrument_kind == "voice" || name_has(name, {"vocal", "voice", "chops"})) return PartClass::Voice;
    const std::vector<const daw::Note*> notes = track_midi_notes(track);
    // Also keeps the averages below from dividing by zero.
    if (notes.empty()) return PartClass::Pads;
    double key_sum = 0, len_sum = 0;
    std::vector<double> starts;
    starts.reserve(notes.size());
    for (const daw::Note* n : notes) {
        key_sum += n->key;
        len_sum += n->len;
        starts.push_back(n->start);
    }
    const double count = static_cast<double>(notes.size());
    if (key_sum / count < 50.0 || name_has(name, {"bass"})) return PartClass::Bass;
    if (shared_onset_sum(std::move(starts)) / count > 1.6)
        return len_sum / count < 1.5 ? PartClass::Chords : PartClass::Pads;
    if (name_has(name, {"pad"})) return PartClass::Pads;
    return PartClass::Lead;
}

}  // namespace tovu::feel
