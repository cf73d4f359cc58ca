/*
 * Turns imported songs into phrases: the loader reads each song file of a folder, and the cutter
 * gives its tracks roles, picks window bounds from the note onsets and copies the notes of each
 * window into parts. Control runs one way, from folder to file to window, and nothing is kept
 * between songs except the growing result. A track's role is decided once over the whole song, so
 * it is the same in every window. The key is also found once per song and copied to each of its
 * phrases.
 */
#include "medley/phrase.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <limits>
#include <span>
#include <system_error>

#include "songfile/import_file.h"
#include "medley/phrase_windows.h"
#include "music/key_detect.h"
#include "platform/file_read.h"
#include "text/ascii_case.h"

namespace tovu::medley {

namespace {

// NaN sorts after every number and keeps its place among equals.
bool start_before(const daw::Note& x, const daw::Note& y) {
    const double a = x.start, b = y.start;
    if (std::isnan(a)) return false;
    if (std::isnan(b)) return true;
    return a < b;
}

// One 64-bit FNV-1a step, xor before multiply, so the hash depends on the order in which the bytes
// are fed.
void fnv_byte(std::uint64_t& h, std::uint8_t byte) {
    h ^= byte;
    h *= 0x100000001b3ull;
}

// Start in sixteenths of a beat, cut to the low 8 bits: 1.5 beats gives 24, while 16 beats gives
// 256, which wraps to 0. Starts 16 beats apart therefore hash alike.
std::uint8_t sixteenth_byte(double start) {
    const double r = std::round(start * 16.0);
    std::int64_t v = 0;
    // NaN and values beyond 64 bits are sorted out before the cast, because converting them to an
    // integer is undefined in C++.
    if (std::isnan(r)) v = 0;
    else if (r >= 9.2233720368547758e18) v = std::numeric_limits<std::int64_t>::max();
    else if (r <= -9.2233720368547758e18) v = std::numeric_limits<std::int64_t>::min();
    else v = static_cast<std::int64_t>(r);
    return static_cast<std::uint8_t>(static_cast<std::uint64_t>(v) & 0xffu);
}

}  // namespace

// The first test that hits wins, so a low chord track counts as bass. Without notes both averages
// are skipped, and the track ends as melody unless it is marked as drums.
PhraseRole classify_phrase_role(const PhraseTrack& track) {
    if (track.channel == 9 || track.drums) return PhraseRole::Drums;
    double sum = 0.0;
    for (const daw::Note& n : track.notes) sum += n.key;
    if (!track.notes.empty() && sum / static_cast<double>(track.notes.size()) < 50.0) return PhraseRole::Bass;
    double overlaps = 0.0;
    for (const daw::Note& j : track.notes) {
        // Sampling just after the onset leaves out a note that ends exactly there, so a legato
        // line counts only itself and averages 1.0. In a triad struck together each note counts 3,
        // and 9 / 3 = 3.0 is above the limit.
        const double at = j.start + 1e-6;
        for (const daw::Note& k : track.notes)
            if (k.start <= at && at < k.start + k.len) overlaps += 1.0;
    }
    if (!track.notes.empty() && overlaps / static_cast<double>(track.notes.size()) > 1.6) return PhraseRole::Chords;
    return PhraseRole::Melody;
}

std::string phrase_tag(std::uint64_t fingerprint) {
    char buf[8];
    std::snprintf(buf, sizeof buf, "%06llx", static_cast<unsigned long long>(fingerprint & 0xffffffull));
    return buf;
}

std::vector<Phrase> extract_phrases(const std::vector<PhraseTrack>& tracks, double song_length,
                                    std::optional<double> tempo, const std::string& source, double phrase_bars) {
    struct Entry {
        PhraseRole role;
        std::uint8_t program;
        // Borrowed from the caller's tracks, not copied, so it is valid only while they live.
        const std::vector<daw::Note>* notes;
    };
    std::vector<Entry> entries;
    for (const PhraseTrack& t : tracks)
        if (!t.notes.empty()) entries.push_back({classify_phrase_role(t), t.program.value_or(0), &t.notes});
    std::vector<Phrase> out;
    if (entries.empty()) return out;

    // Notes that ring past the stated song length extend the end. It is then rounded up to whole
    // 4-beat bars: 33 beats gives 9 bars and a span of 36, and a length of 0 still gives 4.
    double end = std::isnan(song_length) ? 0.0 : song_length;
    for (const Entry& e : entries)
        for (const daw::Note& n : *e.notes) {
            const double ne = n.start + n.len;
            if (!std::isnan(ne) && ne > end) end = ne;
        }
    const double bars = std::ceil(end * 0.25);
    const double span = std::max(4.0 * bars, 4.0);

    std::vector<daw::Note> onset_notes;
    for (const Entry& e : entries)
        if (e.role != PhraseRole::Drums) onset_notes.insert(onset_notes.end(), e.notes->begin(), e.notes->end());
    if (onset_notes.empty())
        for (const Entry& e : entries) onset_notes.insert(onset_notes.end(), e.notes->begin(), e.notes->end());
    // The boundary scoring stops at the first onset past its boundary, so the onsets must be in
    // start order.
    std::stable_sort(onset_notes.begin(), onset_notes.end(), start_before);
    std::vector<std::pair<double, double>> onsets;
    onsets.reserve(onset_notes.size());
    for (const daw::Note& n : onset_notes) onsets.emplace_back(n.start, n.len);
    const auto windows = segment_phrase_windows(0.0, span, onsets, phrase_bars);

    music::PitchProfile profile{};
    // Pitch classes are weighted by sounding time, with at least 0.1 beat per note so that very
    // short ones still count. Drum keys pick percussion sounds, not pitches, and would distort the
    // key.
    for (const Entry& e : entries)
        if (e.role != PhraseRole::Drums)
            for (const daw::Note& n : *e.notes) profile[n.key % 12] += std::max(n.len, 0.1);
    const music::MusicKey key = music::detect_key_from_profile(profile).key;
    const double bpm = tempo && std::isfinite(*tempo) ? *tempo : 120.0;

    for (std::size_t m = 0; m < windows.size(); ++m) {
        const auto [ws, we] = windows[m];
        Phrase p;
        for (const Entry& e : entries) {
            std::vector<daw::Note> taken;
            for (const daw::Note& n : *e.notes) {
                // Both bounds shift back by the same 1e-6, so a note a hair before a boundary goes
                // to the later window and, as windows adjoin, to that one only.
                if (!(ws - 1e-6 <= n.start && n.start < we - 1e-6)) continue;
                daw::Note c = n;
                c.start = n.start - ws;
                // A note ringing past the window is cut at its end and not carried over: start 14
                // and length 4 in a window ending at 16 leaves 2 beats.
                const double room = we - n.start;
                if (!std::isnan(room)) c.len = std::min(n.len, room);
                if (c.len <= 0.05) c.len = 0.05;
                taken.push_back(std::move(c));
            }
            if (taken.empty()) continue;
            auto it = std::find_if(p.parts.begin(), p.parts.end(),
                                   [&](const PhrasePart& part) { return part.role == e.role; });
            // Tracks of one role share a part, which keeps the program of the first of them with
            // notes in this window.
            if (it != p.parts.end()) it->notes.insert(it->notes.end(), taken.begin(), taken.end());
            else p.parts.push_back({e.role, e.program, std::move(taken)});
        }
        std::size_t total = 0;
        for (const PhrasePart& part : p.parts) total += part.notes.size();
        // Sparse windows are dropped, but m still counts them, so the stored index can skip
        // numbers.
        if (total < 4) continue;
        // Merged tracks were appended one after another, so their notes must be sorted before the
        // first and last keys are read. Equal starts keep track order, which also fixes the order
        // of hashing.
        for (PhrasePart& part : p.parts) std::stable_sort(part.notes.begin(), part.notes.end(), start_before);
        std::stable_sort(p.parts.begin(), p.parts.end(),
                         [](const PhrasePart& x, const PhrasePart& y) { return x.role < y.role; });
        const PhrasePart* melody = nullptr;
        for (const PhrasePart& part : p.parts)
            if (part.role == PhraseRole::Melody) {
                melody = &part;
                break;
            }
        // Without a melody the lowest role value stands in, chords before bass. A phrase of drums
        // alone leaves both keys unset.
        if (!melody)
            for (const PhrasePart& part : p.parts)
                if (part.role != PhraseRole::Drums) {
                    melody = &part;
                    break;
                }
        if (melody) {
            p.first_key = melody->notes.front().key;
            p.last_key = melody->notes.back().key;
        }
        // The hash covers the source, the window number and each note's role, key and start. Note
        // lengths and programs do not enter it.
        std::uint64_t h = 0xcbf29ce484222325ull;
        for (char c : source) fnv_byte(h, static_cast<std::uint8_t>(c));
        const auto m32 = static_cast<std::uint32_t>(m);
        for (int i = 0; i < 4; ++i) fnv_byte(h, static_cast<std::uint8_t>((m32 >> (8 * i)) & 0xffu));
        for (const PhrasePart& part : p.parts)
            for (const daw::Note& n : part.notes) {
                fnv_byte(h, static_cast<std::uint8_t>(part.role));
                fnv_byte(h, n.key);
                fnv_byte(h, sixteenth_byte(n.start));
            }
        p.source = source;
        p.index = m;
        p.length = we - ws;
        p.tempo = bpm;
        p.fingerprint = h;
        p.density = static_cast<float>(total) / static_cast<float>(std::max(p.length, 1.0));
        p.key_minor = key.mode == 1 ? 1 : 0;
        p.key_tonic = key.tonic % 12;
        out.push_back(std::move(p));
    }
    return out;
}

GuidePhrases load_guide_midi(const std::string& folder, double phrase_bars) {
    GuidePhrases out;
    namespace fs = std::filesystem;
    std::error_code ec;
    fs::directory_iterator it(folder, ec);
    if (ec) return out;
    std::vector<fs::path> files;
    for (; it != fs::directory_iterator(); it.increment(ec)) {
        if (ec) break;
        std::error_code kind_ec;
        const fs::path& p = it->path();
        const std::string ext = text::ascii_lower(p.extension().string());
        if ((ext == ".mid" || ext == ".midi" || ext == ".mod" || ext == ".xm" || ext == ".it" || ext == ".s3m") &&
            it->is_regular_file(kind_ec))
            files.push_back(p);
    }
    // Directory iteration has no guaranteed order; sorting keeps the phrase order, and with it
    // every index into the list, repeatable.
    std::sort(files.begin(), files.end());
    for (const fs::path& path : files) {
        const platform::FileReadResult read = platform::read_regular_file(path.string(), daw::kMaxSongFileBytes);
        if (!read.ok()) continue;
        const std::span<const std::uint8_t> bytes(reinterpret_cast<const std::uint8_t*>(read.bytes.data()),
                                                  read.bytes.size());
        const daw::ImportOutcome outcome = daw::import_file(path.string(), bytes);
        const auto* song = std::get_if<daw::ImportResult>(&outcome);
        if (!song) continue;
        std::vector<PhraseTrack> tracks;
        for (const daw::ImportedTrack& t : song->tracks) {
            PhraseTrack pt;
            pt.notes = t.notes;
            pt.channel = t.channel;
            pt.drums = !t.melodic;
            if (t.program != 0) pt.program = t.program;
            tracks.push_back(std::move(pt));
        }
        auto phrases = extract_phrases(tracks, song->length_beats, song->tempo_bpm, path.stem().string(), phrase_bars);
        if (phrases.empty()) continue;
        ++out.files;
        for (Phrase& p : phrases) out.phrases.push_back(std::move(p));
    }
    return out;
}

}  // namespace tovu::medley
