// Uploading a project to the cloud service: its file and the files it
// uses packed into a deflated ZIP in a private temporary folder, sent as a multipart form
// with a streamed body, and the archive deleted whatever happens.
#pragma once

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "daw/cloud/http_client.h"

namespace tovu::daw::cloud {

using Fields = std::vector<std::pair<std::string, std::string>>;
// Reply text (index 0) or error text (index 1).
using CloudOutcome = std::variant<std::string, std::string>;

inline constexpr std::string_view kOwnFolderFirst =
    "Save to Cloud: save the project in its own folder first";

struct UploadSetup {
    // Where the private archive folder is made; the system's temporary
    // folder when empty.
    std::filesystem::path temp_folder;
    // A project folder equal to this one (the user's home) is refused; read
    // from HOME when empty.
    std::filesystem::path home_folder;
    // Sends the request; `http_perform` by default.
    std::function<HttpOutcome(const HttpRequest&)> perform;
    // Nanoseconds since the epoch for the form boundary; the clock when
    // absent.
    std::optional<std::uint64_t> boundary_time;
};

// What an upload of the project sends, in order, as (relative '/' name,
// path to open), or an error text: the project file, then each file its
// document refers to that lies inside the project folder once links are
// resolved (a reference that leads out of the folder, or to no regular
// file, is left out); a file the project reader refuses goes alone. Names
// are relative to the folder and never hold "..".
std::variant<std::vector<std::pair<std::string, std::filesystem::path>>, std::string> upload_file_list(
    const std::filesystem::path& project_file);

// Why a project saved at this path may not be uploaded: it has no folder
// ("save the project first"), or it lies directly in the home folder or "/",
// whose whole contents would be sent (kOwnFolderFirst). `home` empty: HOME.
std::optional<std::string> upload_folder_refusal(const std::string& project_path,
                                                 const std::filesystem::path& home = {});

CloudOutcome cloud_upload(const std::string& site, const std::string& token, const std::string& project_path,
                          const Fields& fields, std::atomic<std::uint32_t>& progress, const UploadSetup& setup = {});

// Sign-in and account check.
CloudOutcome cloud_login(const std::string& site, const std::string& login, const std::string& password,
                         const std::function<HttpOutcome(const HttpRequest&)>& perform = {});
CloudOutcome cloud_me(const std::string& site, const std::string& token,
                      const std::function<HttpOutcome(const HttpRequest&)>& perform = {});

}  // namespace tovu::daw::cloud
