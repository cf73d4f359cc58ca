/*
 * Calls encoding, big-number, system-state and hex-file built-ins by name through an interpreter
 * and compares the display text of what comes back. Two tables drive one parameterised test, while
 * the file tests work in a scratch directory made afresh for each test. Failures come in two
 * shapes that the expected texts keep apart: "error: ..." for a call that fails, and Err(...) for
 * a failure returned as a value. The system-state test installs a fake and has to remove it before
 * it ends.
 */
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>

#include "platform/system_state.h"
#include "builtins/families.h"
#include "runtime/test_support.h"

namespace tovu::runtime {
namespace {

using testing::L;
using testing::N;
using testing::S;

// 2^256 - 1, the largest value the big_ built-ins can return. It is defined ahead of the tables
// because they copy it during static initialisation, which runs in order of definition within a
// file.
const std::string kMaxU256 =
    "115792089237316195423570985008687907853269984665640564039457584007913129639935";

struct EncodingCase {
    const char* name;
    std::vector<Value> args;
    std::string want;  // display text of the value, or "error: <message>"
};

// A case's test is named after the built-in it calls and its place.
std::string encoding_case_name(const ::testing::TestParamInfo<EncodingCase>& info) {
    // Several cases call the same built-in, and googletest requires unique names within an
    // instantiation, so the index is what tells them apart. Inserting a row renames the tests
    // after it.
    return std::string(info.param.name) + "_" + std::to_string(info.index);
}

class EncodingFamily : public ::testing::TestWithParam<EncodingCase> {};

// A new interpreter for each case keeps one row from influencing another.
TEST_P(EncodingFamily, Answers) {
    auto in = interp_new();
    const EncodingCase& c = GetParam();
    EXPECT_EQ(testing::call(*in, c.name, c.args), c.want);
}

// Failures in this table show as "error:" with the built-in's name in front. Varints carry seven
// bits per byte, low group first: 300 is 2 * 128 + 44, so 44 with the continuation bit gives ac
// and then 02. A slice may start at the very end if its count is zero, but 3 plus 2 runs past 4
// bytes. The two big_mul rows sit on either side of the limit: 2^128 squared is 2^256 and
// overflows, while (2^128 - 1)(2^128 + 1) is exactly 2^256 - 1.
const EncodingCase kEncoders[] = {
    {"hex_len", {S("")}, "0"},
    {"hex_len", {S("abc")}, "error: hex_len: argument 1 is not valid hex"},
    {"hex_len", {}, "error: hex_len: missing argument 1"},
    {"hex_eq", {S("00"), S("0000")}, "false"},
    {"hex_eq", {S("AB"), S("ab")}, "true"},
    {"hex_eq", {S("ab"), N(1)}, "error: hex_eq: argument 2 must be a string"},
    {"text_hex", {S("é")}, "c3a9"},
    {"text_hex", {N(1)}, "error: text_hex: argument 1 must be a string"},
    {"u8_hex", {N(255)}, "ff"},
    {"u8_hex", {N(256)}, "error: u8_hex: argument 1 must be an integer in 0..=255"},
    {"u32le_hex", {N(1)}, "01000000"},
    {"u32le_hex", {N(4294967296.0)}, "error: u32le_hex: argument 1 must be an integer in 0..=4294967295"},
    {"u64le_hex", {N(9007199254740991.0)}, "ffffffffffff1f00"},
    {"u64le_hex", {N(9007199254740992.0)}, "error: u64le_hex: argument 1 must be an integer in 0..=9007199254740991"},
    {"varint_hex", {N(0)}, "00"},
    {"varint_hex", {N(127)}, "7f"},
    {"varint_hex", {N(128)}, "8001"},
    {"varint_hex", {N(300)}, "ac02"},
    {"hex_slice", {S("00112233"), N(1), N(2)}, "1122"},
    {"hex_slice", {S("00112233"), N(3), N(2)}, "error: hex_slice: range 3..5 out of bounds (length 4)"},
    {"hex_slice", {S("00112233"), N(4), N(0)}, ""},
    {"hex_slice", {S("00"), N(0)}, "error: hex_slice: missing argument 3"},
    {"hex_concat", {L({})}, ""},
    {"hex_concat", {L({S("aa"), S("BB")})}, "aabb"},
    {"hex_concat", {L({S("aa"), N(1)})}, "error: hex_concat: list item 1 must be a hex string"},
    {"base32_encode", {S("")}, ""},
    {"base32_encode", {S("ff")}, "74"},
    {"base64url_encode", {S("fbff")}, "-_8"},
    {"big_add", {S("1"), N(2)}, "3"},
    {"big_add", {S("007"), S("0")}, "7"},
    {"big_add", {S(kMaxU256), S("1")}, "error: big_add: overflow (result \u2265 2^256)"},
    {"big_add", {S("1"), Value::boolean(true)}, "error: big_add: argument 2 must be a decimal string"},
    {"big_sub", {S("5"), S("7")}, "error: big_sub: underflow (b > a)"},
    {"big_sub", {S("7"), S("7")}, "0"},
    {"big_mul", {S("340282366920938463463374607431768211456"), S("340282366920938463463374607431768211456")},
     "error: big_mul: overflow (result \u2265 2^256)"},
    {"big_mul", {S("340282366920938463463374607431768211455"), S("340282366920938463463374607431768211457")},
     kMaxU256},
    {"big_div", {S("7"), S("2")}, "3"},
    {"big_div", {S("0"), S("5")}, "0"},
    {"big_div", {S("7"), S("0")}, "error: big_div: division by zero"},
    {"big_cmp", {S("10"), N(9)}, "1"},
    {"big_cmp", {S("9"), S("9")}, "0"},
    {"big_cmp", {N(1), S(kMaxU256)}, "-1"},
};
INSTANTIATE_TEST_SUITE_P(Encoders, EncodingFamily, ::testing::ValuesIn(kEncoders), encoding_case_name);

// Bad input comes back as Err(...) here, even a missing or mistyped argument, and without the
// built-in's name. Encodings must be canonical: 8000 spells zero in two bytes and is refused, and
// base32 75 or base64url -_9 leave a non-zero bit in the unused tail. In ffffffffffffff10 the
// eighth byte adds 16 * 2^49, which is 2^53 and too large. With 80 in that place the answer is
// still "exceeds" and not "truncated", although the data ends there.
const EncodingCase kDecoders[] = {
    {"hex_varint", {S("8001"), N(0)}, "Ok([128, 2])"},
    {"hex_varint", {S("80"), N(0)}, "Err(varint truncated)"},
    {"hex_varint", {S("8000"), N(0)}, "Err(non-minimal varint)"},
    {"hex_varint", {S("00"), N(0)}, "Ok([0, 1])"},
    {"hex_varint", {S("00"), N(1)}, "Err(varint truncated)"},
    {"hex_varint", {S("ffffffffffffff80"), N(0)}, "Err(varint exceeds 2^53)"},
    {"hex_varint", {S("ffffffffffffff10"), N(0)}, "Err(varint exceeds 2^53)"},
    {"hex_varint", {S("zz"), N(0)}, "Err(argument 1 is not valid hex)"},
    {"hex_u32le", {S("01000000"), N(0)}, "Ok(1)"},
    {"hex_u32le", {S("01000000"), N(1)}, "Err(read past end of data)"},
    {"hex_u8", {S("01ff"), N(1)}, "Ok(255)"},
    {"hex_u8", {S("01ff"), N(-1)}, "Err(argument 2 must be an integer in 0..=9007199254740991)"},
    {"hex_u64le", {S("0000000000002000"), N(0)}, "Err(u64 value \u2265 2^53 is not exactly representable)"},
    {"hex_u64le", {S("ffffffffffff1f00"), N(0)}, "Ok(9007199254740991)"},
    {"hex_text", {S("c3a9")}, "Ok(é)"},
    {"hex_text", {S("ff")}, "Err(invalid UTF-8)"},
    {"base32_decode", {S("74")}, "Ok(ff)"},
    {"base32_decode", {S("75")}, "Err(invalid base32)"},
    {"base32_decode", {S("7")}, "Err(invalid base32)"},
    {"base32_decode", {S("74==")}, "Err(invalid base32)"},
    {"base32_decode", {}, "Err(missing argument 1)"},
    {"base32_decode", {N(1)}, "Err(argument 1 must be a string)"},
    {"base64url_decode", {S("-_8")}, "Ok(fbff)"},
    {"base64url_decode", {S("-_8=")}, "Ok(fbff)"},
    {"base64url_decode", {S("+/8=")}, "Err(invalid base64url)"},
    {"base64url_decode", {S("A")}, "Err(invalid base64url)"},
    {"base64url_decode", {S("-_9")}, "Err(invalid base64url)"},
};
INSTANTIATE_TEST_SUITE_P(Decoders, EncodingFamily, ::testing::ValuesIn(kDecoders), encoding_case_name);

// Letters decode in either case: both spellings of the same five characters give the three bytes
// 66 6f 6f.
TEST(EncodingFamily, UpperCaseBase32Decodes) {
    auto in = interp_new();
    EXPECT_EQ(testing::call(*in, "base32_decode", {S("74")}), "Ok(ff)");
    EXPECT_EQ(testing::call(*in, "base32_decode", {S("MZXW6")}), "Ok(666f6f)");
    EXPECT_EQ(testing::call(*in, "base32_decode", {S("mzxw6")}), "Ok(666f6f)");
}

// fs_builtin reports whether it took the call, so a name that merely begins like one of its own
// must be declined. The name wipe is taken even with no arguments, and its answer is the unit
// value whatever it is given.
TEST(EncodingFamily, DeclinesOtherNamesAndAliases) {
    auto in = interp_new();
    std::vector<Value> none;
    EXPECT_FALSE(fs_builtin(*in, "hex_lenx", none));
    EXPECT_FALSE(fs_builtin(*in, "print", none));
    EXPECT_TRUE(fs_builtin(*in, "wipe", none));
    EXPECT_EQ(testing::call(*in, "wipe", {N(1), S("secret")}), "()");
}

TEST(SystemStateBuiltins, ReadThroughThePlatform) {
    auto in = interp_new();
    platform::FakeSystemState fake;
    // The fake lives on this test's stack and is installed by pointer, so it must stay alive until
    // the reset at the end. The checks in between are EXPECTs, which carry on after a failure and
    // so cannot skip that reset.
    platform::set_system_state(&fake);
    fake.ac_line = 0;
    EXPECT_EQ(testing::call(*in, "sys_on_battery", {}), "true");
    fake.ac_line = 255;
    EXPECT_EQ(testing::call(*in, "sys_on_battery", {}), "false");
    // An absent reading counts as not being on battery, just as 255 does.
    fake.ac_line = std::nullopt;
    EXPECT_EQ(testing::call(*in, "sys_on_battery", {}), "false");
    // The fake has not been given an input time yet, and the answer is a very large idle time
    // rather than an error.
    EXPECT_EQ(testing::call(*in, "sys_idle_secs", {}), "1000000000");
    // Unsigned 32-bit subtraction carries the difference across the wrap: 0x00000F00 - 0xFFFFF000
    // is 0x1F00, or 7936 milliseconds, shown as 7.936 seconds.
    fake.last_input = 0xFFFFF000u;  // before the counter wrapped
    fake.now = 0x00000F00u;
    EXPECT_EQ(testing::call(*in, "sys_idle_secs", {}), "7.936");
    platform::set_system_state(nullptr);
}

// Gives each test an empty directory, so that entries() can show whether a call left anything
// extra behind.
class HexFiles : public ::testing::Test {
protected:
    void SetUp() override {
        // The process id keeps parallel runs apart and the test name keeps tests within one run
        // apart.
        dir_ = std::filesystem::temp_directory_path() / ("tovu_fs_" + std::to_string(::getpid()) + "_" +
                                                          ::testing::UnitTest::GetInstance()->current_test_info()->name());
        // A run that was killed never reached TearDown, and a later process may get the same id,
        // so leftovers are cleared first.
        std::filesystem::remove_all(dir_);
        std::filesystem::create_directories(dir_);
    }
    void TearDown() override { std::filesystem::remove_all(dir_); }
    std::string path(const char* leaf) const { return (dir_ / leaf).string(); }
    // Reads raw bytes. A file that cannot be opened also gives an empty string, so this alone does
    // not show that the file exists.
    std::string contents(const std::string& p) const {
        std::ifstream in(p, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }
    // Counts direct children of the directory without descending into subdirectories.
    std::size_t entries() const {
        return static_cast<std::size_t>(std::distance(std::filesystem::directory_iterator(dir_), {}));
    }
    std::filesystem::path dir_;
};

TEST_F(HexFiles, WriteMixedCaseReadLowerCase) {
    auto in = interp_new();
    std::string p = path("key.bin");
    EXPECT_EQ(testing::call(*in, "file_write_hex", {S(p), S("AbCd")}), "Ok(())");
    EXPECT_EQ(contents(p), "\xab\xcd");
    EXPECT_EQ(testing::call(*in, "file_read_hex", {S(p)}), "Ok(abcd)");
    // One entry means that the write left no second file next to its target.
    EXPECT_EQ(entries(), 1u);
}

// The good write puts known bytes in place first; the three refused writes must then leave them as
// they were, so the second argument has to be checked before the file is truncated.
TEST_F(HexFiles, BadHexLeavesFileUntouched) {
    auto in = interp_new();
    std::string p = path("key.bin");
    EXPECT_EQ(testing::call(*in, "file_write_hex", {S(p), S("0102")}), "Ok(())");
    EXPECT_EQ(testing::call(*in, "file_write_hex", {S(p), S("abc")}), "Err(argument 2 is not valid hex)");
    EXPECT_EQ(testing::call(*in, "file_write_hex", {S(p)}), "Err(missing argument 2)");
    EXPECT_EQ(testing::call(*in, "file_write_hex", {S(p), N(1)}), "Err(argument 2 must be a string)");
    EXPECT_EQ(contents(p), "\x01\x02");
    EXPECT_EQ(entries(), 1u);
}

TEST_F(HexFiles, EmptyHexEmptiesTheFile) {
    auto in = interp_new();
    std::string p = path("key.bin");
    EXPECT_EQ(testing::call(*in, "file_write_hex", {S(p), S("ff")}), "Ok(())");
    EXPECT_EQ(testing::call(*in, "file_write_hex", {S(p), S("")}), "Ok(())");
    // Ok with nothing inside shows that the file still exists with zero bytes; a missing file
    // would give Err.
    EXPECT_EQ(testing::call(*in, "file_read_hex", {S(p)}), "Ok()");
}

TEST_F(HexFiles, Failures) {
    auto in = interp_new();
    EXPECT_EQ(testing::call(*in, "file_read_hex", {S(path("missing"))}), "Err(read failed: entity not found)");
    // Writing does not create missing parent directories, and the count below confirms that
    // nothing appeared.
    EXPECT_EQ(testing::call(*in, "file_write_hex", {S(path("no/such/dir/f")), S("00")}),
              "Err(write failed: entity not found)");
    EXPECT_EQ(entries(), 0u);
    // A bad path argument ends in "error:", unlike a bad second argument to file_write_hex, which
    // is returned as Err.
    EXPECT_EQ(testing::call(*in, "file_read_hex", {}), "error: file_read_hex: missing argument 1");
    EXPECT_EQ(testing::call(*in, "file_write_hex", {N(1), S("00")}), "error: file_write_hex: argument 1 must be a string");
}

// The capability is checked before the file system is touched: the path does not exist, yet
// without "fs" the answer is the refusal and not "entity not found". hex_len only computes on its
// argument and works without the grant.
TEST_F(HexFiles, IsolateNeedsFs) {
    auto iso = interp_new_isolate({"net"});
    EXPECT_EQ(testing::call(*iso, "file_read_hex", {S(path("x"))}), "error: capability \"fs\" not granted");
    EXPECT_EQ(testing::call(*iso, "file_write_hex", {S(path("x")), S("00")}), "error: capability \"fs\" not granted");
    EXPECT_EQ(testing::call(*iso, "hex_len", {S("00")}), "1");
    auto fs = interp_new_isolate({"fs"});
    EXPECT_EQ(testing::call(*fs, "file_read_hex", {S(path("x"))}), "Err(read failed: entity not found)");
}

}  // namespace
}  // namespace tovu::runtime
