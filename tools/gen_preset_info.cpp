// Writes the preset catalogue ("instruments/preset_info.tsv") to standard
// output: every factory preset of the catalogued kinds built, rendered,
// measured and described, one line each, in catalogue order. The output
// depends only on the instruments, so every run writes the same table.
//
//   gen_preset_info                 the whole table
//   gen_preset_info KIND [PRESET]   the lines of one kind or one preset
#include <cstdio>
#include <string>
#include <thread>
#include <vector>

#include "daw/inst/preset_measure.h"

namespace {

constexpr float kRate = 44100.0f;

std::vector<std::string> rows_of_kind(std::string_view kind) {
    std::vector<std::string> rows;
    for (const std::string& name : tovu::daw::catalogued_presets(kind))
        rows.push_back(tovu::daw::preset_catalogue_row(kind, name, kRate));
    return rows;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc >= 3) {
        std::printf("%s\n", tovu::daw::preset_catalogue_row(argv[1], argv[2], kRate).c_str());
        return 0;
    }
    std::vector<std::string_view> kinds = tovu::daw::catalogued_kinds();
    if (argc == 2) kinds = {argv[1]};
    std::vector<std::vector<std::string>> out(kinds.size());
    std::vector<std::thread> workers;
    for (std::size_t i = 0; i < kinds.size(); ++i)
        workers.emplace_back([&, i] { out[i] = rows_of_kind(kinds[i]); });
    for (std::thread& t : workers) t.join();
    for (const auto& rows : out)
        for (const std::string& r : rows) std::printf("%s\n", r.c_str());
    return 0;
}
