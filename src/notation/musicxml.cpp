/*
 * Turns MIDI clips into MusicXML text by rounding beats to sixteenth steps and working in whole
 * steps from there on. For each chosen track the notes are unrolled from their loops, sorted, cut
 * to the bar range and merged into chords that do not overlap within a staff. Each staff is then
 * written bar by bar, with rests in the gaps and ties where a chord needs several note values or
 * crosses a bar line. The bars of a part must be written in rising order, because a staff
 * remembers the first chord that still matters.
 */
#include "notation/musicxml.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

#include "daw/bundle/zip_writer.h"
#include "notation/svg_format.h"
#include "platform/number_cast.h"
#include "text/xml_text.h"

namespace tovu::daw::notation {

namespace {

constexpr std::int64_t kBar = 16;  // sixteenth-note steps in a 4/4 bar

struct ScoreNote {
    std::int64_t start = 0;
    std::int64_t end = 0;
    std::uint8_t key = 0;
};

// Notes sharing one start step. The keys rise without duplicates, and the end is common to all of
// them, since a chord is written with a single duration.
struct ScoreChord {
    std::vector<std::uint8_t> keys;
    std::int64_t start = 0;
    std::int64_t end = 0;
};

struct ScoreSyllable {
    std::string text;
    std::int64_t step = 0;
    const char* syllabic = "single";
};

// One staff of a part with its own chords. The syllables flag lets only one staff of a two-staff
// part carry the words.
struct Staff {
    int number = 1;
    int voice = 1;
    bool syllables = false;
    std::vector<ScoreChord> chords;
    std::size_t search = 0;  // first chord the next measure looks at
};

// Four steps to a beat, so beat 2.5 is step 10 and beat 1.3 (5.2) rounds to step 5.
std::int64_t steps_of(double beat) { return platform::round_i64(beat * 4.0); }

// Lists the track's notes in song steps, sorted by start and then key, which is the order the
// chord grouping relies on. A note that only reaches into the range from before it is kept with
// its true start, so that it can be tied in.
std::vector<ScoreNote> track_notes(const Track& track, std::int64_t lo, std::int64_t hi) {
    std::vector<ScoreNote> out;
    for (const Clip& clip : track.clips) {
        if (clip.is_audio()) continue;
        double loop = clip.loop_len;
        // A loop shorter than a quarter beat, or not shorter than the clip, counts as no loop;
        // this also keeps zero out of the division below.
        bool loops = loop >= 0.25 && loop < clip.len;
        // A 10 beat clip with a 4 beat loop gives ceil(2.5) = 3 passes. The cap of 512 bounds the
        // work for a very long clip.
        std::uint64_t repeats = loops ? std::min<std::uint64_t>(platform::saturate_u64(std::ceil(clip.len / loop)), 512) : 1;
        for (std::uint64_t i = 0; i < repeats; ++i) {
            double offset = loops ? double(i) * loop : 0.0;
            // The last pass may be partial: in that example the third starts at offset 8 and has a
            // window of 2 beats. Notes starting past the window are dropped and longer ones are
            // cut at its end.
            double window = loops ? std::min(loop, clip.len - offset) : clip.len;
            for (const Note& n : clip.notes) {
                if (!(n.start < window)) continue;
                double start = clip.start + offset + n.start;
                double end = start + std::min(n.len, window - n.start);
                ScoreNote s;
                s.start = steps_of(start);
                // A note too short for the grid still gets one step, so no later length is zero.
                s.end = std::max(steps_of(end), s.start + 1);
                s.key = n.key;
                out.push_back(s);
            }
        }
    }
    std::stable_sort(out.begin(), out.end(), [](const ScoreNote& a, const ScoreNote& b) {
        return a.start != b.start ? a.start < b.start : a.key < b.key;
    });
    std::erase_if(out, [&](const ScoreNote& n) { return !(n.end > lo && n.start < hi); });
    return out;
}

// Needs notes sorted by start and key. Each run of equal starts becomes one chord.
std::vector<ScoreChord> chords_of(const std::vector<ScoreNote>& notes) {
    std::vector<ScoreChord> chords;
    for (std::size_t i = 0; i < notes.size();) {
        ScoreChord c;
        c.start = notes[i].start;
        c.end = notes[i].end;
        std::size_t j = i;
        for (; j < notes.size() && notes[j].start == c.start; ++j) {
            // Equal keys are neighbours after the sort, so comparing with the last key is enough
            // to drop doubles.
            if (c.keys.empty() || c.keys.back() != notes[j].key) c.keys.push_back(notes[j].key);
            // The shortest note sets the length: keys lasting 8 and 4 steps together are written
            // as a chord of 4.
            c.end = std::min(c.end, notes[j].end);
        }
        chords.push_back(std::move(c));
        i = j;
    }
    // A chord still sounding when the next begins is cut there: steps 0 to 8 followed by a start
    // at 4 becomes 0 to 4. Starts differ between chords, so each keeps at least one step.
    for (std::size_t i = 0; i + 1 < chords.size(); ++i) chords[i].end = std::min(chords[i].end, chords[i + 1].start);
    return chords;
}

// Derives each syllable's place in its word from its own word start and that of the following
// mark. "hel" (start) and "lo" (no start) give "begin" and "end"; after the last mark a new word
// is assumed.
std::vector<ScoreSyllable> syllables_of(const std::vector<LyricMark>& marks) {
    std::vector<ScoreSyllable> out;
    for (std::size_t i = 0; i < marks.size(); ++i) {
        bool starts = marks[i].word_start;
        bool next_starts = i + 1 >= marks.size() || marks[i + 1].word_start;
        const char* word = starts ? (next_starts ? "single" : "begin") : (next_starts ? "end" : "middle");
        out.push_back({marks[i].text, steps_of(marks[i].start_beat), word});
    }
    return out;
}

// The length of the next notatable piece at position p (steps from the
// measure start) of a span of l steps.
std::int64_t piece_length(std::int64_t l, std::int64_t p) {
    // Larger values are tried first, and each is allowed only at positions that are multiples of
    // its own step, so that the beats stay visible. A single step fits anywhere, which guarantees
    // progress.
    if (l >= 16 && p % 16 == 0) return 16;
    if (l >= 12 && p % 4 == 0) return 12;
    if (l >= 8 && p % 8 == 0) return 8;
    if (l >= 6 && p % 4 == 0) return 6;
    if (l >= 4 && p % 4 == 0) return 4;
    if (l >= 3 && p % 2 == 0) return 3;
    if (l >= 2 && p % 2 == 0) return 2;
    return 1;
}

// Splits a span into note values that add up to it. For 7 steps at position 2 the pieces are 3, 1
// and 3: position 5 is odd and takes a single step, then 3 fits again at 6.
std::vector<std::int64_t> split_duration(std::int64_t l, std::int64_t p) {
    std::vector<std::int64_t> pieces;
    while (l > 0) {
        std::int64_t x = piece_length(l, p);
        pieces.push_back(x);
        l -= x;
        p += x;
    }
    return pieces;
}

// Covers the values piece_length can return; 16 is the one that reaches the default.
std::string type_and_dot(std::int64_t piece) {
    switch (piece) {
        case 1: return "<type>16th</type>";
        case 2: return "<type>eighth</type>";
        case 3: return "<type>eighth</type><dot/>";
        case 4: return "<type>quarter</type>";
        case 6: return "<type>quarter</type><dot/>";
        case 8: return "<type>half</type>";
        case 12: return "<type>half</type><dot/>";
        default: return "<type>whole</type>";
    }
}

// The dot sits after the type and before the staff, so the element order
// of the rest and note lines follows from this pair.
std::string staff_tags(const Staff& s) { return "<staff>" + std::to_string(s.number) + "</staff>"; }
std::string voice_tag(const Staff& s) { return "<voice>" + std::to_string(s.voice) + "</voice>"; }

// The position counts from the bar start, because it decides how the gap is split.
void musicxml_write_rests(std::string& out, const Staff& s, std::int64_t length, std::int64_t position) {
    for (std::int64_t piece : split_duration(length, position)) {
        out += "<note><rest/><duration>" + std::to_string(piece) + "</duration>" + voice_tag(s) + type_and_dot(piece) +
               staff_tags(s) + "</note>\n";
    }
}

struct DrumMark {
    const char* step;
    int octave;
    const char* head;
};

// Gives a drum key its line or space on the staff and its note head; keys without a case share one
// triangle position.
DrumMark drum_mark(int key) {
    switch (key) {
        case 35: case 36: return {"F", 4, "normal"};
        case 37: case 38: case 39: case 40: return {"C", 5, "normal"};
        case 41: case 43: case 45: return {"A", 4, "normal"};
        case 42: case 44: case 46: return {"G", 5, "x"};
        case 47: case 48: case 50: return {"D", 5, "normal"};
        case 49: case 52: case 55: case 57: return {"A", 5, "x"};
        case 51: case 53: case 56: case 59: return {"F", 5, "x"};
        default: return {"E", 5, "triangle"};
    }
}

// Appends one part's notes to the shared output text. It holds references, so the text and the
// syllable list must outlive it.
struct PartWriter {
    std::string& out;
    bool drums = false;
    const std::vector<ScoreSyllable>* syllables = nullptr;

