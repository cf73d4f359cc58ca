/*
 * Checks how presets and recipes are classified as Mono, Poly or Unknown. The first test passes
 * patch paths and bare names, using one real temporary file; the second changes a single recipe
 * step by step, so each expectation depends on the assignments before it.
 */
#include <filesystem>
#include <fstream>

#include <gtest/gtest.h>
#include <unistd.h>

#include "zori/voice_answer.h"

namespace z = tovu::zori;
using tovu::daw::VoiceAnswer;

TEST(ZoriVoiceAnswer, PresetsAndPatchFiles) {
    namespace fs = std::filesystem;
    // The process id keeps test processes running at the same time out of each other's directory.
    const fs::path dir = fs::temp_directory_path() / ("tovu_voice_answer_" + std::to_string(::getpid()));
    fs::create_directories(dir);
    // Crystal Pluck is expected to be Poly by name, so Mono here can only come from the file's own
    // voice mode, read despite the CRLF line ends.
    std::ofstream(dir / "a.tovu") << "type = nova\r\nname = \"Crystal Pluck\"\r\nvoice mode = Mono\r\n";
    EXPECT_EQ(z::preset_is_mono("nova", (dir / "a.tovu").string()), VoiceAnswer::Mono);
    EXPECT_EQ(z::preset_is_mono("nova", "  crystal pluck "), VoiceAnswer::Poly);
    EXPECT_EQ(z::preset_is_mono("nova", "/x/Zori_Warm_Sub.tovu"), VoiceAnswer::Mono);
    // Unlike the bare name above, the file name is matched case-sensitively.
    EXPECT_EQ(z::preset_is_mono("nova", "/x/zori_warm_sub.tovu"), VoiceAnswer::Unknown);
    EXPECT_EQ(z::preset_is_mono("synth", "Warm Sub"), VoiceAnswer::Unknown);
    EXPECT_EQ(z::preset_is_mono("synth", "nova Warm Sub"), VoiceAnswer::Unknown);
    EXPECT_EQ(z::preset_is_mono("nova", "No Such Preset"), VoiceAnswer::Unknown);
    EXPECT_EQ(z::preset_is_mono("recipe", "no recipe has this name at all"), VoiceAnswer::Unknown);
    fs::remove_all(dir);
}

TEST(ZoriVoiceAnswer, Recipes) {
    tovu::recipes::Recipe r;
    r.instrument = "synth";
    EXPECT_EQ(z::recipe_is_mono(r), VoiceAnswer::Unknown);
    r.instrument = "nova";
    EXPECT_EQ(z::recipe_is_mono(r), VoiceAnswer::Poly);  // no base patch, no voice mode
    r.base_patch = "Warm Sub";
    EXPECT_EQ(z::recipe_is_mono(r), VoiceAnswer::Mono);
    // An explicit voice mode overrides the Mono of the base patch.
    r.params["voice_mode"] = 0.1f;
    EXPECT_EQ(z::recipe_is_mono(r), VoiceAnswer::Poly);
    r.params["voice mode"] = 0.8f;  // the spelling with a blank is looked at first
    EXPECT_EQ(z::recipe_is_mono(r), VoiceAnswer::Mono);
    r.params.clear();
    r.base_patch = "recipe:no such recipe anywhere";
    EXPECT_EQ(z::recipe_is_mono(r), VoiceAnswer::Unknown);
}
