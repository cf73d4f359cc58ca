#include "daw/sampler/sampler.h"

#include <algorithm>
#include <bit>
#include <charconv>
#include <cmath>
#include <cstring>
#include <numbers>
#include <type_traits>

#include "daw/inst/synth_x_detail.h"
#include "daw/sampler/sampler_plain_run.h"

namespace tovu::daw {
namespace {

// Point envelopes: (seconds, value) points with an optional sustain point
// and loop; in use with two points or more. A view of the patch's
// envelope, taken where it is used (a render, a note's release) and not
// kept past it: its point count is read once.
struct PointEnv {
    // Set by the constructor below; left unset by the default one (a
    // render's set-up fills its views only for the voices that read them).
    const std::vector<std::array<float, 2>>* pts;
    const std::optional<std::uint64_t>* sustain_at;
    const std::optional<std::array<std::uint64_t, 2>>* loop_at;
    std::size_t count;

    PointEnv() = default;
    PointEnv(const std::vector<std::array<float, 2>>& points, const std::optional<std::uint64_t>& sustain,
             const std::optional<std::array<std::uint64_t, 2>>& loop)
        : pts(&points), sustain_at(&sustain), loop_at(&loop), count(points.size()) {}

    bool in_use() const { return count >= 2; }
    std::size_t n() const { return count; }
    bool sustain_valid() const { return *sustain_at && **sustain_at < n(); }
    bool loop_valid() const { return *loop_at && (**loop_at)[0] < n() && (**loop_at)[1] < n(); }
    float t(std::size_t i) const { return (*pts)[i][0]; }

