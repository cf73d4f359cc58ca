/*
 * Synthesises one singing voice by shaping a pulse train and noise with a chain of resonators.
 * voice_note_on_syllable turns a lyric into a list of timed segments, and voice_render_engine
 * walks that list, gliding formants, voicing and noise towards the current segment.
 * voice_release_key returns to an older held key or, for the last one, swaps in the saved closing
 * consonants and lets the envelope fall. VoiceEngine carries the state between calls, so a block
 * can be rendered in pieces. The output is added to the block and not written over it.
 */
#include "daw/inst/voice_engine.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace tovu::daw {
namespace {

// The position is the parameter index and must match kVoiceEngineDefaults and the kVp constants.
// set_param looks names up by exact text, so a changed spelling would stop matching.
constexpr std::array<std::string_view, kVoiceParamCount> kVoiceEngineNames = {
    "vowel", "gender", "bright", "breath", "whisp",    "vib rate", "vib depth", "vib delay",
    "attack", "release", "glide", "cons",  "gain",     "pan",      "voices",    "choir",
    "open",  "fry",    "drift",  "scoop",  "ring",     "trem",     "nasal",     "arp",
    "arp mode", "arp rate", "arp gate", "arp oct", "tune", "expr",
};

constexpr VoiceParams kVoiceEngineDefaults = {
    0.0f, 0.5f, 0.55f, 0.12f, 0.0f, 0.5f, 0.3f, 0.4f, 0.15f, 0.25f, 0.15f, 0.5f, 0.7f, 0.5f, 0.0f,
    0.0f, 0.5f, 0.0f,  0.3f,  0.0f, 0.0f, 0.0f, 0.0f, 0.0f,  0.0f,  0.6f,  0.6f, 0.0f, 0.5f, 1.0f,
};

constexpr float kVoiceEnginePi = std::numbers::pi_v<float>;

struct VoiceEngineCoeffs {
    float a = 1.0f, b = 0.0f, c = 0.0f;  // y = a x + b y1 - c y2
};

// Two-pole resonator. Choosing a = 1 - b + c makes the gain 1 at zero frequency, so resonators can
// be chained without shifting the level of the lows.
VoiceEngineCoeffs resonator(float freq, float radius, float sr) {
    VoiceEngineCoeffs k;
    k.c = radius * radius;
    k.b = 2.0f * radius * std::cos(2.0f * kVoiceEnginePi * freq / sr);
    k.a = 1.0f - k.b + k.c;
    return k;
}

// Converts a bandwidth in Hz to a pole radius, below 1 for a positive bandwidth, which keeps the
// filter stable. 70 Hz at 48000 Hz gives about 0.9954.
float radius_of(float bandwidth, float sr) { return std::exp(-kVoiceEnginePi * bandwidth / sr); }

// Runs a resonator whose centre may move every frame.
inline float run_tracking(VoiceResonator& r, float centre, float bandwidth, float sr, float x) {
    // The cosine and exponential are worked out again only when the centre or bandwidth has moved.
    // The history y1 and y2 is kept, so a moving formant does not restart the filter.
    if (centre != r.centre || bandwidth != r.bandwidth) {
        const VoiceEngineCoeffs k = resonator(centre, radius_of(bandwidth, sr), sr);
        r.centre = centre, r.bandwidth = bandwidth;
        r.a = k.a, r.b = k.b, r.c = k.c;
    }
    const float y = r.a * x + r.b * r.y1 - r.c * r.y2;
    r.y2 = r.y1;
    r.y1 = y;
    return y;
}

// Uses coefficients worked out once per call; here r supplies just the history.
inline float voice_engine_run(VoiceResonator& r, const VoiceEngineCoeffs& k, float x) {
    const float y = k.a * x + k.b * r.y1 - k.c * r.y2;
    r.y2 = r.y1;
    r.y1 = y;
    return y;
}

// The glottal flow over one period: a raised-cosine opening, a quarter-cosine
// closing, closed for the rest.
inline float voice_engine_pulse(float p, float open_quotient) {
    if (p >= open_quotient) return 0.0f;
    const float x = p / open_quotient;
    // Both branches equal 1 at x = 0.7, so the flow has no jump at its peak. With an open quotient
    // of 0.62 it peaks at phase 0.434 and is shut from 0.62 on.
    if (x < 0.7f) return 0.5f * (1.0f - std::cos(kVoiceEnginePi * x / 0.7f));
    return std::cos(0.5f * kVoiceEnginePi * (x - 0.7f) / 0.3f);
}

// Moves a fixed fraction k of the remaining distance, so it eases in and does not overshoot while
// k is between 0 and 1.
inline float advance(float& value, float target, float k) {
    value += (target - value) * k;
    return value;
}

void remove_key(std::vector<std::uint8_t>& held, std::uint8_t key) {
    held.erase(std::remove(held.begin(), held.end(), key), held.end());
}

std::uint32_t samples_of(double v) {
    // NaN and negative values become 0 and large ones saturate, since casting an out-of-range
    // double to an integer is undefined.
    if (!(v > 0.0)) return 0;
    return v >= 4294967295.0 ? 4294967295u : static_cast<std::uint32_t>(v);
}

float voice_engine_clamp_unit(float v, float lo) {
    if (!std::isfinite(v)) return 0.0f;
    return std::clamp(v, lo, 1.0f);
}

}  // namespace

