/*
 * Lays out a medley's vocals in passes over one section list, where an index means the same
 * section in each per-section list of the plan. Modes come first because they steer which
 * recording a section sings. Phrases are then placed, the placed notes get a key shift, and the
 * placed phrases become the candidate lines for treatments. The stutter lead-ins are a second call
 * that reads the finished plan, so it needs the records and sections the plan was built from.
 */
#include "medley/acap_plan.h"

#include <algorithm>

#include "daw/analysis/chop_tuning.h"
#include "medley/medley_planner.h"

namespace tovu::medley {

std::int32_t medley_key_fit(const std::vector<daw::Note>& sung, std::int32_t preferred, std::uint8_t tonic,
                            std::uint8_t minor, const std::vector<daw::Note>& harmony, std::int32_t lowest,
                            std::int32_t highest) {
    return choose_transposition(sung, preferred, tonic, minor != 0, harmony, lowest, highest);
}

// Three semitones join relative keys: C major (0) to A minor (9) gives 9 - 0 + 3 = 12, which wraps
// to no shift.
std::int32_t preferred_vocal_shift(std::uint8_t acap_tonic, std::uint8_t acap_minor, std::uint8_t section_tonic,
                                   std::uint8_t section_minor) {
    std::int32_t r = 0;
    if (!acap_minor && section_minor) r = 3;
    if (acap_minor && !section_minor) r = -3;
    const std::int32_t d = std::int32_t{section_tonic} - std::int32_t{acap_tonic} + r;
    // A remainder takes the sign of its dividend, hence the second + 12. A difference of 7 becomes
    // -5, and 6 becomes -6, so a tritone goes down.
    return ((d + 6) % 12 + 12) % 12 - 6;
}

namespace {

double length_in_beats(const Acapella& a, double tempo) {
    if (a.sample_rate == 0) return 0;
    return static_cast<double>(a.samples.size() / 2) / a.sample_rate * tempo / 60.0;
}

bool is_hook_phrase(const Acapella& a, std::size_t p) {
    return std::find(a.hook_phrases.begin(), a.hook_phrases.end(), p) != a.hook_phrases.end() ||
           (a.chops.hook_phrase && *a.chops.hook_phrase == p);
}

}  // namespace

VocalPlan plan_medley_vocals(const std::vector<Acapella>& records, const std::vector<VocalPlanSection>& sections,
                             const VocalPlanOptions& options, const ShiftChooser& choose_shift) {
    VocalPlan plan;
    if (records.empty()) return plan;
    const std::size_t n = sections.size();
    for (const VocalPlanSection& s : sections)
        plan.views.push_back(SectionView{s.name, s.emotion.value_or(kDefaultSectionEmotion), s.inserted});
    plan.modes = vocal_section_modes(plan.views, options.replace);
    if (!options.chops_on) std::fill(plan.modes.begin(), plan.modes.end(), std::uint8_t{1});

    std::vector<std::size_t> leads;
    for (std::size_t i = 0; i < records.size(); ++i)
        if (records[i].leads_tempo) leads.push_back(i);
    std::size_t k = 0, m = 0, current = leads.empty() ? 0 : leads.front();
    for (std::size_t s = 0; s < n; ++s) {
        // The turn passes to the next lead only where the mode is not 0; other sections keep the
        // current one. Leads 0 and 1 with modes 1, 0, 2 give 0, 0, 1.
        if (plan.modes[s] != 0 && !leads.empty()) current = leads[k++ % leads.size()];
        plan.vocal_acapella.push_back(current);
        // m moves only where the mode is not 1, and it walks through all records, not just the
        // leads.
        plan.chop_acapella.push_back(plan.modes[s] == 1 ? current : m++ % records.size());
    }

    plan.placements.assign(n, std::nullopt);
    for (std::size_t a : leads) {
        // Maps each slot back to its section. Sections of mode 0 get slots as well, so a placement
        // alone does not make a section a source of lines.
        std::vector<std::size_t> own;
        std::vector<VocalSlot> slots;
        for (std::size_t s = 0; s < n; ++s) {
            if (plan.vocal_acapella[s] != a) continue;
            own.push_back(s);
            slots.push_back({sections[s].start, sections[s].end - sections[s].start,
                             sections[s].name == "drop" || plan.modes[s] == 2});
        }
        const Acapella& acap = records[a];
        // One call takes all slots of the lead, because its phrase cursor runs on from slot to
        // slot.
        auto placed = place_acapella_phrases(acap, acap.bar_phase, slots, acap.hook_phrases,
                                             length_in_beats(acap, options.medley_tempo));
        for (std::size_t j = 0; j < own.size(); ++j) plan.placements[own[j]] = std::move(placed[j]);
    }

    plan.shifts.assign(n, 0);
    for (std::size_t s = 0; s < n; ++s) {
        if (!plan.placements[s]) continue;
        const Acapella& acap = records[plan.vocal_acapella[s]];
        const AcapellaPlacement& p = *plan.placements[s];
        // from + pickup is the bar line laid on the section start, so pickup notes stay out of the
        // key fit.
        const std::vector<daw::Note> sung = chop_notes_in_window(acap.chops.chops, p.from + p.pickup, p.from + p.length);
        if (sung.empty() || !choose_shift) continue;
        const std::int32_t preferred =
            preferred_vocal_shift(acap.key_tonic, acap.key_minor, sections[s].tonic, sections[s].minor);
        // The preferred shift can be as far out as -6 or 5, while the chooser is given -3 to 3 as
        // its limits.
        plan.shifts[s] = choose_shift(sung, preferred, sections[s].tonic, sections[s].minor, sections[s].harmony, -3, 3);
    }

    std::optional<std::size_t> finale;
    for (std::size_t s = 0; s < n; ++s)
        if (plan.modes[s] != 0) finale = s;
    for (std::size_t s = 0; s < n; ++s) {
        if (!plan.placements[s] || plan.modes[s] == 0) continue;
        const Acapella& acap = records[plan.vocal_acapella[s]];
        const AcapellaPlacement& p = *plan.placements[s];
        for (std::size_t ph : p.phrases) {
            if (ph >= acap.chops.phrases.size()) continue;
            const auto& phrase = acap.chops.phrases[ph];
            // Moves a beat of the recording to medley time: with at 31 and from 7, a phrase at
            // beat 8 starts at 33 - 1 = 32.
            const double start = p.at + (phrase.start_beat - p.from);
            const double window_end = p.at + p.length;
            if (start >= window_end - 0.25) continue;
            const double end = std::min(p.at + (phrase.end_beat - p.from), window_end);
            // A line must keep more than half a beat after the cut at the window end.
            if (start + 0.5 >= end) continue;
            VocalLineSlot line;
            line.placement = s;
            line.phrase = ph;
            line.start = start;
            line.end = end;
            line.repeats = ph < acap.repeats.size() ? acap.repeats[ph] : 0;
            line.emotion = plan.views[s].emotion;
            line.mode = plan.modes[s];
            line.hook = is_hook_phrase(acap, ph);
            line.finale = finale && *finale == s;
            // A choice refers to its line by index in this list, so the order must not change
            // afterwards.
            plan.lines.push_back(line);
        }
    }
    plan.choices = choose_vocal_lines(plan.lines, std::clamp(options.stress, 0.0, 1.0), options.request);
    return plan;
}

std::vector<std::vector<std::vector<daw::Note>>> stutter_lead_ins(const std::vector<Acapella>& records,
                                                                  const std::vector<VocalPlanSection>& sections,
                                                                  const VocalPlan& plan) {
    std::vector<std::vector<std::vector<daw::Note>>> out(
        records.size(), std::vector<std::vector<daw::Note>>(sections.size()));
    daw::ChopTuning tuning;
    tuning.fine = 1.0f;
    tuning.max_shift = 5.0f;
    tuning.mode = 2;
    for (const VocalLineChoice& c : plan.choices) {
        if (c.treatment != VocalTreatment::Stutter || c.slot >= plan.lines.size()) continue;
        const VocalLineSlot& line = plan.lines[c.slot];
        const std::size_t s = line.placement;
        if (s >= sections.size() || s >= plan.vocal_acapella.size()) continue;
        const std::size_t a = plan.vocal_acapella[s];
        if (a >= records.size()) continue;
        // The section's shift goes in too, so that the stutter starts from the same transposition
        // as the sung line.
        std::vector<daw::Note> notes =
            pickup_chop_notes(records[a], line.phrase, line.start, sections[s].start, sections[s].tonic,
                              sections[s].minor, sections[s].harmony, tuning, s < plan.shifts.size() ? plan.shifts[s] : 0);
        // Several stuttering lines may share a section, so notes are appended in the order of the
        // choices.
        auto& dst = out[a][s];
        dst.insert(dst.end(), std::make_move_iterator(notes.begin()), std::make_move_iterator(notes.end()));
    }
    return out;
}

}  // namespace tovu::medley
