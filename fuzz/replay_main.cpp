// Replays fuzz inputs without libFuzzer: `fuzz_replay TARGET INPUT...`
// sends every file named after the target's name, or every file of a folder
// named there (in name order), once through that target's
// LLVMFuzzerTestOneInput. A crash, a sanitizer report or a failed check
// ends the run; otherwise it prints how many inputs ran.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <string_view>
#include <vector>

#include "replay_targets.h"

namespace {

const tovu::fuzz::ReplayTarget* find_target(std::string_view name) {
    for (std::size_t i = 0; i < tovu::fuzz::kReplayTargetCount; ++i)
        if (name == tovu::fuzz::kReplayTargets[i].name) return &tovu::fuzz::kReplayTargets[i];
    return nullptr;
}

}  // namespace

int main(int argc, char** argv) {
    namespace fs = std::filesystem;
    const tovu::fuzz::ReplayTarget* target = argc > 1 ? find_target(argv[1]) : nullptr;
    if (!target) {
        std::fprintf(stderr, "usage: %s TARGET INPUT...; the targets:", argv[0]);
        for (std::size_t i = 0; i < tovu::fuzz::kReplayTargetCount; ++i)
            std::fprintf(stderr, " %s", tovu::fuzz::kReplayTargets[i].name);
        std::fprintf(stderr, "\n");
        return 2;
    }
    // The target's initialiser sees the command line libFuzzer would give
    // it: the program, then the inputs.
    argv[1] = argv[0];
    --argc;
    ++argv;
    if (target->init) target->init(&argc, &argv);
    std::vector<fs::path> files;
    for (int i = 1; i < argc; ++i) {
        fs::path arg(argv[i]);
        std::error_code ec;
        if (fs::is_directory(arg, ec)) {
            for (const fs::directory_entry& e : fs::directory_iterator(arg))
                if (e.is_regular_file()) files.push_back(e.path());
        } else {
            files.push_back(arg);
        }
    }
    std::sort(files.begin(), files.end());
    if (files.empty()) {
        std::fprintf(stderr, "replay: no inputs\n");
        return 1;
    }
    for (const fs::path& f : files) {
        std::ifstream in(f, std::ios::binary);
        if (!in) {
            std::fprintf(stderr, "replay: cannot read %s\n", f.c_str());
            return 1;
        }
        std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        // A copy of exactly the input's size, so that reading past its end is
        // seen by the address sanitizer as it is under libFuzzer.
        std::vector<std::uint8_t> data(bytes.begin(), bytes.end());
        static std::uint8_t none = 0;
        target->run(data.empty() ? &none : data.data(), data.size());
    }
    std::printf("replayed %zu inputs\n", files.size());
    return 0;
}
