/*
 * Turns sung audio, drums and harmony into chop slices and note lists. Audio becomes slices in
 * cut_medley_chops, and build_medley_chop_part sets such slices to a rhythm and to the chords;
 * sing_scratch_phrase can supply the audio, and build_break_beat stands apart with drums alone.
 * The functions share no state, and those that draw random numbers seed their own generator. The
 * draws come in a fixed order, so adding, dropping or moving one changes the later choices for the
 * same seed. Notes are timed in beats and slices in frames.
 */
#include "daw/chops/medley_chops.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <compare>
#include <memory>
#include <optional>
#include <string>

#include "daw/analysis/audio_onsets.h"
#include "daw/analysis/chop_tuning.h"
#include "daw/analysis/sample_pitch.h"
#include "daw/chops/chop_arrange.h"
#include "daw/inst/instrument_factory.h"
#include "daw/sampler/buffer_kernels.h"

namespace tovu::daw::chops {
namespace {

// std::strong_order ranks doubles totally, NaN included, as the sort's comparator requires. Being
// stable, the sort leaves notes with equal starts in the order they were added.
void medley_sort_by_start(std::vector<Note>& notes) {
    std::stable_sort(notes.begin(), notes.end(),
                     [](const Note& a, const Note& b) { return std::strong_order(a.start, b.start) < 0; });
}

// Renders whole 256-frame blocks covering `samples` frames onto `out`.
void render_blocks(Instrument& inst, std::size_t frames, std::vector<float>& out) {
    // 512 floats hold 256 interleaved stereo frames.
    std::array<float, 512> block{};
    for (std::size_t done = 0; done < frames; done += 256) {
        block.fill(0.0f);
        inst.render(block);
        out.insert(out.end(), block.begin(), block.end());
    }
}

struct Sung {
    const char* syllable;
    std::uint8_t key;
};
constexpr Sung kScratch[3][8] = {
    {{"a", 64}, {"ei", 67}, {"o", 62}, {"ja", 69}, {"hej", 64}, {"na", 67}, {"u", 60}, {"wo", 71}},
    {{"je", 67}, {"a", 62}, {"ou", 64}, {"ni", 69}, {"da", 60}, {"hei", 67}, {"o", 72}, {"la", 64}},
    {{"o", 62}, {"ja", 66}, {"ei", 69}, {"mu", 64}, {"a", 71}, {"wei", 67}, {"i", 74}, {"na", 62}},
};

// Sixteenth-note steps 0..15 of a four-beat bar, ascending, with -1 filling the unused places. The
// ascending order matters: note lengths are measured to the following step.
constexpr std::array<std::array<std::int8_t, 10>, 8> kRiffs = {{
    {2, 6, 10, 14, -1, -1, -1, -1, -1, -1},
    {0, 3, 6, 10, 12, -1, -1, -1, -1, -1},
    {8, 10, 11, 14, -1, -1, -1, -1, -1, -1},
    {3, 6, 7, 11, 14, -1, -1, -1, -1, -1},
    {0, 2, 3, 5, 6, 8, 10, 11, 13, 14},
    {1, 4, 6, 9, 12, 14, -1, -1, -1, -1},
    {0, 6, 12, -1, -1, -1, -1, -1, -1, -1},
    {2, 3, 6, 10, 11, 14, 15, -1, -1, -1},
}};

std::vector<int> riff_steps(std::size_t pattern) {
    std::vector<int> out;
    for (std::int8_t s : kRiffs[pattern])
        if (s >= 0) out.push_back(s);
    return out;
}

bool in_classes(std::span<const std::uint8_t> classes, std::int64_t key) {
    // The second modulo brings negative keys into 0..11: -1 gives 11.
    const auto pc = static_cast<std::uint8_t>(((key % 12) + 12) % 12);
    return std::find(classes.begin(), classes.end(), pc) != classes.end();
}

// The key within 6 of `target` nearest to it whose class is in the triad
// (the lower on a tie); the target itself when none is.
std::int32_t nearest_triad_key(std::int32_t target, std::span<const std::uint8_t> triad) {
    for (int d = 0; d <= 6; ++d) {
        if (in_classes(triad, target - d)) return target - d;
        if (in_classes(triad, target + d)) return target + d;
    }
    return target;
}

// The key a voiced slice plays for the wanted key: moved by octaves towards
// its own pitch, else its pitch snapped to the classes sounding at `beat`.
std::int32_t slice_key(const ChopSlice& slice, std::int32_t key, const ChopTuning& tuning, std::uint8_t mode,
                       std::uint8_t root, const std::vector<Note>& harmony, double beat) {
    // Just over five semitones of transposition is allowed; the extra 0.001 absorbs float error in
    // the pitch. An unvoiced slice has no pitch to respect and takes the key unchanged.
    if (!slice.voiced || std::abs(key - static_cast<double>(slice.pitch)) <= 5.001) return key;
    // Key 72 against pitch 58.2 is 13.8 apart, which rounds to one octave, so 60 is played. Key 66
    // against pitch 60 moves to 54, still 6 away, so the pitch is snapped to the scale instead.
    const std::int32_t moved = key - 12 * static_cast<std::int32_t>(std::lround((key - slice.pitch) / 12.0));
    if (std::abs(moved - static_cast<double>(slice.pitch)) <= 5.001) return moved;
    return snap_pitch_to_scale(tuning, slice.pitch, scale_pitch_classes(tuning, mode, root, harmony, beat));
}

}  // namespace

std::vector<float> sing_scratch_phrase(float sample_rate, std::uint64_t seed) {
    std::vector<float> out;
    std::unique_ptr<Instrument> voice = make_instrument("voice", sample_rate);
    if (!voice) return out;
    // Each syllable is held, then released with time to ring out. Both lengths round up to whole
    // blocks: at 48 kHz the hold of about 20160 frames renders as 79 blocks, 20224 frames.
    const auto hold = static_cast<std::size_t>(std::floor(0.42 * sample_rate));
    const auto tail = static_cast<std::size_t>(std::floor(0.22 * sample_rate));
    for (const Sung& s : kScratch[seed % 3]) {
        voice->note_on_lyric(s.key, 0.9f, 0.0f, 0.5f, 0.5f, s.syllable, static_cast<float>(hold));
        render_blocks(*voice, hold, out);
        voice->note_off(s.key);
        render_blocks(*voice, tail, out);
    }
    float peak = 0;
    for (float x : out) peak = std::max(peak, std::abs(x));
    // The floor on the peak avoids dividing by zero when the voice rendered silence.
    const float gain = 0.8f / std::max(peak, 1e-6f);
    for (float& x : out) x *= gain;
    return out;
}

std::vector<ChopSlice> cut_medley_chops(std::span<const float> stereo, std::uint32_t rate,
                                        const MedleyChopOptions& options, std::uint64_t seed) {
    std::vector<ChopSlice> slices;
    const std::vector<float> mono = mono_mixdown(stereo, 2);
    // Envelope chunks of 5 ms, 240 frames at 48 kHz; at least one frame, since the hop is a
    // divisor below.
    const std::size_t hop = std::max<std::size_t>(1, rate / 200);
    const std::vector<float> env = chunk_rms(mono, hop);
    std::vector<AudioOnset> onsets = find_audio_onsets(stereo, rate);
    // The shuffle and the envelope search below subtract one from these sizes, which would wrap
    // around on empty lists.
    if (onsets.empty() || env.empty()) return slices;
    ChopRng rng(seed, 0xC40B5EED);
    if (options.random_pick) {
        // A Fisher-Yates shuffle from the back; each onset swaps with one at or before its own
        // place.
        for (std::size_t i = onsets.size() - 1; i >= 1; --i) std::swap(onsets[i], onsets[rng.pick(i + 1)]);
    } else {
        std::stable_sort(onsets.begin(), onsets.end(), [](const AudioOnset& a, const AudioOnset& b) {
            return std::strong_order(a.strength, b.strength) > 0;
        });
    }
    const double variation = std::clamp(options.variation, 0.0, 1.0);
    const double sr = rate;
    const double n = static_cast<double>(mono.size());
    const std::size_t wanted = std::max<std::uint64_t>(1, options.count);
    for (const AudioOnset& onset : onsets) {
        if (slices.size() >= wanted) break;
        const double g = onset.frame;
        // Drawn before any test can skip the onset, so a rejected onset uses up a draw too.
        const double r = static_cast<double>(rng.pick(2001));
        // The exponent runs from -1.5 to 1.5 times the variation, so lengths spread evenly in
        // octaves around the typical one. With variation 0.5 and length 0.25 s the result lies
        // between about 0.15 and 0.42 s.
        const double L = std::clamp(std::pow(2.0, (r / 1000 - 1) * 1.5 * variation) * options.length, 0.05, 1.5);
        // The cut may fall between 0.8 and 1.25 times the drawn length after the onset. An onset
        // whose earliest cut would reach the end of the audio is passed over.
        const double reach = g + 0.8 * L * sr;
        if (reach >= n) continue;
        const auto lo = static_cast<std::size_t>(reach / static_cast<double>(hop));
        const std::size_t hi = std::min(static_cast<std::size_t>(std::min(n, g + 1.25 * L * sr) / static_cast<double>(hop)),
                                        env.size() - 1);
        if (lo > hi) continue;
        // The strict comparison keeps the earliest of equally quiet chunks, and the slice ends
        // after that chunk.
        std::size_t quiet = lo;
        for (std::size_t k = lo + 1; k <= hi; ++k)
            if (env[k] < env[quiet]) quiet = k;
        const std::size_t end = std::min(mono.size(), (quiet + 1) * hop);
        // Drops slices of four chunks (20 ms) or less.
        if (onset.frame + 4 * hop >= end) continue;
        double sum = 0;
        for (std::size_t k = onset.frame / hop; k < std::min(end / hop, env.size()); ++k) sum += env[k];
        ChopSlice s;
        s.start_frame = onset.frame;
        s.end_frame = static_cast<std::uint32_t>(end);
        // The mean chunk RMS over the slice, with the divisor held at one or more.
        s.loudness = static_cast<float>(sum / std::max<double>(1, static_cast<double>((end - onset.frame) / hop)));
        if (const auto pitch = detect_sample_pitch(mono, onset.frame, end, rate)) {
            s.voiced = 1;
            s.pitch = pitch->pitch;
        }
        // Two onsets on the same frame give one slice, and the first one taken wins.
        if (std::none_of(slices.begin(), slices.end(), [&](const ChopSlice& o) { return o.start_frame == s.start_frame; }))
            slices.push_back(s);
    }
    std::stable_sort(slices.begin(), slices.end(),
                     [](const ChopSlice& a, const ChopSlice& b) { return a.start_frame < b.start_frame; });
    return slices;
}

MedleyChopPart build_medley_chop_part(const MedleyChopRequest& req) {
    MedleyChopPart part;
    // Written as a negated test so that a NaN length is refused as well.
    if (req.slices.empty() || !(req.length >= 1)) return part;
    const double v = req.level;
    const double len = req.length;
    // A partial last bar counts as a bar, and its steps past the end are skipped later: length 10
    // gives 3 bars. The cap bounds the loops for huge lengths.
    const auto bars = static_cast<std::size_t>(std::min(std::ceil(len / 4), 1e6));
    ChopRng rng(req.seed, 0xC4095);
    const std::vector<Note> harmony(req.harmony.begin(), req.harmony.end());

    // 1. Kicks and snares.
    std::array<bool, 16> kick{};
    std::vector<double> snares;
    for (const Note& n : req.drums) {
        if (n.key == 35 || n.key == 36) {
            // Rounds to the nearest sixteenth of the bar. A kick at beat 3.95 rounds to step 16
            // and wraps to step 0, so one played slightly early counts as the next downbeat.
            const double step = std::clamp(std::round(std::fmod(n.start, 4.0) / 0.25), 0.0, 255.0);
            kick[static_cast<std::size_t>(step) % 16] = true;
        }
        if (n.key == 38 || n.key == 40) snares.push_back(n.start);
    }
    // 2. The key's seven classes.
    const int m = req.key_mode == 1 ? 1 : 0;
    std::array<std::uint8_t, 7> scale{};
    // With m = 1 the third, sixth and seventh drop a semitone: 4 - 1 = 3, 9 ^ 1 = 8 and 11 ^ 1 =
    // 10, which is natural minor.
    const int steps[7] = {0, 2, 4 - m, 5, 7, 9 ^ m, 11 ^ m};
    for (int i = 0; i < 7; ++i) scale[i] = static_cast<std::uint8_t>((req.key_root + steps[i]) % 12);

    // 3. The one-bar rhythm.
    const double T = v < 0.35 ? 3 : v < 0.6 ? 5 : v < 0.8 ? 7 : 10;
    std::size_t pattern = 0;
    double best = 0;
    for (std::size_t p = 0; p < kRiffs.size(); ++p) {
        const std::vector<int> st = riff_steps(p);
        // The lowest cost wins. At level 0.5 the target is 5, so the riff 0, 6, 12 starts at 2; a
        // kick on step 0 adds 0.8, and a melody sounding there in two of four bars adds 0.5,
        // making 3.3. The random share below 1.5 lets near rivals win on some seeds.
        double cost = std::abs(static_cast<double>(st.size()) - T);
        for (int s : st) {
            if (kick[s]) cost += 0.8;
            std::size_t covered = 0;
            for (std::size_t j = 0; j < bars; ++j) {
                // The small nudge makes a step that lands on a note's start count as covered and
                // one on its end count as free, despite rounding.
                const double beat = 4.0 * j + s * 0.25 + 1e-6;
                if (std::any_of(req.melody.begin(), req.melody.end(),
                                [&](const Note& n) { return beat >= n.start && beat < n.start + n.len; }))
                    ++covered;
            }
            cost += static_cast<double>(covered) / static_cast<double>(bars);
        }
        cost += 1.5 * static_cast<double>(rng.pick(1000)) / 1000;
        if (p == 0 || cost < best) {
            best = cost;
            pattern = p;
        }
    }
    const std::vector<int> riff = riff_steps(pattern);

    // 4. Two chops.
    std::vector<std::size_t> pool;
    for (std::size_t i = 0; i < req.slices.size(); ++i)
        if (req.slices[i].voiced) pool.push_back(i);
    // Pitched slices are preferred; with none, all slices go in, so the pool is never empty for
    // the draw below.
    if (pool.empty())
        for (std::size_t i = 0; i < req.slices.size(); ++i) pool.push_back(i);
    const std::size_t a_pos = rng.pick(pool.size());
    const std::size_t a = pool[a_pos];
    // The offset runs from 1 to size - 1, so b differs from a whenever the pool has two entries.
    // With four entries, a_pos 3 and a draw of 1, b is at (3 + 1 + 1) % 4 = 1.
    const std::size_t b = pool.size() == 1 ? a : pool[(a_pos + 1 + rng.pick(pool.size() - 1)) % pool.size()];
    // 5. The contour.
    static constexpr int kContour[7] = {0, 1, 1, -1, 2, 0, -1};
    std::vector<int> contour;
    // One move per riff step, drawn once for the whole part so that the bars repeat the same
    // shape.
    for (std::size_t i = 0; i < riff.size(); ++i) contour.push_back(kContour[rng.pick(7)]);
    // 6. The part's settings.
    const double gate = v < 0.35 ? 1.0 : v < 0.7 ? 0.9 : 0.75;
    const double max_len = v < 0.35 ? 2.0 : 1.0;
    bool doubles = false;
    if (v >= 0.6) doubles = rng.next() < 0.5 * v + 0.4;
    // Drawn even without doubles, and once per part, so the doubles keep to one interval: a third
    // below 0.6, else an octave.
    const double d = rng.next();
    // Roll hits are an eighth of a beat apart, so 8 of them fill one beat and 4 fill half a beat.
    const std::size_t roll_n = v >= 0.7 && req.chop_mode == 2 ? 8 : 4;
    const ChopTuning tuning{1.0f, 5.0f, 2};
    // The running key of the line, carried from step to step and from bar to bar.
    std::int32_t K = 60 + (req.key_root + 4) % 12;

    // The lowest note sounding at w picks a scale degree, and every other scale note above it
    // completes the triad. In C major a lowest key of 43 has class 7, degree 4, and gives classes
    // 7, 11 and 2. With no note sounding, or a bass outside the scale, the triad on the key root
    // is used.
    const auto triad_at = [&](double w) {
        std::optional<std::uint8_t> low;
        for (const Note& n : harmony)
            if (w + 1e-6 >= n.start && w + 1e-6 < n.start + n.len && (!low || n.key < *low)) low = n.key;
        std::size_t degree = 0;
        if (low) {
            const auto at = std::find(scale.begin(), scale.end(), static_cast<std::uint8_t>(*low % 12));
            if (at != scale.end()) degree = static_cast<std::size_t>(at - scale.begin());
        }
        return std::array<std::uint8_t, 3>{scale[degree], scale[(degree + 2) % 7], scale[(degree + 4) % 7]};
    };

    // 7. The bars.
    for (std::size_t bar = 0; bar < bars; ++bar) {
        // Below level 0.35 the part thins out: odd bars rest, and even bars play every other riff
        // step.
        if (v < 0.35 && bar % 2 == 1) continue;
        // Odd bars turn the contour upside down, answering the bar before.
        const int sign = v >= 0.35 && bar % 2 == 1 ? -1 : 1;
        const double bar_start = 4.0 * static_cast<double>(bar);
        std::vector<std::size_t> played;
        for (std::size_t i = 0; i < riff.size(); ++i)
            if (v >= 0.35 || i % 2 == 0) played.push_back(i);
        for (std::size_t k = 0; k < played.size(); ++k) {
            const std::size_t i = played[k];
            const double w = bar_start + riff[i] * 0.25;
            if (w >= len - 1e-6) continue;
            const std::array<std::uint8_t, 3> triad = triad_at(w);
            // Each contour unit asks for three semitones, then the chord decides. From 64 a move
            // of 2 aims at 70, and over a C major triad the nearest chord key is 72.
            K = nearest_triad_key(K + 3 * sign * contour[i], triad);
            // Pulls the line back towards 64 once it strays more than nine semitones, so repeated
            // moves can't carry it off.
            if (std::abs(K - 64) > 9) K = nearest_triad_key(64, triad);
            std::size_t chop = (bar + i) % 3 == 2 ? b : a;
            const ChopSlice& sa = req.slices[a];
            const ChopSlice& sb = req.slices[b];
            if (sa.voiced && sb.voiced) {
                const std::size_t other = chop == a ? b : a;
                const double mine = std::abs(req.slices[chop].pitch - static_cast<double>(K));
                // Swaps to the other chop only if this one would be stretched over five semitones
                // and the other lies nearer.
                if (mine > 5 && std::abs(req.slices[other].pitch - static_cast<double>(K)) < mine) chop = other;
            }
            const ChopSlice& slice = req.slices[chop];
            const std::int32_t key = slice_key(slice, K, tuning, req.key_mode, req.key_root, harmony, w);
            // A chop lasts at most until the next played step, or the bar's end for the last one.
            // With gate 0.9, steps 6 and 10 are one beat apart and give 0.9 beat, unless the cap
            // or the part's end is shorter.
            const double next = k + 1 < played.size() ? bar_start + riff[played[k + 1]] * 0.25 : bar_start + 4;
            const double length = std::min({(next - w) * gate, max_len, len - w});
            // Steps 2, 6, 10 and 14, halfway between beats, are accented.
            const auto vel = static_cast<float>((riff[i] % 4 == 2 ? 0.8 : 0.62) + 0.15 * v);
            part.notes.push_back(make_chop_note(slice, w, length, key, vel, tuning, 0).note);
            if (!doubles) continue;
            std::int32_t target = key + 12;
            // Takes whichever third fits the key: in C major, 64 is doubled at 67 but 60 at 64,
            // since 63 is not in the scale.
            if (d < 0.6) target = in_classes(scale, key + 3) ? key + 3 : key + 4;
            std::optional<std::int32_t> dk = target;
            // A voiced slice must also reach the doubled key from its own pitch; an empty answer
            // means no double for this note.
            if (slice.voiced)
                dk = snap_pitch_to_chord(tuning, slice.pitch, key, target,
                                         scale_pitch_classes(tuning, req.key_mode, req.key_root, harmony, w));
            if (dk) part.doubles.push_back(make_chop_note(slice, w, length, *dk, vel * 0.8f, tuning, 0).note);
        }
        if (v >= 0.45 && (req.chop_mode == 2 || bar % 2 == 1)) {
            const double bar_end = bar_start + 4;
            const double roll = bar_end - static_cast<double>(roll_n) * 0.125;
            // Clears the roll's window first so the roll replaces the riff there. Notes that began
            // earlier stay.
            std::erase_if(part.notes, [&](const Note& n) { return n.start >= roll - 1e-6 && n.start < bar_end; });
            const ChopSlice& slice = req.slices[a];
            for (std::size_t k = 0; k < roll_n; ++k) {
                const double at = roll + static_cast<double>(k) * 0.125;
                if (at >= len - 1e-6) continue;
                const std::int32_t key = slice_key(slice, K, tuning, req.key_mode, req.key_root, harmony, at);
                // Swells from 0.5; four hits give 0.5, 0.6, 0.7 and 0.8.
                const auto vel = static_cast<float>(static_cast<double>(k) * 0.4 / roll_n + 0.5);
                part.notes.push_back(make_chop_note(slice, at, 0.11, key, vel, tuning, 0).note);
            }
        }
    }
    // 8. Consonant hits on the snares.
    std::vector<std::size_t> unvoiced;
    for (std::size_t i = 0; i < req.slices.size(); ++i)
        if (!req.slices[i].voiced) unvoiced.push_back(i);
    if (!unvoiced.empty() && (v >= 0.7 || req.chop_mode == 2)) {
        // One slice serves all the snares, so the hits sound alike.
        const ChopSlice& u = req.slices[unvoiced[rng.pick(unvoiced.size())]];
        for (double beat : snares) {
            if (!(beat < len)) continue;
            Note n;
            n.start = beat;
            n.len = 0.2;
            n.key = 60;
            n.vel = 0.55f;
            // Names the slice by its frame range: frames 4800 to 9600 give "@4800:9600:0".
            n.lyric = "@" + std::to_string(u.start_frame) + ":" + std::to_string(u.end_frame) + ":0";
            part.notes.push_back(std::move(n));
        }
    }
    // Rolls and snare hits were appended out of time order.
    medley_sort_by_start(part.notes);
    medley_sort_by_start(part.doubles);
    return part;
}

std::vector<Note> build_break_beat(double length, double level, double tempo, std::uint64_t seed) {
    std::vector<Note> out;
    if (!(length >= 2) || !(level >= 0.4)) return out;
    struct Hit {
        int cell, step, key;
        double vel;
    };
    // Four cells of four steps each, with drums first and hats after. The step counts within the
    // cell, so a cell can be moved to any quarter of the bar.
    static constexpr Hit kCells[] = {{0, 0, 36, 0.95}, {0, 2, 36, 0.8},  {1, 0, 38, 0.9},  {1, 3, 38, 0.45},
                                     {2, 1, 38, 0.5},  {2, 2, 36, 0.85}, {2, 3, 36, 0.7},  {3, 0, 38, 0.9},
                                     {3, 3, 38, 0.4},  {0, 0, 42, 0.6},  {1, 0, 42, 0.5},  {2, 0, 42, 0.6},
                                     {3, 0, 42, 0.5},  {3, 2, 46, 0.55}};
    const bool fast = tempo >= 110;
    // Slower tempos halve the bar to two beats, so a step is an eighth of a beat instead of a
    // quarter.
    const double bar = fast ? 4 : 2;
    const double h = bar / 16, l = h / 2;
    const auto bars = static_cast<std::size_t>(std::min(std::ceil(length / bar), 1e6));
    ChopRng rng(seed, 0xB4EAC0DE);
    const auto drum = [&](double at, int key, double len, double vel) {
        Note n;
        n.start = at;
        n.len = len;
        n.key = static_cast<std::uint8_t>(key);
        n.vel = static_cast<float>(vel);
        out.push_back(std::move(n));
    };
    for (std::size_t k = 0; k < bars; ++k) {
        const double A = static_cast<double>(k) * bar;
        std::array<int, 4> cells = {0, 1, 2, 3};
        // The first bar of every four keeps the plain order; the others get a full shuffle. Draws
        // of 1, 0 and 1 turn 0 1 2 3 into 2 3 0 1.
        if (k % 4 != 0) {
            std::swap(cells[3], cells[rng.step() & 3]);
            std::swap(cells[2], cells[rng.pick(3)]);
            std::swap(cells[1], cells[rng.step() & 1]);
        }
        // q is the place in the bar and cells[q] the pattern played there. At a fast tempo, step 3
        // of the cell in place 2 falls (8 + 3) * 0.25 = 2.75 beats into the bar.
        for (int q = 0; q < 4; ++q)
            for (const Hit& hit : kCells)
                if (hit.cell == cells[q])
                    drum(A + (4 * q + hit.step) * h, hit.key, std::max(0.03, 0.9 * h),
                         std::max(0.05, std::min(1.0, hit.vel * (0.25 * level + 0.75))));
        // A quiet extra snare on step 13, likelier as the level rises.
        if (rng.next() < 0.5 * level) drum(A + 13 * h, 38, std::max(0.03, l), 0.3);
        if (k == 0) drum(A, 49, 1.0, 0.7);
    }
    // Eight hits of 0.125 beat or sixteen of 0.0625: one beat either way.
    const int r = fast ? 8 : 16;
    const double roll = length - r * l;
    // Empties the last beat before the roll is written, along with hits of the final bar that
    // overrun the length.
    std::erase_if(out, [&](const Note& n) { return n.start >= roll - 1e-6; });
    for (int j = 0; j < r; ++j) drum(roll + j * l, 38, std::max(0.03, 0.9 * l), std::max(0.05, std::min(1.0, j * 0.6 / r + 0.35)));
    std::erase_if(out, [&](const Note& n) { return n.start >= length - 1e-6; });
    medley_sort_by_start(out);
    return out;
}

}  // namespace tovu::daw::chops
