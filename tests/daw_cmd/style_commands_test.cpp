// The song portrait commands, the style library scan over a folder of
// exported songs, and composed notes read back from an exported MIDI file
// by midicsv.
#include <algorithm>
#include <iterator>
#include <set>

#include "builtins/daw/daw_style_family.h"
#include "daw_fixture.h"
#include "platform/process_runner.h"

namespace daw_cmd_test {
namespace {

// Drives the song portrait, library scan and MIDI export commands by name and checks the text,
// files and project metadata they leave behind. Most tests begin with write_song(), whose fixed
// key, progression and seed give a piece in A minor at 120 BPM, then save or export it into dir()
// and read it back. Reuse of stored results is shown by planting a marker in the stored story or
// cache file: if the marker comes back, nothing was computed again. Direct access to the engine's
// project holds state().lock(), and that scope ends before the next command is called.
constexpr const char* kEmptyStory = "An empty project: nothing to describe yet.";

class DawStyle : public DawCommands {
protected:
    // A bass and a melody of 8 bars in the first two tracks.
    void write_song() {
        // A failed ASSERT_ leaves write_song() but not the calling test, which goes on with a
        // partial song. The checked indices pin the bass to track 0 and the melody to track 1, the
        // numbers later calls use.
        ASSERT_EQ(num("daw_track_add", {S("synth")}), 0);
        // The clip starts at beat 0 and lasts 32 beats, which is 8 bars of four beats and so
        // matches bars=8 below.
        ASSERT_EQ(num("daw_clip_add_midi", {N(0), N(0), N(32)}), 0);
        ASSERT_GT(num("daw_th_generate", {N(0), N(0), S("bars=8;kind=bass;key=A minor;prog=i VI III VII;seed=3")}), 0);
        ASSERT_EQ(num("daw_track_add", {S("synth")}), 1);
        ASSERT_EQ(num("daw_clip_add_midi", {N(1), N(0), N(32)}), 0);
        ASSERT_GT(num("daw_th_generate", {N(1), N(0), S("bars=8;kind=melody;key=A minor;prog=i VI III VII;seed=3")}), 0);
    }
    // Returns the keys in stored order with duplicates kept, since a caller counts them to show
    // that no pair was appended twice.
    std::vector<std::string> meta_keys() {
        auto g = state().lock();
        std::vector<std::string> keys;
        for (const auto& [k, v] : state().engine().project.meta) keys.push_back(k);
        return keys;
    }
    // The scan's entries, eight values each, numbers written as text.
    std::vector<std::vector<std::string>> scan(const std::string& folder) {
        BuiltinResult r = raw("daw_lib_scan", {S(folder)});
        std::vector<std::vector<std::string>> out;
        // A failed command gives an empty list and reports nothing here; callers notice through
        // their own checks on the size or the listed paths.
        if (!r.ok()) return out;
        const auto& items = r.value().as_list().items();
        EXPECT_EQ(items.size() % 8, 0u);
        // The bound leaves out a ragged tail instead of reading past the end: 17 items would give
        // two entries, and the check above reports the odd one.
        for (std::size_t i = 0; i + 8 <= items.size(); i += 8) {
            std::vector<std::string> e;
            // The slots are path, stem, key, tempo, a number, progression, story and fields. Slot
            // 4 is the one read as a number, rounded to whole text such as "8"; the rest must
            // already be strings.
            for (std::size_t k = 0; k < 8; ++k)
                e.push_back(k == 4 ? std::to_string(std::lround(items[i + k].as_number())) : items[i + k].as_str());
            out.push_back(std::move(e));
        }
        return out;
    }
    // Changes the stored story behind the commands' back, without touching state().revision. It
    // does nothing if no style_story pair exists, so a command that stores a portrait has to run
    // first.
    void set_story(const std::string& s) {
        auto g = state().lock();
        for (auto& [k, v] : state().engine().project.meta)
            if (k == "style_story") v = s;
    }
};

TEST_F(DawStyle, ThumbprintRefreshesOnlyAfterEdits) {
    EXPECT_EQ(c("daw_style_fields"), "");
    EXPECT_EQ(c("daw_style_thumbprint"), kEmptyStory);
    // Describing an empty project stores a story but leaves the fields text empty.
    EXPECT_EQ(c("daw_style_fields"), "");
    // A second read without an edit describes nothing again.
    set_story("kept");
    EXPECT_EQ(c("daw_style_thumbprint"), "kept");
    write_song();
    // write_song() has edited the project, so the planted "kept" is out of date and must give way
    // to a real description.
    const std::string story = c("daw_style_thumbprint");
    EXPECT_NE(story.find(" piece in A minor at 120 BPM"), std::string::npos) << story;
    EXPECT_NE(story.find("Bass plays "), std::string::npos) << story;
    const std::string fields = c("daw_style_fields");
    // rfind with position 0 can match only at the very start, so a result of 0 means the text
    // begins with these pairs.
    EXPECT_EQ(fields.rfind("key=A minor;bpm=120;", 0), 0u) << fields;
    EXPECT_NE(fields.find(";bass.pattern="), std::string::npos) << fields;
    // The pairs are replaced in place, never doubled.
    const std::vector<std::string> keys = meta_keys();
    EXPECT_EQ(std::count(keys.begin(), keys.end(), "style_story"), 1);
    EXPECT_EQ(std::count(keys.begin(), keys.end(), "style_fields"), 1);
}

TEST_F(DawStyle, SavingStoresTheCurrentPortrait) {
    // No portrait is asked for before the save, so the text found in the file must come from the
    // save itself.
    write_song();
    const std::uint64_t rev = state().revision;
    ASSERT_EQ(num("daw_project_save", {S((dir() / "song.tovudaw").string())}), 1);
    EXPECT_EQ(state().revision, rev) << "storing the portrait is no edit";
    const std::string saved = slurp(dir() / "song.tovudaw");
    EXPECT_NE(saved.find("style_story"), std::string::npos);
    EXPECT_NE(saved.find("piece in A minor"), std::string::npos);
    // Saving again without an edit keeps what was stored.
    set_story("kept");
    ASSERT_EQ(num("daw_project_save", {S((dir() / "song.tovudaw").string())}), 1);
    EXPECT_EQ(c("daw_style_thumbprint"), "kept");
}

TEST_F(DawStyle, EditAppliesWordsWithoutStoringThem) {
    // With no stored fields the answer holds just what the words give: "sparse" sets the density
    // to 0.2 and "rising" the contour.
    EXPECT_EQ(c("daw_style_edit", {S("a sparse rising lead")}), "kind=melody;lead.density=0.2;lead.contour=rise");
    EXPECT_EQ(c("daw_style_edit", {N(120)}), "");
    {
        auto g = state().lock();
        state().engine().project.meta.emplace_back("style_fields", "key=C major;style=house;lead.density=0.50;drums=four");
    }
    // "busy" turns density 0.50 into 0.8 and "disco" replaces house, while key and drums carry
    // over from the stored fields.
    EXPECT_EQ(c("daw_style_edit", {S("busy disco")}), "key=C major;drums=four;lead.density=0.8;style=disco");
    EXPECT_EQ(c("daw_style_fields"), "key=C major;style=house;lead.density=0.50;drums=four");
}

TEST_F(DawStyle, PortraitOfASongFile) {
    EXPECT_EQ(c("daw_style_from_file", {S((dir() / "none.mid").string())}), "[]");
    write_song();
    const std::string mid = (dir() / "song.mid").string();
    ASSERT_EQ(num("daw_midi_export_project", {S(mid)}), 1);
    // c() gives the whole result as one text, so both the story and the fields can be searched for
    // in it.
    const std::string told = c("daw_style_from_file", {S(mid)});
    EXPECT_NE(told.find("piece in A minor at 120 BPM"), std::string::npos) << told;
    EXPECT_NE(told.find("key=A minor;bpm=120;"), std::string::npos) << told;
    // The temporary stream is destroyed at the end of the statement, which flushes and closes the
    // file before the command reads it.
    std::ofstream(dir() / "junk.mid") << "not a song";
    EXPECT_EQ(c("daw_style_from_file", {S((dir() / "junk.mid").string())}), "[]");
}

TEST(StyleLibraryNames, CacheNameKeepsLettersAndHashesThePath) {
    const std::string a = style_cache_name("/songs/a/My Song (v2).mid", 100, 5);
    // The space and both brackets each become an underscore, and one more separates the stem from
    // the rest, hence two after "v2".
    EXPECT_EQ(a.rfind("My_Song__v2__", 0), 0u) << a;
    EXPECT_TRUE(a.ends_with(".txt")) << a;
    EXPECT_NE(a, style_cache_name("/songs/b/My Song (v2).mid", 100, 5)) << "same stem, size and second";
    EXPECT_NE(a, style_cache_name("/songs/a/My Song (v2).mid", 100, 6));
    EXPECT_EQ(style_cache_name("/x/Ünïcode1.mid", 1, 1).rfind("Ünïcode1_", 0), 0u);
    EXPECT_EQ(spec_field_value("key=C major;bpm=120;prog=I V", "bpm"), "120");
    // The name must match a whole key: "keys" is not "key", and case counts. An empty value and a
    // missing key both read as empty text.
    EXPECT_EQ(spec_field_value("keys=x;key=", "key"), "");
    EXPECT_EQ(spec_field_value("Key=x", "key"), "");
}

TEST_F(DawStyle, LibraryScanListsSongsAndReusesItsCache) {
    write_song();
    namespace fs = std::filesystem;
    const fs::path lib = dir() / "lib";
    // The folders probe the limits of the walk: a song four folders down is listed, one five
    // folders down is not, and a dot folder is skipped.
    for (const char* sub : {"a/b/c/d", "a/b/c/d/e", ".hidden", "x", "y"}) fs::create_directories(lib / sub);
    const std::string mid = (dir() / "song.mid").string();
    ASSERT_EQ(num("daw_midi_export_project", {S(mid)}), 1);
    for (const char* name : {"One.MID", "two.midi", "a/b/c/d/deep.mid", "a/b/c/d/e/deeper.mid", ".hidden/h.mid",
                             "x/same.mid", "y/same.mid"})
        fs::copy_file(mid, lib / name);
    std::ofstream(lib / "broken.mid") << "MThd broken";
    std::ofstream(lib / "sound.wav") << "RIFF";
    const std::vector<std::vector<std::string>> first = scan(lib.string());
    std::vector<std::string> listed;
    for (const auto& e : first) listed.push_back(e[0]);
    // The order is that of the path's bytes, so "One.MID" comes before "a/..." because capitals
    // sort before small letters. broken.mid and sound.wav must be absent.
    const std::vector<std::string> want = {(lib / "One.MID").string(), (lib / "a/b/c/d/deep.mid").string(),
                                           (lib / "two.midi").string(), (lib / "x/same.mid").string(),
                                           (lib / "y/same.mid").string()};
    EXPECT_EQ(listed, want);
    ASSERT_EQ(first.size(), 5u);
    EXPECT_EQ(std::vector<std::string>(first[0].begin() + 1, first[0].begin() + 5),
              (std::vector<std::string>{"One", "A minor", "120", "8"}));
    EXPECT_EQ(first[0][5], spec_field_value(first[0][7], "prog"));
    EXPECT_NE(first[0][6].find("piece in A minor at 120 BPM"), std::string::npos) << first[0][6];
    // One cache file per song, the two songs named alike included.
    std::set<std::string> cached;
    for (const auto& e : fs::directory_iterator(lib / ".theory")) cached.insert(e.path().filename().string());
    EXPECT_EQ(cached.size(), 5u);
    // A second scan reads the cache: a story written there comes back.
    for (const std::string& name : cached) {
        // The stem and its separator are enough to find the file without knowing the hashed part
        // of the name.
        if (!name.starts_with("two_")) continue;
        // The cache holds the story, the fields and the number for slot 4, one per line. The
        // values differ from the real A minor, 120 and 8, so they can only come from this file.
        std::ofstream(lib / ".theory" / name) << "cached story\nkey=E minor;bpm=99;prog=i\n3";
    }
    const std::vector<std::vector<std::string>> second = scan(lib.string());
    ASSERT_EQ(second.size(), 5u);
    EXPECT_EQ(second[2], (std::vector<std::string>{(lib / "two.midi").string(), "two", "E minor", "99", "3", "i",
                                                   "cached story", "key=E minor;bpm=99;prog=i"}));
    EXPECT_EQ(second[0], first[0]);
    EXPECT_EQ(c("daw_lib_scan", {S((dir() / "missing").string())}), "[]");
}

// Two different songs that share a stem, a size and a modification second
// (a tempo patched in place keeps the size) must each keep their own
// portrait: a cache name without the folder would hand the second song the
// first one's key and tempo.
TEST_F(DawStyle, LibraryScanKeepsSongsOfOneStemApart) {
    write_song();
    namespace fs = std::filesystem;
    const fs::path lib = dir() / "lib";
    for (const char* sub : {"x", "y"}) fs::create_directories(lib / sub);
    const std::string mid = (lib / "x" / "same.mid").string();
    ASSERT_EQ(num("daw_midi_export_project", {S(mid)}), 1);
    std::string bytes;
    {
        std::ifstream in(mid, std::ios::binary);
        bytes.assign(std::istreambuf_iterator<char>(in), {});
    }
    const std::size_t tempo = bytes.find("\xFF\x51\x03");
    // Without this stop, npos + 3 would wrap round to 2 and the patch would land in the file
    // header.
    ASSERT_NE(tempo, std::string::npos);
    // The three bytes are the big-endian number 0x0927C0, which is 600000, and 60000000 / 600000 =
    // 100.
    const char slower[3] = {0x09, 0x27, static_cast<char>(0xC0)};  // 600000 us a beat: 100 BPM
    bytes.replace(tempo + 3, 3, slower, 3);
    std::ofstream(lib / "y" / "same.mid", std::ios::binary) << bytes;
    ASSERT_EQ(fs::file_size(lib / "y" / "same.mid"), fs::file_size(mid));
    // The time is copied after the write, since writing sets a new one. Size and time now agree,
    // which leaves the folder as the difference in name.
    fs::last_write_time(lib / "y" / "same.mid", fs::last_write_time(mid));
    // The first pass fills the cache and the second reads it, so a mix-up in either writing or
    // reuse would show.
    for (int pass = 0; pass < 2; ++pass) {
        const std::vector<std::vector<std::string>> got = scan(lib.string());
        ASSERT_EQ(got.size(), 2u);
        EXPECT_EQ(got[0][3], "120") << "pass " << pass;
        EXPECT_EQ(got[1][3], "100") << "pass " << pass;
    }
}

// The composed notes of a clip, exported as MIDI and read back by an
// independent reader, are the notes the clip holds.
TEST_F(DawStyle, ComposedNotesSurviveMidiExportAsMidicsvReadsThem) {
    write_song();
    const std::string mid = (dir() / "bass.mid").string();
    ASSERT_EQ(num("daw_midi_export", {N(0), S(mid)}), 1);
    const tovu::platform::ProcessResult r = tovu::platform::run_process({"midicsv", mid});
    if (!r.started) GTEST_SKIP() << "midicsv is not installed";
    ASSERT_EQ(r.exit_code, 0);
    int division = 0;
    // A multiset keeps two notes that share tick and key, which a set would merge and so hide a
    // lost one.
    std::multiset<std::pair<long, int>> heard;  // (tick, key) of each note-on with velocity
    std::istringstream lines(r.out);
    for (std::string line; std::getline(lines, line);) {
        std::vector<std::string> f;
        std::stringstream ss(line);
        // Cells are split at commas and lose their leading spaces: "2, 480, Note_on_c, 0, 45, 96"
        // gives tick 480 in f[1], key 45 in f[4] and velocity 96 in f[5].
        for (std::string cell; std::getline(ss, cell, ',');) f.push_back(cell.substr(cell.find_first_not_of(' ')));
        if (f.size() >= 6 && f[2] == "Header") division = std::stoi(f[5]);
        // A note-on with velocity 0 means note-off in MIDI and is left out. The size and name
        // tests come first so that stoi never sees the cells of other rows.
        if (f.size() >= 6 && f[2] == "Note_on_c" && std::stoi(f[5]) > 0) heard.insert({std::stol(f[1]), std::stoi(f[4])});
    }
    ASSERT_GT(division, 0);
    std::multiset<std::pair<long, int>> written;
    const auto count = static_cast<std::size_t>(num("daw_clip_get", {N(0), N(0), S("notes")}));
    {
        auto g = state().lock();
        // Starts are in beats and the file counts ticks, so beat 1.5 at a division of 480 becomes
        // tick 720. Length and velocity are not compared.
        for (const auto& n : state().engine().project.tracks[0].clips[0].notes)
            written.insert({std::lround(n.start * division), n.key});
    }
    EXPECT_EQ(written.size(), count);
    EXPECT_EQ(heard, written);
}

}  // namespace
}  // namespace daw_cmd_test
