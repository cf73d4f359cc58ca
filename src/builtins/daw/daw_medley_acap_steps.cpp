// The a-cappella steps of the medley build that read and plan: intake, the
// vocal plan, the chop parts, the stems and the treated lines.
#include <algorithm>
#include <cmath>

#include "builtins/daw/daw_medley_acap.h"
#include "builtins/daw/daw_medley_acap_state.h"
#include "builtins/daw/daw_state.h"
#include "daw/chops/chop_edit_plan.h"
#include "medley/acap_intake.h"
#include "medley/acap_stems.h"

namespace tovu::runtime {

// The record owns the state, so what one step stores here is still there for the steps that
// follow.
MedleyAcapState& medley_acap_state(MedleyBuild& b) {
    if (!b.acap) b.acap = std::make_shared<MedleyAcapState>();
    return *b.acap;
}

namespace {

// Any number other than 1 to 3, zero and negatives included, gives Automatic.
medley::LineRequest line_request_of(int ways) {
    switch (ways) {
        case 1: return medley::LineRequest::Harmonies;
        case 2: return medley::LineRequest::Vocoder;
        case 3: return medley::LineRequest::Doubles;
        default: return medley::LineRequest::Automatic;
    }
}

}  // namespace

// The order matters: the tempo is settled before the a-cappellas are prepared with it, and the
// home key is chosen from the prepared records.
void medley_acap_intake(MedleyBuild& b) {
    MedleyAcapState& s = medley_acap_state(b);
    medley::AcapellaIntake in = medley::load_acapellas(medley::medley_option(b.options, "acap").value_or(""),
                                                       medley::medley_option(b.options, "acapx").value_or(""));
    // Kept ahead of the early return, so the notes are reported even when no file could be loaded.
    b.skipped_notes.insert(b.skipped_notes.end(), in.notes.begin(), in.notes.end());
    s.records = std::move(in.records);
    b.acapella_count = s.records.size();
    b.lead_count = static_cast<std::size_t>(
        std::count_if(s.records.begin(), s.records.end(), [](const medley::Acapella& a) { return a.leads_tempo; }));
    if (s.records.empty()) return;
    // Without a leading a-cappella tempo, b.tempo stays as it was.
    if (const auto lead = medley::lead_acapella_tempo(s.records))
        b.tempo = medley::choose_medley_tempo(lead, b.tempo_arg, {});
    // The mode comes first, then the tonic. Mode 1 means minor, as the last line of this function
    // reads it back.
    const music::MusicKey fallback{b.home_minor ? std::uint8_t{1} : std::uint8_t{0}, b.home_tonic};
    medley::prepare_acapellas(s.records, b.tempo, fallback);
    const music::MusicKey home = medley::medley_home_key(s.records, fallback);
    b.home_tonic = home.tonic;
    b.home_minor = home.mode == 1;
}

// Builds one plan section per timeline section, then plans the vocals over them. The sections are
// built before the test for records, so s.sections is filled even without a-cappellas.
void medley_acap_place_vocals(MedleyBuild& b) {
    MedleyAcapState& s = medley_acap_state(b);
    s.sections.clear();
    std::vector<std::string> song_names;
    for (std::size_t k = 0; k < b.timeline.size(); ++k) {
        const medley::TimelineSection& t = b.timeline[k];
        medley::VocalPlanSection v;
        v.name = t.name ? t.name : "";
        v.start = t.start;
        v.end = t.end;
        // 255 is the value of a section that was not inserted as a transition.
        v.inserted = t.transition != 255;
        // The feels, like the section notes below, may be fewer than the timeline sections; a
        // section beyond them keeps the defaults of its fields.
        if (k < b.emotion.feels.size()) {
            const assist::SectionFeel& f = b.emotion.feels[k];
            v.emotion = medley::SectionEmotion{f.valence, f.arousal, f.articulation, f.vocal, f.ease, f.lead_room};
        }
        v.tonic = t.tonic;
        v.minor = t.minor ? 1 : 0;
        if (k < b.section_notes.size()) {
            v.harmony = b.section_notes[k].harmony;
            v.drums = b.section_notes[k].drums;
        }
        v.energy = t.energy;
        const std::size_t plan_index = t.tag ? t.plan_index : t.related_index;
        std::string source;
        if (!b.plan.sections.empty()) {
            // An index past the end takes the last plan section: with 4 sections, index 6 reads
            // section 3. The test for an empty plan keeps size() - 1 from wrapping around.
            const medley::MedleySection& ps = b.plan.sections[std::min(plan_index, b.plan.sections.size() - 1)];
            if (ps.phrase < b.phrases.size()) source = b.phrases[ps.phrase].source;
        }
        // Songs are numbered in order of first appearance, so sources A, B, A give 0, 1, 0. For a
        // new source the search ends at end(), whose distance is the very index that push_back
        // then fills.
        const auto found = std::find(song_names.begin(), song_names.end(), source);
        v.song = static_cast<std::size_t>(found - song_names.begin());
        if (found == song_names.end()) song_names.push_back(source);
        s.sections.push_back(std::move(v));
    }
    if (s.records.empty()) return;

    medley::VocalPlanOptions o;
    o.replace = b.replace;
    o.chops_on = b.chops_mode != 0;
    o.stress = b.stress;
    o.request = line_request_of(b.stress_ways);
    o.medley_tempo = b.tempo;
    s.plan = medley::plan_medley_vocals(s.records, s.sections, o, medley::medley_key_fit);
    b.vocal_modes = s.plan.modes;
    b.section_vocal_names.clear();
    // The plan refers to a-cappellas by their index in s.records, so the records must not be
    // reordered or dropped after planning.
    for (std::size_t k = 0; k < s.plan.vocal_acapella.size(); ++k)
        b.section_vocal_names.push_back(s.records[s.plan.vocal_acapella[k]].name);
}

void medley_acap_chop_parts(MedleyBuild& b) {
    MedleyAcapState& s = medley_acap_state(b);
    if (s.records.empty()) return;
    medley::MedleyChopOptions o;
    o.genre = b.genre;
    o.breakcore = b.breakcore;
    o.chop_slicer = medley::medley_switch(b.options, "chopslicer", true);
    o.edits = medley::medley_option(b.options, "edits").value_or("");
    o.seed = b.seed;
    o.medley_tempo = b.tempo;
    // With chops off, every a-cappella still gets an empty entry, which keeps the list as long as
    // the records. The lead-ins are added in both cases.
    if (b.chops_mode != 0) s.chops = medley::run_medley_chops(s.records, s.plan, s.sections, o);
    else s.chops.acapellas.assign(s.records.size(), {});
    medley::add_lead_ins(s.chops, medley::stutter_lead_ins(s.records, s.sections, s.plan));

    // Indexed by a-cappella, then by section. The table is sized in full first, so where the chop
    // stage returned fewer entries the cells simply stay empty.
    b.acap_chops.assign(s.records.size(), std::vector<AcapSectionChops>(s.sections.size()));
    for (std::size_t a = 0; a < s.records.size() && a < s.chops.acapellas.size(); ++a) {
        const medley::AcapellaChopNotes& own = s.chops.acapellas[a];
        for (std::size_t k = 0; k < s.sections.size(); ++k) {
            AcapSectionChops& dst = b.acap_chops[a][k];
            if (k < own.sections.size()) {
                dst.chops = own.sections[k].first;
                dst.layer = own.sections[k].second;
            }
            if (k < own.edits.size()) dst.edits = own.edits[k];
        }
    }
    // These counts and the tuning offsets are added to what the record already holds, not set
    // anew.
    b.chops_moved += s.chops.totals[0];
    b.chops_unmoved += s.chops.totals[1];
    b.chops_removed += s.chops.removed_under_vocal;
    for (float c : s.chops.shifts) b.tune_offsets.push_back(c);
    if (!s.chops.applied.empty()) {
        // The separator is written only when earlier codes are present, so the text never starts
        // with a comma.
        if (!b.edit_codes.empty()) b.edit_codes += ", ";
        b.edit_codes += daw::chops::describe_chop_edits(s.chops.applied);
    }
}

// Must come after the vocal plan and the chop parts, because it reads s.plan and b.acap_chops. The
// placements, a-cappella indexes and shifts of the plan run in parallel, one entry per section.
void medley_acap_stems(MedleyBuild& b) {
    MedleyAcapState& s = medley_acap_state(b);
    if (s.records.empty()) return;
    std::vector<medley::StemSection> stems;
    for (std::size_t k = 0; k < s.plan.placements.size(); ++k)
        stems.push_back({s.plan.vocal_acapella[k], s.plan.placements[k].has_value(), s.plan.shifts[k]});
    // Marks an a-cappella as used if any section has chops, a layer or edits from it, even if the
    // plan places its vocal nowhere.
    std::vector<bool> in_use(s.records.size(), false);
    for (std::size_t a = 0; a < b.acap_chops.size() && a < in_use.size(); ++a)
        for (const AcapSectionChops& c : b.acap_chops[a])
            if (!c.chops.empty() || !c.layer.empty() || !c.edits.empty()) in_use[a] = true;
    // The slicer switch is read with the same default as in medley_acap_chop_parts, so both steps
    // agree when the option is absent.
    medley::write_acapella_stems(s.records, b.tempo, b.sample_folder, stems, in_use,
                                 medley::medley_switch(b.options, "chopslicer", true), b.st.audio_cache);
}

// Works from the plan and sections left by medley_acap_place_vocals. The result stays in the
// shared state, and its line notes replace those in the record.
void medley_acap_line_treatments(MedleyBuild& b) {
    MedleyAcapState& s = medley_acap_state(b);
    if (s.records.empty()) return;
    medley::TreatOptions o;
    o.medley_tempo = b.tempo;
    o.stress = b.stress;
    o.tuning = s.tuning;
    o.folder = b.sample_folder;
    s.treated = medley::treat_vocal_lines(s.plan, s.sections, b.labels, s.records, o, b.st.audio_cache);
    b.vocal_line_notes = s.treated.notes;
}

}  // namespace tovu::runtime