std::span<const std::string_view> voice_param_names() { return kVoiceEngineNames; }
const VoiceParams& voice_param_defaults() { return kVoiceEngineDefaults; }

VoiceEngine::VoiceEngine(float sr) : params(kVoiceEngineDefaults), sample_rate(sr) {}

// Xorshift noise from -1 up to 1. The state must never be 0, as it would stay there. Each call
// moves the shared sequence on, so adding or dropping a call changes the noise that follows.
float VoiceEngine::noise() {
    random ^= random << 13;
    random ^= random >> 17;
    random ^= random << 5;
    return static_cast<float>(2.0 * (static_cast<double>(random) / 4294967296.0) - 1.0);
}

// Loads the first segment's timing and burst. voice_render_engine repeats the same loading when it
// moves to a later segment, so a new field belongs in both places. A burst clock restarts for kind
// 1 alone.
void VoiceEngine::start_segments() {
    segment = 0;
    if (segments.empty()) return;
    const VoiceSegment& s = segments.front();
    segment_left = s.length;
    segment_kind = s.kind;
    burst_centre = s.burst_centre;
    burst_bandwidth = s.burst_bandwidth;
    burst_level = s.burst_level;
    if (s.kind == 1) burst_clock = 0.0f;
    // Turns the transition time into a per-sample fraction; the 1 ms floor avoids a division by
    // zero.
    segment_k = 1.0f - std::exp(-1.0f / (sample_rate * std::max(s.transition, 0.001f)));
}

