/*
 * Writes a ZIP archive in one forward pass. An entry's local header goes out first with its CRC
 * and sizes still unset, the data follows, and the header is then patched in place at the offset
 * noted when the entry began. Finished entries collect in the writer's central list, which
 * finish() turns into the directory and end records, so finish() must come once, after the last
 * entry. The bytes go to memory or to a file descriptor through the same append and patch calls,
 * and the writer keeps the first error message.
 */
#include "daw/bundle/zip_writer.h"

#include <cerrno>
#include <cstring>
#include <functional>
#include <unistd.h>
#include <zlib.h>

namespace tovu::daw {

namespace {

// Record signatures, written low byte first: 0x04034B50 becomes the bytes 50 4B 03 04, which start
// with "PK".
constexpr std::uint32_t kLocalSig = 0x04034B50;
constexpr std::uint32_t kCentralSig = 0x02014B50;
constexpr std::uint32_t kEndSig = 0x06054B50;
constexpr std::uint32_t kEnd64Sig = 0x06064B50;
constexpr std::uint32_t kLocator64Sig = 0x07064B50;
// General purpose flag bit 11: entry names are UTF-8.
constexpr std::uint16_t kUtf8Names = 0x0800;
// DOS date 1 January 1980, that is month 1 << 5 | day 1 with year 0. A fixed date keeps the clock
// out of the archive, so equal input gives equal bytes.
constexpr std::uint16_t kDate1980 = 0x0021;
// Version needed to extract, times ten: 2.0 for plain entries and 4.5 for those using ZIP64
// fields.
constexpr std::uint16_t kVersion = 20;
constexpr std::uint16_t kVersion64 = 45;
// In a 32-bit size or offset field this value means that the real one is in a ZIP64 field, so it
// cannot stand for itself.
constexpr std::uint32_t kMax32 = 0xFFFFFFFF;
constexpr std::uint16_t kMax16 = 0xFFFF;
// Entries that may reach this size get 64-bit fields in their local header
// (deflate can grow incompressible data by a little).
constexpr std::uint64_t kLocal64Threshold = 0xFFFFFFFFull - (64ull << 20);

// Builds little-endian records through chained calls. The number methods keep just the low bits of
// their argument, so a caller must swap in kMax32 or kMax16 before a value gets too large.
struct Le {
    std::string b;
    Le& u16(std::uint32_t v) {
        b.push_back(char(v & 0xFF));
        b.push_back(char((v >> 8) & 0xFF));
        return *this;
    }
    Le& u32(std::uint64_t v) {
        for (int i = 0; i < 4; ++i) b.push_back(char((v >> (8 * i)) & 0xFF));
        return *this;
    }
    Le& u64(std::uint64_t v) {
        for (int i = 0; i < 8; ++i) b.push_back(char((v >> (8 * i)) & 0xFF));
        return *this;
    }
    Le& str(std::string_view s) {
        b.append(s);
        return *this;
    }
    // A view into `b`, valid while this object lives. A temporary passed directly to append or
    // patch lives until that call returns.
    std::span<const std::uint8_t> span() const {
        return {reinterpret_cast<const std::uint8_t*>(b.data()), b.size()};
    }
};

std::span<const std::uint8_t> bytes_of(std::string_view s) {
    return {reinterpret_cast<const std::uint8_t*>(s.data()), s.size()};
}

}  // namespace

bool MemoryZipOutput::append(std::span<const std::uint8_t> b) {
    bytes_.append(reinterpret_cast<const char*>(b.data()), b.size());
    return true;
}

// Overwrites existing bytes and does not grow the buffer. The range test subtracts instead of
// adding, so a huge offset cannot wrap round: with 22 bytes, 4 bytes at offset 20 are refused, as
// 4 > 2.
bool MemoryZipOutput::patch(std::uint64_t offset, std::span<const std::uint8_t> b) {
    if (offset > bytes_.size() || b.size() > bytes_.size() - offset) return false;
    std::memcpy(bytes_.data() + offset, b.data(), b.size());
    return true;
}

// write may take fewer bytes than asked, hence the loop, and a call interrupted by a signal is
// repeated. A return of 0 sets no errno, so EIO stands in for it. size_ grows after the whole span
// is out.
bool FdZipOutput::append(std::span<const std::uint8_t> b) {
    std::size_t done = 0;
    while (done < b.size()) {
        ssize_t n = ::write(fd_, b.data() + done, b.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            errno_ = n < 0 ? errno : EIO;
            return false;
        }
        done += static_cast<std::size_t>(n);
    }
    size_ += b.size();
    return true;
}

// pwrite leaves the file position alone, so the next append continues at the end. Offsets count
// from the first archive byte, so the archive has to begin at offset 0 of the file.
bool FdZipOutput::patch(std::uint64_t offset, std::span<const std::uint8_t> b) {
    std::size_t done = 0;
    while (done < b.size()) {
        ssize_t n = ::pwrite(fd_, b.data() + done, b.size() - done, static_cast<off_t>(offset + done));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            errno_ = n < 0 ? errno : EIO;
            return false;
        }
        done += static_cast<std::size_t>(n);
    }
    return true;
}

