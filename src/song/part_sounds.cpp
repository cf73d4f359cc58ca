/*
 * A sound for each part is picked in two stages: a candidate is looked up by part, genre and
 * index, then built and measured for tuning, with further candidates tried only while the earlier
 * ones fail. A choice is an instrument kind plus an optional preset path, and without a path the
 * kind's plain instrument is used. Parts are picked in parallel, so the callbacks in the shared
 * context may be called from several threads at once. The remark beside a sound is empty unless a
 * candidate was rejected for its tuning.
 */
#include "song/part_sounds.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <future>
#include <memory>
#include <system_error>
#include <vector>

#include "daw/inst/instrument_factory.h"
#include "daw/patch/patch_file.h"
#include "daw/patch/patch_text.h"
#include "daw/patch/preset_lookup.h"
#include "daw/project/polyphony.h"
#include "daw/project/preset_instrument.h"
#include "platform/file_read.h"
#include "text/ascii_case.h"
#include "text/text_case.h"
#include "text/utf8.h"
#include "zori/patch_choice.h"

namespace tovu::song {

namespace {

namespace fs = std::filesystem;

std::optional<std::string> preset_under(std::string_view kind, std::string_view name, const SoundPickContext& ctx) {
    // An empty preset name means that no preset is asked for, so it ends here without a lookup.
    if (name.empty()) return std::nullopt;
    return daw::find_instrument_preset(kind, name, ctx.root);
}

// Drums take the genre's kit and the riser the cinematic instrument's own
// riser; a part with a General MIDI program of its own ("strings", "piano")
// any sound, which then falls to that program; any other part (a sub bass, a
// synth lead) the General MIDI synth sound of its role rather than a piano.
CatalogueSound plain_catalogue(const music::GenrePreset& preset, std::string_view part) {
    if (part == "drums") return {"drums", std::string(preset.kit)};
    if (part == "riser") return {"cinema", "White Noise Riser"};
    // The piano is tested by name because part_gm_program returns 0 for it, the same answer as for
    // a part it does not know.
    if (part == "piano" || part_gm_program(part) != 0) return {"auto", ""};
    static constexpr std::string_view kByRole[] = {"Saw Lead", "Electric Piano 1", "Synth Bass 1", "Square Lead",
                                                   "Warm Pad"};
    const music::PartRole role = music::role_of_instrument_name(part);
    // The role serves as an index into kByRole; roles beyond the table get an empty name and so a
    // synth without a preset.
    if (role < std::size(kByRole)) return {"synth", std::string(kByRole[role])};
    return {"synth", ""};
}

// Returns null when the preset file cannot be read, which makes the caller pass over the
// candidate.
std::unique_ptr<daw::Instrument> candidate_instrument(const SoundChoice& c, float rate) {
    if (!c.path) return daw::make_instrument(c.kind, rate);
    platform::FileReadResult read = platform::read_file(*c.path, daw::kMaxPatchFileBytes);
    if (!read.ok()) return nullptr;
    const daw::PatchText patch = daw::parse_patch_text(read.bytes);
    return daw::build_preset_instrument(patch, rate);
}

std::string cents_text(float cents) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%+.0f", static_cast<double>(cents));
    return buf;
}

std::string joined(const std::vector<std::string>& v) {
    std::string out;
    for (std::size_t i = 0; i < v.size(); ++i) out += (i ? ", " : "") + v[i];
    return out;
}

}  // namespace

// Genres not in the table come back unchanged. In that case the view still points at the caller's
// text, which must outlive it.
std::string_view catalogue_genre(std::string_view genre) {
    static constexpr std::pair<std::string_view, std::string_view> kAliases[] = {
        {"dub", "disco"},  {"afrobeat", "disco"}, {"trap", "pop"},       {"garage", "pop"},
        {"hip hop", "pop"}, {"reggaeton", "pop"}, {"ballad", "folk"},    {"breakbeat", "drum and bass"},
        {"acid techno", "techno"}, {"future bass", "trance"}};
    for (const auto& [from, to] : kAliases)
        if (genre == from) return to;
    return genre;
}

// Programs count from 0 here, while the preset files are looked up counting from 1, hence the + 1u
// where this result is used.
std::uint8_t part_gm_program(std::string_view part) {
    static constexpr std::pair<std::string_view, std::uint8_t> kPrograms[] = {
        {"keys", 4},     {"bell", 14}, {"organ", 19}, {"guitar", 24},   {"strings", 48},
        {"choir", 52},   {"brass", 61}, {"woodwind", 73}};
    for (const auto& [name, program] : kPrograms)
        if (part == name) return program;
    return 0;
}

