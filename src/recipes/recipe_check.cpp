/*
 * Checks a recipe as loaded and brings it into the form the rest of the code can use, collecting a
 * message for most things it changes. Only a missing id, an unknown role or an unknown instrument
 * ends the check without a recipe; other problems drop or replace the faulty piece. The steps
 * build on one another: parameter names come from the instrument, automation targets are tested
 * against the effects that survived, and the pattern fallback needs both the corrected mode and
 * the compiled patterns. Parameter names are looked up by building the instrument once and
 * remembering the result.
 */
#include "recipes/recipe_check.h"

#include "assist/param_class.h"
#include "daw/fx/effect_factory.h"
#include "daw/inst/instrument_factory.h"
#include "daw/inst/param_names.h"
#include "json/number_text.h"
#include "recipes/recipe_select.h"
#include "text/text_case.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <filesystem>
#include <map>
#include <mutex>
#include <system_error>

namespace tovu::recipes {

namespace {

using namespace std::string_view_literals;

// The effects a recipe may use, matched by exact spelling. The array size has to follow the list:
// too small does not compile, and too large leaves empty names at the end.
constexpr std::array<std::string_view, 34> kRecipeEffects{
    "EQ",          "Compressor",  "Drive",          "Delay",        "Reverb",        "Chorus",      "Vox Filter",
    "Vox Reverb",  "Vocal Halo",  "Vizazed Aridizarud", "Ducker",   "Vocoder",       "Dozarizad",   "OTT",
    "Split Drive", "Comb",        "Phaser",         "Flanger",      "Freq Shifter",  "Imager",      "Transient",
    "Articulator", "Colour Bass", "Param EQ",       "Volume Shaper", "Hyper Chorus", "Stutter",     "Limiter",
    "Digitize",    "Tape Stop",   "Shimmer Verb",   "Granular Cloud", "Tovu Warp",   "Tovu Master"};

// The role message in check_recipe spells these words out again, so a change here needs the same
// change there.
constexpr std::array kRoles{"bass"sv, "lead"sv, "chord"sv, "pad"sv, "arp"sv, "fx"sv};
constexpr std::array kModes{"hold"sv, "none"sv, "melody"sv, "mirror"sv, "pattern"sv, "oneshot"sv};
constexpr std::array kVoicings{"single"sv, "octave"sv, "spread"sv, "fifth"sv, "triad"sv,
                               "seventh"sv, "add9"sv,  "open"sv,   "sus2"sv};

template <std::size_t N>
bool recipe_check_one_of(std::string_view w, const std::array<std::string_view, N>& words) {
    return std::find(words.begin(), words.end(), w) != words.end();
}

bool has(const std::vector<std::string>& list, std::string_view w) {
    return std::find(list.begin(), list.end(), w) != list.end();
}

// Lets recipe files write a name such as "filter_cutoff" for a parameter called "filter cutoff".
std::string replace_underscores(std::string s) {
    std::replace(s.begin(), s.end(), '_', ' ');
    return s;
}

bool is_ascii_space(unsigned char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v'; }

// Clamps into 0..1; a value that is not finite becomes 0.5.
float unit_value(float v) { return std::isfinite(v) ? std::clamp(v, 0.0f, 1.0f) : 0.5f; }

// The error_code forms do not throw, so a path that cannot be examined counts as absent. Both
// tries depend on the working folder when the path is relative.
bool base_patch_exists(const std::string& path) {
    std::error_code ec;
    if (std::filesystem::exists(path, ec)) return true;
    return std::filesystem::exists(std::filesystem::path("../../../TovuDeskX") / path, ec);
}

std::string register_text(const std::vector<std::uint8_t>& keys) {
    std::string out = "[";
    for (std::size_t i = 0; i < keys.size(); ++i) {
        if (i) out += ", ";
        out += std::to_string(keys[i]);
    }
    return out + "]";
}

}  // namespace

// Gives the shortest plain decimal that reads back as the same float, with no exponent and
// whatever the locale: 0.1f becomes "0.1", not the longer digits of its double value.
std::string f32_text(float v) {
    if (std::isnan(v)) return "NaN";
    if (std::isinf(v)) return v > 0 ? "inf" : "-inf";
    char buf[64];
    auto res = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::fixed);
    return std::string(buf, res.ptr);
}

std::string f64_text(double v) {
    if (std::isnan(v)) return "NaN";
    if (std::isinf(v)) return v > 0 ? "inf" : "-inf";
    // Fixed notation needs the room: a double can have 309 digits before the point or more than
    // 320 characters after it.
    char buf[400];
    auto res = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::fixed);
    return std::string(buf, res.ptr);
}

