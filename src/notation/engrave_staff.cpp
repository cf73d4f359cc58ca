/*
 * Writes the notes of one staff as SVG text. StaffWriter::run groups notes that start together
 * into chords, places and writes their heads, then hands the whole list to beams and then stems.
 * That order matters: a beam changes the direction and tip of the stems under it, so stems are
 * written last, from the final values. Heads go out with their ledger lines, accidentals, dots and
 * ties, and each one is also recorded in ctx.head_placements. SVG y grows downwards, so a smaller
 * y is higher on the page.
 */
#include "notation/engrave_staff.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <map>
#include <optional>
#include <utility>

#include "notation/note_colours.h"
#include "notation/svg_format.h"

namespace tovu::daw::notation {

namespace {

// A note with its final head centre; x can differ from the chord's x when the head is moved to the
// other side of the stem.
struct PlacedHead {
    double x = 0.0, y = 0.0;
    StaffNote note;
};

// Notes that share one stem. run fills the heads, start, value and first direction, own_stem sets
// the three stem coordinates, and beams may then replace the direction and the tip.
struct Chord {
    std::vector<PlacedHead> heads;  // in step order
    double x = 0.0;
    double start = 0.0;
    bool stem_up = true;
    // On the scale of SnappedLength::value, taken from the shortest note of the chord; 0 means no
    // stem, 3 and above a flag or beam.
    int value = 0;
    double stem_x = 0.0, stem_base = 0.0, stem_tip = 0.0;
    bool beamed = false;
};

// Bar number counted from the start of the system: beat 9 in a system from beat 4 gives floor(5 /
// 4) = 1, and a beat before the system gives a negative number. NaN is caught first because clamp
// would pass it on, and the clamp keeps the conversion to a 32-bit integer defined.
std::int32_t bar_of(double beat, double start_beat) {
    double b = std::floor((beat - start_beat) / 4.0);
    if (std::isnan(b)) return 0;
    return std::int32_t(std::clamp(b, double(INT32_MIN), double(INT32_MAX)));
}

// Names the same keys as drum_shape, so a key listed in neither, such as 39, gets the fallback
// colour together with the diamond. A key added to one switch belongs in the other too.
std::uint32_t drum_colour(std::uint8_t key) {
    switch (key) {
        case 49: case 52: case 55: case 57: return 0xe8b23a;
        case 51: case 53: case 56: case 59: return 0x9aa8b8;
        case 46: return 0x58c8e8;
        case 42: case 44: return 0x3aa0d8;
        case 37: case 38: case 40: return 0xe8584a;
        case 41: case 43: case 45: case 47: case 48: case 50: return 0x5ac878;
        case 35: case 36: return 0xf08a2a;
        default: return 0xc878e8;
    }
}

enum class DrumShape { Oval, Cross, CrossCircle, Diamond };

DrumShape drum_shape(std::uint8_t key) {
    switch (key) {
        case 35: case 36: case 37: case 38: case 40: case 41: case 43: case 45: case 47: case 48: case 50:
            return DrumShape::Oval;
        case 42: case 44: case 49: case 51: case 52: case 53: case 55: case 56: case 57: case 59:
            return DrumShape::Cross;
        case 46: return DrumShape::CrossCircle;
        default: return DrumShape::Diamond;
    }
}

// Leaves the rx attribute open: the tail must begin with the rx value, close its quote and end the
// element.
std::string ellipse(double x, double y, const std::string& tail) {
    return "<ellipse cx=\"" + f1(x) + "\" cy=\"" + f1(y) + "\" rx=\"" + tail;
}

// Lives for a single engrave_staff_chords call. It holds references to the caller's output,
// context, staff and span, so it must not outlive them.
struct StaffWriter {
    std::string& out;
    EngraveContext& ctx;
    std::size_t track_index;
    const PlacedStaff& staff;
    const SystemSpan& span;
    std::uint32_t track_colour;
    std::string ink = hex_colour(ctx.palette.ink);
    // The last state written in each slot of bar and diatonic_number: true for sharp, false for
    // natural. A missing entry means that nothing has been written there yet, and a new bar needs
    // no reset because the bar is part of the key.
    std::map<std::pair<std::int32_t, std::int32_t>, bool> accidentals;

    // Step 0 is the bottom line and each step is half a staff space, 4.75. Even steps from 0 to 8
    // are therefore the five lines and odd ones the spaces; step 4, the middle line, lies 19 above
    // staff.y.
    double head_y(std::int32_t step) const { return staff.y - 4.75 * step; }

