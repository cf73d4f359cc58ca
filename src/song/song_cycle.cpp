/*
 * Turns a prompt and lyrics into a plan for two to twelve linked songs. The lyrics are split into
 * blocks, handed to the songs in order, and a theme picks a table of rows that tell a story. One
 * song generated first supplies the genre, voice, key and tempo; each song then gets a row, a
 * mood, a key and a tempo of its own, and the shared motif written out in that key. A single
 * generator makes the random draws here, so adding or moving a draw changes those after it for the
 * same seed.
 */
#include "song/song_cycle.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <span>

#include "assist/emotion_words.h"
#include "assist/word_match.h"
#include "song/generate_song.h"
#include "song/plan_text.h"
#include "song/song_bound.h"
#include "song/song_rng.h"

namespace tovu::song {

namespace {

// The rows of a table must stand in story order, since plan_song_cycle only moves forward through
// them. `valence` runs from dark (negative) to bright (positive); `energy` drives the tempo and
// the density.
struct Template {
    std::string_view title, arc, story, scene;
    float valence, energy;
};

const Template kWinter[] = {
    {"Departure", "bittersweet", "journey", "leaving at night, a last look back", -0.3f, 0.45f},
    {"The Road", "slow burn", "journey", "walking on through the cold", -0.2f, 0.55f},
    {"Memory", "lullaby", "dream", "a warm dream of spring", 0.25f, 0.35f},
    {"Frozen", "melancholy", "fall", "tears turn to ice", -0.6f, 0.3f},
    {"Storm", "storm", "battle", "the storm tears at everything", -0.5f, 0.85f},
    {"The Last Light", "melancholy", "fall", "alone at the end of the road", -0.7f, 0.2f},
};
const Template kGrief[] = {
    {"Shock", "melancholy", "fall", "this cannot be", -0.4f, 0.3f},
    {"Anger", "storm", "battle", "why", -0.5f, 0.9f},
    {"Bargaining", "bittersweet", "journey", "if only", -0.15f, 0.55f},
    {"Sorrow", "melancholy", "fall", "the weight of it", -0.7f, 0.2f},
    {"Acceptance", "release", "dream", "carrying it gently", 0.3f, 0.35f},
};
const Template kLove[] = {
    {"Meeting", "release", "rise", "the first look", 0.4f, 0.5f},
    {"Bloom", "triumph", "rise", "falling in love", 0.75f, 0.75f},
    {"Doubt", "bittersweet", "journey", "something changes", -0.1f, 0.55f},
    {"The Break", "storm", "battle", "it falls apart", -0.6f, 0.8f},
    {"Absence", "melancholy", "fall", "the empty room", -0.55f, 0.25f},
    {"Remembrance", "bittersweet", "dream", "what remains is gratitude", 0.15f, 0.35f},
};
const Template kHero[] = {
    {"The Call", "slow burn", "rise", "a voice calls far away", 0.1f, 0.45f},
    {"The Trial", "storm", "battle", "the fight begins", -0.1f, 0.75f},
    {"The Fall", "melancholy", "fall", "everything is lost", -0.6f, 0.35f},
    {"Rising", "slow burn", "rise", "standing up again", 0.3f, 0.7f},
    {"The Return", "triumph", "hero", "coming home changed", 0.7f, 0.9f},
};
const Template kSeasons[] = {
    {"Spring", "release", "rise", "everything wakes", 0.5f, 0.55f},
    {"Summer", "triumph", "hero", "the long bright days", 0.75f, 0.85f},
    {"Autumn", "bittersweet", "fall", "the leaves let go", -0.1f, 0.4f},
    {"Winter", "lullaby", "dream", "the world sleeps under snow", -0.4f, 0.2f},
};
const Template kDawn[] = {
    {"Darkness", "lullaby", "dream", "the longest night", -0.5f, 0.25f},
    {"Stirring", "slow burn", "rise", "something moves", -0.1f, 0.45f},
    {"First Light", "release", "rise", "the sky turns grey, then gold", 0.3f, 0.6f},
    {"Morning", "triumph", "hero", "the sun is up", 0.7f, 0.8f},
};

// The names here must match those in is_theme_name and in the rows of cycle_theme_of_text: one
// missing from this chain would quietly get the dawn table.
std::span<const Template> templates_of(std::string_view theme) {
    if (theme == "winter journey") return kWinter;
    if (theme == "grief") return kGrief;
    if (theme == "love story") return kLove;
    if (theme == "hero") return kHero;
    if (theme == "seasons") return kSeasons;
    return kDawn;
}

bool is_theme_name(std::string_view t) {
    return assist::is_one_of(t, {"winter journey", "grief", "love story", "hero", "seasons", "dawn"});
}

double round_half_away(double v) { return std::round(v); }

std::vector<std::string> split_lines(std::string_view text) {
    std::vector<std::string> out;
    std::size_t p = 0;
    while (p <= text.size()) {
        std::size_t e = text.find('\n', p);
        if (e == std::string_view::npos) e = text.size();
        std::string_view line = text.substr(p, e - p);
        if (line.ends_with('\r')) line.remove_suffix(1);
        out.emplace_back(line);
        p = e + 1;
    }
    return out;
}

}  // namespace

CycleRng::CycleRng(std::uint64_t seed) : state(seeded_state((seed ^ 0xc1c1eULL) * kGolden)) {}

std::uint64_t CycleRng::next() {
    state = xorshift_step(state);
    return state * kStarMultiplier;
}

// Separators and headings both end the current block, and a heading also names the next one. Blank
// lines stay inside a block, so verses are not split apart.
std::vector<LyricBlock> split_lyric_blocks(std::string_view text) {
    std::vector<LyricBlock> out;
    std::vector<std::string> lines;
    std::string title;
    // A block with a title and no text is kept, so a bare heading still counts as a song. A block
    // with neither is dropped, as between two separators in a row.
    auto close = [&] {
        std::string joined;
        for (std::size_t i = 0; i < lines.size(); ++i) joined += (i ? "\n" : "") + lines[i];
        const std::string body(assist::trim(joined));
        if (!body.empty() || !title.empty()) out.push_back({title, body});
        lines.clear();
        title.clear();
    };
    for (const std::string& line : split_lines(text)) {
        const std::string_view t = assist::trim(line);
        const bool separator = t.size() >= 3 && (std::all_of(t.begin(), t.end(), [](char c) { return c == '-'; }) ||
                                                 std::all_of(t.begin(), t.end(), [](char c) { return c == '='; }));
        if (separator) {
            close();
            continue;
        }
        // Any line that begins with # counts, but a bracketed one only if it begins with "song":
        // "[Song Two]" gives the title "Song Two", while "[Chorus]" stays a line of the lyrics.
        const bool heading =
            t.starts_with('#') || ((t.starts_with("[song") || t.starts_with("[Song")) && t.size() >= 5 && t.ends_with(']'));
        if (heading) {
            close();
            std::string_view h = t;
            while (h.starts_with('#')) h.remove_prefix(1);
            while (h.starts_with('[')) h.remove_prefix(1);
            while (h.ends_with(']')) h.remove_suffix(1);
            title = std::string(assist::trim(h));
            continue;
        }
        lines.push_back(line);
    }
    close();
    return out;
}

std::optional<std::string> cycle_theme_of_text(std::string_view text) {
    const std::string t = assist::lower(text);
    struct Row {
        std::string_view theme;
        std::initializer_list<std::string_view> words;
    };
    static const Row kRows[] = {
        {"winter journey", {"winter", "winterreise", "wander", "journey", "exile", "snow"}},
        {"grief", {"grief", "mourn", "loss", "funeral", "death", "lament", "requiem"}},
        {"love story", {"love", "romance", "heart", "lover", "breakup", "break up"}},
        {"hero", {"hero", "quest", "battle", "warrior", "adventure", "epic"}},
        {"seasons", {"season", "spring", "summer", "autumn", "year"}},
        {"dawn", {"dawn", "sunrise", "morning", "hope", "healing", "awaken"}},
    };
    // The first row with a match wins, so the order matters: "a journey of love" gives the winter
    // journey, not the love story.
    for (const Row& r : kRows)
        if (assist::contains_any(t, r.words)) return std::string(r.theme);
    return std::nullopt;
}

std::vector<MotifNote> make_cycle_motif(CycleRng& rng) {
    // Each rhythm adds up to 8 beats, two bars of four, and has six or seven notes.
    static const std::vector<double> kRhythms[] = {
        {1, 0.5, 0.5, 1, 1, 2, 2}, {1.5, 0.5, 1, 1, 2, 2}, {0.5, 0.5, 1, 2, 1, 1, 2}, {1, 1, 1.5, 0.5, 2, 2},
        {2, 1, 1, 1, 1, 2},
    };
    const std::vector<double>& rhythm = kRhythms[rng.next() % 5];
    const std::size_t n = rhythm.size();
    std::int32_t degree = rng.uniform() >= 0.5 ? 4 : 0;
    // `p` + 1 falls between 1 and n - 2, so exactly one inner note leaps, and neither the first
    // nor the last does.
    const std::uint64_t p = rng.next() % (n - 2);
    std::vector<MotifNote> out;
    double t = 0;
    for (std::size_t i = 0; i < n; ++i) {
        if (i > 0 && i + 1 < n) {
            static constexpr std::int32_t kLeaps[] = {3, 4, -3};
            static constexpr std::int32_t kSteps[] = {1, -1, 1, 2, -2, -1};
            const std::int32_t move = i == p + 1 ? kLeaps[rng.next() % 3] : kSteps[rng.next() % 6];
            degree = std::clamp(degree + move, -3, 9);
        } else if (i + 1 == n) {
            // The motif ends on the nearest of these degrees. Only a strictly nearer one replaces
            // `best`, so ties go to the lower: degree 3 ends on 2, not 4.
            std::int32_t best = 0;
            for (std::int32_t target : {0, 2, 4, 7})
                if (std::abs(target - degree) < std::abs(best - degree)) best = target;
            degree = best;
        }
        out.push_back({t, rhythm[i], degree});
        t += rhythm[i];
    }
    return out;
}

std::string motif_notes_text(const std::vector<MotifNote>& motif, bool minor, std::uint8_t tonic) {
    static constexpr int kMajor[] = {0, 2, 4, 5, 7, 9, 11};
    static constexpr int kMinor[] = {0, 2, 3, 5, 7, 8, 10};
    // Puts degree 0 between keys 55 and 66: tonic 0 gives 60, tonic 6 gives 66 and tonic 7 gives
    // 55.
    const int base = tonic % 12 + 48 + (tonic % 12 < 7 ? 12 : 0);
    std::string out = "notes:";
    for (std::size_t i = 0; i < motif.size(); ++i) {
        const MotifNote& m = motif[i];
        // Rounds down for negative degrees as well: -3 is octave -1, step 4, so it sounds 5 keys
        // below the base.
        const int octave = static_cast<int>(std::floor(m.degree / 7.0));
        const int step = ((m.degree % 7) + 7) % 7;
        const int key = std::clamp(base + 12 * octave + (minor ? kMinor : kMajor)[step], 36, 96);
        const double bar = m.start / 4.0;
        const double vel = std::fabs(bar - std::round(bar)) * 4.0 < 1e-6 ? 0.82 : 0.72;
        if (i) out += ';';
        out += assist::shortest_decimal(m.start) + "," + assist::shortest_decimal(m.length) + "," +
               std::to_string(key) + "," + assist::shortest_decimal(vel);
    }
    return out;
}

// Reads the format motif_notes_text writes: items split by semicolons, each with start, length,
// key and an optional weight. Unusable items are skipped; there is no result when none is left or
// the prefix is absent.
std::optional<std::vector<music::TheoryNote>> read_notes_text(std::string_view text) {
    std::string_view t = assist::trim(text);
    if (!t.starts_with("notes:")) return std::nullopt;
    t.remove_prefix(6);
    std::vector<music::TheoryNote> out;
    std::size_t p = 0;
    while (p <= t.size()) {
        std::size_t e = t.find(';', p);
        if (e == std::string_view::npos) e = t.size();
        const std::string_view item = t.substr(p, e - p);
        p = e + 1;
        std::vector<double> nums;
        std::size_t q = 0;
        while (q <= item.size()) {
            std::size_t c = item.find(',', q);
            if (c == std::string_view::npos) c = item.size();
            double v = 0;
            if (assist::read_decimal(assist::trim(item.substr(q, c - q)), v) && std::isfinite(v)) nums.push_back(v);
            q = c + 1;
        }
        if (nums.size() < 3 || !(nums[1] > 0)) continue;
        music::TheoryNote n;
        n.start = std::max(nums[0], 0.0);
        n.length = nums[1];
        // The cast drops any fraction, so 60.9 becomes key 60; clamping first keeps the value
        // within what the type can hold.
        n.key = static_cast<std::uint8_t>(std::clamp(nums[2], 0.0, 127.0));
        n.weight = std::clamp(nums.size() > 3 ? nums[3] : 0.75, 0.05, 1.0);
        out.push_back(n);
    }
    if (out.empty()) return std::nullopt;
    return out;
}

std::string roman_number(std::uint32_t n) {
    // Pairs such as CM and IV have rows of their own, so subtracting from the largest down is
    // enough: 14 takes X, then IV. Zero gives an empty string.
    static const std::pair<std::uint32_t, const char*> kParts[] = {
        {1000, "M"}, {900, "CM"}, {500, "D"}, {400, "CD"}, {100, "C"}, {90, "XC"}, {50, "L"},
        {40, "XL"},  {10, "X"},   {9, "IX"},  {5, "V"},    {4, "IV"},  {1, "I"},
    };
    std::string out;
    for (const auto& [v, s] : kParts)
        while (n >= v) out += s, n -= v;
    return out;
}

std::string describe_song_cycle(const SongCycle& cycle) {
    std::string out = cycle.theme + " cycle, " + std::to_string(cycle.movements.size()) + " songs: ";
    for (std::size_t i = 0; i < cycle.movements.size(); ++i) out += (i ? " -> " : "") + cycle.movements[i].name;
    if (!cycle.remarks.empty()) {
        out += " (";
        for (std::size_t i = 0; i < cycle.remarks.size(); ++i) out += (i ? "; " : "") + cycle.remarks[i];
        out += ")";
    }
    return out;
}

SongCycle plan_song_cycle(std::string_view prompt, std::string_view lyrics, std::uint32_t asked,
                          std::string_view theme_arg, double length_factor, std::uint64_t seed) {
    SongCycle cycle;
    CycleRng rng(seed);
    const std::vector<LyricBlock> blocks = split_lyric_blocks(lyrics);
    // Below five blocks the cycle still has four songs, so three blocks leave the fourth without
    // words. The lower limit of 2 also keeps `count - 1` from being zero as a divisor further
    // down.
    std::uint32_t count = asked != 0 ? asked : (blocks.size() >= 5 ? static_cast<std::uint32_t>(blocks.size()) : 4);
    count = std::clamp<std::uint32_t>(count, 2, 12);

    if (is_theme_name(theme_arg)) cycle.theme = std::string(theme_arg);
    else if (auto t = cycle_theme_of_text(prompt)) cycle.theme = *t;
    else {
        // The mood of the lyrics picks the list and a draw picks from it. A theme found earlier
        // skips this draw, so the motif then starts from a different point in the sequence.
        const float v = assist::mood_of_text(lyrics).valence;
        std::vector<std::string_view> table;
        if (v < -0.1f) table = {"grief", "winter journey", "love story"};
        else if (v > 0.1f) table = {"dawn", "love story", "seasons", "hero"};
        else table = {"winter journey", "love story", "hero", "seasons", "grief", "dawn"};
        cycle.theme = std::string(table[rng.next() % table.size()]);
        cycle.remarks.push_back("the dice chose a " + cycle.theme + " cycle");
    }
    const std::span<const Template> rows = templates_of(cycle.theme);
    const std::size_t m = rows.size();

    SongRequest base_rq;
    base_rq.prompt = std::string(prompt);
    base_rq.lyrics = blocks.empty() ? "" : blocks[0].text;
    base_rq.length_factor = length_factor;
    base_rq.seed = seed == 0 ? 1 : seed;
    const music::GeneratedSong base = generate_song(base_rq);
    std::string voice = base.voice;
    if (voice.empty()) {
        voice = "aria";
        cycle.remarks.push_back("a song cycle is sung: aria sings it");
    }
    cycle.motif = make_cycle_motif(rng);

    std::vector<std::size_t> choices;
    std::size_t previous = 0;
    for (std::uint32_t i = 0; i < count; ++i) {
        // Spreads the songs evenly over the rows: four songs over six rows give 0, 1.67, 3.33 and
        // 5, rounded to 0, 2, 3 and 5.
        const double q = static_cast<double>(i) / (count - 1) * static_cast<double>(m - 1);
        const double S = i < blocks.size() ? assist::mood_of_text(blocks[i].text).valence : 0.0;
        std::size_t choice;
        const std::size_t rounded = static_cast<std::size_t>(round_half_away(q));
        if (std::fabs(S) < 0.05) {
            choice = std::max(previous, rounded);
        } else {
            choice = previous;
            double best = 1e300;
            // Weighs the fit with the lyrics against the distance from the even spread, and starts
            // at `previous` so the story never runs back. For the second of four songs on grief,
            // with S = 0.2 and `previous` 0, q is 1.33: Anger costs 1.0 + 0.12, Bargaining 0.65 +
            // 0.23 and Acceptance 0.2 + 0.93, so Bargaining wins.
            for (std::size_t k = previous; k < m; ++k) {
                const double cost = std::fabs(2.5 * S - rows[k].valence) + 0.35 * std::fabs(static_cast<double>(k) - q);
                if (cost < best) best = cost, choice = k;
            }
            if (choice != rounded)
                cycle.remarks.push_back("song " + std::to_string(i + 1) + " is " + std::string(rows[choice].title) +
                                        " for its lyrics");
        }
        choices.push_back(choice);
        previous = choice;
    }

    // The major key the other keys are counted from. For a minor base it is the relative major, so
    // A minor (9) gives C (0).
    const std::uint8_t home = base.mode == 0 ? base.tonic : static_cast<std::uint8_t>((base.tonic + 3) % 12);
    for (std::uint32_t i = 0; i < count; ++i) {
        const std::uint32_t n = i + 1;
        const Template& T = rows[choices[i]];
        const auto repeats = std::count(choices.begin(), choices.begin() + i, choices[i]);
        std::string title(T.title);
        if (repeats > 0) title += " " + roman_number(static_cast<std::uint32_t>(repeats + 1));
        const double S = i < blocks.size() ? assist::mood_of_text(blocks[i].text).valence : 0.0;
        // Both are drawn whatever the lyrics say, so one song's words do not shift the draws of
        // later songs. Each moves its value by at most 0.06.
        const double u1 = rng.uniform();
        const double u2 = rng.uniform();
        const double mood_valence = std::fabs(S) >= 0.05 ? 0.5 * T.valence + 0.5 * std::clamp(2.5 * S, -1.0, 1.0)
                                                         : static_cast<double>(T.valence);
        const float valence = static_cast<float>(std::clamp(mood_valence + (u1 - 0.5) * 0.12, -1.0, 1.0));
        const float energy = static_cast<float>(std::clamp(T.energy + (u2 - 0.5) * 0.12, 0.05, 1.0));
        std::string arc(T.arc);
        // Only lyrics can lead here: no storm or melancholy row has a valence above -0.1, no
        // triumph or release row one below 0.3, and the draw is too small to cross these limits.
        if ((valence > 0.1f && (arc == "storm" || arc == "melancholy")) ||
            (valence < -0.3f && (arc == "triumph" || arc == "release"))) {
            arc = "bittersweet";
            cycle.remarks.push_back("song " + std::to_string(n) + " is bittersweet for its lyrics");
        }
        // Uses the arc after the change above: a storm at 0.12 has become bittersweet by now and
        // stays major.
        const bool minor = valence < -0.1f || ((arc == "storm" || arc == "melancholy") && valence < 0.15f);
        const bool last = i + 1 == count;
        const bool winter = cycle.theme == "winter journey";
        // Each unit is a fifth up or down from home. With home C, a valence of -0.7 rounds to -2,
        // that is -14 semitones, B flat; being minor, the song then moves to the relative key, G
        // minor.
        int shift = static_cast<int>(std::clamp(round_half_away(valence * 2.2), -2.0, 2.0)) * 7;
        // The first song stays at home, and so does the last, except in a winter journey, which
        // may end in another key.
        if (i == 0 || (last && !winter)) shift = 0;
        std::uint8_t mode = minor ? 1 : 0;
        std::uint8_t tonic = static_cast<std::uint8_t>(((home + shift) % 12 + 12) % 12);
        if (minor) tonic = static_cast<std::uint8_t>((tonic + 9) % 12);
        if ((i == 0 || (last && !winter)) && mode == base.mode) tonic = base.tonic;
        // Energy 0.5 keeps the base tempo, and 1.0 plays it 20 percent faster.
        const double tempo = std::clamp(round_half_away((energy * 0.4 + 0.8) * base.tempo), 56.0, 180.0);

        SongRequest rq;
        rq.prompt = std::string(prompt);
        rq.lyrics = i < blocks.size() ? blocks[i].text : "";
        rq.length_factor = length_factor;
        rq.seed = static_cast<std::uint64_t>(n) * 7919ULL + seed;
        rq.story = std::string(T.scene);
        music::GeneratedSong song = generate_song(rq);
        // These values must be set before the hold below, which reads the tempo, and the plan text
        // is written after it so that it describes the song as cut.
        song.genre = base.genre;
        song.mode = mode;
        song.tonic = tonic;
        song.tempo = tempo;
        song.voice = voice;
        song.arc = arc;
        song.story = std::string(T.story);
        song.energy_offset = std::clamp((energy - 0.5) * 0.5, -0.3, 0.3);
        // Bright moods thin the notes: at energy 0.5 a valence of 0 or less gives 0.55, and a
        // valence of 1 gives 0.46.
        song.density_factor = std::clamp(0.25 + 0.6 * energy * (1 - 0.3 * std::max(valence, 0.0f)), 0.1, 0.9);
        // The cycle's tempo may be slower than the one the song was held to.
        hold_song_to_render_bound(song);
        // Also picks up a cut note the song already carried when the hold above cut nothing.
        if (const std::string* cut = render_cut_note(song)) cycle.remarks.push_back("song " + std::to_string(n) + " " + *cut);

        CycleMovement mv;
        const std::string& block_title = i < blocks.size() ? blocks[i].title : std::string();
        mv.name = roman_number(n) + ". " + (block_title.empty() ? title : block_title);
        mv.title = title;
        mv.settings = write_plan_text(song);
        mv.lyrics = i < blocks.size() ? blocks[i].text : "";
        mv.scene = std::string(T.scene);
        mv.motif_text = motif_notes_text(cycle.motif, minor, tonic);
        mv.arc = arc;
        mv.tempo = tempo;
        mv.valence = valence;
        mv.energy = energy;
        mv.mode = mode;
        mv.tonic = tonic;
        cycle.movements.push_back(std::move(mv));
    }
    // Happens when fewer songs than blocks were asked for, or when there are more than twelve
    // blocks.
    if (blocks.size() > count)
        cycle.remarks.push_back(std::to_string(blocks.size()) + " lyric blocks for " + std::to_string(count) +
                                " songs: the last " + std::to_string(blocks.size() - count) + " are not sung");
    return cycle;
}

}  // namespace tovu::song
