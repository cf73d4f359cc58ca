// The capability classifier: core table rows decide for every spelling,
// prefixes and the generated list serve the other names, and the rows agree
// with both.
#include <gtest/gtest.h>

#include <string>

#include "runtime/builtin_table.h"
#include "runtime/capability.h"

namespace tovu::runtime {
namespace {

struct Case {
    const char* name;
    const char* cap;  // nullptr: none
};

TEST(CapabilityFor, PrefixesListsAndNone) {
    const Case cases[] = {
        {"", nullptr},
        {"ab", nullptr},
        {"px_", "gui"},
        {"file_", "fs"},
        {"file_read_hex", "fs"},
        {"daw_clipboard", "clipboard"},
        {"daw_clipboard_paste", "clipboard"},
        {"daw_clip_add_midi", nullptr},
        {"daw_track_add", nullptr},
        {"gamepad_rumble", "gui"},
        {"จอยสั่น", "gui"},
        {"show", "gui"},
        {"Show", nullptr},
        {"显", "gui"},
        {"แปลงไอคอนเป็นพีเอ็นจี", "fs"},
        {"musik_patch", "fs"},
        {"patch_musique", "fs"},
        {"netz_laden", "fs"},
        {"record_frame", "fs"},
        {"read_file", "fs"},
        {"อ่านไฟล์", "fs"},
        {"proc_start", "proc"},
        {"run_process", "proc"},
        {"db_open", "db"},
        {"ฐานข้อมูลเปิด", "db"},
        {"http_get", "net"},
        {"net_send", "net"},
        {"p2p_connect", "p2p"},
        {"qv_sign", "p2p"},
        {"thread_spawn", nullptr},
        {"chan_send", nullptr},
        {"file_read_hex ", "fs"},
        {" file_read_hex", nullptr},
    };
    for (const Case& c : cases) {
        auto got = capability_for(c.name);
        if (!c.cap) EXPECT_FALSE(got.has_value()) << c.name << " -> " << got.value_or("");
        else EXPECT_EQ(got.value_or("<none>"), c.cap) << c.name;
    }
}

// Decisions that go beyond the prefix table: process starters need "proc"
// and these file built-ins need "fs".
TEST(CapabilityFor, FileAndProcessStartersAreGuarded) {
    EXPECT_EQ(capability_for("stt_start").value_or(""), "proc");
    for (const char* n : {"nn_save", "dialog_save", "dialog_load", "dialog_load_model", "gltf_load", "glb_read",
                          "tmesh_bin_read", "audio_bgm"})
        EXPECT_EQ(capability_for(n).value_or(""), "fs") << n;
}

TEST(CapabilityFor, EveryRowNameAnswersItsRowsCapability) {
    for (const BuiltinRow& row : builtin_rows())
        for (std::string_view n : row.names) {
            CapAnswer a = classify_name(n);
            EXPECT_EQ(a.source, CapSource::row) << n;
            EXPECT_EQ(a.cap, row.cap) << n;
        }
}

// A row whose capability disagrees with the prefix table or the generated
// list would let a spelling through that another spelling is refused under.
TEST(CapabilityFor, RowsAgreeWithPrefixesAndList) {
    for (const BuiltinRow& row : builtin_rows())
        for (std::string_view n : row.names) {
            BuiltinCap fb = fallback_capability(n);
            if (fb == BuiltinCap::none) continue;
            EXPECT_EQ(builtin_cap_text(row.cap), builtin_cap_text(fb))
                << "row of '" << row.names[0] << "' name '" << n << "'";
        }
}

TEST(CapabilityFor, GrantableTexts) {
    for (std::string_view c : kGrantableCaps) EXPECT_TRUE(is_grantable_cap(c)) << c;
    for (const char* c : {"gui", "", "FS", "fs ", "network"}) EXPECT_FALSE(is_grantable_cap(c)) << c;
}

}  // namespace
}  // namespace tovu::runtime