    void cross(double x, double y, const std::string& colour, const std::string& a) {
        out += "<path d=\"M" + f1(x - 5.928) + " " + f1(y - 5.852) + "l" + f1(11.856) + " " + f1(11.704) + "M" +
               f1(x + 5.928) + " " + f1(y - 5.852) + "l" + f1(-11.856) + " " + f1(11.704) + "\" stroke=\"" + colour +
               "\" stroke-width=\"1.8\" opacity=\"" + a + "\"/>\n";
    }

    void drum_head(const PlacedHead& h) {
        // Velocity shows as opacity from 0.60 to 1.00, so 0.5 gives 0.80 and the softest hit stays
        // visible. The clamp keeps values outside 0 to 1 within that range.
        float v = std::clamp(h.note.velocity, 0.0f, 1.0f);
        std::string a = f2(0.6 + 0.4 * double(v));
        std::string colour = ctx.options.scheme == 2 ? ink : hex_colour(drum_colour(h.note.key));
        double x = h.x, y = h.y;
        switch (drum_shape(h.note.key)) {
            case DrumShape::Oval:
                out += ellipse(x, y, f1(7.41) + "\" ry=\"" + f1(5.32) + "\" transform=\"rotate(-18 " + f1(x) + " " + f1(y) + ")\" fill=\"" +
                                         colour + "\" opacity=\"" + a + "\"/>\n");
                break;
            case DrumShape::Cross: cross(x, y, colour, a); break;
            case DrumShape::CrossCircle:
                // The same cross as the plain shape, with a small ring 11.4 above its centre to
                // tell the two apart.
                cross(x, y, colour, a);
                out += "<circle cx=\"" + f1(x) + "\" cy=\"" + f1(y - 11.4) + "\" r=\"2.2\" fill=\"none\" stroke=\"" +
                       colour + "\" stroke-width=\"1\"/>\n";
                break;
            case DrumShape::Diamond:
                out += "<path d=\"M" + f1(x - 7.41) + " " + f1(y) + " l" + f1(7.41) + " " + f1(-6.916) + " l" +
                       f1(7.41) + " " + f1(6.916) + " l" + f1(-7.41) + " " + f1(6.916) + "z\" fill=\"" + colour +
                       "\" opacity=\"" + a + "\"/>\n";
                break;
        }
    }

    void ledger(double x, std::int32_t s) {
        double y = head_y(s);
        out += "<line x1=\"" + f1(x - 11.115) + "\" y1=\"" + f1(y) + "\" x2=\"" + f1(x + 11.115) + "\" y2=\"" + f1(y) +
               "\" stroke=\"" + ink + "\" stroke-width=\"1\"/>\n";
    }

    // Decides by comparison with the slot's last state. With nothing before it only a sharp gets a
    // sign; later a sign appears whenever the state changes. Sharp, sharp, natural in one slot
    // prints a sharp, nothing, then a natural.
    void accidental(const PlacedHead& h, std::int32_t bar) {
        bool sharp = key_is_sharp(h.note.key);
        auto slot = std::make_pair(bar, diatonic_number(h.note.key));
        auto it = accidentals.find(slot);
        // Copied out before the slot is overwritten, since the iterator refers to that same entry.
        std::optional<bool> before;
        if (it != accidentals.end()) before = it->second;
        // Recorded even for a note tied in from the bar before, which prints no sign itself: a
        // natural later in this bar must still see the sharp and cancel it.
        accidentals[slot] = sharp;
        if (h.note.tie_in) return;
        if (!((!before && sharp) || (before && *before != sharp))) return;
        double x = h.x, y = h.y;
        if (sharp) {
            double c = x - 13.41;
            out += "<g stroke=\"" + ink + "\" stroke-width=\"" + f2(1.71) + "\" stroke-linecap=\"round\"><path d=\"M" +
                   f1(c - 2.1375) + " " + f1(y - 7.125) + "v" + f1(14.25) + "M" + f1(c + 2.1375) + " " +
                   f1(y - 7.8375) + "v" + f1(14.25) + "M" + f1(c - 5.7) + " " + f1(y - 1.71) + "l" + f1(11.4) + " " +
                   f1(-2.85) + "M" + f1(c - 5.7) + " " + f1(y + 2.85) + "l" + f1(11.4) + " " + f1(-2.85) +
                   "\"/></g>\n";
        } else {
            out += "<path d=\"M" + f1(x - 15.41) + " " + f1(y - 9.5) + "v" + f1(16.15) + "m0 " + f1(-7.6) + "l" +
                   f1(6.65) + " " + f1(-2.375) + "m0 " + f1(4.75) + "v" + f1(-9.5) + "m" + f1(-0.0) + " " + f1(5.7) +
                   "l" + f1(6.65) + " " + f1(-2.375) + "\" stroke=\"" + ink + "\" stroke-width=\"1\" fill=\"none\"/>\n";
        }
    }

