// Recordings and MIDI songs as generated modules.
#include <gtest/gtest.h>

#include "convert/convert_media.h"
#include "convert_fixture.h"

namespace convert_media_test {
namespace {

using namespace tovu::convert;
using namespace convert_fixture;

// Each test writes a small WAV or MIDI file, converts it and compares single lines of the
// generated text. line_with picks out the first line that starts with the given words, and returns
// a readable marker when there is none so that a failed comparison shows what was sought. The
// third argument of the converters asks for compression: long lists then become a blob_f32 string,
// whose start alone is checked, while short ones stay as plain numbers. Error texts are compared
// through the error field of the same result.
std::string line_with(const std::string& text, const std::string& start) {
    // The search includes the newline before the line, so the very first line of the text cannot
    // match. A last line without a newline still works, because substr cuts an oversized length at
    // the end of the string.
    const std::size_t at = text.find("\n" + start);
    if (at == std::string::npos) return "<missing " + start + ">";
    return text.substr(at + 1, text.find('\n', at + 1) - at - 1);
}

TEST(ConvertAudio, RateDurationAndMonoSamples) {
    const auto dir = fresh_dir("audio");
    // Duration is frames divided by rate: 22050 / 48000 = 0.459375, which the comment rounds to
    // 0.459 while the binding keeps it in full. The stereo case still counts 22050 mono samples,
    // one per frame.
    const struct {
        std::uint32_t rate;
        std::uint16_t channels;
        std::uint32_t frames;
        const char* comment;
        const char* dur;
    } cases[] = {
        {44100, 1, 44100, "# rate=44100 Hz, channels=1, duration=1.000s, mono samples=44100", "bind s_dur = 1.0"},
        {8000, 1, 12000, "# rate=8000 Hz, channels=1, duration=1.500s, mono samples=12000", "bind s_dur = 1.5"},
        {48000, 2, 22050, "# rate=48000 Hz, channels=2, duration=0.459s, mono samples=22050",
         "bind s_dur = 0.459375"},
    };
    for (const auto& c : cases) {
        const std::string path = (dir / "s.wav").string();
        // Both channel values are passed each time; wav_bytes reads just the first when the file
        // is mono.
        write_bytes(path, wav_bytes(c.rate, c.channels, c.frames, {16384, -8192}));
        const Converted got = convert_audio(path, "s", true);
        ASSERT_TRUE(got.ok) << got.error;
        EXPECT_NE(got.text.find("# source: " + path + "\n"), std::string::npos);
        EXPECT_EQ(line_with(got.text, "# rate="), c.comment);
        EXPECT_EQ(line_with(got.text, "bind s_rate"), "bind s_rate = " + std::to_string(c.rate) + ".0");
        EXPECT_EQ(line_with(got.text, "bind s_dur"), c.dur);
        // rfind with position 0 can match at the start alone, so this is a prefix test. The
        // encoded data after the quote is left unchecked.
        EXPECT_EQ(line_with(got.text, "bind s_pcm").rfind("bind s_pcm = blob_f32(\"", 0), 0u);
        EXPECT_NE(got.text.find("\n\n# s_pcm holds the lossless mono PCM at s_rate.\n# Feed it to your audio path "
                                "(e.g. a sample-playback builtin) or analyse it.\n"),
                  std::string::npos);
    }
    // Plain: every sample by the number rule; stereo is the channels' mean.
    const std::string path = (dir / "t.wav").string();
    // Full scale is 32768, so the channels are 16384 / 32768 = 0.5 and -8192 / 32768 = -0.25, with
    // a mean of 0.125 in each of the three frames.
    write_bytes(path, wav_bytes(8000, 2, 3, {16384, -8192}));
    const Converted plain = convert_audio(path, "t", false);
    ASSERT_TRUE(plain.ok);
    EXPECT_EQ(line_with(plain.text, "bind t_pcm"), "bind t_pcm = [0.125, 0.125, 0.125]");
    write_bytes(path, wav_bytes(8000, 1, 2, {0}));
    EXPECT_EQ(line_with(convert_audio(path, "t", false).text, "bind t_pcm"), "bind t_pcm = [0.0, 0.0]");
}

TEST(ConvertAudio, DecoderErrorsPassUnchanged) {
    const auto dir = fresh_dir("audio_err");
    const std::string missing = (dir / "nope.wav").string();
    EXPECT_EQ(convert_audio(missing, "n", true).error, missing + ": No such file or directory");
    const std::string empty = (dir / "empty.wav").string();
    // A well-formed header with an empty data chunk decodes without a read error, yet a module
    // with no samples is refused. This message comes without the file's path, unlike the one for a
    // missing file.
    write_bytes(empty, wav_bytes(8000, 1, 0, {0}));
    EXPECT_EQ(convert_audio(empty, "e", true).error, "decoded zero samples");
}

TEST(ConvertMidi, NotesFlatFiveNumbersEach) {
    const auto dir = fresh_dir("midi");
    const std::string path = (dir / "song.mid").string();
    // One quarter note of 480 ticks at 120 BPM lasts 0.5 s. The five numbers that follow are start
    // 0.0, length 0.5, key 60, velocity 100 and channel 0.
    write_bytes(path, midi_bytes({{60, 100, 0, 480}}));
    const Converted one = convert_midi(path, "song", true);
    ASSERT_TRUE(one.ok) << one.error;
    EXPECT_EQ(line_with(one.text, "# 1 notes"), "# 1 notes, duration 0.500s");
    EXPECT_EQ(line_with(one.text, "bind song_dur"), "bind song_dur = 0.5");
    // Compression is on, yet a list of five numbers is written out plainly.
    EXPECT_EQ(line_with(one.text, "bind song_notes"), "bind song_notes = [0.0, 0.5, 60.0, 100.0, 0.0]");
    EXPECT_NE(one.text.find("\n\n# song_notes is flat [time,dur,midi,vel,channel] \u00d7 1 \u2014 step it against a\n"
                            "# clock and trigger tones (e.g. music_note / audio_tone) per event.\n"),
              std::string::npos);

    // The second note starts at tick 480 and ends at 720, so the song lasts 720 / 960 = 0.75 s.
    // With ten numbers the list is now long enough to become a blob.
    write_bytes(path, midi_bytes({{60, 100, 0, 480}, {64, 90, 480, 240}}));
    const Converted two = convert_midi(path, "song", true);
    EXPECT_EQ(line_with(two.text, "bind song_notes").rfind("bind song_notes = blob_f32(\"", 0), 0u);
    EXPECT_EQ(line_with(two.text, "# 2 notes"), "# 2 notes, duration 0.750s");

    // A track holding just its end marker is a valid song: the result has zero duration and an
    // empty list, where audio without samples is an error.
    write_bytes(path, midi_bytes({}));
    const Converted none = convert_midi(path, "song", true);
    EXPECT_EQ(line_with(none.text, "# 0 notes"), "# 0 notes, duration 0.000s");
    EXPECT_EQ(line_with(none.text, "bind song_dur"), "bind song_dur = 0.0");
    EXPECT_EQ(line_with(none.text, "bind song_notes"), "bind song_notes = []");
}

TEST(ConvertMidi, ReadAndParseErrors) {
    const auto dir = fresh_dir("midi_err");
    const std::string missing = (dir / "gone.mid").string();
    EXPECT_EQ(convert_midi(missing, "g", true).error, missing + ": No such file or directory");
    const std::string junk = (dir / "junk.mid").string();
    // The file exists and can be read, so the failure comes from the parser and carries its
    // prefix. The rest of the message is not fixed by this test.
    write_bytes(junk, "not a midi file");
    EXPECT_EQ(convert_midi(junk, "j", true).error.rfind("midi parse: ", 0), 0u);
}

}  // namespace
}  // namespace convert_media_test
