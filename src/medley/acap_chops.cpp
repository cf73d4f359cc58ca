/*
 * Builds the chopped-vocal notes of a medley, section by section, from the a-cappellas and the
 * vocal plan. A first pass arranges a chop part for each section that can have one, a second
 * describes all sections and gets their edit codes, and a third applies the edits, clears chops
 * under another singer and adds throws and hook answers. The codes depend on the finished parts,
 * so the passes cannot be swapped. Everything gathers in one MedleyChopStage, indexed by
 * a-cappella and then by section; notes are placed in beats from the section start, while sweeps,
 * echoes, pockets and throws are in medley beats.
 */
#include "medley/acap_chops.h"

#include <algorithm>
#include <limits>
#include <optional>

#include "daw/chops/chop_edit_plan.h"
#include "daw/chops/chop_edits.h"
#include "daw/chops/chop_inserts.h"
#include "daw/chops/chop_sections.h"
#include "daw/inst/nova_steps.h"

namespace tovu::medley {

namespace chops = daw::chops;

namespace {

// One tuning for arranged chops, phrase edits and hook answers alike; a change here moves all
// three.
daw::ChopTuning chop_note_style() {
    daw::ChopTuning t;
    t.fine = 1.0f;
    t.max_shift = 5.0f;
    t.mode = 2;
    return t;
}

bool has_code(const std::vector<std::uint8_t>& codes, std::uint8_t code) {
    return std::find(codes.begin(), codes.end(), code) != codes.end();
}

}  // namespace

// Breakcore replaces the genre as the style and raises the busyness scale from 0.55 to 0.9. The
// riser is set not to rise, in line with `riser_rises` in the edit slots.
chops::ChopPartSettings medley_chop_style(const MedleyChopOptions& options) {
    chops::ChopPartSettings s;
    s.style = options.breakcore ? "breakcore" : options.genre;
    s.density_scale = 0.6;
    s.busyness_scale = options.breakcore ? 0.9 : 0.55;
    s.tuning = chop_note_style();
    s.doubles = true;
    s.reverse_swell = true;
    s.accent_opening = true;
    s.riser_rise = false;
    s.riser_mode = 1;
    return s;
}

// Appends to the main notes, the first of each pair, and leaves the doubles alone. Lists beyond
// the stage's a-cappellas or sections are ignored, so a stage that has not been sized takes
// nothing. The notes go at the end and are not sorted in.
void add_lead_ins(MedleyChopStage& stage, const std::vector<std::vector<std::vector<daw::Note>>>& lead_ins) {
    for (std::size_t a = 0; a < lead_ins.size() && a < stage.acapellas.size(); ++a)
        for (std::size_t s = 0; s < lead_ins[a].size() && s < stage.acapellas[a].sections.size(); ++s) {
            auto& dst = stage.acapellas[a].sections[s].first;
            dst.insert(dst.end(), lead_ins[a][s].begin(), lead_ins[a][s].end());
        }
}

// The plan's mode steers each section: 0 has chops and ignores any placed vocal, 1 has the vocal
// without a chop pattern, and 2 has both.
MedleyChopStage run_medley_chops(const std::vector<Acapella>& records, const VocalPlan& plan,
                                 const std::vector<VocalPlanSection>& sections, const MedleyChopOptions& options) {
    MedleyChopStage stage;
    // The plan's lists may differ in length; the shortest sets how many sections are worked on.
    // Sections past n still get their empty entries below, so callers can index by any section.
    const std::size_t n = std::min({sections.size(), plan.modes.size(), plan.chop_acapella.size(),
                                    plan.vocal_acapella.size(), plan.placements.size()});
    stage.acapellas.resize(records.size());
    for (AcapellaChopNotes& a : stage.acapellas) {
        a.sections.resize(sections.size());
        a.edits.resize(sections.size());
    }
    stage.codes.resize(sections.size());
    // The stage is already sized here, so even without a-cappellas the codes have one empty list
    // per section.
    if (records.empty()) return stage;

    const chops::ChopPartSettings style = medley_chop_style(options);
    const std::string edit_style = options.breakcore ? std::string("breakcore") : options.genre;

    // A chop part per section that has no full vocal, or that leads into a
    // drop without one.
    std::vector<std::optional<std::pair<std::size_t, chops::ChopArrangement>>> parts(n);
    for (std::size_t s = 0; s < n; ++s) {
        const std::uint8_t m = plan.modes[s];
        const std::size_t c = plan.chop_acapella[s];
        // An index past the records means that no a-cappella is chosen for chops here.
        if (c >= records.size()) continue;
        // A section in mode 1 still gets a part when it runs into a drop that is not itself in
        // mode 1. The request then has both `lead_in` and `pattern_off` set, asking for the
        // lead-in without the pattern.
        const bool next_drop = s + 1 < n && sections[s + 1].name == "drop" && plan.modes[s + 1] != 1;
        const chops::ChopSet& set = records[c].chops;
        if (set.chops.empty() || set.phrases.empty() || !(m != 1 || next_drop)) continue;
        chops::ChopSectionRequest req;
        req.section_name = sections[s].name;
        req.drums = sections[s].drums;
        req.chords = sections[s].harmony;
        req.set = &set;
        req.settings = style;
        req.length = sections[s].end - sections[s].start;
        req.level = sections[s].energy;
        req.tempo = options.medley_tempo;
        // Mixing in the section index gives each section its own seed, while the same options give
        // the same seeds on every run.
        req.seed = options.seed * 31 + s;
        req.key_root = sections[s].tonic;
        req.key_mode = sections[s].minor ? 1 : 0;
        req.lead_in = next_drop;
        req.pattern_off = m == 1;
        chops::ChopArrangement part = chops::arrange_vocal_chops(req);
        stage.totals[0] += part.retuned;
        stage.totals[1] += part.in_tune;
        stage.totals[2] += part.unvoiced;
        stage.totals[3] += part.rekeyed;
        stage.shifts.insert(stage.shifts.end(), part.shifts.begin(), part.shifts.end());
        // Keeps the a-cappella index with the arrangement, because the third pass must store the
        // notes under the singer they were cut from.
        parts[s].emplace(c, std::move(part));
        stage.any_part = true;
    }

    // What the a-cappellas' chops can carry.
    chops::ChopSourceTraits traits;
    // Merges what the separate a-cappellas can do: the largest count of pitched words, and each
    // flag set as soon as one of them has it. With the slicer on, `swell_source` starts true and
    // stays so.
    traits.voices = records.size();
    traits.slicer = options.chop_slicer;
    traits.swell_source = options.chop_slicer;
    for (const Acapella& a : records) {
        if (a.chops.chops.empty()) continue;
        const chops::ChopSourceTraits t = chops::chop_source_traits(a.chops, options.chop_slicer, records.size());
        traits.pitched_words = std::max(traits.pitched_words, t.pitched_words);
        traits.long_pitched = traits.long_pitched || t.long_pitched;
        traits.pitched = traits.pitched || t.pitched;
        traits.short_chop = traits.short_chop || t.short_chop;
        traits.swell_source = traits.swell_source || t.swell_source;
    }

    std::vector<chops::SectionEditSlot> slots;
    // Each section gets a slot, even one without a chop part, so that the returned codes line up
    // with the section index.
    for (std::size_t s = 0; s < n; ++s) {
        chops::SectionEditSlot slot;
        slot.name = sections[s].name;
        slot.length = sections[s].end - sections[s].start;
        slot.level = sections[s].energy;
        slot.group = sections[s].song;
        slot.has_chops = plan.modes[s] != 1;
        slot.has_riser = sections[s].name == "build" || (parts[s] && !parts[s]->second.rolls.empty());
        slot.has_swell = parts[s] && parts[s]->second.reverse_swells != 0;
        slot.riser_rises = false;
        slot.answer = plan.modes[s] != 0;
        slots.push_back(std::move(slot));
    }
    const chops::ChopEditPlan codes = chops::plan_chop_edits(
        slots, options.genre, daw::parse_selection_text(options.edits), traits, options.seed);
    for (std::size_t s = 0; s < n && s < codes.size(); ++s) stage.codes[s] = codes[s];

    std::array<std::uint64_t, 4> same_class{};
    const daw::ChopTuning style_tuning = chop_note_style();
    for (std::size_t s = 0; s < n; ++s) {
        const VocalPlanSection& sec = sections[s];
        const std::uint8_t m = plan.modes[s];
        // Capped at 3 to stay inside the four counters of `same_class`.
        const std::uint8_t cls = std::min<std::uint8_t>(chops::section_energy_of_name(sec.name), 3);
        // Read before the count goes up, so the first section of a class gets 0. Sections in mode
        // 1 read the counter but do not raise it: three of one class in modes 0, 1 and 2 get 0, 1
        // and 1.
        const std::uint64_t earlier = same_class[cls];
        if (m != 1) ++same_class[cls];
        const std::vector<std::uint8_t>& section_codes = stage.codes[s];

        if (std::optional<std::pair<std::size_t, chops::ChopArrangement>> taken = std::move(parts[s])) {
            // Moving from an optional leaves it engaged with an emptied value, so it is cleared by
            // hand.
            parts[s].reset();
            auto& [c, part] = *taken;
            // Codes 15 and 18 are carried out further down on the placed vocal, so they are held
            // back from the edit pass. In mode 0 that later part is skipped, and 18 therefore
            // stays in.
            std::vector<std::uint8_t> kept;
            for (std::uint8_t code : section_codes)
                if (code != 15 && !(code == 18 && m != 0)) kept.push_back(code);
            std::vector<daw::Note> edit_notes;
            if (!kept.empty()) {
                chops::PhraseEditParams params;
                params.drums = sec.drums;
                params.chords = sec.harmony;
                params.genre = edit_style;
                params.length = sec.end - sec.start;
                params.level = sec.energy;
                params.tempo = options.medley_tempo;
                params.seed = options.seed * 977 + s;
                params.riser_gap = part.riser_gap;
                params.earlier = earlier;
                params.chops = &records[c].chops;
                params.tuning = style_tuning;
                params.tonic = sec.tonic;
                params.mode = sec.minor ? 1 : 0;
                params.slicer = options.chop_slicer;
                params.lead_in = s + 1 < n && chops::section_energy_of_name(sections[s + 1].name) == 0;
                chops::EditPassResult pass = chops::run_chop_edit_pass(params, kept, part.notes, part.doubles);
                edit_notes = std::move(pass.extra);
                AcapellaChopNotes& own = stage.acapellas[c];
                // The pass reports ranges from the section start; adding `sec.start` turns them
                // into medley beats. Sweeps and echoes belong to this a-cappella, while pockets go
                // to the shared list.
                for (const auto& [x, y] : pass.sweep) own.sweeps.emplace_back(sec.start + x, sec.start + y);
                for (const auto& [x, y] : pass.echoes) own.echoes.emplace_back(sec.start + x, sec.start + y);
                for (const auto& [x, y] : pass.pockets) stage.shared.emplace_back(sec.start + x, sec.start + y);
                stage.applied.insert(stage.applied.end(), pass.applied.begin(), pass.applied.end());
            }
            // Chops give way only to a vocal from another a-cappella. This comes after the edit
            // pass so that the notes it added are cleared too.
            if (m == 2 && plan.vocal_acapella[s] != c && plan.placements[s] &&
                plan.vocal_acapella[s] < records.size()) {
                const AcapellaPlacement& p = *plan.placements[s];
                const chops::ChopSet& vocal = records[plan.vocal_acapella[s]].chops;
                std::vector<std::pair<double, double>> sung;
                for (std::size_t ph : p.phrases)
                    if (ph < vocal.phrases.size())
                        sung.emplace_back(vocal.phrases[ph].start_beat + p.at - p.from - sec.start,
                                          vocal.phrases[ph].end_beat + p.at - p.from - sec.start);
                stage.removed_under_vocal += clear_notes_under_vocal(part.notes, sung, 1.5);
                stage.removed_under_vocal += clear_notes_under_vocal(part.doubles, sung, 1.5);
                stage.removed_under_vocal += clear_notes_under_vocal(edit_notes, sung, 1.5);
            }
            // Assigns rather than appends, so it must come before the hook answers below, which
            // may go into this same a-cappella and section and would be overwritten.
            stage.acapellas[c].sections[s] = {std::move(part.notes), std::move(part.doubles)};
            stage.acapellas[c].edits[s] = std::move(edit_notes);
        }

        if (m == 0 || !plan.placements[s] || plan.vocal_acapella[s] >= records.size()) continue;
        const std::size_t a = plan.vocal_acapella[s];
        const AcapellaPlacement& p = *plan.placements[s];
        const chops::ChopSet& vocal = records[a].chops;
        // Phrases that end inside the section, with half a beat of grace: if it ends at 96, one
        // ending at 96.4 is kept and one at 97 is not.
        std::vector<std::size_t> kept_phrases;
        for (std::size_t ph : p.phrases)
            if (ph < vocal.phrases.size() && vocal.phrases[ph].end_beat + p.at - p.from <= sec.end + 0.5)
                kept_phrases.push_back(ph);

        // Throws the last word of the last kept phrase. The phrase's final chop leads to its word,
        // and that word's first chop gives the start.
        if (has_code(section_codes, 18) && !kept_phrases.empty()) {
            const chops::ChopPhrase& q = vocal.phrases[kept_phrases.back()];
            if (q.end > q.first && q.end - 1 < vocal.chops.size()) {
                const chops::Chop& last = vocal.chops[q.end - 1];
                const std::size_t first =
                    last.word < vocal.words.size() ? vocal.words[last.word].first : std::size_t{0};
                if (first < vocal.chops.size()) {
                    const chops::Chop& head = vocal.chops[first];
                    const double t = head.start_beat + p.at - p.from;
                    if (t >= sec.start) {
                        // Runs from the start of the word to 3 beats past the end of the phrase.
                        // With the word at 30, the phrase end at 32 and a shift of 64, that is 94
                        // to 99.
                        stage.acapellas[a].throws.emplace_back(t, t + (q.end_beat - head.start_beat) + 3);
                        stage.applied.push_back(18);
                    }
                }
            }
        }

        if (has_code(section_codes, 15) && records.size() >= 2) {
            for (std::size_t k = 1; k < records.size(); ++k) {
                // Starts with the a-cappella after the singing one and wraps round, so the singer
                // does not answer itself: of three records with a = 2, it tries 0 and then 1.
                const std::size_t o = (a + k) % records.size();
                const chops::ChopSet& other = records[o].chops;
                // An a-cappella without a usable hook word is passed over. The first usable one
                // ends the search, even if no slot is found for it.
                if (!other.hook_word || *other.hook_word >= other.words.size() || other.chops.empty()) continue;
                const auto [g0, g1] = other.words[*other.hook_word];
                double answer = 0;
                for (std::size_t c = g0; c < g1 && c < other.chops.size(); ++c) answer += other.chops[c].len_beats;
                // The answer takes the hook's summed length, held within limits: 0.4 beats counts
                // as 0.75 and 3.5 as 2.
                answer = std::clamp(answer, 0.75, 2.0);
                BeatRanges ranges;
                for (std::size_t ph : kept_phrases)
                    ranges.emplace_back(vocal.phrases[ph].start_beat + p.at - p.from - sec.start,
                                        vocal.phrases[ph].end_beat + p.at - p.from - sec.start);
                const std::vector<double> positions = chops::hook_answer_slots(
                    ranges, sec.end - sec.start, answer, std::numeric_limits<std::size_t>::max());
                auto& dst = stage.acapellas[o].sections[s].first;
                for (double pos : positions) {
                    std::vector<daw::Note> notes = chops::hook_answer_notes(
                        other, pos, sec.tonic, sec.minor ? 1 : 0, sec.harmony, style_tuning, 0.8f);
                    dst.insert(dst.end(), notes.begin(), notes.end());
                }
                if (!positions.empty()) stage.applied.push_back(15);
                break;
            }
        }
    }
    return stage;
}

}  // namespace tovu::medley