    void pitched_head(const PlacedHead& h, std::int32_t bar) {
        std::int32_t step = h.note.step;
        // Ledger lines lie on even steps beyond the staff, from the head back towards it. Step -5
        // gets lines at -4 and -2, step 11 only one at 10, and steps -1 and 9 none, as they touch
        // the outer lines. They are written before the head so that the head paints over them.
        for (std::int32_t s = step; s <= -2; ++s) {
            if (s % 2 == 0) ledger(h.x, s);
        }
        for (std::int32_t s = 10; s <= step; ++s) {
            if (s % 2 == 0) ledger(h.x, s);
        }
        accidental(h, bar);
        std::uint32_t fill = ctx.options.scheme == 2
                                 ? ctx.palette.ink
                                 : note_colours(ctx.options.dark, ctx.options.scheme, ctx.palette.paper, ctx.palette.ink,
                                                h.note.key, track_colour)
                                       .fill;
        std::string rot = "\" transform=\"rotate(-18 " + f1(h.x) + " " + f1(h.y) + ")\" fill=\"";
        out += ellipse(h.x, h.y, f1(7.41) + "\" ry=\"" + f1(5.32) + rot + hex_colour(fill) + "\" fill-opacity=\"" +
                                     f2(1.0) + "\"/>\n");
        // Notes of two beats or more get a smaller ellipse, mixed with the paper colour, that
        // makes the head look open. The limit sits just under 2 so that rounding in end minus
        // start doesn't fill in a half note.
        if (h.note.end - h.note.start >= 1.999999) {
            out += ellipse(h.x, h.y, f1(3.705) + "\" ry=\"" + f1(2.394) + rot +
                                         hex_colour(mix_colour(fill, ctx.palette.paper, 0.7f)) +
                                         "\" fill-opacity=\"0.55\"/>\n");
        }
    }

    void tie(double x0, double y0, double qx, double qy, double x1, double y1) {
        out += "<path d=\"M" + f1(x0) + " " + f1(y0) + " Q" + f1(qx) + " " + f1(qy) + " " + f1(x1) + " " + f1(y1) +
               "\" fill=\"none\" stroke=\"" + ink + "\" stroke-width=\"1.2\"/>\n";
    }

    // Takes the chord for its stem direction only, so it can run before own_stem has set the stem
    // coordinates.
    void head(const PlacedHead& h, const Chord& c, std::int32_t bar) {
        ctx.head_placements.push_back({ctx.page_index, track_index, h.note.start, h.x, h.y, h.note.key});
        if (staff.clef == kClefPercussion) drum_head(h);
        else pitched_head(h, bar);
        if (snap_length(h.note.end - h.note.start).dotted) {
            // A head on a line would have its dot hidden by that line, so the dot moves up half a
            // space; a head in a space keeps its own y. Testing for non-zero rather than 1 also
            // covers negative odd steps, whose remainder is -1.
            double dy = (h.note.step % 2 != 0) ? h.y : h.y - 4.75;
            out += "<circle cx=\"" + f1(h.x + 11.41) + "\" cy=\"" + f1(dy) + "\" r=\"1.5\" fill=\"" + ink + "\"/>\n";
        }
        // Puts ties on the side away from the stem: below the head for an upward stem, above it
        // for a downward one.
        double sigma = c.stem_up ? 1.0 : -1.0;
        double bar_index = std::floor((h.note.start - span.start_beat) / 4.0);
        // A tie is drawn as two curves that meet at the bar line, each from its own note, so
        // neither needs the other's position and a tie can run across a system break. With bars
        // 200 wide, a tie out of bar 1 ends at 613, 3 before the line at 616, and the tie into bar
        // 2 starts at 619.
        if (h.note.tie_out) {
            double xb = 216.0 + (bar_index + 1.0) * span.bar_width;
            tie(h.x + 7.41, h.y + 3 * sigma, (h.x + xb) / 2, h.y + 9 * sigma, xb - 3, h.y + 3 * sigma);
        }
        if (h.note.tie_in) {
            double xa = 216.0 + bar_index * span.bar_width;
            tie(xa + 3, h.y + 3 * sigma, (h.x + xa) / 2, h.y + 9 * sigma, h.x - 7.41, h.y + 3 * sigma);
        }
    }