std::span<const std::string_view> recipe_effect_names() { return kRecipeEffects; }

// An empty result means the kind is unknown, which is how check_recipe recognises a bad
// instrument.
std::vector<std::string> instrument_param_names(std::string_view kind) {
    // The chip synth's names are its fixed table: building one reads and
    // decodes its default sample (loading the audio codecs on first use)
    // only for the names to be listed.
    if (kind == "chip") {
        const auto names = daw::chip_param_names();
        return {names.begin(), names.end()};
    }
    // A kind's names are fixed by its code: a library of many recipes on
    // one instrument builds it once.
    static std::mutex mu;
    // The transparent comparison lets find take the string_view without building a string first.
    static std::map<std::string, std::vector<std::string>, std::less<>> known;
    {
        const std::lock_guard<std::mutex> lock(mu);
        if (const auto it = known.find(kind); it != known.end()) return it->second;
    }
    // The lock is not held while the instrument is built. Two threads may then build the same kind
    // at once; emplace keeps the first entry and both return the same names.
    std::vector<std::string> out;
    auto inst = daw::make_instrument(kind, 44100.0f);
    // A failed kind is not remembered, so asking for it again tries to build it again.
    if (!inst) return out;
    for (const daw::ParamView& p : inst->params()) out.emplace_back(p.name);
    const std::lock_guard<std::mutex> lock(mu);
    known.emplace(std::string(kind), out);
    return out;
}

// Answers the length of one step in beats. Nothing given means 0.25, a number is taken as beats
// above 0.01 and up to 8, and text is a note value; anything else gives nullopt.
std::optional<double> pattern_grid_beats(const json::Value& grid) {
    if (grid.is_null()) return 0.25;
    if (grid.is_number()) {
        const double v = grid.as_double();
        if (v > 0.01 && v <= 8.0) return v;
        return std::nullopt;
    }
    if (!grid.is_string()) return std::nullopt;
    std::string t = text::utf8_to_lower(text::utf8_trim(grid.as_string()));
    double factor = 1.0;
    // A trailing dot makes the step half as long again and a trailing t makes it a triplet. The
    // text is already in lower case, so "1/8T" works as well.
    if (!t.empty() && t.back() == '.') {
        factor = 1.5;
        t.pop_back();
    } else if (!t.empty() && t.back() == 't') {
        factor = 2.0 / 3.0;
        t.pop_back();
    }
    const std::size_t slash = t.find('/');
    if (slash == std::string::npos) return std::nullopt;
    const auto n = json::parse_decimal(text::utf8_trim(std::string_view(t).substr(0, slash)));
    const auto d = json::parse_decimal(text::utf8_trim(std::string_view(t).substr(slash + 1)));
    if (!n || !d || !(*d > 0.0)) return std::nullopt;
    // A whole note is four beats: "1/16" gives 0.25, "1/8." gives 0.75 and "1/8T" gives about
    // 0.333.
    return factor * *n * 4.0 / *d;
}

