// The peer database: reading the three files line by line within their
// limits, saving them whole, back-off delays, the learned-address limits
// and bans.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "p2p/peer_db.h"

namespace tovu::p2p {
namespace {

using namespace std::chrono_literals;

// A scratch folder that lives as long as the object. Each test declares it before the databases it
// loads from there, and the destructor deletes the folder with all its contents.
class PeerDbDir {
public:
    PeerDbDir() {
        std::string tmpl = (std::filesystem::temp_directory_path() / "tovu-peerdb-XXXXXX").string();
        // mkdtemp replaces the X characters in place, hence the writable buffer. On failure path_
        // stays empty, which tells the destructor to delete nothing.
        if (::mkdtemp(tmpl.data())) path_ = tmpl;
    }
    ~PeerDbDir() {
        // The error_code form reports a failed removal without throwing, which matters in a
        // destructor.
        std::error_code ec;
        if (!path_.empty()) std::filesystem::remove_all(path_, ec);
    }
    const std::string& path() const { return path_; }
    std::string file(const std::string& name) const { return path_ + "/" + name; }
    // Binary mode keeps line ends such as \r\n exactly as given. The stream is a temporary, so the
    // file is flushed and closed when the statement ends, before a load can read it.
    void write(const std::string& name, const std::string& content) const {
        std::ofstream(file(name), std::ios::binary) << content;
    }
    // Returns the raw bytes; a file that can't be opened reads as an empty string.
    std::string read(const std::string& name) const {
        std::ifstream in(file(name), std::ios::binary);
        std::stringstream ss;
        ss << in.rdbuf();
        return ss.str();
    }
    bool exists(const std::string& name) const { return std::filesystem::exists(file(name)); }

private:
    std::string path_;
};

// Bad text is reported as a test failure, then a default address is returned so the caller doesn't
// dereference an empty optional.
PeerAddr peerdb_addr(const std::string& text) {
    auto a = peer_address_parse(text);
    EXPECT_TRUE(a.has_value()) << text;
    return a.value_or(PeerAddr{});
}

// A line holds an address, the last success time and a failure count. Three keys survive: the
// first two lines share one after canonicalising, and the later line wins. A plus sign and extra
// fields are accepted; a minus sign, a missing field, 2^64 for the time and 2^32 for the count are
// not. Tab and no-break space separate fields too.
TEST(PeerDb, ReadsPeersLineByLine) {
    PeerDbDir dir;
    dir.write("peers.dat",
              "[::ffff:1.2.3.4]:80 5 0\n"
              "1.2.3.4:80 9 2\n"
              "5.6.7.8:1 +7 1 extra\n"
              "5.6.7.9:1 -5 0\n"
              "5.6.7.10:1 18446744073709551616 0\n"
              "5.6.7.11:1 1 4294967296\n"
              "5.6.7.12:1 +\n"
              "5.6.7.13:1\t18446744073709551615\u00a04294967295\n"
              "two fields\n");
    PeerDb db = peerdb_load(dir.path());
    ASSERT_EQ(db.peers.size(), 3u);
    EXPECT_EQ(db.peers.at("1.2.3.4:80").last_success, 9u);
    EXPECT_EQ(db.peers.at("1.2.3.4:80").failures, 2u);
    EXPECT_EQ(db.peers.at("5.6.7.8:1").last_success, 7u);
    EXPECT_EQ(db.peers.at("5.6.7.13:1").failures, 4294967295u);
    // Bad lines are skipped; the file stays where it is, untouched.
    EXPECT_FALSE(dir.exists("peers.dat.bad"));
    // The rejected line is still in the file, so loading did not rewrite it.
    EXPECT_NE(dir.read("peers.dat").find("-5"), std::string::npos);
}

TEST(PeerDb, PeerTableCapAndReadCap) {
    PeerDbDir dir;
    std::string content;
    for (int i = 0; i < 4096; ++i) content += "10." + std::to_string(i / 256) + "." + std::to_string(i % 256) + ".1:5 0 0\n";
    content += "10.0.0.1:5 99 0\n";  // a stored address, but the table is full
    content += "11.0.0.1:5 0 0\n";
    dir.write("peers.dat", content);
    PeerDb db = peerdb_load(dir.path());
    EXPECT_EQ(db.peers.size(), 4096u);
    // The time stays 0, not 99: once the table is full, even a line for a stored address is
    // ignored, unlike the repeated address in the test above, where there was room.
    EXPECT_EQ(db.peers.at("10.0.0.1:5").last_success, 0u);
    EXPECT_FALSE(db.peers.count("11.0.0.1:5"));
    EXPECT_FALSE(dir.exists("peers.dat.bad"));

    // Only the first 4 MiB are read; the line cut there reads as any other.
    PeerDbDir big;
    // The padding leaves 14 bytes under the cap. The first address and its newline take 10, so
    // just "9.9." of the second is read, and that is not an address.
    std::string pad(kPeerDbReadCap - 14, '\n');
    big.write("anchors.dat", pad + "1.2.3.4:5\n" + "9.9.9.9:9\n");
    PeerDb b = peerdb_load(big.path());
    ASSERT_EQ(b.anchors.size(), 1u);
    EXPECT_EQ(b.anchors[0], "1.2.3.4:5");
}

TEST(PeerDb, BansAndAnchorsFromFiles) {
    PeerDbDir dir;
    // Expiry is absolute Unix time in seconds, so it is set well ahead to outlast the test.
    const std::uint64_t later = unix_now_seconds() + 1000;
    // These keys sit on either side of the length limit: 300 bytes load, 301 do not.
    const std::string key300(300, 'k'), key301(301, 'k');
    dir.write("bans.dat", "ip:1.2.3.4 " + std::to_string(later) + "\n" + "old 5\n" + key300 + " " +
                              std::to_string(later) + "\n" + key301 + " " + std::to_string(later) + "\n");
    dir.write("anchors.dat", "  1.2.3.4:080  \r\nnot an address\n\n[::1]:9\n");
    PeerDb db = peerdb_load(dir.path());
    EXPECT_TRUE(peerdb_is_banned(db, "ip:1.2.3.4"));
    // Its expiry of 5 is long past, so the load drops it.
    EXPECT_FALSE(db.bans.count("old"));
    EXPECT_TRUE(db.bans.count(key300));
    EXPECT_FALSE(db.bans.count(key301));
    // Spaces and the carriage return are trimmed, port 080 becomes 80, blank and bad lines are
    // skipped, and the file's order is kept.
    EXPECT_EQ(db.anchors, (std::vector<std::string>{"1.2.3.4:80", "[::1]:9"}));
    EXPECT_FALSE(dir.exists("anchors.dat.bad"));
    EXPECT_NE(dir.read("anchors.dat").find("not an address"), std::string::npos);
}

TEST(PeerDb, SaveAndLoadAgain) {
    PeerDbDir dir;
    // Neither folder level exists yet; the load must create both, since the later save writes
    // there.
    PeerDb db = peerdb_load(dir.path() + "/nested/data");
    EXPECT_TRUE(std::filesystem::is_directory(dir.path() + "/nested/data"));
    ASSERT_TRUE(peerdb_add_learned(db, peerdb_addr("8.8.8.8:1")));
    ASSERT_TRUE(peerdb_add_learned(db, peerdb_addr("[2001:db9::1]:2")));
    peerdb_note_dial_success(db, "8.8.8.8:1");
    peerdb_ban(db, "addr:9.9.9.9:1", 600);
    db.bans["gone"] = 1;  // expired: kept in memory, not written
    db.anchors = {"8.8.8.8:1", "[2001:db9::1]:2", "1.1.1.1:1"};
    peerdb_save(db);

    PeerDb again = peerdb_load(dir.path() + "/nested/data");
    EXPECT_EQ(again.peers.size(), 2u);
    // A learned peer starts with time 0, so a value above 0 shows that the dial success was
    // recorded and saved.
    EXPECT_GT(again.peers.at("8.8.8.8:1").last_success, 0u);
    EXPECT_TRUE(peerdb_is_banned(again, "addr:9.9.9.9:1"));
    EXPECT_FALSE(again.bans.count("gone"));
    // Of three anchors the first two come back, in order.
    EXPECT_EQ(again.anchors, (std::vector<std::string>{"8.8.8.8:1", "[2001:db9::1]:2"}));
    EXPECT_FALSE(std::filesystem::exists(dir.path() + "/nested/data/peers.dat.bad"));

    // Saving an empty list must replace the two stored lines; otherwise old anchors would return
    // on the next load.
    again.anchors.clear();
    peerdb_save(again);
    std::ifstream in(dir.path() + "/nested/data/anchors.dat");
    EXPECT_EQ(in.peek(), std::char_traits<char>::eof());
}

// A save writes a temporary file of its own making beside each target and
// renames it over the target: whatever stands at a fixed temporary name (a
// link to another file, left there by anyone who can write the folder) is
// neither followed nor written through.
TEST(PeerDb, SaveNeverWritesThroughAFileInTheWay) {
    PeerDbDir dir;
    PeerDb db = peerdb_load(dir.path());
    ASSERT_TRUE(peerdb_add_learned(db, peerdb_addr("8.8.8.8:1")));
    dir.write("victim", "keep");
    // If a save opened one of these names for writing, the link would carry the data into the
    // victim file.
    for (const char* tmp : {"peers.tmp", "bans.tmp", "anchors.tmp"})
        std::filesystem::create_symlink(dir.file("victim"), dir.file(tmp));
    peerdb_save(db);
    EXPECT_EQ(dir.read("victim"), "keep");
    // Had the save renamed a planted link over the target, peers.dat would itself be a link.
    EXPECT_FALSE(std::filesystem::is_symlink(dir.file("peers.dat")));
    EXPECT_EQ(peerdb_load(dir.path()).peers.count("8.8.8.8:1"), 1u);
}

TEST(PeerDb, BackoffDelaysAndFailures) {
    // The delay doubles with each failure and stops growing at the sixteenth: 100 ms, 200 ms, up
    // to 100 << 15 = 3276800 ms, the same for 17 and 18. The 1000-hour cap stays out of the way.
    for (std::uint32_t f = 1; f <= 18; ++f) {
        const auto want = std::chrono::milliseconds(100 << (std::min<std::uint32_t>(f, 16) - 1));
        EXPECT_EQ(peerdb_backoff_delay(f, 100ms, std::chrono::hours(1000)), want) << f;
    }
    EXPECT_EQ(peerdb_backoff_delay(16, 100ms, 60s), 60s);
    // Doubling the largest duration would overflow, so the result must settle at the cap.
    EXPECT_EQ(peerdb_backoff_delay(16, std::chrono::milliseconds::max(), std::chrono::milliseconds::max()),
              std::chrono::milliseconds::max());

    PeerDb db;
    ASSERT_TRUE(peerdb_add_learned(db, peerdb_addr("8.8.8.8:1")));
    ASSERT_TRUE(peerdb_add_learned(db, peerdb_addr("8.8.8.9:1")));
    // A nonzero time marks this peer as reached before, which exempts it from removal after ten
    // failures.
    db.peers.at("8.8.8.9:1").last_success = 5;
    EXPECT_TRUE(peerdb_dial_due(db, "8.8.8.8:1", std::chrono::steady_clock::now()));
    for (int i = 0; i < 9; ++i) peerdb_note_dial_failure(db, "8.8.8.8:1", 1000ms, 60s);
    EXPECT_TRUE(db.peers.count("8.8.8.8:1"));
    // The ninth delay would be 1000 ms << 8 = 256 s but is capped at 60 s, so the peer isn't due
    // yet.
    EXPECT_FALSE(peerdb_dial_due(db, "8.8.8.8:1", std::chrono::steady_clock::now()));
    EXPECT_EQ(db.backoff.at("8.8.8.8:1").failures, 9u);
    peerdb_note_dial_failure(db, "8.8.8.8:1", 1000ms, 60s);
    EXPECT_FALSE(db.peers.count("8.8.8.8:1"));  // never reached, tenth failure
    for (int i = 0; i < 12; ++i) peerdb_note_dial_failure(db, "8.8.8.9:1", 1000ms, 60s);
    EXPECT_TRUE(db.peers.count("8.8.8.9:1"));
    // 61 s is past the 60 s cap, so the peer is due however many failures it has.
    EXPECT_TRUE(peerdb_dial_due(db, "8.8.8.9:1", std::chrono::steady_clock::now() + 61s));
    peerdb_note_dial_success(db, "8.8.8.9:1");
    EXPECT_TRUE(peerdb_dial_due(db, "8.8.8.9:1", std::chrono::steady_clock::now()));
    EXPECT_EQ(db.peers.at("8.8.8.9:1").failures, 0u);
}

TEST(PeerDb, LearnedAddressLimits) {
    PeerDb db;
    for (int i = 0; i < 32; ++i) EXPECT_TRUE(peerdb_add_learned(db, peerdb_addr("8.8.0." + std::to_string(i) + ":1")));
    EXPECT_FALSE(peerdb_add_learned(db, peerdb_addr("8.8.1.1:1")));  // 33rd of v4:8.8
    EXPECT_FALSE(peerdb_add_learned(db, peerdb_addr("8.8.0.0:1")));  // already there
    // Local addresses group by their full text, so forty ports on one host don't meet the limit of
    // 32 per group.
    for (int i = 0; i < 40; ++i) EXPECT_TRUE(peerdb_add_learned(db, peerdb_addr("127.0.0.1:" + std::to_string(i + 1))));

    PeerDb full;
    for (int i = 0; i < 4096; ++i) {
        const std::string text = std::to_string(1 + i / 32) + "." + std::to_string(i % 32) + ".0.1:1";
        ASSERT_TRUE(peerdb_add_learned(full, peerdb_addr(text))) << text;
        full.peers.at(text).last_success = 1;
    }
    // Every stored peer has been reached, so none may be evicted and the newcomer is refused.
    EXPECT_FALSE(peerdb_add_learned(full, peerdb_addr("200.1.1.1:1")));
    // Time 0 makes this peer never reached and so evictable; the newcomer takes its place and the
    // size stays at 4096.
    full.peers.at("1.0.0.1:1").last_success = 0;
    EXPECT_TRUE(peerdb_add_learned(full, peerdb_addr("200.1.1.1:1")));
    EXPECT_FALSE(full.peers.count("1.0.0.1:1"));
    EXPECT_EQ(full.peers.size(), 4096u);
}

TEST(PeerDb, GroupRoomComesBackWhenPeersLeave) {
    // A never-reached peer dropped by its tenth failure frees its group's
    // place, and so does one evicted from a full table.
    PeerDb db;
    for (int i = 0; i < 32; ++i) ASSERT_TRUE(peerdb_add_learned(db, peerdb_addr("9.9.0." + std::to_string(i) + ":1")));
    EXPECT_FALSE(peerdb_add_learned(db, peerdb_addr("9.9.5.5:1")));
    // Recording a failure doesn't wait for the back-off to end, so ten calls in a row reach the
    // removal limit.
    for (int i = 0; i < 10; ++i) peerdb_note_dial_failure(db, "9.9.0.3:1", std::chrono::milliseconds(1), std::chrono::milliseconds(1));
    EXPECT_FALSE(db.peers.count("9.9.0.3:1"));
    EXPECT_TRUE(peerdb_add_learned(db, peerdb_addr("9.9.5.5:1")));
    EXPECT_FALSE(peerdb_add_learned(db, peerdb_addr("9.9.5.6:1")));
    // Entries put in by hand are counted too.
    db.peers["9.9.7.7:1"] = PeerRecord{peerdb_addr("9.9.7.7:1"), 0, 0};
    EXPECT_FALSE(peerdb_add_learned(db, peerdb_addr("9.9.5.6:1")));
    // Sharing the first octet is not enough: 9.10 is a different group from 9.9 and has room.
    EXPECT_TRUE(peerdb_add_learned(db, peerdb_addr("9.10.0.1:1")));
}

TEST(PeerDb, SampleAndBans) {
    PeerDb db;
    for (const char* t : {"8.8.8.8:1", "9.9.9.9:1", "127.0.0.1:5", "abc.onion:1", "peer.lan:1", "203.0.113.1:1"})
        db.peers[peer_address_to_text(peerdb_addr(t))] = PeerRecord{peerdb_addr(t), 0, 0};
    auto shared = peerdb_sample_addresses(db, 64, false);
    // Sorted so that the comparison doesn't depend on the order of the sample.
    std::sort(shared.begin(), shared.end());
    EXPECT_EQ(shared, (std::vector<std::string>{"8.8.8.8:1", "9.9.9.9:1"}));
    auto local = peerdb_sample_addresses(db, 64, true);
    // With the flag set, four of the six qualify instead of the two routable ones.
    EXPECT_EQ(local.size(), 4u);
    EXPECT_EQ(peerdb_sample_addresses(db, 1, true).size(), 1u);

    const std::uint64_t now = unix_now_seconds();
    peerdb_ban(db, "k", 0);
    // A ban of zero seconds still lasts at least one. The upper bound leaves a second for the
    // clock to tick after now was read.
    EXPECT_GE(db.bans.at("k"), now + 1);
    EXPECT_LE(db.bans.at("k"), now + 2);
    peerdb_ban(db, "k", 1000);
    peerdb_ban(db, "k", 10);  // a shorter ban replaces a longer one
    EXPECT_LE(db.bans.at("k"), now + 11);
    EXPECT_TRUE(peerdb_is_banned(db, "k"));
    // A ban ends at its expiry second: a time equal to now no longer counts.
    db.bans["k"] = now;
    EXPECT_FALSE(peerdb_is_banned(db, "k"));
}

}  // namespace
}  // namespace tovu::p2p
