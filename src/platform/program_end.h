// The end of the process: what runs beside the main thread (isolates,
// server connections, LAN threads, background jobs) is stopped and waited
// for before `exit` runs the static destructors and the libraries' own
// clean-up (OpenSSL's among them), which would otherwise pull tables and
// heaps out from under threads that still use them.
#pragma once

#include <chrono>
#include <functional>

namespace tovu::platform {

using EndClock = std::chrono::steady_clock;

// The program's own threads stop first (they may still be using the
// services), then the services and background work.
enum class EndStage { program_threads, services };

// A step asks its threads to stop, waits for them until the deadline, and
// answers whether every one has ended. Once the steps have run, the area
// starts no new threads. Steps are kept for the life of the process.
using EndStep = std::function<bool(EndClock::time_point deadline)>;
void at_program_end(EndStage stage, EndStep step);

// Runs every step, each stage within `allowance`; true when all of them
// stopped their threads. Later calls do nothing and answer the first
// outcome.
bool stop_program_threads(std::chrono::milliseconds allowance = std::chrono::milliseconds(4000));
bool program_ending();

// Flushes standard output and standard error and ends the process with
// `status`: through `exit` when every thread stopped, otherwise at once
// (`_Exit`), since destroying static state under a running thread is what
// crashes.
[[noreturn]] void end_program(int status);

}  // namespace tovu::platform