    // Needs at least one head. The stem starts at the head farthest from its tip, so it passes all
    // the others, and reaches 33.25, or 3.5 spaces, beyond the nearest one.
    void own_stem(Chord& c) const {
        double m = staff.y - 19.0;
        double top = c.heads.front().y, bottom = c.heads.front().y;
        for (const PlacedHead& h : c.heads) {
            top = std::min(top, h.y);
            bottom = std::max(bottom, h.y);
        }
        if (c.stem_up) {
            c.stem_x = c.x + 6.8172;
            c.stem_base = bottom;
            // The tip also reaches at least the middle line. With staff.y at 100 and a head at
            // step -5, y is 123.75 and the plain tip would be 90.5; the middle line at 81 wins and
            // lengthens the stem.
            c.stem_tip = std::min(m, top - 33.25);
        } else {
            c.stem_x = c.x - 6.8172;
            c.stem_base = top;
            c.stem_tip = std::max(m, bottom + 33.25);
        }
    }

    void beam(double x, double y, double w) {
        out += "<rect x=\"" + f1(x) + "\" y=\"" + f1(y) + "\" width=\"" + f1(w) + "\" height=\"3\" fill=\"" + ink +
               "\"/>\n";
    }

    void beams(std::vector<Chord>& chords) {
        std::size_t a = 0;
        while (a < chords.size()) {
            std::size_t b = a + 1;
            // A group is a run of neighbouring chords of eighths or shorter within the same whole
            // beat: eighths at 0, 0.5, 1 and 1.5 give two pairs. A longer chord ends the run, and
            // a chord left alone keeps its flags.
            if (chords[a].value >= 3) {
                while (b < chords.size() && chords[b].value >= 3 &&
                       std::floor(chords[b].start) == std::floor(chords[a].start) &&
                       chords[b].start - chords[b - 1].start < 1.0) {
                    ++b;
                }
            }
            std::size_t n = b - a;
            if (n >= 2) {
                std::size_t ups = 0;
                for (std::size_t i = a; i < b; ++i) ups += chords[i].stem_up ? 1 : 0;
                // The majority sets the direction for the group, and an even split goes up.
                bool up = 2 * ups >= n;
                double level = chords[a].stem_tip;
                for (std::size_t i = a; i < b; ++i) {
                    // The beam lies flat at the tip farthest out in the chosen direction.
                    level = up ? std::min(level, chords[i].stem_tip) : std::max(level, chords[i].stem_tip);
                }
                for (std::size_t i = a; i < b; ++i) {
                    chords[i].stem_up = up;
                    // A new direction moves the stem to the other side of the heads, so x and base
                    // must be worked out again. This also resets the tip, which is why the common
                    // level is stored only afterwards.
                    own_stem(chords[i]);
                    chords[i].stem_tip = level;
                    chords[i].beamed = true;
                }
                double first = chords[a].stem_x, last = chords[b - 1].stem_x;
                // The beam is 3 thick and grows from the tips towards the heads, so for downward
                // stems its top edge lies 3 above the level. The extra 0.8 at each end is half the
                // stem width and covers the outer stems.
                beam(first - 0.8, up ? level : level - 3, last - first + 1.6);
                // 4.6 nearer to the heads than the first beam, in either direction.
                double y2 = up ? level + 4.6 : level - 7.6;
                for (std::size_t i = a; i < b;) {
                    if (chords[i].value < 4) {
                        ++i;
                        continue;
                    }
                    std::size_t j = i;
                    while (j < b && chords[j].value >= 4) ++j;
                    // Two or more neighbouring chords of sixteenths or shorter share the second
                    // beam. One alone gets a stub that points into the group: to the right for the
                    // first chord, otherwise to the left, as for the sixteenth after a dotted
                    // eighth.
                    if (j - i >= 2) {
                        beam(chords[i].stem_x - 0.8, y2, chords[j - 1].stem_x - chords[i].stem_x + 1.6);
                    } else {
                        beam(i == a ? chords[i].stem_x - 0.8 : chords[i].stem_x - 6.8, y2, 7.6);
                    }
                    i = j;
                }
            }
            a = b;
        }
    }