// Makes the key the engine's current one and replaces its segments. An engine that is already
// active keeps its envelope and glides to the new pitch, which gives legato.
void voice_note_on_syllable(VoiceEngine& e, std::uint8_t key, float velocity, float pan,
                            std::string_view lyric, float length) {
    // Removing the key first keeps it in the list at most once, with the newest last.
    remove_key(e.held, key);
    e.held.push_back(key);
    e.target_pitch = key;
    e.velocity = voice_engine_clamp_unit(velocity, 0.0f);
    e.pan = std::isfinite(pan) ? std::clamp(pan, -1.0f, 1.0f) : 0.0f;

    const bool tilde = !lyric.empty() && lyric.front() == '~';
    const bool continues = tilde && e.sounding();

    // Folds the bend into the pitch before clearing it, so the sound does not jump: pitch 60 bent
    // by 2 goes on from 62 and glides to the new key.
    if (e.bend.current != 0.0f) e.pitch += e.bend.current;
    e.bend = {};
    e.pressure = {};
    e.timbre = {0.5f, 0.5f, 0.0f};
    e.just_started = true;

    // Only a fresh start jumps to the key. The scoop is in cents, so at full setting the note
    // begins three semitones low and rises.
    if (!continues && !e.active) {
        e.pitch = key;
        e.clock = 0.0f;
        e.scoop = -300.0f * e.params[kVpScoop];
    }

    while (!lyric.empty() && lyric.front() == '~') lyric.remove_prefix(1);
    const float sr = e.sample_rate;
    const bool known = length > 1.0f;
    const std::uint32_t total = known ? samples_of(length) : samples_of(600.0 * sr);
    // A coda left from the previous note would otherwise be sung when this one is released.
    e.coda.clear();

    std::vector<std::string_view> syllables;
    for (std::size_t start = 0; start <= lyric.size();) {
        const std::size_t dash = lyric.find('-', start);
        const std::size_t end = dash == std::string_view::npos ? lyric.size() : dash;
        // Empty pieces are dropped, so "la--la" and "-la-la" both give two syllables.
        if (end > start) syllables.push_back(lyric.substr(start, end - start));
        if (dash == std::string_view::npos) break;
        start = dash + 1;
    }

    const float consonant = voice_consonant_factor(e.params[kVpCons]);
    std::vector<VoiceSegment> list;
    if (syllables.empty()) {
        VoiceSegment s;
        s.length = total;
        s.voicing = 1.0f;
        s.transition = 0.018f;
        // A bare "~" keeps the formants where they are and so holds the vowel being sung; an empty
        // lyric uses the vowel parameter.
        if (tilde) {
            s.f1 = e.f1, s.f2 = e.f2, s.f3 = e.f3;
        } else {
            const VoiceFormants v = voice_plain_vowels()[voice_vowel_index(e.params[kVpVowel])];
            s.f1 = v.f1, s.f2 = v.f2, s.f3 = v.f3;
        }
        list.push_back(s);
    } else if (!known) {
        // Sing the first syllable's vowel until the note ends; its coda
        // waits for the release.
        std::size_t coda_count = 0;
        list = voice_build_segments(voice_split_syllable(syllables.front()), samples_of(0.5 * sr),
                                    sr, consonant, tilde, &coda_count);
        // The trailing coda segments are copied out before the list is cut, and voice_release_key
        // plays them later. The last segment left is then stretched to hold the vowel.
        e.coda.assign(list.end() - static_cast<std::ptrdiff_t>(coda_count), list.end());
        list.resize(list.size() - coda_count);
        if (!list.empty()) list.back().length = total;
    } else {
        // Splits a known length evenly: 48000 samples and three syllables give 16000 each. The
        // floor of 1 covers notes with more syllables than samples.
        const std::uint32_t each =
            std::max<std::uint32_t>(1, total / static_cast<std::uint32_t>(syllables.size()));
        for (std::size_t i = 0; i < syllables.size(); ++i) {
            // Only the first syllable can carry on from the note before.
            auto part = voice_build_segments(voice_split_syllable(syllables[i]), each, sr,
                                             consonant, i == 0 && tilde);
            list.insert(list.end(), part.begin(), part.end());
        }
    }
    e.segments = std::move(list);
    // Must follow the move, as it reads the front of the new list.
    e.start_segments();
    e.active = true;
}

void voice_release_key(VoiceEngine& e, std::uint8_t key) {
    remove_key(e.held, key);
    // Another key is still down, so the voice glides back to the most recent one without a new
    // attack or a coda. just_started lets expression for that key apply at once.
    if (!e.held.empty()) {
        e.target_pitch = e.held.back();
        if (e.bend.current != 0.0f) e.pitch += e.bend.current;
        e.bend = {};
        e.just_started = true;
        return;
    }
    if (!e.coda.empty()) {
        e.segments = std::move(e.coda);
        // A moved-from vector has no guaranteed content; clearing it keeps a second release from
        // singing the coda again.
        e.coda.clear();
        e.start_segments();
    }
    // The envelope falls from here while the coda plays, so a long coda fades with the release.
    e.active = false;
}

