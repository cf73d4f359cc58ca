// Replacing a file's contents so that readers see either the old file or
// the complete new one, never a partial write.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

namespace tovu::platform {

// Whether a replacement waits for its bytes to reach the device before the
// file takes the path's name. Either way readers see the old file or the
// whole new one while the system runs; only after a crash may a file
// written without the flush be found empty or short, which suits a cache
// whose files are made again from their source.
enum class FileFlush { to_device, none };

// Fills a buffer with secure random bytes.
using RandomFill = void (*)(std::uint8_t* buf, std::size_t n);

// The operating system's random generator. A failure of the generator stops
// the process with a message naming the error.
void os_random_fill(std::uint8_t* buf, std::size_t n);

// Writes bytes to a temporary file beside path, flushes it to the device,
// names it "<path>.tmp-<16 hex digits from 8 random bytes>" (which must
// not exist yet; of a file name longer than 234 bytes only the first 234,
// cut back to a character's start, come before ".tmp-", so the name fits
// the 255 bytes a folder entry may hold) and renames it over path. Where the file system can, the
// file has no name until it is complete, so a process killed while writing
// leaves nothing. Other files in the folder are never touched.
// Answers 0, or the errno of the first step that failed; after a failure
// the temporary file this call created is gone and path is unchanged.
// A replaced file keeps its permission bits; when path is a symbolic link
// the file it leads to is replaced (the temporary file sits beside that
// file) and the link stays. A path holding a NUL byte fails with EINVAL.
// A path naming a character device or a FIFO is written into, never
// replaced (the node stays, and nothing is atomic about it; a FIFO without
// a reader fails with ENXIO); a block device or a socket is refused with
// EOPNOTSUPP.
int write_file_atomic(const std::string& path, std::span<const std::uint8_t> bytes,
                      RandomFill fill = os_random_fill);
// The same replacement, flushed as `flush` says.
int write_file_atomic(const std::string& path, std::span<const std::uint8_t> bytes, FileFlush flush,
                      RandomFill fill = os_random_fill);

// The same replacement for files too large to hold in memory: the bytes go
// to the temporary file piece by piece, and only commit() puts the file in
// place. A writer destroyed without a successful commit removes its
// temporary file, so the previous file at path stays as it was. A device
// or FIFO at path (see write_file_atomic) takes the bytes as they are
// written, with no temporary file.
class AtomicFileWriter {
public:
    explicit AtomicFileWriter(std::string path, RandomFill fill = os_random_fill);
    ~AtomicFileWriter();
    AtomicFileWriter(const AtomicFileWriter&) = delete;
    AtomicFileWriter& operator=(const AtomicFileWriter&) = delete;

    // 0 once the temporary file is open, else the errno of the failure;
    // the later calls then answer that errno and do nothing.
    int error() const { return err_; }
    int write(std::span<const std::uint8_t> bytes);
    // Gives the new file these permission bits instead of the replaced
    // file's (a copy keeps its source's); 0 or the errno.
    int set_permissions(std::uint32_t mode);
    // Flushes to the device (unless told not to) and renames over path; 0
    // or the errno.
    int commit(FileFlush flush = FileFlush::to_device);

private:
    int open_node(std::uint32_t mode);  // the device or FIFO at path_

    std::string path_;
    std::string tmp_;
    int fd_ = -1;
    int err_ = 0;
    bool done_ = false;
    bool named_ = false;  // the temporary file has its name on disk
    bool into_node_ = false;  // writing into a device or FIFO at path
    bool into_pipe_ = false;  // that node is a FIFO
};

}  // namespace tovu::platform
