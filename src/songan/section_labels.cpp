/*
 * Names the sections of a song from their relative energy, activity, repetition and neighbours.
 * Energies are first scaled to the loudest section, then one repeated loud group may be chosen as
 * the chorus and sections at chorus level are flagged. A left-to-right walk assigns labels,
 * looking ahead through the flags and back through labels already given. A last pass turns
 * choruses reached by a build into drops, and a separate mapping reduces labels to the names a
 * report uses.
 */
#include "songan/section_labels.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <optional>

namespace tovu::songan {

// "pre" counts as a build, and a label outside the list becomes "verse".
std::string song_section_name(std::string_view label) {
    if (label == "pre") return "build";
    for (std::string_view same : {"intro", "verse", "chorus", "drop", "build", "break", "bridge", "outro"})
        if (label == same) return std::string(same);
    return "verse";
}

std::vector<std::string> label_sections(const std::vector<music::SectionStats>& sections) {
    const std::size_t n = sections.size();
    std::vector<std::string> labels(n, "verse");
    if (n == 0) return labels;

    // Empty sections do not set the scale, and the floor avoids dividing by zero in a silent song.
    double largest = 1e-9;
    std::uint64_t groups = 0;
    for (const auto& s : sections) {
        groups = std::max<std::uint64_t>(groups, s.group + 1);
        if (!s.empty && !std::isnan(s.energy) && s.energy > largest) largest = s.energy;
    }
    std::vector<double> norm(n);
    for (std::size_t i = 0; i < n; ++i) {
        double v = sections[i].energy / largest;
        norm[i] = std::isnan(v) ? 0.0 : std::clamp(v, 0.0, 1.0);
    }
    // Groups are numbered densely by the producers; an absurd number only
    // sizes tables for groups that occur, so map through a sparse walk.
    std::vector<std::uint64_t> count;
    std::vector<double> score;
    // Small group numbers index the tables directly: with 10 sections, up to 104 groups. Otherwise
    // a group's slot is the position of its first section, so the tables stay at n entries.
    const bool dense = groups <= 4 * n + 64;
    auto slot = [&](std::uint64_t g) -> std::size_t {
        if (dense) return static_cast<std::size_t>(g);
        for (std::size_t k = 0; k < n; ++k)
            if (sections[k].group == g) return k;
        return 0;
    };
    const std::size_t table = dense ? static_cast<std::size_t>(groups) : n;
    count.assign(table, 0);
    score.assign(table, 0.0);
    for (std::size_t i = 0; i < n; ++i) {
        if (sections[i].empty) continue;
        std::size_t g = slot(sections[i].group);
        ++count[g];
        // Activity adds a little, enough to separate groups of nearly equal loudness.
        score[g] += norm[i] + 0.05 * sections[i].activity;
    }

    // The chorus group: the loudest group heard more than once, if any is
    // loud enough; on equal averages the later group.
    std::optional<std::uint64_t> chorus;
    double best = 0;
    std::vector<std::uint64_t> order;
    for (const auto& s : sections) order.push_back(s.group);
    std::sort(order.begin(), order.end());
    order.erase(std::unique(order.begin(), order.end()), order.end());
    for (std::uint64_t g : order) {
        std::size_t k = slot(g);
        if (count[k] <= 1) continue;
        double avg = score[k] / static_cast<double>(count[k]);
        // Written as a negation so a NaN average is rejected too. Two hearings at 0.7 and 0.6 with
        // activity 0.4 score 0.72 and 0.62, averaging 0.67, which qualifies.
        if (!(avg >= 0.62)) continue;
        if (!chorus || avg >= best) {
            chorus = g;
            best = avg;
        }
    }

    // Flags are complete before labelling starts because the walk asks whether the next section is
    // at chorus level. Outside the chorus group a section needs 0.98 of the top energy, or 0.90
    // when no such group exists.
    std::vector<bool> flag(n, false);
    for (std::size_t i = 0; i < n; ++i) {
        if (sections[i].empty) continue;
        if (chorus && sections[i].group == *chorus)
            flag[i] = true;
        else
            flag[i] = norm[i] >= (chorus ? 0.98 : 0.90);
    }

    auto group_count = [&](std::uint64_t g) { return count[slot(g)]; };
    // The order of the tests matters, since the first that fits ends the section's turn. Entries
    // after i still hold the initial "verse", so label tests must only look back.
    for (std::size_t i = 0; i < n; ++i) {
        const auto& s = sections[i];
        const bool last = i + 1 == n;
        if (s.empty) {
            if (i == 0) {
                labels[i] = "intro";
            } else if (last) {
                labels[i] = "outro";
            } else {
                bool after_peak = false;
                for (std::size_t k = 0; k < i; ++k)
                    if (labels[k] == "chorus" || labels[k] == "drop") after_peak = true;
                // A gap of four or more bars after a chorus or drop is itself a drop; shorter or
                // earlier gaps are breaks.
                labels[i] = after_peak && s.bars >= 4 ? "drop" : "break";
            }
            continue;
        }
        const std::uint64_t g = s.group;
        const bool in_chorus_group = chorus && g == *chorus;
        // Once a group has been called a verse it stays one, even where a later hearing is
        // flagged; only the chorus group is exempt.
        if (i > 0 && !in_chorus_group) {
            bool earlier_verse = false;
            for (std::size_t k = 0; k < i; ++k)
                if (sections[k].group == g && labels[k] == "verse") earlier_verse = true;
            if (earlier_verse) {
                labels[i] = "verse";
                continue;
            }
        }
        if (flag[i]) {
            labels[i] = "chorus";
            continue;
        }
        if (i == 0 && n > 2 && norm[i] < 0.72) {
            bool recurs = false;
            for (std::size_t k = 1; k + 1 < n; ++k)
                if (!sections[k].empty && sections[k].group == g) recurs = true;
            bool livelier_later = false;
            for (std::size_t k = 1; k < n; ++k)
                if (sections[k].activity > 0.6) livelier_later = true;
            const bool quiet_start = s.activity < 0.25 && livelier_later;
            // A soft opening is an intro unless its group returns before the last section at 0.4
            // or more without a quiet start. At 0.6 with activity 0.5 and a return it becomes a
            // verse instead.
            if (!(recurs && norm[i] >= 0.4 && !quiet_start)) {
                labels[i] = "intro";
                continue;
            }
        }
        if (n > 2 && last && norm[i] < 0.7) {
            labels[i] = "outro";
            continue;
        }
        // Candidates for leading into a peak have at most 8 bars and do not continue the previous
        // section's group. A strong build decides at once; a "pre" also needs a verse just before
        // it.
        if (i > 0 && !last && flag[i + 1] && s.bars <= 8 && sections[i - 1].group != g) {
            if (s.build > 0.3) {
                labels[i] = "build";
                continue;
            }
            if (labels[i - 1] == "verse") {
                bool leads_in = true;
                // Holds only if each non-empty hearing of this group is directly followed by a
                // flagged section.
                for (std::size_t k = 0; k < n; ++k) {
                    if (sections[k].empty || sections[k].group != g) continue;
                    if (k + 1 >= n || !flag[k + 1]) leads_in = false;
                }
                if (s.rise > 0.08 || leads_in) {
                    labels[i] = "pre";
                    continue;
                }
            }
        }
        bool chorus_before = false;
        for (std::size_t k = 0; k < i; ++k)
            if (flag[k]) chorus_before = true;
        if (!chorus_before) {
            labels[i] = "verse";
        } else if (s.activity < 0.3 && norm[i] < 0.5) {
            labels[i] = "break";
        } else if (group_count(g) == 1) {
            // With activity of 0.3 or more, a level of 0.42 is a break for a group heard once but
            // a verse for one that returns.
            labels[i] = norm[i] >= 0.45 ? "bridge" : "break";
        } else {
            labels[i] = norm[i] >= 0.4 ? "verse" : "break";
        }
    }

    // Runs after the walk because it needs finished labels. Other choruses of a dropped group are
    // renamed too, even without a build before them, so one group does not end up as both chorus
    // and drop.
    std::vector<std::uint64_t> dropped;
    for (std::size_t k = 0; k + 1 < n; ++k) {
        if (labels[k] == "build" && labels[k + 1] == "chorus") {
            labels[k + 1] = "drop";
            dropped.push_back(sections[k + 1].group);
        }
    }
    for (std::size_t k = 0; k < n; ++k)
        if (labels[k] == "chorus" && std::find(dropped.begin(), dropped.end(), sections[k].group) != dropped.end())
            labels[k] = "drop";
    return labels;
}

}  // namespace tovu::songan