// Returns false so that callers can fail in one statement. A later message does not replace the
// first, which is closest to the cause.
bool ZipWriter::fail(std::string message) {
    if (error_.empty()) error_ = std::move(message);
    return false;
}

// One entry being written: the local header with room for its sizes, the
// data (copied or deflated) and the patch of CRC and sizes at the end.
class ZipWriter::Entry {
public:
    // Notes the current output size as the entry's offset, so begin() must run before anything
    // else is written. `local64` is fixed here because the header cannot grow once data follows
    // it.
    Entry(ZipWriter& w, std::string_view name, ZipMethod method, bool local64)
        : w_(w), method_(method), local64_(local64) {
        c_.name = std::string(name);
        c_.method = method;
        c_.offset = w.out_.size();
    }

    bool begin() {
        if (c_.name.size() > kMax16) return w_.fail("zip entry name too long: " + c_.name);
        Le h;
        // end() relies on this layout: the CRC lies at byte 14, the two sizes at 18 and 22, and
        // the name at 30.
        h.u32(kLocalSig).u16(local64_ ? kVersion64 : kVersion).u16(kUtf8Names).u16(std::uint16_t(method_));
        h.u16(0).u16(kDate1980).u32(0);
        h.u32(local64_ ? kMax32 : 0).u32(local64_ ? kMax32 : 0);
        h.u16(static_cast<std::uint32_t>(c_.name.size())).u16(local64_ ? 20 : 0).str(c_.name);
        // The ZIP64 extra field: four bytes of tag and length, then the uncompressed and
        // compressed sizes, zero until end() fills them in.
        if (local64_) h.u16(0x0001).u16(16).u64(0).u64(0);
        if (!w_.out_.append(h.span())) return w_.fail("zip write failed");
        if (method_ == ZipMethod::Deflated) {
            std::memset(&z_, 0, sizeof z_);
            // Negative window bits ask zlib for raw deflate data without its own header and
            // checksum, as ZIP requires. z_open_ is set after success alone, so the destructor
            // ends just a stream that was started.
            if (deflateInit2(&z_, Z_DEFAULT_COMPRESSION, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY) != Z_OK)
                return w_.fail("zip: deflate could not start");
            z_open_ = true;
        }
        return true;
    }

    ~Entry() {
        if (z_open_) deflateEnd(&z_);
    }

