/*
 * Splits lyrics into blocks and deals them out to sections, and measures how much room a block
 * needs when sung. If the text holds at least one bracketed header, blocks go to sections by name;
 * otherwise stanzas between blank lines are dealt in order, with one stanza shared by the
 * choruses. The measuring side builds up from syllables per line to totals per block and then to
 * bars at a tempo.
 */
#include "song/song_lyrics.h"

#include <algorithm>
#include <cctype>
#include <cmath>

#include "assist/word_match.h"
#include "lyrics/sung_syllables.h"
#include "music/genre_tables.h"

namespace tovu::song {

namespace {

// Empty lines are kept, since blank lines separate stanzas. Empty text gives one empty line, and a
// closing newline gives an empty last one.
std::vector<std::string> lines_of(std::string_view text) {
    std::vector<std::string> out;
    std::size_t p = 0;
    while (p <= text.size()) {
        std::size_t e = text.find('\n', p);
        if (e == std::string_view::npos) e = text.size();
        out.emplace_back(text.substr(p, e - p));
        p = e + 1;
    }
    return out;
}

bool is_header(std::string_view line) { return line.size() >= 2 && line.front() == '[' && line.back() == ']'; }

bool no_words(std::string_view name) { return assist::is_one_of(name, {"intro", "outro", "break", "build"}); }

// A slash counts as a line break only with a space on both sides, so "and/or" stays whole.
// Dropping carriage returns leaves plain newlines for lines_of.
std::string cleaned(std::string_view lyrics) {
    std::string t;
    for (std::size_t i = 0; i < lyrics.size(); ++i) {
        if (lyrics.substr(i, 3) == " / ") {
            t += '\n';
            i += 2;
        } else if (lyrics[i] != '\r') {
            t += lyrics[i];
        }
    }
    return t;
}

}  // namespace

std::vector<std::string> place_lyrics_on_sections(std::string_view lyrics,
                                                  const std::vector<music::SongSection>& sections) {
    const std::string text = cleaned(lyrics);
    struct Block {
        std::string name;
        std::string text;
        bool used = false;
    };
    std::vector<Block> blocks;
    Block current;
    bool headed = false;
    // A block without words is not stored, so a bare repeated header can't claim a section; that
    // section falls back to an earlier block of the same name.
    auto store = [&] {
        const std::string_view t = assist::trim(current.text);
        if (!t.empty()) blocks.push_back({current.name, std::string(t), false});
    };
    for (const std::string& raw : lines_of(text)) {
        const std::string_view line = assist::trim(raw);
        if (is_header(line)) {
            headed = true;
            store();
            const std::string inner = assist::lower(line.substr(1, line.size() - 2));
            // The name ends at the first character that is neither a letter nor a hyphen, so
            // "[Verse 2]" is looked up as "verse" and its number plays no part.
            std::size_t n = 0;
            while (n < inner.size() && (std::isalpha(static_cast<unsigned char>(inner[n])) || inner[n] == '-')) ++n;
            current = Block{std::string(music::section_family_of_name(std::string_view(inner).substr(0, n))), "", false};
        } else if (line.empty()) {
            current.text += '\n';
        } else {
            current.text += line;
            current.text += '\n';
        }
    }
    store();
    std::vector<std::string> out(sections.size());
    if (headed) {
        for (std::size_t i = 0; i < sections.size(); ++i) {
            std::string name = sections[i].name;
            if (name == "drop") name = "chorus";
            if (no_words(name)) continue;
            Block* pick = nullptr;
            // Unused blocks go first, in text order, then the first block of that name repeats:
            // two verse blocks over three verses give 1, 2, 1.
            for (Block& b : blocks)
                if (b.name == name && !b.used) {
                    pick = &b;
                    break;
                }
            if (!pick)
                for (Block& b : blocks)
                    if (b.name == name) {
                        pick = &b;
                        break;
                    }
            if (!pick) continue;
            // A chorus block is never used up, so the first one serves every chorus and drop.
            if (name != "chorus") pick->used = true;
            out[i] = pick->text;
        }
        return out;
    }
    std::vector<std::string> stanzas;
    std::string stanza;
    for (const std::string& raw : lines_of(text)) {
        if (assist::trim(raw).empty()) {
            if (!assist::trim(stanza).empty()) stanzas.emplace_back(assist::trim(stanza));
            stanza.clear();
        } else {
            stanza += raw;
            stanza += '\n';
        }
    }
    if (!assist::trim(stanza).empty()) stanzas.emplace_back(assist::trim(stanza));
    if (stanzas.empty()) return out;
    // A lone stanza is halved so that verse and chorus can differ, the first half taking the odd
    // line: five lines split into three and two.
    if (stanzas.size() == 1) {
        const std::vector<std::string> ls = lines_of(stanzas[0]);
        const std::size_t first = (ls.size() + 1) / 2;
        std::string a, b;
        for (std::size_t k = 0; k < ls.size(); ++k) {
            std::string& to = k < first ? a : b;
            if (!to.empty()) to += '\n';
            to += ls[k];
        }
        stanzas = {a, b};
    }
    // The first chorus claims the stanza at the counter and later ones repeat it. Verse, chorus,
    // verse, chorus over three stanzas gives 0, 1, 2, 1.
    std::size_t counter = 0;
    bool chorus_set = false;
    std::string chorus;
    for (std::size_t i = 0; i < sections.size(); ++i) {
        const std::string& name = sections[i].name;
        if (assist::is_one_of(name, {"drop", "chorus", "climax"})) {
            if (!chorus_set) {
                chorus = counter < stanzas.size() ? stanzas[counter] : "";
                ++counter;
                chorus_set = true;
            }
            out[i] = chorus;
        } else if (!no_words(name)) {
            // Sections beyond the last stanza wrap round to the first.
            out[i] = stanzas[counter % stanzas.size()];
            ++counter;
        }
    }
    return out;
}

std::uint32_t syllables_of_line(std::string_view line) {
    // The lyric fitter's own reading of the line: the same syllables the
    // vocal notes will carry (dictionary words, other scripts, typed IPA);
    // holds and punctuation are not sung.
    std::uint32_t total = 0;
    for (const lyrics::LyricSyllable& s : lyrics::respell_lyric_word(line, lyrics::LyricLang::Auto))
        if (!s.phonemes.empty()) ++total;
    return total;
}

std::uint32_t bars_for_lyrics(std::string_view block, double tempo) {
    const auto [s, n] = count_lyric_syllables(block);
    if (s == 0) return 0;
    // At tempo 120, 44 syllables on 4 lines take 20 seconds, or 40 beats, plus 4 beats of breath.
    // 44 beats over 16 is 2.75, rounded up to 3 groups, which makes 12 bars.
    const double bars = 4 * std::ceil((n + tempo * (s / 2.2) / 60) / 16);
    // The negated test also catches a NaN from the tempo, and the cap below keeps the conversion
    // within 32 bits.
    if (!(bars >= 4)) return 4;
    return static_cast<std::uint32_t>(std::min(bars, 4294967295.0));
}

std::pair<std::uint32_t, std::uint32_t> count_lyric_syllables(std::string_view block) {
    std::uint32_t syllables = 0, lines = 0;
    for (const std::string& raw : lines_of(block)) {
        const std::string_view line = assist::trim(raw);
        if (line.empty() || is_header(line)) continue;
        syllables += syllables_of_line(line);
        ++lines;
    }
    return {syllables, lines};
}

}  // namespace tovu::song
