/*
 * Plays a tracker module tick by tick and turns what sounds into note groups, automation curves
 * and a tempo map, all placed in beats. Player first marks the channels that use pitch, volume or
 * filter effects; those get their own group per instrument, while the others share one. During
 * play, start_note only records state and end_note files the finished note, so every start needs a
 * later end. Curves are collected raw and scaled once the song is over. module_to_project then
 * rescales all positions so that the tempos fit the workstation's range.
 */
#include "tracker/tracker_playback.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <numbers>
#include <unordered_map>
#include <unordered_set>

namespace tovu::daw::tracker {

namespace {

using K = EffectKind;
using Points = std::vector<std::pair<double, float>>;

// State of one channel, carried from row to row. The note_ fields are fixed when a note starts,
// because end_note files it later, when the live values may have moved. instrument counts from 1
// with 0 for none, but note_instrument counts from 0. pitch is an offset in semitones from key,
// and volume runs from 0 to 64. The mem_ fields hold the last nonzero parameter, which an effect
// with a zero parameter repeats.
struct ChannelPlayState {
    bool sounding = false;
    double note_start = 0;
    std::uint32_t note_instrument = 0;
    float note_velocity = 0, note_pan = 0;
    std::uint8_t note_key = 0;
    std::uint32_t instrument = 0;
    std::int32_t key = 0;
    bool pending = false;
    std::uint32_t pending_tick = 0;
    std::int32_t pending_note = 0;
    bool cut_pending = false, cut_is_cut = false;
    std::uint32_t cut_tick = 0;
    bool porta_on = false;
    double porta_target = 0;
    double pitch = 0;
    double volume = 64;
    float pan = 0;
    float cutoff = 127, reso = 0;
    double vibrato_phase = 0, tremolo_phase = 0;
    bool arp_on = false;
    int arp_x = 0, arp_y = 0, arp_offset = 0;
    bool retrig_on = false;
    int retrig_interval = 0, retrig_code = 0;
    double last_pitch_point = 0, last_volume_point = -1;
    std::int16_t mem_porta = 0;
    std::uint8_t mem_vib_speed = 0, mem_vib_depth = 0, mem_arp_x = 0, mem_arp_y = 0, mem_trem_speed = 0,
                 mem_trem_depth = 0, mem_tone_speed = 0;
    std::int8_t mem_vol_slide = 0;
    std::int16_t mem_tempo_slide = 0;
    std::uint32_t loop_start = 0, loop_count = 0;
};

struct RawCurves {
    Points pitch, volume;
};

// Relies on the order of the enum: every kind from Portamento to Tremolo counts. A kind added
// between them becomes expressive, and one moved out stops being so.
bool expressive_kind(K k) {
    const auto v = static_cast<int>(k);
    return v >= static_cast<int>(K::Portamento) && v <= static_cast<int>(K::Tremolo);
}

// Each point is compared with the last one kept, not with its neighbour, so a slow drift is still
// recorded once it adds up to a step. A flat curve keeps a point about every gap beats.
Points thin(const Points& in, float step, double gap) {
    Points out;
    for (const auto& p : in) {
        if (out.empty() || std::abs(p.second - out.back().second) >= step || p.first >= out.back().first + gap)
            out.push_back(p);
    }
    return out;
}

// Caps a curve at 30000 points by even skipping. 70000 points give k = 70000 / 30000 + 1 = 3,
// which leaves 23334. The first point is always kept, the last one only if it falls on the stride.
void every_nth_point(Points& pts) {
    if (pts.size() <= 30000) return;
    const std::size_t k = pts.size() / 30000 + 1;
    Points out;
    for (std::size_t i = 0; i < pts.size(); i += k) out.push_back(pts[i]);
    pts = std::move(out);
}

// Holds the state of a single playthrough. run moves the groups out at its end, so a player serves
// for one run, and the module must outlive it because only a reference is kept.
class Player {
public:
    explicit Player(const TrackerModule& m)
        : m_(m), ch_(m.channels), expressive_(m.channels, false), last_group_(m.channels) {}

    PlayedModule run();

private:
    const TrackerModule& m_;
    std::vector<ChannelPlayState> ch_;
    std::vector<bool> expressive_;
    // groups_ and raw_ grow together and share their indices. Indices are kept instead of
    // references, since adding a group may move the others in memory.
    std::vector<NoteGroup> groups_;
    std::vector<RawCurves> raw_;
    std::map<std::pair<std::uint32_t, std::uint32_t>, std::size_t> index_;
    // The group each channel asked for last: a channel asks for the same
    // one on every tick of a note, and the map is searched only when it
    // asks for another.
    struct LastGroup {
        std::uint32_t instrument = 0, chan_key = 0;
        std::size_t at = 0;
        bool known = false;
    };
    std::vector<LastGroup> last_group_;
    bool linear_ = false;

    // A chan_key of 0 means the group an instrument shares among plain channels; channel + 1 means
    // the channel's own. The remembered index stays right because groups are only added during
    // play.
    std::size_t group(std::uint32_t instrument, std::uint32_t chan_key, std::uint32_t channel) {
        const LastGroup& last = last_group_[channel];
        if (last.known && last.instrument == instrument && last.chan_key == chan_key) [[likely]]
            return last.at;
        return group_searched(instrument, chan_key, channel);
    }