    void stems(const std::vector<Chord>& chords) {
        for (const Chord& c : chords) {
            if (c.value == 0) continue;
            out += "<line x1=\"" + f1(c.stem_x) + "\" y1=\"" + f1(c.stem_base) + "\" x2=\"" + f1(c.stem_x) +
                   "\" y2=\"" + f1(c.stem_tip) + "\" stroke=\"" + ink + "\" stroke-width=\"1.6\"/>\n";
            if (c.value < 3 || c.beamed) continue;
            double sigma = c.stem_up ? 1.0 : -1.0;
            // One flag for an eighth, two for a sixteenth, three for a thirty-second, set 4 apart
            // from the tip towards the heads.
            for (int k = 0; k < c.value - 2; ++k) {
                out += "<path d=\"M" + f1(c.stem_x) + " " + f1(c.stem_tip + 4 * k * sigma) + " c" + f1(1.0) + " " +
                       f1(2.5 * sigma) + " " + f1(6.5) + " " + f1(3.5 * sigma) + " " + f1(4.5) + " " +
                       f1(9 * sigma) + "\" fill=\"none\" stroke=\"" + ink + "\" stroke-width=\"1.5\"/>\n";
            }
        }
    }

    void run(const std::vector<StaffNote>& notes) {
        std::vector<Chord> chords;
        for (std::size_t i = 0; i < notes.size();) {
            std::size_t j = i;
            double shortest_len = std::numeric_limits<double>::infinity();
            double mean = 0.0;
            // Compares with the first note of the chord, not the previous one, so a chord can't
            // creep: of starts 0, 0.008 and 0.016 the third opens a new chord. Only neighbours are
            // compared, so the notes must come sorted by start.
            while (j < notes.size() && std::fabs(notes[j].start - notes[i].start) < 0.01) {
                shortest_len = std::min(shortest_len, notes[j].end - notes[j].start);
                mean += notes[j].step;
                ++j;
            }
            Chord c;
            c.start = notes[i].start;
            c.value = snap_length(shortest_len).value;
            // Step 4 is the middle line. Steps 2 and 5 average 3.5 and point up; an average of
            // exactly 4 points down.
            c.stem_up = mean / double(j - i) < 4.0;
            std::int32_t bar = bar_of(c.start, span.start_beat);
            // Time maps evenly onto the bar, with an inset of 14 after the bar line: beat 6 in a
            // system from beat 4 with bars 200 wide gives 216 + 100 + 14 = 330.
            c.x = 216.0 + (c.start - span.start_beat) / 4.0 * span.bar_width + 14.0;
            std::vector<StaffNote> members(notes.begin() + std::ptrdiff_t(i), notes.begin() + std::ptrdiff_t(j));
            // The displacement test below needs step order. The stable sort keeps notes of equal
            // step in input order, which is also the order in which accidental sees them.
            std::stable_sort(members.begin(), members.end(),
                             [](const StaffNote& a, const StaffNote& b) { return a.step < b.step; });
            bool prev_displaced = false;
            for (std::size_t k = 0; k < members.size(); ++k) {
                // Heads one step apart would overlap, so the upper one moves across the stem. The
                // one after a moved head stays in place: of steps 2, 3 and 4 only 3 moves.
                bool displaced = k > 0 && members[k].step == members[k - 1].step + 1 && !prev_displaced;
                double hx = displaced ? (c.stem_up ? c.x + 13.338 : c.x - 13.338) : c.x;
                c.heads.push_back({hx, head_y(members[k].step), members[k]});
                prev_displaced = displaced;
            }
            for (const PlacedHead& h : c.heads) head(h, c, bar);
            own_stem(c);
            chords.push_back(std::move(c));
            i = j;
        }
        beams(chords);
        stems(chords);
    }
};

}  // namespace

// Appends to out and adds one entry per note to ctx.head_placements. No notes means no output.
// Accidentals start afresh with each call, so two staves of a part don't affect each other.
void engrave_staff_chords(std::string& out, EngraveContext& ctx, std::size_t track_index,
                          const std::vector<StaffNote>& notes, const PlacedStaff& staff, const SystemSpan& span,
                          std::uint32_t track_colour) {
    // Aggregate initialisation: the values must follow the order of StaffWriter's members.
    StaffWriter w{out, ctx, track_index, staff, span, track_colour, hex_colour(ctx.palette.ink), {}};
    w.run(notes);
}

}  // namespace tovu::daw::notation