// Works on its own copy, and the result's recipe is filled in only at the very end, so an early
// return leaves messages without a recipe.
CheckResult check_recipe(Recipe r) {
    CheckResult out;
    // Built before anything is changed, so messages show the id as it was loaded.
    const std::string prefix = r.file + ": " + (r.id.empty() ? std::string("(no id)") : r.id);
    auto say = [&](std::string text) { out.messages.push_back(prefix + ": " + text); };

    // 1-3: identity.
    if (text::utf8_trim(r.id).empty()) {
        say("a recipe needs an \"id\"");
        return out;
    }
    if (r.name.empty()) r.name = replace_underscores(r.id);
    r.role = text::utf8_to_lower(text::utf8_trim(r.role));
    if (!recipe_check_one_of(std::string_view(r.role), kRoles)) {
        say("role '" + r.role + "' is not one of bass, lead, chord, pad, arp, fx");
        return out;
    }
    // 4: genres outside the song generator's table are kept but reported.
    for (const std::string& g : r.genres)
        if (!find_song_genre(g)) say("genre '" + g + "' is not a song generator genre (put style words in \"styles\")");

    // 5: the instrument and its parameter names.
    r.instrument = text::utf8_to_lower(text::utf8_trim(r.instrument));
    std::vector<std::string> names;
    // "none" has no instrument and leaves the name list empty, so any instrument parameters on
    // such a recipe are dropped further down.
    if (r.instrument != "none") {
        names = instrument_param_names(r.instrument);
        if (names.empty()) {
            say("unknown instrument '" + r.instrument + "'");
            return out;
        }
    }
    // 6: the base patch is optional; the parameters still apply without it.
    if (!r.base_patch.empty() && !base_patch_exists(r.base_patch))
        say("base patch '" + r.base_patch + "' not found (the parameters alone are used)");

    // 7: instrument parameters.
    ParamMap params;
    for (const auto& [key, value] : r.params) {
        // A key with a dot in it is taken literally; in others underscores stand for spaces.
        const std::string name = key.find('.') == std::string::npos ? replace_underscores(key) : key;
        if (!has(names, name)) {
            say("'" + r.instrument + "' has no parameter '" + name + "' (dropped)");
            continue;
        }
        float v = value;
        if (!std::isfinite(v) || v < 0.0f || v > 1.0f) {
            // The message is made before the change so it shows the original number. A value of
            // 1.4 becomes 1, while NaN and infinities become 0.5.
            say(name + "=" + f32_text(v) + " is outside 0..1 (clamped)");
            v = unit_value(v);
        }
        // Keys that turn into the same name, such as "a_b" and "a b", share one entry and the one
        // visited last wins.
        params[name] = v;
    }
    r.params = std::move(params);

    // 8: the effect chain.
    std::vector<FxStep> chain;
    for (FxStep& step : r.fx_chain) {
        const auto defaults = daw::effect_default_params(step.effect);
        // An effect has to be in the list above and also have default parameters, because those
        // supply the names checked next.
        if (defaults.empty() || !recipe_check_one_of(std::string_view(step.effect), kRecipeEffects)) {
            say("unknown effect '" + step.effect + "' (dropped)");
            continue;
        }
        ParamMap kept;
        for (const auto& [key, value] : step.params) {
            const std::string name = replace_underscores(key);
            const bool known = std::any_of(defaults.begin(), defaults.end(),
                                           [&](const daw::ParamDefault& d) { return d.name == name; });
            if (!known) {
                say(step.effect + " has no parameter '" + name + "' (dropped)");
                continue;
            }
            float v = value;
            if (!std::isfinite(v) || v < 0.0f || v > 1.0f) {
                say(step.effect + " " + name + "=" + f32_text(v) + " is outside 0..1 (clamped)");
                v = unit_value(v);
            }
            kept[name] = v;
        }
        step.params = std::move(kept);
        // Corrected without a message. An absent wet level stays absent, and one that is not
        // finite becomes fully wet.
        if (step.wet) step.wet = std::isfinite(*step.wet) ? std::clamp(*step.wet, 0.0f, 1.0f) : 1.0f;
        chain.push_back(std::move(step));
    }
    r.fx_chain = std::move(chain);

    // 9: only a riser may move the pitch by automation.
    Composition& c = r.composition;
    const bool pitch_guard = !(c.pitch.riser || has(r.tags, "riser"));

    // 10: automation templates.
    std::vector<AutoTpl> templates;
    for (AutoTpl& t : r.automation) {
        const std::string target(text::utf8_trim(t.target));
        bool exists = target == "master:vol" || target == "vol" || target == "pan" || has(names, target);
        // Looks in the chain as already cleaned, so automation on an effect that was dropped above
        // is dropped too. "wet" is accepted for any effect in the chain, as it is not among the
        // defaults.
        if (!exists && target.rfind("fx:", 0) == 0) {
            const std::string rest = target.substr(3);
            const std::size_t dot = rest.rfind('.');
            if (dot != std::string::npos) {
                const std::string effect = rest.substr(0, dot);
                const std::string param = rest.substr(dot + 1);
                const auto it = std::find_if(r.fx_chain.begin(), r.fx_chain.end(),
                                             [&](const FxStep& s) { return s.effect == effect; });
                if (it != r.fx_chain.end()) {
                    const auto defaults = daw::effect_default_params(effect);
                    exists = param == "wet" || std::any_of(defaults.begin(), defaults.end(),
                                                           [&](const daw::ParamDefault& d) { return d.name == param; });
                }
            }
        }
        if (!exists) {
            say("automation target '" + target + "' does not exist on this recipe (dropped)");
            continue;
        }
        // Applies unless the recipe is a riser by its pitch settings or its tags. The one other
        // way through is "bend" on a recipe with a scoop that is not 0.
        if (pitch_guard && assist::is_pitch_param_name(target) && !(target == "bend" && c.pitch.scoop != 0.0f)) {
            say("automation on '" + target + "' moves the pitch: only a riser or a declared scoop may (dropped)");
            continue;
        }
        // The "steps" shape brings its own values and can do without a range.
        if (t.range.size() < 2 && t.shape != "steps") {
            say("automation on '" + target + "' needs a range [from, to] (dropped)");
            continue;
        }
        templates.push_back(std::move(t));
    }
    r.automation = std::move(templates);

    // 11-14: composition words and ranges.
    if (!recipe_check_one_of(std::string_view(c.mode), kModes)) {
        say("composition mode '" + c.mode + "' unknown (pattern used)");
        c.mode = "pattern";
    }
    if (c.register_keys.size() >= 2) {
        const unsigned low = c.register_keys[0], high = c.register_keys[1];
        // Equal ends are allowed. [60, 36] and [40, 200] are both cleared, and a list of fewer
        // than two keys is not looked at.
        if (low > high || high > 127) {
            say("register " + register_text(c.register_keys) + " is not [low, high] (the role's default used)");
            c.register_keys.clear();
        }
    }
    if (!recipe_check_one_of(std::string_view(c.voicing), kVoicings)) {
        say("voicing '" + c.voicing + "' unknown (single used)");
        c.voicing = "single";
    }
    // A gate that is not finite becomes 0.9 and others are held in 0.05..1, without a message.
    c.gate = std::isfinite(c.gate) ? std::clamp(c.gate, 0.05f, 1.0f) : 0.9f;

    // 15: compile the step patterns.
    c.checked_patterns.clear();
    for (std::size_t i = 0; i < c.patterns.size(); ++i) {
        const PatternSpec& p = c.patterns[i];
        // Numbers count from 1 over the patterns as written, dropped ones included, so a message
        // points to the right entry in the recipe.
        const std::string number = std::to_string(i + 1);
        std::vector<char> steps;
        bool bad = false;
        for (char ch : p.steps) {
            // Spaces and bar lines are layout only: four steps, a bar line and four more make
            // eight steps.
            if (is_ascii_space(static_cast<unsigned char>(ch)) || ch == '|') continue;
            if (kStepCharacters.find(ch) == std::string_view::npos) bad = true;
            steps.push_back(ch);
        }
        if (bad) {
            say("pattern #" + number + " has a step that is not one of '" + std::string(kStepCharacters) + "' (dropped)");
            continue;
        }
        const auto grid = pattern_grid_beats(p.grid);
        if (!grid) {
            say("pattern #" + number + " grid " + json::to_text(p.grid, json::Layout::Compact) +
                " is not like \"1/16\", \"1/8T\" or beats (dropped)");
            continue;
        }
        CheckedPattern cp;
        cp.steps = std::move(steps);
        for (const std::string& ph : p.phases) cp.phases.push_back(text::utf8_to_lower(ph));
        cp.grid = *grid;
        cp.fill = p.fill;
        c.checked_patterns.push_back(std::move(cp));
    }

    // 16: a quality parameter must be a real parameter that keeps the pitch.
    if (c.quality_param && (!has(names, c.quality_param->param) || assist::is_pitch_param_name(c.quality_param->param))) {
        say("quality_param '" + c.quality_param->param + "' is not a usable parameter (dropped)");
        c.quality_param.reset();
    }
    // 17
    if (c.mode == "pattern" && c.checked_patterns.empty()) {
        // An unknown mode was turned into "pattern" above, so it can end up here as well and
        // become "mirror".
        say("pattern mode without a usable pattern (the source notes are re-pitched instead)");
        c.mode = "mirror";
    }
    // 18
    if (c.switching) {
        Switching& s = *c.switching;
        if (s.bars == 0) s.bars = 1;
        if (s.unit.empty()) s.unit = "bar";
        // rewrite_clip uses a note's layer number as a place in this set, with 0 for the target
        // clip itself, so the recipe's own id has to stand first. A set that names it later keeps
        // that entry too.
        if (s.set.empty() || s.set.front() != r.id) s.set.insert(s.set.begin(), r.id);
    }
    // 19
    Mix& m = r.mix;
    // Written as a negated range so that NaN fails it as well. NaN then becomes -8 dB, while 12
    // becomes 6 and -90 becomes -60.
    if (!(m.level_db >= -60.0f && m.level_db <= 6.0f)) {
        say("level " + f32_text(m.level_db) + " dB is outside -60..6");
        m.level_db = std::isnan(m.level_db) ? -8.0f : std::clamp(m.level_db, -60.0f, 6.0f);
    }
    // NaN is tested first because std::clamp would hand it back unchanged. Infinities go to the
    // nearer end of the range.
    auto clamp_or = [](float v, float lo, float hi, float nan_value) {
        return std::isnan(v) ? nan_value : std::clamp(v, lo, hi);
    };
    m.pan = clamp_or(m.pan, -1.0f, 1.0f, 0.0f);
    m.reverb = clamp_or(m.reverb, 0.0f, 1.0f, 0.0f);
    m.delay = clamp_or(m.delay, 0.0f, 1.0f, 0.0f);
    out.recipe = std::move(r);
    return out;
}

}  // namespace tovu::recipes