std::optional<std::string> gm_preset_for_program(unsigned program, std::string_view root) {
    char prefix[16];
    // Three digits and a space keep the match exact: program 5 looks for "005 ", which a name
    // starting with "050 " does not meet. If several files share the prefix, directory order
    // decides.
    std::snprintf(prefix, sizeof prefix, "%03u ", program);
    const fs::path folder = fs::path(std::string(root)) / "instruments" / "GM";
    std::error_code ec;
    // The error code form makes a missing folder an ordinary "no preset" result instead of an
    // exception.
    fs::directory_iterator it(folder, ec);
    if (ec) return std::nullopt;
    for (; it != fs::directory_iterator(); it.increment(ec)) {
        if (ec) return std::nullopt;
        std::error_code kind_ec;
        const std::string name = text::utf8_lossy(it->path().filename().string());
        if (name.starts_with(prefix) && it->is_regular_file(kind_ec)) return text::utf8_lossy(it->path().string());
    }
    return std::nullopt;
}

// The sources are tried in a fixed order: a catalogue instrument of that name, the genre's drum
// kit, a nova patch for the role, then the context's catalogue or the plain one. The path may be
// empty in the result if no preset was found.
SoundChoice pick_kit_candidate(const music::GenrePreset& preset, std::string_view part, std::uint64_t index,
                               std::uint64_t seed, const SoundPickContext& ctx) {
    if (const music::InstrumentInfo* row = music::find_catalogue_instrument(part)) {
        if (row->role == music::kRoleDrums) {
            auto kit = preset_under("drums", "Kit Afro Percussion", ctx);
            if (!kit) kit = preset_under("drums", preset.kit, ctx);
            return {"drums", kit};
        }
        return {"synth", gm_preset_for_program(row->program, ctx.root)};
    }
    if (part == "drums") return {"drums", preset_under("drums", preset.kit, ctx)};
    const daw::VoiceClass cls = daw::role_poly_class(part);
    // The patch counts only if its preset is also found; otherwise the search goes on to the
    // catalogue.
    if (auto patch = zori::pick_nova_patch_for_role(preset.name, part, index, seed, cls))
        if (auto path = preset_under("nova", *patch, ctx)) return {"nova", path};
    const std::string_view genre = catalogue_genre(preset.name);
    const CatalogueSound asked =
        ctx.catalogue ? ctx.catalogue(genre, part, index, preset.bpm) : plain_catalogue(preset, part);
    // For a part without a program of its own this becomes 0 + 1, so the file starting with "001 "
    // is looked for.
    if (asked.kind == "auto") return {"synth", gm_preset_for_program(part_gm_program(part) + 1u, ctx.root)};
    return {asked.kind, preset_under(asked.kind, asked.preset, ctx)};
}

