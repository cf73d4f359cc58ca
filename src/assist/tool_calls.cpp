/*
 * Keeps one table of tools and uses it in both directions: assistant_tool_prompt prints the rows
 * as text for a model, and parse_tool_reply turns the model's JSON answer back into ToolCall
 * values, keeping a call just when its name matches a row. The argument stays free text here;
 * nothing in these functions checks it against the tool's description. The other functions build a
 * call directly, put a list of calls into words and tell the section editing tools by name. There
 * is no changing state, so the functions can be called in any order.
 */
#include "assist/tool_calls.h"

#include "assist/reply_text.h"
#include "assist/word_match.h"
#include "json/number_text.h"

namespace tovu::assist {

namespace {

// Each row is name, description, scope, in the order the model sees them. The name has to be lower
// case, because parse_tool_reply lower-cases the reply before it compares. The count 29 is also
// part of the return type of assistant_tools, so a new row means changing it here, in that
// function and in the header. A count larger than the number of rows would compile and add rows
// with empty names, which the prompt would then list.
constexpr std::array<AssistantTool, 29> kTools{{
    {"harmony", "add a harmonized part under the selected notes / clip (arg: how, e.g. 'thirds above', 'choir')",
     "clip"},
    {"accompany",
     "write a new accompanying part on a new track over the selected clip (arg: bass | chords | pad | arp | melody | "
     "drums, plus how)",
     "clip"},
    {"drum_pattern",
     "make the drums there are busier or sparser: the drum track's pattern rewritten at that density (arg: busier | "
     "sparser)",
     "song"},
    {"redesign",
     "redo the instrumentation and sound design of the track: a fitting preset, reshaped by the words, a new effect "
     "chain (arg: words)",
     "track"},
    {"tweak", "change the selected track's patch by words: grittier, darker, wider, punchier ... (arg: words)", "track"},
    {"restyle",
     "make the song (or the selected track) sound like a genre: patches, effect chains, Zarad skin on basses (arg: "
     "genre)",
     "song"},
    {"skin",
     "re-perform a Tovu Zarad track as a dubstep bass: gating, envelopes, risers (arg: riddim | brostep | neuro | "
     "melodic | auto)",
     "track"},
    {"automate", "write automation lanes on the track's parameters (arg: how, e.g. 'tense build into the drop')",
     "track"},
    {"decorate", "dress up the selected clip in the key: passing tones, turns, voice leading", "clip"},
    {"variations", "write theme and variations after the selected clip", "clip"},
    {"feel",
     "play the whole song with an emotional arc: dynamics, articulation, room for the lead, level and filter rides "
     "per section (arg: release | slow burn | bittersweet | triumph | melancholy | storm | lullaby, or words like "
     "'sadder', 'calmer')",
     "song"},
    {"tempo", "set the tempo (arg: bpm)", "song"},
    {"tunecheck", "check every instrument is in tune", "song"},
    {"mix", "open AI Mix & Master", "song"},
    {"undo", "undo the last change", "song"},
    {"repeat_section",
     "repeat / duplicate a section (arg: the words, e.g. 'repeat the second chorus twice', 'duplicate bars 9 to "
     "16'); everything after it, the automation and the tags move down",
     "song"},
    {"remove_section", "remove a section and close the gap (arg: e.g. 'remove the intro', 'cut the bridge')", "song"},
    {"swap_sections",
     "swap two sections, or move one before / after another (arg: e.g. 'swap the verse and the chorus', 'move the "
     "bridge before the last chorus')",
     "song"},
    {"resize_section",
     "extend (the material loops) or shorten a section (arg: e.g. 'extend the intro by 4 bars', 'shorten the verse "
     "to 8 bars')",
     "song"},
    {"add_build",
     "insert a build (8 bars by default) before the next drop / chorus: the material before it thinned, a snare "
     "roll, rising velocity and filter (arg: e.g. 'add an 8 bar build before the second drop')",
     "song"},
    {"add_breakdown",
     "make a breakdown: drums and bass out, pads carry it (arg: e.g. 'make the bridge a breakdown', 'add a "
     "breakdown before the drop')",
     "song"},
    {"section_tempo",
     "set the tempo of one section, or from a bar (arg: e.g. 'set the bridge to 90 bpm', 'from bar 17 go to 150 "
     "bpm', 'slow the outro 10%')",
     "song"},
    {"drum_feel",
     "half-time or double-time feel for the drums, in a section or everywhere (arg: e.g. 'half-time drums in the "
     "bridge', 'double-time the last chorus')",
     "song"},
    {"layer",
     "layer a harmony variant of the melody on a new track: thirds, sixths, fifths, octave double or a choir pad "
     "(arg: e.g. 'layer sixths below', 'add an octave double', 'choir layer')",
     "track"},
    {"synth",
     "change named synth parameters by words on the selected track: longer release, shorter decay, more drive, more "
     "cutoff resonance, wider (arg: words). Never pitch parameters unless asked",
     "track"},
    {"shape",
     "draw automation by words on the track over a section: filter sweep up over the build, volume swell, pump "
     "(sidechain feel), fade out, open the filter in the drop (arg: words)",
     "track"},
    {"part",
     "take a part out of a section, bring it back, or solo it (arg: e.g. 'drop the bass out of the second verse', "
     "'solo the lead in the bridge')",
     "song"},
    {"gesture",
     "write per-note pitch gestures on a track's notes, in a section or everywhere: scoops into the chords, slides "
     "between notes / 808 glides, falls at phrase ends, dives, a pitch riser on the last note (arg: the user's "
     "words, e.g. 'scoop into the chords in the drop', 'add 808 glides to the bass'). Only when the user names a "
     "scoop, slide, glide, fall, dive, bend or pitch riser",
     "track"},
    {"recipe",
     "put a sound recipe on a track: an EDM production sound with its instrument, effect chain, mix and how it is "
     "played (arg: the user's words, e.g. 'make the bass a riddim growl', 'use a reese', 'give the lead a supersaw "
     "recipe and write the part', 'list recipes')",
     "track"},
}};

}  // namespace

// The reference and the text views in the rows point to static data, so callers may keep them for
// the life of the program.
const std::array<AssistantTool, 29>& assistant_tools() { return kTools; }

// Just the argument is trimmed. The tool name is copied as given and not looked up in kTools, so
// the caller has to pass the exact spelling.
ToolCall make_tool_call(std::string_view tool, std::string_view arg) {
    return ToolCall{std::string(tool), std::string(trim(arg))};
}

std::string describe_tool_calls(const std::vector<ToolCall>& calls) {
    std::string out;
    for (const auto& c : calls) {
        // The separator goes in front of every call but the first, so an empty list gives an empty
        // string and nothing trails at the end.
        if (!out.empty()) out += ", then ";
        out += c.tool;
        if (!c.arg.empty()) out += " (" + c.arg + ")";
    }
    return out;
}

// An exact, case-sensitive match. Names from parse_tool_reply fit because they are already trimmed
// and lower-cased.
bool is_section_edit_tool(std::string_view name) {
    return is_one_of(name, {"part", "layer", "synth", "shape", "gesture", "add_build", "drum_feel", "move_section",
                            "swap_sections", "add_breakdown", "section_tempo", "repeat_section", "remove_section",
                            "resize_section"});
}

std::string assistant_tool_prompt() {
    // The reply format described here is a contract with parse_tool_reply: a JSON list of objects
    // with the keys "tool" and "arg". Change one and the other has to follow, or calls are dropped
    // without a message.
    std::string out =
        "You edit a music project in TovuDeskX. Choose the tools that do what the user asks, in order. Reply with "
        "JSON only: a list like [{\"tool\": \"harmony\", \"arg\": \"thirds above\"}]. For the section tools the arg "
        "is the user's own words. Never touch pitch (vibrato, sweep, glide, detune, bend) unless the user asks for "
        "pitch, a bend or a riser. Tools:\n";
    // A row comes out as "- tempo (needs a selected song): set the tempo (arg: bpm)". The scope
    // stands in the middle of the sentence, so it has to be a bare noun.
    for (const auto& t : kTools) {
        out += "- ";
        out += t.name;
        out += " (needs a selected ";
        out += t.scope;
        out += "): ";
        out += t.description;
        out += '\n';
    }
    out += "Use as few tools as the request needs. If nothing fits, reply [].";
    return out;
}

// Bad input is never reported as an error. A reply without a list, with unreadable JSON or with a
// plain "[]" gives the same empty vector, so a caller cannot tell "nothing fits" from "not
// understood".
std::vector<ToolCall> parse_tool_reply(std::string_view raw) {
    std::vector<ToolCall> out;
    const auto span = bracketed(raw, '[', ']');
    if (!span) return out;
    const auto v = read_reply_json(*span);
    if (!v || !v->is_array()) return out;
    for (const auto& e : v->items()) {
        // An entry of the wrong shape is skipped by itself; the good entries before and after it
        // still count.
        if (!e.is_object()) continue;
        const json::Value* tool = e.find("tool");
        if (tool == nullptr || !tool->is_string()) continue;
        // Models vary in case and spacing, so " Harmony " is read as "harmony". The normalised
        // name is also the one stored in the call, which lets later code compare it exactly.
        const std::string name = lower(trim(tool->as_string()));
        bool known = false;
        for (const auto& t : kTools)
            if (t.name == name) known = true;
        // Drops tool names that are not in the table, so each call returned names a row of kTools.
        if (!known) continue;
        // The argument starts empty and stays so when "arg" is missing or is neither a string nor
        // a number; the call itself is kept.
        ToolCall call{name, {}};
        if (const json::Value* arg = e.find("arg")) {
            if (arg->is_string()) {
                // Strings are taken as they are, without the trimming that make_tool_call does.
                call.arg = arg->as_string();
            } else if (arg->is_number()) {
                // A model may write a tempo as 120 rather than "120", so numbers become text.
                // Whole numbers avoid the double route, which could not hold all of their digits.
                // The signed reading comes first and covers negatives; the unsigned one catches
                // values above the signed range, such as 9223372036854775808. A number with a
                // fraction, such as 97.5, goes to format_double.
                if (!arg->had_fraction() && arg->as_int64()) call.arg = std::to_string(*arg->as_int64());
                else if (!arg->had_fraction() && arg->as_uint64()) call.arg = std::to_string(*arg->as_uint64());
                else call.arg = json::format_double(arg->as_double());
            }
        }
        // Reply order is kept and repeats are not merged, since the prompt asks for tools in the
        // order they should run.
        out.push_back(std::move(call));
    }
    return out;
}

}  // namespace tovu::assist
