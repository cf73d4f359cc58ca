/*
 * Finds the musical key of a project, stores it as the "song_key" meta entry and moves tracks into
 * a chosen key. key_builtins picks the command by name. Key detection works on twelve-bin pitch
 * profiles, built from note clips or from audio analyses that are kept in a cache on DawState. The
 * commands copy what they need under st.lock(), do the slow analysis with the lock released, and
 * key_apply locks again to write, so track and clip indices must be checked anew there.
 */
#include "builtins/daw/daw_key_family.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <map>
#include <system_error>

#include "builtins/daw/daw_args.h"
#include "builtins/daw/daw_lookup.h"
#include "builtins/daw/daw_state.h"
#include "builtins/daw/daw_vocal_common.h"
#include "daw/theory/clip_analysis.h"
#include "daw/vocal/scales.h"
#include "daw/vocal/tonal_profile.h"
#include "daw/vocal/tuners.h"
#include "daw/vocal/vocal_clip_lists.h"
#include "daw/vocal/vox_take.h"
#include "music/key_detect.h"
#include "music/keys.h"

namespace tovu::runtime {
namespace {

namespace vocal = daw::vocal;
using music::MusicKey;
using music::PitchProfile;

// Must stay in step with the name tests in key_builtins: a name listed only here would be
// announced but end in daw_unknown.
constexpr std::string_view kDawKeyFamilyNames[] = {"daw_key_get", "daw_key_set", "daw_key_detect", "daw_key_tracks",
                                       "daw_key_apply"};

// Both measurements are of the source's own samples, before a clip's pitch setting. Code that asks
// what key a clip sounds in has to add that pitch itself, as key_apply does.
struct AudioKeyAnalysis {
    vocal::AudioTonalProfile profile;
    vocal::VoicingStats voicing;
};

// Lives as a part of DawState, so results carry over from one command to the next. Nothing here
// removes entries.
struct KeyAnalysisCache {
    std::map<std::string, AudioKeyAnalysis> entries;
};

// Path, sample count and rate together identify a source, so clips that share a source are
// analysed once. The result is returned as a copy, so callers hold no reference into the map. The
// callers here run it without holding st.lock(), since a first analysis goes through the whole
// sample buffer.
AudioKeyAnalysis cached_audio_key_analysis(DawState& st, const daw::AudioSource& src) {
    auto& cache = st.part<KeyAnalysisCache>().entries;
    const std::string key = src.path() + "|" + std::to_string(src.samples().size()) + "|" + std::to_string(src.rate());
    if (auto it = cache.find(key); it != cache.end()) return it->second;
    AudioKeyAnalysis a;
    a.profile = vocal::detect_audio_key(src.samples(), static_cast<float>(src.rate()));
    a.voicing = vocal::voicing_stats(src.samples(), static_cast<float>(src.rate()));
    cache.emplace(key, a);
    return a;
}

// Keeps each source together with its clip index, which key_apply needs to find the clip again
// after it has released the lock.
std::vector<std::pair<std::size_t, daw::AudioSourcePtr>> track_long_audio_sources(const daw::Track& t) {
    return vocal::long_audio_clips(t.clips, 0);
}

// The tonic wraps into 0..11, so 14 becomes 2 (D). A second argument above 0.5 means minor,
// anything else major. MusicKey takes the mode first, then the tonic.
MusicKey key_of_args(const DawArgs& a) {
    const std::uint64_t tonic = arg_usize(a, 0) % 12;
    return MusicKey{static_cast<std::uint8_t>(arg_f64(a, 1) > 0.5 ? 1 : 0), static_cast<std::uint8_t>(tonic)};
}

std::array<bool, 12> scale_set(MusicKey k) {
    static constexpr int kMajor[] = {0, 2, 4, 5, 7, 9, 11}, kMinor[] = {0, 2, 3, 5, 7, 8, 10};
    std::array<bool, 12> s{};
    for (int d : k.mode == 1 ? kMinor : kMajor) s[static_cast<std::size_t>((k.tonic + d) % 12)] = true;
    // Minor also admits the raised seventh, so the set has eight members rather than seven. For A
    // minor (tonic 9) this adds (9 + 11) % 12 = 8, G sharp, next to the natural G.
    if (k.mode == 1) s[static_cast<std::size_t>((k.tonic + 11) % 12)] = true;
    return s;
}

// True when one key is the relative minor of the other, in either order. A minor and C major: (9 +
// 3) % 12 = 0. Such keys share their seven natural notes, so key_apply leaves material in the
// relative key where it is.
bool relatives(MusicKey a, MusicKey b) {
    if (a.mode == b.mode) return false;
    const MusicKey minor = a.mode == 1 ? a : b, major = a.mode == 1 ? b : a;
    return (minor.tonic + 3) % 12 == major.tonic;
}

// The span from 0 to 1e9 is meant to take in the full length of the notes, so there is no need to
// work out where they end.
PitchProfile note_profile(const std::vector<music::TheoryNote>& notes) {
    PitchProfile p{};
    music::add_notes_to_profile(p, notes, 0.0, 1e9);
    return p;
}

double profile_sum(const PitchProfile& p) {
    double s = 0.0;
    for (double v : p) s += v;
    return s;
}

PitchProfile normalised(PitchProfile p) {
    const double s = profile_sum(p);
    // An empty profile comes back unchanged instead of being divided by zero. Callers that must
    // tell silence apart test profile_sum.
    if (s > 0.0)
        for (double& v : p) v /= s;
    return p;
}

// Gives tonic, mode (1 for minor) and name, or an empty list when no key is stored or the stored
// text does not parse to a present key. The lock covers only the copy of the text.
DawReply key_get(DawState& st, const DawArgs&) {
    std::string value;
    {
        auto g = st.lock();
        value = vocal::meta_get(st.engine().project, "song_key").value_or("");
    }
    const auto key = music::parse_key_name(value);
    if (!key || !key->present()) return DawValue::items({});
    return DawValue::items({DawValue::num(key->tonic), DawValue::num(key->mode == 1 ? 1 : 0),
                            DawValue::str(music::format_key_name(*key))});
}

DawReply key_set(DawState& st, const DawArgs& a) {
    {
        auto g = st.lock();
        daw::Project& p = st.engine().project;
        // The old entry goes first because the new one is appended, not overwritten. This also
        // makes clearing the key simply a matter of adding nothing.
        vocal::meta_remove_song_key(p);
        bool none = false;
        if (has_arg(a, 1)) {
            const DawValue& v = a[1];
            double d = 0.0;
            bool is_number = false;
            if (v.kind == DawValue::Number) d = v.number, is_number = std::isfinite(d);
            else if (v.kind == DawValue::Text)
                if (auto n = vocal::parse_number(v.text)) d = *n, is_number = std::isfinite(d);
            // A finite negative second argument, given as a number or as text that parses to one,
            // means "no key". With (0, -1) the stored key is removed and none is written.
            none = is_number && d < 0.0;
        }
        if (!none) p.meta.emplace_back("song_key", music::format_key_name(key_of_args(a)));
    }
    st.edited();
    return DawValue::none();
}

// Joins note and audio evidence into one profile before estimating. Notes and sources are gathered
// under the lock, and analysis runs on those copies after it is released.
DawReply key_detect(DawState& st, const DawArgs&) {
    std::vector<music::TheoryNote> notes;
    std::vector<daw::AudioSourcePtr> sources;
    {
        auto g = st.lock();
        for (const daw::Track& t : st.engine().project.tracks) {
            // Keys on a drum track choose sounds rather than pitches, so they would blur the
            // profile.
            if (t.instrument_kind == "drums") continue;
            vocal::long_audio_sources(t.clips, sources);
            const auto more = vocal::track_played_notes(t.clips);
            notes.insert(notes.end(), more.begin(), more.end());
        }
    }
    PitchProfile profile{};
    std::vector<std::string> basis;
    if (!notes.empty()) {
        profile = normalised(note_profile(notes));
        basis.push_back(std::to_string(notes.size()) + " notes");
    }
    // Longest in seconds first, not in frames, so that sources with different rates compare
    // fairly: 441000 frames at 44100 ties with 480000 at 48000. The stable sort leaves ties in
    // project order, and only the first twelve are analysed.
    std::stable_sort(sources.begin(), sources.end(), [](const auto& x, const auto& y) {
        return static_cast<double>(x->frames()) / x->rate() > static_cast<double>(y->frames()) / y->rate();
    });
    if (sources.size() > 12) sources.resize(12);
    PitchProfile audio{};
    double weight = 0.0;
    std::size_t analysed = 0;
    for (const auto& s : sources) {
        const AudioKeyAnalysis k = cached_audio_key_analysis(st, *s);
        // Weighting by rms lets loud clips count for more than quiet ones. If the weights add up
        // to zero, the audio is left out altogether.
        for (std::size_t i = 0; i < 12; ++i) audio[i] += k.profile.chroma[i] * k.profile.rms;
        weight += k.profile.rms;
        ++analysed;
    }
    if (weight > 0.0) {
        audio = normalised(audio);
        // Both parts sum to 1 before mixing, so audio adds at most 0.7 against 1.0 for notes. When
        // both exist, notes carry 1 / 1.7, about 59 percent, however many clips there are.
        for (std::size_t i = 0; i < 12; ++i) profile[i] += 0.7 * audio[i];
        basis.push_back(std::to_string(analysed) + " audio clip" + (analysed == 1 ? "" : "s"));
    }
    // Written as a negated comparison so that a NaN sum also gives the empty list, not just a zero
    // one.
    if (!(profile_sum(profile) > 0.0)) return DawValue::items({});
    const music::KeyEstimate e = music::detect_key_from_profile(profile);
    std::string joined;
    for (const std::string& b : basis) joined += (joined.empty() ? "" : " and ") + b;
    return DawValue::items({DawValue::num(e.key.tonic), DawValue::num(e.key.mode == 1 ? 1 : 0), DawValue::num(e.score),
                            DawValue::num(e.margin), DawValue::str(music::format_key_name(e.key)),
                            DawValue::str(joined)});
}

// Returns one flat list with nine values per reported track, so a reader must step by nine.
// Changing the number or order of the push_back calls below changes that layout.
DawReply key_tracks(DawState& st, const DawArgs& a) {
    const MusicKey target = key_of_args(a);
    const auto S = scale_set(target);
    std::vector<vocal::TrackSummary> tracks;
    {
        auto g = st.lock();
        tracks = vocal::track_summaries(st.engine().project.tracks);
    }
    std::vector<DawValue> out;
    for (const vocal::TrackSummary& t : tracks) {
        MusicKey k{0, 0};
        double score = 0.0, in_key = 0.0;
        bool melodic = false;
        std::string plan;
        if (t.kind == 1) {
            PitchProfile prof{};
            // The best value of each measure across the track's sources is kept, and polyphony
            // starts high so that a track without sources cannot pass as melodic. key_apply uses
            // the same limits but decides clip by clip.
            double voiced = 0.0, steady = 0.0, poly = 9.0;
            for (const auto& s : t.sources) {
                const AudioKeyAnalysis an = cached_audio_key_analysis(st, *s);
                for (std::size_t i = 0; i < 12; ++i) prof[i] += an.profile.chroma[i] * an.profile.rms;
                voiced = std::max(voiced, an.voicing.voiced_fraction);
                steady = std::max(steady, an.voicing.steady_fraction);
                poly = std::min(poly, an.profile.polyphony);
            }
            melodic = voiced >= 0.3 && steady >= 0.72 && poly <= 1.7;
            if (profile_sum(prof) > 0.0) {
                prof = normalised(prof);
                const music::KeyEstimate e = music::detect_key_from_profile(prof);
                k = e.key, score = e.score;
                // The profile sums to 1, so this adds up to the percentage of sound that falls on
                // scale notes: 0.9 inside gives 90.
                for (std::size_t i = 0; i < 12; ++i)
                    if (S[i]) in_key += 100.0 * prof[i];
            }
            plan = melodic ? "melodic audio: tuned onto the scale" : "audio mix: moved to the key";
        } else {
            if (t.notes.empty()) continue;
            // Under six notes no key is guessed. The track then reports tonic 0 and mode 0 with
            // score 0, so the score tells that apart from a real C major.
            if (t.notes.size() >= 6) {
                const music::KeyEstimate e = music::detect_key_from_profile(normalised(note_profile(t.notes)));
                k = e.key, score = e.score;
            }
            double inside = 0.0, total = 0.0;
            for (const auto& n : t.notes) {
                total += n.length;
                if (S[static_cast<std::size_t>(n.key % 12)]) inside += n.length;
            }
            // Weighted by length, not by number of notes: a length of 3 inside the scale out of 4
            // gives 75. Notes with no total length count as fully in key, which avoids dividing by
            // zero.
            in_key = total > 0.0 ? 100.0 * inside / total : 100.0;
            plan = t.kind == 2 ? "drums: left alone" : std::to_string(t.notes.size()) + " notes";
        }
        out.push_back(DawValue::num(static_cast<double>(t.index)));
        out.push_back(DawValue::num(t.kind));
        out.push_back(DawValue::str(t.name));
        out.push_back(DawValue::num(k.tonic));
        out.push_back(DawValue::num(k.mode == 1 ? 1 : 0));
        out.push_back(DawValue::num(score));
        out.push_back(DawValue::num(round_half_away(in_key)));
        out.push_back(DawValue::flag(melodic));
        out.push_back(DawValue::str(plan));
    }
    return DawValue::items(std::move(out));
}

// Scans upwards and replaces the best only when strictly closer, so a tie goes to the lower note:
// 61 in C major becomes 60, not 62. Neighbouring notes of scale_set are at most two semitones
// apart, so a reach of three finds one.
int nearest_in_set(int key, const std::array<bool, 12>& S) {
    int best = key;
    int bd = 100;
    for (int p = key - 3; p <= key + 3; ++p)
        if (S[static_cast<std::size_t>(vocal::pitch_class(p))] && std::abs(p - key) < bd) bd = std::abs(p - key), best = p;
    return best;
}

std::string plural(std::size_t n, std::string_view word) {
    return std::to_string(n) + " " + std::string(word) + (n == 1 ? "" : "s");
}

// For each listed track, note clips are transposed and snapped, then audio clips are either tuned
// note by note into a new file or shifted as a whole through their pitch setting. The reply has
// one text line per track handled.
DawReply key_apply(DawState& st, const DawArgs& a) {
    const MusicKey T = key_of_args(a);
    const auto S = scale_set(T);
    std::vector<std::uint64_t> indices;
    if (has_arg(a, 2) && a[2].kind == DawValue::List)
        for (const DawValue& v : a[2].list)
            if (v.kind == DawValue::Number) indices.push_back(arg_usize({v}, 0));
    // With fewer than four arguments the tuning settings fall back to fixed values. Otherwise each
    // is clamped to its range, and a missing glide becomes 5.
    const bool few = a.size() < 4;
    const double strength = few ? 0.0 : std::clamp(arg_f64(a, 3), 0.0, 1.0);
    const double glide = few ? 5.0 : std::clamp(has_arg(a, 4) ? arg_f64(a, 4) : 5.0, 5.0, 600.0);
    const double curve_a = few ? 0.0 : std::clamp(arg_f64(a, 5), 0.0, 1.0);
    const double curve_b = few ? 0.0 : std::clamp(arg_f64(a, 6), 0.0, 1.2);
    const bool move_clips = arg_f64(a, 7) > 0.5, snap_notes = arg_f64(a, 8) > 0.5;
    // 2 tunes audio as melody, 0 lets the measurements decide for each clip, and other values
    // shift the clip's pitch.
    const std::uint64_t audio_mode = arg_usize(a, 9);
    // Unlike scale_set, minor has no raised seventh here. Both tables need seven entries in step
    // order, because the same index pairs a degree of one scale with that of the other.
    static constexpr int kMajor[] = {0, 2, 4, 5, 7, 9, 11}, kMinor[] = {0, 2, 3, 5, 7, 8, 10};
    std::vector<std::string> lines;
    for (std::uint64_t ti : indices) {
        std::string name;
        std::vector<std::pair<std::size_t, daw::AudioSourcePtr>> pairs;
        bool audio_track = false;
        {
            auto g = st.lock();
            auto& tracks = st.engine().project.tracks;
            // An index past the end or a drum track is skipped and adds no line to the reply.
            if (ti >= tracks.size() || tracks[ti].instrument_kind == "drums") continue;
            daw::Track& t = tracks[ti];
            name = t.name;
            std::size_t moved_clips = 0, moved_notes = 0, snapped = 0;
            for (daw::Clip& c : t.clips) {
                if (c.is_audio() || c.notes.empty()) continue;
                if (move_clips && c.notes.size() >= 8) {
                    std::vector<music::TheoryNote> sum;
                    for (const daw::Note& n : c.notes) sum.push_back({n.start, n.len, n.vel, n.key});
                    const music::KeyEstimate C = music::detect_key_in_span(sum, 0.0, 1e9);
                    // A clip moves only on a fairly sure estimate, and not when it is already in
                    // the target key or its relative.
                    if (C.score > 0.5 && !(C.key == T) && !relatives(C.key, T)) {
                        const int* cd = C.key.mode == 1 ? kMinor : kMajor;
                        const int* td = T.mode == 1 ? kMinor : kMajor;
                        std::size_t changed = 0;
                        for (daw::Note& n : c.notes) {
                            // Each note keeps its scale degree, while notes outside the clip's
                            // scale keep their distance from the tonic. From C major to D minor, E
                            // (64) has e = 4, the third degree, so f = 3, x = (2 + 3) - (0 + 4) =
                            // 1 and the note becomes F (65).
                            const int e = vocal::pitch_class(static_cast<long long>(n.key) - C.key.tonic);
                            int f = e;
                            for (int k = 0; k < 7; ++k)
                                if (cd[k] == e) f = td[k];
                            // The shift is then folded into -6..6 so that notes stay near their
                            // register: C to B gives 11, which becomes -1.
                            int x = (T.tonic + f) - (C.key.tonic + e);
                            while (x > 6) x -= 12;
                            while (x < -6) x += 12;
                            const int nk = std::clamp(n.key + x, 0, 127);
                            if (nk != n.key) n.key = static_cast<std::uint8_t>(nk), ++changed;
                        }
                        moved_notes += changed;
                        ++moved_clips;
                    }
                }
                // Snapping comes after the move. Done first, it would bend notes towards the
                // target scale before the clip's own key had been estimated.
                if (snap_notes)
                    for (daw::Note& n : c.notes) {
                        if (S[static_cast<std::size_t>(n.key % 12)]) continue;
                        const int nk = std::clamp(nearest_in_set(n.key, S), 0, 127);
                        if (nk != n.key) n.key = static_cast<std::uint8_t>(nk), ++snapped;
                    }
            }
            audio_track = t.is_audio;
            // A single audio clip is enough to send the track on to the audio steps, even when
            // is_audio is not set.
            for (const daw::Clip& c : t.clips)
                if (c.is_audio()) audio_track = true;
            if (!audio_track) {
                std::vector<std::string> parts;
                if (moved_clips)
                    parts.push_back(plural(moved_clips, "clip") + " moved into " + music::format_key_name(T) + " (" +
                                    std::to_string(moved_notes) + " notes)");
                if (snapped) parts.push_back(plural(snapped, "stray note") + " snapped onto the scale");
                std::string text;
                for (const auto& p : parts) text += (text.empty() ? "" : ", ") + p;
                lines.push_back(name + ": " + (text.empty() ? "already in the key" : text));
                continue;
            }
            pairs = track_long_audio_sources(t);
        }
        std::vector<std::string> parts;
        for (const auto& [ci, src] : pairs) {
            const AudioKeyAnalysis an = cached_audio_key_analysis(st, *src);
            float gain = 1.0f, pitch = 0.0f, warp = 0.0f;
            double offset = 0.0;
            {
                // The project may have changed while the lock was released for the analysis, so
                // both indices and the clip's kind are checked before its settings are read.
                auto g = st.lock();
                auto& tracks = st.engine().project.tracks;
                if (ti >= tracks.size() || ci >= tracks[ti].clips.size() || !tracks[ti].clips[ci].is_audio()) continue;
                const auto& au = *tracks[ti].clips[ci].audio;
                gain = au.gain, pitch = au.pitch, warp = au.warp, offset = au.offset_s;
            }
            const bool melodic = audio_mode == 2 ||
                                 (audio_mode == 0 && an.voicing.voiced_fraction >= 0.3 &&
                                  an.voicing.steady_fraction >= 0.72 && an.profile.polyphony <= 1.7);
            const int r = static_cast<int>(round_half_away(pitch));
            if (melodic) {
                vocal::ScaleMask mask{};
                // The tuner works on the unshifted samples, so the mask is turned by the clip's
                // pitch. With r = 2 and a C major target, class 10 is allowed because it sounds as
                // C, while 11 is not because it sounds as C sharp.
                for (int p = 0; p < 12; ++p) mask[static_cast<std::size_t>(p)] = S[static_cast<std::size_t>(vocal::pitch_class(p + r))];
                const vocal::TuneResult res = vocal::tune_audio_to_scale(src->samples(), static_cast<float>(src->rate()),
                                                                         mask, strength, glide, curve_a, curve_b);
                if (res.notes == 0) {
                    parts.push_back("no clear melody to tune");
                    continue;
                }
                const std::string folder = vocal_output_folder(st, "cache/key");
                std::error_code ec;
                std::filesystem::create_directories(folder, ec);
                // A folder or write error ends the whole command at once. Clips already changed
                // stay changed.
                if (ec) return DawReply::fail(ec.message());
                // Old endings are taken off first, so that tuning a clip again does not pile up
                // suffixes on its name.
                const std::string base =
                    trim_blanks(strip_suffixes(strip_suffixes(src->name(), " (in key)"), " (tuned)"));
                const std::string path = free_file_name(folder, base, " in key");
                auto written = write_tuned_audio(st, path, base + " (in key)", res.audio, src->rate());
                if (auto* err = std::get_if<std::string>(&written)) return DawReply::fail(*err);
                {
                    auto g = st.lock();
                    auto& tracks = st.engine().project.tracks;
                    if (ti < tracks.size() && ci < tracks[ti].clips.size()) {
                        daw::AudioClipContent content;
                        content.source = std::get<daw::AudioSourcePtr>(written);
                        // The new content starts from defaults, so the settings read earlier are
                        // copied over. The pitch in particular must stay the same, because the
                        // mask was built for it.
                        content.gain = gain, content.pitch = pitch, content.warp = warp, content.offset_s = offset;
                        tracks[ti].clips[ci].audio = std::move(content);
                        (void)daw::project_retime_audio_clips(st.engine().project);
                    }
                }
                parts.push_back(std::to_string(res.notes) + " notes tuned onto the scale (" +
                                rounded_text(res.cents_before) + " cents off on average, now " +
                                rounded_text(res.cents_after) + ")");
                continue;
            }
            PitchProfile chroma{};
            for (std::size_t i = 0; i < 12; ++i) chroma[i] = an.profile.chroma[i];
            if (!(profile_sum(chroma) > 0.0)) {
                parts.push_back("silent");
                continue;
            }
            const music::KeyEstimate e = music::detect_key_from_profile(normalised(chroma));
            // Below this score the guess is too weak to justify moving the clip, so it is left
            // alone.
            if (e.score < 0.35) {
                parts.push_back("no clear key");
                continue;
            }
            // The key as heard: a file in D (2) with a pitch of +2 counts as E (4).
            const MusicKey H{e.key.mode, static_cast<std::uint8_t>(vocal::pitch_class(e.key.tonic + r))};
            if (H == T || relatives(H, T)) {
                parts.push_back("already in " + music::format_key_name(H));
                continue;
            }
            // When the modes differ, the clip is compared through its relative key. G major
            // against A minor: F = (7 + 9) % 12 = 4, E minor, and s = 9 - 4 = 5. Five semitones up
            // turns G major into C major, the relative of A minor.
            const int F = H.mode == T.mode ? H.tonic : vocal::pitch_class(H.tonic + (H.mode == 0 ? 9 : 3));
            int s = vocal::pitch_class(T.tonic - F);
            // Takes the shorter way, giving -6..5, so a tritone goes down. Zero cannot occur,
            // because equal and relative keys were dealt with above.
            if (s >= 6) s -= 12;
            // Tuning errors up to 12 cents are left as they are; larger ones are taken out with
            // the move. With pitch 2, s = -3 and 30 cents, the new pitch is 2 - 3 - 0.3 = -1.3.
            const double fine = std::fabs(an.profile.tuning_cents) > 12.0 ? an.profile.tuning_cents / 100.0 : 0.0;
            {
                auto g = st.lock();
                auto& tracks = st.engine().project.tracks;
                if (ti < tracks.size() && ci < tracks[ti].clips.size() && tracks[ti].clips[ci].is_audio()) {
                    tracks[ti].clips[ci].audio->pitch = static_cast<float>(pitch + s - fine);
                    (void)daw::project_retime_audio_clips(st.engine().project);
                }
            }
            parts.push_back(music::format_key_name(H) + " -> " + music::format_key_name(T) + ": moved " +
                            plural(static_cast<std::size_t>(std::abs(s)), "semitone") + (s >= 0 ? " up" : " down"));
        }
        std::string text;
        for (const auto& p : parts) text += (text.empty() ? "" : "; ") + p;
        lines.push_back(name + ": " + (text.empty() ? "nothing to do" : text));
    }
    st.edited();
    return daw_text_list(lines);
}

}  // namespace

// The span points at a constant with static lifetime, so callers may keep it.
std::span<const std::string_view> key_command_names() { return kDawKeyFamilyNames; }

DawReply key_builtins(DawState& st, std::string_view name, const DawArgs& args) {
    if (name == "daw_key_get") return key_get(st, args);
    if (name == "daw_key_set") return key_set(st, args);
    if (name == "daw_key_detect") return key_detect(st, args);
    if (name == "daw_key_tracks") return key_tracks(st, args);
    if (name == "daw_key_apply") return key_apply(st, args);
    return daw_unknown(name);
}

}  // namespace tovu::runtime
