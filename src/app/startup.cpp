/*
 * Runs the main file from the executable's own folder and reports whatever stops it. The working
 * directory moves first, because the main file's path and the log's name are both relative to it.
 * The source is then read, the heap set up and the text handed to run_source; a failed read or run
 * ends in fatal_exit.
 */
#include "app/startup.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <system_error>

#include "app/heap_pages.h"
#include "lang/source_text.h"
#include "platform/environment.h"
#include "platform/executable.h"
#include "platform/fatal_error.h"
#include "platform/program_end.h"

namespace tovu::app {

namespace {

constexpr const char* kMainFile = "tovu/main.tovu";
// From this size of main file on, the syntax trees outweigh what huge pages
// cost a small program (a first touch of a huge page clears 2 MiB).
constexpr std::size_t kLargeSource = std::size_t{256} << 10;

// When the executable's path is unknown or the change fails, the working directory stays as it was
// and relative paths resolve from there.
void move_to_executable_folder() {
    std::optional<std::filesystem::path> exe = platform::executable_path();
    if (!exe || !exe->has_parent_path()) return;
    std::error_code ec;
    std::filesystem::current_path(exe->parent_path(), ec);
}

}  // namespace

void run_main_file(const Roads& roads) {
    move_to_executable_folder();
    lang::SourceText source = lang::read_source_text(kMainFile);
    if (!source.ok()) {
        fatal_exit(std::string("cannot read ") + kMainFile + ": " + *source.error +
                   " (keep the exe next to its tovu, assets and instruments folders)");
    }
    grow_heap_in_large_steps();
    if (source.text.size() >= kLargeSource) prefer_huge_heap_pages();
    platform::process_environment().set(platform::kBacktraceVariable, "1");
    DriverResult r = run_source(source.text, std::filesystem::path("tovu"), std::string(kMainFile), roads);
    if (!r.ok()) fatal_exit(*r.failure);
}

void run_main_file() { run_main_file(default_roads()); }

void fatal_exit(std::string_view text) {
    {
        // The inner block closes the log, and so writes it out, before end_program: locals of a
        // function that doesn't return are never destroyed.
        std::ofstream log("tovudesk.log", std::ios::binary | std::ios::trunc);
        log.write(text.data(), static_cast<std::streamsize>(text.size()));
    }
    std::fflush(stdout);
    std::string line(text);
    line += '\n';
    std::fwrite(line.data(), 1, line.size(), stderr);
    std::fflush(stderr);
    platform::end_program(1);
}

}  // namespace tovu::app
