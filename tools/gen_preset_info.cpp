// Writes the preset catalogue ("instruments/preset_info.tsv") to standard
// output: every factory preset of the catalogued kinds built, rendered,
// measured and described, one line each, in catalogue order. The output
// depends only on the instruments, so every run writes the same table.
// Run it from the repository root: the Razuv and Zarad banks are read from
// its "instruments" folder.
//
//   gen_preset_info                 the whole table
//   gen_preset_info KIND [PRESET]   the lines of one kind or one preset
#include <atomic>
#include <cstdio>
#include <string>
#include <thread>
#include <vector>

#include "daw/inst/preset_measure.h"

namespace {

constexpr float kRate = 44100.0f;
// Presets are measured independently; the lines keep catalogue order.
constexpr unsigned kWorkers = 3;

}  // namespace

int main(int argc, char** argv) {
    if (argc >= 3) {
        std::printf("%s\n", tovu::daw::preset_catalogue_row(argv[1], argv[2], kRate).c_str());
        return 0;
    }
    std::vector<std::string_view> kinds = tovu::daw::catalogued_kinds();
    if (argc == 2) kinds = {argv[1]};
    std::vector<std::pair<std::string, std::string>> work;
    for (std::string_view kind : kinds)
        for (std::string& name : tovu::daw::catalogued_presets(kind)) work.emplace_back(kind, std::move(name));
    std::vector<std::string> rows(work.size());
    std::atomic<std::size_t> next{0};
    std::vector<std::thread> workers;
    for (unsigned w = 0; w < kWorkers; ++w)
        workers.emplace_back([&] {
            for (std::size_t i = next++; i < work.size(); i = next++)
                rows[i] = tovu::daw::preset_catalogue_row(work[i].first, work[i].second, kRate);
        });
    for (std::thread& t : workers) t.join();
    for (const std::string& r : rows) std::printf("%s\n", r.c_str());
    return 0;
}
