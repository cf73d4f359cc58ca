// A private temporary folder for one test, removed afterwards.
#pragma once

#include <cstdlib>
#include <filesystem>
#include <string>

namespace tovu::net::testing {

class NetTestDir {
public:
    NetTestDir() {
        std::string tmpl = (std::filesystem::temp_directory_path() / "tovu-net-XXXXXX").string();
        if (::mkdtemp(tmpl.data())) path_ = tmpl;
    }
    ~NetTestDir() {
        std::error_code ec;
        if (!path_.empty()) std::filesystem::remove_all(path_, ec);
    }
    NetTestDir(const NetTestDir&) = delete;
    NetTestDir& operator=(const NetTestDir&) = delete;
    const std::string& path() const { return path_; }
    std::string file(const std::string& name) const { return path_ + "/" + name; }

private:
    std::string path_;
};

}  // namespace tovu::net::testing
