// What the asmjit back end (asmjit_backend.cpp) tells beyond its Backend.
#pragma once

#include <cstddef>

namespace tovu::jit {

// Bytes of executable memory the asmjit back end's live programs hold.
std::size_t asmjit_code_bytes_in_use();

}  // namespace tovu::jit