    // May be called repeatedly; CRC and sizes carry on from call to call. The CRC covers the bytes
    // before compression.
    bool feed(std::span<const std::uint8_t> data) {
        c_.uncompressed += data.size();
        std::size_t at = 0;
        while (at < data.size()) {
            // crc32 takes a 32-bit length: feed large spans in pieces.
            std::size_t n = std::min<std::size_t>(data.size() - at, 1u << 30);
            c_.crc = static_cast<std::uint32_t>(crc32(c_.crc, data.data() + at, static_cast<uInt>(n)));
            if (method_ == ZipMethod::Stored) {
                if (!w_.out_.append(data.subspan(at, n))) return w_.fail("zip write failed");
                c_.compressed += n;
            } else if (!deflate_chunk(data.subspan(at, n), Z_NO_FLUSH)) {
                return false;
            }
            at += n;
        }
        return true;
    }

    bool end() {
        if (method_ == ZipMethod::Deflated && !deflate_chunk({}, Z_FINISH)) return false;
        std::uint64_t base = c_.offset;
        if (!w_.out_.patch(base + 14, Le().u32(c_.crc).span())) return w_.fail("zip write failed");
        if (local64_) {
            // For the name "metadata.xml" this is 30 + 12 + 4 = 46 bytes past the start of the
            // entry, just behind the tag and length of the extra field.
            std::uint64_t extra = base + 30 + c_.name.size() + 4;
            if (!w_.out_.patch(extra, Le().u64(c_.uncompressed).u64(c_.compressed).span()))
                return w_.fail("zip write failed");
        } else {
            // Without the ZIP64 field there is no room for such a size, and the header can no
            // longer be extended.
            if (c_.compressed >= kMax32 || c_.uncompressed >= kMax32)
                return w_.fail("zip entry grew past its size hint: " + c_.name);
            // Here the compressed size comes first, the reverse of the ZIP64 field above.
            if (!w_.out_.patch(base + 18, Le().u32(c_.compressed).u32(c_.uncompressed).span()))
                return w_.fail("zip write failed");
        }
        // Listed last, so an entry that failed on the way does not reach the central directory.
        w_.central_.push_back(std::move(c_));
        return true;
    }

private:
    bool deflate_chunk(std::span<const std::uint8_t> in, int flush) {
        unsigned char buf[1 << 16];
        z_.next_in = const_cast<Bytef*>(in.data());
        z_.avail_in = static_cast<uInt>(in.size());
        for (;;) {
            z_.next_out = buf;
            z_.avail_out = sizeof buf;
            int rc = deflate(&z_, flush);
            if (rc == Z_STREAM_ERROR) return w_.fail("zip: deflate failed");
            std::size_t produced = sizeof buf - z_.avail_out;
            if (produced && !w_.out_.append({buf, produced})) return w_.fail("zip write failed");
            c_.compressed += produced;
            // A completely filled buffer may mean that zlib holds more output, so the loop goes
            // round again. That extra call can report Z_BUF_ERROR when nothing was left; it is
            // harmless, and just Z_STREAM_ERROR stops the loop.
            if (flush == Z_FINISH ? rc == Z_STREAM_END : (z_.avail_in == 0 && z_.avail_out != 0)) return true;
        }
    }

    ZipWriter& w_;
    ZipMethod method_;
    bool local64_;
    Central c_;
    z_stream z_{};
    bool z_open_ = false;
};

bool ZipWriter::add(std::string_view name, std::span<const std::uint8_t> data, ZipMethod method) {
    if (finished_) return fail("zip archive already finished");
    Entry e(*this, name, method, data.size() >= kLocal64Threshold);
    return e.begin() && e.feed(data) && e.end();
}

bool ZipWriter::add(std::string_view name, std::string_view data, ZipMethod method) {
    return add(name, bytes_of(data), method);
}

