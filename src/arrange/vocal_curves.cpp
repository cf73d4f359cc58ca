/*
 * Turns sung events into new velocities and six automation lanes, one phrase at a time. Each
 * phrase takes its feel from the section in force at its start and gets a loudness contour around
 * its highest note; each event then adds points based on its emphasis, its length and its word's
 * mood. The grouping into words, phrases and emphasis must be done first, because the main loop
 * indexes those results by event and by word. Points are added in no strict beat order, and a last
 * pass sorts and merges each lane. Random numbers are used just for tuning drift, so the same
 * input and seed give the same plan.
 */
#include "arrange/vocal_curves.h"

#include <algorithm>
#include <cmath>
#include <compare>

namespace tovu::arrange {

namespace {

// A xorshift generator with a multiplied output. Its state must never be zero, or it would stay
// zero for good.
class VoiceRandom {
public:
    explicit VoiceRandom(std::uint64_t seed)
        : s_((((seed ^ 0xE4B2E55ULL) * 0x9E3779B97F4A7C15ULL) & ~1ULL) ^ 0xD1B54A32D192ED03ULL) {}
    float draw() {
        s_ ^= s_ >> 12;
        s_ ^= s_ << 25;
        s_ ^= s_ >> 27;
        // The top 53 bits are scaled into the range from 0 to 1.
        return static_cast<float>(static_cast<double>((s_ * 0x2545F4914F6CDD1DULL) >> 11) * 0x1.0p-53);
    }

private:
    std::uint64_t s_;
};

// These values index plan.lanes, so their order must match the list of lane names built in
// plan_vocal_expression.
enum Lane { kExpr = 0, kTune, kScoop, kVib, kBreath, kBright };

// The one way points enter a lane: beats before 0 move to 0 and values are held to 0..1, so
// callers may pass lead-in times and sums that overshoot.
void add(std::vector<ExpressionLane>& lanes, Lane l, double beat, double value) {
    lanes[l].points.push_back(
        {std::max(beat, 0.0), static_cast<float>(std::clamp(value, 0.0, 1.0))});
}

const VoiceSection kDefaultSection{0, 0, 0.0f, 0.5f, 0.0f, 0.5f, 0.4f, 0.0f};

// Looks for a section that contains t0, then for the last listed one that began before it (t0 lies
// in a gap or past the end), then takes the first. The result refers into the caller's vector or
// to the default, so the vector must outlive it.
const VoiceSection& section_of(const std::vector<VoiceSection>& sections, double t0) {
    if (sections.empty()) return kDefaultSection;
    for (const VoiceSection& s : sections)
        if (s.start - 0.000001 <= t0 && t0 < s.end) return s;
    for (std::size_t i = sections.size(); i-- > 0;)
        if (sections[i].start <= t0) return sections[i];
    return sections.front();
}

}  // namespace

// The resting values that the gestures move around. With push 0.5, air 0.4 and valence 0 they are
// breath 0.30, vibrato 0.425, brightness 0.55 and scoop 0.25.
VoiceBase section_voice_base(const VoiceSection& s) {
    VoiceBase b;
    b.breath = 0.45f * s.air + 0.12f;
    b.vib_depth = 0.45f * s.push + 0.2f;
    b.bright = std::clamp(0.1f * s.valence + 0.4f * s.push + 0.35f, 0.1f, 0.95f);
    b.scoop = std::min(0.3f * s.push + 0.1f + (s.valence < -0.2f ? 0.1f : 0.0f), 0.6f);
    return b;
}

// With no events the plan has no lanes at all. With amount 0 the lanes are still filled, but
// loudness stays flat at 1 and the tuning stays centred at 0.5.
ExpressionPlan plan_vocal_expression(const std::vector<LyricEvent>& events, const std::vector<VoiceSection>& sections,
                                     double tempo_bpm, float amount, std::uint64_t seed, const StressLookup& stress) {
    ExpressionPlan plan;
    if (events.empty()) return plan;
    const double a = std::clamp(static_cast<double>(amount), 0.0, 1.0);
    // A tempo of 20 or less counts as 20, which keeps the conversions below away from a division
    // by zero.
    const double T = tempo_bpm > 20 ? tempo_bpm : 20.0;
    const auto secs = [T](double beats) { return beats * 60.0 / T; };
    const auto beats = [T](double seconds) { return seconds * T / 60.0; };
    VoiceRandom rng(seed);

    const WordGroups words = group_words(events);
    std::vector<std::optional<assist::Mood>> moods;
    std::vector<std::string> texts;
    for (const auto& w : words.words) {
        texts.push_back(word_text(events, w));
        moods.push_back(assist::emotion_word_index(texts.back()));
    }
    const IndexRuns phrases = split_phrases(events, sections);
    const std::vector<float> emph = syllable_emphasis(events, words, moods, phrases, stress);

    plan.velocities.reserve(events.size());
    // Starts from the original velocities, so held events, which the loop doesn't rescale, keep
    // theirs.
    for (const LyricEvent& e : events) plan.velocities.push_back(e.vel);
    plan.lanes = {{"expr", {}}, {"tune", {}}, {"scoop", {}}, {"vib depth", {}}, {"breath", {}}, {"bright", {}}};
    std::vector<ExpressionLane>& L = plan.lanes;
    std::uint64_t n_phrases = 0, falls = 0, cries = 0, swells = 0;
    std::vector<std::string> leaned;

    for (const auto& ph : phrases) {
        const LyricEvent& first = events[ph.front()];
        const LyricEvent& last = events[ph.back()];
        const double t0 = first.start, tl = last.start, ll = last.len, t1 = tl + ll;
        const double span = std::max(t1 - t0, 0.01);
        const auto x_of = [&](double t) { return std::clamp((t - t0) / span, 0.0, 1.0); };
        const VoiceSection& sec = section_of(sections, t0);
        const double V = sec.valence, I = sec.intensity, P = sec.push, A = sec.air;
        const VoiceBase base = section_voice_base(sec);

        std::size_t peak = ph.front();
        bool found = false;
        for (std::size_t i : ph) {
            if (events[i].held) continue;
            // The highest sung note is the peak. Equal keys are compared by length in whole
            // hundredths of a beat and the later one wins a tie, so 1.004 and 1.001 beats count as
            // equal.
            if (!found || events[i].key > events[peak].key ||
                (events[i].key == events[peak].key &&
                 std::trunc(events[i].len * 100) >= std::trunc(events[peak].len * 100))) {
                peak = i;
                found = true;
            }
        }
        // Keeping the peak inside 0.15..0.85 leaves room for a rise and a fall, and keeps both
        // divisions in the contour away from zero.
        const double p = std::clamp((events[peak].start - t0) / span, 0.15, 0.85);
        // F is the level at the phrase start and G the level at its end, both relative to a peak
        // of 1. With intensity and push 0.5, valence 0 and full amount, F is 0.8725 and G is 0.72.
        const double F = 1 - (0.22 - 0.1 * P) * (0.5 + 0.5 * I) * a;
        const double G = 1 - ((1 - I) * 0.2 + 0.18 + 0.15 * std::max(-V, 0.0)) * a;
        const auto contour = [&](double x) {
            return x <= p ? F + (1 - F) * std::pow(x / p, 0.8) : 1 - (1 - G) * std::pow((x - p) / (1 - p), 1.3);
        };

        add(L, kExpr, t0 - 0.03, F);
        for (std::size_t i : ph)
            if (!events[i].held) add(L, kExpr, events[i].start, contour(x_of(events[i].start)));
        // A last event of 0.8 seconds or more gets its own shape: it swells in an intense section
        // and otherwise holds for 30% of its length before sinking below G. Shorter endings just
        // land on G.
        if (a > 0 && secs(ll) >= 0.8) {
            const double c = contour(x_of(tl));
            if (I > 0.6) {
                add(L, kExpr, tl + 0.45 * ll, std::min(c + 0.12 * a, 1.0));
                add(L, kExpr, t1 - 0.02, std::min(c + 0.06 * a, 1.0));
                ++swells;
            } else {
                add(L, kExpr, tl + 0.3 * ll, c);
                add(L, kExpr, t1 - 0.02, (1 - 0.15 * a) * G);
            }
        } else {
            add(L, kExpr, t1 - 0.02, G);
        }

        // Breath starts high just ahead of the phrase and settles within 0.35 seconds, or by the
        // phrase end if that comes sooner.
        add(L, kBreath, t0 - 0.03, base.breath + (0.3 * A + 0.05) * a);
        add(L, kBreath, std::min(t0 + beats(0.35), t1), base.breath);
        add(L, kBreath, t1, base.breath);

        bool cried = false;
        for (std::size_t pi = 0; pi < ph.size(); ++pi) {
            const std::size_t i = ph[pi];
            const LyricEvent& e = events[i];
            const double c = contour(x_of(e.start));
            const double E = emph[i];
            const double d = secs(e.len);
            const std::size_t w = words.word_of_event[i];
            const std::optional<assist::Mood>& mood = moods[w];
            const double Vw = mood ? mood->valence : 0.0, Ew = mood ? mood->energy : 0.0;

            if (!e.held)
                plan.velocities[i] = static_cast<float>(
                    std::clamp(e.vel * (1 + a * (0.25 * (c - 0.85) + 0.3 * (E - 0.45))), 0.12, 1.0));
            const double m = mood ? 0.1 * std::max(Vw, 0.0) : 0.0;
            add(L, kBright, e.start, base.bright + a * (m + 0.14 * (E - 0.5) + 0.1 * (c - 0.85)));
            // Long notes start with less vibrato and deepen towards their end, most of all on the
            // last event of a phrase. With depth 0.425, push 0.5, full amount and no mood, that
            // last event goes from about 0.28 to 0.72.
            if (d >= 0.45) {
                double k = pi + 1 == ph.size() ? 0.6 : 0.25;
                if (mood) k += 0.3 * std::max(std::fabs(Vw), Ew);
                add(L, kVib, e.start, base.vib_depth * (1 - 0.35 * a));
                add(L, kVib, e.start + e.len - 0.02, std::min(base.vib_depth * (1 + a * (k + 0.2 * P)), 0.95));
            } else {
                add(L, kVib, e.start, base.vib_depth * (1 - 0.2 * a));
            }
            // Held events continue a syllable, so they get no scoop or tuning start of their own
            // and draw no random number.
            if (e.held) continue;

            double s = base.scoop;
            // Very short notes have no time for a scoop, weak syllables get a smaller one, and
            // stressed words with a mood get a deeper one.
            if (d < 0.18)
                s = 0;
            else if (E < 0.35)
                s *= 1 - 0.6 * a;
            else if (E >= 0.6 && mood)
                s += 0.25 * a * std::min(std::max(Ew, 0.0) + std::fabs(Vw), 1.0);
            add(L, kScoop, e.start - 0.04, s);
            add(L, kScoop, e.start + 0.01, s);

            // Drawn whatever the amount is, so changing the amount scales the same drift instead
            // of picking a new one.
            const double u = rng.draw();
            const double sharp = std::max((I - 0.7) / 0.3, 0.0) * 7;
            const double flat = (1 - 0.5 * I) * std::max(-V, 0.0) * 12;
            const double cents = a * ((u - 0.5) * 6 + sharp * E - flat);
            // The lane spans 400 cents with 0.5 in tune: 12 cents flat is -12 / 400 + 0.5 = 0.47.
            const double v = std::clamp(cents / 400 + 0.5, 0.0, 1.0);
            add(L, kTune, e.start - 0.02, v);

            // A cry starts the note low and returns to pitch within 0.12 seconds or 40% of the
            // note. Word valence is negative here, so -0.8 at full amount starts 28 cents under.
            // Each phrase gets at most one.
            if (mood && d >= 0.3 && E >= 0.6 && a > 0 && V < -0.2 && Vw < -0.45 && !cried) {
                add(L, kTune, e.start + 0.005, (35 * a * Vw + cents) / 400 + 0.5);
                add(L, kTune, e.start + std::min(beats(0.12), 0.4 * e.len), v);
                cried = true;
                ++cries;
            }
            if (mood && E >= 0.6 && std::find(leaned.begin(), leaned.end(), texts[w]) == leaned.end())
                leaned.push_back(texts[w]);

            std::size_t run_end = pi;
            while (run_end + 1 < ph.size() && events[ph[run_end + 1]].held) ++run_end;
            const LyricEvent& tail = events[ph[run_end]];
            const double te = run_end == pi ? e.start + e.len : tail.start + tail.len;
            const bool ends = run_end + 1 == ph.size();
            const double ds = secs(te - e.start);
            if (a > 0 && ends && ds >= 0.35 && (V < -0.15 || (mood && Vw < -0.3))) {
                // At full amount, intensity 0.5 and valence -0.5 the fall is 20 + 55 + 40 = 115
                // cents, spread over the last 30% of the syllable.
                const double depth = a * (40 * (1 - I) + 110 * std::max(-V, 0.0) + 40);
                add(L, kTune, e.start + 0.7 * (te - e.start), v);
                add(L, kTune, te - 0.01, (cents - depth) / 400 + 0.5);
                ++falls;
            } else {
                add(L, kTune, te - 0.02, v);
            }
        }
        ++n_phrases;
    }

    for (ExpressionLane& lane : L) {
        // A stable sort keeps points on the same beat in the order they were added, so the merge
        // below lets the later one win.
        std::stable_sort(lane.points.begin(), lane.points.end(), [](const daw::AutoPoint& x, const daw::AutoPoint& y) {
            return std::strong_order(x.beat, y.beat) < 0;
        });
        std::vector<daw::AutoPoint> merged;
        for (const daw::AutoPoint& pt : lane.points) {
            if (!merged.empty() && std::fabs(pt.beat - merged.back().beat) <= 0.000001)
                merged.back() = pt;
            else
                merged.push_back(pt);
        }
        lane.points = std::move(merged);
    }

    if (a > 0) {
        std::string line = "expression: " + std::to_string(n_phrases) + " lines";
        if (!leaned.empty()) {
            line += ", leaned on ";
            for (std::size_t i = 0; i < leaned.size() && i < 6; ++i) line += (i ? ", " : "") + leaned[i];
        }
        if (falls > 0) line += ", " + std::to_string(falls) + " falls";
        if (cries > 0) line += ", " + std::to_string(cries) + " cries";
        if (swells > 0) line += ", " + std::to_string(swells) + " held swells";
        plan.report.push_back(std::move(line));
    }
    return plan;
}

}  // namespace tovu::arrange
