// Load and save of a 64-track project holding 50,000 notes, next to reading
// and writing the same bytes with no parsing or formatting.
#include <benchmark/benchmark.h>

#include <filesystem>

#include "daw/inst/instrument_factory.h"
#include "daw/project/convert.h"
#include "daw/project/load.h"
#include "daw/project/save.h"
#include "platform/atomic_file.h"
#include "platform/file_read.h"

namespace {

using namespace tovu::daw;
namespace fs = std::filesystem;

// Builds the same project on each call, so the benchmarks work on equal content. The tracks and
// their single clips must exist before the second loop, which deals the notes out in turn: 50,000
// over 64 tracks gives the first 16 tracks 782 notes and the others 781.
Project big_project() {
    Project p = project_new();
    const int tracks = 64, notes = 50000;
    for (int t = 0; t < tracks; ++t) {
        Track tr = track_new("Track " + std::to_string(t), false, 0x102030u * t, make_instrument("synth", 48000));
        tr.instrument_kind = "synth";
        // A track goes without an effect if no slot comes back.
        if (auto fx = fx_slot_new("Reverb", 48000)) tr.effects.push_back(std::move(*fx));
        tr.clips.push_back(clip_new("Clip", 0, 256));
        p.tracks.push_back(std::move(tr));
    }
    for (int i = 0; i < notes; ++i) {
        Note n;
        // Integer division gives each run of 64 notes one start, one note per track: i = 130 lands
        // on track 2 at 0.5. The last start is 195.25, inside the 256 given to the clip.
        n.start = (i / tracks) * 0.25;
        n.len = 0.25;
        n.key = static_cast<std::uint8_t>(36 + i % 48);
        n.vel = 0.5f + (i % 50) / 100.0f;
        // Every tenth note, 5,000 in all, has a three-point bend. Those i are even and so is 64,
        // so the bends fall on even-numbered tracks only.
        if (i % 10 == 0) n.bend = {{0, 0}, {0.5f, 1.5f}, {1, 0}};
        p.tracks[i % tracks].clips[0].notes.push_back(std::move(n));
    }
    return p;
}

// The directory is made on the first call and its path kept for later ones. An existing directory
// from an earlier run is reused.
const fs::path& bench_dir() {
    static fs::path dir = [] {
        fs::path d = fs::temp_directory_path() / "tovu_daw_project_bench";
        fs::create_directories(d);
        return d;
    }();
    return dir;
}

void BM_ProjectSave(benchmark::State& state) {
    Project p = big_project();
    std::string path = (bench_dir() / "save.tovuproj").string();
    for (auto _ : state) {
        auto err = save_project(p, path, false);
        if (err) state.SkipWithError(err->c_str());
    }
    // The size is read from disk after the loop, so the file must have been written by then.
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(fs::file_size(path)));
}
BENCHMARK(BM_ProjectSave)->Unit(benchmark::kMillisecond);

void BM_RawWriteSameBytes(benchmark::State& state) {
    // The text is built before the loop, so the timing holds only the write.
    std::string bytes = serialize_project_doc(project_to_doc(big_project()), tovu::json::Layout::Pretty);
    std::string path = (bench_dir() / "raw.tovuproj").string();
    for (auto _ : state) {
        // The span views the characters in place without a copy, so bytes must outlive the call.
        // Any non-zero result counts as failure.
        int err = tovu::platform::write_file_atomic(
            path, std::span<const std::uint8_t>(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()));
        if (err) state.SkipWithError("write failed");
    }
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(bytes.size()));
}
BENCHMARK(BM_RawWriteSameBytes)->Unit(benchmark::kMillisecond);

void BM_ProjectLoad(benchmark::State& state) {
    std::string path = (bench_dir() / "load.tovuproj").string();
    // Writes its own input, untimed, so this benchmark also works when run alone through a filter.
    save_project(big_project(), path, false);
    // One cache serves all iterations, so later loads may find what the first one put there.
    AudioCache cache;
    LoadContext ctx;
    ctx.cache = &cache;
    for (auto _ : state) {
        auto entry = load_project_entry(path);
        if (!std::holds_alternative<ProjectDoc>(entry)) {
            state.SkipWithError("load failed");
            // Leaving the loop here keeps std::get below from throwing on an entry that is not a
            // ProjectDoc.
            break;
        }
        // The project is destroyed at the end of each pass, so its teardown is part of the
        // measured time.
        Project p = project_from_doc(std::get<ProjectDoc>(entry), ctx);
        benchmark::DoNotOptimize(p.tracks.data());
    }
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(fs::file_size(path)));
}
BENCHMARK(BM_ProjectLoad)->Unit(benchmark::kMillisecond);

// Parses from memory, which leaves out the file read and the step from document to Project.
void BM_ProjectParseOnly(benchmark::State& state) {
    std::string text = serialize_project_doc(project_to_doc(big_project()), tovu::json::Layout::Pretty);
    for (auto _ : state) {
        ParseResult r = parse_project_doc(text);
        benchmark::DoNotOptimize(r.doc.tracks.data());
    }
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(text.size()));
}
BENCHMARK(BM_ProjectParseOnly)->Unit(benchmark::kMillisecond);

void BM_RawReadSameBytes(benchmark::State& state) {
    std::string path = (bench_dir() / "load.tovuproj").string();
    // Uses the same file name as BM_ProjectLoad and writes it anew, so neither depends on the
    // other having run.
    save_project(big_project(), path, false);
    for (auto _ : state) {
        tovu::platform::FileReadResult bytes = tovu::platform::read_file(path, SIZE_MAX);
        benchmark::DoNotOptimize(bytes.bytes.data());
    }
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(fs::file_size(path)));
}
BENCHMARK(BM_RawReadSameBytes)->Unit(benchmark::kMillisecond);

}  // namespace

namespace {

// Sets no byte count, since no text is produced here: the result is time only.
void BM_ProjectToDocOnly(benchmark::State& state) {
    Project p = big_project();
    for (auto _ : state) {
        ProjectDoc d = project_to_doc(p);
        benchmark::DoNotOptimize(d.tracks.data());
    }
}
BENCHMARK(BM_ProjectToDocOnly)->Unit(benchmark::kMillisecond);

void BM_ProjectSerializeOnly(benchmark::State& state) {
    ProjectDoc d = project_to_doc(big_project());
    // Carries the text's size out of the loop, as the string itself dies with each pass.
    std::size_t n = 0;
    for (auto _ : state) {
        std::string text = serialize_project_doc(d, tovu::json::Layout::Pretty);
        n = text.size();
        benchmark::DoNotOptimize(text.data());
    }
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(n));
}
BENCHMARK(BM_ProjectSerializeOnly)->Unit(benchmark::kMillisecond);

}  // namespace
