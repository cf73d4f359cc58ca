/*
 * Turns note parts into a song report: bar curves first, then rhythm measures and a repeated hook,
 * and from eight bars on a list of sections with labels and feel texts. To find sections it
 * compares bars by their note tokens, cuts the song into short blocks, groups blocks that resemble
 * each other and joins neighbours that agree. Note times count in beats, four to a bar, so bar k
 * starts at beat 4k. The bar curves must come first, because sectioning averages them and the feel
 * step reads the tension kept in the report.
 */
#include "songan/song_report.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <map>
#include <utility>

#include "songan/bar_features.h"
#include "songan/note_feel.h"
#include "songan/report_fill.h"
#include "songan/section_labels.h"

namespace tovu::songan {

namespace {

// std::fmod keeps the sign of x, so a note at -0.25 would give -0.25; adding m puts it at 0.75 of
// its beat.
double positive_mod(double x, double m) {
    double r = std::fmod(x, m);
    if (r < 0) r += m;
    return r;
}

// Gathers all three measures in one pass over the notes. Swing uses drums and pitched parts alike,
// syncopation only pitched parts, half-time only drums.
void rhythm_measures(const std::vector<ReportPart>& parts, music::SongReport& report) {
    double swing_sum = 0, swing_count = 0, counted = 0, syncopated = 0, third = 0, backbeat = 0;
    for (const auto& part : parts) {
        const bool drum = part.role == music::kRoleDrums;
        for (const auto& note : part.notes) {
            const double p = positive_mod(note.start, 1.0);
            const double q = positive_mod(note.start, 4.0);
            if (p >= 0.4 && p < 0.78) {
                swing_sum += p;
                swing_count += 1;
            }
            if (!drum) {
                counted += 1;
                // Syncopated means starting off the beat and sounding past the next one. A start
                // of 1.5 with length 0.5 ends on beat 2 and does not count; with length 1 it does.
                if (p > 0.1 && p < 0.9 && note.start + note.length > std::ceil(note.start) + 0.05) syncopated += 1;
            } else if (note.key >= 37 && note.key <= 40) {
                // q counts beats from 0, so 1 and 3 are the second and fourth beats of the bar and
                // 2 is the third.
                if (std::fabs(q - 1) <= 0.1 || std::fabs(q - 3) <= 0.1)
                    backbeat += 1;
                else if (std::fabs(q - 2) <= 0.1)
                    third += 1;
            }
        }
    }
    // Maps the mean off-beat position so that 0.5 (straight) is 0 and 2/3 (triplet) is 1; a mean
    // of 0.58 gives 0.48. Fewer than eight such notes are too few to judge and give 0.
    report.swing = swing_count >= 8 ? std::clamp((swing_sum / swing_count - 0.5) / (2.0 / 3.0 - 0.5), 0.0, 1.0) : 0.0;
    report.syncopation = counted > 0 ? syncopated / counted : 0.0;
    // With four backbeat hits, six on the third beat are not enough (6 > 6 fails) but seven are.
    report.half_time = third >= 4 && third > 1.5 * backbeat;
}

// Tells a melody from chords by counting distinct onsets, rounded to an eighth of a beat. Ten
// notes on eight onsets pass (10.4 > 10), on seven they fail (9.1). Only neighbours are compared,
// so notes sharing an onset must be adjacent in the list.
bool single_line(const ReportPart& part) {
    if (part.role == music::kRoleLead) return true;
    std::size_t left = 0;
    bool first = true;
    double previous = 0;
    for (const auto& note : part.notes) {
        const double v = std::round(note.start * 8.0);
        if (first || v != previous) ++left;
        first = false;
        previous = v;
    }
    return static_cast<double>(left) * 1.3 > static_cast<double>(part.notes.size());
}

using Motif = std::vector<std::pair<long long, int>>;

// Picks one part, then the phrase in it that scores best for length, note count and repeats.
// Leaves the hook fields untouched when no part qualifies or nothing repeats.
void find_hook(const std::vector<ReportPart>& parts, std::uint64_t bars, music::SongReport& report) {
    const ReportPart* hook = nullptr;
    double hook_score = 0;
    for (const auto& part : parts) {
        if (part.role == music::kRoleDrums || part.notes.size() <= 5 || !single_line(part)) continue;
        double mean = 0;
        for (const auto& n : part.notes) mean += n.key;
        mean /= static_cast<double>(part.notes.size());
        // The bonus lets a lead averaging key 60 (160) beat another part averaging 84. On a tie
        // the later part wins.
        const double score = mean + (part.role == music::kRoleLead ? 100.0 : 0.0);
        if (!hook || score >= hook_score) {
            hook = &part;
            hook_score = score;
        }
    }
    if (!hook) return;
    double best = 0;
    bool have = false;
    std::uint64_t best_bar = 0, best_times = 0;
    double best_window = 0;
    // Tries two-bar windows before one-bar ones, both starting at every bar, so two-bar windows
    // overlap. The strict comparison below keeps the earlier find on a tie.
    for (double window : {8.0, 4.0}) {
        std::map<Motif, std::pair<std::uint64_t, std::uint64_t>> table;  // motif -> (times, first bar)
        for (std::uint64_t k = 0; k < bars; ++k) {
            const double ws = 4.0 * static_cast<double>(k);
            Motif motif;
            int first_key = -1;
            for (const auto& n : hook->notes) {
                // Both edges are moved by the same kBarEps, so a note near a bar line falls in one
                // of two adjoining windows, not in both or neither.
                if (n.start < ws - kBarEps || n.start >= ws + window - kBarEps) continue;
                if (first_key < 0) first_key = n.key;
                // Onsets are in half beats from the window start and keys are relative to the
                // first note, so a transposed repeat matches. Keys 60, 63, 67 at beats 0, 0.5, 1.5
                // become (0,0), (1,3), (3,7). Note lengths play no part.
                motif.emplace_back(static_cast<long long>(std::round(2.0 * (n.start - ws))), int(n.key) - first_key);
            }
            if (motif.size() <= 2) continue;
            // try_emplace leaves an existing entry alone, so the stored bar stays the first one
            // where the motif was seen.
            auto [it, fresh] = table.try_emplace(std::move(motif), 0, k);
            it->second.first += 1;
        }
        for (const auto& [motif, seen] : table) {
            if (seen.first < 2) continue;
            // Four notes in one bar heard three times score 1 * 2 * 3 = 6; eight notes over two
            // bars heard twice score 1.41 * 2.83 * 2 = 8 and win.
            const double score = std::sqrt(window * 0.25) * std::sqrt(static_cast<double>(motif.size())) *
                                 static_cast<double>(seen.first);
            if (!have || score > best) {
                have = true;
                best = score;
                best_bar = seen.second;
                best_times = seen.first;
                best_window = window;
            }
        }
    }
    if (!have) return;
    report.hook_repeats = best_times;
    report.hook_part = hook->name;
    const double ws = 4.0 * static_cast<double>(best_bar), we = ws + best_window;
    for (const auto& n : hook->notes) {
        if (n.start < ws - kBarEps || n.start >= we - kBarEps) continue;
        music::TheoryNote out = n;
        // Hook notes are timed from the window start and cut at its end: in a window from beat 8
        // to 12, a note at 11 lasting 2 becomes start 3, length 1.
        out.start = n.start - ws;
        out.length = std::min(n.length, we - n.start);
        report.hook_notes.push_back(out);
    }
}

// Twice the shared tokens over the total: {1,3,5} and {3,5,7,9} share two, giving 4/7. The walk
// needs both lists in ascending order. Two empty bars count as equal, so silent stretches group
// together.
double dice(const std::vector<std::uint32_t>& a, const std::vector<std::uint32_t>& b) {
    if (a.empty() && b.empty()) return 1.0;
    if (a.empty() || b.empty()) return 0.0;
    std::size_t common = 0, i = 0, j = 0;
    while (i < a.size() && j < b.size()) {
        if (a[i] == b[j]) {
            ++common;
            ++i;
            ++j;
        } else if (a[i] < b[j]) {
            ++i;
        } else {
            ++j;
        }
    }
    return 2.0 * static_cast<double>(common) / static_cast<double>(a.size() + b.size());
}

// Averages only the bars that exist, so a range running past the end is not pulled towards zero;
// an empty range gives 0.
double song_report_mean_over(const std::vector<double>& v, std::uint64_t from, std::uint64_t count) {
    double sum = 0;
    std::uint64_t used = 0;
    for (std::uint64_t b = from; b < from + count && b < v.size(); ++b, ++used) sum += v[static_cast<std::size_t>(b)];
    return used > 0 ? sum / static_cast<double>(used) : 0.0;
}

}  // namespace

music::SongReport song_report(const std::vector<ReportPart>& parts, std::uint64_t bars, std::uint8_t mode,
                              std::uint8_t tonic) {
    music::SongReport report;
    for (const auto& p : parts) report.parts.emplace_back(p.name, p.sound);
    if (bars == 0) return report;
    report.bars = bars;
    const BarFeatures features = bar_features(parts, bars, mode, tonic);
    report.bar_energy = features.energy;
    report.bar_tension = features.tension;
    rhythm_measures(parts, report);
    find_hook(parts, bars, report);
    if (bars < 8) return report;

    std::vector<std::vector<std::uint32_t>> tokens(static_cast<std::size_t>(bars));
    for (std::uint64_t b = 0; b < bars; ++b) tokens[static_cast<std::size_t>(b)] = bar_note_tokens(parts, b);

    struct Block {
        std::uint64_t start, bars, group;
    };
    // The last block may be short: 18 bars make five blocks, the last of two bars.
    const std::uint64_t length = bars >= 16 ? 4 : 2;
    const std::uint64_t block_count = (bars + length - 1) / length;
    std::vector<std::uint64_t> representative;  // per group, the block that opened it
    std::vector<Block> blocks;
    for (std::uint64_t k = 0; k < block_count; ++k) {
        double best = -1;
        std::uint64_t best_group = 0;
        for (std::uint64_t g = 0; g < representative.size(); ++g) {
            double sum = 0;
            std::uint64_t used = 0;
            for (std::uint64_t j = 0; j < length; ++j) {
                const std::uint64_t a = k * length + j, b = representative[g] * length + j;
                // A shorter last block is compared only over the bars both blocks have.
                if (a >= bars || b >= bars) continue;
                sum += dice(tokens[a], tokens[b]);
                ++used;
            }
            const double sim = used > 0 ? sum / static_cast<double>(used) : 0.0;
            // On equal similarity the group opened later wins.
            if (sim >= best) {
                best = sim;
                best_group = g;
            }
        }
        std::uint64_t group;
        // A block that is less than half alike to every group opens a new one. Groups are judged
        // by their opening block alone, so they do not drift as blocks join.
        if (representative.empty() || best < 0.5) {
            group = representative.size();
            representative.push_back(k);
        } else {
            group = best_group;
        }
        const std::uint64_t start = k * length;
        blocks.push_back({start, std::min(length, bars - start), group});
    }

    std::vector<music::SectionStats> sections;
    for (const Block& block : blocks) {
        const double a = song_report_mean_over(features.energy, block.start, block.bars);
        const double b = song_report_mean_over(features.drums, block.start, block.bars);
        bool empty = true;
        for (std::uint64_t i = block.start; i < block.start + block.bars; ++i)
            if (!tokens[static_cast<std::size_t>(i)].empty()) empty = false;
        bool open = sections.empty();
        if (!open) {
            const auto& cur = sections.back();
            const double cur_b = song_report_mean_over(features.drums, cur.start_bar, cur.bars);
            const double cur_a = song_report_mean_over(features.energy, cur.start_bar, cur.bars);
            // A new section opens when drums enter or drop out, the group changes, silence meets
            // sound, energy moves by more than 0.2, or the section would pass 16 bars. The
            // comparison is with the mean of the whole section so far, not just its last block.
            open = (b > 0.6 && cur_b < 0.25) || (cur_b > 0.6 && b < 0.25) || block.group != cur.group ||
                   empty != cur.empty || std::fabs(a - cur_a) > 0.2 || cur.bars + block.bars > 16;
        }
        if (open) {
            music::SectionStats s;
            s.start_bar = block.start;
            s.bars = block.bars;
            s.group = block.group;
            s.energy = a;
            s.activity = b;
            s.empty = empty;
            sections.push_back(s);
        } else {
            sections.back().bars += block.bars;
        }
    }
    // Until here energy and activity hold only the opening block's means; label_sections needs
    // them over the full merged length.
    for (auto& s : sections) {
        s.energy = song_report_mean_over(features.energy, s.start_bar, s.bars);
        s.activity = song_report_mean_over(features.drums, s.start_bar, s.bars);
        // Compares the last half with the first. With five bars h is 2 and the middle bar is left
        // out; with one bar both halves are that bar and the rise is 0.
        const std::uint64_t h = std::max<std::uint64_t>(1, s.bars / 2);
        s.rise = song_report_mean_over(features.energy, s.start_bar + s.bars - h, h) - song_report_mean_over(features.energy, s.start_bar, h);
        s.build = 0;
        if (s.bars >= 2) {
            const double last = features.drum_hits[static_cast<std::size_t>(s.start_bar + s.bars - 1)];
            const double first = std::max(1.0, features.drum_hits[static_cast<std::size_t>(s.start_bar)]);
            // Looks for drum hits that thicken by the last bar: from 4 hits to 8 gives 2 / 3 =
            // 0.67, and three times as many or more gives 1. Taking at least 1 for the first bar
            // avoids dividing by zero.
            if (last >= 6 && last >= 1.8 * first) s.build = std::clamp(last / first / 3.0, 0.4, 1.0);
        }
    }
    const auto labels = label_sections(sections);
    double largest = 1e-9;
    for (const auto& s : sections)
        if (!std::isnan(s.energy)) largest = std::max(largest, s.energy);
    // The setup points at the parts and at the report's own tension curve, so both must stay in
    // place until fill_song_report returns.
    NoteFeelSetup setup{&parts, mode, tonic, largest, &report.bar_tension};
    fill_song_report(report, sections, labels,
                     [&setup](const music::SectionStats& s) { return section_feel_of_notes(setup, s); });
    return report;
}

}  // namespace tovu::songan
