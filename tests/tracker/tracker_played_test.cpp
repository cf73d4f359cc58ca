// The module player's whole result (notes, groups, curves, tempo map and
// length) for the fixture modules and for generated songs that use every
// kind of effect on channels trading instruments, held to the digests of
// the player as it was first written: a faster walk must play the same song.
#include <gtest/gtest.h>

#include <cstdint>
#include <sstream>
#include <string>
#include <vector>

#include "tracker/tracker_module.h"
#include "tracker/tracker_playback.h"
#include "tracker_fixture.h"

namespace tovu::daw::tracker {
namespace {

using test_data::trk_fixture;
using test_data::trk_span;

// Everything module_to_project answers, as text with every digit.
std::string played_text(const PlayedModule& p) {
    std::ostringstream o;
    o.precision(17);
    o << p.length_beats << '|' << p.rows_per_beat << '\n';
    for (const TempoPoint& t : p.tempo_map) o << t.beat << ':' << t.bpm << ' ';
    for (const NoteGroup& g : p.groups) {
        o << '\n' << g.has_channel << '|' << g.channel << '|' << g.instrument << '|' << g.bend_range << '\n';
        for (const Note& n : g.notes)
            o << n.start << ',' << n.len << ',' << int{n.key} << ',' << n.vel << ',' << n.pan << ',' << n.cutoff << ','
              << n.reso << ' ';
        for (const auto* pts : {&g.bend_points, &g.volume_points, &g.cutoff_points, &g.reso_points}) {
            o << "\n-";
            for (const auto& [b, v] : *pts) o << b << ':' << v << ' ';
        }
    }
    return o.str();
}

std::uint64_t played_digest(const PlayedModule& p) {
    std::uint64_t h = 0xcbf29ce484222325ull;
    for (const char c : played_text(p)) {
        h ^= static_cast<unsigned char>(c);
        h *= 0x100000001b3ull;
    }
    return h;
}

// A small generator of its own, so the songs are the same on every system.
struct PlayedDice {
    std::uint32_t state;
    std::uint32_t next(std::uint32_t below) {
        state = state * 1664525u + 1013904223u;
        return (state >> 8) % below;
    }
};

// A song of `channels` channels and two patterns played in three orders,
// three instruments (the third with a filter, the second with a pan), its
// cells drawn from every effect the player walks: notes and instruments
// changing on every channel, note offs and cuts, volume columns and
// volume-column effects, pans, and now and then a speed or tempo change.
// With `plain_odd`, the odd channels take only the effects that leave a
// channel plain (its notes then share one group an instrument with the
// other plain channels') beside expressive even ones.
TrackerModule played_busy_song(std::uint32_t channels, std::uint32_t seed, bool linear, bool plain_odd = false) {
    static constexpr EffectKind kKinds[] = {
        EffectKind::None,          EffectKind::None,          EffectKind::None,
        EffectKind::SetPan,        EffectKind::NoteCut,       EffectKind::NoteDelay,
        EffectKind::KeyOff,        EffectKind::Arpeggio,      EffectKind::Portamento,
        EffectKind::FinePortamento, EffectKind::ExtraFinePortamento, EffectKind::TonePortamento,
        EffectKind::Vibrato,       EffectKind::FineVibrato,   EffectKind::VolumeSlide,
        EffectKind::FineVolumeSlide, EffectKind::TonePortaVolumeSlide, EffectKind::VibratoVolumeSlide,
        EffectKind::Tremolo,       EffectKind::Retrigger,     EffectKind::Macro,
        EffectKind::TempoSlide,    EffectKind::SetSpeed,      EffectKind::SetTempo,
    };
    static constexpr EffectKind kPlainKinds[] = {
        EffectKind::None,     EffectKind::None,      EffectKind::SetPan,   EffectKind::NoteCut, EffectKind::NoteDelay,
        EffectKind::KeyOff,   EffectKind::Arpeggio,  EffectKind::Retrigger, EffectKind::TempoSlide,
        EffectKind::SetSpeed, EffectKind::SetTempo,
    };
    static constexpr EffectKind kVolumeKinds[] = {EffectKind::None, EffectKind::None, EffectKind::VolumeSlide,
                                                  EffectKind::Vibrato, EffectKind::TonePortamento,
                                                  EffectKind::Portamento, EffectKind::Tremolo};
    PlayedDice d{seed};
    TrackerModule m;
    m.channels = channels;
    m.linear_slides = linear;
    m.orders = {0, 1, 0};
    for (int pat = 0; pat < 2; ++pat) {
        ModulePattern rows(48, ModuleRow(channels));
        for (ModuleRow& row : rows)
            for (std::uint32_t ch = 0; ch < channels; ++ch) {
                ModuleCell& c = row[ch];
                const bool plain = plain_odd && ch % 2 == 1;
                const std::uint32_t what = d.next(10);
                if (what < 4) {
                    c.note = static_cast<std::int16_t>(36 + d.next(48));
                    c.instrument = static_cast<std::uint8_t>(1 + d.next(3));
                } else if (what == 4) {
                    c.note = d.next(2) ? kNoteOff : kNoteCut;
                } else if (what == 5) {
                    c.instrument = static_cast<std::uint8_t>(1 + d.next(3));
                }
                if (d.next(4) == 0) c.volume = static_cast<std::int16_t>(d.next(65));
                if (d.next(8) == 0) c.pan = static_cast<float>(d.next(201)) / 100.0f - 1.0f;
                ModuleEffect& e = c.effect;
                e.kind = plain ? kPlainKinds[d.next(std::size(kPlainKinds))] : kKinds[d.next(std::size(kKinds))];
                e.x = static_cast<std::uint8_t>(d.next(16));
                e.y = static_cast<std::int16_t>(d.next(16));
                e.z = static_cast<float>(d.next(201)) / 100.0f - 1.0f;
                if (e.kind == EffectKind::VolumeSlide || e.kind == EffectKind::FineVolumeSlide ||
                    e.kind == EffectKind::TonePortaVolumeSlide || e.kind == EffectKind::VibratoVolumeSlide)
                    e.x = static_cast<std::uint8_t>(static_cast<std::int8_t>(d.next(9)) - 4);
                if (e.kind == EffectKind::SetSpeed) e.x = static_cast<std::uint8_t>(2 + d.next(6));
                if (e.kind == EffectKind::SetTempo) e.x = static_cast<std::uint8_t>(90 + d.next(100));
                if (e.kind == EffectKind::NoteDelay || e.kind == EffectKind::NoteCut || e.kind == EffectKind::KeyOff)
                    e.x = static_cast<std::uint8_t>(d.next(7));
                if (e.kind == EffectKind::Macro) e.x = static_cast<std::uint8_t>(d.next(2) ? d.next(0x80) : 0x80 + d.next(16));
                if (e.kind == EffectKind::Retrigger) {
                    e.x = static_cast<std::uint8_t>(1 + d.next(3));
                    e.y = static_cast<std::int16_t>(d.next(16));
                }
                if (e.kind == EffectKind::TempoSlide) e.y = static_cast<std::int16_t>(static_cast<int>(d.next(7)) - 3);
                c.volume_effect.kind = plain ? EffectKind::None : kVolumeKinds[d.next(std::size(kVolumeKinds))];
                c.volume_effect.x = static_cast<std::uint8_t>(d.next(8));
                c.volume_effect.y = static_cast<std::int16_t>(d.next(8));
            }
        m.patterns.push_back(std::move(rows));
    }
    for (int i = 0; i < 3; ++i) {
        ModuleSample s;
        s.name = "tone " + std::to_string(i);
        s.pcm.assign(200 + 100 * static_cast<std::size_t>(i), static_cast<std::int16_t>(1000 * (i + 1)));
        s.volume = static_cast<std::uint8_t>(40 + 10 * i);
        if (i == 2) s.pan = 0.5f;
        ModuleInstrument in = module_instrument_from_header(s);
        if (i == 1) in.default_pan = -0.25f;
        if (i == 2) {
            in.filter_cutoff_on = true;
            in.filter_cutoff = 90;
            in.filter_resonance_on = true;
            in.filter_resonance = 40;
        }
        m.instruments.push_back(std::move(in));
    }
    m.channel_pan.assign(channels, 0.0f);
    for (std::uint32_t c = 0; c < channels; ++c) m.channel_pan[c] = (c % 2 ? 0.4f : -0.4f);
    return m;
}

TEST(TrackerPlayback, PlayedSongsKeepEveryNoteAndCurve) {
    struct Case {
        const char* name;
        TrackerModule module;
        std::uint64_t digest;
    };
    auto fixture = [](const char* file) {
        const std::string bytes = trk_fixture(file);
        ParseOutcome o = parse_tracker_module(trk_span(bytes));
        EXPECT_TRUE(std::holds_alternative<TrackerModule>(o)) << file;
        return std::holds_alternative<TrackerModule>(o) ? std::get<TrackerModule>(std::move(o)) : TrackerModule{};
    };
    const Case cases[] = {
        {"fixture.xm", fixture("fixture.xm"), 0x31bfb475d30c5112ull},
        {"fixture.mod", fixture("fixture.mod"), 0x87393b0510d06081ull},
        {"fixture.s3m", fixture("fixture.s3m"), 0x4996ac5b3afd414cull},
        {"fixture_samples.it", fixture("fixture_samples.it"), 0xd9f008cb2f531e07ull},
        {"fixture_instruments.it", fixture("fixture_instruments.it"), 0xff93f86544945565ull},
        {"busy, 4 channels, period slides", played_busy_song(4, 1, false), 0x279f875b481d1ad9ull},
        {"busy, 8 channels, linear slides", played_busy_song(8, 2, true), 0xf7100177dc888591ull},
        {"busy, 3 channels, period slides", played_busy_song(3, 3, false), 0xa87bc38446cc24d1ull},
        {"busy, 16 channels, linear slides", played_busy_song(16, 4, true), 0xb064c0f90c181c14ull},
        {"busy, 6 channels, the odd ones plain", played_busy_song(6, 5, false, true), 0xcc2d6ceedce68c0dull},
        {"busy, 9 channels, the odd ones plain, linear slides", played_busy_song(9, 6, true, true), 0x9e76a25dbe1fc15full},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const PlayedModule p = module_to_project(c.module);
        EXPECT_FALSE(p.groups.empty());
        EXPECT_EQ(played_digest(p), c.digest) << std::hex << "0x" << played_digest(p);
    }
}

// The codes of every sample the readers take from the fixture modules
// (8- and 16-bit, delta-coded and plain, signed and not), held to the
// digests of the readers as first written.
TEST(TrackerRead, FixtureSamplesKeepTheirCodes) {
    const struct {
        const char* file;
        std::uint64_t digest;
    } rows[] = {
        {"fixture.xm", 0x6e0f5d5170140363ull},
        {"fixture.mod", 0x73d31f9dee93f818ull},
        {"fixture.s3m", 0x3609fa196b31f3e3ull},
        {"fixture_samples.it", 0xd8b5fdbcd879d4dcull},
        {"fixture_instruments.it", 0x9088945087092f14ull},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.file);
        const std::string bytes = trk_fixture(row.file);
        const ParseOutcome o = parse_tracker_module(trk_span(bytes));
        ASSERT_TRUE(std::holds_alternative<TrackerModule>(o));
        std::uint64_t h = 0xcbf29ce484222325ull;
        std::size_t codes = 0;
        for (const ModuleInstrument& in : std::get<TrackerModule>(o).instruments)
            for (const ModuleSample& smp : in.samples) {
                for (const std::int16_t v : smp.pcm) {
                    for (const int shift : {0, 8}) {
                        h ^= (static_cast<std::uint16_t>(v) >> shift) & 0xFF;
                        h *= 0x100000001b3ull;
                    }
                }
                h ^= 0xFF;  // the samples' ends
                h *= 0x100000001b3ull;
                codes += smp.pcm.size();
            }
        EXPECT_GT(codes, 0u);
        EXPECT_EQ(h, row.digest) << std::hex << "0x" << h;
    }
}

}  // namespace
}  // namespace tovu::daw::tracker
