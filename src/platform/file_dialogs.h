// Native file dialogs, shown by zenity as an outside program (an argument
// vector, never a shell). A dialog blocks until the user chooses or cancels.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace tovu::platform {

struct DialogRequest {
    enum Kind { Open, Save, Folder };
    Kind kind = Open;
    std::string title;
    std::optional<std::string> start_folder;  // none: where the platform chooses
    std::vector<std::string> extensions;       // one filter "files" when not empty
    std::string file_name;                     // suggested name (save)
};

// The chosen path, or nothing when the user cancelled or no dialog could
// be shown.
std::optional<std::string> show_file_dialog(const DialogRequest& request);

// The argument vector given to zenity for a request (tests).
std::vector<std::string> zenity_arguments(const DialogRequest& request);

}  // namespace tovu::platform
