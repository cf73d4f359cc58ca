/*
 * Builds the articulation prompt as plain strings and fits song sections to a job's span.
 * artic_job_prompt puts the worked example in front of a finished request text; the example and
 * artic_request_text lay out their turns alike and share artic_pattern_list, so the model sees one
 * form twice. The row number printed for a parameter is the index the model answers with, so the
 * order of the rows has to be kept until the reply is read. Positions are in beats, and four beats
 * make a bar wherever a length is converted.
 */
#include "assist/artic_prompt.h"

#include <algorithm>
#include <cinttypes>
#include <cstdio>

#include "assist/param_class.h"
#include "assist/patterns.h"
#include "assist/song_sections.h"
#include "assist/track_role.h"
#include "assist/word_match.h"
#include "platform/number_cast.h"

namespace tovu::assist {

namespace {

std::string whole(double v) { return std::to_string(platform::round_i64(v)); }

// snprintf cuts at the buffer size and still terminates, so an oversized value comes out shortened
// rather than overrunning buf. The decimal point follows the C locale.
std::string fixed(double v, int decimals) {
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.*f", decimals, v);
    return buf;
}

}  // namespace

std::string_view artic_system_text() {
    return "You are a sound designer who writes parameter automation for a DAW. You are given one track, its "
           "tempo, the length of the section, a request and numbered parameters with what each one does. For "
           "every parameter pick an articulation pattern, how many beats one cycle lasts, and the low and high "
           "value (0 to 1) it moves between. Match the pattern to the job of the parameter: filters wobble, sweep "
           "or pluck, drive pumps or swells, mix and space breathe or rise, pitch only drifts a little. Respect "
           "the genre and the part: no wobble on pads or vocals, no stutter on sustained chords, nothing rhythmic "
           "in a ballad or an ambient piece; drums and vocals barely move. Do not give every parameter the same "
           "pattern. Answer with one JSON array and nothing else.";
}

std::string artic_pattern_list() {
    std::string out;
    for (const auto& p : pattern_vocabulary()) {
        if (!out.empty()) out += ", ";
        out += p.name;
        out += " (";
        out += p.description;
        out += ')';
    }
    return out;
}

// The layout repeats artic_request_text line by line and has to change together with it. The
// answer shows the keys p, pattern, rate, lo and hi, which read_reply_row looks up first, and its
// rates all come from the printed cycle lengths. Its pattern names are typed by hand, while the
// list above them comes from pattern_vocabulary, so a rename there needs one here.
std::string artic_example_turn() {
    std::string out;
    out += "<|user|>\n";
    out += "Track: Bass (Tovu Zarad), 140 BPM, 16 bars. Request: tense build into a drop\n";
    out += "Patterns: " + artic_pattern_list() + "\n";
    out += "Cycle lengths in beats: 0.25 0.5 1 2 4 8 16\n";
    out += "Parameters:\n";
    out += "0 cut (filter / brightness) now 0.40\n";
    out += "1 res (resonance) now 0.25\n";
    out += "2 drive (drive / distortion) now 0.30\n";
    out += "3 rv mix (effect mix / amount) now 0.10\n";
    out += "4 a det (pitch / tuning) now 0.50\n";
    out += "<|assistant|>\n";
    out += "[{\"p\":0,\"pattern\":\"riser\",\"rate\":16,\"lo\":0.2,\"hi\":0.95},"
           "{\"p\":1,\"pattern\":\"sweep\",\"rate\":8,\"lo\":0.25,\"hi\":0.7},"
           "{\"p\":2,\"pattern\":\"swell\",\"rate\":4,\"lo\":0.3,\"hi\":0.8},"
           "{\"p\":3,\"pattern\":\"breathe\",\"rate\":8,\"lo\":0.1,\"hi\":0.4},"
           "{\"p\":4,\"pattern\":\"drift\",\"rate\":4,\"lo\":0.45,\"hi\":0.55}]\n";
    return out;
}

std::string artic_request_text(std::string_view title, double tempo, double bars, std::string_view request,
                               std::string_view context, const std::vector<ArticParamRow>& rows) {
    // A request of nothing but blanks gets the default wording, so the line never ends in an empty
    // request.
    std::string_view req = trim(request);
    if (req.empty()) req = "something musical and varied";
    std::string out;
    out += "Track: ";
    out += title;
    out += ", " + whole(tempo) + " BPM, " + whole(bars) + " bars. Request: ";
    out += req;
    out += '\n';
    if (!context.empty()) {
        out += context;
        out += '\n';
    }
    out += "Patterns: " + artic_pattern_list() + "\n";
    out += "Cycle lengths in beats: 0.25 0.5 1 2 4 8 16\n";
    out += "Parameters:\n";
    for (std::size_t i = 0; i < rows.size(); ++i) {
        out += std::to_string(i) + " " + rows[i].label + " (";
        out += param_class_description(rows[i].param_class);
        out += ") now " + fixed(rows[i].value, 2) + "\n";
    }
    return out;
}

std::string artic_song_context(const std::vector<ArticSection>& sections, std::string_view genre, TrackRole role) {
    std::string out = "This track is the ";
    out += role_context_word(role);
    const std::string_view g = trim(genre);
    if (!g.empty()) {
        out += " in a ";
        out += g;
        out += " song";
    }
    out += ". Song form: ";
    // At most 24 sections are written, which bounds the length of the prompt; later ones are
    // dropped without a mark. A section of 32 beats prints as 8 bars.
    const std::size_t n = std::min<std::size_t>(sections.size(), 24);
    for (std::size_t i = 0; i < n; ++i) {
        const auto& s = sections[i];
        if (i > 0) out += " > ";
        out += section_kind_word(s.kind);
        out += " " + whole((s.end - s.start) * 0.25) + " bars (energy " + fixed(s.energy, 1) + ")";
    }
    out += ". Your pattern plays in the choruses and drops; the intro, verses, builds, breaks and outro get gentle "
           "moves of their own (filters opening, sends rising), so choose what suits this part at full energy.";
    return out;
}

// The system text is not part of the result, and no assistant marker follows the request. A text
// from artic_request_text already ends in a line feed, so the prompt then ends in two.
std::string artic_job_prompt(std::string_view request_text) {
    std::string out = artic_example_turn();
    out += "<|user|>\n";
    out += request_text;
    out += '\n';
    return out;
}

std::vector<ArticSection> clip_sections_to_span(const std::vector<ArticSection>& sections, double S, double E) {
    constexpr double eps = 1e-6;
    constexpr double least = 3.99;
    std::vector<ArticSection> out;
    double c = S;
    for (const auto& sec : sections) {
        if (!(sec.end > S + eps && sec.start < E - eps)) continue;
        const double m = std::max(sec.start, S);
        double o = std::min(sec.end, E);
        bool filler = false;
        if (c + least < m) {
            ArticSection f;
            f.start = c;
            f.end = m;
            f.energy = std::min(sec.energy, 0.5f);
            f.kind = 1;
            out.push_back(f);
            filler = true;
        }
        double u;
        // A hole too short for a filler goes to this section: with S at 0 and a section from 2 to
        // 16, u becomes 0 and the section runs from 0 to 16.
        if (c + eps < m) u = filler ? m : c;
        else u = std::max(m, c);
        if (o > u + least) {
            ArticSection s = sec;
            s.start = u;
            s.end = o;
            out.push_back(std::move(s));
        } else if (!out.empty()) {
            out.back().end = o;
        } else {
            // Too short, with nothing before it to stretch: the cursor stays put, so the next
            // section or filler starts from c.
            o = c;
        }
        c = o;
    }
    // A tail of up to 3.99 beats stretches the last section to E; a longer one becomes a section
    // of its own with the last one's energy.
    if (E <= c + least && !out.empty()) {
        out.back().end = E;
        return out;
    }
    ArticSection f;
    f.start = c;
    f.end = E;
    f.energy = out.empty() ? 0.5f : out.back().energy;
    f.kind = 1;
    out.push_back(f);
    return out;
}

// The bar count is taken from the first phrase alone, so 32 beats there give "8-bar phrases"
// whatever the others last. Labels 0 to 25 print as A to Z, and higher ones also print as Z.
std::string phrase_map_description(const std::vector<PhraseSpan>& phrases) {
    if (phrases.empty()) return {};
    std::string out = whole((phrases[0].end - phrases[0].start) * 0.25) + "-bar phrases: ";
    const std::size_t n = std::min<std::size_t>(phrases.size(), 16);
    for (std::size_t i = 0; i < n; ++i) {
        if (i > 0) out += ' ';
        out += static_cast<char>('A' + std::min<int>(phrases[i].label, 25));
    }
    if (phrases.size() > 16) out += " ...";
    return out;
}

}  // namespace tovu::assist
