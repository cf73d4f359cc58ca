/*
 * Builds the prompt text by running the import's own instrument choice once for each song role and
 * describing the result. A fixed guide, the glossary and the voice rules come first, followed by
 * one line per role in the order of the role word list. Because resolve_part_instrument does the
 * choosing, the lines follow its rules without a second table here.
 */
#include "aitools/role_palette.h"

#include <vector>

#include "aitools/import_choice.h"
#include "daw/project/polyphony.h"
#include "daw/soundcat/role_glossary.h"
#include "daw/soundcat/sound_analysis.h"
#include "daw/util/workstation_text.h"

namespace tovu::aitools {

std::string describe_song_roles(std::string_view genre, const ImportCatalogue& catalogue) {
    std::string text = daw::plugin_guide_text();
    text += daw::role_glossary_text();
    text +=
        "\nWhat each role will sound like in this song (every one of these is in tune). Each part says its voices: "
        "mono (one note at a time) or poly (chords, overlapping notes). A sound marked mono voice plays one note at a "
        "time (basslines, leads, 808s, single melodies): never give its role to a poly part, it would drop the chord "
        "notes; give a poly part a pad, chords, stab chord, keys, pluck or arp role:\n";
    std::vector<std::string> used;
    for (std::string_view role : daw::song_role_words()) {
        const daw::VoiceClass cls = daw::role_poly_class(role);
        const PartVoice voice = cls == daw::VoiceClass::Chordal   ? PartVoice::Poly
                                : cls == daw::VoiceClass::OneNote ? PartVoice::Mono
                                                                  : PartVoice::Unknown;
        // Each role is asked about as part 0 at tempo 120 with seed 0, so the line shows one
        // representative sound; a real part with another number, tempo or seed may get a different
        // one.
        const InstrumentChoice c = resolve_part_instrument(catalogue, genre, role, 0, 120, 0, "", used, voice);
        if (c.kind == "auto") {
            text += "- " + std::string(role) + ": General MIDI soundfont (real sampled instruments)\n";
            continue;
        }
        std::string words;
        if (c.sound_ref.size() >= 5 && c.sound_ref.ends_with(".tovu")) {
            if (auto traits = daw::soundcat_traits(c.sound_ref)) {
                std::string joined;
                for (const std::string& w : daw::sound_traits_describe(*traits)) {
                    // The heading already says that every sound is in tune, so repeating it on
                    // each line would add nothing.
                    if (w == "in tune") continue;
                    if (!joined.empty()) joined += ", ";
                    joined += w;
                }
                words = " (" + joined + ")";
            }
        }
        std::string voice_note;
        // The note reflects the sound actually chosen, not the voice class requested for the role.
        // An unknown mode adds no note.
        switch (choice_voice_mode(c)) {
            case PartVoice::Poly: voice_note = " [poly voice: plays chords]"; break;
            case PartVoice::Mono: voice_note = " [mono voice: one note at a time]"; break;
            default: break;
        }
        text += "- " + std::string(role) + ": " + c.label + words + voice_note + "\n";
    }
    return text;
}

}  // namespace tovu::aitools