InTuneSound pick_in_tune_sound(const music::GenrePreset& preset, std::string_view part, std::uint64_t index,
                               std::uint64_t variant, std::uint64_t seed, float sample_rate,
                               const SoundPickContext& ctx) {
    const SoundChoice a = pick_kit_candidate(preset, part, index, seed, ctx);
    const SoundChoice b = variant == 0 ? a : pick_kit_candidate(preset, part, index + variant, seed, ctx);
    // A variant may change the preset but not the kind of instrument, and it needs a preset that
    // was found; otherwise the first choice stands.
    const SoundChoice chosen = b.kind == a.kind && b.path ? b : a;
    // These sounds are returned unmeasured and without a call to first_pick.
    if (music::role_of_instrument_name(part) == music::kRoleDrums || part == "riser" || part == "voice" ||
        chosen.kind == "voice" || chosen.kind == "drums")
        return {chosen, ""};
    // Reports the choice before any measuring, so the sound finally returned can be a different
    // one.
    if (ctx.first_pick) ctx.first_pick(static_cast<std::size_t>(index), chosen);

    // The candidates in order, the kit's next four and then the General
    // MIDI sound of the part, each taken once: a look reads the preset
    // folders, so each is made only when every one before it has been
    // measured out of tune, and a part whose first sound plays in tune looks
    // no further.
    std::vector<SoundChoice> candidates{chosen};
    std::uint64_t next = 1;
    // Adds exactly one new candidate or returns false. A repeat of an earlier one is skipped and
    // the search moves on; steps 1 to 4 count from index, not from index + variant, and step 5 is
    // the General MIDI sound.
    auto take_next = [&] {
        while (next <= 5) {
            SoundChoice c = next <= 4 ? pick_kit_candidate(preset, part, index + next, seed, ctx)
                                      : SoundChoice{"synth", gm_preset_for_program(part_gm_program(part) + 1u, ctx.root)};
            ++next;
            if (std::find(candidates.begin(), candidates.end(), c) == candidates.end()) {
                candidates.push_back(std::move(c));
                return true;
            }
        }
        return false;
    };

    std::vector<std::string> rejected;
    // take_next runs only once the list is used up, and its success means that candidates[at]
    // exists.
    for (std::size_t at = 0; at < candidates.size() || take_next(); ++at) {
        const SoundChoice c = candidates[at];
        std::unique_ptr<daw::Instrument> inst = candidate_instrument(c, sample_rate);
        // A candidate that cannot be built is not listed as rejected, since nothing was measured.
        if (!inst) continue;
        const daw::vocal::TuningCheck t =
            ctx.tuning ? ctx.tuning(*inst, sample_rate) : daw::vocal::check_tuning(*inst, sample_rate);
        // A sound with little clear pitch passes, as its cents say little. Otherwise both limits
        // must hold: a median of +12 with a worst of -48 passes, but a median of 20 with a worst
        // of 60 fails.
        const bool passes = t.pitched_ratio < 0.25f ||
                            (std::fabs(t.median_cents) <= 30.0f && std::fabs(t.worst_cents) <= 55.0f);
        if (passes) {
            if (rejected.empty()) return {c, ""};
            return {c, part_label(part) + ": " + joined(rejected) + " out of tune, " + candidate_label(c) + " instead"};
        }
        rejected.push_back(candidate_label(c) + " (" + cents_text(t.median_cents) + " cents)");
    }
    // With no candidate passing, the part still gets its first choice, and the remark tells why.
    return {chosen, part_label(part) + ": no candidate measured in tune (" + joined(rejected) + ")"};
}

std::vector<InTuneSound> pick_in_tune_sounds(const music::GenrePreset& preset, const std::vector<std::string>& parts,
                                             std::uint64_t variant, std::uint64_t seed, float sample_rate,
                                             const SoundPickContext& ctx) {
    // A pick whose thread cannot be started runs when its answer is taken.
    std::vector<std::future<InTuneSound>> later;
    later.reserve(parts.size());
    // The index is captured by value because p changes while the picks run; the rest is captured
    // by reference and stays alive until the futures are done.
    for (std::size_t p = 0; p < parts.size(); ++p)
        later.push_back(std::async(std::launch::async | std::launch::deferred, [&, p] {
            return pick_in_tune_sound(preset, parts[p], p, variant, seed, sample_rate, ctx);
        }));
    std::vector<InTuneSound> out;
    out.reserve(parts.size());
    // Answers are taken in part order, not in the order they finish, so out[p] belongs to
    // parts[p].
    for (std::future<InTuneSound>& f : later) out.push_back(f.get());
    return out;
}

// Raises the first letter of each word, so "saw lead" becomes "Saw Lead". Empty pieces between
// double spaces add no text but keep their space.
std::string part_label(std::string_view part) {
    std::string out;
    std::size_t from = 0;
    while (true) {
        const std::size_t sp = part.find(' ', from);
        const std::string_view piece = part.substr(from, sp == std::string_view::npos ? std::string_view::npos : sp - from);
        if (from) out += ' ';
        if (!piece.empty()) {
            std::size_t first = 0;
            // Moves first past one whole character, so a letter of several bytes is raised without
            // being split.
            text::utf8_decode(piece, first);
            out += text::utf8_to_upper(piece.substr(0, first));
            out += piece.substr(first);
        }
        if (sp == std::string_view::npos) break;
        from = sp + 1;
    }
    return out;
}

// Uses the file name without folder or extension, so a file stem "Warm_Pad" reads "Warm Pad";
// without a path the kind stands in.
std::string candidate_label(const SoundChoice& choice) {
    if (!choice.path) return choice.kind;
    std::string stem = text::utf8_lossy(fs::path(*choice.path).stem().string());
    std::replace(stem.begin(), stem.end(), '_', ' ');
    return stem;
}

}  // namespace tovu::song
