/*
 * Builds the text that asks a model for one role per part, and pairs that text with hand-written
 * answers for two made-up songs. Each example runs its song through build_import_prompt, so its
 * question keeps the wording of a real one when that wording changes. The replies do not follow
 * along: their part numbers count from 0 in the order in which the song functions fill s.parts,
 * and their roles are words from the list in import_reply.cpp. Moving a part or renaming a role
 * there means editing the reply by hand.
 */
#include "assist/import_prompt.h"

#include <algorithm>

#include "assist/import_describe.h"
#include "assist/import_reply.h"
#include "assist/word_match.h"
#include "seqhelp/note_patterns.h"

namespace tovu::assist {

namespace {

// Notes as a standard MIDI file without controllers delivers them.
ImportNote note(double start, double length, unsigned key, float velocity) {
    // The cast is needed because braces reject a narrowing from unsigned. The keys passed in here
    // run from 36 to 67, well inside eight bits.
    return {start, length, static_cast<std::uint8_t>(key), velocity};
}

ImportNote pattern_note(seqhelp::NotePattern pattern, int step) {
    const seqhelp::PatternStep s = seqhelp::pattern_step(pattern, step);
    return {s.start, s.length, s.key, s.velocity};
}

ImportPart part(std::string name, std::optional<std::uint8_t> program) {
    ImportPart p;
    p.name = std::move(name);
    // Program 0 is a valid program, so only has_program tells a drum part apart: "Part 5" has
    // program 0 with has_program true, "Kit" has program 0 with has_program false.
    p.has_program = program.has_value();
    p.program = program.value_or(0);
    return p;
}

ImportSong dubstep_song() {
    ImportSong s;
    s.tempo = 140;
    s.length = 64;
    ImportPart drums = part("Drums", std::nullopt);
    for (int c = 0; c < 32; ++c) {
        // One pass covers two beats, so 32 passes fill the 64 beats of the song: c = 31 gives b =
        // 62, and its last note starts at 63.5.
        const double b = 2.0 * c;
        drums.notes.push_back(note(b, 0.1, 36, 0.85f));
        drums.notes.push_back(note(b + 1.0, 0.1, 38, 0.85f));
        drums.notes.push_back(note(b + 0.5, 0.1, 42, 0.85f));
        drums.notes.push_back(note(b + 1.5, 0.1, 42, 0.85f));
    }
    ImportPart wub = part("Wub", 38);
    for (int n = 0; n < 32; ++n) wub.notes.push_back(pattern_note(seqhelp::NotePattern::LowChromatic, n));
    ImportPart low = part("Low", 38);
    for (int n = 0; n < 16; ++n) low.notes.push_back(pattern_note(seqhelp::NotePattern::BassMinorThird, n));
    ImportPart lead = part("Lead", 81);
    for (int n = 0; n < 32; ++n) lead.notes.push_back(pattern_note(seqhelp::NotePattern::HighChromatic, n));
    ImportPart seq = part("Seq", 5);
    for (int n = 0; n < 128; ++n) seq.notes.push_back(pattern_note(seqhelp::NotePattern::DiminishedArp, n));
    ImportPart atmos = part("Atmos", 89);
    // Four keys start together every 8 beats and last 7.8, so a chord ends 0.2 beats before the
    // next one and the overlap stays at four notes.
    for (int c = 0; c < 8; ++c)
        for (unsigned k : {52u, 55u, 59u, 62u}) atmos.notes.push_back(note(8.0 * c, 7.8, k, 0.6f));
    s.parts = {drums, wub, low, lead, seq, atmos};
    return s;
}

ImportSong house_song() {
    ImportSong s;
    s.tempo = 126;
    s.length = 32;
    ImportPart kit = part("Kit", std::nullopt);
    for (int b = 0; b < 64; ++b) {
        kit.notes.push_back(note(b, 0.1, 36, 0.8f));
        kit.notes.push_back(note(b + 0.25, 0.1, 42, 0.8f));
        kit.notes.push_back(note(b + 0.5, 0.1, 38, 0.8f));
        kit.notes.push_back(note(b + 0.75, 0.1, 42, 0.8f));
    }
    ImportPart bass = part("Bass", 38);
    for (int n = 0; n < 64; ++n) bass.notes.push_back(pattern_note(seqhelp::NotePattern::LowWholeTone, n));
    ImportPart chords = part("Chords", 89);
    for (int c = 0; c < 8; ++c)
        for (unsigned k : {52u, 59u, 64u, 67u}) chords.notes.push_back(note(4.0 * c, 3.8, k, 0.7f));
    ImportPart melody = part("Melody", 80);
    for (int n = 0; n < 32; ++n) melody.notes.push_back(pattern_note(seqhelp::NotePattern::MidChromatic, n));
    ImportPart keys = part("Part 5", 0);
    for (int n = 0; n < 128; ++n) keys.notes.push_back(pattern_note(seqhelp::NotePattern::AugmentedArp, n));
    s.parts = {kit, bass, chords, melody, keys};
    return s;
}

constexpr std::string_view kExampleFile = "example.mid";

}  // namespace

std::string build_import_prompt(std::string_view file_name, const ImportSong& song) {
    std::string out = describe_import_parts(file_name, song);
    out += "\nRoles to choose from: ";
    out += import_roles_text();
    out += ".\nGive the role of every part. Use a variety of roles that fit together as one song.";
    // One part with drum_sample set is enough to add the sample question. Neither example song
    // sets it, so their prompts lack the question and their replies carry no "sample" key.
    const bool drum_samples = std::any_of(song.parts.begin(), song.parts.end(), [](const ImportPart& p) { return p.drum_sample; });
    if (drum_samples)
        out += "\nFor a drum or percussion part also give \"sample\": two or three words to look for a matching drum "
               "sample with in a sample library (like \"crash cymbal\", \"snare\", \"closed hat\", \"kick\", \"low tom\").";
    return out;
}

ImportExample import_example_dubstep() {
    return {build_import_prompt(kExampleFile, dubstep_song()),
            R"({"style": "dubstep", "parts": [{"part": 0, "role": "drums"}, {"part": 1, "role": "wobble bass"}, )"
            R"({"part": 2, "role": "sub bass"}, {"part": 3, "role": "supersaw lead"}, {"part": 4, "role": "pluck"}, )"
            R"({"part": 5, "role": "warm pad"}]})"};
}

ImportExample import_example_house() {
    return {build_import_prompt(kExampleFile, house_song()),
            R"({"style": "house", "parts": [{"part": 0, "role": "drums"}, {"part": 1, "role": "rolling bass"}, )"
            R"({"part": 2, "role": "warm pad"}, {"part": 3, "role": "supersaw lead"}, {"part": 4, "role": "arp"}]})"};
}

ImportExample import_example_for(std::string_view genre) {
    // The list holds "house" and "deep house" too, so these get the dubstep example. A word
    // outside it, such as "techno" or an empty text, gets the house example.
    const bool generator_genre =
        is_one_of(genre, {"edm", "trap", "house", "riddim", "trance", "garage", "dubstep", "hyperpop", "big room",
                          "breakbeat", "hardstyle", "neurofunk", "deep house", "bass house", "future bass", "colour bass",
                          "drum and bass", "melodic dubstep"});
    return generator_genre ? import_example_dubstep() : import_example_house();
}

}  // namespace tovu::assist
