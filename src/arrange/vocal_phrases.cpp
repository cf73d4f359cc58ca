/*
 * Groups sung events into words and phrases and scores how strongly each syllable should be sung.
 * Words and phrases are lists of event indices, and each event lands in exactly one of each, in
 * order. syllable_emphasis joins them: it combines stress within the word, place in a four-beat
 * bar, length against the phrase and mood into one number per event. Events must arrive in time
 * order, since both groupings compare an event only with what came before it.
 */
#include "arrange/vocal_phrases.h"

#include <algorithm>
#include <cmath>

#include "assist/word_match.h"

namespace tovu::arrange {

// Exact match against lowercase words, so callers must lower the text first.
bool is_function_word(std::string_view w) {
    static constexpr std::string_view kWords[] = {
        "a",    "an",   "the",  "and",  "or",   "but",   "so",    "to",   "of",   "in",    "on",   "at",
        "by",   "for",  "from", "with", "as",   "is",    "am",    "are",  "was",  "were",  "be",   "been",
        "it",   "its",  "i",    "me",   "my",   "you",   "your",  "we",   "our",  "us",    "he",   "him",
        "his",  "she",  "her",  "they", "them", "their", "this",  "that", "these", "those", "do",  "does",
        "did",  "will", "would", "can", "could", "if",   "then",  "than", "oh",   "ah",    "ooh",  "la",
        "na",   "yeah", "just", "all",  "not",  "no"};
    return std::find(std::begin(kWords), std::end(kWords), w) != std::end(kWords);
}

// The whole syllable must equal an entry: "be" matches, while "bet" doesn't.
bool is_unstressed_prefix(std::string_view s) {
    static constexpr std::string_view kPrefixes[] = {"a",  "be", "de", "re", "un",  "to",  "ex",  "en",  "em",
                                                     "im", "in", "for", "con", "com", "sur", "pre", "pro", "with"};
    return std::find(std::begin(kPrefixes), std::end(kPrefixes), s) != std::end(kPrefixes);
}

WordGroups group_words(const std::vector<LyricEvent>& events) {
    WordGroups g;
    for (std::size_t i = 0; i < events.size(); ++i) {
        const LyricEvent& e = events[i];
        // A sung event without text can't be joined to a neighbour, so it becomes a word of its
        // own. The test for i == 0 makes sure there is a word to add to even if the first event is
        // held.
        if (i == 0 || e.word_start || (!e.held && e.text.empty())) g.words.emplace_back();
        g.words.back().push_back(i);
        g.word_of_event.push_back(g.words.size() - 1);
    }
    return g;
}

std::string word_text(const std::vector<LyricEvent>& events, const std::vector<std::size_t>& word) {
    std::string s;
    for (std::size_t i : word) s += events[i].text;
    return s;
}

// A phrase begins at the first event, at a section start, after a rest of 0.75 beats or more, or
// at a new lyric line. Sections and rests can split even before a held event; a line mark can't.
// No phrase is ever empty.
IndexRuns split_phrases(const std::vector<LyricEvent>& events, const std::vector<VoiceSection>& sections) {
    IndexRuns out;
    for (std::size_t i = 0; i < events.size(); ++i) {
        bool open = i == 0;
        if (!open) {
            const LyricEvent& p = events[i - 1];
            const LyricEvent& c = events[i];
            for (const VoiceSection& s : sections)
                if (p.start + 0.000001 < s.start && s.start <= c.start + 0.000001) {
                    open = true;
                    break;
                }
            if (c.start - (p.start + p.len) >= 0.75) open = true;
            if (c.line_start && !c.held) open = true;
        }
        if (open) out.emplace_back();
        out.back().push_back(i);
    }
    return out;
}

namespace {

float beat_weight(double start) {
    double q = std::fmod(start, 4.0);
    // fmod keeps the sign of its input, so negative beats are moved back into the bar.
    if (q < 0) q += 4.0;
    const auto near = [q](double x) { return std::fabs(q - x) < 0.06; };
    // near(4) catches notes placed slightly early: a start of 7.97 gives 3.97 and still counts as
    // a downbeat.
    if (near(0) || near(4)) return 0.3f;
    if (near(2)) return 0.225f;
    if (near(1) || near(3)) return 0.165f;
    // Doubling turns half beats into whole numbers, so 6.5 gives 2.5, then 5, and scores 0.09.
    if (std::fabs(2 * q - std::round(2 * q)) < 0.06) return 0.09f;
    return 0.045f;
}

// Expects a sung event, because its position is looked up among the word's events that aren't
// held.
float stress_weight(const std::vector<LyricEvent>& events, std::size_t i, const WordGroups& g,
                    const StressLookup& stress) {
    const LyricEvent& e = events[i];
    if (e.text.empty()) return 0.5f;
    const std::vector<std::size_t>& w = g.words[g.word_of_event[i]];
    const std::string t = assist::lower(word_text(events, w));
    std::vector<std::size_t> sung;
    for (std::size_t j : w)
        if (!events[j].held) sung.push_back(j);
    const std::size_t n = sung.size();
    if (n <= 1) return is_function_word(t) ? 0.15f : 0.8f;
    const std::size_t k = static_cast<std::size_t>(std::find(sung.begin(), sung.end(), i) - sung.begin());
    if (stress)
        if (const auto pattern = stress(t); pattern && pattern->size() == n) {
            const int d = (*pattern)[k];
            return d == 1 ? 0.9f : d == 2 ? 0.55f : 0.25f;
        }
    const std::string f = assist::lower(events[sung[0]].text);
    // Guesses the second syllable after a weak prefix if more than two letters follow it: "be" +
    // "lieve" is stressed on the second, while "in" + "to" stays on the first.
    const std::size_t stressed = is_unstressed_prefix(f) && t.size() > f.size() + 2 ? 1 : 0;
    return k == stressed ? 0.9f : 0.25f;
}

}  // namespace

std::vector<float> syllable_emphasis(const std::vector<LyricEvent>& events, const WordGroups& words,
                                     const std::vector<std::optional<assist::Mood>>& moods, const IndexRuns& phrases,
                                     const StressLookup& stress) {
    std::vector<float> out(events.size(), 0.0f);
    for (const auto& ph : phrases) {
        std::vector<double> lens;
        for (std::size_t i : ph) lens.push_back(events[i].len);
        std::sort(lens.begin(), lens.end());
        // The median length of the phrase, the upper one for an even count. The floor keeps the
        // division below from blowing up on tiny notes.
        const double m = std::max(lens.empty() ? 0.0 : lens[lens.size() / 2], 0.05);
        for (std::size_t i : ph) {
            const LyricEvent& e = events[i];
            if (e.held) {
                // Repeats the emphasis of the event before. This needs the phrases in event order,
                // so that the earlier entry is already filled.
                out[i] = i == 0 ? 0.4f : out[i - 1];
                continue;
            }
            const float s = stress_weight(events, i, words, stress);
            const float b = beat_weight(e.start);
            const float r = static_cast<float>(std::min(2.0, std::max(0.5, e.len / m)));
            float mood = 0;
            const std::size_t w = words.word_of_event[i];
            if (w < moods.size() && moods[w])
                mood = std::min(std::max(moods[w]->energy, 0.0f) + std::fabs(moods[w]->valence), 1.0f);
            // Mood counts in full on stressed syllables and at 30% on the others, so an emotional
            // word doesn't lift its weak syllables as much.
            if (s < 0.8f) mood *= 0.3f;
            // A stressed syllable (0.9) on a downbeat with median length and no mood scores 0.45 +
            // 0.3 + 0.1 = 0.85.
            out[i] = std::clamp(0.5f * s + b + 0.1f * r + 0.3f * mood, 0.0f, 1.0f);
        }
    }
    return out;
}

}  // namespace tovu::arrange
