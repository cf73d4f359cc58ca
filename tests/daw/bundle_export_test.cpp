/*
 * Checks what a song export writes, down to single bytes: ZIP archives, the project XML and MIDI
 * files. Small builders put notes in clips and clips in tracks of a Project, which then goes to
 * the writer under test. The result is searched as text, read at fixed offsets through
 * little-endian helpers, or parsed back into absolute ticks. Some archives also go to unzip, and
 * the XML to xmllint, where those programs are installed. Tests that need files work in a
 * temporary directory named by tag and process, and delete it as their last step.
 */
#include "daw/bundle/bundle_midi.h"
#include "daw/bundle/dawproject.h"
#include "daw/bundle/zip_writer.h"
#include "daw/midi/smf_reader.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "audio_check.h"
#include "engine_fixtures.h"

namespace tovu::daw {
namespace {

namespace fs = std::filesystem;
using testing::find_program;
using testing::run_capture;

// The process id keeps test processes that run side by side apart. An existing directory of the
// same name is wiped first, so a second call with the same tag in one process would delete the
// first caller's files: each test needs a tag of its own.
fs::path temp_dir(const std::string& tag) {
    fs::path d = fs::temp_directory_path() / ("tovu-" + tag + "-" + std::to_string(::getpid()));
    fs::remove_all(d);
    fs::create_directories(d);
    return d;
}

void write_file(const fs::path& p, const std::string& bytes) {
    // The stream is a temporary, so it is flushed and closed at the end of this statement, before
    // another program opens the file. Binary mode keeps newline bytes as they are.
    std::ofstream(p, std::ios::binary) << bytes;
}


// Puts four bytes together, lowest first, whatever the machine's own byte order. The step through
// uint8_t matters: where char is signed, a byte such as 0xFF would widen to all ones and spoil the
// higher bytes. The caller must see to it that at + 4 does not pass the end of the string.
std::uint32_t le32(const std::string& b, std::size_t at) {
    return std::uint32_t(std::uint8_t(b[at])) | std::uint32_t(std::uint8_t(b[at + 1])) << 8 |
           std::uint32_t(std::uint8_t(b[at + 2])) << 16 | std::uint32_t(std::uint8_t(b[at + 3])) << 24;
}
std::uint16_t le16(const std::string& b, std::size_t at) {
    return std::uint16_t(std::uint8_t(b[at]) | std::uint8_t(b[at + 1]) << 8);
}

TEST(ZipWriter, EmptyArchiveIsTheEndRecord) {
    std::string z = zip_stored({});
    ASSERT_EQ(z.size(), 22u);
    EXPECT_EQ(le32(z, 0), 0x06054B50u);
    // After the signature, the entry counts, the directory's size and offset and the comment
    // length are all 0.
    EXPECT_EQ(z.substr(4), std::string(18, '\0'));
}

TEST(ZipWriter, StoredEntriesLayout) {
    std::string z = zip_stored({{"metadata.xml", "abc"}, {"audio/x.wav", ""}});
    EXPECT_EQ(le32(z, 0), 0x04034B50u);
    EXPECT_EQ(le16(z, 4), 20);
    // Bit 11 marks the names as UTF-8; it is set for this plain ASCII name too.
    EXPECT_EQ(le16(z, 6), 0x0800);
    EXPECT_EQ(le16(z, 8), 0);       // stored
    // The date packs years since 1980, month and day as (0 << 9) | (1 << 5) | 1 = 0x0021. Month
    // and day count from 1, so a field of 0 would not be a valid date.
    EXPECT_EQ(le16(z, 12), 0x0021);  // 1980-01-01
    EXPECT_EQ(le32(z, 14), 0x352441C2u);  // CRC-32 of "abc"
    EXPECT_EQ(le32(z, 18), 3u);
    EXPECT_EQ(le32(z, 22), 3u);
    EXPECT_EQ(z.substr(30, 12), "metadata.xml");
    // The fixed header takes 30 bytes and the name 12, so data at 42 means that no extra field
    // lies between them.
    EXPECT_EQ(z.substr(42, 3), "abc");
    // Without an archive comment the end record is exactly 22 bytes, so it can be found by
    // counting back from the end.
    std::size_t end = z.size() - 22;
    EXPECT_EQ(le32(z, end), 0x06054B50u);
    EXPECT_EQ(le16(z, end + 8), 2);
    EXPECT_EQ(le16(z, end + 10), 2);
    std::uint32_t cd_off = le32(z, end + 16), cd_size = le32(z, end + 12);
    // The central directory must stop right where the end record begins, with no gap.
    EXPECT_EQ(cd_off + cd_size, end);
    EXPECT_EQ(le32(z, cd_off), 0x02014B50u);
    EXPECT_EQ(le32(z, cd_off + 42), 0u);  // first local header offset
}

TEST(ZipWriter, ArchivesOpenInUnzip) {
    auto unzip = find_program("unzip");
    if (!unzip) GTEST_SKIP() << "unzip not installed";
    fs::path dir = temp_dir("zip");
    std::string big(300000, '\0');
    // 7 and 13 share no factor, so the text runs through the letters a to m with a period of 13,
    // which deflate shrinks far below a quarter of its 300000 bytes.
    for (std::size_t i = 0; i < big.size(); ++i) big[i] = char((i * 7) % 13 + 'a');

    MemoryZipOutput mem;
    ZipWriter w(mem);
    ASSERT_TRUE(w.add("stored.txt", std::string_view("hello\n"), ZipMethod::Stored));
    ASSERT_TRUE(w.add("dir/deflated.txt", std::string_view(big), ZipMethod::Deflated));
    ASSERT_TRUE(w.add("empty-deflated", std::string_view(), ZipMethod::Deflated));
    // The bytes C3 A9 are one accented letter in UTF-8, so this entry has a name outside ASCII.
    ASSERT_TRUE(w.add("caf\xC3\xA9.txt", std::string_view("x"), ZipMethod::Stored));
    // finish() has to come before the bytes are used, since a reader finds the entries through the
    // directory at the archive's end.
    ASSERT_TRUE(w.finish());
    EXPECT_LT(mem.bytes().size(), big.size() / 4);  // the repetitive entry really is compressed
    write_file(dir / "a.zip", mem.bytes());
    auto test = run_capture({unzip->string(), "-t", (dir / "a.zip").string()});
    ASSERT_TRUE(test.has_value());
    EXPECT_NE(test->find("No errors detected"), std::string::npos) << *test;
    // With -p unzip prints the entry's content and nothing else, so the output can be compared
    // byte for byte.
    auto data = run_capture({unzip->string(), "-p", (dir / "a.zip").string(), "dir/deflated.txt"});
    ASSERT_TRUE(data.has_value());
    EXPECT_EQ(*data, big);

    // The same through a file descriptor, with one entry streamed from a file.
    write_file(dir / "src.bin", big);
    int out = ::open((dir / "b.zip").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    int in = ::open((dir / "src.bin").c_str(), O_RDONLY);
    ASSERT_GE(out, 0);
    ASSERT_GE(in, 0);
    // The test opened both descriptors and closes them itself, after finish() has written the
    // archive's last records through out.
    FdZipOutput fd_out(out);
    ZipWriter fw(fd_out);
    ASSERT_TRUE(fw.add_from_fd("src.bin", in, big.size(), ZipMethod::Deflated));
    ASSERT_TRUE(fw.finish());
    ::close(in);
    ::close(out);
    auto streamed = run_capture({unzip->string(), "-p", (dir / "b.zip").string(), "src.bin"});
    ASSERT_TRUE(streamed.has_value());
    EXPECT_EQ(*streamed, big);
    fs::remove_all(dir);
}

TEST(ZipWriter, MoreThan65535EntriesUseZip64Records) {
    MemoryZipOutput mem;
    ZipWriter w(mem);
    // 65539 entries are more than a 16-bit count can hold; cut to 16 bits, the number would read
    // as 3.
    const std::size_t n = 65536 + 3;
    for (std::size_t i = 0; i < n; ++i) ASSERT_TRUE(w.add("f" + std::to_string(i), std::string_view("x"), ZipMethod::Stored));
    ASSERT_TRUE(w.finish());
    const std::string& z = mem.bytes();
    std::size_t end = z.size() - 22;
    // The largest 16-bit value stands in for the count and sends the reader to the ZIP64 record.
    EXPECT_EQ(le16(z, end + 8), 0xFFFF);
    EXPECT_EQ(le32(z, end - 20), 0x07064B50u);  // locator
    // The ZIP64 parts are found backwards from the end record: first a locator of 20 bytes, then,
    // before it, a record of 56.
    EXPECT_EQ(le32(z, end - 20 - 56), 0x06064B50u);
    EXPECT_EQ(le32(z, end - 20 - 56 + 24), n);  // entries on this disk, low half
    auto unzip = find_program("unzip");
    // This returns instead of skipping, because the byte checks above have already run and count
    // without unzip.
    if (!unzip) return;
    fs::path dir = temp_dir("zip64");
    write_file(dir / "many.zip", z);
    auto test = run_capture({unzip->string(), "-tq", (dir / "many.zip").string()});
    ASSERT_TRUE(test.has_value());
    EXPECT_NE(test->find("No errors detected"), std::string::npos) << test->substr(0, 400);
    fs::remove_all(dir);
}

// An output that stands 5 GiB into an archive: the bytes before are not
// kept, the rest is held from that offset on.
class FarOutput final : public ZipOutput {
public:
    // 5 * 2^30 = 5368709120, above the 4294967295 that a 32-bit offset field can hold.
    static constexpr std::uint64_t kBase = 5ull << 30;
    bool append(std::span<const std::uint8_t> b) override {
        bytes.append(reinterpret_cast<const char*>(b.data()), b.size());
        return true;
    }
    // offset counts from the start of the whole archive, so kBase is taken off before the copy.
    // The test against kBase must come first: the subtraction is unsigned and would wrap for a
    // smaller offset. A range that reaches past the held bytes is refused, so a patch can
    // overwrite but not extend.
    bool patch(std::uint64_t offset, std::span<const std::uint8_t> b) override {
        if (offset < kBase || offset - kBase + b.size() > bytes.size()) return false;
        std::memcpy(bytes.data() + (offset - kBase), b.data(), b.size());
        return true;
    }
    // Counts the 5 GiB that are not held, which is what makes the writer place its first entry at
    // kBase.
    std::uint64_t size() const override { return kBase + bytes.size(); }
    // Index 0 here is archive offset kBase.
    std::string bytes;
};

std::uint64_t le64(const std::string& b, std::size_t at) {
    return std::uint64_t(le32(b, at)) | std::uint64_t(le32(b, at + 4)) << 32;
}

TEST(ZipWriter, OffsetsPastFourGiBUseZip64Records) {
    FarOutput out;
    ZipWriter w(out);
    ASSERT_TRUE(w.add("late.txt", std::string_view("abc"), ZipMethod::Stored));
    ASSERT_TRUE(w.finish());
    const std::string& z = out.bytes;
    // Local header of the entry at 5 GiB: plain 32-bit sizes.
    EXPECT_EQ(le32(z, 0), 0x04034B50u);
    EXPECT_EQ(le32(z, 18), 3u);
    // Local header 30, name 8 and data 3 put the central directory at index 41 of the held bytes.
    std::size_t cd = 30 + 8 + 3;
    ASSERT_EQ(le32(z, cd), 0x02014B50u);
    EXPECT_EQ(le16(z, cd + 6), 45);               // version needed for ZIP64
    EXPECT_EQ(le32(z, cd + 42), 0xFFFFFFFFu);     // offset moved to the extra field
    EXPECT_EQ(le16(z, cd + 30), 12);              // extra: id, size, 8-byte offset
    // The extra field follows the 46 fixed bytes of the directory header and the 8 of the name.
    // Its id and size take 2 bytes each, so the 64-bit offset starts 4 bytes in.
    EXPECT_EQ(le16(z, cd + 46 + 8), 0x0001);
    EXPECT_EQ(le64(z, cd + 46 + 8 + 4), FarOutput::kBase);
    std::size_t end = z.size() - 22;
    EXPECT_EQ(le32(z, end + 16), 0xFFFFFFFFu);
    // The directory entry is 46 + 8 + 12 = 66 bytes, so the ZIP64 record starts at 41 + 66 = 107,
    // which is also what counting back from the end gives.
    std::size_t end64 = end - 20 - 56;
    ASSERT_EQ(le32(z, end64), 0x06064B50u);
    EXPECT_EQ(le64(z, end64 + 48), FarOutput::kBase + cd);  // central directory offset
    // Offsets stored in the archive are absolute, so kBase is added to each index into the held
    // bytes.
    EXPECT_EQ(le64(z, end - 20 + 8), FarOutput::kBase + end64);  // locator points at the record
}

// start and len are in beats, with start counted from the beginning of the clip. The default
// velocity of 0.8 comes out as 101 in MIDI, from 0.8 * 127 = 101.6 cut down.
Note note(double start, double len, std::uint8_t key = 60, float vel = 0.8f) {
    return test::make_note(start, len, key, vel);
}

Track midi_track(std::string name, std::vector<Clip> clips, std::string kind = "synth") {
    Track t = track_new(std::move(name), false, 0, nullptr);
    t.instrument_kind = std::move(kind);
    t.clips = std::move(clips);
    return t;
}

// A loop_len of 0 leaves the clip unlooped; otherwise the first loop_len beats repeat until the
// clip ends.
Clip clip(double start, double len, std::vector<Note> notes, double loop_len = 0.0) {
    Clip c = clip_new("c", start, len);
    c.loop_len = loop_len;
    c.notes = std::move(notes);
    return c;
}

std::string project_xml(const Project& p, double start, double end, const std::vector<StemFile>& stems = {}) {
    // Entry 1 is project.xml, after the metadata. The 2.0 is in seconds and is added to the length
    // of the stem audio.
    return write_dawproject(p, start, end, 2.0, 48000, stems, {})[1].data;
}

TEST(DawProject, EmptyProjectHasOnlyTheMasterTrack) {
    Project p = project_new();
    p.name = "Song & \"Co\"";
    auto entries = write_dawproject(p, 0, 16, 2.0, 48000, {}, {{"audio/x.wav", "RIFF"}});
    ASSERT_EQ(entries.size(), 3u);
    EXPECT_EQ(entries[0].name, "metadata.xml");
    // Both & and the double quote have to be escaped, or the XML would not parse.
    EXPECT_EQ(entries[0].data,
              "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<MetaData>\n  <Title>Song &amp; &quot;Co&quot;</Title>\n"
              "  <Application>TovuDesk</Application>\n</MetaData>\n");
    EXPECT_EQ(entries[1].name, "project.xml");
    EXPECT_EQ(entries[2].name, "audio/x.wav");
    const std::string& x = entries[1].data;
    EXPECT_NE(x.find("  <Structure>\n    <Track contentType=\"audio\" loaded=\"true\" id=\"master\" name=\"Master\">\n"),
              std::string::npos);
    EXPECT_NE(x.find("    <Lanes timeUnit=\"beats\" id=\"arr\">\n    </Lanes>\n"), std::string::npos);
    EXPECT_NE(x.find("<Tempo unit=\"bpm\" value=\"120.0000\" min=\"20\" max=\"666\"/>"), std::string::npos);
}

TEST(DawProject, StemAndNoteTracksTakeIdsInOrder) {
    Project p = project_new();
    Track t = midi_track("Lead & \"Hook\"", {clip(0, 4, {note(0, 1)}), clip(8, 4, {})});
    // The top byte is dropped when the color is written: 0xAB12CD34 becomes #12cd34.
    t.color = 0xAB12CD34;
    t.level = 0.5f;
    t.pan = -1.0f;
    p.tracks.push_back(std::move(t));
    p.tracks.push_back(midi_track("Gone", {}));
    // The number is a track index. The first stem for track 0 wins, the second is left out, and
    // index 9 has no track, so that stem is left out as well.
    std::vector<StemFile> stems = {{"audio/01 Lead.wav", 0}, {"audio/dup.wav", 0}, {"audio/old.wav", 9}};
    std::string x = project_xml(p, 0, 16, stems);
    EXPECT_NE(x.find("    <Track contentType=\"audio\" loaded=\"true\" id=\"id1\" name=\"Lead &amp; &quot;Hook&quot;\" "
                     "color=\"#12cd34\">\n      <Channel role=\"regular\" audioChannels=\"2\" destination=\"masterc\" "
                     "id=\"id2\">\n"),
              std::string::npos)
        << x;
    // The stem track gets neutral volume and pan although the source track has level 0.5 and pan
    // -1. Those settings go to the notes track instead.
    EXPECT_NE(x.find("id=\"id2\">\n        <Volume unit=\"linear\" value=\"1\"/>\n        <Pan unit=\"normalized\" "
                     "value=\"0.5\"/>\n        <Mute value=\"false\"/>\n      </Channel>\n    </Track>\n"),
              std::string::npos);
    EXPECT_NE(x.find("    <Track contentType=\"notes\" loaded=\"true\" id=\"id5\" name=\"Lead &amp; &quot;Hook&quot; "
                     "(notes)\" color=\"#12cd34\">\n      <Channel role=\"regular\" audioChannels=\"2\" "
                     "destination=\"masterc\" id=\"id6\">\n"),
              std::string::npos)
        << x;
    // Ids are handed out one source track at a time, across both sections of the XML: the stem
    // takes id1 to id4 for track, channel, lanes and clips, and the notes track goes on from id5.
    EXPECT_NE(x.find("<Lanes track=\"id5\" id=\"id7\">\n        <Clips id=\"id8\">\n"), std::string::npos);
    // Pan is moved from -1..1 to 0..1, so -1 gives (-1 + 1) / 2 = 0. The notes track is muted
    // beside its stem, so the part does not sound twice.
    EXPECT_NE(x.find("<Volume unit=\"linear\" value=\"0.5000\"/>\n        <Pan unit=\"normalized\" value=\"0.0000\"/>\n"
                     "        <Mute value=\"true\"/>"),
              std::string::npos);
    EXPECT_NE(x.find("<Lanes track=\"id1\" id=\"id3\">\n        <Clips id=\"id4\">\n          <Clip time=\"0\" "
                     "duration=\"16.0000\""),
              std::string::npos);
    // 16 beats at 120 BPM last 8 seconds, and the 2 seconds passed by project_xml make 10.
    EXPECT_NE(x.find("<Audio sampleRate=\"48000\" channels=\"2\" duration=\"10.0000\">\n"
                     "              <File path=\"audio/01 Lead.wav\"/>"),
              std::string::npos);
    EXPECT_EQ(x.find("audio/dup.wav"), std::string::npos);
    EXPECT_EQ(x.find("audio/old.wav"), std::string::npos);
    EXPECT_NE(x.find("<Notes id=\"id9\">\n              <Note time=\"0.00000\" duration=\"1.00000\" channel=\"0\" "
                     "key=\"60\" vel=\"0.800\" rel=\"0.800\"/>\n            </Notes>"),
              std::string::npos);
    // The empty clip still appears, with an empty Notes element.
    EXPECT_NE(x.find("<Clip time=\"8.00000\" duration=\"4.00000\" name=\"Lead &amp; &quot;Hook&quot;\">\n"
                     "            <Notes id=\"id10\">\n            </Notes>"),
              std::string::npos);
    // A track with neither clips nor a stem is left out altogether.
    EXPECT_EQ(x.find("Gone"), std::string::npos);
}

TEST(DawProject, ClipWindowsLoopsAndStartTempo) {
    Project p = project_new();
    // The export starts at beat 8, exactly on the second change, so the tempo written is 90, not
    // the 100 before it.
    p.tempo_map = {{0, 100}, {8, 90}, {12, 80}};
    p.tracks.push_back(midi_track("T", {clip(0, 8, {note(0, 1)}), clip(4, 8, {note(0, 0.001)}),
                                        clip(16, 4, {note(0.5, 2), note(1.5, 1)}, 1.0),
                                        clip(24, 4, {note(0, 4)}, 0.2)}));
    std::string x = project_xml(p, 8, 8);
    EXPECT_NE(x.find("<Tempo unit=\"bpm\" value=\"90.0000\""), std::string::npos);
    EXPECT_EQ(x.find("<Clip time=\"-8.00000\""), std::string::npos);  // ends at the start beat
    // Times are relative to the start beat: 4 - 8 = -4. A clip that straddles the start keeps its
    // full length and is not cut.
    EXPECT_NE(x.find("<Clip time=\"-4.00000\" duration=\"8.00000\""), std::string::npos);
    // The note of 0.001 beats is raised to the shortest length, 0.03.
    EXPECT_NE(x.find("duration=\"0.03000\""), std::string::npos);
    EXPECT_NE(x.find("<Clip time=\"8.00000\" duration=\"4.00000\" name=\"T\" loopStart=\"0\" loopEnd=\"1.0000\" "
                     "playStart=\"0\">"),
              std::string::npos);
    // In a clip looped by 1 beat, the note at 0.5 is cut from 2 beats to the 0.5 left before the
    // loop end. The note at 1.5 lies past the loop and is dropped.
    EXPECT_NE(x.find("<Note time=\"0.50000\" duration=\"0.50000\""), std::string::npos);
    EXPECT_EQ(x.find("<Note time=\"1.50000\""), std::string::npos);
    EXPECT_NE(x.find("<Clip time=\"16.00000\" duration=\"4.00000\" name=\"T\">"), std::string::npos);  // 0.2: no loop
}

TEST(DawProject, ContainerPassesUnzipAndXmllint) {
    auto unzip = find_program("unzip");
    auto xmllint = find_program("xmllint");
    if (!unzip || !xmllint) GTEST_SKIP() << "unzip or xmllint not installed";
    Project p = project_new();
    p.name = "A <b> & 'c'";
    p.tracks.push_back(midi_track("Keys \"1\" <&>", {clip(0, 4, {note(0, 1), note(1, 1, 64)})}));
    auto entries = write_dawproject(p, 0, 4, 1.0, 44100, {{"audio/01 Keys.wav", 0}},
                                    {{"audio/01 Keys.wav", std::string("RIFF....WAVE")}});
    fs::path dir = temp_dir("dawproject");
    write_file(dir / "project.dawproject", zip_stored(entries));
    auto test = run_capture({unzip->string(), "-t", (dir / "project.dawproject").string()});
    ASSERT_TRUE(test.has_value());
    EXPECT_NE(test->find("No errors detected"), std::string::npos) << *test;
    for (const char* name : {"project.xml", "metadata.xml"}) {
        // name is a char pointer, so it is compared through std::string to match the text and not
        // the address. Entry 0 is the metadata and entry 1 the project.
        write_file(dir / name, entries[name == std::string("project.xml") ? 1 : 0].data);
        auto lint = run_capture({xmllint->string(), "--noout", (dir / name).string()});
        EXPECT_TRUE(lint.has_value()) << name;
    }
    auto listing = run_capture({unzip->string(), "-Z1", (dir / "project.dawproject").string()});
    ASSERT_TRUE(listing.has_value());
    // The listing follows the archive's order, so this also fixes the metadata as first and the
    // media files as last.
    EXPECT_EQ(*listing, "metadata.xml\nproject.xml\naudio/01 Keys.wav\n");
    fs::remove_all(dir);
}

// Reads a bundle MIDI file back: (track name, [(tick, status, key, vel)]).
struct Read {
    std::uint16_t format = 0;
    std::vector<std::string> names;
    // One list per MIDI track, at the same index as its name. Tempos are gathered from all tracks
    // into one list.
    std::vector<std::vector<std::tuple<std::uint64_t, int, int, int>>> notes;
    std::vector<std::pair<std::uint64_t, std::uint32_t>> tempos;
};

// Turns delta times into absolute ticks and keeps names, tempos and channel events. If the parse
// fails, the test is marked as failed and an empty Read comes back.
Read read_back(const std::string& bytes) {
    std::span<const std::uint8_t> b(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size());
    std::string err;
    auto f = midi::parse_smf(b, err);
    EXPECT_TRUE(f.has_value()) << err;
    Read r;
    if (!f) return r;
    r.format = f->format;
    for (const auto& events : f->tracks) {
        std::uint64_t tick = 0;
        r.names.emplace_back();
        r.notes.emplace_back();
        for (const midi::SmfEvent& e : events) {
            // The delta is added before the event is sorted by kind, since a skipped event also
            // moves the time on.
            tick += e.delta;
            // The first name that is not empty wins, so a merged track reports the song name and
            // not the track name after it.
            if (e.kind == midi::SmfEvent::Meta && e.status == 0x03 && r.names.back().empty())
                r.names.back() = std::string(bytes.data() + e.data_offset, e.data_size);
            // A tempo is three bytes, highest first, in microseconds per quarter note: 07 A1 20 is
            // 500000, or 120 BPM.
            if (e.kind == midi::SmfEvent::Meta && e.status == 0x51)
                r.tempos.emplace_back(tick, std::uint32_t(std::uint8_t(bytes[e.data_offset])) << 16 |
                                                std::uint32_t(std::uint8_t(bytes[e.data_offset + 1])) << 8 |
                                                std::uint8_t(bytes[e.data_offset + 2]));
            if (e.kind == midi::SmfEvent::Channel) r.notes.back().emplace_back(tick, e.status, e.d1, e.d2);
        }
    }
    return r;
}

TEST(BundleMidi, NotesWindowsAndTicks) {
    struct Case {
        std::string name;
        Clip clip;
        double start_beat;
        // A beat is 480 ticks. At the same tick a note-off comes before a note-on, or the off
        // would end the repeated note that has just begun. Velocity 0.0 is written as 1, because a
        // note-on with velocity 0 means note-off. A note of no length gets 0.03 beats, 14.4 ticks
        // cut to 14.
        std::vector<std::tuple<std::uint64_t, int, int, int>> want;  // (tick, status, key, vel), track only
    };
    std::vector<Case> cases = {
        {"dropped before start", clip(4, 4, {note(0, 1)}), 8.0, {}},
        {"cut at start", clip(4, 4, {note(0, 1)}), 4.5, {{0, 0x90, 60, 101}, {240, 0x80, 60, 0}}},
        {"zero length", clip(0, 4, {note(0, 0)}), 0.0, {{0, 0x90, 60, 101}, {14, 0x80, 60, 0}}},
        {"looped", clip(0, 4, {note(0, 2)}, 1.0),
         0.0,
         {{0, 0x90, 60, 101}, {480, 0x80, 60, 0}, {480, 0x90, 60, 101}, {960, 0x80, 60, 0}, {960, 0x90, 60, 101},
          {1440, 0x80, 60, 0}, {1440, 0x90, 60, 101}, {1920, 0x80, 60, 0}}},
        {"velocities", clip(0, 4, {note(0, 1, 60, 1.0f), note(1, 1, 61, 0.5f), note(2, 1, 62, 0.0f)}),
         0.0,
         {{0, 0x90, 60, 127}, {480, 0x80, 60, 0}, {480, 0x90, 61, 63}, {960, 0x80, 61, 0}, {960, 0x90, 62, 1},
          {1440, 0x80, 62, 0}}},
    };
    for (const Case& c : cases) {
        Project p = project_new();
        p.tracks.push_back(midi_track("Keys", {c.clip}));
        std::size_t idx[] = {0};
        BundleMidi m = bundle_midi_bytes(p, c.start_beat, idx, false);
        ASSERT_EQ(m.error, "") << c.name;
        // With no notes left the result is an empty string and no error, so there is nothing to
        // parse.
        if (c.want.empty()) {
            EXPECT_TRUE(m.bytes.empty()) << c.name;
            continue;
        }
        Read r = read_back(m.bytes);
        EXPECT_EQ(r.format, 1) << c.name;
        // Track 0 carries the tempo, so the notes are in track 1.
        ASSERT_EQ(r.notes.size(), 2u) << c.name;
        EXPECT_EQ(r.notes[1], c.want) << c.name;
    }
    // 3.5 beats looped by 1: four windows, the last half a beat.
    Project p = project_new();
    p.tracks.push_back(midi_track("K", {clip(0, 3.5, {note(0, 1)}, 1.0)}));
    std::size_t idx[] = {0};
    Read r = read_back(bundle_midi_bytes(p, 0, idx, false).bytes);
    ASSERT_EQ(r.notes[1].size(), 8u);
    // The fourth window runs from beat 3 to 3.5, so its note is cut off at 3.5 * 480 = 1680.
    EXPECT_EQ(r.notes[1][7], (std::tuple<std::uint64_t, int, int, int>{1680, 0x80, 60, 0}));
}

TEST(BundleMidi, ChannelsTempoAndMergedTrack) {
    Project p = project_new();
    p.name = "Song";
    p.tempo_bpm = 10;
    // The map begins at beat 16, so up to there tempo_bpm applies. It is raised from 10 to 20,
    // giving 60000000 / 20 = 3000000, and the change lands at tick 16 * 480 = 7680.
    p.tempo_map = {{16, 140}};
    p.tracks.push_back(midi_track("Beat", {clip(0, 4, {note(0, 1, 36)})}, "drums"));
    for (int i = 0; i < 11; ++i) p.tracks.push_back(midi_track("M" + std::to_string(i), {clip(0, 4, {note(0, 1)})}));
    p.tracks.push_back(midi_track("Silent", {clip(0, 4, {})}));
    std::vector<std::size_t> all;
    for (std::size_t i = 0; i < p.tracks.size(); ++i) all.push_back(i);
    Read r = read_back(bundle_midi_bytes(p, 0, all, false).bytes);
    ASSERT_EQ(r.notes.size(), 13u);  // tempo track + 12 with notes
    EXPECT_EQ(r.names[0], "Song");
    EXPECT_EQ(std::get<1>(r.notes[1][0]) & 0x0F, 9);
    std::vector<int> channels;
    for (std::size_t t = 2; t < r.notes.size(); ++t) channels.push_back(std::get<1>(r.notes[t][0]) & 0x0F);
    // Melodic tracks count up from 0 and pass over 9, which belongs to the drums. The tenth gets
    // 10 and the eleventh shares it.
    EXPECT_EQ(channels, (std::vector<int>{0, 1, 2, 3, 4, 5, 6, 7, 8, 10, 10}));
    ASSERT_EQ(r.tempos.size(), 2u);
    EXPECT_EQ(r.tempos[0], (std::pair<std::uint64_t, std::uint32_t>{0, 3000000}));   // 10 BPM written as 20
    EXPECT_EQ(r.tempos[1], (std::pair<std::uint64_t, std::uint32_t>{7680, 428571}));

    for (Track& t : p.tracks) t.clips[0].start = 20;
    Read late = read_back(bundle_midi_bytes(p, 20, all, false).bytes);
    // The change at beat 16 lies before the start at 20, so its tempo is already in force and is
    // written once, at tick 0.
    EXPECT_EQ(late.tempos, (std::vector<std::pair<std::uint64_t, std::uint32_t>>{{0, 428571}}));

    // Format 0 of one track: names and tempo at tick 0, then the notes at their absolute ticks.
    Project q = project_new();
    q.name = "Song";
    q.tempo_map = {{0, 120}, {16, 140}};
    q.tracks.push_back(midi_track("Lead", {clip(0, 32, {note(20, 1)})}));
    std::size_t one[] = {0};
    BundleMidi m = bundle_midi_bytes(q, 0, one, true);
    Read s = read_back(m.bytes);
    EXPECT_EQ(s.format, 0);
    ASSERT_EQ(s.notes.size(), 1u);
    EXPECT_EQ(s.names[0], "Song");
    // The note is at 20 * 480 = 9600, after the tempo change at 7680 in the same track, so its
    // delta must count from that change.
    EXPECT_EQ(std::get<0>(s.notes[0][0]), 9600u);
    EXPECT_EQ(s.tempos.size(), 2u);
    // The track name is a second name event behind the song name, which read_back passes over. So
    // the raw bytes are checked: FF 03, the length 4 and the text.
    std::string second_name = m.bytes.substr(m.bytes.find("Lead") - 3, 7);
    EXPECT_EQ(second_name, std::string("\xFF\x03\x04Lead", 7));
}

TEST(BundleMidi, NothingToWriteLeavesNoFile) {
    fs::path dir = temp_dir("bundle-midi");
    Project p = project_new();
    p.tracks.push_back(midi_track("Silent", {clip(0, 4, {})}));
    std::size_t idx[] = {0};
    // The result holds a bool or an error text: false means there were no notes and no file was
    // made, true that the file was written.
    auto r = write_bundle_midi((dir / "x.mid").string(), p, 0, idx, false);
    ASSERT_TRUE(std::holds_alternative<bool>(r));
    EXPECT_FALSE(std::get<bool>(r));
    EXPECT_FALSE(fs::exists(dir / "x.mid"));
    p.tracks[0].clips[0].notes.push_back(note(0, 1));
    r = write_bundle_midi((dir / "x.mid").string(), p, 0, idx, false);
    EXPECT_TRUE(std::get<bool>(r));
    EXPECT_TRUE(fs::exists(dir / "x.mid"));
    auto bad = write_bundle_midi((dir / "no" / "x.mid").string(), p, 0, idx, false);
    ASSERT_TRUE(std::holds_alternative<std::string>(bad));
    // rfind from position 0 tests for a prefix: the error must begin with the path and a colon,
    // while the rest of the message is left open.
    EXPECT_EQ(std::get<std::string>(bad).rfind((dir / "no" / "x.mid").string() + ": ", 0), 0u);
    fs::remove_all(dir);
}

}  // namespace
}  // namespace tovu::daw
