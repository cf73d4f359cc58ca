/*
 * Keeps the synthesizer's parameters in stored units and turns note calls into voice state. While
 * a split run is taking events, note calls don't touch the voices: they update light shadows,
 * which decide the voice for each new note, and queue events that apply_split_event later replays
 * on one voice at a time. Otherwise the same calls act on the voices at once. Both paths have to
 * number notes, choose voices and draw noise in the same order, since the serial counter and the
 * noise state are shared.
 */
#include "daw/inst/synth_x.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "daw/fx/sample_count.h"
#include "daw/inst/preset_names.h"
#include "daw/inst/synth_x_detail.h"
#include "seqhelp/voice_pick.h"

namespace tovu::daw {
namespace {

// A name's position is its parameter index, so this order has to match the synth_x_detail
// constants and the columns of kInit. Moving one entry alone would make names address the wrong
// values.
constexpr std::array<std::string_view, SynthX::kParamCount> kSynthXNames = {
    "wave",        "sub",        "add",          "fm",        "cutoff",     "reso",
    "filt env",    "partials",   "rolloff",      "odd/even",  "fm ratio",   "fm index",
    "detune",      "noise",      "attack",       "decay",     "sustain",    "release",
    "lfo rate",    "lfo cut",    "lfo pitch",    "fm env",    "gain",       "filt mode",
    "pulse",       "string",     "str decay",    "str bright", "str pos",   "click",
    "inharm",      "damp",       "pitch env",    "pitch time", "key track", "vel cut",
    "breath",      "formant",    "vowel",        "lfo amp",   "vib delay",  "bend",
    "bend range",  "fenv attack", "fenv decay",  "fenv sustain", "glide",
};

// Stored values of "Init Saw" (times in seconds; the filter mode slot is unused).
constexpr std::array<float, SynthX::kParamCount> kInit = {
    0.66f, 1.0f, 0.0f, 0.0f, 0.6f,  0.2f, 0.4f,  0.5f, 0.5f, 0.5f, 0.25f, 0.3f,
    0.15f, 0.0f, 0.005f, 0.25f, 0.7f, 0.25f, 0.3f, 0.0f, 0.0f, 0.5f, 0.5f, 0.0f,
    0.5f,  0.0f, 0.5f,  0.5f, 0.0f, 0.0f, 0.0f, 0.0f, 0.5f, 0.3f, 0.0f, 0.0f,
    0.0f,  0.0f, 0.0f,  0.0f, 0.0f, 0.5f, 1.0f / 23.0f, 0.005f, 0.3f, 0.3f, 0.0f,
};

// The value is in stored units, not the 0..1 of set_param: a decay of 1.6 means 1.6 seconds.
struct PresetChange {
    synth_x_detail::P param;
    float stored;
};
struct Preset {
    std::string_view name;
    std::initializer_list<PresetChange> changes;
};

const std::array<Preset, 4>& synth_x_presets() {
    namespace sx = synth_x_detail;
    static const std::array<Preset, 4> table = {
        Preset{"Sub Bass", {{sx::kDetune, 0.1f}, {sx::kCutoff, 0.3f}, {sx::kReso, 0.4f}, {sx::kRelease, 0.1f}}},
        Preset{"Additive Organ",
               {{sx::kSub, 0.0f}, {sx::kAdd, 1.0f}, {sx::kRolloff, 0.3f}, {sx::kOddEven, 0.7f}, {sx::kCutoff, 1.0f},
                {sx::kFiltEnv, 0.0f}, {sx::kAttack, 0.01f}, {sx::kDecay, 0.1f}, {sx::kSustain, 0.9f},
                {sx::kRelease, 0.1f}}},
        // A whole ratio (3) keeps the bell on its key; the half ratio 2.5
        // puts carrier and sidebands on multiples of half the note, so the
        // bell sounds an octave under it.
        Preset{"FM Bell",
               {{sx::kSub, 0.0f}, {sx::kAdd, 0.0f}, {sx::kFm, 1.0f}, {sx::kCutoff, 1.0f}, {sx::kFiltEnv, 0.0f},
                {sx::kFmRatio, 0.714f}, {sx::kFmIndex, 0.5f}, {sx::kFmEnv, 0.8f}, {sx::kAttack, 0.002f},
                {sx::kDecay, 1.6f}, {sx::kSustain, 0.0f}, {sx::kRelease, 0.8f}}},
        Preset{"Hybrid Pad",
               {{sx::kSub, 0.6f}, {sx::kAdd, 0.5f}, {sx::kFm, 0.2f}, {sx::kCutoff, 0.45f}, {sx::kFiltEnv, 0.2f},
                {sx::kDetune, 0.4f}, {sx::kLfoCut, 0.2f}, {sx::kAttack, 0.5f}, {sx::kDecay, 0.5f},
                {sx::kSustain, 0.8f}, {sx::kRelease, 1.2f}}},
    };
    return table;
}

// Returns -1 for an unknown name, which callers have to test before indexing p_.
int synth_x_param_index(std::string_view name) {
    for (int i = 0; i < SynthX::kParamCount; ++i)
        if (kSynthXNames[i] == name) return i;
    return -1;
}

// Seconds scale of the time parameters: stored = scale * v^2.
float time_scale(int i) {
    // Zero marks a parameter that is not a time; set_param and params() rely on that to leave it
    // unscaled. An attack set to 0.05 is stored as 2 * 0.05^2 = 0.005 seconds.
    switch (i) {
        case synth_x_detail::kAttack: case synth_x_detail::kFenvAttack: return 2.0f;
        case synth_x_detail::kDecay: case synth_x_detail::kFenvDecay: return 3.0f;
        case synth_x_detail::kRelease: return 4.0f;
        default: return 0.0f;
    }
}

// Equal temperament with key 69 at 440 Hz; key 81 gives 880 Hz.
inline float key_hz(std::uint8_t key) {
    return 440.0f * std::exp2((static_cast<float>(key) - 69.0f) / 12.0f);
}

}  // namespace

float fastsin(float p) { return synth_x_detail::fastsin_inline(p); }

// Runs one input sample through a state-variable filter in four small steps, which is why the
// coefficient divides by four times the sample rate. Mode 0 returns the low-pass, 2 the band-pass
// and any other value the high-pass output of the last step.
float synth_x_filter(SynthXFilter& f, float x, float cutoff, float sample_rate, float damping) {
    // The sine is worked out again only when the cutoff or the rate changes, so a held cutoff
    // costs two comparisons.
    if (cutoff != f.cached_cutoff || sample_rate != f.cached_rate) {
        f.cached_cutoff = cutoff;
        f.cached_rate = sample_rate;
        const float c = std::clamp(cutoff, 20.0f, 0.45f * sample_rate);
        // The cap of 0.6 takes hold at about 0.388 of the sample rate, roughly 18.6 kHz at 48000,
        // so higher cutoffs all sound the same.
        f.coeff = std::min(2.0f * std::sin(std::numbers::pi_v<float> * c / (4.0f * sample_rate)), 0.6f);
    }
    float hp = 0.0f;
    for (int i = 0; i < 4; ++i) {
        hp = x - f.low - damping * f.band;
        f.band += f.coeff * hp;
        f.low += f.coeff * f.band;
    }
    if (f.mode == 0) return f.low;
    if (f.mode == 2) return f.band;
    return hp;
}

std::span<const std::string_view> synth_x_param_names() { return kSynthXNames; }

SynthX::SynthX(float sample_rate)
    : sample_rate_(sample_rate), scratch_(std::make_unique<SynthXScratch>()) {
    // A tenth of a second plus a margin: 4808 samples at 48000. string_burst limits its period to
    // this length less one, so at that rate keys 0 to 3, which lie below 10 Hz, get a shorter
    // period than their pitch asks for.
    const std::size_t len = saturating_count(sample_rate / 10.0f) + 8;
    for (auto& v : voices_) {
        v.line.assign(len, 0.0f);
        // Filters 2 to 6 are band-passes; the first two follow the filter mode parameter, which
        // start_voice applies at each note.
        for (int i = 2; i < 7; ++i) v.filters[i].mode = 2;
    }
    reset_to_init();
}

SynthX::~SynthX() = default;

// Puts back the parameters only; voices already sounding keep their state. The filter mode lives
// outside p_ and has to be reset separately.
void SynthX::reset_to_init() {
    constants_stale_ = true;
    p_ = kInit;
    filter_mode_ = 0;
    fenv_release_ = 0.25f;
}

// A 32-bit xorshift step scaled to 0..1; rounding to float can yield exactly 1. Each call advances
// the shared state, so an extra or missing draw changes all noise that follows.
float SynthX::noise() {
    std::uint32_t s = noise_state_;
    s ^= s << 13;
    s ^= s >> 17;
    s ^= s << 5;
    noise_state_ = s;
    return static_cast<float>(static_cast<double>(s) * (1.0 / 4294967296.0));
}

// Converts a 0..1 control value to stored units. Unknown names and values that are not finite are
// ignored without raising the stale flag.
void SynthX::set_param(std::string_view name, float value) {
    if (!std::isfinite(value)) return;
    const int i = synth_x_param_index(name);
    if (i < 0) return;
    const float v = std::clamp(value, 0.0f, 1.0f);
    constants_stale_ = true;
    if (const float scale = time_scale(i); scale > 0.0f)
        p_[i] = scale * v * v;
    else if (i == synth_x_detail::kPulse)
        p_[i] = std::clamp(v, 0.05f, 0.95f);
    else if (i == synth_x_detail::kFiltMode)
        filter_mode_ = v < 0.33f ? 0 : (v < 0.66f ? 2 : 1);
    else
        p_[i] = v;
}

// Gives the raw stored value, seconds for the times and 0, 1 or 2 for the filter mode; an unknown
// name gives NaN.
float SynthX::stored(std::string_view name) const {
    const int i = synth_x_param_index(name);
    if (i < 0) return std::nanf("");
    if (i == synth_x_detail::kFiltMode) return filter_mode_;
    return p_[i];
}

ParamViews SynthX::params() const {
    ParamViews out;
    out.reserve(kParamCount);
    for (int i = 0; i < kParamCount; ++i) {
        float v = p_[i];
        // Undoes the square law of set_param: a decay of 0.25 seconds reads as sqrt(0.25 / 3),
        // about 0.289.
        if (const float scale = time_scale(i); scale > 0.0f)
            v = std::sqrt(p_[i] / scale);
        else if (i == synth_x_detail::kFiltMode)
            v = filter_mode_ == 0 ? 0.0f : (filter_mode_ == 1 ? 1.0f : 0.5f);
        out.push_back({kSynthXNames[i], v});
    }
    return out;
}

std::span<const std::string_view> SynthX::preset_names() const { return synth_preset_names(); }

// Starts from the initial sound, so a preset lists just its differences and a name not in the
// table leaves that initial sound. The values go straight into p_ without scaling; reset_to_init
// has already raised the stale flag.
void SynthX::load_preset(std::string_view name) {
    reset_to_init();
    for (const auto& preset : synth_x_presets()) {
        if (preset.name != name) continue;
        for (const auto& c : preset.changes) p_[c.param] = c.stored;
    }
}

void SynthX::note_on(std::uint8_t key, float velocity) {
    // A legato note reads the sounding voice's pitch: a split run goes on as
    // it comes.
    if (split_taking() && p_[synth_x_detail::kGlide] > 0.0f) split_give_up();
    // Serials rise with each note, so the lowest one among the voices marks the oldest note, the
    // one to replace when none is idle.
    const std::uint64_t serial = ++note_counter_;
    if (split_taking()) {
        // The same choice over the voices' shadows; the voice itself starts
        // when its group reaches the note.
        int chosen = -1;
        for (int i = 0; i < kVoices; ++i)
            if (shadows_[i].amp_stage == EnvStage::Idle) {
                chosen = i;
                break;
            }
        // With no idle slot the oldest note is replaced: serials 9, 4, 7 would give index 1.
        if (chosen < 0) {
            chosen = 0;
            for (int i = 1; i < kVoices; ++i)
                if (shadows_[i].serial < shadows_[chosen].serial) chosen = i;
        }
        SplitShadow& h = shadows_[chosen];
        // Marking the shadow at once makes the next note of the run see this slot as taken, though
        // the voice itself has not started.
        h = {0.0f, EnvStage::Attack, true, key, serial, 1.0f, velocity};
        last_voice_ = static_cast<std::uint64_t>(chosen);
        SplitEvent e{SplitEvent::Kind::On, pieces_.size()};
        e.key = key;
        e.slot = static_cast<std::uint8_t>(chosen);
        // The mode is recorded with the note, so the voice starts with the one in force now rather
        // than at replay.
        e.mode = filter_mode_;
        e.value = velocity;
        e.serial = serial;
        if (p_[synth_x_detail::kString] > 0.0f) {
            // The burst is drawn here, where the plain render draws it; the
            // voice takes it when its group reaches the note.
            if (bursts_used_ == bursts_.size()) bursts_.emplace_back();
            SplitBurst& b = bursts_[bursts_used_];
            // Matching the voice's line length lets apply_split_event copy the whole burst into
            // it.
            b.line.resize(voices_[chosen].line.size());
            b.period = string_burst(b.line, key_hz(key), velocity);
            e.burst = bursts_used_++;
        }
        events_.push_back(e);
        return;
    }
    // With glide on, a new note takes over the newest sounding voice. Envelope stages and levels
    // are left as they are and the string is not struck again, so the note slides instead of
    // restarting.
    if (p_[synth_x_detail::kGlide] > 0.0f) {
        seqhelp::SerialPick<SynthXVoice> newest;
        seqhelp::pick_newest_sounding_voice(std::span<SynthXVoice>(voices_), newest);
        const int legato = newest.voice ? static_cast<int>(newest.index) : -1;
        if (legato >= 0) {
            SynthXVoice& v = voices_[legato];
            // The slide starts from the pitch now heard, so the current bend is folded in before
            // it is cleared: a bend of 12 semitones doubles the starting frequency. Clearing it
            // first would make the pitch jump.
            float start = v.glide_hz > 0.0f ? v.glide_hz : v.target_hz;
            if (v.bend.current != 0.0f) start *= std::exp2(v.bend.current / 12.0f);
            v.bend = {0.0f, 0.0f, 0.0f};
            v.pressure = {0.0f, 0.0f, 0.0f};
            v.timbre = {0.5f, 0.5f, 0.0f};
            v.fresh = true;
            v.key = key;
            v.velocity = velocity;
            v.target_hz = key_hz(key);
            v.glide_hz = start;
            v.serial = serial;
            last_voice_ = static_cast<std::uint64_t>(legato);
            return;
        }
    }
    int chosen = -1;
    for (int i = 0; i < kVoices; ++i)
        if (voices_[i].amp_stage == EnvStage::Idle) {
            chosen = i;
            break;
        }
    if (chosen < 0) {
        chosen = 0;
        for (int i = 1; i < kVoices; ++i)
            if (voices_[i].serial < voices_[chosen].serial) chosen = i;
    }
    SynthXVoice& v = voices_[chosen];
    last_voice_ = static_cast<std::uint64_t>(chosen);
    // The voice has to be started first: excite_string reads the target pitch and velocity set
    // here, and start_voice clears the string_excited flag.
    start_voice(v, key, velocity, serial, filter_mode_);
    if (p_[synth_x_detail::kString] > 0.0f) excite_string(v);
}

void SynthX::start_voice(SynthXVoice& v, std::uint8_t key, float velocity, std::uint64_t serial, std::uint8_t mode) {
    v.key = key;
    v.velocity = velocity;
    v.target_hz = key_hz(key);
    // Zero means no glide frequency is set; a later legato note then slides from target_hz.
    v.glide_hz = 0.0f;
    v.held = true;
    v.serial = serial;
    v.amp_stage = EnvStage::Attack;
    v.amp_level = 0.0f;
    v.fenv_stage = EnvStage::Attack;
    v.fenv_level = 0.0f;
    for (int i = 0; i < 7; ++i) {
        v.filters[i] = SynthXFilter{};
        v.filters[i].mode = i < 2 ? mode : 2;
    }
    v.partial_phase.fill(0.0f);
    // Neutral values for a plain note_on; note_on_expr and the split replay overwrite them after
    // the start.
    v.pan = 0.0f;
    v.cutoff = 0.5f;
    v.reso = 0.5f;
    v.age = 0.0f;
    v.pitch_env = 1.0f;
    v.click_env = 1.0f;
    v.bend = {0.0f, 0.0f, 0.0f};
    v.pressure = {0.0f, 0.0f, 0.0f};
    v.timbre = {0.5f, 0.5f, 0.0f};
    // Until this flag is cleared, bend, pressure and timbre values take effect at once instead of
    // ramping from the neutral ones.
    v.fresh = true;
    v.string_excited = false;
}

// Fills the start of the line with one period of shaped noise, clears the rest and returns the
// period in samples. Velocity affects the brightness but not the level, because the peak is scaled
// to 0.9 at the end.
std::size_t SynthX::string_burst(std::vector<float>& line, float hz, float velocity) {
    const std::size_t n = line.size();
    std::size_t period = saturating_count(sample_rate_ / hz);
    // Holds the period between 2 and one less than the line length. At 48000 a 440 Hz note gives
    // 109 samples.
    period = period <= 1 ? 2 : std::min(period, n - 1);
    std::fill(line.begin(), line.end(), 0.0f);
    // Weight of a one-pole low-pass over the noise, where 1 would leave it unfiltered. Full
    // velocity with brightness 0.5 gives 0.65 * 0.88 + 0.12 = 0.692.
    const float b0 = std::clamp((velocity * 0.3f + p_[synth_x_detail::kStrBright] * 0.7f) * 0.88f + 0.12f, 0.05f, 1.0f);
    float y = 0.0f;
    for (std::size_t j = 0; j < period; ++j) {
        const float w = noise() * 2.0f - 1.0f;
        y += (w - y) * b0;
        line[j] = y;
    }
    // The pluck position as a delay of up to half a period: position 0.5 with a period of 109
    // gives 27 samples. Subtracting the delayed copy thins out harmonics as the position does on a
    // string.
    const std::size_t q = static_cast<std::size_t>(p_[synth_x_detail::kStrPos] * 0.5f * static_cast<float>(period));
    if (q > 0 && q < period)
        for (std::size_t j = period - 1; j >= q; --j) {
            line[j] -= line[j - q];
            if (j == q) break;
        }
    // The loop passes its average unchanged for as long as the string
    // rings: a burst that is not centred would hold the note off centre.
    double sum = 0.0;
    for (std::size_t j = 0; j < period; ++j) sum += line[j];
    const float mean = static_cast<float>(sum / static_cast<double>(period));
    for (std::size_t j = 0; j < period; ++j) line[j] -= mean;
    // The small floor prevents a division by zero when the burst is silent. The peak is taken
    // after centring, which shifts it.
    float peak = 1e-6f;
    for (std::size_t j = 0; j < period; ++j) peak = std::max(peak, std::abs(line[j]));
    const float scale = 0.9f / peak;
    for (std::size_t j = 0; j < period; ++j) line[j] *= scale;
    return period;
}

void SynthX::excite_string(SynthXVoice& v) {
    // The burst fills indices 0 to period - 1, so writing goes on right behind it.
    v.write_index = string_burst(v.line, v.target_hz, v.velocity);
    v.loop_state = 0.0f;
    v.string_excited = true;
}

void SynthX::note_on_expr(std::uint8_t key, float velocity, float pan, float cutoff, float reso) {
    note_on(key, velocity);
    // Tested after note_on, which may itself give up the split run; the test then leads to the
    // voice instead of the queue.
    if (split_taking()) {
        // Relies on note_on having just queued its On event as the last one.
        SplitEvent& e = events_.back();
        e.pan = std::clamp(pan, -1.0f, 1.0f);
        e.cutoff = cutoff;
        e.reso = reso;
        return;
    }
    SynthXVoice& v = voices_[last_voice_];
    v.pan = std::clamp(pan, -1.0f, 1.0f);
    v.cutoff = cutoff;
    v.reso = reso;
}

void SynthX::note_on_lyric(std::uint8_t key, float velocity, float pan, float cutoff, float reso,
                           std::string_view, float) {
    note_on_expr(key, velocity, pan, cutoff, reso);
}

void SynthX::note_off(std::uint8_t key) {
    if (split_taking()) {
        // The shadows carry just the amplitude stage, as voice choice needs no more; the filter
        // envelope is released when the event is replayed.
        for (SplitShadow& h : shadows_) {
            if (!h.held || h.key != key) continue;
            h.held = false;
            if (h.amp_stage != EnvStage::Idle) h.amp_stage = EnvStage::Release;
        }
        SplitEvent e{SplitEvent::Kind::Off, pieces_.size()};
        e.key = key;
        events_.push_back(e);
        return;
    }
    for (auto& v : voices_) {
        // A voice already released is skipped, so a repeated note-off does nothing, while several
        // held voices on one key are all released.
        if (!v.held || v.key != key) continue;
        v.held = false;
        if (v.amp_stage != EnvStage::Idle) v.amp_stage = EnvStage::Release;
        if (v.fenv_stage != EnvStage::Idle) v.fenv_stage = EnvStage::Release;
    }
}

void SynthX::all_notes_off() {
    if (split_taking()) {
        for (SplitShadow& h : shadows_) {
            h.held = false;
            if (h.amp_stage != EnvStage::Idle) h.amp_stage = EnvStage::Release;
        }
        events_.push_back({SplitEvent::Kind::AllOff, pieces_.size()});
        return;
    }
    for (auto& v : voices_) {
        v.held = false;
        if (v.amp_stage != EnvStage::Idle) v.amp_stage = EnvStage::Release;
        if (v.fenv_stage != EnvStage::Idle) v.fenv_stage = EnvStage::Release;
    }
}

namespace {

template <class F>
void for_held_key(std::array<SynthXVoice, SynthX::kVoices>& voices, std::uint8_t key, F&& f) {
    // Voices in release no longer follow expression, even if their key matches.
    for (auto& v : voices)
        if (v.held && v.key == key) f(v);
}

inline void set_ramp_target(ExprRamp& r, float target, bool fresh) {
    r.target = target;
    // A fresh note jumps to its first value; otherwise only the target moves and the current value
    // stays where it is.
    if (fresh) {
        r.current = target;
        r.step = 0.0f;
    }
}

}  // namespace

void SynthX::note_bend(std::uint8_t key, float semitones) {
    if (split_taking()) {
        SplitEvent e{SplitEvent::Kind::Bend, pieces_.size()};
        e.key = key;
        e.value = semitones;
        return events_.push_back(e);
    }
    for_held_key(voices_, key, [&](SynthXVoice& v) { set_ramp_target(v.bend, semitones, v.fresh); });
}

void SynthX::note_pressure(std::uint8_t key, float pressure) {
    if (split_taking()) {
        SplitEvent e{SplitEvent::Kind::Pressure, pieces_.size()};
        e.key = key;
        e.value = pressure;
        return events_.push_back(e);
    }
    for_held_key(voices_, key, [&](SynthXVoice& v) { set_ramp_target(v.pressure, pressure, v.fresh); });
}

void SynthX::note_timbre(std::uint8_t key, float timbre) {
    if (split_taking()) {
        SplitEvent e{SplitEvent::Kind::Timbre, pieces_.size()};
        e.key = key;
        e.value = timbre;
        return events_.push_back(e);
    }
    for_held_key(voices_, key, [&](SynthXVoice& v) { set_ramp_target(v.timbre, timbre, v.fresh); });
}

}  // namespace tovu::daw