    // The group of the map, made when new, and kept as the channel's last.
    [[gnu::noinline]] std::size_t group_searched(std::uint32_t instrument, std::uint32_t chan_key,
                                                 std::uint32_t channel) {
        LastGroup& last = last_group_[channel];
        auto [it, fresh] = index_.try_emplace({instrument, chan_key}, groups_.size());
        if (fresh) {
            NoteGroup g;
            g.has_channel = expressive_[channel];
            g.channel = channel;
            g.instrument = instrument;
            groups_.push_back(std::move(g));
            raw_.emplace_back();
        }
        last = {instrument, chan_key, it->second, true};
        return it->second;
    }

    void start_note(std::uint32_t c, double beat, std::uint8_t key);
    void end_note(std::uint32_t c, double beat, bool cut);
    // Semitones gained by shortening the note's period by u, with a period of 428 at key 60. The
    // result depends on the current pitch: u = 24 raises key 60 by 12 * log2(428 / 404), about
    // 1.0, but key 72 by 12 * log2(214 / 190), about 2.06. A negative u lowers the pitch. The
    // floor of 20 keeps the logarithm's argument finite and positive.
    double period_step(const ChannelPlayState& s, double u) const {
        const double P = 428.0 * std::pow(2.0, -(s.key + s.pitch - 60.0) / 12.0);
        return 12.0 * std::log2(P / std::max(P - u, 20.0));
    }
    // With linear slides 16 units are one semitone at any pitch.
    double pitch_step(const ChannelPlayState& s, double y) const { return linear_ ? y / 16.0 : period_step(s, y); }
    void apply_effect(ChannelPlayState& s, const ModuleEffect& e, std::uint32_t t);
    void tone_porta(ChannelPlayState& s, std::uint8_t speed);
    // A zero parameter repeats the last slide, up or down. The callers run this on each tick but
    // the first, so a slide of -2 at speed 6 takes 10 off the volume in one row.
    static void volume_slide(ChannelPlayState& s, std::int8_t x) {
        if (x != 0) s.mem_vol_slide = x;
        s.volume = std::clamp(s.volume + s.mem_vol_slide, 0.0, 64.0);
    }
};

// Opens a note without filing it. The caller must have ended the previous note and set volume, pan
// and pitch already, since they are read here.
void Player::start_note(std::uint32_t c, double beat, std::uint8_t key) {
    ChannelPlayState& s = ch_[c];
    const std::uint32_t inst = s.instrument > 0 ? s.instrument - 1 : 0;
    if (!expressive_[c]) {
        // A plain channel has no volume curve, so its volume goes into the velocity: 32 of 64
        // gives 0.5. An expressive channel uses full velocity and leaves the level to the curve;
        // using both would apply the volume twice.
        s.note_velocity = std::clamp(static_cast<float>(s.volume / 64.0), 0.03f, 1.0f);
    } else {
        s.note_velocity = 1.0f;
        const std::size_t g = group(inst, c + 1, c);
        RawCurves& r = raw_[g];
        // Repeats the old value just before the new one, so that the curve jumps at the note's
        // start. Without it, a curve drawn between points would glide towards the new note during
        // the old one.
        if (!r.pitch.empty()) r.pitch.push_back({beat - 0.0004, r.pitch.back().second});
        r.pitch.push_back({beat, static_cast<float>(s.pitch)});
        if (!r.volume.empty()) r.volume.push_back({beat - 0.0004, r.volume.back().second});
        r.volume.push_back({beat, static_cast<float>(s.volume)});
        groups_[g].cutoff_points.push_back({beat, s.cutoff});
        groups_[g].reso_points.push_back({beat, s.reso});
        s.last_pitch_point = s.pitch;
        s.last_volume_point = s.volume;
    }
    s.note_pan = s.pan;
    s.sounding = true;
    s.note_start = beat;
    s.note_instrument = inst;
    s.note_key = key;
}

// Files the open note and does nothing when none is open, so callers need not check. The group is
// looked up by the instrument the note started with, because the channel may have changed
// instrument since.
void Player::end_note(std::uint32_t c, double beat, bool cut) {
    ChannelPlayState& s = ch_[c];
    if (!s.sounding) return;
    const std::size_t g = group(s.note_instrument, expressive_[c] ? c + 1 : 0, c);
    Note n;
    n.start = s.note_start;
    n.len = std::max(beat - s.note_start, 0.03);
    n.key = s.note_key;
    n.vel = s.note_velocity;
    n.pan = s.note_pan;
    n.cutoff = 0.5f;
    // How the note ended is carried in this field: 0 for a cut, 0.5 for a release.
    n.reso = cut ? 0.0f : 0.5f;
    groups_[g].notes.push_back(std::move(n));
    s.sounding = false;
}

// Moves the pitch towards the target and stops exactly on it. From key 60 to note 64 the target is
// 4; with linear slides a speed of 8 gives 0.5 semitones a tick, so at 6 ticks a row the first row
// covers 2.5.
void Player::tone_porta(ChannelPlayState& s, std::uint8_t speed) {
    if (!s.porta_on) return;
    const double step = linear_ ? speed / 16.0 : std::abs(period_step(s, speed));
    if (s.pitch < s.porta_target) s.pitch = std::min(s.pitch + step, s.porta_target);
    else if (s.pitch > s.porta_target) s.pitch = std::max(s.pitch - step, s.porta_target);
}

// Runs for the effect column and again for the volume column, with both sharing one set of
// memories. It is called only while the channel sounds, so effects on a silent channel neither act
// nor update their memory.
void Player::apply_effect(ChannelPlayState& s, const ModuleEffect& e, std::uint32_t t) {
    // Ordinary slides act on every tick but the first, and fine ones on the first alone. At speed
    // 1 a row has just one tick, so ordinary slides do not move.
    const bool slide = t != 0;
    switch (e.kind) {
        case K::Portamento:
            if (!slide) break;
            if (e.y != 0) s.mem_porta = e.y;
            s.pitch += pitch_step(s, s.mem_porta);
            break;
        case K::FinePortamento:
            if (!slide) s.pitch += pitch_step(s, e.y);
            break;
        case K::ExtraFinePortamento:
            if (!slide) s.pitch += pitch_step(s, e.y) / 4.0;
            break;
        case K::TonePortamento:
            if (!slide) break;
            if (e.x != 0) s.mem_tone_speed = e.x;
            tone_porta(s, s.mem_tone_speed);
            break;
        case K::TonePortaVolumeSlide:
            if (!slide) break;
            // The parameter here belongs to the volume slide, so the glide takes its speed from
            // the last tone portamento.
            tone_porta(s, s.mem_tone_speed);
            volume_slide(s, e.sx());
            break;
        case K::Vibrato:
        case K::FineVibrato:
            if (!slide) break;
            if (e.x != 0) s.mem_vib_speed = e.x;
            if (e.y != 0) s.mem_vib_depth = static_cast<std::uint8_t>(e.y);
            s.vibrato_phase += s.mem_vib_speed / 64.0;
            break;
        case K::VibratoVolumeSlide:
            if (!slide) break;
            s.vibrato_phase += s.mem_vib_speed / 64.0;
            volume_slide(s, e.sx());
            break;
        case K::VolumeSlide:
            if (slide) volume_slide(s, e.sx());
            break;
        case K::FineVolumeSlide:
            if (!slide) s.volume = std::clamp(s.volume + e.sx(), 0.0, 64.0);
            break;
        case K::Tremolo:
            if (!slide) break;
            if (e.x != 0) s.mem_trem_speed = e.x;
            if (e.y != 0) s.mem_trem_depth = static_cast<std::uint8_t>(e.y);
            s.tremolo_phase += s.mem_trem_speed / 64.0;
            break;
        default: break;
    }
}

PlayedModule Player::run() {
    linear_ = m_.linear_slides;
    const std::uint32_t C = m_.channels;
    // This has to be finished before play, because group records the flag when it makes a group
    // and start_note chooses between velocity and curve by it. A single such effect anywhere in
    // the ordered patterns marks the channel for the whole song.
    for (std::uint32_t o : m_.orders) {
        if (o >= m_.patterns.size()) continue;
        for (const ModuleRow& row : m_.patterns[o])
            for (std::uint32_t c = 0; c < C && c < row.size(); ++c) {
                const ModuleCell& cell = row[c];
                if (expressive_kind(cell.effect.kind) || cell.effect.kind == K::Macro ||
                    expressive_kind(cell.volume_effect.kind))
                    expressive_[c] = true;
            }
    }
    PlayedModule out;
    std::uint32_t S = std::max<std::uint32_t>(m_.initial_speed, 1);
    std::uint32_t B = std::max<std::uint32_t>(m_.initial_tempo, 32);
    // The tracker's own speed; the beat is fitted to the tempo range once
    // the whole song has played (fit_beat_to_tempo_range).
    auto bpm = [&] { return 6.0 * B / S; };
    // The map starts with a point at beat 0, so back() below always has an entry. Tempo 125 at
    // speed 6 gives 6 * 125 / 6 = 125 bpm, and at speed 3 it gives 250.
    out.tempo_map.push_back({0.0, bpm()});

    // Positions as order (below 2^16), row (below 2^11) and pass.
    auto position = [](std::size_t order, std::size_t row, std::uint64_t pass) {
        return (pass << 27) | (static_cast<std::uint64_t>(order) << 11) | row;
    };
    std::unordered_set<std::uint64_t> visited;
    // Positions played while no pattern loop was counting: coming back to
    // one of them can only repeat the song from there for ever.
    std::unordered_set<std::uint64_t> visited_free;
    std::size_t order = 0, row = 0;
    std::uint32_t pass = 0, steps = 0;
    std::uint64_t work = 0;
    double beat = 0.0;
    while (order < m_.orders.size() && steps < kMaxPlaySteps) {
        const std::uint32_t pi = m_.orders[order];
        // Handles the normal end of a pattern as well as an order that names no pattern. Such
        // moves count as steps too.
        if (pi >= m_.patterns.size() || row >= m_.patterns[pi].size()) {
            ++order;
            row = 0;
            ++steps;
            continue;
        }
        // Each pattern loop jump raises pass, so its rows count as new here and may play again.
        if (!visited.insert(position(order, row, pass)).second) break;
        const bool counting = std::any_of(ch_.begin(), ch_.end(), [](const auto& s) { return s.loop_count != 0; });
        // Filed under pass 0 whatever the current pass is, so a song that jumps back after a
        // finished pattern loop is still recognised as repeating and ends here.
        if (!counting && !visited_free.insert(position(order, row, 0)).second) break;
        const ModuleRow& cells = m_.patterns[pi][row];

        std::optional<std::uint32_t> jump_order, break_row;
        // Read from the whole row before anything plays, so a speed or tempo in the last channel
        // also holds for the first. The later cell wins, a speed of 0 is ignored, and so are
        // tempos up to 31.
        for (const ModuleCell& cell : cells) {
            const ModuleEffect& e = cell.effect;
            if (e.kind == K::SetSpeed && e.x != 0) S = e.x;
            else if (e.kind == K::SetTempo && e.x > 31) B = e.x;
            else if (e.kind == K::PositionJump) jump_order = e.x;
            else if (e.kind == K::PatternBreak) break_row = e.x;
        }
        std::optional<std::uint32_t> loop_row;
        std::uint32_t delay = 0;
        std::int32_t tempo_slide = 0;
        for (std::uint32_t c = 0; c < C && c < cells.size(); ++c) {
            const ModuleEffect& e = cells[c].effect;
            ChannelPlayState& s = ch_[c];
            if (e.kind == K::PatternLoop) {
                // A parameter of 0 marks the start row. With 2 at the end row, the first visit
                // sets the count and jumps, the second lowers it to 1 and jumps, and the third
                // reaches 0 and goes on, so the section plays three times.
                if (e.x == 0) {
                    s.loop_start = static_cast<std::uint32_t>(row);
                } else if (s.loop_count == 0) {
                    s.loop_count = e.x;
                    loop_row = s.loop_start;
                } else if (--s.loop_count != 0) {
                    loop_row = s.loop_start;
                }
            } else if (e.kind == K::PatternDelay) {
                // Delays in several channels do not add up; the longest holds. Tempo slides of the
                // channels, in contrast, are summed.
                delay = std::max<std::uint32_t>(delay, e.x);
            } else if (e.kind == K::TempoSlide) {
                if (e.y != 0) s.mem_tempo_slide = e.y;
                tempo_slide += s.mem_tempo_slide;
            }
        }
        if (std::abs(bpm() - out.tempo_map.back().bpm) > 0.05) out.tempo_map.push_back({beat, bpm()});
        const std::uint32_t T = S;
        // Work is counted in ticks times channels, since the step limit alone would let rows with
        // very high speeds and many channels run for too long.
        work += std::uint64_t{T} * C;
        if (work > kMaxPlayWork) break;

        // Row start.
        for (std::uint32_t c = 0; c < C && c < cells.size(); ++c) {
            const ModuleCell& cell = cells[c];
            ChannelPlayState& s = ch_[c];
            const ModuleEffect& e = cell.effect;
            if (cell.instrument != 0) s.instrument = cell.instrument;
            if (cell.pan) s.pan = *cell.pan;
            else if (e.kind == K::SetPan) s.pan = e.z;
            // These flags hold for one row only. Left set, a cut or retrigger would strike again
            // in the next row.
            s.pending = false;
            s.cut_pending = false;
            s.retrig_on = false;
            s.arp_on = e.kind == K::Arpeggio;
            if (s.arp_on) {
                if (e.x != 0 || e.y != 0) {
                    s.mem_arp_x = e.x;
                    s.mem_arp_y = static_cast<std::uint8_t>(e.y);
                }
                s.arp_x = s.mem_arp_x;
                s.arp_y = s.mem_arp_y;
            }
            const bool porta = e.kind == K::TonePortamento || e.kind == K::TonePortaVolumeSlide ||
                               cell.volume_effect.kind == K::TonePortamento;
            if (cell.note == kNoteOff) {
                end_note(c, beat, false);
            } else if (cell.note == kNoteCut) {
                end_note(c, beat, true);
            } else if (cell.note >= 0) {
                // A note beside a tone portamento only sets the target while something sounds. On
                // a silent channel there is nothing to glide from, so it starts as an ordinary
                // note.
                if (porta && s.sounding) {
                    s.porta_on = true;
                    s.porta_target = cell.note - s.key;
                } else {
                    const std::uint32_t tick = e.kind == K::NoteDelay ? e.x : 0;
                    // A delay that reaches past the row's last tick drops the note: at speed 6 a
                    // delay of 6 never plays, while 5 does.
                    if (tick < T) {
                        s.pending = true;
                        s.pending_tick = tick;
                        s.pending_note = cell.note;
                    }
                }
            }
            if (cell.volume >= 0) s.volume = cell.volume;
            if (e.kind == K::NoteCut || e.kind == K::KeyOff) {
                s.cut_pending = true;
                s.cut_is_cut = e.kind == K::NoteCut;
                s.cut_tick = e.x;
            } else if (e.kind == K::Retrigger) {
                s.retrig_on = true;
                s.retrig_interval = e.x;
                s.retrig_code = e.y;
            }
            if (e.kind == K::Macro) {
                // Values below 0x80 set the cutoff directly. 0x80 to 0x8F set the resonance in
                // steps of 8, so 0x8F gives 15 * 8 = 120, and higher values change nothing.
                if (e.x < 0x80) s.cutoff = e.x;
                else if (e.x <= 0x8F) s.reso = (e.x - 0x80) * 8.0f;
                if (expressive_[c] && s.sounding) {
                    const std::size_t g = group(s.note_instrument, c + 1, c);
                    groups_[g].cutoff_points.push_back({beat, s.cutoff});
                    groups_[g].reso_points.push_back({beat, s.reso});
                }
            }
            // The arpeggio stopped while its note was on a shifted key, so the base key has to be
            // struck again. Otherwise the shifted one would go on sounding.
            if (!s.arp_on && s.arp_offset != 0 && s.sounding) {
                end_note(c, beat, true);
                if (s.instrument) start_note(c, beat, static_cast<std::uint8_t>(std::clamp(s.key, 0, 127)));
                s.arp_offset = 0;
            }
        }
        // Ticks.
        for (std::uint32_t t = 0; t < T; ++t) {
            // The ticks share the quarter beat of one row: at speed 6, tick 3 lies 0.125 beats
            // after the row's start.
            const double tb = beat + t * 0.25 / T;
            if (t != 0 && tempo_slide != 0) {
                B = static_cast<std::uint32_t>(std::clamp<std::int32_t>(static_cast<std::int32_t>(B) + tempo_slide, 32, 255));
                if (std::abs(bpm() - out.tempo_map.back().bpm) > 0.05) out.tempo_map.push_back({tb, bpm()});
            }
            for (std::uint32_t c = 0; c < C && c < cells.size(); ++c) {
                const ModuleCell& cell = cells[c];
                ChannelPlayState& s = ch_[c];
                if (s.pending && s.pending_tick == t) {
                    s.pending = false;
                    // The old note ends even when no usable sample is found for the new one, which
                    // leaves the channel silent.
                    end_note(c, tb, true);
                    const std::uint32_t i = s.instrument;
                    const int k = std::clamp<int>(s.pending_note, 0, 127);
                    const ModuleSample* smp = nullptr;
                    const ModuleInstrument* in = nullptr;
                    if (i >= 1 && i <= m_.instruments.size()) {
                        in = &m_.instruments[i - 1];
                        // The key picks the sample through the instrument's map. A key outside the
                        // map, an index without a sample and a sample without data all count as no
                        // sound.
                        if (static_cast<std::size_t>(k) < in->sample_map.size()) {
                            const std::uint8_t si = in->sample_map[static_cast<std::size_t>(k)];
                            if (si < in->samples.size() && !in->samples[si].pcm.empty()) smp = &in->samples[si];
                        }
                    }
                    if (smp) {
                        // A volume written in the cell was taken over at the row's start and wins
                        // over the sample's own.
                        if (cell.volume < 0) s.volume = smp->volume;
                        s.key = s.pending_note;
                        // Slides and phases start over with each new note. This must precede
                        // start_note, which writes the current pitch into the curve.
                        s.pitch = 0;
                        s.porta_on = false;
                        s.vibrato_phase = s.tremolo_phase = 0;
                        s.arp_offset = 0;
                        // The most specific pan wins: the cell, its pan effect, the instrument,
                        // the sample, and last the channel's default.
                        float pan;
                        if (cell.pan) pan = *cell.pan;
                        else if (cell.effect.kind == K::SetPan) pan = cell.effect.z;
                        else if (in->default_pan) pan = *in->default_pan;
                        else if (smp->pan) pan = *smp->pan * 0.7f;
                        else pan = c < m_.channel_pan.size() ? m_.channel_pan[c] : 0.0f;
                        s.pan = std::clamp(pan, -1.0f, 1.0f);
                        // An instrument without a filter setting leaves the channel's cutoff and
                        // resonance as earlier notes or macros set them.
                        if (in->filter_cutoff_on) {
                            s.cutoff = in->filter_cutoff;
                            s.reso = in->filter_resonance_on ? in->filter_resonance : 0;
                        }
                        start_note(c, tb, static_cast<std::uint8_t>(k));
                    }
                }
                if (!s.sounding) continue;
                // Most cells carry no effect, which apply_effect would only
                // look at.
                if (cell.effect.kind != K::None) apply_effect(s, cell.effect, t);
                if (cell.volume_effect.kind != K::None) apply_effect(s, cell.volume_effect, t);
                // At speed 6 an interval of 2 strikes again on ticks 2 and 4. The code changes the
                // volume first, so that the new note starts with it; codes 0 and 8 leave it alone.
                if (s.retrig_on && t != 0 && s.retrig_interval != 0 && t % s.retrig_interval == 0) {
                    double v = s.volume;
                    switch (s.retrig_code) {
                        case 1: v -= 1; break;
                        case 2: v -= 2; break;
                        case 3: v -= 4; break;
                        case 4: v -= 8; break;
                        case 5: v -= 16; break;
                        case 6: v = v * 2 / 3; break;
                        case 7: v *= 0.5; break;
                        case 9: v += 1; break;
                        case 10: v += 2; break;
                        case 11: v += 4; break;
                        case 12: v += 8; break;
                        case 13: v += 16; break;
                        case 14: v *= 1.5; break;
                        case 15: v *= 2; break;
                        default: break;
                    }
                    s.volume = std::clamp(v, 0.0, 64.0);
                    end_note(c, tb, true);
                    if (s.instrument) start_note(c, tb, static_cast<std::uint8_t>(std::clamp(s.key, 0, 127)));
                }
                // The offsets cycle by tick: speed 6 with 4 and 7 gives 0, 4, 7, 0, 4, 7. Each
                // change files a note and starts another, and equal neighbouring offsets let the
                // note ring on.
                if (s.arp_on) {
                    const int offs[3] = {0, s.arp_x, s.arp_y};
                    const int off = offs[t % 3];
                    if (off != s.arp_offset) {
                        s.arp_offset = off;
                        end_note(c, tb, true);
                        if (s.instrument)
                            start_note(c, tb, static_cast<std::uint8_t>(std::clamp(s.key + off, 0, 127)));
                    }
                }
                // Checked after the note start, so a cut on the same tick still ends the new note.
                // Skipping the rest keeps curve points from being written for a note that is over.
                if (s.cut_pending && s.cut_tick == t) {
                    s.cut_pending = false;
                    end_note(c, tb, s.cut_is_cut);
                    continue;
                }
                if (!expressive_[c] || !s.sounding) continue;
                const std::size_t g = group(s.note_instrument, c + 1, c);
                RawCurves& r = raw_[g];
                const ModuleEffect& e = cell.effect;
                // Vibrato is added to the point only, never to s.pitch, so the pitch returns by
                // itself when the effect stops. Speed 8 advances the phase by 1/8 a tick, and
                // depth 8 swings half a semitone each way, or an eighth with the fine kind.
                double vib = 0;
                if (e.kind == K::Vibrato || e.kind == K::VibratoVolumeSlide || cell.volume_effect.kind == K::Vibrato)
                    vib = std::sin(2 * std::numbers::pi * s.vibrato_phase) * s.mem_vib_depth / 16.0;
                else if (e.kind == K::FineVibrato)
                    vib = std::sin(2 * std::numbers::pi * s.vibrato_phase) * s.mem_vib_depth / 64.0;
                double trem = 0;
                // A depth of 4 swings the volume by 12 of its 64 units each way, before the clamp
                // below.
                if (e.kind == K::Tremolo || cell.volume_effect.kind == K::Tremolo)
                    trem = std::sin(2 * std::numbers::pi * s.tremolo_phase) * s.mem_trem_depth * 3.0;
                const double pv = s.pitch + vib;
                // The first tick always writes a point, which pins the curve at every row. Later
                // ticks write only when the value has moved enough to matter.
                if (t == 0 || std::abs(pv - s.last_pitch_point) > 0.004) {
                    r.pitch.push_back({tb, static_cast<float>(pv)});
                    s.last_pitch_point = pv;
                }
                const double vv = std::clamp(s.volume + trem, 0.0, 64.0);
                if (t == 0 || std::abs(vv - s.last_volume_point) > 0.4) {
                    r.volume.push_back({tb, static_cast<float>(vv)});
                    s.last_volume_point = vv;
                }
            }
        }
        // A row is a quarter beat, and a delay adds whole rows of time: a delay of 2 makes it 0.75
        // beats. The ticks are not repeated, so notes just ring on.
        beat += 0.25 * (1 + delay);
        ++steps;
        // A pattern loop goes before any jump or break in the same row. A jump and a break
        // together lead to the break's row in the jump's order.
        if (loop_row) {
            ++pass;
            row = *loop_row;
        } else if (jump_order) {
            order = *jump_order;
            row = break_row.value_or(0);
        } else if (break_row) {
            ++order;
            row = *break_row;
        } else {
            ++row;
        }
    }
    out.length_beats = beat;
    // Notes still sounding are filed only here; without this the last note of each channel would
    // be lost.
    for (std::uint32_t c = 0; c < C; ++c) end_note(c, beat, false);

    for (std::size_t gi = 0; gi < groups_.size(); ++gi) {
        NoteGroup& g = groups_[gi];
        const RawCurves& r = raw_[gi];
        // Notes are filed when they end. In a shared group a long note can therefore stand behind
        // shorter ones that began later.
        const auto earlier = [](const Note& a, const Note& b) {
            if (a.start != b.start) return a.start < b.start;
            return a.key < b.key;
        };
        // A channel's own group is filed in order already; the sort would
        // move every note (its texts and lists) only to leave it as it is.
        if (!std::is_sorted(g.notes.begin(), g.notes.end(), earlier))
            std::stable_sort(g.notes.begin(), g.notes.end(), earlier);
        float peak = 0;
        for (const auto& p : r.pitch) peak = std::max(peak, std::abs(p.second));
        // The range is the largest pitch offset rounded up to whole semitones, from 1 to 24. A
        // peak of 2.4 gives 3, and an offset of -1.5 then becomes -1.5 / 6 + 0.5 = 0.25, with 0.5
        // as no bend.
        g.bend_range = r.pitch.empty() ? 1.0f : std::clamp(std::ceil(peak), 1.0f, 24.0f);
        Points bend;
        for (const auto& p : r.pitch) bend.push_back({p.first, std::clamp(p.second / (2 * g.bend_range) + 0.5f, 0.0f, 1.0f)});
        g.bend_points = thin(bend, 0.0006f, 2.0);
        // A curve that stays at the centre says nothing, so it is removed. The cutoff and
        // resonance curves below go the same way when they stay fully open or at zero.
        if (std::all_of(g.bend_points.begin(), g.bend_points.end(),
                        [](const auto& p) { return std::abs(p.second - 0.5f) <= 0.002f; }))
            g.bend_points.clear();
        Points vol;
        // Full volume 64 maps to 0.9 and 32 to 0.45.
        for (const auto& p : r.volume) vol.push_back({p.first, p.second * 0.9f / 64.0f});
        g.volume_points = thin(vol, 0.004f, 2.0);
        for (auto& p : g.cutoff_points) p.second = it_cutoff_to_unit(p.second);
        g.cutoff_points = thin(g.cutoff_points, 0.002f, 4.0);
        if (std::all_of(g.cutoff_points.begin(), g.cutoff_points.end(), [](const auto& p) { return p.second > 0.995f; }))
            g.cutoff_points.clear();
        for (auto& p : g.reso_points) p.second = std::clamp(p.second / 127.0f, 0.0f, 1.0f);
        g.reso_points = thin(g.reso_points, 0.002f, 4.0);
        if (std::all_of(g.reso_points.begin(), g.reso_points.end(), [](const auto& p) { return p.second < 0.002f; }))
            g.reso_points.clear();
        every_nth_point(g.bend_points);
        every_nth_point(g.volume_points);
    }
    out.groups = std::move(groups_);
    return out;
}

}  // namespace

// Maps a cutoff of 0 to 127 onto 0 to 1 on a logarithmic scale where f = 40 is 0 and f = 20000 is
// 1. A cutoff of 0 gives f of about 131 and so about 0.19. 127 means an open filter and gets 1
// outright, well above the 0.78 or so of 126.
float it_cutoff_to_unit(float c) {
    if (c >= 127.0f) return 1.0f;
    const double f = 110.0 * std::pow(2.0, c / 24.0 + 0.25);
    return static_cast<float>(std::clamp(std::log(f / 40.0) / std::log(500.0), 0.0, 1.0));
}

namespace {

// Every beat position divided by `k`, and each tempo segment's beats then
// scaled by its clamped tempo over its own, so that a segment outside the
// tempo range lasts as many seconds as it did.
void warp_beats(PlayedModule& out, double k) {
    // The three lists are filled before anything is changed, and warp reads only them. Tempo
    // points must be in rising beat order for the search to work.
    const std::size_t n = out.tempo_map.size();
    std::vector<double> from(n), scale(n), at(n);  // segment start (scaled), stretch, warped start
    double warped = 0.0;
    for (std::size_t i = 0; i < n; ++i) {
        const double b = out.tempo_map[i].bpm / k;
        from[i] = out.tempo_map[i].beat / k;
        // If a scaled tempo is twice the maximum, the stretch is 0.5: half the beats at half the
        // tempo take the same seconds.
        scale[i] = b > 0.0 ? std::clamp(b, kModuleMinBpm, kModuleMaxBpm) / b : 1.0;
        if (i > 0) warped += (from[i] - from[i - 1]) * scale[i - 1];
        at[i] = warped;
    }
    auto warp = [&](double beat) {
        const double x = beat / k;
        // Finds the last segment that starts at or before x. A position before the first segment
        // is only divided by k.
        const std::size_t i = static_cast<std::size_t>(std::upper_bound(from.begin(), from.end(), x) - from.begin());
        if (i == 0) return x;
        return at[i - 1] + (x - from[i - 1]) * scale[i - 1];
    };
    for (NoteGroup& g : out.groups) {
        for (Note& note : g.notes) {
            // Both ends are warped separately, so a note that crosses a tempo change gets the
            // right length on each side of it.
            const double a = warp(note.start), b = warp(note.start + note.len);
            note.start = a;
            note.len = std::max(b - a, 0.03);
        }
        for (auto* pts : {&g.bend_points, &g.volume_points, &g.cutoff_points, &g.reso_points})
            for (auto& p : *pts) p.first = warp(p.first);
    }
    out.length_beats = warp(out.length_beats);
    for (std::size_t i = 0; i < n; ++i) {
        out.tempo_map[i].beat = at[i];
        out.tempo_map[i].bpm = std::clamp(out.tempo_map[i].bpm / k, kModuleMinBpm, kModuleMaxBpm);
    }
}

}  // namespace

// A song whose rows go faster than the workstation's tempo range allows at
// four rows a beat (or slower) gets a longer (or shorter) beat: eight,
// sixteen, ... rows a beat, so that it plays at its own speed instead of
// at the clamped tempo. Every beat position and tempo is scaled by the same
// power of two: the one whose clamped tempos keep most of the song at its
// own time, four rows a beat when that already does. A song that spans
// more than the range has the rest warped (warp_beats).
void fit_beat_to_tempo_range(PlayedModule& out) {
    // How far the clamped tempos would play each part of the song from its
    // own time, summed over the parts (the parts outside the range are
    // then warped: the fewer seconds that takes, the better).
    auto clamped_miss = [&](double k) {
        double t = 0.0;
        for (std::size_t i = 0; i < out.tempo_map.size(); ++i) {
            const double to = i + 1 < out.tempo_map.size() ? out.tempo_map[i + 1].beat : out.length_beats;
            const double beats = std::max(to - out.tempo_map[i].beat, 0.0);
            const double bpm = k == 0.0 ? 0.0 : out.tempo_map[i].bpm / k;
            // The difference is zero when bpm / k is within the range, since beats and tempo
            // shrink alike. Only clamped parts add to the sum.
            t += std::abs(beats / k * 60.0 / std::clamp(bpm, kModuleMinBpm, kModuleMaxBpm) -
                          beats * 60.0 / out.tempo_map[i].bpm);
        }
        return t;
    };
    // The song's true length in seconds, which makes the tolerance below relative, so that
    // rounding errors in a long song do not count as a miss.
    double exact = 0.0;
    for (std::size_t i = 0; i < out.tempo_map.size(); ++i) {
        const double to = i + 1 < out.tempo_map.size() ? out.tempo_map[i + 1].beat : out.length_beats;
        exact += std::max(to - out.tempo_map[i].beat, 0.0) * 60.0 / out.tempo_map[i].bpm;
    }
    double k = 1.0;  // rows per beat / 4
    double miss = clamped_miss(1.0);
    // Tries 2 and 1/2, then 4 and 1/4, up to 64 and 1/64, and stops as soon as nothing is clamped.
    // A candidate must be clearly better to win, so the beat closest to four rows is kept on a
    // tie.
    for (int e = 1; e <= 6 && miss > exact * 1e-9; ++e)
        for (double c : {std::ldexp(1.0, e), std::ldexp(1.0, -e)}) {
            const double m = clamped_miss(c);
            if (m < miss - exact * 1e-9) {
                k = c;
                miss = m;
            }
        }
    // A song without rows still starts inside the range.
    if (out.length_beats <= 0.0) {
        // With no beats every miss is 0 and the search above leaves k at 1, so the first tempo
        // alone decides here.
        const double first = out.tempo_map.front().bpm;
        while (first / k > kModuleMaxBpm && k < 64.0) k *= 2.0;
        while (first / k < kModuleMinBpm && k > 1.0 / 64.0) k /= 2.0;
    }
    out.rows_per_beat = 4.0 * k;
    // Rows whose tempo is still outside the range (a song that spans more
    // than it) are stretched or squeezed in beats instead of played at the
    // clamped tempo: each keeps its time in seconds, and so does the song.
    bool warped = false;
    for (const TempoPoint& t : out.tempo_map) {
        const double b = t.bpm / k;
        if (b < kModuleMinBpm || b > kModuleMaxBpm) warped = true;
    }
    if (warped) {
        // warp_beats divides by k itself, so the plain scaling below must not run as well.
        warp_beats(out, k);
        return;
    }
    for (TempoPoint& t : out.tempo_map) t.bpm = std::clamp(t.bpm / k, kModuleMinBpm, kModuleMaxBpm);
    if (k == 1.0) return;
    // Beats and tempos are divided by the same k, which leaves all times in seconds unchanged.
    // With k = 2, a 300 bpm song of 64 beats becomes 32 beats at 150.
    for (TempoPoint& t : out.tempo_map) t.beat /= k;
    out.length_beats /= k;
    for (NoteGroup& g : out.groups) {
        for (Note& n : g.notes) {
            n.start /= k;
            n.len = std::max(n.len / k, 0.03);
        }
        for (auto* pts : {&g.bend_points, &g.volume_points, &g.cutoff_points, &g.reso_points})
            for (auto& p : *pts) p.first /= k;
    }
}

// The fit needs the complete tempo map and the final length, so it can run only after the whole
// song has been played.
PlayedModule module_to_project(const TrackerModule& m) {
    PlayedModule out = Player(m).run();
    fit_beat_to_tempo_range(out);
    return out;
}

}  // namespace tovu::daw::tracker
