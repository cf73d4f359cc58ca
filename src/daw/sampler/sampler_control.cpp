// The Sampler's two control surfaces: the fourteen knobs and the zone
// command language with its read-outs.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <numeric>

#include "daw/sampler/insert_chain.h"
#include "daw/sampler/sampler.h"

namespace tovu::daw {
namespace {

// Numbers the commands take as whole numbers: truncated, negative and NaN
// as 0, too large as the largest.
std::uint64_t whole(double x) {
    // Testing !(x > 0) rather than x <= 0 also catches NaN, which fails every comparison.
    if (!(x > 0)) return 0;
    // As a double the literal rounds to 2^64, so whatever gets past this test fits 64 bits.
    // Converting a larger double to an integer would be undefined.
    if (x >= 18446744073709551615.0) return std::numeric_limits<std::uint64_t>::max();
    return static_cast<std::uint64_t>(x);
}

// Commands may come with a short number list: each position that is not there takes the caller's
// fallback.
double arg(std::span<const double> n, std::size_t i, double fallback) { return i < n.size() ? n[i] : fallback; }

std::uint8_t key_byte(double x) { return static_cast<std::uint8_t>(std::clamp(std::isnan(x) ? 0.0 : x, 0.0, 127.0)); }

// Limits a frame position to the sample's length: with 500 frames, 1000.7 becomes 500. A zone
// without a decoded sample has a length of 0, so its positions all become 0.
std::uint32_t frame_field(double x, std::size_t frames) {
    const double c = std::clamp(std::isnan(x) ? 0.0 : x, 0.0, 4294967295.0);
    return static_cast<std::uint32_t>(std::min<double>(static_cast<double>(frames), std::trunc(c)));
}

// Line k belongs to zone k. An empty field still takes its line, which keeps the lines in step
// with the zone indexes.
std::string sampler_control_join_lines(const std::vector<Zone>& zones, std::string Zone::*field) {
    std::string out;
    for (std::size_t i = 0; i < zones.size(); ++i) {
        if (i) out += '\n';
        out += zones[i].*field;
    }
    return out;
}

// Whether name is the knob's name: a length test and a compare of a known
// length, which the compiler makes a load or two. A track's automation
// lanes set their knob by name on every 64-frame piece (a module's bend
// curves), where string_view's out-of-line compare took some 250
// instructions a call down the chain of names.
template <std::size_t N>
bool knob_named(std::string_view name, const char (&knob)[N]) {
    // N counts the literal's closing zero, hence N - 1. The length test comes first so that memcmp
    // never reads past the end of name.
    return name.size() == N - 1 && std::memcmp(name.data(), knob, N - 1) == 0;
}

}  // namespace

// Tune and gain are turned back into 0 to 1 knob positions, the inverse of set_param: tune 0 reads
// 0.5 and gain 0 reads 24 / 36, about 0.67. A patch may hold values outside the knob's reach; the
// clamp limits only what is shown. The two bend knobs live in the sampler itself, so the written
// config does not carry them.
ParamViews Sampler::params() const {
    const SamplerConfig& c = config_;
    return {{"attack", c.attack},
            {"decay", c.decay},
            {"sustain", c.sustain},
            {"release", c.release},
            {"tune", std::clamp(c.tune / 24.0f + 0.5f, 0.0f, 1.0f)},
            {"gain", std::clamp((c.gain + 24.0f) / 36.0f, 0.0f, 1.0f)},
            {"cutoff", c.cutoff},
            {"reso", c.reso},
            {"bend", bend_},
            {"bend range", bend_range_},
            {"rnd cut", c.rnd_cut},
            {"rnd res", c.rnd_res},
            {"rnd vol", c.rnd_vol},
            {"rnd pan", c.rnd_pan}};
}

void Sampler::set_param(std::string_view name, float value) {
    // A value that is not finite would be saved as null, which a patch
    // cannot be read back from: it is ignored.
    if (!param_value_usable(value)) return;
    // Tune spans -12 to 12 and gain -24 to 12, so a knob at 0.75 stores tune 6 and gain 3. A name
    // that matches no knob changes nothing.
    const float v = clamp01(value);
    SamplerConfig& c = config_;
    if (knob_named(name, "attack")) c.attack = v;
    else if (knob_named(name, "decay")) c.decay = v;
    else if (knob_named(name, "sustain")) c.sustain = v;
    else if (knob_named(name, "release")) c.release = v;
    else if (knob_named(name, "tune")) c.tune = (v - 0.5f) * 24.0f;
    else if (knob_named(name, "gain")) c.gain = 36.0f * v - 24.0f;
    else if (knob_named(name, "cutoff")) c.cutoff = v;
    else if (knob_named(name, "reso")) c.reso = v;
    else if (knob_named(name, "bend")) bend_ = v;
    else if (knob_named(name, "bend range")) bend_range_ = v;
    else if (knob_named(name, "rnd cut")) c.rnd_cut = v;
    else if (knob_named(name, "rnd res")) c.rnd_res = v;
    else if (knob_named(name, "rnd vol")) c.rnd_vol = v;
    else if (knob_named(name, "rnd pan")) c.rnd_pan = v;
}

std::string Sampler::query(std::string_view key) const {
    if (key == "config") return write_sampler_config(config_);
    if (key == "names") return sampler_control_join_lines(config_.zones, &Zone::name);
    if (key == "files") return sampler_control_join_lines(config_.zones, &Zone::file);
    if (key == "error") return last_error_;
    return {};
}

// Takes zone index, field number and value, and answers 0 when there is no such zone. Field
// numbers 0 to 15 follow the order in which the "zones" command lists a zone, so the two must
// change together.
std::vector<double> Sampler::set_zone_field(std::span<const double> numbers) {
    const std::uint64_t i = whole(arg(numbers, 0, 0));
    if (i >= config_.zones.size()) return {0};
    Zone& z = config_.zones[i];
    // samples_ runs parallel to the zones but may be shorter or hold an empty entry; the length
    // then counts as 0.
    const std::size_t frames = i < samples_.size() && samples_[i] ? samples_[i]->frames() : 0;
    const std::uint64_t k = whole(arg(numbers, 1, 0));
    const double x = arg(numbers, 2, 0);
    const float xf = static_cast<float>(x);
    switch (k) {
    case 0: z.root = key_byte(x); break;
    case 1: z.lo = key_byte(x); break;
    case 2: z.hi = key_byte(x); break;
    case 3: z.vlo = key_byte(x); break;
    case 4: z.vhi = key_byte(x); break;
    case 5: z.tune = std::clamp(xf, -1200.0f, 1200.0f); break;
    case 6: z.vol = std::clamp(xf, -48.0f, 18.0f); break;
    case 7: z.pan = std::clamp(xf, -1.0f, 1.0f); break;
    case 8: z.loop_mode = static_cast<std::uint8_t>(std::clamp(std::isnan(x) ? 0.0 : x, 0.0, 2.0)); break;
    case 9: z.loop_start = frame_field(x, frames); break;
    case 10: z.loop_end = frame_field(x, frames); break;
    // Switches are on above one half; NaN compares false and so means off.
    case 11: z.one_shot = x > 0.5; break;
    case 12: z.start = frame_field(x, frames); break;
    case 13: z.end = frame_field(x, frames); break;
    case 14: z.reverse = x > 0.5; break;
    case 15: z.track = std::clamp(xf, 0.0f, 1.0f); break;
    default:
        // Insert settings are numbered from 100: field 107 is insert index 7, the same index that
        // "zfx" reads back.
        if (k >= 100 && k <= 113) insert_params_set_index(z.fx, static_cast<std::size_t>(k - 100), xf);
        break;
    }
    // Keeps lo <= hi whichever end was set: lo = 80 on a zone covering 20 to 60 leaves it covering
    // 60 to 80.
    if (z.lo > z.hi) std::swap(z.lo, z.hi);
    return {1};
}

// Sets the zone's root and tune from its measured pitch. Below 30 Hz counts as no pitch found, and
// the zone stays as it is; answer only decides whether that case returns -1 or nothing.
std::vector<double> Sampler::detect(std::size_t zone, bool answer) {
    const float f = zone_root_hz(*this, zone);
    if (f < 30.0f || zone >= config_.zones.size()) return answer ? std::vector<double>{-1} : std::vector<double>{};
    // Note number with 440 Hz as 69 and twelve notes to the octave. For 450 Hz, m is about 69.39:
    // root becomes 69, tune about -38.9, and the answer is 69 and 38.9. Tune gets the deviation
    // negated because it corrects it, while the answer reports it.
    const double m = 12.0 * std::log2(static_cast<double>(f) / 440.0) + 69.0;
    const double r = std::round(m);
    Zone& z = config_.zones[zone];
    z.root = static_cast<std::uint8_t>(std::clamp(r, 0.0, 127.0));
    z.tune = static_cast<float>((m - r) * -100.0);
    return {static_cast<double>(z.root), (m - r) * 100.0};
}

// Brings one zone of another patch into this one, on a single key. The file is loaded as for
// "add", then the source zone's settings are laid over the new zone.
std::vector<double> Sampler::merge(std::string_view json, std::span<const double> numbers) {
    SamplerConfigResult parsed = parse_sampler_config(json);
    if (!parsed.ok || parsed.config.zones.empty()) return {-1};
    const std::vector<Zone>& zs = parsed.config.zones;
    // Prefers the first zone that covers key 60, otherwise the patch's first zone. The reference
    // points into parsed, not config_.zones, so adding a zone cannot invalidate it.
    auto it = std::find_if(zs.begin(), zs.end(), [](const Zone& z) { return z.lo <= 60 && 60 <= z.hi; });
    const Zone& src = it != zs.end() ? *it : zs.front();
    auto added = add_zone_from_file(src.file);
    if (auto* err = std::get_if<std::string>(&added)) {
        last_error_ = *err;
        return {-1};
    }
    const std::size_t i = std::get<std::size_t>(added);
    Zone& z = config_.zones[i];
    const int k = static_cast<int>(std::clamp(std::isnan(arg(numbers, 0, 60)) ? 0.0 : arg(numbers, 0, 60), 0.0, 127.0));
    z.name = src.name;
    z.lo = z.hi = static_cast<std::uint8_t>(k);
    // Moves the root as far as key 60 moves to k, so the source keeps its interval between key and
    // root: root 48 placed on key 72 becomes 60.
    z.root = static_cast<std::uint8_t>(std::clamp(k + src.root - 60, 0, 127));
    z.tune = src.tune;
    z.pan = src.pan;
    z.loop_mode = src.loop_mode;
    // One-shot follows from the loop mode alone; the source's own one_shot flag is not read.
    z.one_shot = src.loop_mode == 0;
    z.loop_start = src.loop_start;
    // The loop end set when the file was added acts as the upper limit for the source's.
    if (src.loop_mode != 0) z.loop_end = std::min(z.loop_end, src.loop_end);
    return {static_cast<double>(i)};
}

std::vector<double> Sampler::command(std::string_view name, std::span<const double> numbers, std::string_view text) {
    // Read up front for the commands that address a zone. Others use the first number differently:
    // "add_lib" and "merge" as a key, "env" as an envelope number.
    const std::uint64_t i = whole(arg(numbers, 0, 0));
    const bool has_zone = i < config_.zones.size();
    if (name == "add" || name == "add_lib") {
        auto added = add_zone_from_file(std::string(text));
        if (auto* err = std::get_if<std::string>(&added)) {
            last_error_ = *err;
            return {-1};
        }
        const std::size_t z = std::get<std::size_t>(added);
        if (name == "add") {
            // When no pitch is found the zone simply keeps the root and tune it was added with.
            detect(z, false);
        } else {
            Zone& zn = config_.zones[z];
            // Range and root share one key, so the sound plays untransposed there.
            zn.lo = zn.hi = zn.root = key_byte(arg(numbers, 0, 60));
            zn.one_shot = true;
            const double t = arg(numbers, 1, 0);
            zn.track = std::isfinite(t) ? static_cast<float>(std::clamp(t, 0.0, 1.0)) : 0.0f;
        }
        return {static_cast<double>(z)};
    }
    if (name == "merge") return merge(text, numbers);
    if (name == "remove") {
        if (!has_zone) return {0};
        config_.zones.erase(config_.zones.begin() + static_cast<std::ptrdiff_t>(i));
        // The sample goes with its zone, or every later zone would be paired with its neighbour's
        // sample.
        if (i < samples_.size()) samples_.erase(samples_.begin() + static_cast<std::ptrdiff_t>(i));
        // Later zones have just moved down one index, so no sounding voice is carried across the
        // removal.
        voices_.clear();
        return {1};
    }
    if (name == "count") return {static_cast<double>(config_.zones.size())};
    if (name == "zones") {
        std::vector<double> out;
        out.reserve(config_.zones.size() * 20);
        for (std::size_t z = 0; z < config_.zones.size(); ++z) {
            const Zone& zn = config_.zones[z];
            const DecodedSample* s = z < samples_.size() ? samples_[z].get() : nullptr;
            // Twenty numbers a zone, so zone z starts at 20 * z. Slots 16 and 17 are the sample's
            // frames and rate, 0 without a sample, and the last two are always 0.
            out.insert(out.end(), {double(zn.root), double(zn.lo), double(zn.hi), double(zn.vlo), double(zn.vhi),
                                   double(zn.tune), double(zn.vol), double(zn.pan), double(zn.loop_mode),
                                   double(zn.loop_start), double(zn.loop_end), zn.one_shot ? 1.0 : 0.0,
                                   double(zn.start), double(zn.end), zn.reverse ? 1.0 : 0.0, double(zn.track),
                                   s ? double(s->frames()) : 0.0, s ? double(s->rate) : 0.0, 0.0, 0.0});
        }
        return out;
    }
    if (name == "set") return set_zone_field(numbers);
    if (name == "zfx") {
        if (!has_zone) return {};
        std::vector<double> out;
        for (std::size_t f = 0; f < 14; ++f) out.push_back(insert_param_at(config_.zones[i].fx, f));
        return out;
    }
    if (name == "env") {
        const std::uint64_t e = whole(arg(numbers, 0, 0));
        // The amplitude envelope is kept in separate config fields, so it is gathered into an Env
        // to be read like the other three.
        const Env amp{config_.env, config_.env_sustain, config_.env_loop};
        const Env& env = e == 0 ? amp : e == 1 ? config_.pan_env : e == 2 ? config_.pitch_env : config_.filter_env;
        // Five leading numbers, then a pair per point: three points give 11 numbers. -1 stands for
        // an absent sustain or loop, and fade is the patch's single value whichever envelope is
        // asked for.
        std::vector<double> out = {env.sustain ? double(*env.sustain) : -1.0, env.looped ? double((*env.looped)[0]) : -1.0,
                                   env.looped ? double((*env.looped)[1]) : -1.0, double(config_.fade),
                                   double(env.pts.size())};
        for (const auto& p : env.pts) out.insert(out.end(), {double(p[0]), double(p[1])});
        return out;
    }
    if (name == "drop_env") {
        config_.env.clear();
        config_.env_sustain.reset();
        config_.env_loop.reset();
        config_.fade = 0;
        return {1};
    }
    if (name == "peaks") {
        const std::size_t w = static_cast<std::size_t>(std::clamp<std::uint64_t>(whole(arg(numbers, 1, 256)), 8, 2048));
        // A missing zone is passed as the zone count, an index just past the last zone.
        return zone_peaks(*this, has_zone ? i : config_.zones.size(), w);
    }
    if (name == "detect") return has_zone ? detect(i, true) : std::vector<double>{-1};
    if (name == "spread") {
        // Indexes are sorted, not the zones, so zone numbers and their pairing with samples_ stay
        // unchanged.
        std::vector<std::size_t> order(config_.zones.size());
        std::iota(order.begin(), order.end(), 0);
        std::stable_sort(order.begin(), order.end(),
                         [&](std::size_t a, std::size_t b) { return config_.zones[a].root < config_.zones[b].root; });
        const std::size_t n = order.size();
        auto root = [&](std::size_t j) { return static_cast<int>(config_.zones[order[j]].root); };
        for (std::size_t j = 0; j < n; ++j) {
            Zone& z = config_.zones[order[j]];
            const int r = root(j);
            // Neighbours split the keys midway between their roots: roots 48, 60 and 72 give 0 to
            // 54, 55 to 66 and 67 to 127. The min matters for equal roots, where midpoint plus one
            // would put lo above the zone's own root; such zones share that key.
            z.lo = static_cast<std::uint8_t>(j == 0 ? 0 : std::min(r, (root(j - 1) + r) / 2 + 1));
            z.hi = static_cast<std::uint8_t>(j + 1 == n ? 127 : std::max(r, (r + root(j + 1)) / 2));
        }
        return {1};
    }
    if (name == "autoloop") return {has_zone && zone_auto_loop(*this, i) ? 1.0 : 0.0};
    return {};
}

}  // namespace tovu::daw
