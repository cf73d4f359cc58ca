/*
 * Runs the medley build as one command: it loads guide phrases from a folder, reads the arguments
 * into a `MedleyBuild` and hands that record through a fixed series of steps that build on each
 * other's results. Tracks are added first, without the lock; clips, effects and routes are then
 * written into the project under the engine lock; layers and levelling follow once it is released.
 * The reply is the summary text, or a short message when fewer than two phrases load.
 */
#include "builtins/daw/daw_medley_build.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <system_error>

#include "builtins/daw/daw_args.h"
#include "builtins/daw/daw_medley_acap.h"
#include "builtins/daw/daw_medley_steps.h"
#include "builtins/daw/daw_song_level.h"
#include "builtins/daw/daw_state.h"
#include "music/genre_tables.h"
#include "runtime/value.h"

namespace tovu::runtime {

namespace {

constexpr std::string_view kTooFewPhrases = "Not enough phrases: the folder needs MIDI files with notes";

// The phrase_bars argument as the loader takes it: below 1 it chooses.
double medley_phrase_bars(const DawArgs& args) { return arg_f64(args, 1); }

void read_arguments(MedleyBuild& b) {
    const DawArgs& a = b.args;
    const std::string mode = arg_str(a, 3);
    b.order_method = mode == "random" ? 1 : (mode == "cipher" ? 2 : 0);
    // Set only when the argument is present and is not a list; otherwise it stays empty.
    if (has_arg(a, 3) && a[3].kind != DawValue::List) b.order_text = mode;
    b.order_key = arg_str(a, 4);
    b.cipher_text = arg_str(a, 5);
    // The sign is dropped, so -7 and 7 give the same seed.
    b.seed = number_to_index(std::fabs(arg_f64(a, 6)));
    b.tempo_arg = arg_f64(a, 7);
    b.options = medley::parse_medley_options(arg_str(a, 8));
    // At least 2 and at most 512 sections, with fractions cut off: 0 gives 2, 7.9 gives 7 and 1000
    // gives 512.
    const double sections = std::trunc(std::max(arg_f64(a, 2), 2.0));
    b.sections = static_cast<std::size_t>(std::min(sections, 512.0));

    b.layering = std::clamp(medley::medley_number(b.options, "layering", 0.0), 0.0, 1.0);
    b.rolls = std::clamp(medley::medley_number(b.options, "rolls", 0.0), 0.0, 1.0);
    std::string genre = medley::medley_option(b.options, "genre").value_or("");
    if (genre.empty()) genre = "pop";
    b.genre_row = &music::find_genre_preset(genre);
    // Takes the name from the preset row found, not the word typed.
    b.genre = std::string(b.genre_row->name);
}

// "samples" beside the project file, else the medley cache folder.
std::string medley_sample_folder(const DawState& st) {
    if (!st.project_path.empty()) {
        const std::filesystem::path parent = std::filesystem::path(st.project_path).parent_path();
        // A project path that is a bare file name has no parent, so it falls through to the cache
        // folder.
        if (!parent.empty()) return (parent / "samples").string();
    }
    return "cache/medley";
}

}  // namespace

DawReply medley_build_command(DawState& st, const DawArgs& args) {
    MedleyBuild b(st, args);
    b.folder = arg_str(args, 0);
    b.phrase_bars = medley_phrase_bars(args);
    medley::GuidePhrases loaded = medley::load_guide_midi(b.folder, b.phrase_bars);
    if (loaded.phrases.size() < 2) return DawValue::str(std::string(kTooFewPhrases));
    b.phrases = std::move(loaded.phrases);
    b.files = loaded.files;
    read_arguments(b);
    b.sample_folder = medley_sample_folder(st);

    medley_phrase_tempo_key(b);
    medley_acap_intake(b);
    medley_plan_settings(b);
    medley_timeline(b);
    medley_acap_place_vocals(b);
    medley_acap_chop_parts(b);
    {
        std::error_code ec;
        // The `error_code` form reports a failure without throwing, and the build carries on.
        std::filesystem::create_directories(b.sample_folder, ec);
    }
    medley_acap_stems(b);
    medley_acap_line_treatments(b);
    medley_part_tracks(b);
    medley_acap_chop_source(b);
    medley_acap_section_chops(b);
    medley_acap_chop_tracks(b);
    medley_effect_tracks(b);
    medley_acap_add_tracks(b);

    // Taken only after the last step that adds tracks by command, since those commands lock the
    // same mutex.
    b.lock = st.lock();
    medley_acap_load_chop_patches(b);
    medley_part_clips(b);
    medley_flow(b);
    medley_effect_clips(b);
    medley_acap_write_clips(b);
    medley_acap_vocoder(b);
    medley_ruler_and_recipes(b);
    medley_feel(b);
    // Must be released before the next step, which locks again.
    if (b.lock.owns_lock()) b.lock.unlock();

    medley_acap_extra_layers(b);
    st.edited();
    // Each part was levelled on its own; the assistant hears the medley
    // together and sets the levels as it does for a built song (the job
    // reads its seconds at the project's tempo).
    if (song_level_pass_wanted() && !b.timeline.empty()) {
        double bpm = 120.0;
        {
            auto g = st.lock();
            bpm = st.engine().project.tempo_bpm;
        }
        // Turns the last beat into seconds and adds one: 128 beats at 120 bpm give 64 + 1 = 65.
        // The floor of 20 bpm prevents a division by zero.
        song_level_pass(st, b.timeline.back().end * 60.0 / std::max(bpm, 20.0) + 1.0);
    }
    return DawValue::str(medley_summary(b));
}

}  // namespace tovu::runtime
