// The one random source of the cryptography library. Every key generation,
// nonce and ephemeral secret draws from secure_fill_bytes; tests install a
// fill function to make draws reproducible.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

namespace tovu::crypto {

using FillFn = void (*)(std::uint8_t* buf, std::size_t n);

// Fills from the installed function, else from the operating system's
// generator (whose failure stops the process).
void secure_fill_bytes(std::span<std::uint8_t> out);
// Swaps the fill function in (nullptr: back to the operating system);
// answers the one it replaced.
FillFn install_random_source(FillFn fn);

std::uint8_t random_u8();
std::uint32_t random_u32();  // four bytes, little-endian
std::array<std::uint8_t, 32> random_bytes32();

// Straight from the operating system, never the installed function.
void os_random_bytes(std::span<std::uint8_t> out);

}  // namespace tovu::crypto
