/*
 * Turns sources, parameters and crease curves into JSON values or name and number pairs, and reads
 * number lists back out of JSON arrays. Floats are widened to double on the way out and narrowed
 * on the way in, so a finite f32 survives the trip. The collect readers drop elements that do not
 * fit, while the readers with defaults keep every position filled.
 */
#include "body/json_records.h"

namespace tovu::body {

namespace {

// Widening is exact but shows the float's true value: 0.1f becomes about 0.100000001.
json::Value f32_number(float f) { return json::Value::number(static_cast<double>(f)); }

json::Value number_array(const float* v, std::size_t n) {
    json::Value a = json::Value::array();
    for (std::size_t i = 0; i < n; ++i) a.push_back(f32_number(v[i]));
    return a;
}

}  // namespace

// Objects come out in the order of the sources. The waveform is stored by name rather than by its
// number, and dur goes under the key "duration".
std::vector<json::Value> source_json_objects(const std::vector<BodySource>& sources) {
    std::vector<json::Value> out;
    out.reserve(sources.size());
    for (const BodySource& s : sources) {
        json::Value o = json::Value::object();
        o.set("amp", f32_number(s.amp));
        o.set("duration", f32_number(s.dur));
        o.set("freq", f32_number(s.freq));
        o.set("name", json::Value::string(s.name));
        o.set("phase", f32_number(s.phase));
        o.set("pos", number_array(s.pos, 3));
        o.set("start", f32_number(s.start));
        o.set("waveform", json::Value::string(waveform_name(s.waveform)));
        out.push_back(std::move(o));
    }
    return out;
}

// Walks the parameter table and not the map, so a parameter the session never set still gets its
// entry.
std::vector<std::pair<std::string, double>> param_json_entries(const ParamMap& params) {
    std::vector<std::pair<std::string, double>> out;
    out.reserve(kParamCount);
    for (std::size_t i = 0; i < kParamCount; ++i) out.emplace_back(param_row(i).name, body_param_get(params, param_row(i).name));
    return out;
}

std::vector<std::pair<std::string, double>> param_default_pairs() {
    std::vector<std::pair<std::string, double>> out;
    out.reserve(kParamCount);
    for (std::size_t i = 0; i < kParamCount; ++i) out.emplace_back(param_row(i).name, param_row(i).def);
    return out;
}

std::vector<json::Value> crease_json_objects(const std::vector<CreaseCurve>& curves) {
    std::vector<json::Value> out;
    out.reserve(curves.size());
    for (const CreaseCurve& c : curves) {
        json::Value o = json::Value::object();
        o.set("closed", json::Value::boolean(c.closed));
        o.set("length", f32_number(c.length));
        o.set("level", f32_number(c.level));
        json::Value segs = json::Value::array();
        // Three levels of nesting: the list of segments, the points of a segment, and three
        // numbers for a point.
        for (const CreaseSegment& s : c.segments) {
            json::Value seg = json::Value::array();
            for (const auto& p : s) seg.push_back(number_array(p.data(), 3));
            segs.push_back(std::move(seg));
        }
        o.set("segments", std::move(segs));
        o.set("weight", f32_number(c.weight));
        out.push_back(std::move(o));
    }
    return out;
}

// Skipping closes the gap, so positions are lost: [1, "a", 2] gives [1, 2].
std::vector<float> json_floats_collect(std::span<const json::Value> elements) {
    std::vector<float> out;
    for (const json::Value& e : elements)
        if (e.is_number()) out.push_back(static_cast<float>(e.as_double()));
    return out;
}

std::vector<std::uint64_t> json_numbers_collect(std::span<const json::Value> elements) {
    std::vector<std::uint64_t> out;
    for (const json::Value& e : elements)
        if (auto u = e.as_uint64()) out.push_back(*u);
    return out;
}

// Position i of the input stays position i - from of the result. With elements [5, "x"], defaults
// [1, 2, 3] and the range 0 to 3 the result is [5, 2, 3]. defaults must reach every index that
// elements cannot fill; an empty or reversed range gives an empty list.
std::vector<float> json_floats_with_defaults(std::span<const json::Value> elements, std::span<const float> defaults,
                                             std::size_t from, std::size_t to) {
    std::vector<float> out;
    out.reserve(to > from ? to - from : 0);
    for (std::size_t i = from; i < to; ++i)
        out.push_back(i < elements.size() && elements[i].is_number() ? static_cast<float>(elements[i].as_double())
                                                                     : defaults[i]);
    return out;
}

// The defaults fix the length: missing values are filled in and surplus ones ignored.
std::vector<float> json_numbers_or_defaults(std::span<const json::Value> values, std::span<const float> defaults) {
    return json_floats_with_defaults(values, defaults, 0, defaults.size());
}

}  // namespace tovu::body
