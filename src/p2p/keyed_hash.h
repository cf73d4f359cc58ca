// SipHash-2-4 under a key drawn once per table, for the node's tables whose
// keys peers choose (addresses, ban keys, message ids): colliding keys
// cannot be prepared in advance.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace tovu::p2p {

std::uint64_t siphash24(const std::array<std::uint64_t, 2>& key, std::span<const std::uint8_t> data);

struct KeyedHash {
    KeyedHash();  // a fresh random key
    std::array<std::uint64_t, 2> key;
    std::size_t operator()(std::string_view s) const {
        return static_cast<std::size_t>(
            siphash24(key, std::span<const std::uint8_t>(reinterpret_cast<const std::uint8_t*>(s.data()), s.size())));
    }
    std::size_t operator()(const std::string& s) const { return (*this)(std::string_view(s)); }
    template <std::size_t N>
    std::size_t operator()(const std::array<std::uint8_t, N>& a) const {
        return static_cast<std::size_t>(siphash24(key, a));
    }
};

}  // namespace tovu::p2p
