/*
 * Derives words, scores, phrases and the hook from a plain chop list, and answers questions about
 * the result. finish_chop_set must come first: it renumbers the words that the queries index and
 * sets the hook that several of them prefer. The queries then weigh score, length and clarity to
 * pick chops and words. chop_slice_positions appends backward copies of the hook word to the audio
 * and records them in `reversed`, which chop_slice_map later pairs with their source frames.
 */
#include "daw/chops/chop_finish.h"

#include <algorithm>
#include <cmath>
#include <compare>
#include <map>

#include "text/utf8.h"

namespace tovu::daw::chops {

namespace {

std::size_t char_count(std::string_view s) {
    std::size_t n = 0;
    for (std::size_t i = 0; i < s.size();) {
        // The decoder advances i, so the loop counts characters and not bytes.
        text::utf8_decode(s, i);
        ++n;
    }
    return n;
}

struct WordCounts {
    std::size_t occurrences = 0;
    std::size_t chorus = 0;
};
using CountTable = std::map<std::string, WordCounts, std::less<>>;

bool in_spans(double beat, const BeatSpans& spans) {
    for (const auto& [a, b] : spans)
        if (a <= beat && beat < b) return true;
    return false;
}

// Rates a word by its chops' scores, how often it occurs, its chop count and its clarity. Stop
// words and single characters score 0. It divides by the chop count, so the word must hold at
// least one chop, as finish_chop_set ensures.
double word_score(const ChopSet& set, std::size_t w, const CountTable& counts) {
    const std::string& t = set.word_texts[w];
    if (char_count(t) < 2 || is_chop_stop_word(t)) return 0;
    const auto [first, end] = set.words[w];
    const double n = static_cast<double>(end - first);
    double r = 1.0;
    // A chorus occurrence counts in both numbers and so weighs 2.5: four occurrences, two of them
    // in the chorus, give 2 * 1.5 + 4 = 7.
    if (auto it = counts.find(t); it != counts.end())
        r = static_cast<double>(it->second.chorus) * 1.5 + static_cast<double>(it->second.occurrences);
    double scores = 0, clear = 0;
    for (std::size_t c = first; c < end; ++c) {
        scores += set.chops[c].score;
        clear += chop_clarity_of(set, c);
    }
    // Clarity scales the score between 0.55 and 1, so an unclear word is reduced but not ruled
    // out.
    return (scores / n * 0.5 + r + 0.15 * n) * (clear / n * 0.45 + 0.55);
}

// The words of a phrase: from the word of its first chop to that of its last.
std::pair<std::size_t, std::size_t> phrase_words(const ChopSet& set, const ChopPhrase& p) {
    // The phrase must not be empty, and chop.word must already be an index into set.words. A word
    // split by a long rest belongs to both phrases.
    return {set.chops[p.first].word, set.chops[p.end - 1].word + 1};
}

}  // namespace

float chop_clarity_of(const ChopSet& set, std::size_t chop) {
    // A chop without a measured clarity counts as fully clear.
    return chop < set.clarity.size() ? set.clarity[chop] : 1.0f;
}

// The match is exact, so the text must be lower case and without apostrophes, as in "im".
bool is_chop_stop_word(std::string_view t) {
    static constexpr std::string_view kStop[] = {
        "a",   "an", "the", "and", "or",   "but",  "of",   "to",   "in", "on", "at", "is",
        "it",  "its", "i",  "im",  "me",   "my",   "we",   "you",  "your", "so", "do", "be",
        "am",  "are", "was", "for", "with", "that", "this", "just", "like", "up", "if", "as"};
    return std::find(std::begin(kStop), std::end(kStop), t) != std::end(kStop);
}

// Rebuilds the derived data from the chops. The order matters: word positions feed the chop
// scores, and scores, words and phrases feed the choice of hook.
void finish_chop_set(ChopSet& set, const BeatSpans& chorus) {
    set.words.clear();
    set.word_texts.clear();
    for (std::size_t i = 0; i < set.chops.size();) {
        // Neighbouring chops with the same word value form one word; the same value further on
        // starts a new one.
        std::size_t j = i + 1;
        while (j < set.chops.size() && set.chops[j].word == set.chops[i].word) ++j;
        std::string text;
        for (std::size_t k = i; k < j; ++k) {
            set.chops[k].word_pos = k - i;
            set.chops[k].word_len = j - i;
            text += set.chops[k].text;
        }
        // Replaces the incoming value with the index into set.words: 7, 7, 9 becomes 0, 0, 1. The
        // scan above looks only forward from i, so it does not mix old and new values.
        for (std::size_t k = i; k < j; ++k) set.chops[k].word = set.words.size();
        set.words.emplace_back(i, j);
        set.word_texts.push_back(std::move(text));
        i = j;
    }

    bool has_text = false;
    // Starts above zero so that a set of silent chops does not divide by zero.
    float max_loud = 1e-9f;
    for (const Chop& c : set.chops) {
        has_text = has_text || !c.text.empty();
        if (c.loudness > max_loud) max_loud = c.loudness;
    }
    for (Chop& c : set.chops) {
        // With text, the opening chop of a longer word gets 1.0, later ones 0.45, a one-chop word
        // 0.9 and a stop word 0.3. Without text, loudness stands in. An opening chop one beat long
        // and on the beat reaches 1.0 + 0.3 + 0.1 = 1.4.
        double s = 0;
        if (!has_text) s = 0.7 * c.loudness / max_loud;
        else if (c.word_len == 1) s = is_chop_stop_word(c.text) || char_count(c.text) <= 1 ? 0.3 : 0.9;
        else s = c.word_pos == 0 ? 1.0 : 0.45;
        if (c.len_beats >= 1) s += 0.3;
        else if (c.len_beats >= 0.5) s += 0.12;
        if (std::abs(std::fmod(c.start_beat, 1.0)) < 0.05) s += 0.1;
        c.score = static_cast<float>(std::clamp(s, 0.0, 1.5));
    }

    set.phrases.clear();
    std::size_t first = 0;
    for (std::size_t j = 0; j < set.chops.size(); ++j) {
        const Chop& c = set.chops[j];
        const bool last = j + 1 == set.chops.size();
        // A rest of one beat or more ends a phrase: a chop at 3 of length 0.5 followed by one at
        // 4.5 splits there.
        if (last || set.chops[j + 1].start_beat - (c.start_beat + c.len_beats) >= 1.0) {
            set.phrases.push_back({first, j + 1, set.chops[first].start_beat, c.start_beat + c.len_beats});
            first = j + 1;
        }
    }
    set.hook_phrase.reset();
    set.hook_word.reset();
    if (set.phrases.empty()) return;

    CountTable counts;
    if (has_text) {
        for (std::size_t w = 0; w < set.words.size(); ++w) {
            WordCounts& e = counts[set.word_texts[w]];
            ++e.occurrences;
            // A word counts as chorus by the start of its first chop alone.
            if (in_spans(set.chops[set.words[w].first].start_beat, chorus)) ++e.chorus;
        }
    }
    const std::vector<std::string> texts = phrase_texts(set);
    std::vector<std::size_t> repeats;
    if (!has_text) repeats = count_phrase_repeats(set);

    std::vector<double> scores;
    for (std::size_t p = 0; p < set.phrases.size(); ++p) {
        const ChopPhrase& ph = set.phrases[p];
        double score = 0;
        if (has_text) {
            const auto [w0, w1] = phrase_words(set, ph);
            double sum = 0;
            for (std::size_t w = w0; w < w1; ++w) sum += word_score(set, w, counts);
            // The count includes the phrase itself, so it is at least 1 and `same - 1` is the
            // number of repeats.
            const double same = static_cast<double>(std::count(texts.begin(), texts.end(), texts[p]));
            const double x = static_cast<double>(w1 - w0);
            // A phrase sung three times is doubled. The square root stops long phrases from
            // winning by their number of words alone.
            const double k = ((same - 1) * 0.5 + 1) * sum / std::sqrt(x);
            // Phrases of one word or more than eight keep only 60%.
            score = x >= 2 && x <= 8 ? k : 0.6 * k;
        } else {
            for (std::size_t c = ph.first; c < ph.end; ++c) score += set.chops[c].score * set.chops[c].len_beats;
            // Without text, similar melodies stand in for repeated words. The cap of 4 limits the
            // factor to 3.
            if (p < repeats.size())
                score *= static_cast<double>(std::min<std::size_t>(repeats[p], 4)) * 0.5 + 1;
        }
        scores.push_back(score);
    }
    std::size_t hook = 0;
    // A tie keeps the earlier phrase, while the hook word below goes to the later word on a tie.
    for (std::size_t p = 1; p < scores.size(); ++p)
        if (scores[p] > scores[hook]) hook = p;
    set.hook_phrase = hook;

    const auto [w0, w1] = phrase_words(set, set.phrases[hook]);
    std::optional<std::size_t> best;
    double best_value = 0;
    for (std::size_t w = w0; w < w1; ++w) {
        double value = has_text ? word_score(set, w, counts) : 0.0;
        double weight = 0;
        for (std::size_t c = set.words[w].first; c < set.words[w].second; ++c)
            weight += set.chops[c].score * set.chops[c].len_beats;
        // Without text this term is the whole value, so the word with the most clear, long,
        // high-scoring chops wins.
        value += 0.1 * weight * word_mean_clarity(set, w);
        if (!best || std::strong_order(value, best_value) >= 0) {
            best = w;
            best_value = value;
        }
    }
    set.hook_word = best;
}

// Returns one entry per phrase, empty if its range is invalid, so the indices match set.phrases.
std::vector<std::string> phrase_texts(const ChopSet& set) {
    std::vector<std::string> out;
    for (const ChopPhrase& p : set.phrases) {
        std::string t;
        if (p.first < p.end && p.end <= set.chops.size()) {
            const auto [w0, w1] = phrase_words(set, p);
            for (std::size_t w = w0; w < w1 && w < set.word_texts.size(); ++w) {
                if (w > w0) t += ' ';
                t += set.word_texts[w];
            }
        }
        out.push_back(std::move(t));
    }
    return out;
}

std::string hook_phrase_text(const ChopSet& set) {
    if (!set.hook_phrase || *set.hook_phrase >= set.phrases.size()) return {};
    return phrase_texts(set)[*set.hook_phrase];
}

// Counts for each phrase how many others have a similar melody, comparing voiced pitches in order.
// A phrase with no voiced chop matches nothing.
std::vector<std::size_t> count_phrase_repeats(const ChopSet& set) {
    std::vector<std::vector<float>> melodies;
    std::vector<double> durations;
    for (const ChopPhrase& p : set.phrases) {
        std::vector<float> m;
        for (std::size_t c = p.first; c < p.end && c < set.chops.size(); ++c)
            if (set.chops[c].voiced) m.push_back(set.chops[c].pitch);
        melodies.push_back(std::move(m));
        durations.push_back(p.end_beat - p.start_beat);
    }
    std::vector<std::size_t> out(melodies.size(), 0);
    for (std::size_t i = 0; i < melodies.size(); ++i) {
        for (std::size_t k = 0; k < melodies.size(); ++k) {
            if (k == i) continue;
            const auto& a = melodies[i];
            const auto& b = melodies[k];
            if (a.empty() || b.empty()) continue;
            const std::size_t la = a.size(), lb = b.size();
            // The sizes are unsigned, so the smaller is taken from the larger to avoid wrapping.
            if ((la > lb ? la - lb : lb - la) > 1) continue;
            const double ratio = durations[i] / std::max(durations[k], 1e-6);
            if (!(ratio >= 0.75 && ratio <= 1.33)) continue;
            const std::size_t n = std::min(la, lb);
            std::size_t close = 0;
            for (std::size_t j = 0; j < n; ++j)
                if (std::abs(a[j] - b[j]) <= 1.0f) ++close;
            // Three quarters of the compared pitches must lie within 1 of each other: for melodies
            // of 4 and 5 notes, 3 of the first 4.
            if (static_cast<double>(close) >= 0.75 * static_cast<double>(n)) ++out[i];
        }
    }
    return out;
}

// Keeps `chop` if its clarity is unknown or at least 0.35. Otherwise it picks from first up to but
// not including end, where ties go to the later chop; the result may still be unclear.
std::size_t clear_chop_in(const ChopSet& set, std::size_t first, std::size_t end, std::size_t chop) {
    if (chop >= set.clarity.size() || set.clarity[chop] >= 0.35f || first >= end) return chop;
    std::size_t best = chop;
    double best_value = -1;
    for (std::size_t c = first; c < end && c < set.chops.size(); ++c) {
        // The added 0.5 lets clarity count even for a chop with score 0.
        const double v = static_cast<double>(chop_clarity_of(set, c)) * (set.chops[c].score + 0.5);
        if (v >= best_value) {
            best = c;
            best_value = v;
        }
    }
    return best;
}

std::optional<std::size_t> best_sustained_chop(const ChopSet& set) {
    std::optional<std::size_t> best;
    double best_value = 0;
    const double rate = std::max<std::uint32_t>(set.sample_rate, 1);
    for (std::size_t c = 0; c < set.chops.size(); ++c) {
        const Chop& ch = set.chops[c];
        const float clarity = chop_clarity_of(set, c);
        // Subtracting as doubles makes a reversed frame range negative, so the length test drops
        // it instead of seeing a huge value.
        const double seconds = (static_cast<double>(ch.end_frame) - static_cast<double>(ch.start_frame)) / rate;
        if (!ch.voiced || clarity < 0.55f || seconds < 0.12) continue;
        // Length beyond 0.6 seconds earns nothing more. A hook-word chop of 0.6 seconds at clarity
        // 0.7 gets 0.42 * 1.3 = 0.546 and beats another of 2 seconds at clarity 0.9, which gets
        // 0.54.
        double value = std::min(seconds, 0.6) * clarity;
        if (set.hook_word && ch.word == *set.hook_word) value *= 1.3;
        if (!best || value >= best_value) {
            best = c;
            best_value = value;
        }
    }
    return best;
}

float word_mean_clarity(const ChopSet& set, std::size_t word) {
    if (word >= set.words.size()) return 0;
    const auto [first, end] = set.words[word];
    if (first >= end) return 0;
    double sum = 0;
    for (std::size_t c = first; c < end; ++c) sum += chop_clarity_of(set, c);
    return static_cast<float>(sum / static_cast<double>(end - first));
}

double chop_word_score(const ChopSet& set, std::size_t word) {
    if (word >= set.words.size()) return 0;
    double weight = 0;
    for (std::size_t c = set.words[word].first; c < set.words[word].second && c < set.chops.size(); ++c)
        weight += set.chops[c].score * set.chops[c].len_beats;
    return weight * word_mean_clarity(set, word);
}

bool chop_word_usable(const ChopSet& set, std::size_t pinned, std::size_t word) {
    // The pinned word passes before the other tests, even if it is unclear or a stop word.
    if (word == pinned) return true;
    if (word >= set.words.size() || word >= set.word_texts.size()) return false;
    if (is_chop_stop_word(set.word_texts[word]) || word_mean_clarity(set, word) < 0.35f) return false;
    return chop_word_score(set, word) > 0;
}

std::optional<std::size_t> phrase_ending_before(const ChopSet& set, double beat) {
    std::optional<std::size_t> found;
    // Takes the last phrase that ends no later than one beat after `beat`: for beat 8, an end at 9
    // still counts. If none fits, the hook phrase is returned, which may be unset.
    for (std::size_t p = 0; p < set.phrases.size(); ++p)
        if (set.phrases[p].end_beat <= beat + 1) found = p;
    return found ? found : set.hook_phrase;
}

bool span_overlaps_any(double a, double b, const BeatSpans& ranges) {
    // Spans that only touch do not overlap, the same tolerance as in window_free.
    for (const auto& [s, e] : ranges)
        if (a < e - 1e-6 && b > s + 1e-6) return true;
    return false;
}

// Returns a copy of the interleaved audio followed by each chop of the hook word played backwards,
// and records the new positions in set.reversed. Without a valid hook word the copy comes back
// with nothing added.
std::vector<float> chop_slice_positions(ChopSet& set, std::span<const float> stereo) {
    // Drops an odd last sample so that the copy holds whole stereo frames.
    std::vector<float> out(stereo.begin(), stereo.begin() + static_cast<std::ptrdiff_t>(stereo.size() / 2 * 2));
    // Cleared before the early return, so entries from a previous call do not remain.
    set.reversed.clear();
    if (!set.hook_word || *set.hook_word >= set.words.size()) return out;
    const std::size_t frames = stereo.size() / 2;
    // 0.05 seconds in frames, 2205 at 44100 Hz. Twice that many zero samples separate the pieces.
    const auto gap = static_cast<std::size_t>(0.05 * set.sample_rate);
    out.resize(out.size() + 2 * gap, 0.0f);
    const auto [first, end] = set.words[*set.hook_word];
    for (std::size_t c = first; c < end && c < set.chops.size(); ++c) {
        const Chop& ch = set.chops[c];
        const std::size_t last = std::min<std::size_t>(frames, ch.end_frame);
        if (ch.start_frame >= last) continue;
        // The position is in frames of the output, so it must be read before the piece is
        // appended.
        const auto at = static_cast<std::uint32_t>(out.size() / 2);
        // Walks the frames from last to first but writes left before right, so the channels stay
        // in place. Testing before the decrement lets the unsigned counter stop correctly at a
        // start of 0.
        for (std::size_t f = last; f-- > ch.start_frame;) {
            out.push_back(stereo[2 * f]);
            out.push_back(stereo[2 * f + 1]);
        }
        set.reversed.push_back({c, ch.voiced, ch.pitch, at, static_cast<std::uint32_t>(out.size() / 2), ch.loudness});
        out.resize(out.size() + 2 * gap, 0.0f);
    }
    return out;
}

// Lists the source frames of each chop in order, and for each backward copy both its own frames
// and those of its chop. Copies that name a missing chop are left out.
ChopSliceMap chop_slice_map(const ChopSet& set, std::uint32_t vocal_frames) {
    ChopSliceMap m;
    for (const ReversedChop& r : set.reversed)
        if (r.chop < set.chops.size())
            m.reversed.push_back(
                {r.start_frame, r.end_frame, set.chops[r.chop].start_frame, set.chops[r.chop].end_frame});
    for (const Chop& c : set.chops) m.chops.emplace_back(c.start_frame, c.end_frame);
    m.frames = vocal_frames;
    return m;
}

}  // namespace tovu::daw::chops