// Reads from the descriptor's current position to its end and leaves it open. The hint just picks
// the header form: if more data arrives than a 32-bit header can describe, end() fails.
bool ZipWriter::add_from_fd(std::string_view name, int fd, std::uint64_t size_hint, ZipMethod method) {
    if (finished_) return fail("zip archive already finished");
    Entry e(*this, name, method, size_hint >= kLocal64Threshold);
    if (!e.begin()) return false;
    std::vector<std::uint8_t> buf(1 << 20);
    for (;;) {
        ssize_t n = ::read(fd, buf.data(), buf.size());
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return fail(std::string(name) + ": " + std::strerror(errno));
        if (n == 0) break;
        if (!e.feed({buf.data(), static_cast<std::size_t>(n)})) return false;
    }
    return e.end();
}

bool ZipWriter::finish() {
    if (finished_) return fail("zip archive already finished");
    // Set before anything is written, so a finish that fails cannot be repeated either.
    finished_ = true;
    std::uint64_t cd_offset = out_.size();
    for (const Central& c : central_) {
        bool big_u = c.uncompressed >= kMax32, big_c = c.compressed >= kMax32, big_o = c.offset >= kMax32;
        Le x;
        // ZIP fixes this order, and a value is present just when its 32-bit field holds kMax32.
        // With a large offset alone, the extra field is 4 + 8 = 12 bytes.
        if (big_u) x.u64(c.uncompressed);
        if (big_c) x.u64(c.compressed);
        if (big_o) x.u64(c.offset);
        std::string extra;
        if (!x.b.empty()) extra = Le().u16(0x0001).u16(static_cast<std::uint32_t>(x.b.size())).str(x.b).b;
        std::uint16_t version = extra.empty() ? kVersion : kVersion64;
        Le r;
        // The high byte 3 names Unix as the source system, which tells readers to take the upper
        // half of the external attributes as mode bits.
        std::uint32_t made_by = unix_mode_ ? (3u << 8) | version : version;
        r.u32(kCentralSig).u16(made_by).u16(version).u16(kUtf8Names).u16(std::uint16_t(c.method));
        r.u16(0).u16(kDate1980).u32(c.crc);
        r.u32(big_c ? kMax32 : c.compressed).u32(big_u ? kMax32 : c.uncompressed);
        r.u16(static_cast<std::uint32_t>(c.name.size())).u16(static_cast<std::uint32_t>(extra.size()));
        r.u16(0).u16(0).u16(0).u32(std::uint64_t{unix_mode_} << 16).u32(big_o ? kMax32 : c.offset);
        r.str(c.name).str(extra);
        if (!out_.append(r.span())) return fail("zip write failed");
    }
    std::uint64_t cd_size = out_.size() - cd_offset;
    std::uint64_t count = central_.size();
    if (count > kMax16 || cd_size >= kMax32 || cd_offset >= kMax32) {
        std::uint64_t end64 = out_.size();
        Le z;
        // 44 is the record's length without its signature and this length field: 56 - 12.
        z.u32(kEnd64Sig).u64(44).u16(kVersion64).u16(kVersion64).u32(0).u32(0);
        z.u64(count).u64(count).u64(cd_size).u64(cd_offset);
        // The locator gives the position of the ZIP64 end record, which readers find by stepping
        // back from the end of the file.
        z.u32(kLocator64Sig).u32(0).u64(end64).u32(1);
        if (!out_.append(z.span())) return fail("zip write failed");
    }
    Le e;
    e.u32(kEndSig).u16(0).u16(0);
    e.u16(count > kMax16 ? kMax16 : count).u16(count > kMax16 ? kMax16 : count);
    e.u32(cd_size >= kMax32 ? kMax32 : cd_size).u32(cd_offset >= kMax32 ? kMax32 : cd_offset).u16(0);
    if (!out_.append(e.span())) return fail("zip write failed");
    return true;
}

std::string zip_stored(const std::vector<ArchiveEntry>& entries) {
    MemoryZipOutput out;
    ZipWriter w(out);
    for (const ArchiveEntry& e : entries) w.add(e.name, e.data, ZipMethod::Stored);
    w.finish();
    // bytes() returns a reference, so a plain return would copy the whole archive.
    return std::move(out.bytes());
}

}  // namespace tovu::daw
