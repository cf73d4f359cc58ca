/*
 * Sweeps leftovers first, then makes the new folder: the constructor scans the base folder for
 * names carrying the id of an ended process, then calls mkdtemp. Success sets path_, failure
 * leaves it empty and keeps errno in error_. The destructor deletes only when path_ is set.
 */
#include "platform/private_temp_folder.h"

#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <filesystem>
#include <system_error>

#include "platform/file_ops.h"

namespace tovu::platform {

namespace {

// Removes the folders "<prefix><pid>-..." of this user whose process has
// ended; a link of that name, or another user's folder, is left alone.
void remove_abandoned(const std::filesystem::path& base, const std::string& prefix) {
    std::error_code ec;
    for (std::filesystem::directory_iterator it(base, ec), end; !ec && it != end; it.increment(ec)) {
        const std::string name = it->path().filename().string();
        if (name.size() <= prefix.size() || name.compare(0, prefix.size(), prefix) != 0) continue;
        const char* digits = name.data() + prefix.size();
        const char* stop = name.data() + name.size();
        long pid = 0;
        auto [rest, why] = std::from_chars(digits, stop, pid);
        // With prefix "x-", the name "x-812-Ab12Cd" gives pid 812 and leaves rest on the dash.
        // Zero and negative ids are skipped because kill would address process groups.
        if (why != std::errc() || rest == digits || rest == stop || *rest != '-' || pid <= 0) continue;
        // Signal 0 only probes. EPERM means the process exists under another user, so ESRCH alone
        // counts as ended.
        if (pid == ::getpid() || ::kill(static_cast<pid_t>(pid), 0) == 0 || errno != ESRCH) continue;
        struct stat st {};
        if (::lstat(it->path().c_str(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != ::geteuid()) continue;
        remove_dir_all(it->path().string());
    }
}

}  // namespace

PrivateTempFolder::PrivateTempFolder(std::string prefix) {
    std::error_code ec;
    std::filesystem::path base = std::filesystem::temp_directory_path(ec);
    if (ec) base = "/tmp";
    remove_abandoned(base, prefix);
    std::string tmpl = (base / (prefix + std::to_string(::getpid()) + "-XXXXXX")).string();
    if (::mkdtemp(tmpl.data())) path_ = std::move(tmpl);
    else error_ = errno;
}

PrivateTempFolder::~PrivateTempFolder() {
    if (!path_.empty()) remove_dir_all(path_);
}

}  // namespace tovu::platform
