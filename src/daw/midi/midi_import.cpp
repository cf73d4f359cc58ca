/*
 * Turns parsed MIDI into editable tracks with times in beats. Each file track is read alone: its
 * notes are sorted into parts by channel, program and bank, while controllers, bend and pressure
 * pile up as curves per channel. Once the track has been read and its open notes closed, each part
 * with notes becomes one imported track, with the channel's curves cut into per-note pieces or
 * attached as lanes. Tempo changes and the curve budget span all tracks, and the song length and
 * tempo map are settled last.
 */
#include "daw/midi/midi_import.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <deque>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <tuple>
#include <unordered_map>

#include "daw/midi/smf_format.h"
#include "daw/midi/smf_reader.h"
#include "daw/patch/gm_bank.h"
#include "text/text_case.h"
#include "text/utf8.h"

namespace tovu::daw::midi {

using Points = std::vector<std::pair<double, float>>;

// Cuts the stretch from s to s + l out of a curve sorted by time and rescales its times to 0..1.
// With s = 4 and l = 2, points (3, 0.2) and (5, 0.8) become (0, 0.2) and (0.5, 0.8). A point at
// the end is left to whatever follows.
std::vector<ExprPoint> curve_slice(std::span<const std::pair<double, float>> points, double s, double l, float def) {
    constexpr double kEps = 0.000000001;
    // The floor keeps the division below from being by zero for an empty length.
    double e = s + std::max(l, 0.000001);
    std::vector<ExprPoint> out;
    // The last point at or before the start sets the opening value.
    auto after_start = std::upper_bound(points.begin(), points.end(), s + kEps,
                                        [](double b, const std::pair<double, float>& p) { return b < p.first; });
    float v0 = after_start == points.begin() ? def : std::prev(after_start)->second;
    out.push_back({0.0f, v0});
    for (auto it = after_start; it != points.end() && it->first < e - kEps; ++it) {
        if (it->first <= s + kEps) continue;
        out.push_back({static_cast<float>((it->first - s) / (e - s)), it->second});
    }
    std::stable_sort(out.begin(), out.end(), [](const ExprPoint& a, const ExprPoint& b) { return a.t < b.t; });
    out.erase(std::unique(out.begin(), out.end()), out.end());
    // A slice that stays within 0.0001 of the default says nothing, so it comes back empty;
    // callers read empty as "no curve".
    bool flat = std::all_of(out.begin(), out.end(),
                            [def](const ExprPoint& p) { return std::fabs(p.v - def) <= 0.0001f; });
    if (flat) out.clear();
    return out;
}

// Drops points that hardly differ from the last one kept. Comparing with the kept point, not the
// previous one, lets a slow drift through once it adds up: after 0.500, a 0.503 is dropped but a
// later 0.505 is kept.
Points thin_points(Points points) {
    std::stable_sort(points.begin(), points.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    Points kept;
    for (const auto& p : points) {
        if (kept.empty()) {
            kept.push_back(p);
            continue;
        }
        auto& last = kept.back();
        float dv = std::fabs(p.second - last.second);
        // Checked before the size of the change, so that the last of several values at one instant
        // wins however small the step.
        if (std::fabs(p.first - last.first) <= 0.000001) {
            last.second = p.second;
        } else if (dv < 0.004f) {
            // Within a sixteenth of a beat a step must reach 0.03 to count, which thins fast
            // sweeps harder than slow ones.
            continue;
        } else if (p.first - last.first < 0.0625 && dv < 0.03f) {
            continue;
        } else {
            kept.push_back(p);
        }
    }
    return kept;
}

namespace {

constexpr std::uint8_t kDrumChannel = 9;
constexpr double kNearBeat = 0.000001;

// A key that is down. The part is fixed at the note-on, so a program change during the note does
// not move it to another part.
struct Held {
    std::uint64_t tick;
    std::uint8_t vel;
    std::size_t part;
};

// A key released while the pedal is down. The tick is still the note's start; the end is not known
// until the pedal lifts.
struct Sustained {
    std::uint64_t tick;
    std::uint8_t key;
    std::uint8_t vel;
    std::size_t part;
};

struct KeyPoint {
    double beat;
    std::uint8_t key;
    float value;
};

// What one channel has received within the current file track. Every file track starts with fresh
// states, so nothing set in one track carries over to the next.
struct ChannelState {
    std::uint8_t channel = 0;
    std::vector<Sustained> sustained;
    std::unordered_map<std::uint8_t, std::deque<Held>> held;
    std::uint8_t volume = 100;
    std::uint8_t expression = 127;
    float bend_range = 2.0f;
    std::uint16_t bank = 0;
    // 127 with 127 means no parameter is selected, so data entry is ignored until controllers 101
    // and 100 choose one.
    std::uint8_t rpn_msb = 127;
    std::uint8_t rpn_lsb = 127;
    bool sustain = false;
    std::uint8_t program = 0;
    Points volume_curve, pan_curve, bend_curve, channel_pressure, timbre_curve;
    std::vector<KeyPoint> key_pressure;

    // Worked out once per channel when its parts are built, so that many
    // parts on one channel do not each walk its long curves again.
    struct Derived {
        Points volume, pan, bend;  // thinned
        bool bend_deviates = false;
        Points bend_semitones;
        std::array<Points, 128> pressure_by_key;
    };
    std::unique_ptr<Derived> derived;

    float gain() const {
        // Scaled so that the default volume of 100 with full expression gives 1.0; volume 127
        // gives about 1.27.
        double g = (expression / 127.0) * (volume / 127.0) / 0.78740156;
        return static_cast<float>(std::clamp(g, 0.0, 1.5));
    }
};

struct Part {
    std::vector<Note> notes;
    bool melodic = true;
    std::uint8_t program = 0;
    std::uint16_t bank = 0;
    std::uint8_t channel = 0;
};

// Bad UTF-8 is replaced first, so the decoding loop works on valid text. Control characters,
// including 127 to 159, are then removed and the ends trimmed, which can leave an empty name.
std::string clean_track_name(std::string_view raw) {
    std::string lossy = text::utf8_lossy(raw);
    std::string stripped;
    std::size_t i = 0;
    while (i < lossy.size()) {
        char32_t c = text::utf8_decode(lossy, i);
        if (c < 32 || (c >= 127 && c <= 159)) continue;
        text::utf8_append(stripped, c);
    }
    return std::string(text::utf8_trim(stripped));
}

// The value of the last point at or before `beat` in a curve sorted by beat.
float value_at(const Points& curve, double beat, float def) {
    // Among several points at the same beat this finds the last, so the latest value sent wins.
    auto it = std::upper_bound(curve.begin(), curve.end(), beat,
                               [](double b, const std::pair<double, float>& p) { return b < p.first; });
    return it == curve.begin() ? def : std::prev(it)->second;
}

// Bend curves run from 0 to 1 with 0.5 at rest. The tolerance is about 33 steps of the 14-bit
// wheel, so a wheel resting slightly off centre does not count as bent.
bool deviates(float v) { return std::fabs(v - 0.5f) > 0.002f; }

// Caps the curve points copied into notes and lanes, so a file of a few
// bytes cannot make many overlapping notes (or many parts on one channel)
// each copy a long curve.
struct CurveBudget {
    std::size_t left;
    std::vector<ExprPoint> take(std::vector<ExprPoint> pts) {
        // A curve that does not fit is dropped whole and costs nothing, so a shorter one may still
        // fit later.
        if (pts.size() > left) return {};
        left -= pts.size();
        return pts;
    }
    Points take_lane(const Points& pts) {
        if (pts.size() > left) return {};
        left -= pts.size();
        return pts;
    }
};

class MidiReader {
public:
    MidiReader(std::span<const std::uint8_t> bytes, const SmfFile& file)
        : bytes_(bytes), file_(file), budget_{std::max<std::size_t>(1u << 20, bytes.size() * 8)} {
        const SmfTiming& t = file.timing;
        if (t.timecode)
            divisor_ = std::max(t.frames_per_second * t.ticks_per_frame * 0.5, 1.0);
        else
            divisor_ = t.ticks_per_quarter <= 1 ? 1.0 : static_cast<double>(t.ticks_per_quarter);
    }

    // Good for one call, since the result is moved out.
    ImportResult run() {
        for (const auto& events : file_.tracks) read_track(events);
        finish();
        return std::move(result_);
    }

private:
    double beat() const { return static_cast<double>(tick_) / divisor_; }

    // Finds or creates the channel's state. The reference points into a vector, so it must not be
    // held across a call that may add another channel.
    ChannelState& state(std::uint8_t ch) {
        auto it = state_index_.find(ch);
        if (it != state_index_.end()) return states_[it->second];
        state_index_[ch] = states_.size();
        states_.emplace_back();
        states_.back().channel = ch;
        return states_.back();
    }

    std::size_t part_for(const ChannelState& cs) {
        bool drum = cs.channel == kDrumChannel;
        // Drum programs are left out of the key, so a program change on the drum channel does not
        // split the kit. On other channels, a change from program 0 to 5 starts a second part, and
        // going back to 0 rejoins the first.
        auto key = std::make_tuple(cs.channel, drum ? 0 : static_cast<int>(cs.program), cs.bank);
        auto it = part_index_.find(key);
        if (it != part_index_.end()) return it->second;
        Part p;
        p.melodic = !drum;
        p.program = cs.program;
        p.bank = cs.bank;
        p.channel = cs.channel;
        parts_.push_back(std::move(p));
        part_index_[key] = parts_.size() - 1;
        return parts_.size() - 1;
    }

    // Adds the finished note to the part chosen at its note-on. Lengths under 0.05 beats are
    // raised to that, so a note-off at the same tick still leaves an audible, editable note.
    void complete(std::uint64_t t0, std::uint8_t key, std::uint8_t vel, std::size_t part, std::uint64_t t) {
        Note n;
        n.start = static_cast<double>(t0) / divisor_;
        n.len = t < t0 ? 0.0 : static_cast<double>(t - t0) / divisor_;
        if (n.len < 0.05) n.len = 0.05;
        n.key = key;
        n.vel = static_cast<float>(vel / 127.0);
        n.pan = 0.0f;
        n.cutoff = 0.5f;
        n.reso = 0.5f;
        parts_[part].notes.push_back(std::move(n));
    }

    // Releases the key's oldest note; a note-off with nothing held is ignored. With the pedal down
    // the note moves to the sustained list instead of ending, except on the drum channel, where
    // the pedal has no effect on notes.
    void note_off(ChannelState& cs, std::uint8_t key) {
        auto it = cs.held.find(key);
        if (it == cs.held.end() || it->second.empty()) return;
        Held h = it->second.front();
        it->second.pop_front();
        if (cs.channel != kDrumChannel && cs.sustain)
            cs.sustained.push_back({h.tick, key, h.vel, h.part});
        else
            complete(h.tick, key, h.vel, h.part, tick_);
    }

    void controller(ChannelState& cs, std::uint8_t cc, std::uint8_t v) {
        double b = beat();
        switch (cc) {
            case 0: cs.bank = v; break;
            case 32:
                // The low bank byte counts only while the bank is 0: controllers 0 = 0 and 32 = 3
                // give bank 3, but 0 = 1 and 32 = 3 give bank 1.
                if (cs.bank == 0) cs.bank = v;
                break;
            case 6:
                // Data entry sets the bend range only while parameter 0, 0 is selected; other
                // parameters must not change it.
                if (cs.rpn_msb == 0 && cs.rpn_lsb == 0) cs.bend_range = std::clamp<float>(v, 1.0f, 24.0f);
                break;
            case 7:
                cs.volume = v;
                // Volume and expression share one curve, so a change in either records their
                // combined gain.
                cs.volume_curve.emplace_back(b, cs.gain());
                break;
            case 11:
                cs.expression = v;
                cs.volume_curve.emplace_back(b, cs.gain());
                break;
            case 10:
                // 64 is the centre and 127 gives 1. 0 would give slightly less than -1, hence the
                // clamp.
                cs.pan_curve.emplace_back(b, static_cast<float>(std::clamp((v - 64) / 63.0, -1.0, 1.0)));
                break;
            case 64:
                // Lifting the pedal ends the notes it was holding at this tick. Keys still down
                // are in the held list and go on sounding.
                if (v < 64 && cs.sustain) {
                    for (const Sustained& s : cs.sustained) complete(s.tick, s.key, s.vel, s.part, tick_);
                    cs.sustained.clear();
                }
                cs.sustain = v >= 64;
                break;
            case 74: cs.timbre_curve.emplace_back(b, static_cast<float>(v / 127.0)); break;
            case 100: cs.rpn_lsb = v; break;
            case 101: cs.rpn_msb = v; break;
            default: break;
        }
    }

    void channel_message(const SmfEvent& ev) {
        std::uint8_t kind = ev.status & 0xF0;
        ChannelState& cs = state(ev.status & 0x0F);
        switch (kind) {
            case 0x90:
                if (ev.d2 > 0) {
                    // Chosen now, from the program and bank in force as the note starts.
                    std::size_t part = part_for(cs);
                    cs.held[ev.d1].push_back({tick_, ev.d2, part});
                } else {
                    note_off(cs, ev.d1);
                }
                break;
            case 0x80: note_off(cs, ev.d1); break;
            case 0xA0: cs.key_pressure.push_back({beat(), ev.d1, static_cast<float>(ev.d2 / 127.0)}); break;
            case 0xB0: controller(cs, ev.d1, ev.d2); break;
            case 0xC0: cs.program = ev.d1; break;
            case 0xD0: cs.channel_pressure.emplace_back(beat(), static_cast<float>(ev.d1 / 127.0)); break;
            case 0xE0: {
                // The low seven bits come first. The centre, 8192, maps to 0.5 and 0 maps to 0.
                int value = ev.d1 | (ev.d2 << 7);
                double v = ((value - 8192) / 8192.0) * 0.5 + 0.5;
                cs.bend_curve.emplace_back(beat(), static_cast<float>(std::clamp(v, 0.0, 1.0)));
                break;
            }
            default: break;
        }
    }

    void meta(const SmfEvent& ev) {
        std::span<const std::uint8_t> data = bytes_.subspan(ev.data_offset, ev.data_size);
        if (ev.status == kMetaTrackName) {
            // The first name that is not empty after cleaning is kept.
            if (!track_name_.empty()) return;
            track_name_ = clean_track_name(
                std::string_view(reinterpret_cast<const char*>(data.data()), data.size()));
        } else if (ev.status == kMetaTempo && data.size() >= 3) {
            std::uint32_t us = (std::uint32_t{data[0]} << 16) | (std::uint32_t{data[1]} << 8) | data[2];
            // Zero would divide to an infinite tempo and is skipped; 500000 gives 120 BPM.
            if (us != 0) tempo_.emplace_back(beat(), 60000000.0 / us);
        }
    }

    // Resets everything that belongs to one track. The tempo list, the budget and the result are
    // left alone because they gather across the file.
    void read_track(const std::vector<SmfEvent>& events) {
        tick_ = 0;
        track_name_.clear();
        states_.clear();
        state_index_.clear();
        parts_.clear();
        part_index_.clear();
        for (const SmfEvent& ev : events) {
            tick_ += ev.delta;
            if (ev.kind == SmfEvent::Meta)
                meta(ev);
            else if (ev.kind == SmfEvent::Channel)
                channel_message(ev);
        }
        // Notes still sounding end with the track.
        for (ChannelState& cs : states_) {
            for (const Sustained& s : cs.sustained) complete(s.tick, s.key, s.vel, s.part, tick_);
            cs.sustained.clear();
            // Keys are visited by number because the map's own order is unspecified; this keeps
            // the order of notes that start together the same from run to run.
            for (int key = 0; key < 128; ++key) {
                auto it = cs.held.find(static_cast<std::uint8_t>(key));
                if (it == cs.held.end()) continue;
                for (const Held& h : it->second) complete(h.tick, static_cast<std::uint8_t>(key), h.vel, h.part, tick_);
            }
            cs.held.clear();
        }
        // Runs only now because the curves and note lengths are complete at the end of the track.
        build_tracks();
    }

    // Must not be called before the track is fully read: the answer is stored, so later points
    // would be missed, and bends are converted with the channel's final range.
    static const ChannelState::Derived& derived(ChannelState& cs) {
        if (cs.derived) return *cs.derived;
        auto d = std::make_unique<ChannelState::Derived>();
        d->volume = thin_points(cs.volume_curve);
        d->pan = thin_points(cs.pan_curve);
        d->bend = thin_points(cs.bend_curve);
        d->bend_deviates = std::any_of(cs.bend_curve.begin(), cs.bend_curve.end(),
                                       [](const auto& p) { return deviates(p.second); });
        if (d->bend_deviates) {
            d->bend_semitones.reserve(cs.bend_curve.size());
            // Per-note bends are in semitones: 0.75 with a range of 2 becomes 1. They come from
            // the full curve, while the lane uses the thinned one.
            for (const auto& p : cs.bend_curve)
                d->bend_semitones.emplace_back(p.first, static_cast<float>((p.second - 0.5) * 2.0 * cs.bend_range));
        }
        for (const KeyPoint& kp : cs.key_pressure) d->pressure_by_key[kp.key & 127].emplace_back(kp.beat, kp.value);
        cs.derived = std::move(d);
        return *cs.derived;
    }

    void per_note_curves(Part& part, ChannelState& cs) {
        // Points are added in reading order, so each key's list is already sorted as curve_slice
        // needs.
        const auto& by_key = derived(cs).pressure_by_key;
        for (Note& n : part.notes) {
            n.press = budget_.take(curve_slice(by_key[n.key & 127], n.start, n.len, 0.0f));
            // Channel pressure stands in when the key has no pressure of its own during the note.
            if (n.press.empty()) n.press = budget_.take(curve_slice(cs.channel_pressure, n.start, n.len, 0.0f));
            n.timbre = budget_.take(curve_slice(cs.timbre_curve, n.start, n.len, 0.5f));
        }
    }

    // Pitch bend becomes per-note curves when the part is one line whose
    // notes hold every bend; otherwise a track lane.
    void bend(Part& part, ChannelState& cs, ImportedTrack& t) {
        const ChannelState::Derived& d = derived(cs);
        if (part.melodic && d.bend_deviates) {
            // The notes must already be sorted by start. An overlap of up to 0.01 beats still
            // counts as one line, which allows for slightly late releases.
            bool mono = true;
            for (std::size_t i = 1; i < part.notes.size() && mono; ++i) {
                const Note& prev = part.notes[i - 1];
                if (part.notes[i].start < prev.start + prev.len - 0.01) mono = false;
            }
            bool inside = mono;
            for (std::size_t i = 0; i < cs.bend_curve.size() && inside; ++i) {
                const auto& p = cs.bend_curve[i];
                // A wheel at rest between notes does not matter; only a real bend has to fall
                // within a note. With notes at beats 0 to 1 and 2 to 3, a bend at 1.5 sends the
                // whole curve to the lane.
                if (!deviates(p.second)) continue;
                // In a monophonic line note ends grow with the starts, so
                // the last note starting by the point is the one to hold it.
                auto it = std::upper_bound(part.notes.begin(), part.notes.end(), p.first + kNearBeat,
                                           [](double b, const Note& n) { return b < n.start; });
                bool held = it != part.notes.begin() &&
                            p.first < std::prev(it)->start + std::prev(it)->len + kNearBeat;
                inside = held;
            }
            if (inside) {
                for (Note& n : part.notes)
                    n.bend = budget_.take(curve_slice(d.bend_semitones, n.start, n.len, 0.0f));
                return;
            }
        }
        if (std::any_of(d.bend.begin(), d.bend.end(), [](const auto& p) { return deviates(p.second); }))
            t.bend_points = budget_.take_lane(d.bend);
    }

    void build_tracks() {
        // Tells whether the track's name needs the instrument added to keep its parts apart, as in
        // "Lead (Drums)".
        std::size_t with_notes = std::count_if(parts_.begin(), parts_.end(),
                                               [](const Part& p) { return !p.notes.empty(); });
        auto gm = gm_program_names();
        for (Part& part : parts_) {
            if (part.notes.empty()) continue;
            std::string inst = part.melodic ? std::string(gm[part.program & 127]) : std::string("Drums");
            ImportedTrack t;
            if (track_name_.empty())
                t.name = inst;
            else if (with_notes >= 2)
                t.name = track_name_ + " (" + inst + ")";
            else
                t.name = track_name_;
            // Notes were added as they ended, so they are put in start order here, before the bend
            // check that relies on it.
            std::stable_sort(part.notes.begin(), part.notes.end(),
                             [](const Note& a, const Note& b) { return a.start < b.start; });
            ChannelState& cs = states_[state_index_.at(part.channel)];
            // The small margin lets a volume or pan change at the same beat as the first note set
            // the opening level.
            double first = part.notes.front().start + kNearBeat;
            t.level = value_at(cs.volume_curve, first, 1.0f);
            t.pan = value_at(cs.pan_curve, first, 0.0f);
            const ChannelState::Derived& d = derived(cs);
            // A curve thinned to one point gets no lane; the fixed level or pan stands alone.
            if (d.volume.size() >= 2) t.volume_points = budget_.take_lane(d.volume);
            if (d.pan.size() >= 2) t.pan_points = budget_.take_lane(d.pan);
            t.bend_range = cs.bend_range;
            if (part.melodic) per_note_curves(part, cs);
            bend(part, cs, t);
            // The notes are moved out last, because the steps above still write curves into them.
            t.notes = std::move(part.notes);
            t.melodic = part.melodic;
            t.program = part.program;
            t.bank = part.bank;
            t.channel = part.channel;
            t.named = !track_name_.empty();
            result_.tracks.push_back(std::move(t));
        }
    }

    void finish() {
        double len = 0.0;
        for (const ImportedTrack& t : result_.tracks)
            for (const Note& n : t.notes) len = std::max(len, n.start + n.len);
        result_.length_beats = len;
        // Tempo changes were gathered track by track, so they are sorted into one line; at the
        // same beat the later track comes last and wins below.
        std::stable_sort(tempo_.begin(), tempo_.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
        std::vector<TempoPoint>& map = result_.tempo_map;
        for (const auto& [b, bpm] : tempo_) {
            if (!map.empty() && std::fabs(b - map.back().beat) <= kNearBeat) {
                map.back().bpm = bpm;
            } else if (!map.empty() && std::fabs(bpm - map.back().bpm) < 0.01) {
                continue;
            } else {
                map.push_back({b, bpm});
            }
        }
        // The map has to begin at beat 0, so the first tempo is extended back: a lone 90 BPM at
        // beat 4 also gets a point at 0.
        if (!map.empty() && map.front().beat > 0.0) map.insert(map.begin(), TempoPoint{0.0, map.front().bpm});
        if (!map.empty()) result_.tempo_bpm = map.front().bpm;
    }

    std::span<const std::uint8_t> bytes_;
    const SmfFile& file_;
    double divisor_ = 1.0;
    CurveBudget budget_;
    std::uint64_t tick_ = 0;
    std::string track_name_;
    std::vector<ChannelState> states_;
    std::map<std::uint8_t, std::size_t> state_index_;
    std::vector<Part> parts_;
    std::map<std::tuple<std::uint8_t, int, std::uint16_t>, std::size_t> part_index_;
    Points tempo_;
    ImportResult result_;
};

}  // namespace

ImportOutcome read_midi_file(std::span<const std::uint8_t> bytes) {
    std::string error;
    std::optional<SmfFile> file = parse_smf(bytes, error);
    if (!file) return std::string("midi parse: ") + error;
    // The reader keeps views of the bytes and the parsed file, both of which outlive this call;
    // the result owns its own data.
    return MidiReader(bytes, *file).run();
}

}  // namespace tovu::daw::midi
