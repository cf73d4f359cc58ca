/*
 * Builds the two texts for a language model by plain concatenation. The system text fixes the
 * reply format, then adds the plugin guide and the role glossary; the request lists the permitted
 * genres and roles and ends with an empty JSON object to fill in. Both lists are read on each
 * call, so a new genre preset shows up in the request without an edit here.
 */
#include "song/song_prompts.h"

#include <algorithm>

#include "assist/word_match.h"
#include "daw/soundcat/role_glossary.h"
#include "music/genre_tables.h"
#include "song/song_words.h"

namespace tovu::song {

std::string_view role_glossary() { return daw::role_glossary_text(); }

std::string song_model_system() {
    std::string out = "You plan songs for a music program. Reply with one JSON object only, no other text.\n";
    out += daw::plugin_guide_text();
    out += role_glossary();
    return out;
}

// The description goes in unchanged, ahead of the instructions. Without lyrics the note stays
// empty and leaves a blank line between the two.
std::string song_model_prompt(std::string_view description, std::string_view lyrics) {
    std::string genres;
    for (const music::GenrePreset& p : music::genre_presets()) {
        if (!genres.empty()) genres += ", ";
        genres += p.name;
    }
    std::string roles;
    for (std::string_view r : plan_role_names()) {
        if (!roles.empty()) roles += ", ";
        roles += r;
    }
    std::string note;
    // Trimming serves only to tell whether there is any lyric at all. The count is taken on the
    // untrimmed text as line feeds plus one, so two lines joined by one line feed give 2, and
    // blank lines between verses count too.
    if (!assist::trim(lyrics).empty())
        note = "The song has lyrics (" + std::to_string(std::count(lyrics.begin(), lyrics.end(), '\n') + 1) + " lines).";
    std::string out = "Description: ";
    out += description;
    out += '\n';
    out += note;
    out += "\nFill in this JSON for the song. genre: one of [";
    out += genres;
    out += "]. bpm: a number. key: like \"F# minor\". progression: 4 chords for the verse that suit the genre and the "
           "mood, Roman numerals in the key (upper case major, lower case minor, b for a borrowed chord) like \"i VI "
           "III VII\". chorus_progression: 4 chords for the chorus, or \"\" when it uses the verse's. structure: "
           "sections with bars like \"intro 8, verse 16, chorus 8, outro 8\". instruments: 3 to 6 of [";
    out += roles;
    out += "]. arc: how the song feels over time, one of [release, slow burn, bittersweet, triumph, melancholy, storm, "
           "lullaby]. intro: how the song opens, one of [swell, solo, beat, theme, cold, drone] (pads fading in, one "
           "instrument alone, the groove first, the hook first, a cold open on the chorus, a drone). feel: per kind "
           "of section how hard the vocal pushes (0 restrained .. 1 forceful) and its mood (-1 sad .. 1 happy), like "
           "[{\"section\": \"verse\", \"vocal\": 0.3, \"valence\": -0.2}, {\"section\": \"chorus\", \"vocal\": 0.9, "
           "\"valence\": 0.3}].\n{\"genre\": \"\", \"bpm\": 0, \"key\": \"\", \"progression\": \"\", "
           "\"chorus_progression\": \"\", \"structure\": \"\", \"instruments\": \"\"}";
    return out;
}

}  // namespace tovu::song
