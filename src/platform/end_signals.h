// The signals that ask a process to end (SIGTERM, SIGINT, SIGHUP), caught
// for a program that wants to keep its work first. The handler only
// records the signal and puts the default action back, so a second signal
// ends the process at once should the program not get round to ending.
#pragma once

namespace tovu::platform {

// Installs the handler once per process; later calls do nothing.
void catch_end_signals();
// The number of the first end signal caught since then, 0 for none.
int end_signal_caught();

}  // namespace tovu::platform
