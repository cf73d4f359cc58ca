/*
 * Turns a decoded recording or MIDI song into the text of a module. Both converters take the same
 * path: load through audioan, return its error text unchanged as the failure, otherwise append
 * header, comments and `bind` lines to one string and hand it over. They share no state, and the
 * names they bind start with the caller's ident.
 */
#include "convert/convert_media.h"

#include <variant>

#include "audioan/decoded_song.h"
#include "audioan/midi_song.h"

namespace tovu::convert {

Converted convert_audio(const std::string& path, const std::string& ident, bool compress) {
    auto got = audioan::decode_song(path, path);
    if (auto* err = std::get_if<std::string>(&got)) return Converted::failure(std::move(*err));
    const audioan::DecodedSong& song = std::get<audioan::DecodedSong>(got);
    const std::string rate = std::to_string(song.sample_rate);
    std::string out = generated_header("audio (PCM samples)", path);
    out += "# rate=" + rate + " Hz, channels=" + std::to_string(song.channels) + ", duration=" + fixed3(song.duration) +
           "s, mono samples=" + std::to_string(song.mono.size()) + "\n";
    // ".0" makes the whole-number rate a decimal, 44100 becoming "44100.0"; sample_rate has to
    // stay an integer type, since std::to_string of a floating value brings decimals of its own.
    out += "bind " + ident + "_rate = " + rate + ".0\n";
    out += "bind " + ident + "_dur = " + format_number(song.duration) + "\n";
    out += emit_f32_array(ident + "_pcm", song.mono, compress);
    out += "\n";
    out += "# " + ident + "_pcm holds the lossless mono PCM at " + ident + "_rate.\n";
    out += "# Feed it to your audio path (e.g. a sample-playback builtin) or analyse it.\n";
    return Converted::module(std::move(out));
}

Converted convert_midi(const std::string& path, const std::string& ident, bool compress) {
    auto got = audioan::midi_song_load(path);
    if (auto* err = std::get_if<std::string>(&got)) return Converted::failure(std::move(*err));
    const audioan::MidiSong& song = std::get<audioan::MidiSong>(got);
    std::vector<float> notes;
    notes.reserve(song.notes.size() * 5);
    for (const audioan::MidiNote& n : song.notes) {
        // Five values per note, so note i starts at 5 * i: start 1.5, length 0.25, key 60,
        // velocity 100, channel 0 gives 1.5, 0.25, 60, 100, 0. The casts are required, as a braced
        // list refuses an integer variable narrowed to float.
        notes.insert(notes.end(), {n.start, n.length, static_cast<float>(n.key), static_cast<float>(n.velocity),
                                   static_cast<float>(n.channel)});
    }
    const std::string count = std::to_string(song.notes.size());
    std::string out = generated_header("MIDI song (note events)", path);
    out += "# " + count + " notes, duration " + fixed3(song.duration) + "s\n";
    out += "bind " + ident + "_dur = " + format_number(song.duration) + "\n";
    out += emit_f32_array(ident + "_notes", notes, compress);
    out += "\n";
    out += "# " + ident + "_notes is flat [time,dur,midi,vel,channel] \u00d7 " + count + " \u2014 step it against a\n";
    out += "# clock and trigger tones (e.g. music_note / audio_tone) per event.\n";
    return Converted::module(std::move(out));
}

}  // namespace tovu::convert
