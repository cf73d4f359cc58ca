/*
 * Turns a genre word into a wetness amount and a dub flag, hands both to fx_amount_preset, and
 * writes the returned levels as parameter edits for one instrument. A separate path runs during
 * playback: fx_links_update visits the effects, and where the beat has left a link's span it
 * gathers the sounding keys through followed_keys_at and stores them with the beat of the next
 * change. The remaining functions work on their arguments alone, and apart from constant tables
 * nothing is shared.
 */
#include "daw/fxctx/fx_context.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <limits>

#include "daw/fxctx/fx_amount.h"

namespace tovu::daw {
namespace {

struct GenreRow {
    std::string_view name;
    std::string_view spellings[7];
};

// Spellings are compared whole, so "deep house" never falls into the house row. They must be lower
// case, since the input is lowered first, and a canonical name is found only because it is among
// its own spellings.
constexpr GenreRow kGenres[] = {
    {"drum and bass", {"dnb", "d&b", "jungle", "neurofunk", "drum & bass", "drum n bass", "drum and bass"}},
    {"house", {"edm", "house"}},
    {"hip hop", {"rap", "hiphop", "hip hop", "hip-hop", "boom bap"}},
    {"pop", {"pop"}},
    {"dub", {"dub", "reggae"}},
    {"chiptune", {"8bit", "8-bit", "chiptune"}},
    {"trap", {"trap", "drill"}},
    {"rock", {"rock", "punk", "metal"}},
    {"disco", {"funk", "disco"}},
    {"jazz", {"jazz"}},
    {"folk", {"folk", "country"}},
    {"lofi", {"lofi", "lo-fi", "chill", "chillhop"}},
    {"garage", {"2step", "2-step", "garage", "uk garage"}},
    {"cinematic", {"score", "cinematic", "soundtrack"}},
    {"ambient", {"drone", "ambient", "new age"}},
    {"breakbeat", {"breaks", "big beat", "breakbeat", "breakbeats"}},
    {"techno", {"techno"}},
    {"dubstep", {"riddim", "dubstep", "brostep"}},
    {"hardstyle", {"gabber", "hardcore", "hardstyle"}},
    {"trance", {"trance", "psytrance"}},
    {"hyperpop", {"hyperpop"}},
    {"afrobeat", {"afrobeat", "afrobeats"}},
    {"reggaeton", {"reggaeton"}},
    {"synthwave", {"synthwave", "retrowave", "vaporwave"}},
    {"orchestral", {"classical", "orchestral"}},
    {"deep house", {"deep house"}},
    {"witch house", {"witch house"}},
};

struct AmountRow {
    std::string_view name;
    float amount;
};

constexpr AmountRow kAmounts[] = {
    {"ambient", 1.0f},    {"cinematic", 0.85f}, {"orchestral", 0.75f}, {"lofi", 0.7f},     {"witch house", 0.65f},
    {"dub", 0.6f},        {"synthwave", 0.6f},  {"trance", 0.55f},     {"pop", 0.45f},     {"house", 0.45f},
    {"jazz", 0.4f},       {"folk", 0.4f},       {"disco", 0.35f},      {"rock", 0.3f},     {"hyperpop", 0.3f},
    {"afrobeat", 0.3f},   {"reggaeton", 0.3f},  {"trap", 0.25f},       {"garage", 0.25f},  {"hip hop", 0.25f},
    {"techno", 0.2f},     {"dubstep", 0.2f},    {"hardstyle", 0.2f},   {"drum and bass", 0.18f},
    {"chiptune", 0.15f},  {"breakbeat", 0.1f},
};

bool is_space(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v'; }

// Only ASCII letters change; other bytes and inner spaces stay as they are.
std::string lower_trimmed(std::string_view s) {
    while (!s.empty() && is_space(s.front())) s.remove_prefix(1);
    while (!s.empty() && is_space(s.back())) s.remove_suffix(1);
    std::string out(s);
    for (char& c : out)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return out;
}

// NaN passes through std::clamp unchanged; apply_param_edits later treats it as no change.
float fx_context_clamp_unit(float v) { return std::clamp(v, 0.0f, 1.0f); }

// Keys 0..63 and 64..127.
struct KeySet {
    // One bit for a key, so a key played twice counts once; add drops keys of 128 and above.
    std::uint64_t lo = 0, hi = 0;
    void add(std::uint8_t k) {
        if (k < 64) lo |= std::uint64_t{1} << k;
        else if (k < 128) hi |= std::uint64_t{1} << (k - 64);
    }
    int count() const { return std::popcount(lo) + std::popcount(hi); }
    bool empty() const { return lo == 0 && hi == 0; }
    void merge(const KeySet& o) {
        lo |= o.lo;
        hi |= o.hi;
    }
    int lowest() const { return lo ? std::countr_zero(lo) : (hi ? 64 + std::countr_zero(hi) : -1); }
};

void take_min(double& v, double candidate) {
    if (candidate < v) v = candidate;  // NaN never replaces
}

// The keys sounding on one track at `b`; `next` falls to the next change.
KeySet track_keys_at(const Track& t, double b, double& next) {
    // Besides collecting keys, the loop lowers next to the nearest clip start, pass end, note
    // start or note end after b, so the caller knows how long the answer holds.
    KeySet keys;
    for (const Clip& c : t.clips) {
        const double end = c.start + c.len;
        if (end <= b) continue;
        if (c.start > b) {
            take_min(next, c.start);
            continue;
        }
        if (c.is_audio()) continue;
        double pass_start = c.start, pass_len = c.len;
        // Maps b into the loop pass it falls in, with the last pass cut at the clip's end. With
        // start 8, length 10, loop 4 and b 17, the third pass starts at 16 and has 2 beats. Loops
        // under a quarter beat count as none, which also keeps zero out of the division.
        if (c.loop_len >= 0.25 && c.loop_len < c.len) {
            pass_start = c.start + std::floor((b - c.start) / c.loop_len) * c.loop_len;
            pass_len = std::min(c.loop_len, end - pass_start);
        }
        take_min(next, pass_start + pass_len);
        const double p = b - pass_start;
        for (const Note& n : c.notes) {
            if (n.start >= pass_len) continue;
            const double note_end = std::min(n.start + n.len, pass_len);
            // The tolerance absorbs rounding at a shared boundary: a beat a hair early already
            // finds the old note off and the new one on.
            if (n.start <= p + 1e-9 && note_end > p + 1e-9) {
                keys.add(n.key);
                take_min(next, pass_start + note_end);
            } else if (n.start > p) {
                take_min(next, pass_start + n.start);
            }
        }
    }
    return keys;
}

}  // namespace

std::string canonical_genre(std::string_view genre) {
    const std::string g = lower_trimmed(genre);
    for (const GenreRow& row : kGenres)
        for (std::string_view s : row.spellings)
            if (!s.empty() && s == g) return std::string(row.name);
    return {};
}

float genre_reverb_amount(std::string_view genre) {
    const std::string c = canonical_genre(genre);
    for (const AmountRow& row : kAmounts)
        if (row.name == c) return row.amount;
    return 0.5f;
}

// The flag follows the canonical name, so "reggae" sets it while "riddim", a dubstep spelling,
// does not.
GenreProfile genre_profile(std::string_view genre) {
    GenreProfile p;
    p.name = canonical_genre(genre);
    if (p.name.empty()) p.name = "unknown";
    p.amount = genre_reverb_amount(genre);
    p.dub = p.name == "dub";
    return p;
}

// The space edits are AtMost, so a sound already drier than the genre wants stays as it is. A kind
// not named below gets an empty list.
std::vector<ParamEdit> fx_moves_for_track(float space_amount, bool dub, std::uint8_t style,
                                          std::string_view kind, bool keep_motion) {
    const FxAmountPreset a = fx_amount_preset({space_amount, dub}, style);
    std::vector<ParamEdit> out;
    auto add = [&](std::string_view name, float value, std::uint8_t mode) {
        out.push_back({std::string(name), value, mode});
    };
    const bool short_release = a.amp_release < 1.0f;
    const float release = std::max(a.amp_release, 0.0f);
    if (kind == "chip") {
        add("echo", fx_context_clamp_unit(a.delay_mix), ParamEdit::AtMost);
        add("echo fb", fx_context_clamp_unit(a.delay_feedback), ParamEdit::AtMost);
        if (short_release) add("amp r", release, ParamEdit::AtMost);
    } else if (kind == "cinema") {
        // As a cap this never goes under 0.2: a mix of 0.1 gives 0.15 and is raised, 0.4 gives
        // 0.6, and 0.8 gives 1.2, held to 1.
        add("space", std::clamp(a.reverb_mix * 1.5f, 0.2f, 1.0f), ParamEdit::AtMost);
    } else if (kind == "razuv") {
        add("rv mix", fx_context_clamp_unit(a.reverb_mix), ParamEdit::AtMost);
        add("rv size", fx_context_clamp_unit(a.reverb_size), ParamEdit::AtMost);
        add("dl mix", fx_context_clamp_unit(a.delay_mix), ParamEdit::AtMost);
        add("dl fb", fx_context_clamp_unit(a.delay_feedback), ParamEdit::AtMost);
        add("ch mix", fx_context_clamp_unit(a.mod_mix), ParamEdit::AtMost);
        add("ph mix", fx_context_clamp_unit(a.mod_mix), ParamEdit::AtMost);
        if (style != 6) add("drift", 0.2f, ParamEdit::AtMost);
        if (short_release) add("amp r", release, ParamEdit::AtMost);
        // AtLeast softens a hard onset but never shortens a slow one; a zero attack needs no edit.
        if (a.amp_attack > 0.0f) add("amp a", a.amp_attack, ParamEdit::AtLeast);
    } else if (kind == "growl") {
        add("verb", fx_context_clamp_unit(a.reverb_mix), ParamEdit::AtMost);
        add("dely", fx_context_clamp_unit(a.delay_mix), ParamEdit::AtMost);
        if (short_release) add("amp r", release, ParamEdit::AtMost);
    }
    // Set overrides the current value in either direction, unlike the caps above.
    if (!keep_motion) {
        if (kind == "chip") {
            add("vib", 0.0f, ParamEdit::Set);
            add("sweep", 0.5f, ParamEdit::Set);
        } else if (kind == "razuv" || kind == "growl") {
            add("whl", 0.0f, ParamEdit::Set);
        }
    }
    return out;
}

std::size_t apply_param_edits(Instrument& inst, std::span<const ParamEdit> edits) {
    std::vector<std::pair<std::string, float>> snapshot;
    for (const ParamView& v : inst.params()) snapshot.emplace_back(std::string(v.name), v.value);
    std::size_t changed = 0;
    for (const ParamEdit& e : edits) {
        auto it = std::find_if(snapshot.begin(), snapshot.end(), [&](const auto& p) { return p.first == e.name; });
        if (it == snapshot.end()) continue;
        const float current = it->second;
        float target = current;
        // NaN or an unknown mode leaves target at the current value, so nothing is set.
        if (!std::isnan(e.value)) {
            if (e.mode == ParamEdit::Set) target = e.value;
            else if (e.mode == ParamEdit::AtMost) target = std::min(current, e.value);
            else if (e.mode == ParamEdit::AtLeast) target = std::max(current, e.value);
        }
        if (std::fabs(target - current) > 1e-6f) {
            inst.set_param(e.name, target);
            ++changed;
        }
    }
    return changed;
}

FollowedKeys followed_keys_at(std::span<const Track> tracks, std::size_t own, int kind, int track_no, double beat,
                              std::uint8_t (&keys)[kMaxFollowedKeys]) {
    // An answer holds for four beats at most, so a link over silence is still looked at again.
    double next = beat + 4.0;
    KeySet result;
    if (kind == 0) {
        if (own < tracks.size()) result = track_keys_at(tracks[own], beat, next);
    } else if (kind == 2) {
        if (track_no >= 0 && static_cast<std::size_t>(track_no) < tracks.size())
            result = track_keys_at(tracks[static_cast<std::size_t>(track_no)], beat, next);
    } else if (kind == 1) {
        // Tracks holding two or more distinct keys set the harmony, and the lowest key of all the
        // tracks joins as its bass. A pad on 60, 64, 67, a bass on 36 and a lead on 72 give 36,
        // 60, 64, 67. With no chord anywhere, the single keys are pooled.
        KeySet chords, all;
        bool any_chord = false;
        for (std::size_t i = 0; i < tracks.size(); ++i) {
            const Track& t = tracks[i];
            if (i == own || !t.instrument || t.instrument_kind == "drums") continue;
            const KeySet k = track_keys_at(t, beat, next);
            all.merge(k);
            if (k.count() >= 2) {
                chords.merge(k);
                any_chord = true;
            }
        }
        if (any_chord) {
            result = chords;
            result.add(static_cast<std::uint8_t>(all.lowest()));
        } else {
            result = all;
        }
        // With the others silent the own track stands in; next still carries their coming changes,
        // so the link returns to them on time.
        if (result.empty() && own < tracks.size()) result = track_keys_at(tracks[own], beat, next);
    }
    std::size_t n = 0;
    // Counting up gives ascending order, and when more than 32 keys sound the highest are left
    // out.
    for (int k = 0; k < 128 && n < kMaxFollowedKeys; ++k) {
        const bool on = k < 64 ? (result.lo >> k) & 1u : (result.hi >> (k - 64)) & 1u;
        if (on) keys[n++] = static_cast<std::uint8_t>(k);
    }
    return {n, std::max(next, beat + 1e-6)};
}

void fx_links_update_owner(std::span<Track> tracks, std::size_t owner, double beat) {
    if (owner >= tracks.size()) return;
    for (FxSlot& s : tracks[owner].effects) {
        if (!s.effect) continue;
        const auto link = s.effect->link();
        if (!link || link->kind < 0) continue;
        // The span is half open; a jump back before its start refreshes the link just as running
        // past its end does.
        if (beat >= link->span_start && beat < link->span_end) continue;
        std::uint8_t keys[kMaxFollowedKeys];
        const FollowedKeys got = followed_keys_at(tracks, owner, link->kind, link->track, beat, keys);
        s.effect->set_link(std::span<const std::uint8_t>(keys, got.count), beat, got.next_beat);
    }
}

void fx_links_update(std::span<Track> tracks, double beat, bool playing) {
    // A NaN beat would fail the span comparisons and refresh every link. Direct callers of
    // fx_links_update_owner have to check for it themselves.
    if (!playing || tracks.empty() || !std::isfinite(beat)) return;
    for (std::size_t owner = 0; owner < tracks.size(); ++owner) fx_links_update_owner(tracks, owner, beat);
}

std::optional<std::string> apply_width_plan(Track& track, std::span<const std::pair<double, double>> spans,
                                            float sample_rate) {
    if (spans.empty()) return std::nullopt;
    std::size_t slot_index = track.effects.size();
    for (std::size_t i = 0; i < track.effects.size(); ++i)
        if (track.effects[i].name == "Imager") {
            slot_index = i;
            break;
        }
    // A new Imager gets "mono below" at 0, while one already on the track keeps its setting. When
    // none was found, slot_index equals the old size, which is the place push_back gives the new
    // slot.
    if (slot_index == track.effects.size()) {
        auto made = fx_slot_new("Imager", sample_rate);
        if (!made) return std::nullopt;
        for (std::size_t i = 0; i < made->params.size(); ++i)
            if (made->params[i].name == "mono below") fx_slot_set_param(*made, i, 0.0f);
        track.effects.push_back(std::move(*made));
    }
    const FxSlot& slot = track.effects[slot_index];
    std::size_t param = slot.params.size();
    for (std::size_t i = 0; i < slot.params.size(); ++i)
        if (slot.params[i].name == "width") {
            param = i;
            break;
        }
    if (param == slot.params.size()) return std::nullopt;

    // A single span from 16 to 32 gives 0.5 at 16, 0 at 31.98, 0.75 at 32 and 0.5 at 36. Spans
    // must ascend and last longer than 0.01 beat for the points to rise in time.
    std::vector<AutoPoint> points;
    for (std::size_t k = 0; k < spans.size(); ++k) {
        const double s = spans[k].first, e = spans[k].second;
        // The return to normal has to end before the next build-up: spans 0..8 and 10..16 put it
        // at 9.99 instead of 12.
        const double limit =
            k + 1 < spans.size() ? spans[k + 1].first - 0.01 : std::numeric_limits<double>::infinity();
        if (!points.empty() && points.back().beat >= s) continue;
        points.push_back({s, 0.5f});
        points.push_back({std::max(s + 0.01, e - 0.02), 0.0f});
        points.push_back({e, 0.75f});
        const double back = std::min(e + 4.0, limit);
        if (back > e + 0.05) points.push_back({back, 0.5f});
    }
    // Lanes are addressed by position: the third effect's fourth parameter is "fx2.3". Removing
    // that lane first lets a repeated run replace its earlier automation.
    std::string lane = "fx" + std::to_string(slot_index) + "." + std::to_string(param);
    auto_lanes_remove(track.auto_lanes, lane);
    track.auto_lanes.push_back(AutoLane{lane, std::move(points)});
    return lane;
}

bool is_riser_name(std::string_view name) {
    const std::string n = lower_trimmed(name);
    for (std::string_view w : {"riser", "sweep", "uplift", "whoosh", "rise fx"})
        if (n.find(w) != std::string::npos) return true;
    return false;
}

bool is_creative_effect(std::string_view name) {
    for (std::string_view w : {"Chorus", "Flanger", "Vocoder", "Digitize", "Dozarizad", "Tape Stop", "Tovu Warp",
                               "Freq Shifter", "Shimmer Verb", "Granular Cloud"})
        if (name == w) return true;
    return false;
}

// x serves directly as the curve parameter. With c1 at 1/3 and c2 at 2/3 the result is a straight
// line; with both at 1.5, x of 0.5 gives 1.25, held to 1.05.
double bezier_ease(double x, double c1, double c2) {
    const double t = std::clamp(x, 0.0, 1.0), u = 1.0 - t;
    return std::clamp(t * t * t + 3.0 * u * t * t * c2 + 3.0 * u * u * t * c1, -0.05, 1.05);
}

std::vector<float> rms_envelope(std::span<const float> samples, float seconds, double sample_rate) {
    const double h = static_cast<double>(seconds) * sample_rate;
    // A double outside the range of size_t must not be cast, hence the upper limit; NaN, zero and
    // negative lengths end as a hop of 1.
    std::size_t hop = !(h > 0.0) ? 0 : (h >= 1.8e19 ? std::numeric_limits<std::size_t>::max() : static_cast<std::size_t>(h));
    hop = std::max<std::size_t>(hop, 1);
    const std::size_t n = samples.size();
    std::vector<float> out;
    out.reserve(n / hop + 1);
    for (std::size_t i = 0; i <= n / hop; ++i) {
        const std::size_t centre = i * hop;
        const std::size_t from = centre > hop / 2 ? centre - hop / 2 : 0;
        // With a hop longer than the input, doubling it could overflow; the one window then covers
        // all samples.
        const std::size_t span = hop > n ? n : 2 * hop;
        const std::size_t to = std::min(n, from + span);
        // Reached for empty input, which yields a single 0, and at the last step of a hop of 1; it
        // avoids dividing by zero.
        if (from >= to) {
            out.push_back(0.0f);
            continue;
        }
        double sum = 0.0;
        for (std::size_t k = from; k < to; ++k) sum += static_cast<double>(samples[k]) * samples[k];
        out.push_back(static_cast<float>(std::sqrt(sum / static_cast<double>(to - from))));
    }
    return out;
}

}  // namespace tovu::daw
