/*
 * Keeps the table of named parameters with their defaults and ranges, and converts parameter
 * values and sources to and from JSON. Values live in a map keyed by name, and the table fills in
 * whatever the map lacks. Writes through the setter are clamped to the table's range, and the JSON
 * reader goes through that same setter, so loaded values obey the same limits. Text output first
 * builds a JSON value and then writes it with sorted keys. Saturating number conversions sit
 * alongside for turning doubles into counts.
 */
#include "body/params.h"

#include "body/json_records.h"

#include <algorithm>
#include <cmath>

#include "json/writer.h"

namespace tovu::body {

namespace {

// Columns are name, default, minimum, maximum, group. The position of a row is its public index,
// so inserting or reordering rows renumbers parameters. kParamCount must equal the number of rows:
// extra rows do not compile, and missing ones would leave null names for the lookup to compare.
constexpr ParamRow kRows[kParamCount] = {
    {"height", 1.7, 0.8, 2.4, "body"},         {"build", 1.0, 0.6, 1.6, "body"},
    {"arm_span", 1.0, 0.8, 1.25, "body"},      {"head_scale", 1.0, 0.7, 1.4, "body"},
    {"seal", 3.0, 1.0, 8.0, "body"},           {"sr", 22050, 8000, 96000, "sim"},
    {"steps", 800, 50, 40000, "sim"},          {"margin", 16, 8, 40, "sim"},
    {"up", 2.0, 1.0, 4.0, "sim"},              {"c_air", 343, 100, 2000, "medium"},
    {"c_body", 1.0, 0.5, 4.0, "medium"},       {"rho_body", 4.0, 0.2, 12.0, "medium"},
    {"damping", 0.002, 0.0, 0.2, "medium"},    {"sponge", 8.0, 2.0, 24.0, "medium"},
    {"mic_sep", 0.18, 0.02, 0.6, "mic"},       {"mic_dist", 0.15, 0.02, 1.0, "mic"},
    {"tension", 0.5, 0.0, 5.0, "membrane"},    {"coupling", 1.0, 0.0, 5.0, "membrane"},
    {"threshold", 0.0, -2.0, 3.0, "membrane"}, {"stiffness", 1.0, 0.01, 10.0, "membrane"},
    {"relief", 0.008, 0.0, 0.06, "membrane"},  {"mem_time", 3.0, 0.2, 20.0, "membrane"},
    {"mem_every", 8.0, 1.0, 64.0, "membrane"}, {"reinit_every", 20, 1, 200, "membrane"},
    {"band", 6.0, 3.0, 16.0, "membrane"},      {"drive_mode", 1.0, 0.0, 1.0, "membrane"},
    {"drive_tau", 0.01, 0.0005, 0.5, "membrane"}, {"iso", 0.0, -0.05, 0.05, "mesh"},
    {"smooth", 3.0, 0.0, 30.0, "mesh"},        {"decimate", 0.0, 0.0, 0.1, "mesh"},
    {"wav_bits", 16, 16, 32, "audio"},         {"wav_gain", 0.9, 0.05, 1.0, "audio"},
    {"wav_repeat", 4.0, 1.0, 32.0, "audio"},   {"wav_gap", 0.25, 0.0, 2.0, "audio"},
    {"crease_mode", 0.0, 0.0, 1.0, "detail"},  {"crease_levels", 3.0, 1.0, 6.0, "detail"},
    {"crease_tol", 2.0, 0.5, 10.0, "detail"},  {"crease_min", 60, 20, 400, "detail"},
    {"crease_depth", 3.5, 0.0, 10.0, "detail"}, {"crease_width", 5.0, 1.0, 20.0, "detail"},
    {"noise_amp", 1.2, 0.0, 5.0, "detail"},    {"noise_freq", 60, 10, 300, "detail"},
    {"detail_level", 1.0, 0.0, 2.0, "detail"}, {"sig_dur", 0.5, 0.1, 2.0, "listen"},
    {"sig_sr", 16000, 8000, 32000, "listen"},  {"sig_rho", 40, 1, 200, "listen"},
    {"sig_excite", 1.0, 0.0, 2.0, "listen"},
};

// The value must already be known to be an object. A member of another type, such as a string,
// counts as missing.
float json_member_f32(const json::Value& obj, std::string_view key, float def) {
    const json::Value* v = obj.find(key);
    if (v && v->is_number()) return static_cast<float>(v->as_double());
    return def;
}

// Recursion sorts nested objects too, while arrays keep their order because position carries
// meaning there. Scalars go straight to the plain writer.
void write_sorted(const json::Value& v, json::Writer& w) {
    switch (v.kind()) {
    case json::Value::Kind::Object:
        w.begin_object();
        for (const json::Value::Member* m : v.sorted_members()) {
            w.key(m->first);
            write_sorted(m->second, w);
        }
        w.end_object();
        break;
    case json::Value::Kind::Array:
        w.begin_array();
        for (const json::Value& e : v.items()) {
            w.element();
            write_sorted(e, w);
        }
        w.end_array();
        break;
    default:
        json::write(v, w);
    }
}

}  // namespace

// No range check: i must be below kParamCount.
const ParamRow& param_row(std::size_t i) { return kRows[i]; }

// The pointer refers to the static table, so it stays valid for the whole run; null means the name
// is unknown.
const ParamRow* body_param_info(std::string_view name) {
    for (const ParamRow& r : kRows)
        if (name == r.name) return &r;
    return nullptr;
}

ParamMap param_defaults() {
    ParamMap m;
    for (auto& [name, def] : param_default_pairs()) m.emplace(std::move(name), def);
    return m;
}

// A stored value is returned as it is, without clamping, so a map filled by other means than
// body_param_set_value can yield values outside the range.
double body_param_get(const ParamMap& params, std::string_view name) {
    auto it = params.find(name);
    if (it != params.end()) return it->second;
    const ParamRow* r = body_param_info(name);
    return r ? r->def : 0.0;
}

float body_param_f32(const ParamMap& params, std::string_view name) {
    return static_cast<float>(body_param_get(params, name));
}

std::uint64_t round_count(double v) {
    // Written as a negated comparison so that NaN, which fails every comparison, also gives 0.
    if (!(v > 0)) return 0;
    double r = std::round(v);
    // The constant is 2^64. UINT64_MAX itself has no exact double, and converting a double of 2^64
    // or more to a 64-bit integer is undefined, so the test comes before the cast.
    if (r >= 18446744073709551616.0) return UINT64_MAX;
    return static_cast<std::uint64_t>(r);
}

// Differs from round_count just in dropping the fraction: 2.9 gives 2 here and 3 there.
std::uint64_t trunc_count(double v) {
    if (!(v > 0)) return 0;
    if (v >= 18446744073709551616.0) return UINT64_MAX;
    return static_cast<std::uint64_t>(v);
}

// Going through 64 bits lets large values saturate instead of wrapping: 5e9 gives 4294967295.
std::uint32_t round_u32(double v) {
    std::uint64_t c = round_count(v);
    return c > 0xFFFFFFFFull ? 0xFFFFFFFFu : static_cast<std::uint32_t>(c);
}

std::uint64_t body_param_count(const ParamMap& params, std::string_view name) {
    return round_count(body_param_get(params, name));
}

bool body_param_set_value(ParamMap& params, std::string_view name, double value) {
    const ParamRow* r = body_param_info(name);
    if (!r) return false;
    // For height, 3.0 is stored as 2.4, but infinity is stored as the default 1.7 and not as the
    // maximum. Finiteness is tested first because clamp would let NaN through.
    double v = std::isfinite(value) ? std::clamp(value, r->min, r->max) : r->def;
    params.insert_or_assign(std::string(name), v);
    return true;
}

// Unknown kinds share the name of kind 0. body_params_from_json holds the reverse mapping, so a
// new kind needs an entry in both.
const char* waveform_name(std::uint8_t kind) {
    switch (kind) {
    case 1: return "sine_burst";
    case 2: return "impulse";
    default: return "ricker";
    }
}

// Members are set in a fixed order here; sorting happens later, in json_sorted_text. The reader
// requires "params" but does not look at "format".
json::Value body_params_to_json(const ParamMap& params, const std::vector<BodySource>& sources) {
    json::Value root = json::Value::object();
    root.set("format", json::Value::string("tovu-body/1"));
    json::Value p = json::Value::object();
    for (auto& [name, value] : param_json_entries(params)) p.set(std::move(name), json::Value::number(value));
    root.set("params", std::move(p));
    json::Value arr = json::Value::array();
    for (json::Value& o : source_json_objects(sources)) arr.push_back(std::move(o));
    root.set("sources", std::move(arr));
    return root;
}

// pos must point to three floats. The frequency is stored unclamped, unlike one read from JSON.
BodySource body_source_new(std::string name, const float pos[3], float freq, std::uint8_t waveform) {
    BodySource s;
    s.name = std::move(name);
    std::copy(pos, pos + 3, s.pos);
    s.freq = freq;
    s.waveform = waveform;
    return s;
}

std::variant<BodyParams, std::string> body_params_from_json(const json::Value& v) {
    BodyParams out;
    const json::Value* p = v.is_object() ? v.find("params") : nullptr;
    if (!p || !p->is_object()) return std::string("missing params");
    // out.values starts with the defaults, so absent parameters keep theirs. Unknown names are
    // ignored, because the setter's false result is not used.
    for (const json::Value::Member* m : p->sorted_members())
        if (m->second.is_number()) body_param_set_value(out.values, m->first, m->second.as_double());
    const json::Value* srcs = v.find("sources");
    if (srcs && srcs->is_array()) {
        for (const json::Value& e : srcs->items()) {
            // An entry that is not an object still adds a source with default fields, so later
            // sources keep their index.
            BodySource s;
            if (e.is_object()) {
                const json::Value* name = e.find("name");
                if (name && name->is_string()) s.name = name->as_string();
                const json::Value* pos = e.find("pos");
                if (pos && pos->is_array()) {
                    std::vector<float> xyz = json_numbers_or_defaults(pos->items(), s.pos);
                    std::copy(xyz.begin(), xyz.end(), s.pos);
                }
                const json::Value* wf = e.find("waveform");
                // Any other name, "ricker" included, leaves the waveform at 0.
                if (wf && wf->is_string()) {
                    if (wf->as_string() == "impulse") s.waveform = 2;
                    else if (wf->as_string() == "sine_burst") s.waveform = 1;
                }
                float f = json_member_f32(e, "freq", 220.0f);
                // clamp returns NaN unchanged, so NaN is mapped to the lower limit by hand. A
                // frequency of 0.2 becomes 1 and 50000 becomes 40000.
                s.freq = std::isnan(f) ? 1.0f : std::clamp(f, 1.0f, 40000.0f);
                s.amp = json_member_f32(e, "amp", 1.0f);
                s.phase = json_member_f32(e, "phase", 0.0f);
                // Negative start times and durations become 0, whereas amplitude and phase above
                // are taken without limits.
                s.start = std::max(json_member_f32(e, "start", 0.0f), 0.0f);
                s.dur = std::max(json_member_f32(e, "duration", 0.02f), 0.0f);
            }
            out.sources.push_back(std::move(s));
        }
    }
    return out;
}

// Values with the same content give the same text whatever order their object members were set in,
// which makes the text fit for comparison.
std::string json_sorted_text(const json::Value& v, json::Layout layout) {
    std::string out;
    json::Writer w(layout, &out);
    write_sorted(v, w);
    return out;
}

std::string body_params_json_text(const ParamMap& params, const std::vector<BodySource>& sources) {
    return json_sorted_text(body_params_to_json(params, sources), json::Layout::Compact);
}

}  // namespace tovu::body