    // Writes one key of one piece of a chord. x is the index among the pieces of this bar and w is
    // the bar's first step. The elements are appended in the order the MusicXML schema fixes, so
    // new ones cannot simply go at the end.
    void note(const Staff& s, const ScoreChord& c, std::size_t key_index, std::size_t x, std::size_t pieces,
              std::int64_t piece, std::int64_t w) {
        int key = c.keys[key_index];
        out += "<note>";
        // Every key after the first is marked as sounding with the one before it, otherwise it
        // would advance the time.
        if (key_index > 0) out += "<chord/>";
        std::string duration = "<duration>" + std::to_string(piece) + "</duration>";
        if (drums) {
            DrumMark m = drum_mark(key);
            out += std::string("<unpitched><display-step>") + m.step + "</display-step><display-octave>" +
                   std::to_string(m.octave) + "</display-octave></unpitched>" + duration + voice_tag(s) +
                   type_and_dot(piece) + "<notehead>" + m.head + "</notehead>" + staff_tags(s) + "</note>\n";
            return;
        }
        // Black keys are spelled as sharps: key 61 has pitch class 1 and becomes C with alter 1,
        // in octave 61 / 12 - 1 = 4.
        static const char* const kSteps[12] = {"C", "C", "D", "D", "E", "F", "F", "G", "G", "A", "A", "B"};
        static const bool kSharp[12] = {false, true, false, true, false, false, true, false, true, false, true, false};
        int pc = key % 12;
        // Ties join pieces within a bar as well as across bar lines. A chord from step 14 to 18
        // gets a start in the bar at 0, as 18 > 16, and a stop in the bar at 16, as 14 < 16.
        bool stop = x > 0 || c.start < w;
        bool start = x + 1 < pieces || c.end > w + kBar;
        out += std::string("<pitch><step>") + kSteps[pc] + "</step>" + (kSharp[pc] ? "<alter>1</alter>" : "") +
               "<octave>" + std::to_string(key / 12 - 1) + "</octave></pitch>" + duration;
        if (stop) out += "<tie type=\"stop\"/>";
        if (start) out += "<tie type=\"start\"/>";
        out += voice_tag(s) + type_and_dot(piece) + staff_tags(s);
        // The tie elements above describe the sound and these the drawn curve, so both are
        // written.
        if (stop || start) {
            out += "<notations>";
            if (stop) out += "<tied type=\"stop\"/>";
            if (start) out += "<tied type=\"start\"/>";
            out += "</notations>";
        }
        // The words go once per chord: on its first key, its first piece and the bar where it
        // begins. A chord held over from an earlier bar gets none.
        if (key_index == 0 && x == 0 && c.start >= w && s.syllables && syllables) {
            for (const ScoreSyllable& syl : *syllables) {
                // Both steps come from the same rounding, so an exact match suffices; the first
                // syllable on that step wins.
                if (syl.step != c.start) continue;
                out += std::string("<lyric number=\"1\"><syllabic>") + syl.syllabic + "</syllabic><text>" +
                       text::xml_escape(syl.text) + "</text></lyric>";
                break;
            }
        }
        out += "</note>\n";
    }

