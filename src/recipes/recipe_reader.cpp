/*
 * Converts JSON trees into recipe records by way of small typed readers that throw ReadFailure at
 * the first problem. Scalar and list readers sit at the bottom, read_record maps keys or array
 * positions to field numbers, and each record reader supplies a key table and a switch over those
 * numbers. read_recipe joins them into a whole recipe. The public functions wrap a reader in
 * answer, which turns the exception into an error text, so a ReadFailure does not leave this file.
 * Fields that the input does not mention keep the defaults of their record type.
 */
#include "recipes/recipe_reader.h"

#include <array>
#include <cmath>
#include <cstdio>
#include <limits>
#include <span>
#include <string_view>

namespace tovu::recipes {

namespace {

using json::Value;

// The first problem of a reading; caught where a reader answers.
struct ReadFailure {
    // Becomes ReadResult::error unchanged, except inside read_pattern, which replaces it.
    std::string message;
};

// Being noreturn, it lets the readers use the value right after their kind check without an else
// branch.
[[noreturn]] void fail_type(const Value& v, std::string_view expected) {
    throw ReadFailure{"invalid type: " + describe_json_value(v) + ", expected " + std::string(expected)};
}

// Gives the expected part of the message for a value that is neither object nor array, such as
// "struct Mood".
std::string record_text(std::string_view name) { return "struct " + std::string(name); }

std::string text_of(const Value& v) {
    if (!v.is_string()) fail_type(v, "a string");
    return v.as_string();
}

// One item that is not a string fails the whole list, so a caller never gets a shortened one.
std::vector<std::string> text_list_of(const Value& v) {
    if (!v.is_array()) fail_type(v, "a sequence");
    std::vector<std::string> out;
    out.reserve(v.items().size());
    for (const Value& item : v.items()) out.push_back(text_of(item));
    return out;
}

// The nearest 32-bit float; beyond the float range that is an infinity.
float f32_of(const Value& v) {
    if (!v.is_number()) fail_type(v, "f32");
    const double d = v.as_double();
    constexpr double kMax = std::numeric_limits<float>::max();
    // A double outside the float range has no defined result when cast, so those cases are decided
    // by hand. Infinities and NaN skip this branch and go through the cast.
    if (std::isfinite(d) && std::fabs(d) > kMax) {
        // Values just past the largest float still round down to it.
        const double half_ulp = std::ldexp(1.0, 103);
        // The largest float is 2^128 - 2^104 and the next step up would be 2^128, so the midpoint
        // lies 2^103 above the maximum. Values below the midpoint round down to the maximum; the
        // midpoint itself and anything beyond become an infinity, as round-to-nearest would have
        // it.
        if (std::fabs(d) < kMax + half_ulp) return d > 0 ? std::numeric_limits<float>::max() : -std::numeric_limits<float>::max();
        return d > 0 ? std::numeric_limits<float>::infinity() : -std::numeric_limits<float>::infinity();
    }
    return static_cast<float>(d);
}

// Whole numbers are accepted as well, so 4 and 4.0 both read as 4.0.
double f64_of(const Value& v) {
    if (!v.is_number()) fail_type(v, "f64");
    return v.as_double();
}

// An explicit null clears the field, whereas a missing key leaves the record's default in place.
std::optional<float> optional_f32_of(const Value& v) {
    if (v.is_null()) return std::nullopt;
    return f32_of(v);
}

// Reads a whole number from 0 to max, where name is the type shown in messages. The wrong kind of
// number is an "invalid type", while a whole number out of range is an "invalid value": for a u8,
// 2.5 gives the first and 300 or -1 the second.
std::uint64_t unsigned_of(const Value& v, std::string_view name, std::uint64_t max) {
    if (!v.is_number() || v.had_fraction()) fail_type(v, name);
    const json::NumberToken& n = v.number_token();
    if (n.kind == json::NumberToken::Float) fail_type(v, name);
    // The sign is tested before n.u is compared, so the unsigned member is not consulted for a
    // negative number.
    if (n.kind == json::NumberToken::Negative || n.u > max)
        throw ReadFailure{"invalid value: " + describe_json_value(v) + ", expected " + std::string(name)};
    return n.u;
}

// The narrowing casts here and in u32_of lose nothing, because unsigned_of has already refused
// values above the given limit.
std::uint8_t u8_of(const Value& v) { return static_cast<std::uint8_t>(unsigned_of(v, "u8", 0xFF)); }
std::uint32_t u32_of(const Value& v) { return static_cast<std::uint32_t>(unsigned_of(v, "u32", 0xFFFFFFFFull)); }

bool bool_of(const Value& v) {
    if (!v.is_bool()) fail_type(v, "a boolean");
    return v.as_bool();
}

// Parameter names are taken as they come and not checked here, but one value that is not a number
// fails the whole map.
ParamMap param_map_of(const Value& v) {
    if (!v.is_object()) fail_type(v, "a map");
    ParamMap out;
    for (const Value::Member* m : v.sorted_members()) out[m->first] = f32_of(m->second);
    return out;
}

std::vector<float> number_list_of(const Value& v) {
    if (!v.is_array()) fail_type(v, "a sequence");
    std::vector<float> out;
    out.reserve(v.items().size());
    for (const Value& item : v.items()) out.push_back(f32_of(item));
    return out;
}

std::vector<std::uint8_t> u8_list_of(const Value& v) {
    if (!v.is_array()) fail_type(v, "a sequence");
    std::vector<std::uint8_t> out;
    out.reserve(v.items().size());
    for (const Value& item : v.items()) out.push_back(u8_of(item));
    return out;
}

// Reads a record in either form; read_key(index, value) reads one key.
template <class ReadKey>
void read_record(const Value& v, std::string_view name, std::span<const std::string_view> keys, ReadKey&& read_key) {
    // Visiting members in sorted order also fixes which problem is reported when several fields
    // are bad: the one whose key sorts first, not the one written first.
    if (v.is_object()) {
        for (const Value::Member* m : v.sorted_members()) {
            // i is the key's place in the table, the same number the positional form uses, so one
            // callback serves both forms. A key that matches no entry falls out of the loop and
            // its value is never looked at.
            for (std::size_t i = 0; i < keys.size(); ++i) {
                if (keys[i] == m->first) {
                    read_key(i, m->second);
                    break;
                }
            }
        }
        return;
    }
    if (v.is_array()) {
        const auto& items = v.items();
        // A short array fills the leading fields and leaves the rest at their defaults: [0.2] read
        // as a Mood sets valence and does not touch energy.
        const std::size_t n = items.size() < keys.size() ? items.size() : keys.size();
        for (std::size_t i = 0; i < n; ++i) read_key(i, items[i]);
        // The length is checked after the known positions are read, so a bad value among those is
        // reported in preference to the surplus.
        if (items.size() > keys.size())
            throw ReadFailure{"invalid length " + std::to_string(items.size()) + ", expected fewer elements in array"};
        return;
    }
    fail_type(v, record_text(name));
}

Mood read_mood(const Value& v) {
    // The order of a key table is part of the input format, because array input is matched by
    // position. It must also agree with the numbers tested in the callback; the same holds for
    // every record reader below.
    static constexpr std::array<std::string_view, 2> kKeys{"valence", "energy"};
    Mood m;
    read_record(v, "Mood", kKeys, [&](std::size_t i, const Value& x) {
        if (i == 0) m.valence = f32_of(x);
        else m.energy = f32_of(x);
    });
    return m;
}

Arp read_arp(const Value& v) {
    static constexpr std::array<std::string_view, 2> kKeys{"order", "octaves"};
    Arp a;
    read_record(v, "Arp", kKeys, [&](std::size_t i, const Value& x) {
        if (i == 0) a.order = text_of(x);
        else a.octaves = u32_of(x);
    });
    return a;
}

Switching read_switching(const Value& v) {
    // Four keys with three cases and a default: read_record passes only numbers below the table's
    // size, so default stands for the last key and not for an unknown one. The larger readers
    // below follow the same pattern.
    static constexpr std::array<std::string_view, 4> kKeys{"set", "order", "unit", "bars"};
    Switching s;
    read_record(v, "Switching", kKeys, [&](std::size_t i, const Value& x) {
        switch (i) {
            case 0: s.set = text_list_of(x); break;
            case 1: s.order = text_of(x); break;
            case 2: s.unit = text_of(x); break;
            default: s.bars = u32_of(x); break;
        }
    });
    return s;
}

PitchUse read_pitch(const Value& v) {
    // New keys belong at the end, with the default case moved along, or positional arrays already
    // written would fill the wrong fields.
    static constexpr std::array<std::string_view, 9> kKeys{"slides", "slide_max", "glide_ms", "scoop", "riser",
                                                           "dive",   "rise",      "designed", "vibrato"};
    PitchUse p;
    read_record(v, "PitchUse", kKeys, [&](std::size_t i, const Value& x) {
        switch (i) {
            case 0: p.slides = f32_of(x); break;
            case 1: p.slide_max = u8_of(x); break;
            case 2: p.glide_ms = f32_of(x); break;
            case 3: p.scoop = f32_of(x); break;
            case 4: p.riser = bool_of(x); break;
            case 5: p.dive = f32_of(x); break;
            case 6: p.rise = f32_of(x); break;
            case 7: p.designed = text_of(x); break;
            default: p.vibrato = bool_of(x); break;
        }
    });
    return p;
}

QualityParam read_quality(const Value& v) {
    static constexpr std::array<std::string_view, 3> kKeys{"param", "minor", "major"};
    QualityParam q;
    read_record(v, "QualityParam", kKeys, [&](std::size_t i, const Value& x) {
        if (i == 0) q.param = text_of(x);
        else if (i == 1) q.minor = f32_of(x);
        else q.major = f32_of(x);
    });
    return q;
}

// The single message for a pattern that fits neither form. It is kept in one place because two
// checks in read_pattern use it.
constexpr std::string_view kPatInFailure = "data did not match any variant of untagged enum PatIn";

// A pattern is either plain text, which gives just the steps, or a full record. from_text
// remembers which form was used, since steps alone would not show it.
PatternSpec read_pattern(const Value& v) {
    PatternSpec p;
    if (v.is_string()) {
        p.steps = v.as_string();
        p.from_text = true;
        return p;
    }
    // Ruled out before read_record, which would otherwise report an invalid type naming the
    // struct.
    if (!v.is_object() && !v.is_array()) throw ReadFailure{std::string(kPatInFailure)};
    static constexpr std::array<std::string_view, 4> kKeys{"steps", "grid", "phases", "fill"};
    try {
        read_record(v, "PatternSpec", kKeys, [&](std::size_t i, const Value& x) {
            switch (i) {
                case 0: p.steps = text_of(x); break;
                // The JSON value is kept as it stands, so a badly shaped grid is not noticed at
                // this stage.
                case 1: p.grid = x; break;
                case 2: p.phases = text_list_of(x); break;
                default: p.fill = bool_of(x); break;
            }
        });
    } catch (const ReadFailure&) {
        // The detailed reason is dropped on purpose of the either-or form: a record with a numeric
        // "steps" gives the same message as a bare number.
        throw ReadFailure{std::string(kPatInFailure)};
    }
    return p;
}

// One bad pattern fails the list, and through it the composition and recipe that contain it.
std::vector<PatternSpec> read_patterns(const Value& v) {
    if (!v.is_array()) fail_type(v, "a sequence");
    std::vector<PatternSpec> out;
    out.reserve(v.items().size());
    for (const Value& item : v.items()) out.push_back(read_pattern(item));
    return out;
}

Composition read_composition(const Value& v) {
    // The names are those used in the JSON and need not equal the field names: "register" is a
    // reserved word in C++, so its values go to register_keys.
    static constexpr std::array<std::string_view, 13> kKeys{
        "mode",       "register", "patterns",      "gate",   "voicing",     "arp",          "switching",
        "pitch",      "hold_beats", "quality_param", "rhythm", "note_lengths", "voicing_notes"};
    Composition c;
    read_record(v, "Composition", kKeys, [&](std::size_t i, const Value& x) {
        switch (i) {
            case 0: c.mode = text_of(x); break;
            case 1: c.register_keys = u8_list_of(x); break;
            case 2: c.patterns = read_patterns(x); break;
            case 3: c.gate = f32_of(x); break;
            case 4: c.voicing = text_of(x); break;
            case 5: c.arp = read_arp(x); break;
            case 6:
                // A null turns switching off explicitly. The nested records without such a test,
                // like "arp" and "pitch", refuse null as an invalid type.
                if (x.is_null()) c.switching.reset();
                else c.switching = read_switching(x);
                break;
            case 7: c.pitch = read_pitch(x); break;
            case 8: c.hold_beats = f64_of(x); break;
            case 9:
                // As with switching, null means no quality parameter instead of an error.
                if (x.is_null()) c.quality_param.reset();
                else c.quality_param = read_quality(x);
                break;
            case 10: c.rhythm = text_of(x); break;
            case 11: c.note_lengths = text_of(x); break;
            default: c.voicing_notes = text_of(x); break;
        }
    });
    return c;
}

// Used for the "sidechain" entry of a mix and also offered alone through side_from_json.
Side read_side(const Value& v) {
    static constexpr std::array<std::string_view, 6> kKeys{"depth", "attack", "hold", "release", "curve", "keys"};
    Side s;
    read_record(v, "Side", kKeys, [&](std::size_t i, const Value& x) {
        switch (i) {
            case 0: s.depth = f32_of(x); break;
            case 1: s.attack = f32_of(x); break;
            case 2: s.hold = f32_of(x); break;
            case 3: s.release = f32_of(x); break;
            case 4: s.curve = f32_of(x); break;
            default: s.keys = text_of(x); break;
        }
    });
    return s;
}

Mix read_mix(const Value& v) {
    static constexpr std::array<std::string_view, 8> kKeys{"level_db",  "pan",    "width", "mono_below_hz",
                                                           "sidechain", "reverb", "delay", "delay_beats"};
    Mix m;
    read_record(v, "Mix", kKeys, [&](std::size_t i, const Value& x) {
        switch (i) {
            case 0: m.level_db = f32_of(x); break;
            case 1: m.pan = f32_of(x); break;
            // Width may be null, which is kept apart from a number such as 0; the other plain
            // numbers of this record must be given as numbers.
            case 2: m.width = optional_f32_of(x); break;
            case 3: m.mono_below_hz = f32_of(x); break;
            case 4:
                // Null removes the sidechain, while an empty object gives one with the default
                // values of Side.
                if (x.is_null()) m.sidechain.reset();
                else m.sidechain = read_side(x);
                break;
            case 5: m.reverb = f32_of(x); break;
            case 6: m.delay = f32_of(x); break;
            default: m.delay_beats = f32_of(x); break;
        }
    });
    return m;
}

FxStep read_fx_step(const Value& v) {
    static constexpr std::array<std::string_view, 4> kKeys{"effect", "params", "wet", "why"};
    FxStep s;
    read_record(v, "FxStep", kKeys, [&](std::size_t i, const Value& x) {
        switch (i) {
            case 0: s.effect = text_of(x); break;
            case 1: s.params = param_map_of(x); break;
            // Null leaves wet without a value, so code using the step can tell "not given" from a
            // wet of 0.
            case 2: s.wet = optional_f32_of(x); break;
            default: s.why = text_of(x); break;
        }
    });
    return s;
}

AutoTpl read_auto_tpl(const Value& v) {
    static constexpr std::array<std::string_view, 9> kKeys{"target", "sections", "shape", "period", "range",
                                                           "steps",  "unit",     "end_gap", "why"};
    AutoTpl t;
    read_record(v, "AutoTpl", kKeys, [&](std::size_t i, const Value& x) {
        switch (i) {
            case 0: t.target = text_of(x); break;
            case 1: t.sections = text_list_of(x); break;
            case 2: t.shape = text_of(x); break;
            case 3: t.period = f64_of(x); break;
            // The number of entries is not checked here, so an empty or overlong range passes this
            // reader.
            case 4: t.range = number_list_of(x); break;
            case 5: t.steps = number_list_of(x); break;
            case 6: t.unit = text_of(x); break;
            case 7: t.end_gap = f64_of(x); break;
            default: t.why = text_of(x); break;
        }
    });
    return t;
}

// Applies one record reader to each item of an array. T cannot be deduced from the arguments, so
// callers name it, as in read_list<FxStep>(x, read_fx_step).
template <class T, class ReadOne>
std::vector<T> read_list(const Value& v, ReadOne&& read_one) {
    if (!v.is_array()) fail_type(v, "a sequence");
    std::vector<T> out;
    out.reserve(v.items().size());
    for (const Value& item : v.items()) out.push_back(read_one(item));
    return out;
}

// Top of the reading chain. Any failure in a nested reader passes straight through here, so the
// half-filled recipe is discarded along with the call.
Recipe read_recipe(const Value& v) {
    // Twenty keys, matched by cases 0 to 18 and the default. Missing keys are not reported, not
    // even "id"; the result is only well typed, and check_recipe is the step that follows in the
    // library.
    static constexpr std::array<std::string_view, 20> kKeys{
        "id",         "name",        "role",       "genres",     "styles",  "tags",       "mood",
        "priority",   "description", "inspired_by", "techniques", "instrument", "base_patch", "params",
        "fx_chain",   "automation",  "composition", "mix",       "sources", "notes"};
    Recipe r;
    read_record(v, "Recipe", kKeys, [&](std::size_t i, const Value& x) {
        switch (i) {
            case 0: r.id = text_of(x); break;
            case 1: r.name = text_of(x); break;
            case 2: r.role = text_of(x); break;
            case 3: r.genres = text_list_of(x); break;
            case 4: r.styles = text_list_of(x); break;
            case 5: r.tags = text_list_of(x); break;
            case 6: r.mood = read_mood(x); break;
            case 7: r.priority = f32_of(x); break;
            case 8: r.description = text_of(x); break;
            case 9: r.inspired_by = text_of(x); break;
            case 10: r.techniques = text_list_of(x); break;
            case 11: r.instrument = text_of(x); break;
            case 12: r.base_patch = text_of(x); break;
            case 13: r.params = param_map_of(x); break;
            case 14: r.fx_chain = read_list<FxStep>(x, read_fx_step); break;
            case 15: r.automation = read_list<AutoTpl>(x, read_auto_tpl); break;
            case 16: r.composition = read_composition(x); break;
            case 17: r.mix = read_mix(x); break;
            case 18: r.sources = text_list_of(x); break;
            default: r.notes = text_of(x); break;
        }
    });
    return r;
}

// Runs a reader and turns its ReadFailure into the error text. The assignment happens after f
// returns, so value stays empty when f throws. Other exceptions, such as running out of memory,
// are not caught here.
template <class T, class F>
ReadResult<T> answer(F&& f) {
    ReadResult<T> out;
    try {
        out.value = f();
    } catch (const ReadFailure& e) {
        out.error = e.message;
    }
    return out;
}

}  // namespace

std::string describe_json_value(const json::Value& v) {
    switch (v.kind()) {
        case Value::Kind::Null: return "null";
        case Value::Kind::Bool: return v.as_bool() ? "boolean `true`" : "boolean `false`";
        case Value::Kind::Number: return json::describe_number(v.number_token());
        case Value::Kind::String: {
            std::string out = "string \"";
            // Unsigned bytes matter here: with a signed char the bytes of multi-byte UTF-8
            // characters would be negative and fall into the control character branch below.
            for (unsigned char c : v.as_string()) {
                if (c == '"' || c == '\\') {
                    out.push_back('\\');
                    out.push_back(static_cast<char>(c));
                } else if (c == '\n') {
                    out += "\\n";
                } else if (c == '\r') {
                    out += "\\r";
                } else if (c == '\t') {
                    out += "\\t";
                } else if (c < 0x20 || c == 0x7F) {
                    char buf[12];
                    std::snprintf(buf, sizeof buf, "\\u{%x}", c);
                    out += buf;
                } else {
                    out.push_back(static_cast<char>(c));
                }
            }
            out.push_back('"');
            return out;
        }
        // Arrays and objects are named by kind alone, so a large value does not flood the message.
        case Value::Kind::Array: return "sequence";
        case Value::Kind::Object: return "map";
    }
    // Reached only if kind() gives something outside the listed cases; it also gives every path a
    // return value.
    return {};
}

// The lambda refers to v, which is fine because answer calls it before returning.
ReadResult<Recipe> recipe_from_json(const json::Value& v) {
    return answer<Recipe>([&] { return read_recipe(v); });
}
ReadResult<Mood> mood_from_json(const json::Value& v) {
    return answer<Mood>([&] { return read_mood(v); });
}
ReadResult<Composition> composition_from_json(const json::Value& v) {
    return answer<Composition>([&] { return read_composition(v); });
}
ReadResult<Arp> arp_from_json(const json::Value& v) {
    return answer<Arp>([&] { return read_arp(v); });
}
ReadResult<Switching> switching_from_json(const json::Value& v) {
    return answer<Switching>([&] { return read_switching(v); });
}
ReadResult<PitchUse> pitch_use_from_json(const json::Value& v) {
    return answer<PitchUse>([&] { return read_pitch(v); });
}
ReadResult<QualityParam> quality_param_from_json(const json::Value& v) {
    return answer<QualityParam>([&] { return read_quality(v); });
}
// The list form of the pattern reader: the value must be an array even for a single pattern.
ReadResult<std::vector<PatternSpec>> patterns_from_json(const json::Value& v) {
    return answer<std::vector<PatternSpec>>([&] { return read_patterns(v); });
}
ReadResult<Mix> mix_from_json(const json::Value& v) {
    return answer<Mix>([&] { return read_mix(v); });
}
ReadResult<Side> side_from_json(const json::Value& v) {
    return answer<Side>([&] { return read_side(v); });
}
ReadResult<FxStep> fx_step_from_json(const json::Value& v) {
    return answer<FxStep>([&] { return read_fx_step(v); });
}
ReadResult<AutoTpl> auto_tpl_from_json(const json::Value& v) {
    return answer<AutoTpl>([&] { return read_auto_tpl(v); });
}
// Takes the bare array found under "fx_chain", so a chain can be read without a recipe around it.
ReadResult<std::vector<FxStep>> fx_chain_from_json(const json::Value& v) {
    return answer<std::vector<FxStep>>([&] { return read_list<FxStep>(v, read_fx_step); });
}
ReadResult<std::vector<AutoTpl>> automation_from_json(const json::Value& v) {
    return answer<std::vector<AutoTpl>>([&] { return read_list<AutoTpl>(v, read_auto_tpl); });
}

}  // namespace tovu::recipes
