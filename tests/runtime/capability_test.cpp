// The capability classifier: core table rows decide for every spelling,
// prefixes and the generated list serve the other names, and the rows agree
// with both.
#include <gtest/gtest.h>

#include <string>
#include <vector>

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
        // The key built-ins that make or use a secret key need "keys"; the
        // others (hashing, verifying, conversions) none, whatever the prefix.
        {"qv_ring_sign", "keys"},
        {"qv_spend_keypair", "keys"},
        {"qv_h256", nullptr},
        {"qv_ring_verify", nullptr},
        {"qv_sign", nullptr},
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
    EXPECT_EQ(capability_for("stt_start").value_or(""), "fs");
    for (const char* n : {"nn_save", "dialog_save", "dialog_load", "dialog_load_model", "gltf_load", "glb_read",
                          "tmesh_bin_read", "audio_bgm", "tm_load", "tm_tex_load", "body_model_load",
                          "body_project_load", "body_project_save", "body_import_wav", "body_export_wav",
                          "body_export_mesh", "body_crease_export", "body_listen_finish"})
        EXPECT_EQ(capability_for(n).value_or(""), "fs") << n;
}

// Built-ins whose rows are not written yet: every one of their names is
// guarded, not only the English one.
TEST(CapabilityFor, EveryAliasOfUnwrittenGuardedBuiltins) {
    const struct {
        const char* cap;
        std::vector<const char*> names;
    } groups[] = {
        {"fs", {"nn_save", "保存网", "網保存", "netz_speichern", "신경망저장", "שמור_רשת", "ذخیره_شبکه",
                "sauvegarder_réseau", "احفظ_الشبكة", "نیٹ_محفوظ_کرو", "сохранить_сеть", "บันทึกโครงข่าย"}},
        {"fs", {"dialog_save", "对话存模", "dialog_speichern", "대화모델저장", "sauvegarder_dialogue", "対話モデル保存",
                "ذخیره_مدل_گفتگو", "שמור_מודל_דיאלוג", "сохранить_диалог", "احفظ_نموذج_الحوار", "مکالمہ_ماڈل_محفوظ",
                "บันทึกโมเดลสนทนา"}},
        {"fs", {"dialog_load", "对话载入", "対話読込", "dialog_laden", "charger_dialogue", "대화불러오기", "טען_מערך_דיאלוג",
                "загрузить_диалог", "مکالمہ_مجموعہ_لوڈ", "حمّل_مجموعة_الحوار", "โหลดชุดสนทนา", "بارگذاری_مجموعه_گفتگو"}},
        {"fs", {"dialog_load_model", "对话载模", "dialog_modell_laden", "対話モデル読込", "대화모델불러오기",
                "charger_modèle_dialogue", "טען_מודל_דיאלוג", "مکالمہ_ماڈل_لوڈ", "حمّل_نموذج_الحوار",
                "بارگذاری_مدل_گفتگو", "โหลดโมเดลสนทนา", "загрузить_модель_диалога"}},
        {"fs", {"audio_bgm", "BGM", "背景乐", "배경음악", "musique_fond", "hintergrundmusik", "מוזיקת_רקע", "موسيقى_خلفية", "پس_منظر_موسیقی", "фоновая_музыка", "เพลงประกอบ", "موسیقی_پسزمینه", "เพลงพื้นหลัง"}},
        {"proc", {"tm_sys_run"}},
    };
    for (const auto& g : groups)
        for (const char* n : g.names) EXPECT_EQ(capability_for(n).value_or(""), g.cap) << n;
    // Reading a file and starting a program: both capabilities.
    EXPECT_EQ(capability_for("stt_start").value_or(""), "fs");
    EXPECT_EQ(second_capability_for("stt_start").value_or(""), "proc");
    EXPECT_EQ(capability_for("fs_reveal").value_or(""), "fs");
    EXPECT_EQ(second_capability_for("fs_reveal").value_or(""), "proc");
    EXPECT_FALSE(second_capability_for("read_file").has_value());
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
