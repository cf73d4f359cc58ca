/*
 * Exercises the loading of a host key from its seed file, signing with that key, and the
 * known-hosts text that remembers a peer's key. Most tests work on real files in a NetTestDir,
 * because folder modes, pipes, line ends and invalid bytes decide the outcome. The usual path is
 * to place raw bytes, call the loader or the check, then read the bytes back to see whether the
 * file was created, extended or left as it was. The lookup table needs no file, since that
 * function takes the text itself.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "net/transport_host_keys.h"
#include "net_test_dir.h"

namespace tovu::net {
namespace {

using testing::NetTestDir;

// Binary mode keeps line ends and invalid UTF-8 as they are, so contents compare byte for byte. A
// file that cannot be opened gives an empty string, not an error.
std::string host_keys_read(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}
void host_keys_write(const std::string& path, const std::string& text) {
    // The temporary stream is destroyed at the end of this statement, so the file is flushed and
    // closed before the code under test opens it. Earlier content is truncated.
    std::ofstream(path, std::ios::binary) << text;
}
unsigned mode_of(const std::string& path) {
    // Zeroed first: if stat fails, the function returns 0, which cannot pass for 0600 or 0700.
    struct stat st {};
    ::stat(path.c_str(), &st);
    return st.st_mode & 0777;
}

TEST(TransportHostKeys, FirstStartCreatesPrivateSeedFileAndSecondLoadsIt) {
    NetTestDir dir;
    const std::string path = dir.file("state/.tovutp/host_mldsa87");
    HostKey first = transport_load_host_key(path);
    ASSERT_EQ(first.error, "");
    // 2592 bytes is the size of an ML-DSA-87 public key.
    EXPECT_EQ(first.public_key.size(), 2592u);
    std::string text = host_keys_read(path);
    // 64 digits are a 32-byte seed. With the next check this also rules out a trailing line end in
    // the file.
    EXPECT_EQ(text.size(), 64u);
    EXPECT_EQ(text.find_first_not_of("0123456789abcdef"), std::string::npos);
    EXPECT_EQ(mode_of(path), 0600u);
    EXPECT_EQ(mode_of(dir.file("state/.tovutp")), 0700u);

    HostKey second = transport_load_host_key(path);
    ASSERT_EQ(second.error, "");
    // Equal keys show that the seed on disk is enough to rebuild the whole key pair.
    EXPECT_EQ(second.public_key, first.public_key);
}

TEST(TransportHostKeys, SeedTextFormsThatLoadTheSameKey) {
    NetTestDir dir;
    const std::string seed = "000102030405060708090a0b0c0d0e0f101112131415161718191a1b1c1d1e1f";
    std::string upper = seed;
    // The inner cast matters because toupper is undefined for negative char values.
    for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    host_keys_write(dir.file("k"), seed);
    HostKey base = transport_load_host_key(dir.file("k"));
    ASSERT_EQ(base.error, "");
    // Whitespace around the seed and the case of its digits must not matter, so a file edited by
    // hand still yields the same identity.
    for (const std::string& form : {seed + "\n", "  " + seed + "\r\n", upper}) {
        host_keys_write(dir.file("k"), form);
        HostKey k = transport_load_host_key(dir.file("k"));
        EXPECT_EQ(k.error, "");
        EXPECT_EQ(k.public_key, base.public_key);
    }
}

TEST(TransportHostKeys, UnparsableSeedFileFailsAndIsLeftAlone) {
    NetTestDir dir;
    // 62 and 66 digits are whole bytes but one too few and one too many, 63 is half a byte, and
    // "g" spoils a text of the right length. An empty file counts as damaged, not as a first
    // start.
    const std::string bad[] = {std::string(62, 'a'), std::string(66, 'a'), std::string(63, 'a'),
                               std::string(63, 'a') + "g", "", "\xFF\xFE"};
    for (const std::string& text : bad) {
        host_keys_write(dir.file("k"), text);
        HostKey k = transport_load_host_key(dir.file("k"));
        EXPECT_NE(k.error, "") << text;
        // A new seed written here would change the host's identity, and clients that remember the
        // old key would then see Changed.
        EXPECT_EQ(host_keys_read(dir.file("k")), text);
    }
}

// Pipes in the places of the key and known-hosts files are neither waited
// on nor replaced: the load fails, the check finds them unreadable, and an
// entry for a pipe nobody reads is dropped at once.
TEST(TransportHostKeys, PipesAreNeverWaitedOn) {
    NetTestDir dir;
    // A blocking open of a pipe waits for the other end, and nobody opens it here, so a regression
    // would show up as a test that hangs.
    ASSERT_EQ(::mkfifo(dir.file("pipe").c_str(), 0600), 0);
    EXPECT_EQ(transport_load_host_key(dir.file("pipe")).error,
              "cannot read host key file " + dir.file("pipe") + ": not a regular file");
    EXPECT_EQ(known_hosts_check(dir.file("pipe"), "h", "00"), KnownHost::Unreadable);
    known_hosts_append(dir.file("pipe"), "h", "00");
    EXPECT_TRUE(std::filesystem::is_fifo(dir.file("pipe")));
}

TEST(TransportHostKeys, UnwritableFolderFailsTheLoad) {
    NetTestDir dir;
    // The folder cannot be made where a plain file stands.
    host_keys_write(dir.file("plain"), "x");
    EXPECT_NE(transport_load_host_key(dir.file("plain/key")).error, "");
    EXPECT_EQ(host_keys_read(dir.file("plain")), "x");
}

TEST(TransportHostKeys, SignaturesVerifyOnlyForTheirKeyAndMessage) {
    NetTestDir dir;
    HostKey k = transport_load_host_key(dir.file("k"));
    ASSERT_EQ(k.error, "");
    const std::uint8_t msg[32] = {1, 2, 3};
    auto sig = transport_sign(k.signing_key, msg);
    EXPECT_EQ(sig.size(), 4627u);
    EXPECT_TRUE(transport_verify(k.public_key, msg, sig));
    auto bad = sig;
    // One flipped bit is enough to void the signature.
    bad[100] ^= 1;
    EXPECT_FALSE(transport_verify(k.public_key, msg, bad));
    const std::uint8_t other[32] = {1, 2, 4};
    EXPECT_FALSE(transport_verify(k.public_key, other, sig));
    // A key one byte short must give false, without a read beyond the span.
    EXPECT_FALSE(transport_verify(std::span<const std::uint8_t>(k.public_key.data(), 2591), msg, sig));
}

TEST(TransportKnownHosts, LookupTable) {
    struct Case {
        const char* text;
        const char* name;
        KnownHost want;
    };
    const Case cases[] = {
        {"", "h:1", KnownHost::NotFound},
        {"h:1 aa\n", "h:1", KnownHost::Match},
        {"h:1 aa\r\n", "h:1", KnownHost::Match},
        {"h:1 bb\n", "h:1", KnownHost::Changed},
        {"h:1 aa\nh:1 bb\n", "h:1", KnownHost::Match},   // the first line decides
        {"h:1 bb\nh:1 aa\n", "h:1", KnownHost::Changed},
        {"h:1\n", "h:1", KnownHost::NotFound},           // no space, no match
        {"h:17 aa\n", "h:1", KnownHost::NotFound},       // a longer name is another host
        {"H:1 aa\n", "h:1", KnownHost::NotFound},        // case-sensitive
        {"x:2 cc\nh:1 aa", "h:1", KnownHost::Match},     // last line without a line end
        {"h:1 aa extra\n", "h:1", KnownHost::Changed},
    };
    // The key offered is "aa" in each case, so only the text and the name vary. What follows the
    // first space is compared whole, which is why "aa extra" counts as Changed.
    for (const Case& c : cases) EXPECT_EQ(known_hosts_lookup(c.text, c.name, "aa"), c.want) << c.text;
}

TEST(TransportKnownHosts, MissingFileIsEmptyButUnreadableFileIsNot) {
    NetTestDir dir;
    // The folder does not exist yet: the check treats that as an empty list, and the first append
    // has to create it.
    const std::string path = dir.file(".tovutp/known_hosts");
    EXPECT_EQ(known_hosts_check(path, "h:1", "aa"), KnownHost::NotFound);
    known_hosts_append(path, "h:1", "aa");
    known_hosts_append(path, "127.0.0.1:1", "bb");
    EXPECT_EQ(host_keys_read(path), "h:1 aa\n127.0.0.1:1 bb\n");
    EXPECT_EQ(known_hosts_check(path, "h:1", "aa"), KnownHost::Match);
    EXPECT_EQ(known_hosts_check(path, "127.0.0.1:1", "aa"), KnownHost::Changed);

    // The first line alone would match, but one invalid byte makes the whole file Unreadable, so
    // damage is not mistaken for an unknown host.
    host_keys_write(dir.file("bad"), "h:1 aa\n\xFF\n");
    EXPECT_EQ(known_hosts_check(dir.file("bad"), "h:1", "aa"), KnownHost::Unreadable);
    std::filesystem::create_directory(dir.file("folder"));
    EXPECT_EQ(known_hosts_check(dir.file("folder"), "h:1", "aa"), KnownHost::Unreadable);
}

}  // namespace
}  // namespace tovu::net
