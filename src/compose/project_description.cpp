/*
 * Describes a set of parts as an English story and as a line of key=value fields. The end of the
 * last note fixes the length; from it come key regions, chords, devices and a progression, all
 * read against one song key. Each part is then given a role, and the first part of each role adds
 * a sentence and its fields. Style is judged last, because it reads the drum and bass fields those
 * parts produced. Thresholds are in beats, with four beats to a bar.
 */
#include "compose/project_description.h"

#include <algorithm>
#include <cmath>
#include <string_view>

#include "compose/number_text.h"
#include "compose/prompt_words.h"
#include "music/chord_read.h"
#include "music/compose_steps.h"
#include "music/devices.h"
#include "music/key_regions.h"
#include "music/keys.h"
#include "music/part_role.h"
#include "music/roman.h"

namespace tovu::compose {

namespace {

using music::ChordSpan;
using music::KeyRegion;
using music::MusicKey;
using music::TheoryNote;
using Fields = std::vector<std::pair<std::string, std::string>>;

// The mode number of a minor key; major is 0.
constexpr std::uint8_t kMinor = 1;

bool near_beat(double start, double at) {
    const double r = std::fmod(start, 1.0);
    // The second test catches notes just ahead of a beat: a start of 3.97 leaves 0.97, which is
    // 0.03 short of the next beat.
    return std::fabs(r - at) < 0.06 || (at == 0.0 && std::fabs(r - 1.0) < 0.06);
}

MusicKey longest_region_key(const std::vector<KeyRegion>& regions) {
    MusicKey key{kMinor, 0};
    double best = -1;
    for (const KeyRegion& r : regions) {
        // Among regions of equal length the later one wins. Without regions the key stays C minor.
        if (r.end - r.start >= best) {
            best = r.end - r.start;
            key = r.key;
        }
    }
    return key;
}

// A region in the parallel or relative key of the song is read in the
// song's key, so that a brief lean does not relabel the chords.
MusicKey normalised_region_key(MusicKey region, MusicKey song) {
    if (region.mode == song.mode) return region;
    if (region.tonic == song.tonic) return song;
    // A minor key's relative major lies 3 semitones up and a major key's relative minor 9 up. A
    // minor has tonic 9, and (9 + 3) % 12 = 0, which is C major.
    const int lift = region.mode == kMinor ? 3 : 9;
    if ((region.tonic + lift) % 12 == song.tonic) return song;
    return region;
}

bool has_field(const Fields& f, std::string_view key) {
    return std::any_of(f.begin(), f.end(), [&](const auto& p) { return p.first == key; });
}

std::string capitalised(std::string w) {
    // Expects a lower-case ASCII first letter; the arithmetic would turn another character into
    // something else.
    if (!w.empty()) w[0] = static_cast<char>(w[0] - 'a' + 'A');
    return w;
}

// Measures of one part shared by the role writers. Counts are kept as doubles so that their ratios
// do not truncate; average is the mean note length in beats.
struct PartFacts {
    double n = 0;
    double per_bar = 0;
    double density = 0;
    double average = 0;
    double on_beat = 0;
    double off_beat = 0;
    std::string reg;
};

// The notes must not be empty, as the average divides by their count; describe_project skips empty
// parts before calling. Density takes 12 notes a bar as full: 24 notes over 4 bars are 6 a bar,
// hence 0.5.
PartFacts part_facts(const std::vector<TheoryNote>& notes, double bars) {
    PartFacts f;
    f.n = static_cast<double>(notes.size());
    f.per_bar = f.n / bars;
    f.density = std::clamp(f.per_bar / 12.0, 0.05, 1.0);
    double sum = 0;
    for (const TheoryNote& t : notes) {
        sum += t.length;
        if (near_beat(t.start, 0.0)) f.on_beat += 1;
        if (near_beat(t.start, 0.5)) f.off_beat += 1;
    }
    f.average = sum / f.n;
    f.reg = register_phrase(notes);
    return f;
}

void describe_chords(std::string_view role, const PartFacts& f, double sustain, double cpb,
                     std::vector<std::string>& sentences, Fields& fields) {
    std::string pattern, word;
    // The order of the tests matters. Length against the chord span comes first, so long chords
    // count as sustained even when they start off the beat; the stab test then comes before the
    // length bands, so short off-beat chords are stabs and not gated.
    if (f.average >= sustain) pattern = "sustain", word = "sustained";
    else if (f.off_beat / f.n > 0.6) pattern = "stabs", word = "off-beat stabbed";
    else if (f.average < 0.3) pattern = "gate", word = "gated";
    else if (f.average <= 0.8) pattern = "synco", word = "syncopated";
    else pattern = "pump", word = "pumping";
    sentences.push_back(capitalised(word) + " chords in the " + f.reg + ", " +
                        (cpb >= 1.0 ? "changing every bar" : "changing every two bars") + ".");
    // A pad is written as "sustain" whatever its sentence says.
    fields.emplace_back("chords.pattern", role == "pad" ? "sustain" : pattern);
}

void describe_bass(const std::vector<TheoryNote>& notes, const PartFacts& f, std::vector<std::string>& sentences,
                   Fields& fields) {
    std::vector<std::uint8_t> keys;
    double end = 0;
    for (const TheoryNote& t : notes) {
        keys.push_back(t.key);
        const double e = t.start + t.length;
        // An end that is not a number is skipped, so it cannot spoil the bar count used for
        // "rolling".
        if (!std::isnan(e)) end = std::max(end, e);
    }
    std::sort(keys.begin(), keys.end());
    // Only the number of distinct keys is wanted; what unique leaves behind them is not read.
    const auto distinct = std::unique(keys.begin(), keys.end()) - keys.begin();
    // Walking means notes of about one beat over at least three different keys.
    const bool walking = f.average > 0.8 && f.average <= 1.1 && distinct >= 3;
    std::string pattern;
    if (f.average >= 2.5) pattern = "sub";
    else if (f.off_beat / f.n > 0.7) pattern = "offbeat";
    else if (f.on_beat / f.n < 0.6) {
        // Bars are counted from the part's own end, with one as the minimum. Forty notes ending at
        // beat 16 make 10 a bar, enough for "rolling" if they are also short and mostly off the
        // beat.
        if (f.average < 0.6 && f.n / std::max(end * 0.25, 1.0) > 8.0) pattern = "rolling";
        else pattern = walking ? "walking" : "synco";
    } else pattern = walking ? "walking" : "root";
    static constexpr std::pair<std::string_view, std::string_view> kPhrases[] = {
        {"sub", "long sub notes"},     {"offbeat", "off-beat pulses"},    {"rolling", "rolling eighth notes"},
        {"walking", "a walking line"}, {"synco", "a syncopated groove"}, {"root", "steady roots"}};
    // Each pattern set above has an entry in the table, so the phrase is found. A new pattern
    // needs one too.
    std::string_view phrase;
    for (const auto& [p, text] : kPhrases)
        if (p == pattern) phrase = text;
    sentences.push_back("Bass plays " + std::string(phrase) + " in the " + f.reg + ".");
    fields.emplace_back("bass.pattern", pattern);
    fields.emplace_back("bass.density", two_decimals(f.density));
}

void describe_drums(const std::vector<TheoryNote>& notes, double bars, std::vector<std::string>& sentences,
                    Fields& fields) {
    double kicks = 0, kicks_on = 0, open_hats = 0;
    for (const TheoryNote& t : notes) {
        // General MIDI keys: 35 and 36 are bass drums, 46 is the open hi-hat.
        if (t.key == 35 || t.key == 36) {
            kicks += 1;
            if (std::fabs(std::fmod(t.start, 1.0)) < 0.06) kicks_on += 1;
        }
        if (t.key == 46 && near_beat(t.start, 0.5)) open_hats += 1;
    }
    // A four-on-the-floor needs most kicks on the beat and nearly four in each bar: 13 kicks over
    // 4 bars give 3.25 and pass, 12 give 3 and do not. The first test also keeps the ratio from
    // dividing by zero.
    const bool four = kicks > 0 && kicks_on / kicks > 0.8 && kicks / bars > 3.2;
    std::string s = std::string("Drums keep ") + (four ? "a four-on-the-floor pulse" : "a broken beat");
    if (open_hats / bars > 1.5) s += " with open hats on the off-beats";
    sentences.push_back(s + ".");
    fields.emplace_back("drums", four ? "four" : "broken");
}

// Compares the mean keys of the four quarters of the line, so the notes must be in time order.
// Means of 60, 67, 67, 60 put the middle 7 above the ends, an arch. Means of 60, 62, 64, 66 have
// equal middle and ends but climb by 6, a rise. A dip such as 67, 60, 60, 67 fits no earlier test
// and is a wave.
std::string_view contour_word(const std::vector<TheoryNote>& ordered) {
    const std::size_t n = ordered.size();
    // With eight notes or more each quarter holds at least two, so no mean divides by zero.
    if (n < 8) return "arch";
    auto mean = [&](std::size_t a, std::size_t b) {
        double s = 0;
        for (std::size_t i = a; i < b; ++i) s += ordered[i].key;
        return s / static_cast<double>(b - a);
    };
    const double a1 = mean(0, n / 4), a2 = mean(n / 4, n / 2), a3 = mean(n / 2, 3 * n / 4), a4 = mean(3 * n / 4, n);
    if ((a2 + a3) / 2 - (a1 + a4) / 2 > 2.5) return "arch";
    if (a4 - a1 > 3.0) return "rise";
    if (a1 - a4 > 3.0) return "fall";
    if (std::max({a1, a2, a3, a4}) - std::min({a1, a2, a3, a4}) < 2.5) return "flat";
    return "wave";
}

void describe_lead(const std::vector<TheoryNote>& notes, const PartFacts& f,
                   const std::vector<music::MusicalDevice>& devices, std::vector<std::string>& sentences,
                   Fields& fields) {
    // Several role names can end up here, and only the first may write the lead fields.
    if (has_field(fields, "lead.density")) return;
    const std::string_view dens = f.density < 0.3 ? "sparse" : f.density < 0.65 ? "medium" : "busy";
    std::vector<TheoryNote> ordered = notes;
    // A start that is not a number goes last rather than breaking the order.
    std::stable_sort(ordered.begin(), ordered.end(), [](const TheoryNote& a, const TheoryNote& b) {
        const bool an = std::isnan(a.start), bn = std::isnan(b.start);
        return an != bn ? bn : (!an && a.start < b.start);
    });
    const std::string_view contour = contour_word(ordered);
    static constexpr std::pair<std::string_view, std::string_view> kContours[] = {
        {"arch", "an arch"}, {"rise", "a rising"}, {"fall", "a falling"}, {"wave", "a wave"}, {"flat", "a flat"}};
    std::string_view contour_phrase;
    for (const auto& [w, p] : kContours)
        if (w == contour) contour_phrase = p;
    double steps = 0;
    for (std::size_t i = 1; i < ordered.size(); ++i)
        if (std::abs(int(ordered[i].key) - int(ordered[i - 1].key)) <= 2) steps += 1;
    // Seven moves of at most two semitones among ten notes give 0.7, so stepwise. The floor of 2
    // makes a single note count as leaping.
    const std::string_view motion = steps / std::max(f.n, 2.0) > 0.6 ? "stepwise" : "leaping";
    long motif = 2;
    std::string motif_clause;
    for (const music::MusicalDevice& d : devices) {
        if (d.kind != "sequence" && d.kind != "motif") continue;
        // The first sequence or motif sets the length in whole bars: 6 beats are 1.5 bars and
        // round up to 2. It is kept within 1 to 4, and a length that is not a number becomes 1.
        const double bars = std::ceil((d.end - d.start) * 0.25);
        motif = std::isnan(bars) ? 1 : static_cast<long>(std::clamp(bars, 1.0, 4.0));
        motif_clause = ", repeating a " + std::to_string(motif) + "-bar motif";
        break;
    }
    std::vector<int> keys;
    for (const TheoryNote& t : notes) keys.push_back(t.key);
    std::sort(keys.begin(), keys.end());
    const std::size_t n = keys.size();
    // The lowest and highest tenth are cut off, so a few stray notes do not widen the range; 20
    // notes use sorted positions 2 and 18. The top is kept at least 8 keys above the bottom
    // because read_register ignores narrower ranges.
    const int low = keys[n / 10];
    const int high = std::max(keys[(9 * n) / 10], low + 8);
    sentences.push_back("A " + std::string(dens) + " " + std::string(motion) + " lead in the " + f.reg + " paints " +
                        std::string(contour_phrase) + " contour" + motif_clause + ".");
    fields.emplace_back("lead.density", two_decimals(f.density));
    fields.emplace_back("lead.contour", std::string(contour));
    fields.emplace_back("lead.motif", std::to_string(motif));
    fields.emplace_back("lead.range", std::to_string(low) + "-" + std::to_string(high));
}

std::string style_word(const Fields& fields, bool minor, double seventh, double bpm) {
    // Used when no combination below matches: slow music rich in sevenths, then very fast music,
    // otherwise no style at all.
    const bool fallback_low = bpm < 100 && seventh > 0.4;
    auto fallback = [&]() -> std::string { return fallback_low ? "lofi" : bpm >= 160 ? "dnb" : ""; };
    if (fields.empty()) return fallback();
    bool four = false;
    std::string bass;
    bool bass_seen = false;
    for (const auto& [k, v] : fields) {
        if (k == "drums" && v == "four") four = true;
        if (k == "bass.pattern" && !bass_seen) bass = v, bass_seen = true;
    }
    // Trance and house overlap between 124 and 132 BPM, where the bass pattern tells them apart.
    if (four && bpm >= 124 && bpm <= 150 && minor && bass == "rolling") return "trance";
    if (four && bpm >= 118 && bpm <= 132 && bass == "offbeat") return seventh > 0.4 ? "deep house" : "house";
    // Comes after the house test, so an off-beat bass in a major key is disco only outside the
    // house tempos.
    if (four && !minor && (bass == "synco" || bass == "offbeat") && seventh > 0.4) return "disco";
    return fallback();
}

std::string progression_text(const std::vector<music::MusicalDevice>& devices, const std::vector<std::string>& labels) {
    for (const music::MusicalDevice& d : devices) {
        if (d.kind != "progression") continue;
        // The label is cut before the first " x", so "i VI x4" becomes "i VI".
        const std::size_t x = d.label.find(" x");
        return x == std::string::npos ? d.label : d.label.substr(0, x);
    }
    // Without a progression device the first four chord labels stand in, with direct repeats
    // merged: i, i, VI, III, VII becomes "i VI III VII".
    std::vector<std::string> kept;
    for (const std::string& l : labels) {
        if (kept.size() == 4) break;
        if (!kept.empty() && kept.back() == l) continue;
        kept.push_back(l);
    }
    std::string out;
    for (const std::string& l : kept) out += (out.empty() ? "" : " ") + l;
    return out;
}

}  // namespace

std::pair<std::string, std::string> describe_project(const std::vector<music::PartNotes>& parts, double bpm) {
    double total = 0;
    bool any_note = false;
    for (const music::PartNotes& p : parts) {
        for (const TheoryNote& t : p.notes) {
            any_note = true;
            const double e = t.start + t.length;
            // Ends that are not finite are skipped, so one broken note cannot set the length of
            // the piece.
            if (std::isfinite(e)) total = std::max(total, e);
        }
    }
    const std::vector<TheoryNote> tonal = music::pitched_part_notes(parts);
    if (!any_note) return {"An empty project: nothing to describe yet.", ""};
    // The limits keep the analysis to between one bar and 4096 bars.
    total = std::clamp(total, 4.0, 16384.0);
    const double bars = std::max(total * 0.25, 1.0);

    std::vector<KeyRegion> regions = music::span_harmony_analysis(tonal, total, 4.0);
    MusicKey key = longest_region_key(regions);
    std::vector<TheoryNote> harmony = music::harmony_part_notes(parts);
    // Fewer than six harmony notes say too little about the chords, so all pitched notes are read
    // instead.
    if (harmony.size() < 6) harmony = tonal;
    const std::vector<ChordSpan> chords = music::read_chord_spans(harmony, total, 2.0, 0);
    if (!chords.empty()) {
        const std::uint8_t r = chords.front().root;
        const int lift = key.mode == kMinor ? 3 : 9;
        // A piece that opens on the root of the relative key is taken to be in that key: C minor
        // with a first chord on 3 becomes E flat major.
        if (r != key.tonic && r == (key.tonic + lift) % 12) key = MusicKey{std::uint8_t(1 - key.mode), r};
    }
    // Has to follow the last change of key and precede the device and label readings, which both
    // take these regions.
    for (KeyRegion& r : regions) r.key = normalised_region_key(r.key, key);
    const std::vector<music::MusicalDevice> devices = music::find_musical_devices(tonal, chords, regions);
    const std::vector<std::string> labels = music::roman_labels_in_key_regions(chords, regions, key);
    const std::string prog = progression_text(devices, labels);

    double span_sum = 0, sevenths = 0;
    for (const ChordSpan& c : chords) {
        span_sum += c.length;
        const std::string_view suffix = music::chord_quality(c.quality).suffix;
        if (suffix == "7" || suffix == "maj7" || suffix == "m7") sevenths += 1;
    }
    const double average = chords.empty() ? 4.0 : span_sum / static_cast<double>(chords.size());
    // Chords lasting 4 beats on average give 1 per bar, and 8 beats give 0.5. The floor of one
    // beat prevents a division by zero.
    const double cpb = std::clamp(4.0 / std::max(average, 1.0), 0.25, 4.0);
    const double seventh = sevenths / std::max(static_cast<double>(chords.size()), 1.0);
    // Notes filling 70 percent of the average chord count as sustained: 2.8 beats for chords of 4.
    const double sustain = 0.7 * average;

    std::vector<std::string> sentences;
    Fields fields;
    std::vector<std::string_view> seen;
    for (const music::PartNotes& p : parts) {
        if (p.notes.empty()) continue;
        const std::string_view role = music::guess_part_role(p.notes, p.drum == 1);
        // The first part of each role speaks for it; later ones with the same role add nothing.
        if (std::find(seen.begin(), seen.end(), role) != seen.end()) continue;
        const PartFacts f = part_facts(p.notes, bars);
        if (role == "arp") {
            sentences.push_back("An arpeggio runs " + shortest_fixed(std::round(f.per_bar)) + " notes a bar in the " +
                                f.reg + ".");
            fields.emplace_back("arp.density", two_decimals(f.density));
        } else if (role == "chords" || role == "pad") {
            describe_chords(role, f, sustain, cpb, sentences, fields);
        } else if (role == "bass") {
            describe_bass(p.notes, f, sentences, fields);
        } else if (role == "drums") {
            describe_drums(p.notes, bars, sentences, fields);
        } else {
            describe_lead(p.notes, f, devices, sentences, fields);
        }
        seen.push_back(role);
    }

    // Pitched notes per beat over the whole piece, so drums do not raise the energy.
    const double energy_density = static_cast<double>(tonal.size()) / total;
    const std::string energy = energy_density > 4.0 ? "driving" : energy_density > 1.5 ? "steady" : "relaxed";
    const std::string style = style_word(fields, key.mode == kMinor, seventh, bpm);
    const std::string key_name = music::format_key_name(key);
    const std::string tempo = shortest_fixed(std::round(bpm));
    std::string story = "A " + energy + (style.empty() ? "" : " " + style) + " piece in " + key_name + " at " + tempo +
                        " BPM" + (prog.empty() ? "" : ", over the progression " + prog) + ".";
    std::string joined;
    for (const std::string& s : sentences) joined += (joined.empty() ? "" : " ") + s;
    story += " " + joined;

    // Song-wide fields come first, then those of the roles. Shared names such as "key" and "prog",
    // and prefixes such as "lead.", are the ones role_spec_pairs picks out, so the text can be fed
    // back to compose matching parts.
    Fields all = {{"key", key_name}, {"bpm", tempo}, {"style", style}, {"prog", prog},
                  {"cpb", shortest_fixed(cpb)}, {"energy", energy}};
    all.insert(all.end(), fields.begin(), fields.end());
    std::string text;
    for (const auto& [k, v] : all) text += (text.empty() ? "" : ";") + k + "=" + v;
    return {std::move(story), std::move(text)};
}

}  // namespace tovu::compose
