// What the module format readers share: reads that answer 0 past the end of
// the bytes, the cell budget that keeps what a file builds in proportion to
// its size, and the effect decoders of every format.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "tracker/tracker_module.h"

namespace tovu::daw::tracker {

struct Bytes {
    std::span<const std::uint8_t> b;
    std::size_t size() const { return b.size(); }
    std::uint8_t u8(std::size_t at) const { return at < b.size() ? b[at] : 0; }
    std::uint16_t le16(std::size_t at) const {
        return static_cast<std::uint16_t>(u8(at) | (u8(at + 1) << 8));
    }
    std::uint32_t le32(std::size_t at) const {
        return static_cast<std::uint32_t>(le16(at)) | (static_cast<std::uint32_t>(le16(at + 2)) << 16);
    }
    std::uint16_t be16(std::size_t at) const {
        return static_cast<std::uint16_t>((u8(at) << 8) | u8(at + 1));
    }
    bool has(std::size_t at, std::string_view tag) const {
        if (at > b.size() || b.size() - at < tag.size()) return false;
        return std::equal(tag.begin(), tag.end(), b.begin() + static_cast<std::ptrdiff_t>(at),
                          [](char c, std::uint8_t v) { return static_cast<std::uint8_t>(c) == v; });
    }
    // The bytes [at, at + n) that the data holds.
    std::span<const std::uint8_t> slice(std::size_t at, std::size_t n) const {
        if (at >= b.size()) return {};
        return b.subspan(at, std::min(n, b.size() - at));
    }
    std::string text(std::size_t at, std::size_t width) const { return module_text_field(b, at, width); }
};

// Cells a file may build in all: empty patterns are described by a few
// header bytes, so the allowance is generous per byte (an empty IT row is
// one byte for up to 64 cells) but still in proportion to the file.
class CellBudget {
public:
    explicit CellBudget(std::size_t file_size)
        : left_(std::min<std::size_t>((std::size_t{1} << 16) + file_size * 64, std::size_t{1} << 23)) {}
    // How many of `rows` rows of `channels` cells still fit.
    std::size_t take_rows(std::size_t rows, std::size_t channels) {
        if (channels == 0) return rows;
        std::size_t fit = std::min(rows, left_ / channels);
        left_ -= fit * channels;
        return fit;
    }

private:
    std::size_t left_;
};

// Sample frames a file may build in all: a format that lets several
// headers name the same data (or several instruments share one sample)
// must not turn a small file into a large module.
class FrameBudget {
public:
    explicit FrameBudget(std::size_t file_size) : left_((std::size_t{1} << 16) + file_size * 8) {}
    void take(std::vector<std::int16_t>& pcm) {
        if (pcm.size() > left_) pcm.resize(left_);
        left_ -= pcm.size();
    }

private:
    std::size_t left_;
};

ModulePattern empty_pattern(std::size_t rows, std::size_t channels);

// Effect decoders; each bumps `dropped` for an effect no kind represents.
ModuleEffect decode_protracker_effect(std::uint8_t number, std::uint8_t p, std::uint32_t& dropped);
ModuleEffect decode_xm_extra_effect(std::uint8_t type, std::uint8_t p, std::uint32_t& dropped);
ModuleEffect decode_it_effect(std::uint8_t letter, std::uint8_t p, bool it, std::uint32_t& dropped);

struct VolumeColumn {
    std::int16_t volume = -1;
    ModuleEffect effect;
    std::optional<float> pan;
};
VolumeColumn decode_xm_volume_column(std::uint8_t v);
VolumeColumn decode_it_volume_column(std::uint8_t v);

// Moves a decoded SetVolume into the cell's volume.
void apply_cell_effect(ModuleCell& cell, const ModuleEffect& e);

// Each reader leaves `error` empty, or sets one of the refusal messages.
TrackerModule read_xm(Bytes d, std::string& error);
TrackerModule read_mod(Bytes d, std::uint32_t channels);
TrackerModule read_s3m(Bytes d, std::string& error);
TrackerModule read_it(Bytes d, std::string& error);

}  // namespace tovu::daw::tracker
