// Standard output of the printing built-ins, with a per-thread capture that
// tests install to read what a program printed.
#pragma once

#include <string>
#include <string_view>

namespace tovu::runtime {

// Writes the bytes to standard output (or the thread's capture); write errors
// are ignored.
void stdout_write(std::string_view bytes, bool flush);

// Redirects this thread's stdout_write calls into `sink` (nullptr restores
// the real standard output).
void set_stdout_capture(std::string* sink);

// Diagnostic lines of built-ins to standard error (or the thread's capture).
void stderr_write(std::string_view bytes);
void set_stderr_capture(std::string* sink);

}  // namespace tovu::runtime
