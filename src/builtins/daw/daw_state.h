// The workstation state of one interpreter: the live output and its shared
// engine, the undo history, the project path, the last status text, the
// clip clipboard, the caches shared by the commands, and the dirty flag and
// revision counter that every editing command advances.
//
// It is built by the first daw_/fs_/dlg_ call of an interpreter and used by
// that interpreter's thread only; the engine behind `engine()` is shared
// with the render side and is reached under its lock.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <typeindex>
#include <unordered_map>
#include <utility>
#include <variant>
#include <vector>

#include "daw/engine/engine.h"
#include "daw/engine/output.h"
#include "builtins/daw/daw_track_state.h"
#include "daw/project/load.h"

namespace tovu::runtime {

struct DawState {
    std::unique_ptr<daw::OutputHandle> output;

    std::vector<std::string> undo, redo;
    std::string baseline;
    std::string project_path;
    std::string status;
    std::vector<std::pair<std::size_t, daw::Clip>> clipboard;
    std::string gm_soundfont_path;
    std::string last_dialog_folder;
    daw::AudioCache audio_cache;
    // Keyed by the decoded object; the entry holds it, so no later object
    // can take its address and find a stale envelope.
    struct PeakEntry {
        daw::AudioSourcePtr source;
        std::vector<float> peaks;
    };
    std::map<std::pair<const daw::AudioSource*, std::size_t>, PeakEntry> peak_cache;
    std::shared_ptr<std::atomic<std::uint64_t>> midi_target_track = std::make_shared<std::atomic<std::uint64_t>>(0);
    std::shared_ptr<std::atomic<std::uint8_t>> midi_channel = std::make_shared<std::atomic<std::uint8_t>>(0);
    std::uint64_t revision = 0;
    float input_gain_db = 0.0f;
    bool input_normalise = true;
    std::optional<std::uint64_t> style_revision;
    std::string sample_names;
    bool dirty = false;

    // The shared engine of the current output.
    daw::SharedEngine& shared() const { return *output->engine; }
    std::shared_ptr<daw::SharedEngine> shared_ref() const { return output->engine; }
    std::unique_lock<std::mutex> lock() const { return std::unique_lock<std::mutex>(output->engine->lock); }
    // Only under lock().
    daw::DawEngine& engine() const { return output->engine->engine; }
    float sample_rate() const { return output->sample_rate; }

    // After an edit of the project: dirty, and one revision further.
    void edited() {
        dirty = true;
        ++revision;
        if (output && output->engine) output->engine->edits.fetch_add(1, std::memory_order_release);
    }

    // State that a command file keeps for itself (instrument comparison,
    // MIDI connection, recorder, render job, ...), made on first use and
    // kept for the life of the workstation.
    template <class T>
    T& part() {
        std::shared_ptr<void>& p = parts_[std::type_index(typeid(T))];
        if (!p) p = std::make_shared<T>();
        return *static_cast<T*>(p.get());
    }
    // The part when it exists, else null.
    template <class T>
    T* find_part() {
        auto it = parts_.find(std::type_index(typeid(T)));
        return it == parts_.end() ? nullptr : static_cast<T*>(it->second.get());
    }
    // Called when the project is replaced (new, load): parts that hang on
    // the old project's tracks drop what they held.
    std::vector<void (*)(DawState&)> on_project_replaced;
    // Called when tracks move, go, are inserted or re-voiced
    // (builtins/daw/daw_track_state.h); a part registers itself when made.
    std::vector<TrackListener> track_listeners;

private:
    std::unordered_map<std::type_index, std::shared_ptr<void>> parts_;
};

// Builds a state playing through the live output of the process's audio
// host (no device headless: "no audio device" at 48,000 Hz), installing the
// process's crash log hook the first time.
std::shared_ptr<DawState> daw_state_new();

// The project as compact document JSON, taken under the engine lock; "" when
// it cannot be written.
std::string project_snapshot_json(DawState& st);
// Replaces the project with a snapshot, keeping position and playing flag.
// False (nothing changed) when the text is not a project document.
bool restore_project_snapshot(DawState& st, const std::string& text);
// Decoded audio through the state's cache: the cached entry, or the file
// decoded and entered; a decoding error is answered and nothing entered.
std::variant<daw::AudioSourcePtr, std::string> audio_source_cached(DawState& st, const std::string& path);

// Tells the project-replaced listeners.
void daw_project_replaced(DawState& st);

}  // namespace tovu::runtime
