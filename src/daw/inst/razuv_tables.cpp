/*
 * Supplies the instrument's fixed data and the pure calculations around it: preset names, the
 * factory bank, a default parameter set, eight wavetable shapes and the tunings. The wavetables
 * are summed from the harmonic amplitudes that razuv_wave_spectrum gives, while a tuning is built
 * from the parameter values first and then read by razuv_pitch_to_freq for each pitch. The bank,
 * the default values and the wavetables are each built on first use in a function's static and
 * stay unchanged afterwards, so the spans and references handed out remain valid. The rest works
 * on its arguments alone and keeps no state.
 */
#include <algorithm>
#include <array>
#include <cctype>
#include <cmath>
#include <string>

#include "daw/dsp/tables.h"
#include "daw/fx/sample_count.h"
#include "daw/inst/param_names.h"
#include "daw/inst/razuv.h"
#include "daw/patch/bank_texts.h"
#include "daw/patch/patch_text.h"
#include "seqhelp/scale_cents.h"

namespace tovu::daw {
namespace {

// The catalogue and the bank order are fixed data, kept by hand; the bank
// text (scripts/gen_razuv_bank.py) holds its sections in kBankOrder.
constexpr std::string_view kCatalogue =
    "[HyperPop]\n"
    "Hyper Glitch Lead\n"
    "Pixel Pop Lead\n"
    "Bubble Pluck Pop\n"
    "Sugar Rush Arp\n"
    "Autotune Stab\n"
    "Gum Bass\n"
    "Pitched Vox Lead\n"
    "Nightcore Saw\n"
    "Crash Pad Hyper\n"
    "Glitter Bell\n"
    "Hyper 808\n"
    "Rainbow Chord Pop\n"
    "\n"
    "[Deep House]\n"
    "Deep House Chord\n"
    "Warm Organ Stab\n"
    "Rolling Deep Bass\n"
    "Sub Pulse Deep\n"
    "Dub Stab Deep\n"
    "Velvet Pad\n"
    "Rhodes House\n"
    "Pluck Chord Deep\n"
    "Late Night Pad\n"
    "Piano Stab Italo\n"
    "Chord Smear House\n"
    "Deep Lead Whisper\n"
    "\n"
    "[Disco]\n"
    "Disco Strings Lush\n"
    "Funky Clav Stab\n"
    "Octave Disco Bass\n"
    "Philly Strings\n"
    "Guitar Chop Disco\n"
    "Brass Section Disco\n"
    "Disco Lead Whistle\n"
    "Vantrel Arp\n"
    "Nu Disco Pad\n"
    "Slap Bass Synth\n"
    "Glitter Keys Disco\n"
    "Disco Chord Stab\n"
    "\n"
    "[Dance]\n"
    "Eurodance Lead\n"
    "Rave Piano Stab\n"
    "Dance Pad Anthem\n"
    "Piano House Chord\n"
    "Dance Bass Pump\n"
    "Rave Organ Stab\n"
    "Club Pluck\n"
    "Euro Arp\n"
    "Diva Lead Synth\n"
    "Hands Up Lead\n"
    "Bounce Bass\n"
    "Dance Whistle\n"
    "\n"
    "[EDM]\n"
    "Big Room Lead\n"
    "Festival Supersaw\n"
    "Future Bass Chord\n"
    "Drop Zarad Bass\n"
    "Riser Sweep EDM\n"
    "Pluck Lead Drop\n"
    "Progressive Pad\n"
    "Anthem Stab\n"
    "Sidechain Pad\n"
    "Chain Bass EDM\n"
    "Brostep Lead\n"
    "EDM Pluck Arp\n"
    "\n"
    "[Industrial]\n"
    "Industrial Bass\n"
    "Metal Clang Lead\n"
    "Machine Drone\n"
    "Rust Pad\n"
    "Factory Stab\n"
    "Noise Seq Industrial\n"
    "Distorted Kick Tone\n"
    "Gnash Lead\n"
    "Grinder Arp\n"
    "Concrete Pad\n"
    "Ring Mod Machine\n"
    "Cold Steel Bell\n"
    "\n"
    "[Atmos & Space]\n"
    "Void Sub\n"
    "Black Mass\n"
    "Bohlen Drone\n"
    "Analog Hum\n"
    "Radio Ghost\n"
    "Ether Pad\n"
    "Nebula Pad\n"
    "Spacey Pad\n"
    "Netherworld Pad\n"
    "Space Bass\n"
    "Crystal Sphere\n"
    "Haunted Place\n"
    "Ice Rain\n"
    "Quorvish Texture\n"
    "Magic Swamp\n"
    "Steam Starship\n"
    "Space Distortion\n"
    "Atlantis Pad\n"
    "Starlight Pad\n"
    "Aquarius Pad\n"
    "Oblivion Pad\n"
    "Dreamland Pad\n"
    "Mirage Pad\n"
    "Equinox Pad\n"
    "Voice of Mist\n"
    "Pluck Space\n"
    "Tranquility Pad\n"
    "Butterfly Pad\n"
    "Space Dust Pad\n"
    "Deep Space Drone\n"
    "Nebula Wash\n"
    "Orbit Pad\n"
    "Cosmic Choir\n"
    "Event Horizon\n"
    "Aurora Pad\n"
    "Solar Wind\n"
    "Zero Gravity\n"
    "Crystal Cave\n"
    "Satellite Ping\n"
    "Interstellar Bell\n"
    "Dark Matter\n"
    "Stellar Swell\n"
    "Lunar Surface\n"
    "\n"
    "[Synthwave]\n"
    "Neon Lead\n"
    "Outrun Bass\n"
    "Retrowave Pad\n"
    "Sunset Arp\n"
    "Eighties Brass Stab\n"
    "Night Drive Lead\n"
    "Chrome Pad\n"
    "Synthwave Pluck\n"
    "Arcade Bass\n"
    "Miami Chord\n"
    "\n"
    "[Lo-Fi]\n"
    "Dusty Rhodes\n"
    "Vinyl Pad\n"
    "Chill Keys\n"
    "Tape Pluck\n"
    "Lo-Fi Bell\n"
    "Mellow Sub\n"
    "Warm Wobble Lead\n"
    "Late Study Chord\n"
    "\n"
    "[Pads]\n"
    "Uplift Pad\n"
    "Gated Pad\n"
    "Dub Chord\n"
    "Phaser Pad\n"
    "Sugar Stack\n"
    "Candy Pad\n"
    "Classic Trance Pad\n"
    "Classic Trance Pad Two\n"
    "Dark Pad One\n"
    "Dark Pad Two\n"
    "Dark Pad Three\n"
    "Dreamer Pad\n"
    "Dreamer Pad Wide\n"
    "Earth Pad\n"
    "Tender Gated Pad\n"
    "Tamsi Gated Pad\n"
    "Polar Pad\n"
    "Rainy Day Pad\n"
    "Soft Pad\n"
    "Strange Pad\n"
    "Monk Pad\n"
    "Fire Pad\n"
    "Heavy Pad\n"
    "Pad of Many\n"
    "Electric Pad\n"
    "Screaming Electro\n"
    "Supersaw Pad\n"
    "Trance Pad Wash\n"
    "Sunroom Pad\n"
    "Sherpad\n"
    "Gotham Pad\n"
    "Amber Pad\n"
    "8th Note Chords\n"
    "Ridge Groove\n"
    "Intro Sapphire\n"
    "Intro Quartz\n"
    "Intro Jade\n"
    "Intro Friendly Drip\n"
    "Intro Smoothy\n"
    "Intro Water\n"
    "Intro Freakenstein\n"
    "\n"
    "[Leads]\n"
    "Supersaw Lead\n"
    "Hyper Lead\n"
    "Hardstyle Lead\n"
    "Hardstyle Lead Tuned\n"
    "Hardstyle Lead Two\n"
    "Simple Trance Lead\n"
    "Hoover Dark\n"
    "Hoover Heaven\n"
    "Hoover Jump\n"
    "Dance Lead Phobia\n"
    "Retro Lead\n"
    "Spacer Lead\n"
    "Funky Lead\n"
    "Shoop Lead\n"
    "Dubble Lead\n"
    "Happy Hardcore Lead\n"
    "Panama Synth\n"
    "Panama Synth Four\n"
    "Super Synth\n"
    "Super Synth Hard\n"
    "Perfecto Synth\n"
    "Heard It Synth\n"
    "Hard Synth\n"
    "Dirty Lead\n"
    "Supersaw Lead Two\n"
    "Hoover Lead Harmor\n"
    "Dubstep Lead\n"
    "Wah Lead\n"
    "Brass Lead\n"
    "Gamer Lead\n"
    "Arcade Lead\n"
    "Robot Lead\n"
    "Waspinator Lead\n"
    "Monolith Lead\n"
    "Grunge Synth\n"
    "Filthy Synth\n"
    "Dovena Synth\n"
    "Samsara Synth\n"
    "\n"
    "[Basses]\n"
    "Rolling Bass\n"
    "Offbeat Bass\n"
    "Warm Sub\n"
    "Octave Bass\n"
    "Bubble Bass\n"
    "Bass Donk\n"
    "Bass Donk Hard\n"
    "Offbeat Bass Two\n"
    "Offbeat Bass Three\n"
    "Heavy Saw Bass\n"
    "Fuzzy Synth Bass\n"
    "Sine Bass\n"
    "Mega Bass\n"
    "Fallout Bass\n"
    "Punch Bass\n"
    "Electric Bass\n"
    "Fretless Bass\n"
    "Circulating Bass\n"
    "Nasty Bass\n"
    "Knarzy Bass\n"
    "Dub Steppy Bass\n"
    "Dub Steppy Bass Two\n"
    "Greasy Wobble\n"
    "Basic Wobble\n"
    "Neuro Bass\n"
    "Tunnel Bass\n"
    "Bajo Zarad One\n"
    "Bajo Zarad Laser\n"
    "Bajo Psy\n"
    "Bajo Melbourne\n"
    "Bajo Trance\n"
    "Bajo Techno\n"
    "Bajo Sweat\n"
    "Analog Bass One\n"
    "Face Eater\n"
    "Future Bass Lead\n"
    "Growler Synth\n"
    "\n"
    "[Plucks]\n"
    "Trance Pluck\n"
    "Deep Pluck\n"
    "Funk Pluck\n"
    "Glitch Pluck\n"
    "Bass Guitar Pluck\n"
    "Pluck Keshu Style\n"
    "Pluck Tropical\n"
    "Pluck Strobe\n"
    "Pluck Metallic\n"
    "Pluck Detuned\n"
    "Pluck Warm\n"
    "Pluck Sweet\n"
    "Pluck Heaven\n"
    "Pluck Neutron\n"
    "Strum Chord Pluck\n"
    "Intro Gold Pluck\n"
    "\n"
    "[Stabs]\n"
    "Deep Stab\n"
    "Brass Stab\n"
    "Stab Laser Sword\n"
    "Stab Fireworks\n"
    "Stab Dark Noise\n"
    "Stab Dinosaur Walk\n"
    "Stab Unlocked\n"
    "Stab Broken TV\n"
    "Stab Buggy\n"
    "Stab Eye\n"
    "Classic Rave Stab\n"
    "Viking Stab\n"
    "Shorty Stab\n"
    "Ploc Stab\n"
    "Stab Fall\n"
    "\n"
    "[Arps & Sequences]\n"
    "Chipmunk Arp\n"
    "Seq Or Die Bass\n"
    "Knarky Arp One\n"
    "Knarky Arp Two\n"
    "Knarky Arp Three\n"
    "Anero Synth Arp\n"
    "Slow Borrin Arp\n"
    "Peace Synth Arp\n"
    "Poltergeist Arp\n"
    "Special Arp\n"
    "Tiny Arp\n"
    "Dreamers Synth Arp\n"
    "Tronic Arp\n"
    "Cubist Arp\n"
    "Zombitronic Arp\n"
    "Machine Wriggle Arp\n"
    "Nyan Sequence\n"
    "Plankton Sequence\n"
    "Filter Sequence\n"
    "Bass Machine Sequence\n"
    "\n"
    "[Keys & Organs]\n"
    "Dream Keys\n"
    "Organ Pad\n"
    "Hoover Epic\n"
    "Devils Piano\n"
    "Devils Piano Low\n"
    "Heavens Piano\n"
    "Real Piano\n"
    "Broken Piano\n"
    "Wannabe Piano\n"
    "Moonlight EP\n"
    "Rhodes Dream\n"
    "Hammond Drawbar\n"
    "Hammond Two\n"
    "Dirty Organ\n"
    "Cathedral Orgel\n"
    "Church Organ\n"
    "Steampunk Organ\n"
    "Accordiola\n"
    "Clav\n"
    "Harp of Illusion\n"
    "Pluck Rhodes\n"
    "Pluck Piano E\n"
    "\n"
    "[Bells & Mallets]\n"
    "Glass Lead With Bell\n"
    "Church Bell Toll\n"
    "Dance Bell\n"
    "Bells From Distance\n"
    "Fairy Bells\n"
    "Ice Bells\n"
    "Gong Hit\n"
    "Labyrinth Bell\n"
    "\n"
    "[Strings & Orchestra]\n"
    "Disco Strings\n"
    "Flute Bass\n"
    "String Orkestro\n"
    "Symphonic Strings\n"
    "Lazy String\n"
    "Dramatic Strings\n"
    "Basson Reed\n"
    "Flutes Breath\n"
    "Simple Harmonica\n"
    "Train Horn Mess\n"
    "\n"
    "[Vocals & Choir]\n"
    "Dark Choir\n"
    "Choir Pad Classic\n"
    "Oldskool Choir Pad\n"
    "Moving Choir\n"
    "Old Vox\n"
    "Ahh Choir\n"
    "Chorus Ensemble\n"
    "Pluck Vocal\n"
    "\n"
    "[Drums & Percussion]\n"
    "Kick Basic\n"
    "Kick Building Site\n"
    "Kick Nu Style\n"
    "Kick 808 Long\n"
    "Kick Trance\n"
    "Kick Psy\n"
    "Hardcore Kick\n"
    "Kick Machine\n"
    "Hihat Closed\n"
    "Hihat Open\n"
    "Perc Metal\n"
    "Perc Snap\n"
    "Snare Thin\n"
    "Clap Classic\n"
    "Moon Drum\n"
    "\n"
    "[FX & Textures]\n"
    "Witch Drag\n"
    "Ritual Bell\n"
    "Cursed Arp\n"
    "Tape Dream\n"
    "Razuv Bloom\n"
    "Helicopter\n"
    "Motor Going Up\n"
    "Motor Going Down\n"
    "Rain Drops\n"
    "Broken TV FX\n"
    "Rise of Terror\n"
    "Drop FX\n"
    "Power Up\n"
    "Blue Screen\n"
    "Snake Stop\n"
    "\n"
    "[Microtonal]\n"
    "19 EDO Glass\n"
    "Slendro Pad\n"
    "Quarter Lead\n"
    "Pad of Many 31 EDO\n"
    "Bell 22 Shruti\n"
    "Pluck Just Intonation\n"
    "Pelog Dreamers\n";

// A flat list in a different order from the grouped catalogue above: "Supersaw Lead" is first here
// but sits under [Leads] there, so an index into one means nothing in the other. The size is
// written out: one name too many does not compile, while one too few compiles and leaves an empty
// name at the end.
constexpr std::array<std::string_view, 385> kBankOrder = {
    "Supersaw Lead", "Rolling Bass", "Trance Pluck", "Uplift Pad", "Gated Pad", "Offbeat Bass",
    "Deep Stab", "Warm Sub", "Dream Keys", "Dub Chord", "Deep Pluck", "Disco Strings",
    "Octave Bass", "Funk Pluck", "Phaser Pad", "Brass Stab", "Witch Drag", "Ritual Bell",
    "Dark Choir", "Void Sub", "Cursed Arp", "Black Mass", "Hyper Lead", "Glitch Pluck",
    "Bubble Bass", "Sugar Stack", "Chipmunk Arp", "Candy Pad", "19 EDO Glass", "Slendro Pad",
    "Bohlen Drone", "Quarter Lead", "Analog Hum", "Tape Dream", "Radio Ghost", "Razuv Bloom",
    "Classic Trance Pad", "Classic Trance Pad Two", "Dark Pad One", "Dark Pad Two",
    "Dark Pad Three", "Dreamer Pad", "Dreamer Pad Wide", "Earth Pad", "Ether Pad",
    "Tender Gated Pad", "Tamsi Gated Pad", "Choir Pad Classic", "Oldskool Choir Pad", "Polar Pad",
    "Nebula Pad", "Rainy Day Pad", "Spacey Pad", "Soft Pad", "Strange Pad", "Netherworld Pad",
    "Monk Pad", "Fire Pad", "Heavy Pad", "Pad of Many", "Electric Pad", "Organ Pad",
    "Hardstyle Lead", "Hardstyle Lead Tuned", "Hardstyle Lead Two", "Simple Trance Lead",
    "Hoover Dark", "Hoover Heaven", "Hoover Jump", "Hoover Epic", "Glass Lead With Bell",
    "Dance Lead Phobia", "Retro Lead", "Spacer Lead", "Funky Lead", "Shoop Lead", "Dubble Lead",
    "Happy Hardcore Lead", "Panama Synth", "Panama Synth Four", "Super Synth", "Super Synth Hard",
    "Perfecto Synth", "Heard It Synth", "Hard Synth", "Dirty Lead", "Screaming Electro",
    "Bass Donk", "Bass Donk Hard", "Offbeat Bass Two", "Offbeat Bass Three", "Heavy Saw Bass",
    "Fuzzy Synth Bass", "Sine Bass", "Mega Bass", "Fallout Bass", "Punch Bass", "Electric Bass",
    "Bass Guitar Pluck", "Fretless Bass", "Flute Bass", "Circulating Bass", "Nasty Bass",
    "Knarzy Bass", "Dub Steppy Bass", "Dub Steppy Bass Two", "Greasy Wobble", "Basic Wobble",
    "Neuro Bass", "Tunnel Bass", "Space Bass", "Bajo Zarad One", "Bajo Zarad Laser", "Bajo Psy",
    "Bajo Melbourne", "Bajo Trance", "Bajo Techno", "Bajo Sweat", "Analog Bass One",
    "Seq Or Die Bass", "Face Eater", "Knarky Arp One", "Knarky Arp Two", "Knarky Arp Three",
    "Anero Synth Arp", "Slow Borrin Arp", "Peace Synth Arp", "Poltergeist Arp", "Special Arp",
    "Tiny Arp", "Dreamers Synth Arp", "Tronic Arp", "Cubist Arp", "Zombitronic Arp",
    "Machine Wriggle Arp", "Nyan Sequence", "Plankton Sequence", "Filter Sequence",
    "Bass Machine Sequence", "Devils Piano", "Devils Piano Low", "Heavens Piano", "Real Piano",
    "Broken Piano", "Wannabe Piano", "Moonlight EP", "Rhodes Dream", "Hammond Drawbar",
    "Hammond Two", "Dirty Organ", "Cathedral Orgel", "Church Organ", "Steampunk Organ",
    "Accordiola", "Clav", "Harp of Illusion", "Church Bell Toll", "Dance Bell",
    "Bells From Distance", "Fairy Bells", "Ice Bells", "Gong Hit", "Crystal Sphere",
    "Labyrinth Bell", "String Orkestro", "Symphonic Strings", "Lazy String", "Dramatic Strings",
    "Basson Reed", "Flutes Breath", "Simple Harmonica", "Train Horn Mess", "Stab Laser Sword",
    "Stab Fireworks", "Stab Dark Noise", "Stab Dinosaur Walk", "Stab Unlocked", "Stab Broken TV",
    "Stab Buggy", "Stab Eye", "Kick Basic", "Kick Building Site", "Kick Nu Style",
    "Kick 808 Long", "Kick Trance", "Kick Psy", "Hardcore Kick", "Kick Machine", "Hihat Closed",
    "Hihat Open", "Perc Metal", "Perc Snap", "Snare Thin", "Clap Classic", "Moon Drum",
    "Helicopter", "Motor Going Up", "Motor Going Down", "Rain Drops", "Broken TV FX",
    "Rise of Terror", "Drop FX", "Power Up", "Blue Screen", "Haunted Place", "Ice Rain",
    "Quorvish Texture", "Magic Swamp", "Steam Starship", "Snake Stop", "Space Distortion",
    "Atlantis Pad", "Supersaw Pad", "Trance Pad Wash", "Starlight Pad", "Aquarius Pad",
    "Sunroom Pad", "Sherpad", "Oblivion Pad", "Dreamland Pad", "Gotham Pad", "Amber Pad",
    "Mirage Pad", "Equinox Pad", "Voice of Mist", "Moving Choir", "Old Vox", "Ahh Choir",
    "Chorus Ensemble", "Pluck Keshu Style", "Pluck Rhodes", "Pluck Piano E", "Pluck Tropical",
    "Pluck Strobe", "Pluck Vocal", "Pluck Metallic", "Pluck Detuned", "Pluck Warm", "Pluck Sweet",
    "Pluck Heaven", "Pluck Neutron", "Pluck Space", "Strum Chord Pluck", "Supersaw Lead Two",
    "Hoover Lead Harmor", "Dubstep Lead", "Future Bass Lead", "Wah Lead", "Brass Lead",
    "Gamer Lead", "Arcade Lead", "Robot Lead", "Waspinator Lead", "Monolith Lead",
    "Classic Rave Stab", "Viking Stab", "Shorty Stab", "Ploc Stab", "Stab Fall", "Growler Synth",
    "Grunge Synth", "Filthy Synth", "Dovena Synth", "Samsara Synth", "Tranquility Pad",
    "Butterfly Pad", "Space Dust Pad", "8th Note Chords", "Ridge Groove", "Intro Sapphire",
    "Intro Quartz", "Intro Jade", "Intro Gold Pluck", "Intro Friendly Drip", "Intro Smoothy",
    "Intro Water", "Intro Freakenstein", "Pad of Many 31 EDO", "Bell 22 Shruti",
    "Pluck Just Intonation", "Pelog Dreamers", "Hyper Glitch Lead", "Pixel Pop Lead",
    "Bubble Pluck Pop", "Sugar Rush Arp", "Autotune Stab", "Gum Bass", "Pitched Vox Lead",
    "Nightcore Saw", "Crash Pad Hyper", "Glitter Bell", "Hyper 808", "Rainbow Chord Pop",
    "Deep House Chord", "Warm Organ Stab", "Rolling Deep Bass", "Sub Pulse Deep", "Dub Stab Deep",
    "Velvet Pad", "Rhodes House", "Pluck Chord Deep", "Late Night Pad", "Piano Stab Italo",
    "Chord Smear House", "Deep Lead Whisper", "Disco Strings Lush", "Funky Clav Stab",
    "Octave Disco Bass", "Philly Strings", "Guitar Chop Disco", "Brass Section Disco",
    "Disco Lead Whistle", "Vantrel Arp", "Nu Disco Pad", "Slap Bass Synth", "Glitter Keys Disco",
    "Disco Chord Stab", "Eurodance Lead", "Rave Piano Stab", "Dance Pad Anthem",
    "Piano House Chord", "Dance Bass Pump", "Rave Organ Stab", "Club Pluck", "Euro Arp",
    "Diva Lead Synth", "Hands Up Lead", "Bounce Bass", "Dance Whistle", "Big Room Lead",
    "Festival Supersaw", "Future Bass Chord", "Drop Zarad Bass", "Riser Sweep EDM",
    "Pluck Lead Drop", "Progressive Pad", "Anthem Stab", "Sidechain Pad", "Chain Bass EDM",
    "Brostep Lead", "EDM Pluck Arp", "Industrial Bass", "Metal Clang Lead", "Machine Drone",
    "Rust Pad", "Factory Stab", "Noise Seq Industrial", "Distorted Kick Tone", "Gnash Lead",
    "Grinder Arp", "Concrete Pad", "Ring Mod Machine", "Cold Steel Bell", "Deep Space Drone",
    "Nebula Wash", "Orbit Pad", "Cosmic Choir", "Event Horizon", "Aurora Pad", "Solar Wind",
    "Zero Gravity", "Crystal Cave", "Satellite Ping", "Interstellar Bell", "Dark Matter",
    "Stellar Swell", "Lunar Surface", "Neon Lead", "Outrun Bass", "Retrowave Pad", "Sunset Arp",
    "Eighties Brass Stab", "Night Drive Lead", "Chrome Pad", "Synthwave Pluck", "Arcade Bass",
    "Miami Chord", "Dusty Rhodes", "Vinyl Pad", "Chill Keys", "Tape Pluck", "Lo-Fi Bell",
    "Mellow Sub", "Warm Wobble Lead", "Late Study Chord",
};

constexpr double kRzTwoPi = 6.283185307179586476925286766559;

// Keeps the name and the parameter values of each section of the bank text, in the order the split
// yields them, and drops whatever else the parsed patch holds.
std::vector<BankPreset> build_razuv_bank() {
    std::vector<BankPreset> bank;
    // Bound by reference so that the two moves below act on the split result's own elements; a
    // binding by value would first copy each name and patch.
    for (auto& [name, patch] : split_named_patch_bank(razuv_bank_text()))
        bank.push_back({std::move(name), std::move(patch.params)});
    return bank;
}

}  // namespace

// Gives the sine amplitude of each harmonic, indexed by harmonic number: a[1] is the fundamental,
// a[64] the highest, and a[0] stays zero, so there is no constant offset. Amplitudes may be
// negative, which flips that sine. A kind above 7 is treated as 7.
std::array<float, 65> razuv_wave_spectrum(unsigned kind) {
    kind = std::min(kind, 7u);
    std::array<float, 65> a{};
    // The loop below starts at harmonic 2, so the fundamental is set here and has to agree with
    // the formulas there. For kind 4 it is sin(2 pi / 8) / 1 = 0.7071068. For kind 7 it is 1 plus
    // what the default branch would give at h = 1, about 0.0064126.
    a[1] = kind == 4 ? 0.7071068f : (kind == 7 ? 1.0064126f : 1.0f);
    // Both lists begin at harmonic 2, so entry h - 2 belongs to harmonic h. Seven entries reach
    // harmonic 8 and sixteen reach harmonic 17, which are the limits tested in cases 5 and 6; a
    // change of length needs the matching change there, or the read runs past the array.
    constexpr float kOrgan[] = {0.7f, 0.5f, 0.45f, 0.0f, 0.3f, 0.0f, 0.25f};
    // The nonzero entries fall on harmonics 2, 3, 5, 7, 11, 13 and 17.
    constexpr float kBell[] = {0.55f, 0.7f, 0.0f, 0.5f, 0.0f, 0.4f, 0.0f, 0.0f,
                               0.0f,  0.3f, 0.0f, 0.22f, 0.0f, 0.0f, 0.0f, 0.15f};
    for (int h = 2; h <= 64; ++h) {
        const float fh = static_cast<float>(h);
        float v = 0.0f;
        switch (kind) {
            case 0: break;
            // Triangle: odd harmonics fall with the square of their number and alternate in sign,
            // so h = 3 gives -1/9 and h = 5 gives +1/25. Without the alternation the sines would
            // no longer add up to straight slopes.
            case 1:
                if (h % 2 == 1) v = (h % 4 == 1 ? 1.0f : -1.0f) / (fh * fh);
                break;
            case 2: v = 1.0f / fh; break;
            case 3: v = h % 2 == 1 ? 1.0f / fh : 0.0f; break;
            // The series of a pulse that is high for a quarter of the cycle. Harmonic 2 gets 1/2
            // and harmonic 3 about 0.236, while every fourth harmonic cancels down to rounding
            // error.
            case 4: v = static_cast<float>(std::sin(h * kRzTwoPi / 8.0)) / fh; break;
            case 5: v = h <= 8 ? kOrgan[h - 2] : 0.0f; break;
            case 6: v = h <= 17 ? kBell[h - 2] : 0.0f; break;
            // Two bell-shaped humps over the harmonics, one centred on 10 and a narrower one on 3.
            // At h = 10 the first term gives 0.9 / sqrt(10), about 0.285, and the second
            // practically nothing; at h = 3 the second gives its full 0.35.
            default: {
                const float d = (fh - 10.0f) / 2.5f;
                v = 0.9f * std::exp(-d * d) / std::sqrt(fh) +
                    0.35f * std::exp(-(fh - 3.0f) * (fh - 3.0f));
            }
        }
        a[static_cast<std::size_t>(h)] = v;
    }
    return a;
}

// The static is filled on the first call, under the language's once-only initialisation, so
// threads that arrive together wait for one build. That build takes up to about two million sine
// additions (127 harmonics over the seven levels, 2048 points, eight shapes); later calls just
// return the reference.
const RazuvWaveBank& razuv_wave_tables() {
    static const RazuvWaveBank bank = [] {
        RazuvWaveBank b;
        const auto sine = sine_table();
        // Each level halves the harmonics of the one before, from 64 down to the bare fundamental.
        // Going up an octave doubles every harmonic's frequency, so moving one level along keeps
        // the highest partial at about the same frequency and out of the range where it would
        // alias.
        constexpr int kLevelHarmonics[7] = {64, 32, 16, 8, 4, 2, 1};
        for (unsigned k = 0; k < 8; ++k) {
            const auto spec = razuv_wave_spectrum(k);
            for (int l = 0; l < 7; ++l) {
                std::vector<float> cycle(2048);
                for (int i = 0; i < 2048; ++i) {
                    double s = 0.0;
                    // Harmonic h is read by stepping through a single sine cycle h entries at a
                    // time and wrapping: for h = 3 and i = 700 the index is 2100 % 2048 = 52. The
                    // phase is exact, with no error building up along the cycle, but the sine
                    // table must hold one cycle in 2048 entries. Harmonics with zero amplitude are
                    // skipped to save time.
                    for (int h = 1; h <= kLevelHarmonics[l]; ++h)
                        if (spec[static_cast<std::size_t>(h)] != 0.0f)
                            s += spec[static_cast<std::size_t>(h)] *
                                 sine[static_cast<std::size_t>((h * i) % 2048)];
                    cycle[static_cast<std::size_t>(i)] = static_cast<float>(s);
                }
                b.levels[k][static_cast<std::size_t>(l)] = std::move(cycle);
            }
            // The peak is taken from level 0 alone and divides all seven levels, so a harmonic has
            // the same strength in each level and a change of level does not change the loudness
            // of the partials that remain. Only level 0 is therefore sure to peak at 1. The
            // square's fundamental, for example, comes out at about 1.08 in the last level,
            // because the full sum peaks near 0.926.
            float peak = 0.0f;
            for (float s : b.levels[k][0]) peak = std::max(peak, std::fabs(s));
            // Keeps the division below defined should a spectrum ever add up to silence.
            peak = std::max(peak, 1e-6f);
            for (auto& level : b.levels[k])
                for (float& s : level) s /= peak;
        }
        return b;
    }();
    return bank;
}

// Builds the values once and returns a view of them. The fixed parameters go in first and the two
// loops after them write by position, so where ranges met the later write would win. The fixed
// list must not be longer than kRazuvParams, since the copy does not check.
std::span<const float> razuv_params_default() {
    static const std::array<float, kRazuvParams> values = [] {
        std::array<float, kRazuvParams> v{};
        const auto fixed = razuv_fixed_params();
        for (std::size_t i = 0; i < fixed.size(); ++i) v[i] = fixed[i].value;
        // Eight blocks of 36 values lie one after another from kRazuvModBase, 288 in all: four
        // single values, then two runs of sixteen. The offsets 4 and 20 and the stride 36 have to
        // change together.
        for (std::size_t m = 0; m < 8; ++m) {
            float* b = v.data() + kRazuvModBase + 36 * m;
            b[0] = 0.2142857f;
            b[1] = 0.45f;
            b[2] = 0.0f;
            b[3] = 0.5f;
            // The first run is an even ramp from 0 to 1, both ends included, so entry 3 is 3/15 =
            // 0.2; the second run starts as all zeros.
            for (int i = 0; i < 16; ++i) b[4 + i] = static_cast<float>(i) / 15.0f;
            for (int i = 0; i < 16; ++i) b[20 + i] = 0.0f;
        }
        // The matrix fills the vector from its base to the end. An entry is read as (value - 0.5)
        // * 2, so 0.5 means no modulation; a zero here would stand for full negative depth.
        for (std::size_t i = kRazuvMatrixBase; i < kRazuvParams; ++i) v[i] = 0.5f;
        return v;
    }();
    return values;
}

std::string_view razuv_catalogue_text() { return kCatalogue; }

std::span<const std::string_view> razuv_preset_names() { return kBankOrder; }

// The bank text is split on the first call only. The vector is const from then on, so the returned
// span and the strings inside it stay put for the rest of the program.
std::span<const BankPreset> razuv_factory_bank() {
    static const std::vector<BankPreset> bank = build_razuv_bank();
    return bank;
}

// Reads one entry per line; a line in square brackets sets the category for the names that follow,
// until the next such line. Names before any header get an empty category, and a bare [] sets the
// category back to empty. Blank lines are skipped and do not end a category. The result owns its
// strings, so the text may go away afterwards.
std::vector<PresetEntry> razuv_catalogue_entries(std::string_view text) {
    std::vector<PresetEntry> out;
    std::string category;
    while (!text.empty()) {
        const std::size_t nl = text.find('\n');
        std::string_view line = text.substr(0, nl);
        // A last line without a newline needs its own case: npos + 1 wraps to 0, so the substring
        // would be the whole text again and the loop would never finish.
        text = nl == std::string_view::npos ? std::string_view{} : text.substr(nl + 1);
        // The cast matters for bytes above 127, as in UTF-8 names, because isspace is undefined
        // for negative values. Trimming both ends also removes the carriage return of a CRLF line,
        // which would otherwise hide the closing bracket of a header.
        while (!line.empty() && std::isspace(static_cast<unsigned char>(line.front())))
            line.remove_prefix(1);
        while (!line.empty() && std::isspace(static_cast<unsigned char>(line.back())))
            line.remove_suffix(1);
        if (line.empty()) continue;
        if (line.size() >= 2 && line.front() == '[' && line.back() == ']')
            category = std::string(line.substr(1, line.size() - 2));
        else
            out.push_back({std::string(line), category});
    }
    return out;
}

// Gives the cents of degrees first to last, both included: the equal-tempered position plus that
// degree's deviation. Degree 4 with a deviation of -14 becomes 386. The upper end is held to 11,
// which also keeps the index inside the span, and first above last gives an empty result.
std::vector<float> custom_scale_cents(std::span<const float, 12> deviation, unsigned first,
                                      unsigned last) {
    std::vector<float> out;
    for (unsigned k = first; k <= std::min(last, 11u); ++k)
        out.push_back(100.0f * static_cast<float>(k) + deviation[k]);
    return out;
}

// Turns the tuning parameters into the cents of each step within one period, the period itself and
// the root. Indices up to 67 may be read, so the span must hold at least 68 values. The order
// matters: the scale is chosen first, and the stretch is then applied to whatever steps and period
// that choice left.
RazuvTuning razuv_build_tuning(std::span<const float> p) {
    RazuvTuning t;
    // Maps 0..1 onto sixteen choices by rounding, so 0.2 gives 3, the 24-step scale. Choice 15 has
    // no case of its own and takes the default, as does a value outside the range.
    const int choice = static_cast<int>(std::lround(p[53] * 15.0f));
    auto equal = [&](std::uint64_t n, float period) {
        t.steps.clear();
        seqhelp::equal_period_step_cents(0, n, n, period, t.steps);
        t.period = period;
    };
    auto list = [&](std::initializer_list<float> cents) {
        t.steps.assign(cents.begin(), cents.end());
        t.period = 1200.0f;
    };
    switch (choice) {
        case 0: equal(12, 1200.0f); break;
        case 1: equal(19, 1200.0f); break;
        case 2: equal(22, 1200.0f); break;
        case 3: equal(24, 1200.0f); break;
        case 4: equal(31, 1200.0f); break;
        case 5: equal(17, 1200.0f); break;
        case 6: equal(53, 1200.0f); break;
        // Just intonation from small whole-number ratios: 386.31 cents is 5/4 and 701.96 is 3/2.
        case 7:
            list({0, 111.73f, 203.91f, 315.64f, 386.31f, 498.04f, 590.22f, 701.96f, 813.69f,
                  884.36f, 1017.6f, 1088.27f});
            break;
        // Pythagorean: the steps come from stacking pure 3/2 fifths and folding them back into the
        // octave, so two fifths make 2 * 701.955 - 1200 = 203.91.
        case 8:
            list({0, 90.22f, 203.91f, 294.13f, 407.82f, 498.04f, 611.73f, 701.96f, 792.18f,
                  905.87f, 996.09f, 1109.78f});
            break;
        // Quarter-comma meantone: the fifth is narrowed to 696.58 so that four of them, less two
        // octaves, land on a pure 5/4 third of 386.31.
        case 9:
            list({0, 76.05f, 193.16f, 310.26f, 386.31f, 503.42f, 579.47f, 696.58f, 772.63f,
                  889.74f, 1006.84f, 1082.89f});
            break;
        // Unlike the other choices, this one does not repeat at 1200 cents; its thirteen equal
        // steps divide the tritave, the 3:1 ratio.
        case 10: equal(13, seqhelp::kTritaveCents); break;
        case 11: list({0, 240, 480, 720, 960}); break;
        case 12: list({0, 120, 270, 540, 670, 800, 950}); break;
        // Harmonics 8 to 15 over the eighth: 551.3179 cents is 11/8 and 968.8259 is 14/8.
        case 13:
            list({0, 203.91f, 386.3137f, 551.3179f, 701.955f, 840.5276f, 968.8259f, 1088.269f});
            break;
        // Twelve user-set degrees, each moved by up to 50 cents either way, with 0.5 meaning no
        // shift. Within that range neighbours can meet but not cross: degree 4 at +50 and degree 5
        // at -50 both sit at 450, so the steps never run backwards.
        case 14: {
            std::array<float, 12> deviation{};
            for (std::size_t i = 0; i < 12; ++i) deviation[i] = (p[56 + i] - 0.5f) * 100.0f;
            t.steps = custom_scale_cents(deviation, 0, 11);
            t.period = 1200.0f;
            break;
        }
        default: list({0, 200, 400, 600, 800, 1000}); break;
    }
    // Stretches or squeezes the scale by up to 30 cents per period. The amount is shared out by
    // step number, not by size in cents: a value of 0.7 gives 12 cents, so in a twelve-step scale
    // step 6 gains 6, step 0 stays put and the period becomes 1212. Adding s to the period as well
    // keeps the last gap in line with the others.
    const float s = (p[55] - 0.5f) * 60.0f;
    const auto n = static_cast<float>(t.steps.size());
    for (std::size_t i = 0; i < t.steps.size(); ++i) t.steps[i] += static_cast<float>(i) * s / n;
    t.period += s;
    // The root counts semitones up from key 60, 0 to 11, and is the key on which step 0 of the
    // scale falls.
    t.root = std::min(static_cast<int>(std::lround(p[54] * 11.0f)), 11);
    return t;
}

// Converts a key position, fractions allowed, to hertz. The root key keeps its ordinary pitch with
// A at 440 Hz, and each key away from it is one scale step, whatever that step's size. With five
// steps of 240 cents, root 0 and p = 66.5, the offset is 6.5: one whole period and x = 1.5, hence
// 240 + 120 + 1200 = 1560 cents and about 644 Hz.
float razuv_pitch_to_freq(const RazuvTuning& t, float p) {
    // An empty scale gives middle C. This also protects the code below, where size() - 1 would
    // wrap round and n would be a zero divisor.
    if (t.steps.empty()) return 261.62558f;
    const float ref_key = 60.0f + static_cast<float>(t.root);
    const float ref = 440.0f * std::exp2((ref_key - 69.0f) / 12.0f);
    const auto n = static_cast<float>(t.steps.size());
    const float r = p - ref_key;
    // Floor, not truncation, keeps the remainder positive below the root: one key down in a
    // five-step scale gives q = -1 and x = 4, so 960 - 1200 = -240 cents.
    const float q = std::floor(r / n);
    float x = r - q * n;
    // Rounding in r - q * n could leave a value just under zero, which must not reach the
    // conversion to an index.
    if (x < 0.0f) x = 0.0f;
    // Should x round up to n itself, k stays on the last step and the fraction becomes 1, which
    // lands exactly on the period instead of reading past the steps.
    const auto k = std::min(saturating_count(x), t.steps.size() - 1);
    // Past the last step the next target is the period, where the scale starts again.
    // Interpolating in cents, not in hertz, makes a bend between two keys move evenly in pitch.
    const float next = k + 1 < t.steps.size() ? t.steps[k + 1] : t.period;
    const float cents = t.steps[k] + (next - t.steps[k]) * (x - static_cast<float>(k)) + q * t.period;
    return ref * std::exp2(cents / 1200.0f);
}

}  // namespace tovu::daw
