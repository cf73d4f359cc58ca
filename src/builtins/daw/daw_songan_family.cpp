/*
 * Reads a sung recording and answers questions about songs that have been analysed. The acapella
 * command decodes the file, estimates its beat grid, builds a guide from that and keeps both in a
 * cache under the path. The info command later looks the same path up there, so for a vocal the
 * acapella command has to run first; its other kinds use the guide and reference lookups. Reading
 * problems are told in st.status together with an empty list, not as a failed reply.
 */
#include "builtins/daw/daw_songan_family.h"

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "builtins/daw/daw_args.h"
#include "builtins/daw/daw_songan_place.h"
#include "builtins/daw/daw_state.h"
#include "daw/audio_io/audio_decoder.h"
#include "music/keys.h"
#include "songan/analysis_caches.h"
#include "songan/beat_grid.h"
#include "songan/guides.h"
#include "songan/reference_reading.h"
#include "songan/report_texts.h"
#include "songan/song_sound.h"

namespace tovu::runtime {
namespace {

// These names have to match the comparisons in songan_builtins: a name listed here without a
// branch there ends as an unknown command.
constexpr std::string_view kDawSonganFamilyNames[] = {"daw_song_an_acapella", "daw_song_an_info", "daw_song_an_place",
                                        "daw_song_an_duck"};
constexpr std::string_view kGuideNames[] = {"daw_song_guide"};

// The refusal text in acapella spells this limit out in minutes, so the two change together.
constexpr double kMaxAcapellaSeconds = songan::kAcapellaSeconds;

std::string fixed(double v, int decimals) {
    char buf[64];
    // snprintf never writes past the buffer and cuts a longer text short. With 0 decimals, 119.6
    // gives "120".
    std::snprintf(buf, sizeof buf, "%.*f", decimals, v);
    return buf;
}

// Tells which tempo to use: the reference's when the vocal fits it closely enough, else the
// vocal's own. The reference may also be taken at double or half speed, since a beat estimate can
// be off by that factor.
std::string tempo_message(double bpm, double hint, double reference) {
    std::string plain = fixed(bpm, 0) + " bpm from the acapella";
    // A tempo hint from the caller outranks the reference. The negated comparison also sends a NaN
    // reference to the plain text.
    if (!(reference > 40) || hint > 0) return plain;
    const double candidates[] = {reference, reference * 2, reference * 0.5};
    double best = candidates[0];
    // Distances are taken between logarithms, so twice as fast and half as fast are equally far
    // away. With the vocal at 70 and the reference at 144, the candidates are 144, 288 and 72, and
    // 72 wins.
    double best_distance = std::fabs(std::log(candidates[0] / bpm));
    for (double c : candidates) {
        const double d = std::fabs(std::log(c / bpm));
        if (d < best_distance) {
            best = c;
            best_distance = d;
        }
    }
    // More than 12 percent apart is too far to stretch: 100 against a reference of 130 keeps the
    // vocal's tempo. A bpm of 0 makes the quotient infinite and ends here too.
    if (!(std::fabs(best / bpm - 1) <= 0.12)) return plain;
    const double c = std::round(best);
    char buf[128];
    // The stretch is worked out against the rounded tempo that is shown: 70 against 72 gives
    // -2.8%.
    std::snprintf(buf, sizeof buf, "%.0f bpm from the reference (the vocal is stretched %+.1f%%)", c,
                  (bpm / c - 1) * 100);
    return buf;
}

DawReply acapella(DawState& st, const DawArgs& a) {
    const std::string path = arg_str(a, 0);
    // A negative hint becomes 0, which tempo_message takes as no hint.
    const double hint = std::max(arg_f64(a, 1), 0.0);
    const double reference = arg_f64(a, 2);
    // The header tells the length: a long recording is refused without
    // being decoded, and at most the limit is ever held in memory.
    auto head = daw::decode_audio_head(path, kMaxAcapellaSeconds);
    if (auto* err = std::get_if<std::string>(&head)) {
        st.status = "Acapella: " + *err;
        return DawValue::items({});
    }
    daw::AudioHead& audio = std::get<daw::AudioHead>(head);
    if (audio.seconds > kMaxAcapellaSeconds) {
        st.status = "Acapella: over 15 minutes";
        return DawValue::items({});
    }
    auto grid = songan::estimate_beat_grid(audio.audio.stereo, audio.audio.rate, hint);
    if (!grid) {
        st.status = "Acapella: no sung notes found";
        return DawValue::items({});
    }
    // The grid and the guide go behind shared pointers to const, so the cache entry can hold them
    // on after this call without another copy, and nobody can change them through it.
    auto shared = std::make_shared<const music::AudioTranscription>(std::move(*grid));
    auto guide = std::make_shared<const music::GuideSong>(songan::build_guide(*shared));
    const music::AudioTranscription& g = *shared;
    // Eight values that the caller reads by position, so their order is fixed.
    std::vector<DawValue> out = {
        DawValue::str(songan::vocal_summary_text(g)),
        DawValue::num(g.tempo),
        DawValue::str(music::format_key_name(g.key)),
        DawValue::str(g.verse_progression),
        DawValue::str(g.chorus_progression),
        DawValue::str(songan::vocal_form_text(g)),
        DawValue::str(g.report.mood),
        DawValue::str(tempo_message(g.tempo, hint, reference)),
    };
    // Only a full analysis gets this far, so the cache never receives a failed one from here. The
    // path's text is the key: another spelling of the same file is another entry.
    songan::acapella_cache_put(path, {shared, guide});
    return DawValue::items(std::move(out));
}

// Gives the three kinds of song one list of eleven values, so a caller can read any of them alike.
// The texts and numbers passed in fill the places that differ by kind.
DawValue song_info_list(const music::SongReport& r, std::string first, std::string second, std::string third,
                        double n1, double n2, double n3) {
    return DawValue::items({
        DawValue::str(std::move(first)),
        DawValue::str(r.mood),
        DawValue::str(r.story),
        DawValue::str(r.arc),
        daw_number_list(songan::rounded_value_list(r.bar_energy)),
        DawValue::str(std::move(second)),
        DawValue::str(std::move(third)),
        DawValue::num(n1),
        DawValue::num(n2),
        DawValue::num(n3),
        DawValue::str(songan::hook_notes_text(r)),
    });
}

DawReply daw_songan_family_info(DawState&, const DawArgs& a) {
    const std::string kind = arg_str(a, 0);
    const std::string path = arg_str(a, 1);
    if (kind == "midi") {
        auto guide = songan::guide_cache_get(path);
        if (!guide || guide->report.sections.empty()) return DawValue::items({});
        const auto& r = guide->report;
        // A MIDI song has no third text and no measured sound, so it passes an empty text and 0, 0
        // and -1, as the vocal does below.
        return song_info_list(r, songan::song_form_text(r), songan::groove_summary_text(r), {}, 0, 0, -1);
    }
    if (kind == "ref") {
        auto analysis = songan::reference_analysis_get(path);
        if (!analysis || analysis->report.sections.empty()) return DawValue::items({});
        const auto& r = analysis->report;
        return song_info_list(r, songan::song_form_text(r), songan::describe_song_sound(*analysis),
                              songan::bass_lead_sound_words(*analysis), analysis->loudness, analysis->brightness_tilt,
                              analysis->width_amount);
    }
    // Any kind other than "midi" and "ref" is taken as an acapella. The entry stays in scope until
    // the return, which keeps the grid that g refers to alive.
    auto entry = songan::acapella_cache_get(path);
    if (!entry || !entry->grid) return DawValue::items({});
    const auto& g = *entry->grid;
    return song_info_list(g.report, songan::vocal_form_text(g), songan::vocal_summary_text(g), {}, 0, 0, -1);
}

// Builds a line such as "16 bars at 120 bpm in C major, 2 sections; verse (8 bars), chorus (8
// bars)". The number of sections comes from the report and the names from the guide's own list, so
// the two need not agree; empty parts are left out.
std::string describe_guide_song(const music::GuideSong& g) {
    std::string out = std::to_string(g.bars) + " bars at " + fixed(g.bpm, 0) + " bpm in " + music::format_key_name(g.key);
    if (!g.progression.empty()) out += ", chords " + g.progression;
    if (!g.report.sections.empty()) out += ", " + std::to_string(g.report.sections.size()) + " sections";
    out += "; ";
    for (std::size_t i = 0; i < g.sections.size(); ++i) {
        if (i) out += ", ";
        out += g.sections[i].name + " (" + std::to_string(g.sections[i].bars) + " bars)";
    }
    return out;
}

}  // namespace

// Both spans point into constant arrays that live as long as the program, so callers may keep
// them.
std::span<const std::string_view> songan_command_names() { return kDawSonganFamilyNames; }
std::span<const std::string_view> song_guide_command_names() { return kGuideNames; }

DawReply songan_builtins(DawState& st, std::string_view name, const DawArgs& args) {
    if (name == "daw_song_an_acapella") return acapella(st, args);
    if (name == "daw_song_an_info") return daw_songan_family_info(st, args);
    if (name == "daw_song_an_place") return acapella_place(st, args);
    if (name == "daw_song_an_duck") return acapella_duck(st, args);
    return daw_unknown(name);
}

DawReply song_guide_builtin(DawState& st, std::string_view name, const DawArgs& args) {
    if (name != "daw_song_guide") return daw_unknown(name);
    const std::string path = arg_str(args, 0);
    auto guide = songan::guide_cache_get(path);
    // Without a guide the reply is still a list, but an empty one, and the reason goes to the
    // status.
    if (!guide) {
        st.status = "Guide: that file has no notes I can read";
        return DawValue::items({});
    }
    return DawValue::items({DawValue::str(describe_guide_song(*guide)), DawValue::num(guide->bpm),
                            DawValue::str(music::format_key_name(guide->key)), DawValue::str(guide->progression),
                            DawValue::str(guide->style)});
}

}  // namespace tovu::runtime
