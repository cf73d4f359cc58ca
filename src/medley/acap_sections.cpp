/*
 * Decides how sections use the vocal and turns phrases into timed placements and notes. Section
 * modes are chosen from names and emotion values, while placement works on slots the caller
 * derives from those modes. Three time scales meet here: beats of the recording, medley beats and
 * beats from a window or section start, and each result is moved from one to another by
 * subtracting an origin. Placement carries a phrase cursor across slots within a call; nothing is
 * kept between calls.
 */
#include "medley/acap_sections.h"

#include <algorithm>
#include <cmath>

#include "daw/chops/chop_arrange.h"
#include "seqhelp/section_plan_steps.h"

namespace tovu::medley {

namespace chops = daw::chops;

namespace {

// Emotion values are read by position, so a new order of entries would change the mode rules
// below.
float push_of(const SectionView& s) { return s.emotion[3]; }
float energy_of(const SectionView& s) { return s.emotion[1]; }

}  // namespace

std::vector<std::uint8_t> vocal_section_modes(const std::vector<SectionView>& sections, bool replace) {
    if (!replace) {
        std::vector<seqhelp::AcapellaSection> layers;
        layers.reserve(sections.size());
        for (const SectionView& s : sections) layers.push_back({s.name, s.inserted});
        return seqhelp::acapella_section_layers(layers);
    }
    std::vector<std::uint8_t> modes(sections.size(), 1);
    // Inserted drops are not counted, so the last drop is one that came from the arrangement
    // itself.
    std::size_t drops = 0, last_drop = 0;
    for (std::size_t i = 0; i < sections.size(); ++i)
        if (sections[i].name == "drop" && !sections[i].inserted) {
            ++drops;
            last_drop = i;
        }
    for (std::size_t i = 0; i < sections.size(); ++i) {
        const SectionView& s = sections[i];
        const float push = push_of(s);
        // Builds and inserted sections are tested first, so no push value can give them a vocal at
        // this stage. Of two drops with push 0.5 the first gets 0 and the last gets 2; a lone drop
        // needs a push of 0.85.
        if (s.name == "build" || s.inserted)
            modes[i] = 0;
        else if (s.name == "intro" || s.name == "outro")
            modes[i] = push >= 0.7f ? 1 : 0;
        else if (s.name == "break")
            modes[i] = push < 0.25f && energy_of(s) < 0.3f ? 0 : 1;
        else if (s.name == "drop")
            modes[i] = (i == last_drop && drops > 1) || push >= 0.85f ? 2 : 0;
        else
            modes[i] = 1;
    }
    // Keeps the medley from ending up without any vocal: the section with the most push gets it,
    // and the later one on a tie. If there are only builds and inserted sections, all modes stay
    // 0.
    if (std::all_of(modes.begin(), modes.end(), [](std::uint8_t m) { return m == 0; })) {
        std::optional<std::size_t> pick;
        for (std::size_t i = 0; i < sections.size(); ++i) {
            const SectionView& s = sections[i];
            if (s.name == "build" || s.inserted) continue;
            if (!pick || push_of(s) >= push_of(sections[*pick])) pick = i;
        }
        if (pick) modes[*pick] = sections[*pick].name == "drop" ? 2 : 1;
    }
    return modes;
}

std::vector<std::optional<AcapellaPlacement>> place_acapella_phrases(const Acapella& acap, double bar_phase,
                                                                     const std::vector<VocalSlot>& slots,
                                                                     const std::vector<std::size_t>& hook_phrases,
                                                                     double total_beats) {
    std::vector<std::optional<AcapellaPlacement>> out(slots.size());
    const std::vector<chops::ChopPhrase>& phrases = acap.chops.phrases;
    if (phrases.empty()) return out;
    std::size_t cursor = 0, hook_count = 0;
    for (std::size_t i = 0; i < slots.size(); ++i) {
        const VocalSlot& slot = slots[i];
        // Written as a negation so that a NaN length is skipped too. Skipped slots use up no
        // phrase.
        if (!(slot.length >= 1)) continue;
        std::size_t g = 0;
        const bool hook = slot.hook && !hook_phrases.empty();
        if (hook) {
            // Hook slots rotate through the hook phrases on their own counter, so the ordinary
            // sequence resumes afterwards where it stood.
            g = hook_phrases[hook_count % hook_phrases.size()];
            ++hook_count;
            if (g >= phrases.size()) g = 0;
        } else {
            // Past the last phrase the sequence starts again from the first.
            g = cursor < phrases.size() ? cursor : 0;
            cursor = g;
        }
        // A phrase up to 0.75 beats ahead of a bar line belongs to that bar. With phase 0, a start
        // at 7.5 gives bar 8 and a pickup of 0.5; a start at 9 also gives bar 8, with no pickup.
        const double bar = std::floor((phrases[g].start_beat - bar_phase + 0.75) / 4) * 4 + bar_phase;
        const double e = bar + slot.length;
        std::size_t t = g;
        // Adds following phrases while they fit. For bar 8 and a slot of 8 beats, e is 16, so the
        // next one must start before 15.25 and end by 16.25.
        while (t + 1 < phrases.size() && phrases[t + 1].start_beat < e - 0.75 - 1e-6 &&
               phrases[t + 1].end_beat <= e + 0.25)
            ++t;
        const double pickup = std::max(bar - phrases[g].start_beat, 0.0);
        // Leaves a half-beat tail but stops at the slot end and at the end of the recording. The
        // inner maximum keeps the window from closing when the recording length is too small.
        const double audio_end = std::min({phrases[t].end_beat + 0.5, e, std::max(total_beats, bar + 0.25)});
        AcapellaPlacement p;
        for (std::size_t k = g; k <= t; ++k) p.phrases.push_back(k);
        // The pickup sounds before the slot, which puts the bar line exactly on the slot start.
        p.at = slot.start - pickup;
        p.from = bar - pickup;
        p.length = std::max(audio_end - bar, 0.25) + pickup;
        p.pickup = pickup;
        out[i] = std::move(p);
        if (!slot.hook) cursor = t + 1;
    }
    return out;
}

std::vector<daw::Note> chop_notes_in_window(const std::vector<chops::Chop>& list, double from, double to) {
    std::vector<daw::Note> out;
    for (const chops::Chop& c : list) {
        // The window includes its start and excludes its end, so adjoining windows do not share a
        // chop; the negated tests also drop NaN starts.
        if (!c.voiced || !(c.start_beat >= from - 1e-6) || !(c.start_beat < to)) continue;
        daw::Note n;
        n.start = c.start_beat - from;
        n.len = std::max(c.len_beats, 0.1);
        const double k = std::isfinite(c.pitch) ? std::round(static_cast<double>(c.pitch)) : 0.0;
        n.key = static_cast<std::uint8_t>(std::clamp(k, 0.0, 127.0));
        n.vel = 0.8f;
        out.push_back(std::move(n));
    }
    return out;
}

std::size_t clear_notes_under_vocal(std::vector<daw::Note>& notes,
                                    const std::vector<std::pair<double, double>>& intervals, double margin) {
    const auto collides = [&](const daw::Note& n) {
        const double ne = n.start + std::max(n.len, 0.03);
        for (const auto& [is, ie] : intervals) {
            const bool before_end = n.start < ie - 1e-6;
            // Notes of a beat or more may ring through the margin and 0.02 beats into the vocal;
            // shorter ones must end before the margin. With a vocal at 8 and margin 0.25, a long
            // note ending at 7.9 stays and a short one ending at 7.8 goes.
            const bool hit = n.len >= 1 ? before_end && ne > is + 0.02 && ne > is - margin
                                        : before_end && ne > is - margin;
            if (hit) return true;
        }
        return false;
    };
    const std::size_t before = notes.size();
    notes.erase(std::remove_if(notes.begin(), notes.end(), collides), notes.end());
    return before - notes.size();
}

std::vector<daw::Note> pickup_chop_notes(const Acapella& acap, std::size_t phrase, double x, double s,
                                         std::uint8_t tonic, std::uint8_t minor, const std::vector<daw::Note>& harmony,
                                         const daw::ChopTuning& tuning, std::int32_t transpose) {
    std::vector<daw::Note> out;
    const chops::ChopSet& set = acap.chops;
    if (phrase >= set.phrases.size()) return out;
    const chops::ChopPhrase& ph = set.phrases[phrase];
    const chops::Chop* source = nullptr;
    for (std::size_t c = ph.first; c < ph.end && c < set.chops.size(); ++c)
        if (set.chops[c].voiced) {
            source = &set.chops[c];
            break;
        }
    if (!source) return out;
    // This is 0.23 of a beat in frames: 44100 Hz at tempo 120 gives 5071.5. The floor on tempo
    // prevents a division by zero.
    const double slice =
        std::clamp(static_cast<double>(set.sample_rate) * 13.8 / std::max(set.tempo, 1.0), 0.0, 4294967295.0);
    // The sum is done in 64 bits so it cannot wrap. The slice ends no later than the chop but
    // holds at least one frame.
    const std::uint64_t end64 = std::max<std::uint64_t>(
        std::uint64_t{source->start_frame} + 1,
        std::min<std::uint64_t>(source->end_frame, std::uint64_t{source->start_frame} + static_cast<std::uint64_t>(slice)));
    const chops::ChopSlice tmpl{source->voiced, source->pitch, source->start_frame,
                                static_cast<std::uint32_t>(std::min<std::uint64_t>(end64, 0xFFFFFFFFu)),
                                source->loudness};
    const double offsets[3] = {0.75, 0.5, 0.25};
    const float velocities[3] = {0.55f, 0.70f, 0.85f};
    for (int i = 0; i < 3; ++i) {
        // Repeats lead up to x with rising velocity, and those before the section start are left
        // out. With x half a beat after s, the notes fall at 0 and 0.25.
        const double t = x - offsets[i];
        if (t < s) continue;
        // The scale is looked up at each note's own time, so the repeats can follow a chord
        // change.
        const std::vector<std::uint8_t> classes = daw::scale_pitch_classes(tuning, minor, tonic, harmony, t - s);
        const std::int32_t key =
            daw::snap_pitch_to_scale(tuning, source->pitch + static_cast<float>(transpose), classes);
        out.push_back(chops::make_chop_note(tmpl, t - s, 0.22, key, velocities[i], tuning, 0).note);
    }
    return out;
}

}  // namespace tovu::medley
