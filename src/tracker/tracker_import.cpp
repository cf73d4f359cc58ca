/*
 * Turns the bytes of a module into imported tracks, writing the samples they need to disk on the
 * way. read_tracker_module parses and plays the module, then walks the note groups; the first
 * group of an instrument makes decode_module_samples write its WAV files and build its sampler
 * patch, and later groups reuse that result. Instruments without notes are never decoded, and one
 * with nothing playable yields no track. The first failure to parse, create the folder or write a
 * file ends the import with a message, while files written before it stay in the cache.
 */
#include "tracker/tracker_import.h"

#include <algorithm>
#include <bit>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <system_error>

#include "tracker/tracker_playback.h"
#include "daw/sampler/sampler_config.h"
#include "platform/atomic_file.h"
#include "platform/file_read.h"
#include "seqhelp/sample_format_steps.h"
#include "text/text_case.h"
#include "text/utf8.h"

namespace tovu::daw::tracker {

namespace {

// Appends to `out` without clearing it, which lets a caller put a prefix there first. Characters
// are judged as decoded code points, so accented letters survive.
void sanitize(std::string_view name, std::string& out, bool dash) {
    std::size_t i = 0;
    while (i < name.size()) {
        const std::size_t at = i;
        const char32_t c = text::utf8_decode(name, i);
        // Guarantees progress when the decoder consumes nothing, as the loop would otherwise never
        // end.
        if (i == at) ++i;
        if (text::is_unicode_alphabetic(c) || text::is_unicode_numeric(c) || (dash && c == U'-'))
            text::utf8_append(out, c);
        else
            out.push_back('_');
    }
}

void put16(std::vector<std::uint8_t>& b, std::uint32_t v) {
    b.push_back(static_cast<std::uint8_t>(v));
    b.push_back(static_cast<std::uint8_t>(v >> 8));
}
void put32(std::vector<std::uint8_t>& b, std::uint32_t v) {
    put16(b, v & 0xFFFF);
    put16(b, v >> 16);
}

// Builds a plain 44-byte PCM header followed by the codes. The RIFF size leaves out the first
// eight bytes of the file, hence 36 plus the data: 100 samples give 200 data bytes and a RIFF size
// of 236. The byte rate is twice the sample rate because one mono frame takes two bytes.
std::vector<std::uint8_t> mono16_wav(const std::vector<std::int16_t>& pcm, std::uint32_t rate) {
    std::vector<std::uint8_t> b;
    const std::uint32_t data = static_cast<std::uint32_t>(pcm.size() * 2);
    b.reserve(44 + data);
    for (char c : std::string_view("RIFF")) b.push_back(static_cast<std::uint8_t>(c));
    put32(b, 36 + data);
    for (char c : std::string_view("WAVEfmt ")) b.push_back(static_cast<std::uint8_t>(c));
    put32(b, 16);
    put16(b, 1);
    put16(b, 1);
    put32(b, rate);
    put32(b, rate * 2);
    put16(b, 2);
    put16(b, 16);
    for (char c : std::string_view("data")) b.push_back(static_cast<std::uint8_t>(c));
    put32(b, data);
    // The codes as they are held: little-endian, as the file keeps them.
    static_assert(std::endian::native == std::endian::little);
    const std::size_t head = b.size();
    b.resize(head + pcm.size() * 2);
    if (!pcm.empty()) std::memcpy(b.data() + head, pcm.data(), pcm.size() * 2);
    return b;
}

// A sample file of the module cache: one already holding these bytes (the
// module was imported before) is kept as it is, any other replaced. The
// cache's files are made again by any later import of their module, so a
// replacement does not wait for the device.
int write_sample_file(const std::string& file, std::span<const std::uint8_t> wav) {
    // The result is 0 both for a file left alone and for a good write; other values are error
    // numbers, which the caller hands to strerror.
    const platform::FileReadResult old = platform::read_file(file, wav.size());
    if (old.ok() && old.bytes.size() == wav.size() &&
        (wav.empty() || std::memcmp(old.bytes.data(), wav.data(), wav.size()) == 0))
        return 0;
    return platform::write_file_atomic(file, wav, platform::FileFlush::none);
}

std::string tracker_import_two_digits(std::size_t n) {
    std::string s = std::to_string(n);
    return s.size() < 2 ? "0" + s : s;
}

float param_of(double seconds, double offset, double scale) {
    return static_cast<float>(std::min(1.0, std::sqrt(std::max(seconds - offset, 0.0) * scale)));
}

Env patch_envelope(const std::vector<ModuleEnvelopePoint<float>>& pts, std::optional<std::size_t> sustain,
                   std::optional<EnvLoop> loop, float tick_seconds) {
    Env e;
    // A single point describes no movement, so the envelope stays empty and its sustain and loop
    // indices are not carried over either.
    if (pts.size() < 2) return e;
    e.pts = seqhelp::module_envelope_points(pts, tick_seconds);
    if (sustain) e.sustain = *sustain;
    if (loop) e.looped = std::array<std::uint64_t, 2>{loop->first, loop->second};
    return e;
}

}  // namespace

std::string default_module_cache_folder() {
    std::error_code ec;
    std::filesystem::path tmp = std::filesystem::temp_directory_path(ec);
    if (ec) tmp = "/tmp";
    return (tmp / "tovudesk-tracker").string();
}

void sanitize_name_strict(std::string_view name, std::string& out) { sanitize(name, out, false); }
void sanitize_name_dash(std::string_view name, std::string& out) { sanitize(name, out, true); }

// Looks for the words anywhere in the lowercased name, so "Percussion 2" matches through "perc".
// The importer uses the answer to mark a track as melodic or not.
bool classify_drum_name(std::string_view name) {
    static constexpr std::string_view kWords[] = {
        "kick", "bass drum", "bassdrum", "snare",    "hat",        "cymbal",     "crash", "ride",   "splash",
        "tom",  "clap",      "rim",      "cowbell",  "conga",      "bongo",      "wood block", "woodblock", "tambourine",
        "shaker", "perc",    "drum",     "cabasa",   "claves",     "triangle",   "agogo", "timbale", "stick"};
    const std::string lower = text::utf8_to_lower(name);
    return std::any_of(std::begin(kWords), std::end(kWords),
                       [&](std::string_view w) { return lower.find(w) != std::string::npos; });
}

std::string module_sample_folder_name(std::span<const std::uint8_t> bytes, const std::string& path) {
    std::filesystem::path p(path);
    std::string stem = p.has_filename() ? text::utf8_lossy(p.stem().string()) : std::string("module");
    if (!p.has_filename()) stem = "module";
    std::string out;
    sanitize_name_dash(stem, out);
    std::uint32_t h = 0x811C9DC5u;
    // An FNV-1a hash over evenly spaced bytes keeps the cost flat for big files. Below 8192 bytes
    // the step is 1 and each byte counts; a file of 1,000,000 bytes uses a step of 244 and hashes
    // 4099 of them. Changing the step or the constants gives known modules new folder names.
    const std::size_t step = std::max<std::size_t>(bytes.size() / 4096, 1);
    for (std::size_t i = 0; i < bytes.size(); i += step) {
        h ^= bytes[i];
        h *= 0x01000193u;
    }
    char hex[9];
    std::snprintf(hex, sizeof hex, "%08x", h);
    return out + "_" + hex;
}

// Joins neighbouring keys into zones, writes each sample the zones use, then condenses the volume
// envelope into attack, decay, sustain and release. `index` is the instrument's zero-based
// position and goes into the file names. tick_seconds converts envelope ticks, so it has to match
// the tempo the module starts with.
ModulePatchOutcome decode_module_samples(const ModuleInstrument& in, std::size_t index, const std::string& folder,
                                         float tick_seconds) {
    if (in.samples.empty()) return std::monostate{};
    std::error_code ec;
    std::filesystem::create_directories(folder, ec);
    if (ec) return folder + ": " + ec.message();
    std::vector<std::optional<std::string>> paths(in.samples.size());
    SamplerConfig cfg;
    const std::size_t keys = std::min<std::size_t>(in.sample_map.size(), 128);
    for (std::size_t k = 0; k < keys;) {
        const std::uint8_t s = in.sample_map[k];
        // Skips keys that are unmapped, that point past the sample list or whose sample has no
        // data; they end up in no zone.
        if (s == 0xFF || s >= in.samples.size() || in.samples[s].pcm.empty()) {
            ++k;
            continue;
        }
        auto note_at = [&](std::size_t key) { return key < in.note_map.size() ? in.note_map[key] : std::int8_t{0}; };
        const std::int8_t t = note_at(k);
        // The zone grows while both the sample and the transposition stay the same, since a zone
        // has a single root. If keys 0 to 59 use sample 0 and keys 60 to 119 sample 1, two zones
        // come out.
        std::size_t h = k;
        while (h + 1 < keys && in.sample_map[h + 1] == s && note_at(h + 1) == t) ++h;
        const ModuleSample& smp = in.samples[s];
        // Written once per sample, even when several zones use it. The two numbers in front keep
        // equally named samples apart: the third instrument's second sample named "Kick" becomes
        // "03_01_Kick.wav".
        if (!paths[s]) {
            std::string name = tracker_import_two_digits(index + 1) + "_" + tracker_import_two_digits(s) + "_";
            sanitize_name_strict(smp.name, name);
            name += ".wav";
            std::string file = text::utf8_lossy((std::filesystem::path(folder) / name).string());
            std::replace(file.begin(), file.end(), '\\', '/');
            const std::uint32_t rate = std::clamp<std::uint32_t>(smp.c5_speed, 1000, 384000);
            std::vector<std::uint8_t> wav = mono16_wav(smp.pcm, rate);
            if (int err = write_sample_file(file, wav); err != 0)
                return file + ": " + std::string(std::strerror(err));
            paths[s] = file;
        }
        Zone z;
        z.name = text::utf8_trim(smp.name).empty() ? in.name : smp.name;
        z.file = *paths[s];
        z.lo = static_cast<std::uint8_t>(k);
        z.hi = static_cast<std::uint8_t>(h);
        // The root is the key at which the sample plays at its own rate, so a transposition up
        // moves it down: with a note offset of 12 and no relative note it is 48, and key 60 sounds
        // an octave higher.
        z.root = static_cast<std::uint8_t>(std::clamp(60 - (t + smp.relative_note), 0, 127));
        z.tune = smp.finetune_cents;
        z.pan = 0.0f;
        z.vol = std::clamp(smp.gain_db + in.gain_db, -48.0f, 18.0f);
        const std::uint32_t frames = static_cast<std::uint32_t>(smp.pcm.size());
        z.loop_end = frames;
        // Loops of two frames or fewer are ignored: 10 to 12 is dropped, 10 to 13 kept. The sum is
        // done in 64 bits so that a huge start cannot wrap round and pass. Without a loop the end
        // stays at the sample's length.
        if (smp.looped && std::uint64_t{smp.loop_start} + 2 < smp.loop_end) {
            z.loop_mode = smp.ping_pong ? 2 : 1;
            z.loop_start = std::min(smp.loop_start, frames);
            z.loop_end = std::min(smp.loop_end, frames);
        }
        cfg.zones.push_back(std::move(z));
        k = h + 1;
    }
    if (cfg.zones.empty()) return std::monostate{};

    double A = 0, D = 0, release;
    bool enveloped = in.vol_env.size() >= 2;
    if (enveloped) {
        auto time = [&](std::size_t i) { return in.vol_env[i].tick * static_cast<double>(tick_seconds); };
        const std::uint8_t peak = seqhelp::peak_envelope_byte(in.vol_env, 0);
        // The divisor for the sustain level is at least 1, so a silent envelope does not divide by
        // zero.
        const double R = peak < 2 ? 1.0 : peak;
        std::size_t k = 0;
        for (std::size_t i = 0; i < in.vol_env.size(); ++i)
            if (in.vol_env[i].value >= R - 0.5) {
                k = i;
                break;
            }
        A = time(k);
        double T = 0, L;
        const std::size_t last = in.vol_env.size() - 1;
        // A sustain point at or after the peak splits the envelope into decay before it and tail
        // after it. Otherwise the decay runs to the last point and the tail is zero. At 0.02 s per
        // tick, points (0,0), (10,64), (30,32), (50,0) held at index 2 give an attack of 0.2 s, a
        // decay of 0.4 s, a sustain of 0.5 and a tail of 0.4 s.
        if (in.vol_sustain && *in.vol_sustain >= k && *in.vol_sustain <= last) {
            const std::size_t s = *in.vol_sustain;
            D = std::max(time(s) - A, 0.0);
            T = std::max(time(last) - time(s), 0.0);
            L = in.vol_env[s].value;
        } else {
            D = std::max(time(last) - A, 0.0);
            L = in.vol_env[last].value;
        }
        cfg.sustain = static_cast<float>(std::min(1.0, L / R));
        // The longer of the tail and the fade decides the release; a NaN fade leaves it to the
        // tail. The result is held between 12 ms and 6 s.
        release = std::isnan(in.fade_s) ? T : std::max<double>(T, in.fade_s);
        release = std::clamp(release, 0.012, 6.0);
        // The full envelope travels with the patch beside the four condensed values, with levels
        // scaled from 0..64 to 0..1.
        for (const auto& p : in.vol_env) cfg.env.push_back({static_cast<float>(p.tick * tick_seconds), p.value / 64.0f});
        if (in.vol_sustain) cfg.env_sustain = *in.vol_sustain;
        if (in.vol_loop) cfg.env_loop = std::array<std::uint64_t, 2>{in.vol_loop->first, in.vol_loop->second};
        cfg.fade = in.fade_s;
        cfg.decay = param_of(D, 0.005, 0.25);
    } else {
        cfg.sustain = 1.0f;
        cfg.decay = 0.22079402f;
        release = in.fade_s > 0 ? std::min(in.fade_s, 6.0f) : 0.012;
        if (in.fade_s > 0) {
            // A fade without a volume envelope is given a flat one at full level, held at its
            // second point.
            cfg.env = {{0.0f, 1.0f}, {0.001f, 1.0f}};
            cfg.env_sustain = 1;
            cfg.fade = in.fade_s;
        } else {
            cfg.fade = 0.0f;
        }
    }
    cfg.attack = param_of(A, 0.0005, 0.25);
    cfg.release = param_of(release, 0.004, 1.0 / 6.0);
    cfg.pan_env = patch_envelope(in.pan_env, in.pan_sustain, in.pan_loop, tick_seconds);
    cfg.pitch_env = patch_envelope(in.pitch_env, in.pitch_sustain, in.pitch_loop, tick_seconds);
    cfg.filter_env = patch_envelope(in.filter_env, in.filter_sustain, in.filter_loop, tick_seconds);
    cfg.name = in.name;
    cfg.tune = 0.0f;
    cfg.gain = 0.0f;
    cfg.cutoff = 1.0f;
    cfg.reso = 0.0f;
    cfg.it_cut = 127.0f;
    cfg.rnd_vol = in.random_volume;
    cfg.rnd_pan = in.random_pan;
    cfg.rnd_cut = in.random_cutoff;
    cfg.rnd_res = in.random_resonance;
    // The raw cutoff and its unit form are set together and must stay in step. An instrument with
    // its filter switched off keeps the open values set above.
    if (in.filter_cutoff_on) {
        cfg.it_cut = in.filter_cutoff;
        cfg.cutoff = it_cutoff_to_unit(in.filter_cutoff);
    }
    if (in.filter_resonance_on) cfg.reso = std::min(1.0f, in.filter_resonance / 127.0f);
    return ModulePatch{write_sampler_config(cfg)};
}

ImportOutcome read_tracker_module(std::span<const std::uint8_t> bytes, const std::string& path,
                                  const std::string& cache_folder) {
    ParseOutcome parsed = parse_tracker_module(bytes);
    if (auto* err = std::get_if<std::string>(&parsed)) return std::move(*err);
    const TrackerModule& m = std::get<TrackerModule>(parsed);
    PlayedModule played = module_to_project(m);
    const std::string folder = (std::filesystem::path(cache_folder) / module_sample_folder_name(bytes, path)).string();
    // A tick lasts 2.5 / tempo seconds: 20 ms at 125. Tempo changes later in the song do not alter
    // the envelope times in the patches, and the floor of 32 rules out a division by zero.
    const float tick_seconds = 2.5f / std::max<float>(m.initial_tempo, 32);

    ImportResult r;
    r.tempo_bpm = played.tempo_map.front().bpm;
    r.tempo_map = played.tempo_map;
    r.length_beats = played.length_beats;
    r.title = m.title;
    // Three states per instrument: outer empty means not decoded yet, inner empty means decoded
    // with nothing playable, and a string is the finished patch. The middle state saves a second
    // decoding when an unplayable instrument has several groups.
    std::vector<std::optional<std::optional<std::string>>> patches(m.instruments.size());
    for (const NoteGroup& g : played.groups) {
        if (g.notes.empty() || g.instrument >= m.instruments.size()) continue;
        auto& slot = patches[g.instrument];
        if (!slot) {
            ModulePatchOutcome o = decode_module_samples(m.instruments[g.instrument], g.instrument, folder, tick_seconds);
            if (auto* err = std::get_if<std::string>(&o)) return std::move(*err);
            if (auto* p = std::get_if<ModulePatch>(&o)) slot = std::optional<std::string>(std::move(p->json));
            else slot = std::optional<std::string>();
        }
        if (!*slot) continue;
        const ModuleInstrument& in = m.instruments[g.instrument];
        ImportedTrack t;
        std::string name(text::utf8_trim(in.name));
        if (name.empty()) name = "Instrument " + std::to_string(g.instrument + 1);
        // Channels are shown counted from one: channel 2 of "Bass" becomes "Bass (ch 3)".
        if (g.has_channel) name += " (ch " + std::to_string(g.channel + 1) + ")";
        t.name = std::move(name);
        t.notes = g.notes;
        for (const auto& [b, v] : g.volume_points) t.volume_points.push_back({b, v * m.mix_gain});
        t.bend_points = g.bend_points;
        if (!g.cutoff_points.empty()) t.extra_lanes.push_back({"cutoff", g.cutoff_points});
        if (!g.reso_points.empty()) t.extra_lanes.push_back({"reso", g.reso_points});
        t.patch_ref = **slot;
        t.level = m.mix_gain * 0.8f;
        t.pan = 0.0f;
        t.bend_range = g.bend_range;
        t.program = 0;
        t.bank = 0;
        t.named = true;
        t.melodic = !classify_drum_name(in.name);
        t.channel = 0;
        r.tracks.push_back(std::move(t));
    }
    return r;
}

}  // namespace tovu::daw::tracker
