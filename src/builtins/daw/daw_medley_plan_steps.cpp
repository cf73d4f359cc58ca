// The medley's tempo and key from its phrases, the plan settings and the
// timeline with its labels, emotion arc and section notes.
#include <algorithm>
#include <cmath>

#include "assist/emotion_arc.h"
#include "assist/emotion_words.h"
#include "builtins/daw/daw_medley_steps.h"
#include "builtins/daw/daw_state.h"
#include "daw/vocal/vocal_utils.h"
#include "feel/arc_words.h"
#include "medley/key_moves.h"
#include "medley/medley_planner.h"
#include "medley/part_notes.h"
#include "medley/phrase_order.h"
#include "medley/story_arcs.h"

namespace tovu::runtime {

namespace {

// The words accepted from "feelarc" as an emotion arc; medley_timeline ignores others and keeps
// the arc derived from the plan.
constexpr std::string_view kEmotionArcs[] = {"storm", "release", "triumph", "lullaby",
                                             "slow burn", "melancholy", "bittersweet"};

// The first section is tested before the last, so a lone section is named as an opening: 0.5 is an
// intro, 0.7 a verse, 0.75 a drop. A last section at 0.6 or more falls through to the general
// limits, where 0.6 gives a verse.
const char* medley_section_name(bool first, bool last, double e) {
    if (first) return e < 0.6 ? "intro" : (e >= 0.75 ? "drop" : "verse");
    if (last && e < 0.6) return "outro";
    if (e >= 0.75) return "drop";
    if (e >= 0.5) return "verse";
    return "break";
}

}  // namespace

// A requested tempo counts only above 20; exactly 20 or less falls back to the phrases' median.
// The home key set here is needed by medley_plan_settings, so this step comes first.
void medley_phrase_tempo_key(MedleyBuild& b) {
    b.tempo = b.tempo_arg > 20.0 ? b.tempo_arg : medley::median_phrase_tempo(b.phrases);
    const auto [tonic, minor] = medley::most_common_key(b.phrases);
    b.home_tonic = tonic;
    b.home_minor = minor;
}

void medley_plan_settings(MedleyBuild& b) {
    const auto& o = b.options;
    std::string arc_word = medley::medley_option(o, "arc").value_or("");
    // "feelarc" stands in when "arc" is missing or "none". It is read again in medley_timeline, so
    // one word can steer both the story arc and the emotion arc.
    if (arc_word.empty() || arc_word == "none") arc_word = medley::medley_option(o, "feelarc").value_or("");
    b.arc_name = medley::resolve_story_arc(arc_word, o.story, b.seed);
    // The story's mood counts half: a valence of 0.6 biases the plan by 0.3. No story means no
    // bias.
    b.valence_bias = o.story.empty() ? 0.0 : 0.5 * static_cast<double>(assist::mood_of_text(o.story).valence);

    // With cipher text, the phrase order is spelled from the text, and neither the section count
    // nor the energy curve is used. Method 2 without text goes through select_phrases like the
    // others.
    if (b.order_method == 2 && !b.cipher_text.empty()) {
        b.order = medley::encode_text_as_phrases(b.cipher_text, b.phrases.size(), b.order_key);
    } else {
        const std::size_t n = b.sections;
        std::vector<double> curve;
        for (std::size_t i = 0; i < n; ++i) {
            // Spreads the sections evenly over 0 to 1: five give 0, 0.25, 0.5, 0.75 and 1. A
            // single section takes the middle, which avoids dividing zero by zero.
            const double x = n < 2 ? 0.5 : static_cast<double>(i) / static_cast<double>(n - 1);
            curve.push_back(std::clamp(medley::story_arc_curve(b.arc_name, x).first, 0.05, 1.0));
        }
        b.order = medley::select_phrases(b.phrases, n, b.order_method, b.seed, b.order_key, b.home_tonic,
                                         b.home_minor, &curve);
    }

    medley::MedleyPlanOptions opt;
    const std::string reg = medley::medley_option(o, "registers").value_or("full");
    // Off words give 0 and "guard" gives 1; anything else, including an unknown word, gives 2.
    opt.registers = reg == "0" || reg == "off" || reg == "none" ? 0 : (reg == "guard" ? 1 : 2);
    opt.align = medley::medley_switch(o, "align", true);
    opt.breakdown = medley::medley_switch(o, "breakdown", true);
    opt.answer = medley::medley_switch(o, "answer", true);
    opt.clash = medley::medley_switch(o, "clash", true);
    opt.genre = b.genre;
    b.plan = medley::plan_medley(b.phrases, b.order, b.arc_name, b.valence_bias, b.layering, b.rolls, b.seed,
                                 b.home_tonic, b.home_minor, opt);
}

void medley_timeline(MedleyBuild& b) {
    const auto& o = b.options;
    // Replacing defaults to on when there are acapellas, and can't be switched on without one.
    b.replace = medley::medley_switch(o, "replace", b.acapella_count > 0) && b.acapella_count > 0;
    const std::string chops = medley::medley_word(o, "chops");
    if (chops == "on" || chops == "chops" || chops == "vocal chops") b.chops_mode = 1;
    else if (chops == "breaks" || chops == "breakcore" || chops == "breakbeat") b.chops_mode = 2;
    // Replacing needs chops, so mode 1 is filled in when no mode was chosen; an explicit choice of
    // breaks stays.
    if (b.chops_mode == 0 && b.replace) b.chops_mode = 1;
    b.stress = std::clamp(medley::medley_number(o, "stress", b.acapella_count > 0 ? 0.5 : 0.0), 0.0, 1.0);
    const std::string ways = medley::medley_word(o, "stressways");
    if (ways == "harm" || ways == "harmony" || ways == "harmonies") b.stress_ways = 1;
    else if (ways == "voc" || ways == "vocoder") b.stress_ways = 2;
    else if (ways == "dbl" || ways == "double" || ways == "doubles" || ways == "octave") b.stress_ways = 3;
    b.breakcore = b.chops_mode == 2;
    // In breaks mode the plan loses its drum parts that are not marked main. This must happen
    // before the section notes are rendered from the plan below.
    if (b.breakcore)
        for (medley::MedleySection& s : b.plan.sections)
            std::erase_if(s.parts, [](const medley::MedleyPart& p) {
                return p.role == medley::MedleyRole::Drums && !p.main;
            });

    double end = 0.0;
    {
        // The lock is held just for this scan of the clips and released at the closing brace,
        // before the planning work.
        auto g = b.st.lock();
        for (const daw::Track& t : b.st.engine().project.tracks)
            for (const daw::Clip& c : t.clips) {
                const double e = c.start + c.len;
                // One infinite clip end would push every section start to infinity, so such values
                // are ignored.
                if (std::isfinite(e)) end = std::max(end, e);
            }
    }
    // The medley starts on the next multiple of 4 beats after existing material: 33.5 becomes 36,
    // 36 stays, and an empty project starts at 0.
    double t = std::ceil(end / 4.0) * 4.0;
    b.timeline_start = t;
    const auto& secs = b.plan.sections;
    for (std::size_t j = 0; j < secs.size(); ++j) {
        const medley::MedleySection& s = secs[j];
        medley::TimelineSection ts;
        // Tag 1 marks a planned section, found through plan_index. Transitions carry tag 0 and use
        // related_index instead.
        ts.tag = 1;
        ts.plan_index = j;
        ts.transition = 255;
        ts.name = medley_section_name(j == 0, j + 1 == secs.size(), s.energy);
        ts.start = t;
        ts.end = t + s.beats;
        ts.energy = s.energy;
        ts.tonic = s.tonic;
        ts.minor = s.minor;
        b.timeline.push_back(ts);
        t += s.beats;
        if (s.transition == 1) {
            const double next = j + 1 < secs.size() ? secs[j + 1].energy : s.energy;
            // A build takes the mean energy of its neighbours, but at least 0.3: 0.5 and 0.9 give
            // 0.7, while 0.2 and 0.2 give 0.3. After the last section, its own energy stands in
            // for the missing neighbour. Key and notes come from the section just ended.
            medley::TimelineSection build{0, 0, j, 1, "build", t, t + 32.0, std::max(s.energy + next, 0.6) * 0.5,
                                          s.tonic, s.minor};
            b.timeline.push_back(build);
            t += 32.0;
        } else if (s.transition == 2 && j + 1 < secs.size()) {
            // A break borrows key and notes from the section that follows, so none is added after
            // the last one.
            medley::TimelineSection brk{0, 0, j + 1, 2, "break", t, t + 32.0, 0.5, secs[j + 1].tonic,
                                        secs[j + 1].minor};
            b.timeline.push_back(brk);
            t += 32.0;
        }
    }

    std::vector<std::string> names;
    for (const auto& ts : b.timeline) names.emplace_back(ts.name);
    // Labels line up by index with the timeline, whose own names stay unnumbered.
    for (std::string& label : daw::vocal::numbered_names(names)) b.labels.push_back(std::move(label));

    const std::string feelarc = medley::medley_option(o, "feelarc").value_or("");
    b.emotion_arc_name = feel::arc_of_story_word(b.plan.arc);
    for (std::string_view a : kEmotionArcs)
        if (feelarc == a) b.emotion_arc_name = feelarc;
    std::vector<assist::ArcSection> summaries;
    for (const auto& ts : b.timeline) {
        const double bars = std::max(std::round((ts.end - ts.start) / 4.0), 1.0);
        // Bars are counted at 4 beats, so 32 beats give 8. The lower limit of 1 and the upper cap
        // keep the conversion in range, since an out-of-range double to integer cast is undefined.
        summaries.push_back({ts.name, ts.energy, static_cast<std::uint32_t>(std::min(bars, 4294967295.0))});
    }
    b.emotion = assist::plan_emotion_arc(summaries, b.emotion_arc_name, b.genre,
                                         std::vector<std::string>(b.timeline.size(), o.story), 0.5, b.seed);

    for (const auto& ts : b.timeline) {
        medley::SectionNotes sn;
        // Transitions have no parts of their own; they reuse those of their related section, which
        // roll_notes then reshapes below.
        const medley::MedleySection& s = secs[ts.tag == 1 ? ts.plan_index : ts.related_index];
        for (const medley::MedleyPart& p : s.parts) {
            std::vector<daw::Note> notes = medley::render_medley_part(b.phrases, p, s.beats);
            if (ts.tag == 0) notes = medley::roll_notes(notes, s.beats, ts.transition);
            // Leads and arps share the melody list, and roles other than drums fall into harmony.
            auto& into = p.role == medley::MedleyRole::Drums ? sn.drums
                         : (p.role == medley::MedleyRole::Lead || p.role == medley::MedleyRole::Arp) ? sn.melody
                                                                                                     : sn.harmony;
            into.insert(into.end(), notes.begin(), notes.end());
        }
        // Added even when a section has no notes, so each timeline entry gets its own element in
        // the same order.
        b.section_notes.push_back(std::move(sn));
    }
}

}  // namespace tovu::runtime
