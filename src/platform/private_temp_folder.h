// A folder of this process's own under the system's temporary folder, for
// files an outside program writes or a preview needs: named
// "<prefix><pid>-XXXXXX" by mkdtemp (mode 0700; nobody can guess the name or
// plant a link there beforehand) and removed with all it holds when the
// object ends. Folders of the same prefix left by a process that no longer
// runs (one killed before it could clean up) are removed when a new one is
// made.
#pragma once

#include <string>

namespace tovu::platform {

class PrivateTempFolder {
public:
    explicit PrivateTempFolder(std::string prefix);
    ~PrivateTempFolder();
    PrivateTempFolder(const PrivateTempFolder&) = delete;
    PrivateTempFolder& operator=(const PrivateTempFolder&) = delete;

    // The folder, or empty when it could not be made.
    const std::string& path() const { return path_; }
    // 0, or the errno of the failure to make it.
    int error() const { return error_; }
    // path() + "/" + name.
    std::string file(const std::string& name) const { return path_ + "/" + name; }

private:
    std::string path_;
    int error_ = 0;
};

}  // namespace tovu::platform
