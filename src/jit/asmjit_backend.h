// What the asmjit back end (asmjit_backend.cpp) tells beyond its Backend.
#pragma once

#include <cstddef>
#include <optional>
#include <string>

namespace tovu::jit {

// Bytes of executable memory the asmjit back end's live programs hold.
std::size_t asmjit_code_bytes_in_use();

// Why code cannot run here, when the machine is not one asmjit emits code
// for (x86-64): "host architecture not supported: " and the reason. `arch`
// is asmjit's Arch value; none gives the host's.
std::optional<std::string> asmjit_host_refusal(std::optional<unsigned> arch = std::nullopt);

}  // namespace tovu::jit
