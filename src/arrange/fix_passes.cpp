/*
 * Lists the clips to fix, runs the note fixer on one clip at a time, writes its result back and
 * judges whether another pass is worthwhile. fix_clip only reads the project.
 * write_back_fixed_notes pairs fixed notes with clip notes by position, so the clip's notes must
 * not be reordered, added or removed between the two calls. chord_context_of copies the chords and
 * keys out, and passing that copy to later fix_clip calls holds them to the same harmony while the
 * notes change.
 */
#include "arrange/fix_passes.h"

namespace tovu::arrange {

std::string clip_label(const daw::Track& t, const daw::Clip& c) { return t.name + " / " + c.name; }

// The entries hold positions, not ids, so they go stale as soon as a track or clip is added,
// removed or moved.
std::vector<FixableClip> fixable_midi_clips(const daw::Project& p) {
    std::vector<FixableClip> out;
    for (std::size_t ti = 0; ti < p.tracks.size(); ++ti) {
        const daw::Track& t = p.tracks[ti];
        if (t.is_audio || t.instrument_kind == "drums") continue;
        for (std::size_t ci = 0; ci < t.clips.size(); ++ci)
            if (!t.clips[ci].is_audio()) out.push_back({ti, ci, clip_label(t, t.clips[ci])});
    }
    return out;
}

std::uint64_t fix_total(const FixCounts& c) { return c[0] + c[1] + c[2] + c[3] + c[4]; }

std::optional<ChordContext> chord_context_of(const daw::Project& p, std::uint64_t track, std::uint64_t clip) {
    const auto an = daw::project_chord_analysis(p, track, clip);
    if (!an) return std::nullopt;
    return ChordContext{an->chords, an->regions};
}

std::optional<ClipFix> fix_clip(const daw::Project& p, std::uint64_t track, std::uint64_t clip, std::uint8_t mask,
                                double strength, const ChordContext* kept) {
    const auto an = daw::project_chord_analysis(p, track, clip);
    if (!an) return std::nullopt;
    music::NoteFixOptions opts;
    opts.doubled = an->doubled;
    opts.repeated = an->repeated;
    opts.clashing = an->clashing;
    opts.context = an->context;
    opts.strength = strength;
    // A kept context replaces only the chords and key regions. The notes and their doubled,
    // repeated and clashing marks still come from the fresh analysis, since they must match the
    // notes as they are now.
    const auto& chords = kept ? kept->chords : an->chords;
    const auto& regions = kept ? kept->regions : an->regions;
    ClipFix out;
    out.report = music::fix_notes(an->notes, 0.0, regions, chords, mask, opts);
    out.counts = {out.report.out_of_key_fixed, out.report.clashes_fixed, out.report.quantised,
                  out.report.overlaps_fixed, out.report.passing_fixed};
    return out;
}

void write_back_fixed_notes(daw::Project& p, std::uint64_t track, std::uint64_t clip,
                            const std::vector<music::TheoryNote>& fixed, const std::vector<std::uint8_t>& changed) {
    if (track >= p.tracks.size() || clip >= p.tracks[track].clips.size()) return;
    daw::Clip& c = p.tracks[track].clips[clip];
    if (c.is_audio()) return;
    const std::size_t n = std::min(fixed.size(), c.notes.size());
    for (std::size_t i = 0; i < n; ++i) {
        // A note without a flag counts as unchanged.
        if (i >= changed.size() || !changed[i]) continue;
        c.notes[i].start = fixed[i].start;
        c.notes[i].len = fixed[i].length;
        c.notes[i].key = fixed[i].key;
    }
    std::vector<daw::Note> kept;
    kept.reserve(c.notes.size());
    // Removal goes by the fixed length alone, whatever the changed flag says, and notes beyond the
    // end of `fixed` are kept. It has a loop of its own because erasing during the first would
    // shift the positions.
    for (std::size_t i = 0; i < c.notes.size(); ++i)
        if (i >= fixed.size() || fixed[i].length > 0) kept.push_back(std::move(c.notes[i]));
    c.notes = std::move(kept);
}

// Zero is tested before the budget, so a last allowed pass that changes nothing still reports
// Converged. With budget left, totals of 9, 9, 10 stop the run, while 9, 10, 8 let it go on
// because 8 is below 10.
PassVerdict pass_verdict(const std::vector<std::uint64_t>& totals, std::uint64_t passes) {
    const std::size_t n = totals.size();
    if (n == 0) return PassVerdict::Go;
    if (totals[n - 1] == 0) return PassVerdict::Converged;
    if (n >= passes) return PassVerdict::Stopped;
    if (n >= 3 && !(totals[n - 1] < totals[n - 2]) && !(totals[n - 2] < totals[n - 3])) return PassVerdict::Stopped;
    return PassVerdict::Go;
}

}  // namespace tovu::arrange
