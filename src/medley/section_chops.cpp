/*
 * Works in two stages: the first walks the plan and arranges chops for each planned section
 * against the notes of its parts, the second walks the timeline and runs the edit pass over those
 * chops. The stages meet in out.sections, which the second reaches through a timeline entry's
 * plan_index. Edit codes are planned for the whole timeline at once and then applied one section
 * at a time, so slots, codes and first_flag share the timeline's indexing.
 */
#include "medley/section_chops.h"

#include <algorithm>
#include <array>

#include "daw/chops/chop_edit_plan.h"
#include "daw/chops/chop_edits.h"
#include "daw/chops/chop_sections.h"
#include "daw/chops/chop_slicing.h"
#include "daw/chops/medley_chops.h"
#include "medley/part_notes.h"

namespace tovu::medley {

namespace chops = daw::chops;

namespace {

// Caps the class at 3 because the result indexes the four counters of same_class; a null name is
// looked up as an empty one.
std::uint8_t energy_class_of(const char* name) {
    return std::min<std::uint8_t>(chops::section_energy_of_name(name ? name : ""), 3);
}

// The edit pass gives spans relative to its section's start, so a span 2..3 in a section starting
// at beat 32 is stored as 34..35.
void shifted_into(BeatRangeList& dst, const std::vector<chops::BeatSpan>& spans, double start) {
    for (const auto& [a, b] : spans) dst.emplace_back(start + a, start + b);
}

}  // namespace

SectionChopStage arrange_medley_section_chops(const SectionChopInput& in) {
    SectionChopStage out;
    const bool breakcore = in.chops_mode == 2;
    for (std::size_t i = 0; i < in.plan.size(); ++i) {
        const MedleySection& sec = in.plan[i];
        SectionChopNotes sc;
        // Adding the section index varies the seed from section to section, while the same input
        // still leads to the same seeds.
        if (breakcore) sc.breaks = chops::build_break_beat(sec.beats, sec.energy, in.tempo, in.seed + i);
        if (in.has_source) {
            // Drums start out holding the break, so in breakcore the chops are arranged against it
            // together with the drum parts.
            std::vector<daw::Note> drums = sc.breaks, harmony, melody;
            for (const MedleyPart& p : sec.parts) {
                // Without phrases no part can be rendered; the request below is still built, with
                // the break as its only notes.
                if (!in.phrases) break;
                std::vector<daw::Note> notes = render_medley_part(*in.phrases, p, sec.beats);
                std::vector<daw::Note>* dst = &melody;
                if (p.role == MedleyRole::Drums) dst = &drums;
                else if (p.role == MedleyRole::Bass || p.role == MedleyRole::Pad || p.role == MedleyRole::Stab)
                    dst = &harmony;
                dst->insert(dst->end(), notes.begin(), notes.end());
            }
            chops::MedleyChopRequest req;
            req.drums = drums;
            req.harmony = harmony;
            req.melody = melody;
            req.slices = in.slices;
            req.length = sec.beats;
            req.level = sec.energy;
            req.seed = in.seed * 31 + i;
            req.chop_mode = static_cast<std::uint8_t>(std::clamp(in.chops_mode, 0, 2));
            req.key_root = sec.tonic;
            req.key_mode = sec.minor ? 1 : 0;
            chops::MedleyChopPart part = chops::build_medley_chop_part(req);
            sc.chops = std::move(part.notes);
            sc.layer = std::move(part.doubles);
        }
        out.sections.push_back(std::move(sc));
    }
    // Copied before any edit and ahead of the early return below, where it stays equal to
    // sections.
    out.arranged = out.sections;
    // Sized to the plan up front so that edited[j] exists for every plan index, including sections
    // the pass skips.
    out.edited.assign(in.plan.size(), {});

    // A missing or empty edits option asks for every edit, as it does for
    // the a-cappella chops; only a selection of none leaves the chops as cut.
    const daw::EditSelection selection = daw::parse_selection_text(in.edits);
    if (!in.has_source || !selection.enabled || in.slices.empty()) return out;

    const chops::ChopSet set = chops::build_chops_from_slices(in.slices, in.sample_rate, in.tempo);
    const chops::ChopSourceTraits traits = chops::chop_source_traits(set, in.chop_slicer, 1);

    const std::size_t n = in.timeline.size();
    std::vector<chops::SectionEditSlot> slots;
    std::vector<bool> first_flag(n, false);
    // Inserted transitions get a slot as well, otherwise codes[t] would no longer belong to
    // timeline entry t.
    for (std::size_t t = 0; t < n; ++t) {
        const TimelineSection& ts = in.timeline[t];
        chops::SectionEditSlot slot;
        slot.name = ts.name ? ts.name : "";
        slot.length = ts.end - ts.start;
        slot.level = ts.energy;
        slot.group = t < in.songs.size() ? in.songs[t] : 0;
        // Flags only a planned entry whose plan section holds chops; the bounds check has to come
        // before the indexing.
        first_flag[t] = ts.tag && ts.plan_index < out.sections.size() && !out.sections[ts.plan_index].chops.empty();
        slot.has_chops = first_flag[t];
        slot.has_riser = slot.name == "build";
        slots.push_back(std::move(slot));
    }
    const chops::ChopEditPlan codes =
        chops::plan_chop_edits(slots, in.genre, selection, traits, in.seed);
    // The planner above is given the genre itself; the breakcore override reaches only the pass.
    const std::string style = breakcore ? std::string("breakcore") : in.genre;
    daw::ChopTuning tuning = in.tuning;
    tuning.mode = 2;

    std::array<std::uint64_t, 4> same_class{};
    for (std::size_t t = 0; t < n; ++t) {
        const TimelineSection& ts = in.timeline[t];
        if (!ts.tag) continue;
        const std::uint8_t c = energy_class_of(ts.name);
        // Read before the increment, so the third flagged section of a class gets 2. Sections
        // skipped below for having no codes still count.
        const std::uint64_t k = same_class[c];
        if (first_flag[t]) ++same_class[c];
        const std::size_t j = ts.plan_index;
        if (t >= codes.size() || codes[t].empty() || j >= out.sections.size() || out.sections[j].chops.empty())
            continue;
        chops::PhraseEditParams params;
        if (t < in.notes.size()) {
            params.drums = in.notes[t].drums;
            params.chords = in.notes[t].harmony;
        }
        params.genre = style;
        params.length = ts.end - ts.start;
        params.level = ts.energy;
        params.tempo = in.tempo;
        // Mixes the timeline position into the seed: position 3 with seed 2 gives 3 + 1954 = 1957.
        params.seed = t + 977 * in.seed;
        params.riser_gap = 0;
        params.earlier = k;
        params.chops = &set;
        params.tuning = tuning;
        params.tonic = ts.tonic;
        params.mode = ts.minor ? 1 : 0;
        params.slicer = in.chop_slicer;
        // True when the next timeline entry falls in energy class 0; the last entry has no
        // successor and gets false.
        params.lead_in = t + 1 < n && energy_class_of(in.timeline[t + 1].name) == 0;
        chops::EditPassResult pass =
            chops::run_chop_edit_pass(params, codes[t], out.sections[j].chops, out.sections[j].layer);
        out.edited[j] = std::move(pass.extra);
        shifted_into(out.sweeps, pass.sweep, ts.start);
        shifted_into(out.echoes, pass.echoes, ts.start);
        shifted_into(out.pockets, pass.pockets, ts.start);
        out.applied.insert(out.applied.end(), pass.applied.begin(), pass.applied.end());
    }
    return out;
}

}  // namespace tovu::medley
