/*
 * Cleans track names first, then derives arrangement clip, scene and session clip names from the
 * cleaned track name and a section label. The sections are parsed once and shared by the steps.
 * Scenes have no position of their own here, so they are laid end to end from beat 0 to find the
 * section each falls into. Clip and scene names are built from clean_track_name whether or not the
 * track names themselves are being rewritten.
 */
#include "arrange/clip_names.h"

#include <algorithm>
#include <map>

#include "assist/word_match.h"
#include "text/ascii_case.h"
#include "text/text_case.h"
#include "text/utf8.h"

namespace tovu::arrange {

// The first byte gives the length of the first UTF-8 character, so 0xC3 takes two bytes to upper
// case together. The length is capped for text that ends in mid-character.
std::string capitalize_first(std::string_view text) {
    if (text.empty()) return {};
    std::size_t first = 1;
    const unsigned char c = static_cast<unsigned char>(text[0]);
    if (c >= 0xF0)
        first = 4;
    else if (c >= 0xE0)
        first = 3;
    else if (c >= 0xC0)
        first = 2;
    first = std::min(first, text.size());
    return text::utf8_to_upper(text.substr(0, first)) + std::string(text.substr(first));
}

std::string clean_track_name(std::string_view name) {
    std::string t(assist::trim(name));
    if (const auto k = t.find("_Track "); k != std::string::npos) t.resize(k);
    // Cuts only when nothing but digits follows: "Bass Track 12" becomes "Bass", while "Bass Track
    // 2 Dub" stays whole.
    if (const auto k = t.rfind(" Track "); k != std::string::npos) {
        const std::string_view rest = std::string_view(t).substr(k + 7);
        if (std::all_of(rest.begin(), rest.end(), [](char ch) { return ch >= '0' && ch <= '9'; })) t.resize(k);
    }
    std::replace(t.begin(), t.end(), '_', ' ');
    // Underscores at either end have just become spaces, so a second trim is needed.
    t = std::string(assist::trim(t));
    if (t.ends_with(")")) {
        if (const auto k = t.rfind(" ("); k != std::string::npos) {
            const std::string head(assist::trim(std::string_view(t).substr(0, k)));
            // The 3 is for the space and both brackets. In "Synth (synth)" k is 5 and the size 13,
            // which leaves 5 characters from position 7.
            const std::string inner(assist::trim(std::string_view(t).substr(k + 2, t.size() - k - 3)));
            if (text::ascii_lower(head) == text::ascii_lower(inner)) return head;
        }
    }
    return t;
}

// Both bounds are shifted down by 1e-6, so a position a hair before a boundary belongs to the
// later section. In verse, chorus, verse, chorus, a position in the fourth gives "Chorus 2"; a
// name that occurs once gets no number.
std::optional<std::string> section_label_at(const std::vector<SectionTag>& sections, double x) {
    std::size_t found = sections.size();
    for (std::size_t i = 0; i < sections.size(); ++i)
        if (sections[i].start - 1e-6 <= x && x < sections[i].end - 1e-6) {
            found = i;
            break;
        }
    if (found == sections.size()) return std::nullopt;
    const std::string& name = sections[found].name;
    std::size_t total = 0, k = 0;
    for (std::size_t i = 0; i < sections.size(); ++i)
        if (sections[i].name == name) {
            ++total;
            if (i <= found) ++k;
        }
    if (total < 2) return capitalize_first(name);
    return capitalize_first(name) + " " + std::to_string(k);
}

namespace {

// A slot holds an index into the track's session list, and a negative one means no clip. A
// non-null answer proves the indices in range, which the renaming of session clips relies on.
const daw::Clip* scene_clip(const daw::Project& p, std::size_t scene, std::size_t track) {
    if (scene >= p.slots.size() || track >= p.slots[scene].size() || track >= p.tracks.size()) return nullptr;
    const std::int32_t s = p.slots[scene][track];
    if (s < 0 || static_cast<std::size_t>(s) >= p.tracks[track].session.size()) return nullptr;
    return &p.tracks[track].session[static_cast<std::size_t>(s)];
}

}  // namespace

std::uint64_t name_arrangement_parts(daw::Project& p, std::uint64_t mask) {
    mask &= 0xFF;
    std::uint64_t written = 0;
    const std::vector<SectionTag> sections = parse_section_tags(sections_meta(p).value_or(""));
    if (mask & 8)
        for (daw::Track& t : p.tracks) {
            std::string c = clean_track_name(t.name);
            if (!c.empty() && c != t.name) {
                t.name = std::move(c);
                ++written;
            }
        }
    if (mask & 1)
        for (daw::Track& t : p.tracks) {
            const std::string c = clean_track_name(t.name);
            std::map<std::string, std::uint64_t> used;
            for (std::size_t ci = 0; ci < t.clips.size(); ++ci) {
                daw::Clip& clip = t.clips[ci];
                if (clip.is_audio()) continue;
                std::optional<std::string> label;
                // The small offset puts a clip that starts just short of a boundary into the
                // section it leads into.
                const double at = clip.start + 0.01;
                for (const SectionTag& s : sections)
                    if (s.start <= at && at < s.end) {
                        // A clip may run up to 4 beats past its section's end and keep the label;
                        // a longer one gets the track name with a number instead.
                        if (clip.start + clip.len <= s.end + 4.0) label = section_label_at(sections, at);
                        break;
                    }
                std::string name;
                if (label) {
                    // Counted per track and label, so a second clip in the verse becomes "Bass -
                    // Verse (2)".
                    const std::uint64_t n = ++used[*label];
                    name = c + " - " + *label;
                    if (n > 1) name += " (" + std::to_string(n) + ")";
                } else {
                    name = t.clips.size() < 2 ? c : c + " " + std::to_string(ci + 1);
                }
                // Keeps a short pattern tag of up to three characters: "Pattern AB" adds " [AB]"
                // to the new name.
                if (clip.name.starts_with("Pattern ") && clip.name.size() - 8 <= 3)
                    name += " [" + clip.name.substr(8) + "]";
                clip.name = std::move(name);
                ++written;
            }
        }
    if (!p.scenes.empty()) {
        std::vector<std::string> labels;
        double at = 0;
        for (std::size_t j = 0; j < p.scenes.size(); ++j) {
            double len = 0;
            // A scene lasts as long as its longest clip. One without clips adds nothing, so the
            // next scene starts at the same position.
            for (std::size_t ti = 0; ti < p.tracks.size(); ++ti)
                if (const daw::Clip* c = scene_clip(p, j, ti)) len = std::max(len, c->len);
            labels.push_back(section_label_at(sections, at + 0.01).value_or("Scene " + std::to_string(j + 1)));
            at += len;
        }
        // Totals are counted before any label changes, so the first of several equal labels is
        // numbered too: "Verse (1)", "Verse (2)".
        std::map<std::string, std::uint64_t> total, seen;
        for (const std::string& l : labels) ++total[l];
        for (std::string& l : labels)
            if (total[l] > 1) l = l + " (" + std::to_string(++seen[l]) + ")";
        if (mask & 2)
            for (std::size_t j = 0; j < p.scenes.size(); ++j) {
                p.scenes[j] = labels[j];
                ++written;
            }
        if (mask & 4)
            for (std::size_t j = 0; j < p.scenes.size(); ++j)
                for (std::size_t ti = 0; ti < p.tracks.size(); ++ti)
                    if (scene_clip(p, j, ti)) {
                        daw::Track& t = p.tracks[ti];
                        t.session[static_cast<std::size_t>(p.slots[j][ti])].name =
                            clean_track_name(t.name) + " - " + labels[j];
                        ++written;
                    }
    }
    return written;
}

}  // namespace tovu::arrange
