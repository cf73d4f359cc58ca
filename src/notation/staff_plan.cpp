/*
 * Works out how notes sit on staves: which clef a part needs, how much room its notes take, and
 * which tied pieces each staff shows. Pitches become steps of 4.75 units counted from the bottom
 * line, which is step 0, with the top line at step 8. The planner's clef and split key then guide
 * the distribution, which cuts notes at the system edges and at bar lines.
 */
#include "notation/staff_plan.h"

#include <algorithm>
#include <cmath>
#include <compare>

namespace tovu::daw::notation {

namespace {

constexpr int kLetter[12] = {0, 0, 1, 1, 2, 3, 3, 4, 4, 5, 5, 6};
constexpr bool kSharp[12] = {false, true, false, true, false, false, true, false, true, false, true, false};

// Room needed above the top line, including 33.25 units beyond the head: a note on the top line,
// step 8, claims 33.25. The drop below mirrors this for the bottom line.
double rise(double s) { return std::max(0.0, 4.75 * s - 4.75); }
double staff_plan_drop(double s) { return std::max(0.0, 33.25 - 4.75 * s); }

struct Reach {
    double up = 0.0, down = 0.0;
    void add(double s) {
        up = std::max(up, rise(s));
        down = std::max(down, staff_plan_drop(s));
    }
};

}  // namespace

int key_letter(std::uint8_t key) { return kLetter[key % 12]; }
bool key_is_sharp(std::uint8_t key) { return kSharp[key % 12]; }
// Counts letter names, so a sharp shares the number of its natural. Key 60 gives 28; key 64, the
// bottom treble line, gives 30; key 43, the bottom bass line, gives 18.
std::int32_t diatonic_number(std::uint8_t key) { return kLetter[key % 12] + 7 * (key / 12) - 7; }

// Uses the same step scale as pitched notes, so several drum keys can share one position. Unlisted
// keys go to step 7.
std::int32_t drum_step(std::uint8_t key) {
    switch (key) {
        case 35: case 36: return 1;
        case 37: case 38: case 40: return 5;
        case 41: case 43: case 45: case 47: case 48: case 50: return 4;
        case 42: case 44: case 46: return 9;
        case 51: case 53: case 56: case 59: return 8;
        case 49: case 52: case 55: case 57: return 10;
        default: return 7;
    }
}

// The clef depends on the full note list and only the margins on the visible notes, so a part
// keeps its clef from system to system.
StaffPlan plan_staff(const std::vector<SheetNote>& all_notes, const std::vector<SheetNote>& visible_notes,
                     bool is_drums) {
    StaffPlan plan;
    if (is_drums) {
        plan.clef = kClefPercussion;
    } else if (all_notes.empty()) {
        plan.clef = kClefBass;
    } else {
        auto [lo, hi] = std::minmax_element(all_notes.begin(), all_notes.end(),
                                            [](const SheetNote& a, const SheetNote& b) { return a.key < b.key; });
        // Keys 55 to 72 give a treble staff, 48 to 72 a grand staff, and 40 to 61 a bass staff.
        if (hi->key >= 62 && lo->key > 54) {
            plan.clef = kClefTreble;
        } else if (hi->key >= 62) {
            plan.clef = kClefTreble;
            plan.grand = true;
            plan.split_key = 60;
        } else {
            plan.clef = kClefBass;
        }
    }
    if (plan.grand) {
        Reach treble, bass;
        for (const SheetNote& n : visible_notes) {
            if (n.key >= 60) treble.add(diatonic_number(n.key) - 30);
            else bass.add(diatonic_number(n.key) - 18);
        }
        // The minimum applies when the notes stay near the staff. Key 84 is treble step 12, which
        // rises 52.25 and makes this 63.65.
        plan.above = std::max(treble.up + 11.4, 24.7);
        plan.below = std::max(bass.down + 7.6, 28.5);
        // Low treble notes and high bass notes share this space, so their needs are added
        // together.
        plan.gap = std::max(treble.down + bass.up + 15.2, 47.5);
        return plan;
    }
    Reach r;
    for (const SheetNote& n : visible_notes) {
        if (plan.clef == kClefPercussion) r.add(drum_step(n.key));
        else r.add(diatonic_number(n.key) - (plan.clef == kClefTreble ? 30 : 18));
    }
    plan.above = std::max(r.up + 11.4, 24.7);
    plan.below = std::max(r.down + 7.6, 28.5);
    return plan;
}

std::vector<std::vector<StaffNote>> distribute_notes(const std::vector<SheetNote>& notes, double system_start,
                                                     double system_end, const std::vector<PlacedStaff>& staves,
                                                     const StaffPlan& plan) {
    std::vector<std::vector<StaffNote>> out(staves.size());
    if (staves.empty()) return out;
    for (const SheetNote& n : notes) {
        if (!(n.start < system_end && n.end > system_start)) continue;
        // The second staff is used only if the plan is grand and two staves were placed; otherwise
        // the notes all go to the first.
        std::size_t staff = (plan.grand && staves.size() > 1 && n.key < plan.split_key) ? 1 : 0;
        const PlacedStaff& ps = staves[staff];
        double clipped_end = std::min(system_end, n.end);
        // The small tolerance keeps a note ending a hair past a bar line from leaving a sliver in
        // the next bar.
        double last = clipped_end - 0.000001;
        double s = std::max(system_start, n.start);
        double first = s;
        if (last <= s) continue;
        std::int32_t step = ps.clef == kClefPercussion ? drum_step(n.key) : diatonic_number(n.key) - ps.bottom_diatonic;
        while (s < last) {
            double bar_line = 4.0 * (std::floor(s / 4.0) + 1.0);
            double e = std::min(bar_line, clipped_end);
            StaffNote sn;
            sn.start = s;
            sn.end = e;
            sn.velocity = n.velocity;
            sn.step = step;
            sn.key = n.key;
            // A piece ties back if it continues the note, or if the note began before this system.
            // In a system from 0 to 8, a note from 3 to 9 becomes 3 to 4, tied out, and 4 to 8,
            // tied both ways because it goes on in the next system.
            sn.tie_in = s == first ? n.start < system_start : s > first + 0.000001;
            sn.tie_out = e < last || n.end > system_end;
            out[staff].push_back(sn);
            s = e;
        }
    }
    for (auto& list : out) {
        // Splitting leaves later pieces of one note ahead of earlier starts of the next, so each
        // staff is sorted again by start, then key.
        std::stable_sort(list.begin(), list.end(), [](const StaffNote& a, const StaffNote& b) {
            int c = std::strong_order(a.start, b.start) < 0 ? -1 : std::strong_order(a.start, b.start) > 0 ? 1 : 0;
            return c != 0 ? c < 0 : a.key < b.key;
        });
    }
    return out;
}

}  // namespace tovu::daw::notation