    float value_at(float time) const { return point_envelope_value(*pts, time); }
    // Held notes stop at the sustain point or circle in the loop.
    float folded(float time) const {
        if (sustain_valid() && time >= t(**sustain_at)) return t(**sustain_at);
        if (loop_valid()) {
            const float a = t((**loop_at)[0]), b = t((**loop_at)[1]);
            if (time >= b && b > a) return a + std::fmod(time - a, b - a);
        }
        return time;
    }
    // Where the time goes on from when the key is let go.
    float released(float time) const {
        if (sustain_valid() && (time >= t(**sustain_at) || !loop_valid())) return std::min(time, t(**sustain_at));
        if (loop_valid()) {
            const float a = t((**loop_at)[0]), b = t((**loop_at)[1]);
            if (time >= b && b > a) return a + std::fmod(time - a, b - a);
        }
        return time;
    }
};

std::array<PointEnv, 4> point_envs(const SamplerConfig& c) {
    return {PointEnv{c.env, c.env_sustain, c.env_loop}, PointEnv{c.pan_env.pts, c.pan_env.sustain, c.pan_env.looped},
            PointEnv{c.pitch_env.pts, c.pitch_env.sustain, c.pitch_env.looped},
            PointEnv{c.filter_env.pts, c.filter_env.sustain, c.filter_env.looped}};
}

std::size_t effective_end(const Zone& z, std::size_t frames) {
    return z.end != 0 ? std::min<std::size_t>(z.end, frames) : frames;
}

// What a render takes from the patch for its voices' envelopes, filter and
// ADSR steps: every field set by call_setup (none by the default
// constructor, so that a render whose voices all take held_plain_block
// does not clear it).
struct CallSetup {
    float s, attack_step, decay_step, release_n, fp, kp, fade_step, dt;
    bool filter_runs, random_filter;
    std::array<PointEnv, 4> envs;
};
static_assert(std::is_trivially_default_constructible_v<CallSetup>);

CallSetup call_setup(const SamplerConfig& c, float sr) {
    CallSetup o;
    o.s = std::clamp(c.sustain, 0.0f, 1.0f);
    const float attack_n = std::max((4 * c.attack * c.attack + 0.0005f) * sr, 1.0f);
    const float decay_n = std::max((4 * c.decay * c.decay + 0.005f) * sr, 1.0f);
    o.release_n = std::max((6 * c.release * c.release + 0.004f) * sr, 1.0f);
    o.attack_step = 1.0f / attack_n;
    o.decay_step = std::max(1.0f - o.s, 0.02f) / decay_n;
    o.envs = point_envs(c);
    o.filter_runs = o.envs[3].in_use() || c.cutoff < 0.995f || c.rnd_cut > 0 || c.rnd_res > 0;
    // Only the filter reads the patch's cutoff and resonance.
    o.fp = o.filter_runs ? 40.0f * std::pow(500.0f, std::clamp(c.cutoff, 0.0f, 1.0f)) : 0.0f;
    o.kp = o.filter_runs ? 1.0f / (7.0f * c.reso + 0.6f) : 0.0f;
    o.random_filter = c.rnd_cut > 0 || c.rnd_res > 0;
    o.fade_step = c.fade > 0 ? 1.0f / (c.fade * sr) : 0.0f;
    o.dt = 1.0f / sr;
    return o;
}

// Whether the settings kept were taken from these.
bool held_setup_holds(const HeldPlainKept& k, const float* x, std::size_t nframes, const Zone& z,
                      double plain_step) {
    return k.taken && x == k.x && nframes == k.nframes && z.start == k.start && z.end == k.end &&
           z.loop_start == k.loop_start && z.loop_end == k.loop_end && z.loop_mode == k.loop_mode &&
           std::bit_cast<std::uint64_t>(plain_step) == std::bit_cast<std::uint64_t>(k.step);
}

// A voice whose level holds, without expression, in a patch without pan,
// pitch or filter envelopes or filter: held by the ADSR's sustain, or
// (kEnveloped) by its volume envelope past the sustain point while the key
// is down. Its block as the frame loop's plain form takes it (the level
// held, the envelope's time summed, the positions walked, the reads
// mixed), without the call's envelope and filter set-up, its walk and read
// settings kept in the voice while what they are taken from is the same.
// False, with the voice's sound and state as they were, where the plain
// form's runs do not take the voice.
template <bool kEnveloped>
bool held_plain_block(SamplerVoice& v, const Zone& zn, const DecodedSample& smp, float* out, std::size_t frames,
                      double global_bend, const SamplerConfig& patch, float sample_rate) {
    // The envelope's value at its sustain point, taken every block: the
    // points may be edited where they lie.
    float held_level = 0.0f, dt = 0.0f;
    if constexpr (kEnveloped) {
        const PointEnv e{patch.env, patch.env_sustain, patch.env_loop};
        dt = 1.0f / sample_rate;
        if (!(dt >= 0.0f && std::isfinite(dt)) || !e.sustain_valid() || !(v.env_time[0] >= e.t(**e.sustain_at)))
            return false;
        held_level = e.value_at(e.t(**e.sustain_at));
    }
    // Bend, pressure and timbre at their neutral values and going nowhere,
    // as bits (a negative zero or any other value leaves the voice to the
    // frame loop's forms).
    constexpr std::array<float, 3> neutral{0, 0, 0.5f};
    if (std::memcmp(&v.current, &neutral, sizeof neutral) != 0 || std::memcmp(&v.target, &neutral, sizeof neutral) != 0)
        return false;
    // The frame loop's ratios of a voice without expression.
    const float bend_ratio = 1.0f, pressure = 1 + 0.5f * v.current[1];
    const double plain_step = v.step * global_bend * 1.0 * static_cast<double>(bend_ratio);
    const float* x = smp.values.data();
    const std::size_t nframes = smp.frames();
    HeldPlainKept& k = v.held_kept;
    if (!held_setup_holds(k, x, nframes, zn, plain_step)) {
        const double end_bound = static_cast<double>(effective_end(zn, nframes));
        const double start_bound = std::min(static_cast<double>(zn.start), end_bound);
        const bool loop = zn.loop_mode != 0 && zn.loop_end > zn.loop_start + 8 && zn.loop_end <= nframes;
        const double ls = zn.loop_start, le = zn.loop_end;
        k.taken = true;
        k.x = x;
        k.nframes = nframes;
        k.start = zn.start;
        k.end = zn.end;
        k.loop_start = zn.loop_start;
        k.loop_end = zn.loop_end;
        k.loop_mode = zn.loop_mode;
        k.step = plain_step;
        k.walk = PlainVoiceWalk{start_bound, end_bound, ls, le, loop, zn.loop_mode == 2, plain_step};
        k.read = PlainVoiceRead{x, static_cast<std::int32_t>(end_bound),
                                static_cast<std::int32_t>(loop ? zn.loop_start : 0), loop, 0.0f, 1.0f, 0.0f, 0.0f};
    }
    const PlainVoiceWalk& walk = k.walk;
    if (!(nframes < 0x7fffffffu && !(plain_step < 0.0) &&
          (walk.loop || v.direction > 0 || v.position < walk.end_bound - 1)))
        return false;
    v.increment = {};
    v.snap = false;
    PlainVoiceRead& read = k.read;
    read.gain = v.gain;
    read.pressure = pressure;
    read.left_gain = v.left_gain;
    read.right_gain = v.right_gain;
    constexpr std::size_t kRun = 256;
    double positions[kRun];
    for (std::size_t base = 0; base < frames;) {
        const std::size_t count = std::min(frames - base, kRun);
        bool ended = false;
        // A run that is one stretch leaves its positions to the mix.
        PlainStretch stretch;
        const std::size_t done =
            plain_voice_walk(walk, v.position, v.direction, count, positions, ended, &stretch, &v.walk_kept);
        // The frame whose position ends the voice has taken its time's step
        // too; the time's sums without their chain.
        const std::size_t stepped = done + (ended ? 1 : 0);
        if (kEnveloped && stepped > 0) {
            // Only the last of the time's sums is read: their row is not
            // written.
            v.env_time[0] = held_time_run(v.env_time[0], dt, stepped, v.time_kept);
            v.level = held_level;
        }
        if (stretch.frames > 0) plain_voice_mix(read, stretch, v.level, done, out + 2 * base);
        else plain_voice_mix(read, positions, v.level, done, out + 2 * base);
        base += done;
        if (ended) {
            v.finished = true;
            break;
        }
    }
    return true;
}

int velocity_byte(float v) {
    return static_cast<int>(std::clamp(std::round(v * 127.0f), 0.0f, 255.0f));
}

std::optional<std::uint32_t> ref_number(std::string_view s) {
    if (!s.empty() && s[0] == '+') s.remove_prefix(1);
    if (s.empty()) return std::nullopt;
    std::uint32_t v = 0;
    auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
    if (ec != std::errc() || end != s.data() + s.size()) return std::nullopt;
    return v;
}

}  // namespace

std::optional<SampleRef> parse_sample_ref(std::string_view text) {
    if (text.empty() || text[0] != '@') return std::nullopt;
    text.remove_prefix(1);
    std::vector<std::string_view> fields;
    while (fields.size() < 4) {
        const std::size_t colon = text.find(':');
        fields.push_back(text.substr(0, colon));
        if (colon == std::string_view::npos) break;
        text.remove_prefix(colon + 1);
    }
    if (fields.size() < 2) return std::nullopt;
    const auto start = ref_number(fields[0]), end = ref_number(fields[1]);
    if (!start || !end || *start >= *end) return std::nullopt;
    SampleRef r{*start, *end, 0.0f};
    if (fields.size() >= 3) {
        std::string_view d = fields[2];
        if (!d.empty() && d[0] == '+') d.remove_prefix(1);
        float v = 0;
        auto [p, ec] = std::from_chars(d.data(), d.data() + d.size(), v);
        if (ec == std::errc() && p == d.data() + d.size() && std::isfinite(v)) r.detune = v;
    }
    return r;
}

Sampler::Sampler(float sample_rate, SamplerConfig config)
    : config_(std::move(config)), samples_(config_.zones.size()), sample_rate_(sample_rate > 0 ? sample_rate : 48000.0f) {}

std::size_t Sampler::add_zone(Zone zone, SamplePtr sample) {
    config_.zones.push_back(std::move(zone));
    samples_.push_back(std::move(sample));
    return config_.zones.size() - 1;
}

std::vector<std::size_t> Sampler::select_zones(std::uint8_t key, float velocity) const {
    std::vector<std::size_t> out;
    const int vb = velocity_byte(velocity);
    for (std::size_t z = 0; z < config_.zones.size(); ++z) {
        const Zone& zn = config_.zones[z];
        if (z < samples_.size() && samples_[z] && zn.lo <= key && key <= zn.hi && zn.vlo <= vb && vb <= zn.vhi)
            out.push_back(z);
    }
    return out;
}

float Sampler::next_random() {
    random_ ^= random_ << 13;
    random_ ^= random_ >> 17;
    random_ ^= random_ << 5;
    return static_cast<float>(2.0 * static_cast<double>(random_) / 4294967296.0 - 1.0);
}

void Sampler::note_on_expr(std::uint8_t key, float velocity, float pan, float, float reso) {
    start_note(key, velocity, pan, reso < 0.01f, std::nullopt);
}

void Sampler::note_on_lyric(std::uint8_t key, float velocity, float pan, float, float reso, std::string_view lyric,
                            float) {
    start_note(key, velocity, pan, reso < 0.01f, parse_sample_ref(lyric));
}

void Sampler::start_note(std::uint8_t key, float velocity, float pan, bool quick, std::optional<SampleRef> ref) {
    for (std::size_t z : select_zones(key, velocity)) {
        const Zone& zn = config_.zones[z];
        const DecodedSample& s = *samples_[z];
        const std::size_t eff_end = effective_end(zn, s.frames());
        if (zn.start >= eff_end) continue;
        if (voices_.size() >= kMaxVoices) {
            auto oldest = std::min_element(voices_.begin(), voices_.end(),
                                           [](const SamplerVoice& a, const SamplerVoice& b) { return a.serial < b.serial; });
            voices_.erase(oldest);
        }
        float semis = (static_cast<float>(key) - static_cast<float>(zn.root)) * zn.track + zn.tune / 100.0f + config_.tune;
        SamplerVoice v;
        v.zone = z;
        if (ref) {
            const double lo = std::max<double>(zn.start, ref->start);
            const double hi = std::min<double>(static_cast<double>(eff_end), ref->end);
            if (hi > lo + 16) {
                v.slice = true;
                v.slice_start = lo;
                v.slice_end = hi;
                v.slice_fade = std::max(std::min((hi - lo) * 0.2, static_cast<double>(sample_rate_) * 0.025), 8.0);
            }
            semis += ref->detune / 100.0f;
        }
        v.step = static_cast<double>(s.rate) / sample_rate_ * std::exp2(static_cast<double>(semis) / 12.0);
        const float u1 = next_random(), u2 = next_random(), u3 = next_random(), u4 = next_random();
        v.pan = std::clamp(pan + zn.pan + u2 * config_.rnd_pan, -1.0f, 1.0f);
        const float theta = (v.pan + 1.0f) * std::numbers::pi_v<float> / 4.0f;
        v.left_gain = 1.2f * std::cos(theta);
        v.right_gain = 1.2f * std::sin(theta);
        v.cutoff = std::clamp(config_.cutoff + u3 * config_.rnd_cut * 0.5f, 0.0f, 1.0f);
        v.reso = std::clamp(config_.reso + u4 * config_.rnd_res * 0.5f, 0.0f, 1.0f);
        v.gain = (1.0f - (u1 * 0.5f + 0.5f) * config_.rnd_vol) * std::pow(10.0f, (zn.vol + config_.gain) / 20.0f) *
                 std::pow(std::clamp(velocity, 0.0f, 1.0f), 0.8f);
        v.serial = ++voice_serial_;
        const bool back = zn.reverse;
        v.direction = back ? -1.0 : 1.0;
        if (v.slice) v.position = back ? v.slice_end - 1 : v.slice_start;
        else v.position = back ? static_cast<double>(eff_end) - 1 : static_cast<double>(zn.start);
        if (config_.attack * config_.attack * 4.0f + 0.0005f < 0.002f) {
            v.level = 1;
            v.stage = 1;
        }
        v.quick_release = quick;
        v.key = key;
        voices_.push_back(v);
    }
}

void Sampler::note_off(std::uint8_t key) {
    const auto envs = point_envs(config_);
    for (SamplerVoice& v : voices_) {
        if (v.key != key || !v.gate) continue;
        v.gate = false;
        if (v.zone < config_.zones.size() && config_.zones[v.zone].one_shot) continue;
        v.stage = 3;
        for (std::size_t e = 0; e < 4; ++e)
            if (envs[e].in_use()) v.env_time[e] = envs[e].released(v.env_time[e]);
    }
}

void Sampler::express(std::uint8_t key, int which, float value) {
    if (!std::isfinite(value)) return;
    for (SamplerVoice& v : voices_) {
        if (v.key != key || !v.gate) continue;
        v.target[which] = value;
        if (v.snap) {
            v.current[which] = value;
            v.increment[which] = 0;
        }
    }
}

// With no voice and one chain per zone, render only hands the chains their
// settings, which the next render does as well; an engaged chain may still
// ring, so a patch with one is never idle.
bool Sampler::idle() const {
    if (!voices_.empty() || chains_.size() != config_.zones.size()) return false;
    for (const Zone& z : config_.zones)
        if (insert_chain_is_active(z.fx)) return false;
    return true;
}

void Sampler::render(std::span<float> block) {
    const std::size_t frames = block.size() / 2;
    const float sr = sample_rate_;
    // The bend moves at the automation's points only: its ratio is kept with
    // the bits of the two settings it was taken from.
    if (std::bit_cast<std::uint32_t>(bend_) != std::bit_cast<std::uint32_t>(bend_taken_[0]) ||
        std::bit_cast<std::uint32_t>(bend_range_) != std::bit_cast<std::uint32_t>(bend_taken_[1])) {
        bend_taken_ = {bend_, bend_range_};
        global_bend_ = std::exp2(((bend_range_ * 23.0) + 1.0) * ((bend_ - 0.5) * 2.0) / 12.0);
    }
    const double global_bend = global_bend_;
    // A patch without pan, pitch or filter envelopes, filter or random
    // filter: its voices held by the ADSR's sustain, or by the volume
    // envelope where it has one, take held_plain_block.
    const bool held_patch = keep_held_ && config_.pan_env.pts.size() < 2 && config_.pitch_env.pts.size() < 2 &&
                            config_.filter_env.pts.size() < 2 && !(config_.cutoff < 0.995f) &&
                            !(config_.rnd_cut > 0) && !(config_.rnd_res > 0);
    const bool enveloped = config_.env.size() >= 2;

    // Chains follow the zone list: new zones get fresh chains, removed
    // zones take theirs (and its echo and reverb memory) with them. The
    // three lists change only here, together.
    const std::size_t zone_count = config_.zones.size();
    if (chain_engaged_.size() != zone_count) {
        if (chains_.size() > zone_count) chains_.resize(zone_count);
        while (chains_.size() < zone_count) chains_.push_back(insert_chain_new(sr));
        zone_mix_.resize(zone_count);
        chain_engaged_.assign(zone_count, kNotTaken);
    }
    // Whether a chain is engaged is taken again only where its settings'
    // bits moved since the last render.
    static_assert(sizeof(InsertParams) == 14 * sizeof(float));
    bool any_engaged = false;
    for (std::size_t z = 0; z < zone_count; ++z) {
        InsertParams& taken = chains_[z].settings;
        const InsertParams& now = config_.zones[z].fx;
        if (chain_engaged_[z] == kNotTaken || std::memcmp(&taken, &now, sizeof taken) != 0) {
            taken = now;
            chain_engaged_[z] = insert_chain_is_active(taken) ? 1 : 0;
        }
        if (chain_engaged_[z] == 1) {
            zone_mix_[z].assign(block.size(), 0.0f);
            any_engaged = true;
        } else {
            zone_mix_[z].clear();
        }
    }

    // The patch's envelopes, filter and ADSR steps, taken for the first
    // voice that needs more than a held plain block.
    CallSetup setup;
    bool setup_taken = false;
    const std::size_t sample_count = samples_.size();
    bool any_finished = false;
    for (SamplerVoice& v : voices_) {
        if (v.zone >= zone_count || v.zone >= sample_count || !samples_[v.zone]) {
            v.finished = true;
            any_finished = true;
            continue;
        }
        float* out = zone_mix_[v.zone].empty() ? block.data() : zone_mix_[v.zone].data();
        const Zone& zn = config_.zones[v.zone];
        const DecodedSample& smp = *samples_[v.zone];
        if (held_patch && !v.slice &&
            (enveloped ? v.stage != 3 && held_plain_block<true>(v, zn, smp, out, frames, global_bend, config_, sr)
                       : v.stage == 2 && held_plain_block<false>(v, zn, smp, out, frames, global_bend, config_, sr))) {
            any_finished = any_finished || v.finished;
            continue;
        }
        if (!setup_taken) {
            setup = call_setup(config_, sr);
            setup_taken = true;
        }
        const float s = setup.s, attack_step = setup.attack_step, decay_step = setup.decay_step,
                    release_n = setup.release_n, fp = setup.fp, kp = setup.kp, fade_step = setup.fade_step,
                    dt = setup.dt;
        const bool filter_runs = setup.filter_runs, random_filter = setup.random_filter;
        const std::array<PointEnv, 4>& envs = setup.envs;
        const float* x = smp.values.data();
        const std::size_t nframes = smp.frames();
        double start_bound, end_bound;
        if (v.slice) {
            start_bound = std::floor(v.slice_start);
            end_bound = std::min(static_cast<double>(nframes), std::floor(v.slice_end));
        } else {
            end_bound = static_cast<double>(effective_end(zn, nframes));
            start_bound = std::min(static_cast<double>(zn.start), end_bound);
        }
        const bool loop = zn.loop_mode != 0 && zn.loop_end > zn.loop_start + 8 && zn.loop_end <= nframes;
        const double ls = zn.loop_start, le = zn.loop_end;
        bool expressing = false;
        const float neutral[3] = {0, 0, 0.5f};
        if (v.target[0] == v.current[0] && v.target[1] == v.current[1] && v.target[2] == v.current[2]) {
            // Nothing moves (what a voice without expression does): the
            // loop below with each target its current value.
            v.increment = {};
            expressing = v.current[0] != neutral[0] || v.current[1] != neutral[1] || v.current[2] != neutral[2];
        } else {
            for (int e = 0; e < 3; ++e) {
                v.increment[e] = v.target[e] == v.current[e] ? 0.0f : (v.target[e] - v.current[e]) / std::max<float>(static_cast<float>(frames), 1);
                expressing = expressing || v.current[e] != neutral[e] || v.target[e] != neutral[e];
            }
        }
        v.snap = false;
        // A voice with no expression has bend, pressure and timbre at their
        // neutral values, whose ratios are exactly 1.
        float bend_ratio = expressing ? std::exp2(v.current[0] / 12.0f) : 1.0f, pressure = 1 + 0.5f * v.current[1],
              timbre = expressing ? std::exp2((v.current[2] - 0.5f) * 4.0f) : 1.0f;
        // Most voices of an imported module play a sample under a volume
        // envelope and nothing else: for them the loop below is built
        // without the steps they skip, and the pitch step, the same on
        // every frame, is multiplied out once.
        const bool plain = !random_filter && !expressing && !envs[1].in_use() && !envs[2].in_use() &&
                           !filter_runs && !v.slice;
        // The bend, pressure and timbre that the loop moves go in by value:
        // locals of the loop's own. Both forms are inlined: a form called out
        // of line would have the references it captures stored for every
        // voice, plain or not.
        auto frame_loop = [&](auto plain_tag, auto& w, float bend_ratio, float pressure,
                              float timbre) __attribute__((always_inline)) {
        constexpr bool kPlain = decltype(plain_tag)::value;
        [[maybe_unused]] const double plain_step = w.step * global_bend * 1.0 * static_cast<double>(bend_ratio);
        // The volume envelope's value where it cannot move over the block:
        // a held voice already past the sustain point stays there (its time
        // only grows, and the note is let go between blocks), and a released
        // voice whose time is past every point reads the last point's value.
        // Taken once instead of searched for on every frame.
        [[maybe_unused]] bool envelope_holds = false;
        [[maybe_unused]] float held_level = 0.0f;
        if (kPlain && envs[0].in_use() && dt >= 0.0f && std::isfinite(dt)) {
            const float t0 = w.env_time[0];
            if (w.stage != 3 && envs[0].sustain_valid() && t0 >= envs[0].t(**envs[0].sustain_at)) {
                envelope_holds = true;
                held_level = envs[0].value_at(envs[0].t(**envs[0].sustain_at));
            } else if (w.stage == 3) {
                bool past = true;
                for (std::size_t i = 0; i < envs[0].n() && past; ++i) past = envs[0].t(i) < t0;
                envelope_holds = past;
                held_level = (*envs[0].pts).back()[1];
            }
        }
        // A voice reads its volume envelope at its own time, which only grows
        // by dt a frame, as is when released and, when held, while it stays
        // before the sustain point and the loop's end: the block's times
        // first (the same additions), then the envelope at them, four frames
        // at a time. Held past either, the time folds back (or holds, above).
        constexpr std::size_t kEnvelopeRun = 256;
        [[maybe_unused]] float envelope_times[kEnvelopeRun];
        [[maybe_unused]] float envelope_levels[kEnvelopeRun];
        [[maybe_unused]] bool levels_ready = false;
        // A released voice fading by a fixed step takes its times, fades,
        // envelope values, levels and end test in one pass where the block
        // is one stretch of each (fade_out_block), its levels left in
        // envelope_levels; otherwise in the passes below.
        [[maybe_unused]] bool fused_fade = false;
        [[maybe_unused]] FadeOutEnd fused_end;
        if constexpr (kPlain) {
            if (envs[0].in_use() && w.stage == 3 && (w.quick_release || config_.fade > 0) && dt >= 0.0f &&
                std::isfinite(dt) && frames > 0 && frames <= kEnvelopeRun) {
                const FadeOutRun run{w.env_time[0], dt, w.fade_level, w.quick_release ? dt / 0.006f : fade_step,
                                     held_level,    envs[0].t(envs[0].n() - 1), w.quick_release};
                fused_fade = fade_out_block(envelope_holds ? std::span<const std::array<float, 2>>{} : *envs[0].pts,
                                            run, frames, envelope_levels, fused_end, true, &w.fade_kept);
            }
        }
        if (kPlain && !fused_fade && envs[0].in_use() && !envelope_holds && dt >= 0.0f && std::isfinite(dt) &&
            frames > 0 && frames <= kEnvelopeRun) {
            const PointEnv& e = envs[0];
            // The sums frame by frame, without their chain where one step in
            // whole units gives them (64 frames a call).
            float t = w.env_time[0];
            for (std::size_t n = 0; n < frames; n += 64)
                t = synth_x_detail::age_run(t, dt, std::min<std::size_t>(64, frames - n), envelope_times + n);
            // The conditions under which folded() moves a time hold for
            // every earlier time when they do not for the block's last.
            bool unfolded = w.stage == 3;
            if (!unfolded) {
                const bool before_sustain = !e.sustain_valid() || !(t >= e.t(**e.sustain_at));
                bool before_loop_end = true;
                if (e.loop_valid()) {
                    const float a = e.t((**e.loop_at)[0]), b = e.t((**e.loop_at)[1]);
                    before_loop_end = !(t >= b && b > a);
                }
                unfolded = before_sustain && before_loop_end;
            }
            if (unfolded) {
                levels_ready = true;
                point_envelope_values(*e.pts, envelope_times, frames, envelope_levels);
            }
        }
        auto env_value = [&](std::size_t e) {
            w.env_time[e] += dt;
            return envs[e].value_at(w.stage == 3 ? w.env_time[e] : envs[e].folded(w.env_time[e]));
        };
        // The volume envelope or the ADSR over frame n of the block: false on
        // the frame that ends the voice.
        auto volume_step = [&](std::size_t n) __attribute__((always_inline)) -> bool {
            if (envs[0].in_use()) {
                float ev;
                if (kPlain && envelope_holds) {
                    w.env_time[0] += dt;
                    ev = held_level;
                } else if (kPlain && levels_ready) {
                    w.env_time[0] = envelope_times[n];
                    ev = envelope_levels[n];
                } else {
                    ev = env_value(0);
                }
                const float last_t = envs[0].t(envs[0].n() - 1);
                if (w.stage == 3) {
                    if (w.quick_release) w.fade_level -= dt / 0.006f;
                    else if (config_.fade > 0) w.fade_level -= fade_step;
                    else if (w.env_time[0] >= last_t) w.fade_level = 0;
                    w.level = ev * std::max(w.fade_level, 0.0f);
                    if (w.level <= 0.0004f && (w.fade_level <= 0 || w.env_time[0] >= last_t || w.quick_release)) {
                        w.finished = true;
                        return false;
                    }
                } else {
                    w.level = ev;
                }
            } else {
                switch (w.stage) {
                case 0:
                    w.level += attack_step;
                    if (w.level >= 1) {
                        w.level = 1;
                        w.stage = 1;
                    }
                    break;
                case 1:
                    if (w.level > s) w.level = std::max(w.level - decay_step, s);
                    if (w.level <= s + 0.0001f) w.stage = 2;
                    break;
                case 3:
                    w.level -= std::max(w.level, 0.05f) * 1.5f / release_n * (w.quick_release ? 20.0f : 1.0f);
                    if (w.level <= 0.0005f) w.finished = true;
                    break;
                default:
                    break;
                }
                if (w.finished) return false;
            }
            return true;
        };
        // A plain voice takes its positions first and then its reads and mix
        // in lanes, after its levels where they move (the volume steps of
        // the frames, as the frame loop takes them): the same operations,
        // frame by frame the same bits. Held by the ADSR's sustain or read
        // from the volume envelope's times above while the key is down, its
        // level takes no step of its own. Every position the walk leaves
        // lies in [0, end_bound), so the reads stay inside a sample whose
        // frames count below 2^31; a reversed voice without a loop only
        // moves down from where it starts.
        if constexpr (kPlain) {
            if (nframes < 0x7fffffffu && !(plain_step < 0.0) &&
                (loop || w.direction > 0 || w.position < end_bound - 1)) {
                const bool enveloped = envs[0].in_use();
                const bool steady = enveloped ? w.stage != 3 && (envelope_holds || levels_ready) : w.stage == 2;
                const PlainVoiceWalk walk{start_bound, end_bound, ls, le, loop, zn.loop_mode == 2, plain_step};
                const PlainVoiceRead read{x,      static_cast<std::int32_t>(end_bound),
                                          static_cast<std::int32_t>(loop ? zn.loop_start : 0),
                                          loop,   w.gain,
                                          pressure, w.left_gain,
                                          w.right_gain};
                double positions[kEnvelopeRun];
                float levels[kEnvelopeRun];
                for (std::size_t base = 0; base < frames;) {
                    const std::size_t count = std::min(frames - base, kEnvelopeRun);
                    // The frames whose volume step leaves the voice sounding.
                    std::size_t heard = count;
                    bool level_ended = false;
                    // A released voice fading out by a fixed step a frame over
                    // envelope levels known for the block: its fades are the
                    // frame-by-frame differences without their chain, then its
                    // levels and the frame it ends on, as volume_step takes
                    // them.
                    const bool fading = !steady && enveloped && w.stage == 3 && (levels_ready || envelope_holds) &&
                                        (w.quick_release || config_.fade > 0);
                    // The levels the mix reads where they move.
                    const float* level_row = levels;
                    if (fused_fade) {
                        // One run: the block is at most kEnvelopeRun frames.
                        heard = fused_end.heard;
                        level_ended = fused_end.ended;
                        w.fade_level = fused_end.fade;
                        w.env_time[0] = fused_end.time;
                        w.level = fused_end.level;
                        w.finished = level_ended;
                        level_row = envelope_levels;
                    } else if (fading) {
                        const float fall = w.quick_release ? dt / 0.006f : fade_step;
                        const float last_t = envs[0].t(envs[0].n() - 1);
                        float fades[kEnvelopeRun], held_times[kEnvelopeRun];
                        const float* times = levels_ready ? envelope_times + base : held_times;
                        float fade = w.fade_level, time = w.env_time[0];
                        for (std::size_t m = 0; m < count; m += 64) {
                            const std::size_t k = std::min<std::size_t>(64, count - m);
                            fade = synth_x_detail::stepped_down_run(fade, fall, k, fades + m);
                            if (!levels_ready) time = synth_x_detail::age_run(time, dt, k, held_times + m);
                        }
                        heard = fade_out_levels(levels_ready ? envelope_levels + base : nullptr, held_level, fades,
                                                times, last_t, w.quick_release, count, levels, level_ended);
                        const std::size_t at = level_ended ? heard : count - 1;
                        w.fade_level = fades[at];
                        w.env_time[0] = times[at];
                        w.level = levels[at];
                        w.finished = level_ended;
                    } else if (!steady)
                        for (heard = 0; heard < count; ++heard) {
                            if (!volume_step(base + heard)) {
                                level_ended = true;
                                break;
                            }
                            levels[heard] = w.level;
                        }
                    bool ended = false;
                    // A run that is one stretch leaves its positions to the mix.
                    PlainStretch stretch;
                    const std::size_t done = plain_voice_walk(walk, w.position, w.direction, heard, positions, ended,
                                                              &stretch, &w.walk_kept);
                    const auto mix = [&](const auto& levels_or_level) __attribute__((always_inline)) {
                        if (stretch.frames > 0)
                            plain_voice_mix(read, stretch, levels_or_level, done, out + 2 * base);
                        else
                            plain_voice_mix(read, positions, levels_or_level, done, out + 2 * base);
                    };
                    // The frame whose position ends the voice has taken its
                    // volume step too. (Where the volume steps ran ahead of
                    // such a frame, the voice ends with this block and its
                    // level is never read again.)
                    const std::size_t stepped = done + (ended ? 1 : 0);
                    if (steady && enveloped && levels_ready) {
                        if (stepped > 0) {
                            w.env_time[0] = envelope_times[base + stepped - 1];
                            w.level = envelope_levels[base + stepped - 1];
                        }
                        mix(envelope_levels + base);
                    } else if (steady) {
                        // The time's sums, without their chain (the block's
                        // times are free here: the level holds).
                        if (enveloped && stepped > 0) {
                            w.env_time[0] = held_time_run(w.env_time[0], dt, stepped, w.time_kept);
                            w.level = held_level;
                        }
                        // Every frame's level is the voice's.
                        mix(w.level);
                    } else {
                        mix(level_row);
                    }
                    base += done;
                    if (ended || level_ended) {
                        w.finished = true;
                        break;
                    }
                }
                return;
            }
        }
        for (std::size_t n = 0; n < frames; ++n) {
            float f = fp, k = kp;
            if (!kPlain && random_filter) {
                f = 40.0f * std::pow(500.0f, w.cutoff);
                k = 1.0f / (7.0f * w.reso + 0.6f);
            }
            if (!kPlain && expressing) {
                for (int e = 0; e < 3; ++e) {
                    if (w.increment[e] == 0) continue;
                    w.current[e] += w.increment[e];
                    if ((w.increment[e] > 0 && w.current[e] >= w.target[e]) ||
                        (w.increment[e] < 0 && w.current[e] <= w.target[e])) {
                        w.current[e] = w.target[e];
                        w.increment[e] = 0;
                    }
                }
                bend_ratio = std::exp2(w.current[0] / 12.0f);
                pressure = 1 + 0.5f * w.current[1];
                timbre = std::exp2((w.current[2] - 0.5f) * 4.0f);
            }
            if (!kPlain && envs[3].in_use()) {
                const float ev = env_value(3);
                f = 110.0f * std::exp2(0.25f + std::clamp(config_.it_cut * ev, 0.0f, 127.0f) / 24.0f);
            }
            if (!kPlain && envs[1].in_use()) {
                const float p = std::clamp(w.pan + env_value(1), -1.0f, 1.0f);
                const float th = (p + 1.0f) * std::numbers::pi_v<float> / 4.0f;
                w.left_gain = 1.2f * std::cos(th);
                w.right_gain = 1.2f * std::sin(th);
            }
            [[maybe_unused]] const double pitch_ratio = !kPlain && envs[2].in_use() ? std::exp2(env_value(2) / 12.0f) : 1.0;
            if (!volume_step(n)) break;
            if (loop) {
                if (w.direction > 0 && w.position >= le) {
                    if (zn.loop_mode == 2) {
                        w.direction = -1;
                        w.position = 2 * le - w.position;
                    } else {
                        w.position = w.position - le + ls;
                    }
                } else if (w.direction < 0 && w.position <= ls) {
                    w.direction = 1;
                    w.position = 2 * ls - w.position;
                }
            }
            // Written so that a position that is not a number ends the voice too.
            if (!(w.position >= start_bound) || (loop && w.position >= end_bound) ||
                (!loop && w.direction > 0 && w.position >= end_bound - 1)) {
                w.finished = true;
                break;
            }
            const std::size_t i = static_cast<std::size_t>(w.position);
            const float frac = static_cast<float>(w.position - static_cast<double>(i));
            std::size_t j = i + 1;
            if (static_cast<double>(j) >= end_bound) j = loop ? zn.loop_start : i;
            if (i >= nframes || j >= nframes) {
                w.finished = true;
                break;
            }
            float left = x[2 * i] + frac * (x[2 * j] - x[2 * i]);
            float right = x[2 * i + 1] + frac * (x[2 * j + 1] - x[2 * i + 1]);
            if (!kPlain && filter_runs) {
                if (timbre != 1.0f) f *= timbre;
                f = std::min(std::max(f, 20.0f), 0.45f * sr);
                const float g = std::tan(std::numbers::pi_v<float> * f / sr);
                const float a1 = 1.0f / (1.0f + g * (g + k)), a2 = g * a1, a3 = g * a2;
                for (int c = 0; c < 2; ++c) {
                    float& ic1 = w.filter[2 * c];
                    float& ic2 = w.filter[2 * c + 1];
                    const float in = c == 0 ? left : right;
                    const float d = in - ic2;
                    const float band = a1 * ic1 + a2 * d;
                    const float low = ic2 + a2 * ic1 + a3 * d;
                    ic1 = 2 * band - ic1;
                    ic2 = 2 * low - ic2;
                    (c == 0 ? left : right) = low;
                }
            }
            float a = w.level * w.gain * pressure;
            if (!kPlain && w.slice) {
                const double in = (w.position - w.slice_start) / (static_cast<double>(smp.rate) * 0.003);
                const double out = (w.slice_end - w.position) / w.slice_fade;
                a *= static_cast<float>(std::clamp(std::min({in, out, 1.0}), 0.0, 1.0));
            }
            out[2 * n] += left * a * w.left_gain;
            out[2 * n + 1] += right * a * w.right_gain;
            if constexpr (kPlain)
                w.position += plain_step * w.direction;
            else
                w.position += w.step * global_bend * pitch_ratio * static_cast<double>(bend_ratio) * w.direction;
        }
        };
        // The full frame loop works on a copy of the voice's state: the output may
        // alias the voice's fields as far as the compiler knows, which would
        // have it store and reload the position, level and filter every
        // frame. A plain voice's passes read and write its fields once a run,
        // so it works on the voice itself, without the two copies.
        if (plain) {
            frame_loop(std::true_type{}, v, bend_ratio, pressure, timbre);
        } else {
            SamplerVoiceState w = v;
            frame_loop(std::false_type{}, w, bend_ratio, pressure, timbre);
            static_cast<SamplerVoiceState&>(v) = w;
        }
        any_finished = any_finished || v.finished;
    }
    // An engaged chain runs even when its zone has no voice left, so echoes
    // and reverb ring out.
    for (std::size_t z = 0; any_engaged && z < zone_count; ++z) {
        std::vector<float>& mix = zone_mix_[z];
        if (mix.empty()) continue;
        for (std::size_t n = 0; n + 1 < mix.size(); n += 2) {
            const auto lr = insert_chain_process(chains_[z], mix[n], mix[n + 1]);
            block[n] += lr[0];
            block[n + 1] += lr[1];
        }
    }
    if (any_finished) std::erase_if(voices_, [](const SamplerVoice& v) { return v.finished; });
}

}  // namespace tovu::daw
