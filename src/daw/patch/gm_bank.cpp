#include "daw/patch/gm_bank.h"

#include <array>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "platform/executable.h"
#include "platform/file_read.h"

namespace tovu::daw {
namespace {

constexpr std::array<std::string_view, 128> kGmNames = {
    "Acoustic Grand Piano", "Bright Acoustic Piano", "Electric Grand Piano", "Honky-tonk Piano",
    "Electric Piano 1", "Electric Piano 2", "Harpsichord", "Clavinet", "Celesta", "Glockenspiel",
    "Music Box", "Vibraphone", "Marimba", "Xylophone", "Tubular Bells", "Dulcimer",
    "Drawbar Organ", "Percussive Organ", "Rock Organ", "Church Organ", "Reed Organ", "Accordion",
    "Harmonica", "Tango Accordion", "Nylon Guitar", "Steel Guitar", "Jazz Guitar", "Clean Guitar",
    "Muted Guitar", "Overdriven Guitar", "Distortion Guitar", "Guitar Harmonics", "Acoustic Bass",
    "Finger Bass", "Pick Bass", "Fretless Bass", "Slap Bass 1", "Slap Bass 2", "Synth Bass 1",
    "Synth Bass 2", "Violin", "Viola", "Cello", "Contrabass", "Tremolo Strings",
    "Pizzicato Strings", "Orchestral Harp", "Timpani", "String Ensemble 1", "String Ensemble 2",
    "Synth Strings 1", "Synth Strings 2", "Choir Aahs", "Voice Oohs", "Synth Voice",
    "Orchestra Hit", "Trumpet", "Trombone", "Tuba", "Muted Trumpet", "French Horn",
    "Brass Section", "Synth Brass 1", "Synth Brass 2", "Soprano Sax", "Alto Sax", "Tenor Sax",
    "Baritone Sax", "Oboe", "English Horn", "Bassoon", "Clarinet", "Piccolo", "Flute", "Recorder",
    "Pan Flute", "Blown Bottle", "Shakuhachi", "Whistle", "Ocarina", "Square Lead", "Saw Lead",
    "Calliope Lead", "Chiff Lead", "Charang Lead", "Voice Lead", "Fifths Lead", "Bass + Lead",
    "New Age Pad", "Warm Pad", "Polysynth Pad", "Choir Pad", "Bowed Pad", "Metallic Pad",
    "Halo Pad", "Sweep Pad", "Rain FX", "Soundtrack FX", "Crystal FX", "Atmosphere FX",
    "Brightness FX", "Goblins FX", "Echoes FX", "Sci-Fi FX", "Sitar", "Banjo", "Shamisen", "Koto",
    "Kalimba", "Bagpipe", "Fiddle", "Shanai", "Tinkle Bell", "Agogo", "Steel Drums", "Woodblock",
    "Taiko Drum", "Melodic Tom", "Synth Drum", "Reverse Cymbal", "Guitar Fret Noise",
    "Breath Noise", "Seashore", "Bird Tweet", "Telephone Ring", "Helicopter", "Applause",
    "Gunshot",
};

std::mutex& folder_mutex() {
    static std::mutex m;
    return m;
}

std::optional<std::filesystem::path>& chosen_folder() {
    static std::optional<std::filesystem::path> folder;
    return folder;
}

}  // namespace

std::optional<std::string> read_instruments_file(std::string_view file_name, std::size_t max_bytes) {
    std::vector<std::filesystem::path> candidates;
    {
        std::lock_guard lock(folder_mutex());
        if (chosen_folder()) candidates.push_back(*chosen_folder() / file_name);
    }
    if (candidates.empty()) {
        candidates.push_back(std::filesystem::path("instruments") / file_name);
        if (auto exe = platform::executable_path(); exe && exe->has_parent_path())
            candidates.push_back(exe->parent_path() / "instruments" / file_name);
    }
    for (const auto& path : candidates) {
        auto r = platform::read_regular_file(path, max_bytes);
        if (r.ok()) return std::move(r.bytes);
    }
    return std::nullopt;
}

namespace {

std::optional<std::string> read_bank_text() { return read_instruments_file(kGmBankFile, 16u << 20); }

std::vector<PatchText> build_bank() {
    std::vector<PatchText> bank;
    if (auto text = read_bank_text()) bank = split_patch_bank(*text);
    bank.resize(kGmNames.size());
    for (std::size_t i = 0; i < bank.size(); ++i)
        if (bank[i].name.empty()) bank[i].name = std::string(kGmNames[i]);
    return bank;
}

}  // namespace

void set_instruments_folder(const std::filesystem::path& folder) {
    std::lock_guard lock(folder_mutex());
    chosen_folder() = folder;
}

std::span<const PatchText> synth_x_bank() {
    static const std::vector<PatchText> bank = build_bank();
    return bank;
}

std::span<const std::string_view> gm_program_names() { return kGmNames; }

const PatchText& gm_program_patch(unsigned program) { return synth_x_bank()[program % 128]; }

}  // namespace tovu::daw
