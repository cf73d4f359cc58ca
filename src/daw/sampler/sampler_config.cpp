/*
 * Turns a sampler patch from JSON text into a SamplerConfig and back. Reading goes down from the
 * whole text to the config, its zones and envelopes, and each zone's insert settings; at each of
 * these records a table of keys yields an index, and the callback stores the value in the member
 * for that index. Writing walks the same tree and emits the keys in table order. The only state
 * passed along is the Reader's or Writer's place in the text, so each helper must consume or emit
 * exactly one whole value. Keys, indexes and default numbers have to agree between the two
 * directions.
 */
#include "daw/sampler/sampler_config.h"

#include <cmath>

#include "json/reader.h"
#include "json/record.h"
#include "json/writer.h"

namespace tovu::daw {

using json::FieldSpec;
using json::NumType;
using json::Reader;
using json::Writer;

namespace {

// Reals also take null as their default, and a value that is not finite is
// written as that default, so a written patch always reads back.
float real(Reader& r, float dflt) { return r.read_f32_or_null(dflt); }
void real(Writer& w, float v, float dflt) { w.f32(std::isfinite(v) ? v : dflt); }

std::vector<std::array<float, 2>> read_pts(Reader& r) { return json::read_f32_pairs(r, 0.0f); }

// Each point becomes an inner array of two numbers. A coordinate that is not finite is replaced
// rather than dropped, so the pair keeps its length: {infinity, 0.5} is written as [0, 0.5].
void write_pts(Writer& w, const std::vector<std::array<float, 2>>& pts) {
    w.begin_array();
    for (const auto& p : pts) {
        // Announces the inner array as an item of the outer one; the calls inside the inner array
        // do the same for its two numbers.
        w.element();
        w.begin_array();
        w.element();
        real(w, p[0], 0.0f);
        w.element();
        real(w, p[1], 0.0f);
        w.end_array();
    }
    w.end_array();
}

// Null means no index, which differs from index 0. The null test has to come first, since
// read_unsigned expects a number.
std::optional<std::uint64_t> read_index(Reader& r) {
    if (r.read_null_if_next()) return std::nullopt;
    return r.read_unsigned(NumType::U64);
}

// The pair is there as a whole or not at all: null gives an empty optional, otherwise both numbers
// are read into slots 0 and 1.
std::optional<std::array<std::uint64_t, 2>> read_index_pair(Reader& r) {
    if (r.read_null_if_next()) return std::nullopt;
    std::array<std::uint64_t, 2> p{};
    json::read_pair(r, [&](int k) { p[k] = r.read_unsigned(NumType::U64); });
    return p;
}

// The counterpart of read_index: an index of 0 is written as 0, because the test is on the
// optional and not on its value.
void write_index(Writer& w, const std::optional<std::uint64_t>& v) {
    if (v) w.u64(*v);
    else w.null();
}

void write_index_pair(Writer& w, const std::optional<std::array<std::uint64_t, 2>>& v) {
    if (!v) {
        w.null();
        return;
    }
    w.begin_array();
    w.element();
    w.u64((*v)[0]);
    w.element();
    w.u64((*v)[1]);
    w.end_array();
}

// The order must match the pointer array in insert_field, since reading and writing both pair key
// and member by position alone. For example, "drive" is entry 3 here and &p.drive is entry 3
// there.
constexpr FieldSpec kInsertFields[] = {{"filter"}, {"cutoff"}, {"reso"}, {"drive"}, {"crush"},
                                       {"rate"},   {"punch"},  {"squash"}, {"echo"}, {"time"},
                                       {"fb"},     {"verb"},   {"size"},  {"widen"}};

// Gives access to a member by its place in kInsertFields. The returned pointer points into p, not
// into the local array, so it stays good as long as p does. The index is not checked and must be
// below the table's size.
float* insert_field(InsertParams& p, std::size_t i) {
    float* f[] = {&p.filter, &p.cutoff, &p.reso, &p.drive, &p.crush, &p.rate,  &p.punch,
                  &p.squash, &p.echo,   &p.time, &p.fb,    &p.verb,  &p.size, &p.widen};
    return f[i];
}

// The default for a null comes from a second, untouched InsertParams, so the defaults are set in
// the struct alone and write_insert picks up the same ones. Members the callback is not called for
// keep their initial values.
InsertParams read_insert(Reader& r) {
    InsertParams p;
    InsertParams defaults;
    json::read_record(r, "InsertParams", kInsertFields, [&](std::size_t i) {
        *insert_field(p, i) = real(r, *insert_field(defaults, i));
    });
    return p;
}

void write_insert(Writer& w, const InsertParams& p) {
    // insert_field takes a non-const reference, so the member pointers are taken from a copy.
    InsertParams copy = p;
    InsertParams d;
    w.begin_object();
    for (std::size_t i = 0; i < std::size(kInsertFields); ++i) {
        w.key(kInsertFields[i].key);
        real(w, *insert_field(copy, i), *insert_field(d, i));
    }
    w.end_object();
}

// The positions are the indexes tested in read_env, where everything after 0 and 1 falls to the
// looped branch; a fourth key would need a branch of its own.
constexpr FieldSpec kEnvFields[] = {{"pts", true}, {"sustain"}, {"looped"}};

Env read_env(Reader& r) {
    Env e;
    json::read_record(r, "Env", kEnvFields, [&](std::size_t i) {
        if (i == 0) e.pts = read_pts(r);
        else if (i == 1) e.sustain = read_index(r);
        else e.looped = read_index_pair(r);
    });
    return e;
}

void write_env(Writer& w, const Env& e) {
    w.begin_object();
    w.key("pts");
    write_pts(w, e.pts);
    w.key("sustain");
    write_index(w, e.sustain);
    w.key("looped");
    write_index_pair(w, e.looped);
    w.end_object();
}

// The position of a key is its case label in read_zone: "track" is entry 17 and is read by case
// 17. A key put in the middle shifts the labels after it, so a new one is simplest to add at the
// end, together with its case and its line in write_zone.
constexpr FieldSpec kZoneFields[] = {
    {"name", true},      {"file", true},       {"root", true},     {"lo", true},     {"hi", true},
    {"vlo", true},       {"vhi", true},        {"tune", true},     {"vol", true},    {"pan", true},
    {"loop_mode", true}, {"loop_start", true}, {"loop_end", true}, {"one_shot", true}, {"start", true},
    {"end", true},       {"reverse", true},    {"track", true},    {"fx", false}};

Zone read_zone(Reader& r) {
    Zone z;
    // The casts would wrap a number that is too large (300 would become 44), so they rely on the
    // reader holding to the width named in the call.
    auto u8 = [&] { return static_cast<std::uint8_t>(r.read_unsigned(NumType::U8)); };
    auto u32 = [&] { return static_cast<std::uint32_t>(r.read_unsigned(NumType::U32)); };
    json::read_record(r, "Zone", kZoneFields, [&](std::size_t i) {
        switch (i) {
            case 0: r.read_string_into(z.name); break;
            case 1: r.read_string_into(z.file); break;
            case 2: z.root = u8(); break;
            case 3: z.lo = u8(); break;
            case 4: z.hi = u8(); break;
            case 5: z.vlo = u8(); break;
            case 6: z.vhi = u8(); break;
            case 7: z.tune = real(r, 0.0f); break;
            case 8: z.vol = real(r, 1.0f); break;
            case 9: z.pan = real(r, 0.0f); break;
            case 10: z.loop_mode = u8(); break;
            case 11: z.loop_start = u32(); break;
            case 12: z.loop_end = u32(); break;
            case 13: z.one_shot = r.read_bool(); break;
            case 14: z.start = u32(); break;
            case 15: z.end = u32(); break;
            case 16: z.reverse = r.read_bool(); break;
            case 17: z.track = real(r, 1.0f); break;
            case 18: z.fx = read_insert(r); break;
        }
    });
    return z;
}

void write_zone(Writer& w, const Zone& z) {
    w.begin_object();
    w.key("name");
    w.string(z.name);
    w.key("file");
    w.string(z.file);
    w.key("root");
    w.u64(z.root);
    w.key("lo");
    w.u64(z.lo);
    w.key("hi");
    w.u64(z.hi);
    w.key("vlo");
    w.u64(z.vlo);
    w.key("vhi");
    w.u64(z.vhi);
    w.key("tune");
    real(w, z.tune, 0.0f);
    w.key("vol");
    real(w, z.vol, 1.0f);
    w.key("pan");
    real(w, z.pan, 0.0f);
    w.key("loop_mode");
    w.u64(z.loop_mode);
    w.key("loop_start");
    w.u64(z.loop_start);
    w.key("loop_end");
    w.u64(z.loop_end);
    w.key("one_shot");
    w.boolean(z.one_shot);
    w.key("start");
    w.u64(z.start);
    w.key("end");
    w.u64(z.end);
    w.key("reverse");
    w.boolean(z.reverse);
    w.key("track");
    real(w, z.track, 1.0f);
    w.key("fx");
    write_insert(w, z.fx);
    w.end_object();
}

// As with the zone table, positions are the case labels in read_sampler_config: "fade" is entry 13
// and is read by case 13.
constexpr FieldSpec kConfigFields[] = {
    {"name"},   {"zones", true}, {"attack"},    {"decay"},      {"sustain"},  {"release"},   {"tune"},  {"gain"},
    {"cutoff"}, {"reso"},        {"env"},       {"env_sustain"}, {"env_loop"}, {"fade"},      {"pan_env"},
    {"pitch_env"}, {"filter_env"}, {"it_cut"},  {"rnd_vol"},    {"rnd_pan"},  {"rnd_cut"},   {"rnd_res"}};

}  // namespace

// Starts from a default SamplerConfig, so a field without a callback keeps the struct's own
// default. The numbers passed to real apply when the key is present but null.
SamplerConfig read_sampler_config(Reader& r) {
    SamplerConfig c;
    json::read_record(r, "Config", kConfigFields, [&](std::size_t i) {
        switch (i) {
            case 0: r.read_string_into(c.name); break;
            case 1: c.zones = json::read_list<Zone>(r, read_zone); break;
            case 2: c.attack = real(r, 0.0f); break;
            case 3: c.decay = real(r, 0.3f); break;
            case 4: c.sustain = real(r, 1.0f); break;
            case 5: c.release = real(r, 0.25f); break;
            case 6: c.tune = real(r, 0.0f); break;
            case 7: c.gain = real(r, 0.0f); break;
            case 8: c.cutoff = real(r, 1.0f); break;
            case 9: c.reso = real(r, 0.0f); break;
            case 10: c.env = read_pts(r); break;
            case 11: c.env_sustain = read_index(r); break;
            case 12: c.env_loop = read_index_pair(r); break;
            case 13: c.fade = real(r, 0.0f); break;
            case 14: c.pan_env = read_env(r); break;
            case 15: c.pitch_env = read_env(r); break;
            case 16: c.filter_env = read_env(r); break;
            case 17: c.it_cut = real(r, 0.0f); break;
            case 18: c.rnd_vol = real(r, 0.0f); break;
            case 19: c.rnd_pan = real(r, 0.0f); break;
            case 20: c.rnd_cut = real(r, 0.0f); break;
            case 21: c.rnd_res = real(r, 0.0f); break;
        }
    });
    return c;
}

void write_sampler_config(Writer& w, const SamplerConfig& c) {
    w.begin_object();
    w.key("name");
    w.string(c.name);
    w.key("zones");
    w.begin_array();
    for (const Zone& z : c.zones) {
        w.element();
        write_zone(w, z);
    }
    w.end_array();
    const std::pair<const char*, std::pair<float, float>> reals1[] = {
        {"attack", {c.attack, 0.0f}}, {"decay", {c.decay, 0.3f}},  {"sustain", {c.sustain, 1.0f}},
        {"release", {c.release, 0.25f}}, {"tune", {c.tune, 0.0f}}, {"gain", {c.gain, 0.0f}},
        {"cutoff", {c.cutoff, 1.0f}}, {"reso", {c.reso, 0.0f}}};
    for (const auto& [k, v] : reals1) {
        w.key(k);
        real(w, v.first, v.second);
    }
    w.key("env");
    write_pts(w, c.env);
    w.key("env_sustain");
    write_index(w, c.env_sustain);
    w.key("env_loop");
    write_index_pair(w, c.env_loop);
    w.key("fade");
    real(w, c.fade, 0.0f);
    w.key("pan_env");
    write_env(w, c.pan_env);
    w.key("pitch_env");
    write_env(w, c.pitch_env);
    w.key("filter_env");
    write_env(w, c.filter_env);
    const std::pair<const char*, float> reals2[] = {
        {"it_cut", c.it_cut}, {"rnd_vol", c.rnd_vol}, {"rnd_pan", c.rnd_pan}, {"rnd_cut", c.rnd_cut}, {"rnd_res", c.rnd_res}};
    for (const auto& [k, v] : reals2) {
        w.key(k);
        real(w, v, 0.0f);
    }
    w.end_object();
}

SamplerConfigResult parse_sampler_config(std::string_view text) {
    SamplerConfigResult res;
    res.ok = json::read_whole(text, res.error, [&](Reader& r) { res.config = read_sampler_config(r); });
    // A failure can come after the callback has stored a config, so it is reset: with ok false the
    // caller gets a default config beside the error, never a partly accepted one.
    if (!res.ok) res.config = SamplerConfig{};
    return res;
}

// Wraps the Writer overload for callers that want the text itself. The text is taken only once the
// outermost object has been closed.
std::string write_sampler_config(const SamplerConfig& c) {
    Writer w(json::Layout::Compact);
    write_sampler_config(w, c);
    return w.take();
}

}  // namespace tovu::daw
