// The files of one export command, written all or none. The folder and
// its missing parents are made, each file goes to a temporary file beside
// its name, and only once every file is complete are they put in place.
// An export that fails part way (a full disk, a read-only folder) thus
// leaves neither a partial set of files nor the folders it made.
#pragma once

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/atomic_file.h"

namespace tovu::runtime {

class ExportFolder {
public:
    explicit ExportFolder(std::filesystem::path folder) : folder_(std::move(folder)) {}
    ~ExportFolder();
    ExportFolder(const ExportFolder&) = delete;
    ExportFolder& operator=(const ExportFolder&) = delete;

    // Makes the folder (or `sub` inside it) with its missing parents,
    // remembering the ones it made; the error is "{folder}: {reason}".
    std::optional<std::string> make(const std::filesystem::path& sub = {});
    // Writes the bytes to the temporary file of `name` (a path inside the
    // folder); the error is "{name}: {reason}". The same name given again
    // replaces the earlier bytes.
    std::optional<std::string> add(const std::string& name, std::string_view bytes);
    // Puts every added file in place. On failure ("{name}: {reason}") the
    // files this call already put in place are removed again.
    std::optional<std::string> commit();

private:
    struct Staged {
        std::string name;
        std::unique_ptr<platform::AtomicFileWriter> file;
    };
    std::filesystem::path folder_;
    std::vector<std::filesystem::path> made_;  // outermost first
    std::vector<Staged> staged_;
    bool committed_ = false;
};

}  // namespace tovu::runtime
