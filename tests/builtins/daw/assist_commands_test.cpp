/*
 * Calls the DAW assistant commands by name through run_assist_daw_command and checks the optional
 * value that comes back. An unhandled name leaves the optional empty, while a handled one yields a
 * number, a text or a list. The first test passes literal arguments; the second builds a small
 * MIDI song on disk and passes its path to the prompt and genre commands. Both wrap their
 * arguments with the two helpers text and number.
 */
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "builtins/daw/assist_commands.h"

using namespace tovu::runtime;

namespace {

DawValue text(std::string s) {
    DawValue v;
    v.kind = DawValue::Text;
    v.text = std::move(s);
    return v;
}
// Leaves kind at its default, so the calls below count on a fresh DawValue being a number.
DawValue number(double d) {
    DawValue v;
    v.number = d;
    return v;
}

}  // namespace

TEST(AssistDawCommands, ArgumentsAndAnswers) {
    EXPECT_FALSE(run_assist_daw_command("daw_track_add", {}));
    auto avail = run_assist_daw_command("daw_ai_available", {});
    ASSERT_TRUE(avail);
    EXPECT_EQ(avail->kind, DawValue::Number);
    EXPECT_EQ(avail->number, 0);
    auto genres = run_assist_daw_command("daw_ai_genres", {});
    ASSERT_TRUE(genres);
    // "trap, hip hop" is 13 characters, so this compares the tail of the genre list. A text
    // shorter than 13 would wrap the subtraction and make substr throw.
    EXPECT_EQ(genres->text.substr(genres->text.size() - 13), "trap, hip hop");
    // The track switch is argument 2 read as a number (text or number).
    const std::string ask = "make this track sound like house";
    for (const DawValue& on : {number(1), text("0.9")}) {
        auto routed = run_assist_daw_command("daw_song_agent_route", {text(ask), number(0), on});
        ASSERT_TRUE(routed);
        ASSERT_EQ(routed->kind, DawValue::List);
        ASSERT_EQ(routed->list.size(), 2u);
        EXPECT_EQ(routed->list[0].text, "redesign");
    }
    // With argument 2 left out the track switch is off: the same sentence is now routed as a song
    // request, and its second entry is the genre.
    auto off = run_assist_daw_command("daw_song_agent_route", {text(ask)});
    ASSERT_EQ(off->list.size(), 2u);
    EXPECT_EQ(off->list[1].text, "house");
    // A number argument is read as its text.
    auto tempo = run_assist_daw_command("daw_song_agent_route", {number(120)});
    ASSERT_EQ(tempo->list.size(), 0u);
    auto parsed = run_assist_daw_command("daw_song_agent_parse", {text("[{\"tool\":\"tempo\",\"arg\":128}]")});
    ASSERT_EQ(parsed->list.size(), 2u);
    EXPECT_EQ(parsed->list[1].text, "128");
}

TEST(AssistDawCommands, SongFilePrompts) {
    // One saw lead note and one kick at 120 BPM, as a format-0 standard MIDI file.
    const std::string events = std::string("\x00\xFF\x51\x03\x07\xA1\x20", 7) + std::string("\x00\xC0\x51", 3) +
                               std::string("\x00\x90\x48\x64", 4) + std::string("\x00\x99\x24\x64", 4) +
                               std::string("\x60\x80\x48\x00", 4) + std::string("\x00\x89\x24\x00", 4) +
                               std::string("\x00\xFF\x2F\x00", 4);
    // MIDI chunk lengths are four bytes, big-endian. The events add up to 7+3+4+4+4+4+4 = 30
    // bytes, so the last byte is enough; past 255 the upper bytes would have to be filled too.
    const std::string len{static_cast<char>(0), static_cast<char>(0), static_cast<char>(0), static_cast<char>(events.size())};
    // The explicit 14 keeps the zero bytes, which would otherwise end the literal at "MThd". The
    // header says format 0, one track, 0x60 = 96 ticks per quarter note.
    const std::string smf = std::string("MThd\x00\x00\x00\x06\x00\x00\x00\x01\x00\x60", 14) + "MTrk" + len + events;
    const auto dir = std::filesystem::temp_directory_path() / ("tovu_assist_cmd_" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    const auto song = dir / "song.mid";
    const auto junk = dir / "notes.txt";
    // The temporary stream closes at the end of the statement, so the bytes are on disk before a
    // command opens the file.
    std::ofstream(song, std::ios::binary) << smf;
    std::ofstream(junk, std::ios::binary) << "not a song";

    auto prompt = run_assist_daw_command("daw_ai_prompt", {text(song.string())});
    ASSERT_TRUE(prompt);
    ASSERT_EQ(prompt->kind, DawValue::Text);
    EXPECT_EQ(prompt->text.rfind("File: song.mid\nTempo: 120 BPM, length ", 0), 0u) << prompt->text;
    // The program byte in the file is 0x51 = 81 counted from 0, and the prompt shows it counted
    // from 1.
    EXPECT_NE(prompt->text.find("GM program 82 \"Saw Lead\""), std::string::npos) << prompt->text;
    EXPECT_NE(prompt->text.find("drums (General MIDI percussion)"), std::string::npos) << prompt->text;
    EXPECT_NE(prompt->text.find("\nRoles to choose from: drums, sub bass"), std::string::npos);
    // A standard MIDI file never carries drum-sample parts.
    EXPECT_EQ(prompt->text.find("\"sample\""), std::string::npos);

    auto genre = run_assist_daw_command("daw_ai_genre_prompt", {text(song.string())});
    ASSERT_TRUE(genre);
    EXPECT_TRUE(genre->text.ends_with("What genre is this song? Answer with the genre only, as JSON like {\"genre\": \"house\"}."));
    // 40 characters reach just past "length ", so both prompts must open with the same song
    // summary.
    EXPECT_EQ(genre->text.substr(0, 40), prompt->text.substr(0, 40));

    auto guess = run_assist_daw_command("daw_ai_guess_genre", {text(song.string())});
    ASSERT_TRUE(guess);
    EXPECT_EQ(guess->text, "pop");

    // Unreadable and missing files answer the empty text.
    for (const char* name : {"daw_ai_prompt", "daw_ai_genre_prompt", "daw_ai_guess_genre"}) {
        for (const DawValue& arg : {text(junk.string()), text((dir / "missing.mid").string()), number(3)}) {
            auto r = run_assist_daw_command(name, {arg});
            // A file that cannot be read still gives a filled optional, unlike an unknown command
            // name.
            ASSERT_TRUE(r) << name;
            EXPECT_EQ(r->kind, DawValue::Text);
            EXPECT_EQ(r->text, "") << name;
        }
        auto none = run_assist_daw_command(name, {});
        ASSERT_TRUE(none);
        EXPECT_EQ(none->text, "");
    }

    // The worked examples: a prompt and a reply.
    auto example = run_assist_daw_command("daw_ai_example", {text("dubstep")});
    ASSERT_TRUE(example);
    ASSERT_EQ(example->kind, DawValue::List);
    ASSERT_EQ(example->list.size(), 2u);
    // Pins the exact length of the dubstep reply, so a change to that example's wording has to
    // change this number as well.
    EXPECT_EQ(example->list[1].text.size(), 231u);
    std::filesystem::remove_all(dir);
}
