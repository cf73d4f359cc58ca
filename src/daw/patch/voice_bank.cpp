/*
 * Turns one text constant into the list of preset records that callers share, and looks records up
 * by name. The text is split on the first call of voice_bank() and the result kept in a
 * function-local static, while voice_bank_text() hands out the same constant unparsed, so both
 * views have one origin. find_bank_preset() keeps no state and works on whatever span it is given.
 * A setting is changed in the text alone, since nothing below repeats the values.
 */
#include "daw/patch/voice_bank.h"

#include "daw/patch/patch_text.h"

namespace tovu::daw {
namespace {

// The Voice bank as the program carries it: one section per preset, lines
// ending in carriage return and line feed.
constexpr std::string_view kVoiceBankText =
    "[aria]\r\n"
    "# Tovu Voice patch - a formant singer; give notes IPA lyrics in the Piano Roll\r\n"
    "name = \"aria\"\r\n"
    "type = voice\r\n"
    "gender=0.850 bright=0.650 breath=0.080 vib_rate=0.550 vib_depth=0.550 vib_delay=0.350 attack=0.200 release=0.300 glide=0.200 cons=0.450 ring=0.600 open=0.450\r\n"
    "\r\n"
    "[mei]\r\n"
    "# Tovu Voice patch - a formant singer; give notes IPA lyrics in the Piano Roll\r\n"
    "name = \"mei\"\r\n"
    "type = voice\r\n"
    "gender=0.800 bright=0.700 breath=0.200 vib_rate=0.600 vib_depth=0.200 vib_delay=0.500 attack=0.100 release=0.200 glide=0.120 cons=0.550 open=0.600 scoop=0.100\r\n"
    "\r\n"
    "[kai]\r\n"
    "# Tovu Voice patch - a formant singer; give notes IPA lyrics in the Piano Roll\r\n"
    "name = \"kai\"\r\n"
    "type = voice\r\n"
    "gender=0.250 bright=0.550 breath=0.150 vib_rate=0.500 vib_depth=0.250 vib_delay=0.450 attack=0.120 release=0.250 glide=0.150 cons=0.500 open=0.550\r\n"
    "\r\n"
    "[ren]\r\n"
    "# Tovu Voice patch - a formant singer; give notes IPA lyrics in the Piano Roll\r\n"
    "name = \"ren\"\r\n"
    "type = voice\r\n"
    "gender=0.050 bright=0.400 breath=0.100 vib_rate=0.400 vib_depth=0.350 vib_delay=0.400 attack=0.180 release=0.300 glide=0.200 cons=0.500 ring=0.400 open=0.400\r\n"
    "\r\n"
    "[choir]\r\n"
    "# Tovu Voice patch - a formant singer; give notes IPA lyrics in the Piano Roll\r\n"
    "name = \"choir\"\r\n"
    "type = voice\r\n"
    "gender=0.550 bright=0.500 breath=0.150 vib_rate=0.450 vib_depth=0.300 vib_delay=0.300 attack=0.400 release=0.500 glide=0.200 cons=0.400 gain=0.600 voices=1.000 choir=0.600 drift=0.600\r\n"
    "\r\n"
    "[whisper]\r\n"
    "# Tovu Voice patch - a formant singer; give notes IPA lyrics in the Piano Roll\r\n"
    "name = \"whisper\"\r\n"
    "type = voice\r\n"
    "gender=0.600 bright=0.700 breath=0.600 vib_rate=0.500 vib_depth=0.000 vib_delay=0.400 attack=0.200 release=0.300 glide=0.100 cons=0.600 whisp=0.900 gain=0.800\r\n"
    "\r\n"
    "[robot]\r\n"
    "# Tovu Voice patch - a formant singer; give notes IPA lyrics in the Piano Roll\r\n"
    "name = \"robot\"\r\n"
    "type = voice\r\n"
    "gender=0.400 bright=0.900 breath=0.000 vib_rate=0.000 vib_depth=0.000 vib_delay=0.000 attack=0.020 release=0.100 glide=0.000 cons=0.300 open=0.100 drift=0.000 nasal=0.300\r\n"
    "\r\n"
    "[ensemble]\r\n"
    "# Tovu Voice patch - a formant singer; give notes IPA lyrics in the Piano Roll\r\n"
    "name = \"ensemble\"\r\n"
    "type = voice\r\n"
    "gender=0.500 bright=0.550 breath=0.120 vib_rate=0.500 vib_depth=0.300 vib_delay=0.350 attack=0.250 release=0.350 glide=0.150 cons=0.450 voices=0.430 choir=0.300 drift=0.500\r\n"
    "\r\n"
    "[smoky]\r\n"
    "# Tovu Voice patch - a formant singer; give notes IPA lyrics in the Piano Roll\r\n"
    "name = \"smoky\"\r\n"
    "type = voice\r\n"
    "gender=0.550 bright=0.350 breath=0.350 vib_rate=0.400 vib_depth=0.200 vib_delay=0.500 attack=0.200 release=0.400 glide=0.250 cons=0.500 fry=0.400 open=0.700 scoop=0.300\r\n"
    "\r\n"
    "[gospel]\r\n"
    "# Tovu Voice patch - a formant singer; give notes IPA lyrics in the Piano Roll\r\n"
    "name = \"gospel\"\r\n"
    "type = voice\r\n"
    "gender=0.650 bright=0.600 breath=0.100 vib_rate=0.600 vib_depth=0.500 vib_delay=0.250 attack=0.150 release=0.350 glide=0.300 cons=0.450 ring=0.500 scoop=0.500 trem=0.100\r\n"
    "\r\n"
    "[arpeggio]\r\n"
    "# Tovu Voice patch - a formant singer; give notes IPA lyrics in the Piano Roll\r\n"
    "name = \"arpeggio\"\r\n"
    "type = voice\r\n"
    "gender=0.700 bright=0.600 breath=0.100 vib_rate=0.500 vib_depth=0.100 vib_delay=0.500 attack=0.020 release=0.120 glide=0.000 cons=0.400 voices=0.300 arp=1.000 arp_mode=0.500 arp_rate=0.600 arp_gate=0.500 arp_oct=0.500\r\n"
    "\r\n";

}  // namespace

// The view points at a string literal, so it stays valid for the whole run; its lines keep their
// carriage returns.
std::string_view voice_bank_text() { return kVoiceBankText; }

std::span<const BankPreset> voice_bank() {
    // The language runs this initialiser once even when several threads make the first call
    // together; the others wait for it. The vector is const and never reallocates afterwards, so
    // the returned span and pointers to its elements can be kept until static objects are
    // destroyed at exit.
    static const std::vector<BankPreset> bank = [] {
        std::vector<BankPreset> out;
        // The loop keeps the temporary split result alive to its end, so each section's params can
        // be moved out of it while the name is copied. Entries stay in the order the splitter
        // gives them; nothing is sorted or merged here.
        for (auto& [name, patch] : split_named_patch_bank(kVoiceBankText))
            out.push_back({name, std::move(patch.params)});
        return out;
    }();
    return bank;
}

// A linear scan whose result points into the caller's storage, so it must not outlive what the
// span refers to. The first of two equal names wins, and an empty span gives null. Whole names are
// compared: "mei" matches, "Mei" or "mei" with a trailing blank does not.
const BankPreset* find_bank_preset(std::span<const BankPreset> bank, std::string_view name) {
    for (const auto& p : bank)
        if (p.name == name) return &p;
    return nullptr;
}

}  // namespace tovu::daw
