// The song planner's readers of outside text: a request, lyrics, a model's
// reply, a settings line, a song length, a "notes:" theme and lyric blocks.
// Properties: the generated song stays inside its documented ranges, its
// settings line reads back to the same line, and theme notes are bounded.
#include <cctype>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <string>

#include "compose/prompt_words.h"
#include "fuzz_input.h"
#include "song/generate_song.h"
#include "song/plan_text.h"
#include "song/song_cycle.h"
#include "song/song_harmony.h"
#include "song/song_length.h"
#include "song/song_metrics.h"

using namespace tovu::song;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    tovu::fuzz::FuzzInput in(data, size);
    const std::uint8_t choice = in.byte();
    const auto pieces = tovu::fuzz::split_pieces(in.rest(), '\x1f', 5);
    auto piece = [&](std::size_t i) { return i < pieces.size() ? std::string(pieces[i]) : std::string(); };

    const auto length = parse_song_length(piece(3));
    FUZZ_CHECK(length.kind <= 3 && length.seconds >= 0 && length.seconds <= 1800);

    SongRequest rq;
    rq.prompt = piece(0);
    rq.lyrics = piece(1);
    rq.plan = tovu::compose::parse_part_spec_text(piece(2));
    rq.length = length;
    rq.seed = choice;
    rq.length_factor = 0.25 + (choice % 8) * 0.25;
    const tovu::music::GeneratedSong s = generate_song(rq);
    FUZZ_CHECK(s.tempo >= 40 && s.tempo <= 220);
    FUZZ_CHECK(s.instruments.size() <= 9);
    FUZZ_CHECK(s.mode <= 1 && s.tonic <= 11);
    for (const auto& sec : s.sections) FUZZ_CHECK(sec.energy >= 0.05 && sec.energy <= 1.0 && sec.bars >= 1);
    for (double m : song_metrics(s)) FUZZ_CHECK(m >= 0 && m <= 1);

    const std::string line = write_plan_text(s);
    if (line.find(';', 0) != std::string::npos) {
        bool plain = true;
        for (const std::string& p : s.instruments) plain = plain && p.find(',') == std::string::npos && p.find(';') == std::string::npos;
        // A progression typed in the request is kept as written; the line
        // reads one back only when it is not a keyword and has no padding.
        for (const std::string* p : {&s.progression, &s.chorus_progression}) {
            std::string low;
            for (char c : *p) low += static_cast<char>(c >= 'A' && c <= 'Z' ? c + 32 : c);
            plain = plain && p->find(';') == std::string::npos && low != "auto" && low != "same" &&
                    (p->empty() || (!std::isspace(static_cast<unsigned char>(p->front())) &&
                                    !std::isspace(static_cast<unsigned char>(p->back()))));
        }
        if (plain) FUZZ_CHECK(write_plan_text(apply_plan_text(s, line)) == line);
    }
    const tovu::music::GeneratedSong edited = apply_plan_text(s, piece(4));
    FUZZ_CHECK(edited.tempo >= 40 && edited.tempo <= 220);
    FUZZ_CHECK(edited.fifths >= -3 && edited.fifths <= 3);

    if (auto theme = read_notes_text(piece(4)))
        for (const auto& n : *theme) FUZZ_CHECK(n.key <= 127 && n.length > 0 && n.weight >= 0.05 && n.weight <= 1);
    (void)split_lyric_blocks(piece(1));
    (void)fit_chord_list(piece(2), choice & 1, choice % 12);
    return 0;
}
