/*
 * Translates a dialog request into a zenity command line, runs it and takes the chosen path from
 * its captured output.
 */
#include "platform/file_dialogs.h"

#include "platform/process_runner.h"

namespace tovu::platform {

std::vector<std::string> zenity_arguments(const DialogRequest& r) {
    std::vector<std::string> argv{"zenity", "--file-selection", "--title=" + r.title};
    if (r.kind == DialogRequest::Save) {
        argv.push_back("--save");
        argv.push_back("--confirm-overwrite");
    }
    if (r.kind == DialogRequest::Folder) argv.push_back("--directory");
    // zenity opens in the folder of --filename and pre-fills its last part.
    std::string start;
    // The slash marks the start as a folder: /a with the name x.wav gives /a/x.wav when saving and
    // /a/ otherwise.
    if (r.start_folder) start = *r.start_folder + "/";
    if (r.kind == DialogRequest::Save) start += r.file_name;
    if (!start.empty()) argv.push_back("--filename=" + start);
    if (r.kind != DialogRequest::Folder && !r.extensions.empty()) {
        std::string filter = "--file-filter=files |";
        // Extensions are given without a dot: wav and ogg make "files | *.wav *.ogg".
        for (const std::string& ext : r.extensions) filter += " *." + ext;
        argv.push_back(filter);
    }
    return argv;
}

std::optional<std::string> show_file_dialog(const DialogRequest& request) {
    ProcessResult r = run_process(zenity_arguments(request));
    // Cancelling and failing to start look the same to the caller, as both give nullopt.
    if (!r.started || r.exit_code != 0) return std::nullopt;
    std::string path = r.out;
    while (!path.empty() && (path.back() == '\n' || path.back() == '\r')) path.pop_back();
    if (path.empty()) return std::nullopt;
    return path;
}

}  // namespace tovu::platform
