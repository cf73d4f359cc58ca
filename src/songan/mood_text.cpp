/*
 * Builds a single sentence from parallel per-section lists. It walks the section labels in order
 * and picks wording for each from valence, arousal, mode and tension, taking into account which
 * labels were already spoken, so a repeat reads differently from a first appearance. The phrases
 * are joined behind the caption of the story. The finished sentence is then read back by the story
 * reader and kept only if it still gives the same story; otherwise the caption stands alone.
 */
#include "songan/mood_text.h"

#include <cctype>
#include <cmath>
#include <cstddef>
#include <initializer_list>

#include "song/song_story.h"

namespace tovu::songan {

std::string_view story_caption(std::string_view story) {
    if (story == "rise") return "Rising";
    if (story == "fall") return "Everything falls away";
    if (story == "dream") return "A dream";
    if (story == "battle") return "A battle";
    if (story == "journey") return "A journey";
    return "A hero's quest";
}

std::string describe_mood(std::string_view story, const std::vector<std::string>& labels,
                          const std::vector<std::pair<float, float>>& feel, const std::vector<bool>& minor,
                          const std::vector<double>& tension) {
    const std::size_t n = labels.size();
    // The lists may be shorter than `labels`: a missing entry reads as valence 0, arousal 0.5,
    // major and tension 0, so an index past the end is not read.
    auto valence = [&](std::size_t i) { return i < feel.size() ? feel[i].first : 0.0f; };
    auto arousal = [&](std::size_t i) { return i < feel.size() ? feel[i].second : 0.5f; };
    auto mode = [&](std::size_t i) { return std::string(i < minor.size() && minor[i] ? "minor" : "major"); };
    auto tense = [&](std::size_t i) { return i < tension.size() ? tension[i] : 0.0; };
    auto peak = [](const std::string& l) { return l == "chorus" || l == "drop"; };

    // Counted before the main loop, because the "final" wording needs to know in advance which
    // peak is the last and whether there are at least two.
    std::size_t peaks = 0, last_peak = 0;
    for (std::size_t i = 0; i < n; ++i)
        if (peak(labels[i])) {
            ++peaks;
            last_peak = i;
        }

    std::vector<std::string> phrases;
    std::vector<std::string> spoken;
    bool have_last = false;
    std::string last_label;
    float last_arousal = 0;
    for (std::size_t i = 0; i < n; ++i) {
        const std::string& label = labels[i];
        const float w = valence(i);
        const float g = arousal(i);
        const double h = tense(i);
        // A neighbour with the same label and nearly the same arousal adds no phrase. The
        // comparison is with the last spoken section, so slow drift still shows: verses at 0.50,
        // 0.60 and 0.70 drop the second but speak the third, 0.20 away.
        if (have_last && label == last_label && std::fabs(g - last_arousal) < 0.15f) continue;
        bool seen = false;
        for (const auto& s : spoken)
            if (s == label) seen = true;
        std::string phrase;
        if (label == "pre") {
            phrase = "tension builds through the pre-chorus";
        } else if (label == "intro") {
            const char* word = g >= 0.6f ? "bold" : g < 0.35f ? "quiet" : "steady";
            phrase = "a " + std::string(word) + " " + mode(i) + " intro";
        } else if (label == "verse" && !seen) {
            const char* word;
            if (w < -0.25f)
                word = g >= 0.6f ? "dark, driving" : "moody";
            else if (w > 0.25f)
                word = g >= 0.6f ? "bouncing" : "gentle";
            else
                word = g >= 0.6f ? "driving" : h > 0.35 ? "restless" : "steady";
            phrase = "a " + std::string(word) + " " + mode(i) + " verse";
        } else if (label == "verse") {
            // Searches backwards for the nearest earlier verse, including one that was skipped
            // above, and compares arousal with it: 0.7 after 0.5 is "fuller", 0.45 after 0.5 falls
            // through to valence. `seen` guarantees that such a verse exists.
            float v = g;
            for (std::size_t k = i; k-- > 0;)
                if (labels[k] == "verse") {
                    v = arousal(k);
                    break;
                }
            const char* word = g > v + 0.1f ? "fuller" : g < v - 0.1f ? "thinner" : w < -0.2f ? "darker" : "brighter";
            phrase = "the verse again, " + std::string(word);
        } else if (label == "build") {
            // Only a directly following drop is named; any other label, or the end of the list,
            // reads as "chorus".
            const bool to_drop = i + 1 < n && labels[i + 1] == "drop";
            phrase = std::string("tension builds into the ") + (to_drop ? "drop" : "chorus");
        } else if (label == "break") {
            const char* word = w < -0.15f ? "dark" : g < 0.3f ? "hushed" : "tender";
            phrase = "a " + std::string(word) + " breakdown";
        } else if (label == "outro") {
            phrase = std::string("a ") + (g < 0.35f ? "quiet" : "bold") + " outro";
        } else if (label == "bridge") {
            const char* word = w > 0.2f ? "bright" : h > 0.45 ? "tense" : "wistful";
            phrase = "a " + std::string(word) + " bridge";
        } else if (peak(label)) {
            // Choruses and drops count together here, while `seen` goes by the exact label: in
            // chorus, drop, chorus, the drop gets its own adjective and the last chorus is the
            // "final" one.
            if (i == last_peak && peaks >= 2) {
                const char* word = w > 0.2f ? "triumphant" : w > -0.1f ? "soaring" : g > 0.7f ? "crushing" : "haunting";
                phrase = "a " + std::string(word) + " final " + label;
            } else if (seen) {
                phrase = "the " + label + " again";
            } else {
                const char* word;
                if (w > 0.25f)
                    word = g >= 0.7f ? "euphoric" : "uplifting";
                else if (w < -0.2f)
                    word = g >= 0.8f ? "dark, heavy" : "bittersweet";
                else
                    word = g >= 0.85f ? "heavy" : "bright";
                phrase = "a " + std::string(word) + " " + mode(i) + " " + label;
            }
        } else {
            phrase = "a " + label;
        }
        phrases.push_back(std::move(phrase));
        spoken.push_back(label);
        have_last = true;
        last_label = label;
        last_arousal = g;
    }

    const std::string caption(story_caption(story));
    if (phrases.empty()) return caption + ".";
    std::string joined = phrases[0];
    if (phrases.size() > 1) {
        // The last phrase is held back for "and": three phrases read "a, b and c", two read "a and
        // b".
        for (std::size_t k = 1; k + 1 < phrases.size(); ++k) joined += ", " + phrases[k];
        joined += " and " + phrases.back();
    }
    std::string text = caption + ": " + joined + ".";
    // A phrase could contain words that the story reader takes for another story, so the detail is
    // given up rather than let the text point elsewhere.
    if (song::story_arc_of_text(text) == story) return text;
    return caption + ".";
}

}  // namespace tovu::songan
