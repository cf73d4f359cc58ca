// Wavetable commands as a program calls them: the names they take from file
// paths.
#include <cmath>
#include <filesystem>

#include "daw/util/sample_reductions.h"
#include "daw_fixture.h"

namespace daw_cmd_test {
namespace {

namespace fs = std::filesystem;

// A file whose name is not valid UTF-8 is named in the status with U+FFFD,
// both when it is resampled and when a wavetable of that name is loaded.
TEST_F(DawCommands, WavetableFileNamesReadAsText) {
    state().project_path = (dir() / "song.tovu").string();
    const double z = num("daw_track_add", {S("nova"), S("")});
    std::vector<float> tone(2 * 44100);
    for (std::size_t i = 0; i < tone.size() / 2; ++i)
        tone[2 * i] = tone[2 * i + 1] = 0.4f * static_cast<float>(std::sin(2 * M_PI * 220.0 * static_cast<double>(i) / 44100));
    const fs::path odd = dir() / "tone\xff.wav";
    ASSERT_FALSE(tovu::daw::write_stereo_wav16(odd.string(), tone, 44100));

    BuiltinResult r = raw("daw_wt_from_file", {N(z), S(odd.string()), N(4)});
    ASSERT_TRUE(r.ok());
    ASSERT_EQ(r.value().as_list().items().size(), 4u);
    EXPECT_EQ(r.value().as_list().items()[0].as_number(), 1);
    EXPECT_EQ(state().status.rfind("Resampled tone\xEF\xBF\xBD into a 4-frame wavetable", 0), 0u) << state().status;

    const fs::path table = dir() / "table\xfe.wav";
    fs::copy_file(r.value().as_list().items()[3].as_str(), table);
    c("daw_wt_load", {N(z), S(table.string())});
    EXPECT_EQ(state().status, "Loaded the wavetable table\xEF\xBF\xBD.wav (4 frames)");
}

}  // namespace
}  // namespace daw_cmd_test
