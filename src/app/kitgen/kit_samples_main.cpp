// Renders the recordings of the slicer's built-in kits through the
// workstation's own instruments: the three breaks on Tovu Rozuziro, the
// chord stabs on Tovu Razuv, the effect hits on Tovu Cinema and the sung hook
// on Tovu Voice. The instruments are seeded and rendered offline, so the same
// build always writes the same files.
//
//     tovu_kit_samples SAMPLES_FOLDER
//
// The spoken shouts are voiced by espeak-ng in scripts/gen_slicer_samples.py.
#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "daw/inst/instrument_factory.h"
#include "daw/util/sample_reductions.h"

namespace {

using tovu::daw::Instrument;

// One rate turns seconds into frames, sets up the instruments and goes into the WAV header. If
// these differed, pitch and length would come out wrong.
constexpr float kRate = 44100;

// Times are in seconds and become frames only in play(). An event without a lyric is struck as a
// plain note.
struct Event {
    double at = 0;  // seconds
    std::uint8_t key = 60;
    float velocity = 0.8f;
    double hold = 0.1;  // seconds until the note-off
    const char* lyric = nullptr;
};

// Plays the events on the instrument into `seconds` of stereo, splitting
// the blocks at every note-on and note-off.
std::vector<float> play(Instrument& inst, std::vector<Event> events, double seconds) {
    // An edge points into `events`, which play() owns as its own copy and does not change while
    // the edges are in use.
    struct Edge {
        std::size_t frame;
        bool on;
        const Event* event;
    };
    std::vector<Edge> edges;
    for (const Event& e : events) {
        edges.push_back({static_cast<std::size_t>(e.at * kRate), true, &e});
        edges.push_back({static_cast<std::size_t>((e.at + e.hold) * kRate), false, &e});
    }
    // At the same frame a note-off goes before a note-on, so a key that is struck again just as it
    // ends is released first and the new note is not cut off. The stable sort keeps the notes of a
    // chord in the order given.
    std::stable_sort(edges.begin(), edges.end(), [](const Edge& a, const Edge& b) {
        return a.frame < b.frame || (a.frame == b.frame && !a.on && b.on);
    });
    // Edges at or past this frame are not reached, so `seconds` has to leave room for the last
    // note-off and the sound's tail.
    const auto frames = static_cast<std::size_t>(seconds * kRate);
    std::vector<float> out(2 * frames, 0.0f);
    std::size_t at = 0, next = 0;
    while (at < frames) {
        // Edges due by now are applied before the block is rendered, so a note begins on the
        // block's first frame.
        while (next < edges.size() && edges[next].frame <= at) {
            const Edge& e = edges[next++];
            if (!e.on) {
                inst.note_off(e.event->key);
            } else if (e.event->lyric) {
                inst.note_on_lyric(e.event->key, e.event->velocity, 0.0f, 0.5f, 0.5f, e.event->lyric,
                                   static_cast<float>(e.event->hold * kRate));
            } else {
                inst.note_on(e.event->key, e.event->velocity);
            }
        }
        // A block has at most 256 frames and stops early at the next edge: from frame 512 with an
        // edge at 600 it renders 88 frames. The `at + 1` keeps each pass moving forward by at
        // least one frame.
        std::size_t end = std::min(frames, at + 256);
        if (next < edges.size()) end = std::min(end, std::max(edges[next].frame, at + 1));
        // The buffer holds left and right interleaved, hence the factor of two on both offset and
        // length.
        inst.render(std::span<float>(out).subspan(2 * at, 2 * (end - at)));
        at = end;
    }
    return out;
}

// Scales the audio so that its peak is 0.89 of full scale: a peak of 0.5 gives a factor of 1.78.
// Empty audio has a peak of 0 and is reported as silent, which is how a renderer that got no
// instrument shows up as a failure.
bool write(const std::filesystem::path& root, const std::string& name, std::vector<float> audio) {
    float peak = 0;
    for (float x : audio) peak = std::max(peak, std::abs(x));
    if (!(peak > 1e-4f)) {
        std::fprintf(stderr, "tovu_kit_samples: %s rendered silent\n", name.c_str());
        return false;
    }
    for (float& x : audio) x *= 0.89f / peak;
    const std::filesystem::path path = root / name;
    std::error_code ec;
    std::filesystem::create_directories(path.parent_path(), ec);
    if (auto err = tovu::daw::write_stereo_wav16(path.string(), audio, static_cast<std::uint32_t>(kRate))) {
        std::fprintf(stderr, "tovu_kit_samples: %s\n", err->c_str());
        return false;
    }
    return true;
}

// Returns null when the factory has no instrument for `kind`, so callers test the result before
// playing. An empty preset leaves the instrument as the factory made it.
std::unique_ptr<Instrument> instrument(std::string_view kind, std::string_view preset = {}) {
    std::unique_ptr<Instrument> inst = tovu::daw::make_instrument(kind, kRate);
    if (inst && !preset.empty()) inst->load_preset(preset);
    return inst;
}

// 16 steps a bar over "k" kick, "s" snare, "g" ghost snare, "h" closed hat,
// "r" ride.
std::vector<Event> break_events(double bpm, int bars, const std::array<std::string_view, 16>& pattern) {
    // A step is a quarter of a beat. At 90 bpm it lasts 1/6 s, so step 4 of the second bar falls
    // at (16 + 4) / 6 = 3.33 s. An entry such as "kh" strikes both drums at once, and an empty one
    // is a rest.
    const double step = 60.0 / bpm / 4;
    std::vector<Event> out;
    for (int bar = 0; bar < bars; ++bar)
        for (std::size_t i = 0; i < 16; ++i)
            for (char c : pattern[i]) {
                const double at = (bar * 16 + static_cast<double>(i)) * step;
                switch (c) {
                    case 'k': out.push_back({at, 36, 0.95f, step}); break;
                    case 's': out.push_back({at, 38, 0.9f, step}); break;
                    case 'g': out.push_back({at, 38, 0.3f, step}); break;
                    case 'h': out.push_back({at, 42, 0.55f, step}); break;
                    case 'r': out.push_back({at, 51, 0.5f, step}); break;
                    default: break;
                }
            }
    return out;
}

std::vector<float> drum_break(double bpm, const std::array<std::string_view, 16>& pattern) {
    auto kit = instrument("drums");
    if (!kit) return {};
    // Two bars of 16 steps plus 0.3 s for the last hit to ring out: at 170 bpm that is 2.82 + 0.3
    // = 3.12 s.
    return play(*kit, break_events(bpm, 2, pattern), 2 * 16 * 60.0 / bpm / 4 + 0.3);
}

std::vector<float> stabs() {
    auto razuv = instrument("razuv", "Funky Clav Stab");
    if (!razuv) return {};
    static constexpr std::array<std::array<std::uint8_t, 3>, 8> kChords = {{
        {57, 60, 64}, {53, 57, 60}, {48, 52, 55}, {55, 59, 62}, {57, 60, 64}, {50, 53, 57}, {52, 55, 59}, {57, 60, 64}}};
    std::vector<Event> events;
    // One chord starts every half second and is held for 0.3 s. The last begins at 3.5 s and is
    // released at 3.8 s, within the 4.6 s rendered.
    for (std::size_t k = 0; k < kChords.size(); ++k)
        for (std::uint8_t key : kChords[k]) events.push_back({k * 0.5, key, 0.85f, 0.3});
    return play(*razuv, events, 8 * 0.5 + 0.6);
}

std::vector<float> fx_hits() {
    static constexpr std::string_view kHits[] = {"Trailer Hit", "Sub Boom", "Metal Slam",
                                                 "Fast Whoosh", "Data Burst", "Thunder Hit"};
    std::vector<float> out;
    // A fresh instrument for each hit keeps one tail out of the next. Each hit fills 1.8 s, so the
    // six start at fixed multiples of that and the file lasts 10.8 s. One missing instrument
    // empties the whole result.
    for (std::string_view hit : kHits) {
        auto cinema = instrument("cinema", hit);
        if (!cinema) return {};
        const std::vector<float> one = play(*cinema, {{0.0, 48, 0.9f, 0.9}}, 1.8);
        out.insert(out.end(), one.begin(), one.end());
    }
    return out;
}

std::vector<float> sung_hook() {
    auto voice = instrument("voice", "aria");
    if (!voice) return {};
    const double beat = 60.0 / 128;
    struct Sung {
        const char* lyric;
        std::uint8_t key;
        double beats;
    };
    static constexpr Sung kHook[] = {{"oh", 69, 1}, {"ah", 72, 1}, {"yeah", 76, 2}, {"oh", 74, 1}, {"ah", 72, 1},
                                     {"yeah", 69, 2}};
    std::vector<Event> events;
    double at = 0.05;
    for (const Sung& s : kHook) {
        // A note is held for 90% of its length, which leaves a short gap before the next syllable.
        // A beat is 0.469 s, so a one-beat note sounds for 0.422 s. The eight beats end at 3.8 s,
        // counting the 0.05 s lead-in.
        events.push_back({at, s.key, 0.85f, s.beats * beat * 0.9, s.lyric});
        at += s.beats * beat;
    }
    return play(*voice, events, at + 0.4);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: tovu_kit_samples SAMPLES_FOLDER\n");
        return 2;
    }
    const std::filesystem::path root = argv[1];
    constexpr std::array<std::string_view, 16> kAmen = {"kh", "r", "kh", "r", "sh", "r", "gh", "kr",
                                                        "gh", "kr", "kh", "r", "sh", "r", "gh", "r"};
    constexpr std::array<std::string_view, 16> kFunky = {"kh", "h", "gh", "kh", "sh", "h", "gh", "h",
                                                         "h", "kh", "gh", "h", "sh", "h", "gh", "kh"};
    constexpr std::array<std::string_view, 16> kBoomBap = {"kh", "", "h", "g", "sh", "", "h", "k",
                                                           "", "kh", "h", "", "sh", "", "h", "g"};
    // In the lines below, write() stands before `&& ok`, so the remaining files are still rendered
    // after one fails. A single failure makes the exit status 1, while wrong usage gives 2.
    bool ok = write(root, "Breaks/break_amenish_170bpm.wav", drum_break(170, kAmen));
    ok = write(root, "Breaks/break_funky_140bpm.wav", drum_break(140, kFunky)) && ok;
    ok = write(root, "Breaks/break_boombap_90bpm.wav", drum_break(90, kBoomBap)) && ok;
    ok = write(root, "Stabs/stabs_razuv_minor_chords.wav", stabs()) && ok;
    ok = write(root, "FX/fx_hits_cinema.wav", fx_hits()) && ok;
    ok = write(root, "Vocal Phrases/sung_hook_aria_128bpm.wav", sung_hook()) && ok;
    return ok ? 0 : 1;
}
