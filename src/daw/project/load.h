// Turning a project document back into a live project. A readable document
// is never refused for its values: out-of-range numbers are clamped or
// replaced, unknown effects left out, missing audio dropped (arrangement) or
// replaced by a placeholder (session slot).
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <variant>

#include "daw/patch/patch_text.h"
#include "daw/project/doc.h"
#include "daw/project/model.h"

namespace tovu::daw {

// Decoded sources by the path text exactly as a document stores it.
using AudioCache = std::map<std::string, AudioSourcePtr>;

// Builders of instruments that need more than a kind name. The defaults
// build the factory's instrument of that kind and hand it the text through
// its "load_config" or "load" command; a SoundFont needs its player.
struct InstrumentBuilders {
    std::function<std::unique_ptr<Instrument>(float rate, const std::string& config)> script;
    std::function<std::unique_ptr<Instrument>(float rate, const std::string& config,
                                              const std::optional<std::string>& base)>
        sampler;
    std::function<std::variant<std::unique_ptr<Instrument>, std::string>(float rate, const std::string& path)>
        soundfont;
    std::function<std::unique_ptr<Instrument>(float rate, const std::string& path)> slicer;
};
InstrumentBuilders default_instrument_builders();

struct LoadContext {
    float sample_rate = 48000.0f;
    std::optional<std::string> base;  // the document's folder; empty = working folder
    AudioCache* cache = nullptr;      // required for audio clips
    InstrumentBuilders builders = default_instrument_builders();
};

// Reads and parses a document file: the document, or the error text.
std::variant<ProjectDoc, std::string> load_project_entry(const std::string& path);
// The folder a document's relative paths are resolved against.
std::optional<std::string> project_base_folder(const std::string& path);

void preload_project_audio(const ProjectDoc& doc, const std::optional<std::string>& base, AudioCache& cache);
std::string resolve_project_path(const std::string& stored, const std::optional<std::string>& base);
AudioSourcePtr audio_cache_get_or_load(const std::string& stored, const std::optional<std::string>& base,
                                       AudioCache& cache);

// The rebuilt project (the engine resets and swaps it in).
Project project_from_doc(const ProjectDoc& doc, const LoadContext& ctx);

std::optional<Clip> clip_from_doc(const ClipDoc& d, const LoadContext& ctx);
Note note_from_doc(const NoteDoc& d);
AutoLane auto_lane_from_doc(const AutoDoc& d);
Route route_from_doc(const RouteDoc& d);
// A saved effect's slot with its saved parameter values (finite ones,
// clamped); wet, bypass, source and configuration stay at the new slot's.
std::optional<FxSlot> fx_slot_from_doc(const FxDoc& doc, float sample_rate);
// The slot as saved: fx_slot_from_doc, then its source, configuration,
// bypass and wet.
std::optional<FxSlot> fx_slot_restore(const FxDoc& d, float sample_rate, const std::optional<std::string>& base);
std::vector<FxSlot> fx_chain_from_docs(const std::vector<FxDoc>& docs, float sample_rate,
                                       const std::optional<std::string>& base);
std::vector<FxSlot> fx_slots_from_patch(const std::vector<PatchFx>& fx, float sample_rate);
std::unique_ptr<Instrument> make_instrument_with_file(std::string_view kind, float sample_rate,
                                                      const std::string& path, const InstrumentBuilders& b);

}  // namespace tovu::daw