namespace tovu::daw {

// A note event of a split run reaching voice `slot` as the plain render's
// event reached every voice.
void SynthX::apply_split_event(const SplitEvent& e, std::size_t slot, SynthXVoice& v) {
    // On events concern one slot, while the others are tested against this voice's own key and
    // held state. Events have to be applied in queue order, since an Off or Bend depends on the On
    // before it.
    switch (e.kind) {
        case SplitEvent::Kind::On:
            if (e.slot != slot) return;
            start_voice(v, e.key, e.value, e.serial, e.mode);
            // Does the work of excite_string with the noise already drawn, so replaying voices one
            // by one leaves the noise sequence untouched.
            if (e.burst != kNoBurst) {
                const SplitBurst& b = bursts_[e.burst];
                std::copy(b.line.begin(), b.line.end(), v.line.begin());
                v.write_index = b.period;
                v.loop_state = 0.0f;
                v.string_excited = true;
            }
            // Has to follow start_voice, which resets all three.
            v.pan = e.pan;
            v.cutoff = e.cutoff;
            v.reso = e.reso;
            return;
        case SplitEvent::Kind::Off:
        case SplitEvent::Kind::AllOff:
            // AllOff skips the key test and releases the voice whatever it plays.
            if (e.kind == SplitEvent::Kind::Off && (!v.held || v.key != e.key)) return;
            v.held = false;
            if (v.amp_stage != EnvStage::Idle) v.amp_stage = EnvStage::Release;
            if (v.fenv_stage != EnvStage::Idle) v.fenv_stage = EnvStage::Release;
            return;
        case SplitEvent::Kind::Bend:
        case SplitEvent::Kind::Pressure:
        case SplitEvent::Kind::Timbre:
            if (!v.held || v.key != e.key) return;
            set_ramp_target(e.kind == SplitEvent::Kind::Bend       ? v.bend
                            : e.kind == SplitEvent::Kind::Pressure ? v.pressure
                                                                   : v.timbre,
                            e.value, v.fresh);
            return;
    }
}

}  // namespace tovu::daw
