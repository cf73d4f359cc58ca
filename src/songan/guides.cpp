/*
 * Builds song guides, from a transcribed recording or from an imported song file. For a file, the
 * tracks with notes become parts, and length, key, energy, sections, progression and style are
 * worked out from them in turn, each step leaning on the ones before. Sections come from the song
 * report when it finds at least two, otherwise from the energy curve. Guides made from files are
 * shared as constant objects and kept in a cache under their path.
 */
#include "songan/guides.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cctype>
#include <compare>
#include <cstddef>
#include <initializer_list>
#include <map>
#include <mutex>
#include <span>
#include <string_view>

#include "assist/import_song.h"
#include "assist/part_instrument_words.h"
#include "assist/import_style.h"
#include "songfile/import_file.h"
#include "music/genre_tables.h"
#include "music/key_detect.h"
#include "music/voicing.h"
#include "platform/file_read.h"
#include "songan/report_fill.h"
#include "songan/song_report.h"

namespace tovu::songan {

// The grid carries no style or parts, so the style is set to pop and the parts stay empty; the bar
// count is the sum over the sections.
music::GuideSong build_guide(const music::AudioTranscription& grid) {
    music::GuideSong g;
    g.progression = grid.verse_progression;
    g.sections = grid.sections;
    g.report = grid.report;
    g.style = "pop";
    g.bpm = grid.tempo;
    g.key_score = grid.key_score;
    g.key = grid.key;
    std::uint32_t bars = 0;
    for (const auto& s : grid.sections) bars += s.bars;
    g.bars = bars;
    return g;
}

std::string instrument_for_part_words(const daw::ImportedTrack& track) {
    assist::ImportPart part;
    part.name = track.name;
    part.has_program = track.melodic;
    part.notes.reserve(track.notes.size());
    // Every note gets the same 0.8 here, whatever velocity the track holds.
    for (const auto& n : track.notes) part.notes.push_back({n.start, n.len, n.key, 0.8f});
    return assist::instrument_for_part_words(part);
}

namespace {

std::vector<music::SongSection> energy_sections(const std::vector<double>& energy) {
    struct Group {
        double mean;
        std::uint64_t bars;
    };
    std::vector<Group> groups;
    for (std::size_t b = 0; b < energy.size(); b += 4) {
        const std::size_t q = std::min<std::size_t>(4, energy.size() - b);
        double m = 0;
        for (std::size_t k = 0; k < q; ++k) m += energy[b + k];
        m /= static_cast<double>(q);
        // Compares the next four bars with the running mean of the open group. Only the final
        // block can be shorter than four bars, so a group stops growing at 16.
        if (!groups.empty() && std::fabs(groups.back().mean - m) < 0.16 && groups.back().bars <= 15) {
            auto& g = groups.back();
            // Weighting by bars keeps this the true mean over the whole group.
            g.mean = (m * static_cast<double>(q) + g.mean * static_cast<double>(g.bars)) / static_cast<double>(q + g.bars);
            g.bars += q;
        } else {
            groups.push_back({m, q});
        }
    }
    std::vector<Group> merged;
    for (const auto& g : groups) {
        // A group stands alone only with 8 bars or more; shorter ones join the section before.
        // Groups of 4, 8 and 4 bars give sections of 4 and 12.
        if (merged.empty() || (g.bars >= 8 && merged.back().bars >= 4)) {
            merged.push_back(g);
        } else {
            auto& p = merged.back();
            p.mean = (p.mean * static_cast<double>(p.bars) + g.mean * static_cast<double>(g.bars)) /
                     static_cast<double>(p.bars + g.bars);
            p.bars += g.bars;
        }
    }
    double top = 1e-6;
    for (const auto& g : merged) top = std::max(top, g.mean);
    // One past the end means no section is quiet, so no index matches it below.
    std::size_t last_quiet = merged.size();
    for (std::size_t i = 0; i < merged.size(); ++i)
        if (merged[i].mean / top < 0.7) last_quiet = i;
    std::vector<music::SongSection> out;
    bool chorus_named = false;
    for (std::size_t i = 0; i < merged.size(); ++i) {
        const double r = merged[i].mean / top;
        std::string name;
        if (i == 0) {
            // Levels are relative to the strongest section. The opening is judged before the outro
            // test, so a quiet first section is an intro even when it is the last quiet one.
            name = r < 0.7 ? "intro" : r >= 0.82 ? "chorus" : "verse";
        } else if (i == last_quiet) {
            name = "outro";
        } else if (r >= 0.82) {
            name = "chorus";
        } else if (r < 0.55) {
            // A low section counts as a break only once a chorus has been heard.
            name = chorus_named ? "break" : "verse";
        } else {
            name = "verse";
        }
        if (name == "chorus") chorus_named = true;
        // Rounds to whole groups of four and holds the result between 4 and 24: 6 bars become 8,
        // and 5 become 4.
        double bars = 4 * std::round(static_cast<double>(merged[i].bars) / 4);
        if (bars < 5) bars = 4;
        if (bars > 24) bars = 24;
        out.push_back({name, std::min(0.75 * r + 0.25, 1.0), static_cast<std::uint32_t>(bars)});
    }
    // Steps by two, so the neighbour looked at has never been renamed itself: three choruses from
    // the start read chorus, drop, chorus.
    for (std::size_t i = 1; i < out.size(); i += 2)
        if (out[i].name == "chorus" && out[i - 1].name == "chorus") out[i].name = "drop";
    return out;
}

}  // namespace

std::optional<music::GuideSong> build_guide_plan(const daw::ImportResult& song) {
    std::vector<ReportPart> parts;
    music::GuideSong g;
    for (const auto& t : song.tracks) {
        // Tracks without notes or with audio clips give no part, but the style guess further down
        // still sees them.
        if (t.notes.empty() || !t.audio_clips.empty()) continue;
        music::GuidePart p;
        p.name = t.name;
        p.instrument = instrument_for_part_words(t);
        p.role = music::role_of_instrument_name(p.instrument);
        for (const auto& n : t.notes) p.notes.push_back({n.start, n.len, n.vel, n.key});
        // The report's copy must be made before the part is moved away on the next line.
        parts.push_back({p.name, p.instrument, p.notes, p.role});
        g.parts.push_back(std::move(p));
    }
    if (g.parts.empty()) return std::nullopt;

    double end = 0;
    for (const auto& p : g.parts)
        for (const auto& n : p.notes) {
            const double e = n.start + n.length;
            if (!std::isnan(e)) end = std::max(end, e);
        }
    if (!std::isnan(song.length_beats)) end = std::max(end, song.length_beats);
    // A file may claim any length; past the cap its bars are not analysed.
    const double whole = std::ceil(end / 4);
    // The cap is tested on the double, before the cast. An end at beat 33 gives 9 bars.
    const std::uint32_t B = whole >= kMaxGuideBars ? kMaxGuideBars : whole > 0 ? static_cast<std::uint32_t>(whole) : 0;
    // B may be 0 when the notes have no extent; B1 gives the energy curve and the report at least
    // one bar, while B still decides whether sections and a progression are tried.
    const std::uint32_t B1 = std::max<std::uint32_t>(B, 1);
    g.bars = B1;

    music::PitchProfile profile{};
    double profile_sum = 0;
    for (const auto& p : g.parts) {
        if (p.role == music::kRoleDrums) continue;
        const double w = p.role == music::kRoleBass ? 2.0 : 1.0;
        for (const auto& n : p.notes) {
            // Bass counts double, as it tends to carry the roots, and length stops counting at
            // four beats so that a drone cannot drown the rest. A bass note of weight 0.5 and
            // length 8 adds 4.
            const double v = w * n.weight * std::min(n.length, 4.0);
            profile[n.key % 12] += v;
            profile_sum += v;
        }
    }
    bool key_found = false;
    if (profile_sum > 0) {
        const auto est = music::detect_key_from_profile(profile);
        g.key = est.key;
        g.key_score = est.score;
        key_found = true;
    } else {
        // With no pitched weight the key falls back to A minor with score 0, and no progression is
        // read.
        g.key = music::MusicKey{1, 9};
        g.key_score = 0;
    }

    std::vector<double> energy(B1, 0.0);
    for (const auto& p : g.parts)
        for (const auto& n : p.notes) {
            const double bar = std::floor(n.start / 4);
            // A negative or NaN start lands in bar 0, and the upper limit keeps the cast defined;
            // bars past the cap are then skipped.
            const std::size_t b = bar > 0 ? static_cast<std::size_t>(std::min(bar, 1e12)) : 0;
            // A note counts only in the bar where it starts. The clamp lets short hits register
            // and stops long notes from outweighing them.
            if (b < B1) energy[b] += std::clamp(n.length, 0.1, 1.0) * n.weight;
        }
    double top = 0;
    for (double e : energy) top = std::max(top, e);
    if (top < 1e-9) top = 1e-9;
    for (double& e : energy) e = std::clamp(e / top, 0.0, 1.0);

    // Needs the key found above, and comes before the sections because they are taken from it if
    // possible.
    g.report = song_report(parts, B1, g.key.mode, g.key.tonic);
    if (g.report.sections.size() >= 2)
        g.sections = g.report.sections;
    else if (B >= 8)
        g.sections = energy_sections(energy);

    if (key_found && B > 1) {
        std::uint32_t s = 0;
        if (B1 > 8) {
            double best = 0;
            for (std::uint32_t at = 0; at + 8 <= B1; ++at) {
                double sum = 0;
                for (std::uint32_t k = 0; k < 8; ++k) sum += energy[at + k];
                // Finds the strongest eight bars. The first window is always taken and ties go to
                // the later one; with 12 bars the starts tried are 0 to 4.
                if (at == 0 || std::strong_order(sum, best) >= 0) {
                    best = sum;
                    s = at;
                }
            }
        }
        const std::uint32_t len = std::min<std::uint32_t>(B1, 8);
        std::vector<std::uint32_t> chords;
        for (std::uint32_t b = s; b < s + len; ++b) {
            std::array<double, 12> pc{};
            double sum = 0;
            const double bs = 4.0 * b, be = bs + 4.0;
            for (const auto& p : g.parts) {
                if (p.role == music::kRoleDrums) continue;
                const double w = p.role == music::kRoleBass ? 2.0 : 1.0;
                for (const auto& n : p.notes) {
                    const double o = std::min(be, n.start + n.length) - std::max(bs, n.start);
                    if (o > 0) {
                        pc[n.key % 12] += w * n.weight * o;
                        sum += w * n.weight * o;
                    }
                }
            }
            // A bar without pitched sound adds no chord, so there may be fewer chords than bars.
            if (sum <= 0) continue;
            chords.push_back(best_fitting_degree(pc, g.key.mode, g.key.tonic));
        }
        // A second half that repeats the first is dropped, leaving the four-bar loop.
        if (chords.size() == 8 && std::equal(chords.begin(), chords.begin() + 4, chords.begin() + 4)) chords.resize(4);
        std::vector<std::string> numerals;
        for (auto d : chords) {
            std::string label = music::diatonic_degree_label(g.key.mode, d);
            // Chords held over several bars are written once.
            if (numerals.empty() || numerals.back() != label) numerals.push_back(std::move(label));
        }
        const std::size_t n = numerals.size();
        if (n > 1) {
            std::size_t period = n;
            for (std::size_t p = 2; p < n; ++p) {
                bool ok = true;
                for (std::size_t k = 0; k < n; ++k)
                    if (numerals[k] != numerals[k % p]) ok = false;
                if (ok) {
                    period = p;
                    break;
                }
            }
            for (std::size_t k = 0; k < period; ++k) g.progression += (k ? " " : "") + numerals[k];
        }
    }

    assist::ImportSong style_song;
    style_song.tempo = song.tempo_bpm;
    style_song.length = song.length_beats;
    for (const auto& t : song.tracks) {
        assist::ImportPart p;
        p.name = t.name;
        p.source = t.fl_plugin;
        for (const auto& n : t.notes) p.notes.push_back({n.start, n.len, n.key, n.vel});
        p.audio_placements = t.audio_clips.size();
        p.has_program = t.melodic && t.audio_clips.empty();
        p.program = t.program;
        style_song.parts.push_back(std::move(p));
    }
    g.style = assist::guess_import_style(style_song);
    // A missing or NaN tempo reads as 120, and the result is a whole number from 40 to 220.
    double bpm = song.tempo_bpm && !std::isnan(*song.tempo_bpm) ? *song.tempo_bpm : 120.0;
    g.bpm = std::round(std::clamp(bpm, 40.0, 220.0));
    return g;
}

std::shared_ptr<const music::GuideSong> guide_of_song_file(const std::string& path) {
    platform::FileReadResult read = platform::read_file(path, daw::kMaxSongFileBytes);
    if (!read.ok()) return nullptr;
    // The span only views the bytes that were read, so they must stay alive until the import is
    // done.
    const std::span<const std::uint8_t> bytes(reinterpret_cast<const std::uint8_t*>(read.bytes.data()),
                                              read.bytes.size());
    const daw::ImportOutcome outcome = daw::import_file(path, bytes);
    const auto* result = std::get_if<daw::ImportResult>(&outcome);
    if (!result) return nullptr;
    // Null also comes back for a song that imports well but has no note parts.
    auto plan = build_guide_plan(*result);
    if (!plan) return nullptr;
    return std::make_shared<const music::GuideSong>(std::move(*plan));
}

std::shared_ptr<const music::GuideSong> guide_cache_get(const std::string& path) {
    static std::mutex lock;
    static std::map<std::string, std::shared_ptr<const music::GuideSong>> cache;
    {
        std::lock_guard<std::mutex> g(lock);
        if (auto it = cache.find(path); it != cache.end()) return it->second;
    }
    // Runs without the lock, so a slow import does not hold up other paths. Two threads may build
    // the same guide; the later store replaces the earlier, whose holders keep their own
    // reference.
    auto shared = guide_of_song_file(path);
    // Failures are not stored, so the next call tries the file again.
    if (!shared) return nullptr;
    std::lock_guard<std::mutex> g(lock);
    cache[path] = shared;
    return shared;
}

}  // namespace tovu::songan