void voice_render_engine(VoiceEngine& e, std::span<float> block) {
    const std::size_t frames = block.size() / 2;
    if (frames == 0) return;
    const VoiceParams& p = e.params;
    const float sr = e.sample_rate;
    // Keeps resonator centres below half the sample rate, beyond which they would fold back to
    // wrong frequencies.
    const float nyquist_guard = 0.45f * sr;
    const auto band = [&](float f) { return std::clamp(f, 40.0f, nyquist_guard); };

    // Per-key expression glides to its targets over this call.
    for (VoiceRamp* r : {&e.bend, &e.pressure, &e.timbre})
        r->step = r->target != r->current ? (r->target - r->current) / float(frames) : 0.0f;
    // Expression arriving from now on glides; before this the setters jump straight to the value.
    e.just_started = false;
    // With expression at rest the loop skips the ramps and the costly per-sample lowpass update.
    const bool expressive = e.bend.current != 0.0f || e.bend.target != 0.0f ||
                            e.pressure.current != 0.0f || e.pressure.target != 0.0f ||
                            e.timbre.current != 0.5f || e.timbre.target != 0.5f;

    // Scales the formants from 0.82 to 1.32, with 1.07 at the middle. The upper ones use the
    // square root and so shift less.
    const float d = 0.5f * p[kVpGender] + 0.82f;
    const float root_d = std::sqrt(d);
    const auto lowpass_k = [&](float bright) {
        return 1.0f - std::exp(-2.0f * kVoiceEnginePi * (1200.0f + 7000.0f * bright) / sr);
    };
    float k_lp = lowpass_k(p[kVpBright]);
    // Squaring gives finer control over short times: an attack of 0.15 lasts 13 ms and a release
    // of 0.25 lasts 70 ms, for a full linear sweep.
    const float attack_time = 0.4f * p[kVpAttack] * p[kVpAttack] + 0.004f;
    const float release_time = 0.8f * p[kVpRelease] * p[kVpRelease] + 0.02f;
    const float attack_step = 1.0f / (sr * attack_time);
    const float release_step = 1.0f / (sr * release_time);
    const float k_glide =
        1.0f - std::exp(-1.0f / (sr * (0.3f * p[kVpGlide] * p[kVpGlide] + 0.002f)));
    const float omega = 2.0f * kVoiceEnginePi * (4.0f * p[kVpVibRate] + 3.5f);
    const float vib_depth = 70.0f * p[kVpVibDepth];
    const float vib_delay = 1.2f * p[kVpVibDelay];
    const float out_factor = 2.0f * p[kVpGain] * e.gain;
    // Ranges from 0.35 to 0.89, so it never reaches 0 and a closed part remains in each period.
    const float open_quotient = 0.54f * p[kVpOpen] + 0.35f;

    const VoiceEngineCoeffs c4 = resonator(band(3300.0f * root_d), radius_of(220.0f, sr), sr);
    const VoiceEngineCoeffs c5 = resonator(band(3750.0f * root_d), radius_of(300.0f, sr), sr);
    const VoiceEngineCoeffs c_ring = resonator(band(2850.0f * root_d), radius_of(380.0f, sr), sr);
    const VoiceEngineCoeffs c_nasal = resonator(std::min(nyquist_guard, 260.0f), radius_of(90.0f, sr), sr);

    const float tune_target = (p[kVpTune] - 0.5f) * 400.0f;
    // Equal-power panning: the centre gives 1 on both sides, hard left about 1.41 and 0.
    const float pan_angle = (e.pan + 1.0f) * kVoiceEnginePi / 4.0f;
    const float left_gain = std::numbers::sqrt2_v<float> * std::cos(pan_angle);
    const float right_gain = std::numbers::sqrt2_v<float> * std::sin(pan_angle);

    const float k_smooth = 1.0f - std::exp(-1.0f / (0.003f * sr));
    const float k_slow = 1.0f - std::exp(-1.0f / (0.012f * sr));
    const float scoop_decay = std::exp(-1.0f / (0.09f * sr));
    const float dt = 1.0f / sr;
    const float tracker_k = 2.0f * kVoiceEnginePi * 25.0f / sr;
    const float ring_amount = 1.2f * p[kVpRing];
    const float choir = p[kVpChoir];
    const float fry = p[kVpFry];
    const float whisp = p[kVpWhisp];
    const float noise_floor = 0.14f * p[kVpBreath];
    const float trem = 0.45f * p[kVpTrem];
    const float velocity_gain = 0.65f * e.velocity + 0.35f;

    for (std::size_t i = 0; i < frames; ++i) {
        if (!e.segments.empty()) {
            // The last segment has no successor, so its targets hold for as long as the note
            // lasts.
            if (e.segment_left == 0) {
                if (e.segment + 1 < e.segments.size()) {
                    ++e.segment;
                    const VoiceSegment& s = e.segments[e.segment];
                    e.segment_left = s.length;
                    e.segment_kind = s.kind;
                    e.burst_centre = s.burst_centre;
                    e.burst_bandwidth = s.burst_bandwidth;
                    e.burst_level = s.burst_level;
                    if (s.kind == 1) e.burst_clock = 0.0f;
                    e.segment_k = 1.0f - std::exp(-1.0f / (sr * std::max(s.transition, 0.001f)));
                }
            } else {
                --e.segment_left;
            }
            const VoiceSegment& s = e.segments[e.segment];
            const float k = e.segment_k;
            // A noise band that starts from silence starts in place.
            const bool noise_jump = e.noise_level < 0.01f && s.noise_level > 0.0f;
            // noise_jump has to be read before these calls, because they change noise_level.
            advance(e.f1, s.f1, k);
            advance(e.f2, s.f2, k);
            advance(e.f3, s.f3, k);
            advance(e.voicing, s.voicing, k);
            advance(e.aspiration, s.aspiration, k);
            advance(e.noise_level, s.noise_level, k);
            advance(e.nasal, s.nasal, k);
            if (noise_jump) {
                e.noise_centre = s.noise_centre;
                e.noise_bandwidth = s.noise_bandwidth;
            } else {
                advance(e.noise_centre, s.noise_centre, k);
                advance(e.noise_bandwidth, s.noise_bandwidth, k);
            }
        }
        // A second, 3 ms smoothing rounds off the corner where one segment's glide gives way to
        // the next.
        advance(e.smooth_voicing, e.voicing, k_smooth);
        advance(e.smooth_aspiration, e.aspiration, k_smooth);
        advance(e.smooth_noise, e.noise_level, k_smooth);

        e.pitch += (e.target_pitch - e.pitch) * k_glide;
        e.clock += dt;
        float vibrato = 0.0f;
        if (e.clock > vib_delay) {
            const float since = e.clock - vib_delay;
            // Vibrato fades in over half a second after the delay; with the default delay of 0.4
            // it starts at 0.48 s and is full at 0.98 s.
            vibrato = std::sin(omega * since) * vib_depth * std::min(1.0f, 2.0f * since);
        }
        const float n_drift = e.noise();
        e.drift += (20.0f * p[kVpDrift] * n_drift - e.drift) * 0.002f;
        e.scoop *= scoop_decay;
        advance(e.tuning, tune_target, k_slow);
        advance(e.expression, p[kVpExpr], k_slow);

        // The sum in brackets is in cents, hence the division by 100 to get semitones.
        float note = e.pitch + (vibrato + e.drift + e.scoop + e.tuning) / 100.0f;
        if (expressive) {
            for (VoiceRamp* r : {&e.bend, &e.pressure, &e.timbre}) {
                if (r->step == 0.0f) continue;
                r->current += r->step;
                // Adding steps rarely lands exactly on the target because of rounding, so reaching
                // or passing it snaps the value and ends the ramp.
                if ((r->step > 0.0f && r->current >= r->target) ||
                    (r->step < 0.0f && r->current <= r->target)) {
                    r->current = r->target;
                    r->step = 0.0f;
                }
            }
            note += e.bend.current;
            k_lp = lowpass_k(std::clamp(e.timbre.current - 0.5f + p[kVpBright], 0.0f, 1.0f));
        }
        // Note 69 is 440 Hz and 12 semitones double the frequency.
        const float f0 = 440.0f * std::exp2((note - 69.0f) / 12.0f);

        const float env_target = e.active ? 1.0f : 0.0f;
        if (e.envelope < env_target)
            e.envelope = std::min(env_target, e.envelope + attack_step);
        else
            e.envelope = std::max(env_target, e.envelope - release_step);
        // Skips the costly part once a released voice is inaudible. A starting voice has active
        // set and is not skipped, even at a tiny envelope.
        if (e.envelope < 0.0005f && !e.active) continue;

        const float increment = f0 / sr;
        e.phase += increment;
        if (e.phase >= 1.0f) {
            e.phase -= std::floor(e.phase);
            const bool was_set = e.flip;
            e.flip = !e.flip;
            // Fry weakens alternate periods: at 0.5 the gain alternates between 1.0 and 0.7, then
            // loses a random part of up to 12.5 percent.
            if (fry > 0.0f) {
                const float n = e.noise();
                e.period_gain = (was_set ? 1.0f : 1.0f - 0.6f * fry) *
                                (1.0f - std::fabs(n) * 0.25f * fry);
            }
        }
        const float strength = 9.0f * std::sqrt(f0 / 110.0f);
        const float shape = voice_engine_pulse(e.phase, open_quotient);
        // Excites the filters with the change in flow and not the flow itself, so the abrupt
        // closing gives the strongest kick.
        float s = (shape - e.previous_pulse) * strength * e.period_gain;
        e.previous_pulse = shape;

        if (choir > 0.001f) {
            const float m1 = e.noise(), m2 = e.noise();
            // Heavily smoothed noise makes the detuning of the two extra voices wander slowly, so
            // they do not beat at a steady rate.
            e.choir_wander[0] += (8.0f * m1 - e.choir_wander[0]) * 0.001f;
            e.choir_wander[1] += (8.0f * m2 - e.choir_wander[1]) * 0.001f;
            const float c1 = choir * e.choir_wander[0] + 28.0f * choir;
            const float c2 = choir * e.choir_wander[1] + 22.4f * choir;
            float& ph1 = e.choir_phase[0];
            float& ph2 = e.choir_phase[1];
            // 0.000578 is about ln(2)/1200, the ratio of one cent. At full choir one voice sits
            // around 28 cents above and the other 22.4 below.
            ph1 += increment * (1.0f + 0.000578f * c1);
            ph2 += increment * (1.0f - 0.000578f * c2);
            ph1 -= std::floor(ph1);
            ph2 -= std::floor(ph2);
            const float p1 = voice_engine_pulse(ph1, open_quotient), p2 = voice_engine_pulse(ph2, open_quotient);
            s += strength * ((p1 - e.choir_previous[0]) + (p2 - e.choir_previous[1])) * choir * 0.7f;
            e.choir_previous = {p1, p2};
            // Offsets the level the extra voices add; with choir at 0 the divisor would be 1.
            s /= 0.9f * choir + 1.0f;
        }

        e.lowpass += (s - e.lowpass) * k_lp;
        const float n = e.noise();
        const float voiced = e.smooth_voicing * e.lowpass * (1.0f - whisp);
        // Whisper fades the voiced part out and brings noise in, and the breath setting adds noise
        // at any voicing.
        const float excitation =
            (0.5f * e.smooth_aspiration + noise_floor + 0.12f * whisp * (e.smooth_voicing + 0.3f)) * n +
            voiced;

        // The formants run in series, each fed by the one before. The first three follow the
        // segments; the last two stay fixed for the call.
        float y = run_tracking(e.formant[0], band(d * e.f1), 70.0f, sr, excitation);
        y = run_tracking(e.formant[1], band(d * e.f2), 90.0f, sr, y);
        y = run_tracking(e.formant[2], band(d * e.f3), 140.0f, sr, y);
        y = voice_engine_run(e.formant[3], c4, y);
        y = voice_engine_run(e.formant[4], c5, y);

        // Levels out vowels towards an RMS of 0.09. Measuring only while voiced keeps the gain
        // from climbing during breathy consonants. At an RMS of 0.18 the goal is about 0.5, and
        // the gain falls faster than it rises so loud onsets are caught.
        if (e.smooth_voicing > 0.3f) {
            e.mean_square += (y * y - e.mean_square) * 100.0f / sr;
            const float goal = std::clamp(0.09f / (std::sqrt(e.mean_square) + 0.0001f), 0.05f, 8.0f);
            e.level_gain += (goal - e.level_gain) * (goal < e.level_gain ? 0.03f : 0.002f);
        }
        if (ring_amount > 0.001f) y += ring_amount * voice_engine_run(e.ring, c_ring, y);
        y *= e.level_gain;

        // Combines the segment's nasality with the setting without passing 1: a plain vowel
        // reaches 0.6 at full setting, a fully nasal segment stays at 1.
        const float nasality = std::min(1.0f, e.nasal + (1.0f - e.nasal) * 0.6f * p[kVpNasal]);
        y *= 1.0f - 0.55f * nasality;
        if (nasality > 0.01f) y += 0.3f * nasality * voice_engine_run(e.nasal_res, c_nasal, 3.0f * voiced);

        // Frication is added after the levelling gain, so consonants keep their own loudness. Its
        // centre takes a tenth of the formant shift: a scale of 1.32 moves it by 1.032.
        if (e.smooth_noise > 0.001f) {
            y += 0.45f * e.smooth_noise *
                 run_tracking(e.frication, band((0.1f * d + 0.9f) * e.noise_centre),
                              e.noise_bandwidth, sr, n);
        }

        // A burst rises in 0.5 ms and decays with a 4 ms constant. By 30 ms it is below a
        // thousandth of its start, so clearing segment_kind ends it unheard.
        if (e.segment_kind == 1) {
            e.burst_clock += dt;
            if (e.burst_clock > 0.03f) {
                e.segment_kind = 0;
            } else {
                const float nb = e.noise();
                y += 0.5f * e.burst_level * std::min(1.0f, e.burst_clock / 0.0005f) *
                     std::exp(-e.burst_clock / 0.004f) *
                     run_tracking(e.burst, band(e.burst_centre), e.burst_bandwidth, sr, nb);
            }
        }

        // Follows the slow part of the signal below about 25 Hz, and subtracting it removes any
        // offset before the tanh. That leaves quiet sound unchanged and limits peaks to about
        // 0.67.
        e.tracker += (y - e.tracker) * tracker_k;
        y = std::tanh(1.5f * (y - e.tracker)) / 1.5f;

        // Tremolo shares the vibrato rate but not its delay; at full depth the level swings
        // between 0.55 and 1.
        float a = y * out_factor * e.envelope * e.expression * velocity_gain *
                  (1.0f - trem * (0.5f - 0.5f * std::sin(omega * e.clock)));
        if (expressive && e.pressure.current != 0.0f) a *= 1.0f + 0.5f * e.pressure.current;
        // Adding lets several engines share one block, so the block must hold valid samples on
        // entry.
        block[2 * i] += a * left_gain;
        block[2 * i + 1] += a * right_gain;
    }
}

}  // namespace tovu::daw