    // Writes exactly 16 steps for the staff, whatever the chords are, which the step back before a
    // second staff depends on. Call it with rising w: chords ended by then are passed for good.
    void measure(Staff& s, std::int64_t w) {
        // Bar time written so far. A gap before a chord, or after the last one, is filled with
        // rests from here.
        std::int64_t u = w;
        while (s.search < s.chords.size() && s.chords[s.search].end <= w) ++s.search;
        for (std::size_t i = s.search; i < s.chords.size() && s.chords[i].start < w + kBar; ++i) {
            const ScoreChord& c = s.chords[i];
            // Only the part of the chord inside this bar is written; the next bar picks up the
            // rest, because the chord's end keeps it in the search.
            std::int64_t r = std::max(c.start, w);
            std::int64_t e = std::min(c.end, w + kBar);
            if (u < r) musicxml_write_rests(out, s, r - u, u - w);
            std::vector<std::int64_t> pieces = split_duration(e - r, r - w);
            for (std::size_t x = 0; x < pieces.size(); ++x) {
                for (std::size_t k = 0; k < c.keys.size(); ++k) note(s, c, k, x, pieces.size(), pieces[x], w);
            }
            u = e;
        }
        // Nothing was written, so the bar gets one full-measure rest instead of split rests.
        if (u == w) {
            out += "<note><rest measure=\"yes\"/><duration>16</duration>" + voice_tag(s) + staff_tags(s) + "</note>\n";
        } else if (u < w + kBar) {
            musicxml_write_rests(out, s, w + kBar - u, u - w);
        }
    }
};

}  // namespace

// Audio clips count too. A latest end at beat 17 gives ceil(17 / 4) = 5 bars.
std::uint64_t song_bar_count(const Project& project) {
    if (project.tracks.empty()) return 1;
    double largest = 0.0;
    for (const Track& t : project.tracks) {
        for (const Clip& c : t.clips) largest = std::max(largest, c.start + c.len);
    }
    return std::max<std::uint64_t>(platform::saturate_u64(std::ceil(std::max(largest, 4.0) / 4.0)), 1);
}

// The range is given in bars counted from 1, with 0 for an open side, and an end past the song
// falls back to the song's last bar. Bars 5 to 8 give first_bar 4, end_bar 8, 4 measures and steps
// 64 to 128.
MusicXmlScore write_musicxml(const Project& project, const SheetOptions& options, const LyricProvider& lyrics) {
    std::uint64_t song_bars = song_bar_count(project);
    std::uint64_t first_bar = options.from == 0 ? 0 : options.from - 1;
    std::uint64_t end_bar = (options.to > 0 && options.to <= song_bars) ? options.to : song_bars;
    std::uint64_t measures = end_bar > first_bar ? std::max<std::uint64_t>(end_bar - first_bar, 1) : 1;
    std::uint64_t first_number = options.from == 0 ? 1 : options.from;
    // Bars far past any real song cannot be written; keep the step range
    // inside 64 bits.
    constexpr std::uint64_t kMaxBar = std::uint64_t(INT64_MAX / kBar) - 1;
    std::int64_t lo = std::int64_t(std::min(first_bar, kMaxBar)) * kBar;
    std::int64_t hi = std::int64_t(std::min(end_bar, kMaxBar)) * kBar;

    std::vector<std::size_t> order;
    if (options.tracks.empty()) {
        for (std::size_t i = 0; i < project.tracks.size(); ++i) order.push_back(i);
    } else {
        // An index too large for size_t is clamped to one that the range test below rejects.
        for (std::uint64_t i : options.tracks) order.push_back(std::size_t(std::min<std::uint64_t>(i, SIZE_MAX)));
    }

    struct ScorePart {
        std::string name;
        std::size_t track = 0;
        std::vector<ScoreNote> notes;
        bool drums = false;
    };
    std::vector<ScorePart> parts;
    for (std::size_t i : order) {
        // Unknown indices, audio tracks and tracks silent in the range are left out, so part
        // numbers run on without gaps and may differ from track numbers.
        if (i >= project.tracks.size() || project.tracks[i].is_audio) continue;
        const Track& t = project.tracks[i];
        std::vector<ScoreNote> notes = track_notes(t, lo, hi);
        if (notes.empty()) continue;
        parts.push_back({t.name, i, std::move(notes), t.instrument_kind == "drums"});
    }
    if (parts.empty()) return {};

    std::string out;
    out += "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n";
    out += "<!DOCTYPE score-partwise PUBLIC \"-//Recordare//DTD MusicXML 3.1 Partwise//EN\" "
           "\"http://www.musicxml.org/dtds/partwise.dtd\">\n";
    out += "<score-partwise version=\"3.1\">\n";
    out += "<work><work-title>" + text::xml_escape(options.title.empty() ? project.name : options.title) +
           "</work-title></work>\n";
    out += "<identification><encoding><software>TovuDesk</software></encoding></identification>\n";
    out += "<part-list>";
    for (std::size_t n = 0; n < parts.size(); ++n) {
        // The id must match that of the part element written later; both use n + 1.
        out += "<score-part id=\"P" + std::to_string(n + 1) + "\"><part-name>" + text::xml_escape(parts[n].name) +
               "</part-name></score-part>";
    }
    out += "</part-list>\n";

    std::string bpm = shortest(project.tempo_bpm);
    for (std::size_t n = 0; n < parts.size(); ++n) {
        const ScorePart& part = parts[n];
        auto [lo_it, hi_it] = std::minmax_element(part.notes.begin(), part.notes.end(),
                                                  [](const ScoreNote& a, const ScoreNote& b) { return a.key < b.key; });
        int lowest = lo_it->key, highest = hi_it->key;
        std::vector<ScoreSyllable> syllables;
        // The provider is asked by the project's track index, not the part number, and never for
        // drums.
        if (lyrics && !part.drums) syllables = syllables_of(lyrics(part.track));

        std::vector<Staff> staves;
        std::string clefs;
        if (part.drums) {
            staves.push_back({1, 1, false, chords_of(part.notes), 0});
            clefs = "<clef><sign>percussion</sign></clef>";
        } else if (lowest < 55 && highest >= 62) {
            // Here both staves are sure to get notes: the lowest key is under 55 and the highest
            // at least 62, on either side of the split at 60. Keys 48 to 72 come here, while 57 to
            // 72 stay on one treble staff.
            std::vector<ScoreNote> upper, lower;
            for (const ScoreNote& s : part.notes) (s.key < 60 ? lower : upper).push_back(s);
            staves.push_back({1, 1, true, chords_of(upper), 0});
            staves.push_back({2, 5, false, chords_of(lower), 0});
            clefs = "<staves>2</staves><clef number=\"1\"><sign>G</sign><line>2</line></clef>"
                    "<clef number=\"2\"><sign>F</sign><line>4</line></clef>";
        } else {
            staves.push_back({1, 1, true, chords_of(part.notes), 0});
            clefs = highest >= 62 ? "<clef><sign>G</sign><line>2</line></clef>" : "<clef><sign>F</sign><line>4</line></clef>";
        }

        PartWriter writer{out, part.drums, &syllables};
        out += "<part id=\"P" + std::to_string(n + 1) + "\">\n";
        for (std::uint64_t k = 0; k < measures; ++k) {
            std::int64_t w = std::int64_t(std::min(first_bar + k, kMaxBar)) * kBar;
            // Bars keep their number in the song, so an excerpt from bar 5 starts at 5.
            out += "<measure number=\"" + std::to_string(first_number + k) + "\">\n";
            if (k == 0) {
                out += "<attributes><divisions>4</divisions><key><fifths>0</fifths></key><time><beats>4</beats>"
                       "<beat-type>4</beat-type></time>" + clefs + "</attributes>\n";
                // The tempo is stated once, in the first part's first bar.
                if (n == 0) {
                    out += "<direction placement=\"above\"><direction-type><metronome><beat-unit>quarter</beat-unit>"
                           "<per-minute>" + bpm + "</per-minute></metronome></direction-type><sound tempo=\"" + bpm +
                           "\"/></direction>\n";
                }
            }
            writer.measure(staves[0], w);
            if (staves.size() > 1) {
                // Moves the time back by one full bar so that the second staff sounds along with
                // the first.
                out += "<backup><duration>16</duration></backup>\n";
                writer.measure(staves[1], w);
            }
            out += "</measure>\n";
        }
        out += "</part>\n";
    }
    out += "</score-partwise>\n";
    return {std::move(out), parts.size()};
}

// The path named in the manifest must equal the entry name of the score, or a reader cannot find
// it.
std::string write_mxl_container(std::string_view score) {
    std::string manifest =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
        "<container><rootfiles><rootfile full-path=\"score.xml\" "
        "media-type=\"application/vnd.recordare.musicxml+xml\"/></rootfiles></container>\n";
    return zip_stored({{"META-INF/container.xml", std::move(manifest)}, {"score.xml", std::string(score)}});
}

}  // namespace tovu::daw::notation
