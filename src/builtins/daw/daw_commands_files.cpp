// File and dialog built-ins (fs_, dlg_): folders, listings, copies and
// removals for the workstation's file browser, the system file manager,
// and the open, save and folder dialogs.
#include <algorithm>
#include <filesystem>

#include "builtins/daw/daw_commands.h"
#include "builtins/daw/daw_state.h"
#include "builtins/daw/daw_steps.h"
#include "platform/file_dialogs.h"
#include "platform/file_ops.h"
#include "platform/process_runner.h"
#include "text/text_case.h"
#include "text/utf8.h"

namespace tovu::runtime {

namespace {

namespace daw_commands_files_fs = std::filesystem;

DawReply cwd(DawState&, const DawArgs&) { return DawValue::str(text::utf8_lossy(platform::current_dir().value_or(""))); }

// Each entry is a list of name, 1 for a folder or 0, and size. The stable sort keeps entries that
// compare equal in the order the listing gave them.
DawReply list(DawState&, const DawArgs& a) {
    std::vector<FolderEntry> entries = list_folder_entries(arg_str(a, 0));
    std::stable_sort(entries.begin(), entries.end(), folder_entry_order);
    DawValue out = DawValue::items({});
    for (const FolderEntry& e : entries) {
        out.list.push_back(DawValue::items(
            {DawValue::str(e.name), DawValue::num(e.is_dir ? 1 : 0), DawValue::num(static_cast<double>(e.size))}));
    }
    return out;
}

// Follows the path rules of the standard library: /a and b give /a/b, but an absolute second part
// replaces the first, so /a and /b give /b.
DawReply join(DawState&, const DawArgs& a) {
    return DawValue::str(text::utf8_lossy((daw_commands_files_fs::path(arg_str(a, 0)) / arg_str(a, 1)).string()));
}

DawReply home(DawState&, const DawArgs&) { return DawValue::str(home_folder()); }

DawReply daw_commands_files_copy(DawState&, const DawArgs& a) { return DawValue::flag(platform::copy_file(arg_str(a, 0), arg_str(a, 1))); }

// An empty path is answered with false here and never reaches make_dirs.
DawReply mkdir(DawState&, const DawArgs& a) {
    const std::string path = arg_str(a, 0);
    return DawValue::flag(!path.empty() && platform::make_dirs(path));
}

DawReply is_dir(DawState&, const DawArgs& a) { return DawValue::flag(platform::is_dir(arg_str(a, 0))); }

// /a/b gives /a and /a gives /. The root itself and a bare name without a folder give an empty
// string, which lets a caller walking upwards know where to stop.
DawReply parent(DawState&, const DawArgs& a) {
    const daw_commands_files_fs::path p(arg_str(a, 0));
    if (!p.has_relative_path() || !p.has_parent_path()) return DawValue::str("");
    return DawValue::str(text::utf8_lossy(p.parent_path().string()));
}

// A link is removed as a link (what it points to stays), a folder with
// everything in it, anything else as a file. The empty path and the root
// are refused: they would mean the working folder or the whole system.
DawReply remove(DawState&, const DawArgs& a) {
    const std::string path = arg_str(a, 0);
    // Normalising first means that spellings such as /tmp/.. are recognised as the root as well.
    // It works on the text alone and does not follow links.
    if (path.empty() || daw_commands_files_fs::path(path).lexically_normal() == daw_commands_files_fs::path("/")) return DawValue::num(0);
    std::error_code ec;
    // Unlike status, symlink_status looks at the link itself. A link to a folder is therefore not
    // a directory below and goes to remove_file, and a link whose target is gone still counts as
    // existing.
    const daw_commands_files_fs::file_status s = daw_commands_files_fs::symlink_status(path, ec);
    if (ec || !daw_commands_files_fs::exists(s)) return DawValue::num(0);
    if (daw_commands_files_fs::is_directory(s)) return DawValue::flag(platform::remove_dir_all(path));
    return DawValue::flag(platform::remove_file(path));
}

// The path goes to the file manager exactly as given, as its one argument.
DawReply reveal(DawState&, const DawArgs& a) {
    (void)platform::start_detached({"xdg-open", arg_str(a, 0)});
    // The result of the launch is dropped, so the caller gets the same reply whether or not the
    // file manager started.
    return DawValue::none();
}

// Splits at commas and skips empty pieces: wav,,mp3, gives wav and mp3. Spaces are kept as part of
// an extension.
std::vector<std::string> extensions_of(const std::string& text) {
    std::vector<std::string> out;
    std::size_t start = 0;
    // The last piece ends at the text's size, which sets start one past it and ends the loop.
    // Empty text takes one pass and yields nothing.
    while (start <= text.size()) {
        std::size_t comma = text.find(',', start);
        if (comma == std::string::npos) comma = text.size();
        if (comma > start) out.push_back(text.substr(start, comma - start));
        start = comma + 1;
    }
    return out;
}

// Keeps the folder of a chosen file as a fallback start for the next dialog. A name without a
// folder leaves the earlier one in place.
void remember_folder(DawState& st, const std::string& chosen) {
    const daw_commands_files_fs::path p(chosen);
    if (p.has_parent_path()) st.last_dialog_folder = text::utf8_lossy(p.parent_path().string());
}

// The dialog is shown without the engine lock, so a user who takes long to choose does not hold
// it. Cancelling returns an empty string and leaves the remembered folder as it was.
DawReply dlg_open(DawState& st, const DawArgs& a) {
    platform::DialogRequest rq;
    rq.kind = platform::DialogRequest::Open;
    rq.title = arg_str(a, 0);
    rq.extensions = extensions_of(arg_str(a, 1));
    rq.start_folder = dialog_start_folder(arg_str(a, 2), st.last_dialog_folder);
    std::optional<std::string> chosen = platform::show_file_dialog(rq);
    if (!chosen) return DawValue::str("");
    remember_folder(st, *chosen);
    return DawValue::str(*chosen);
}

DawReply dlg_save(DawState& st, const DawArgs& a) {
    platform::DialogRequest rq;
    rq.kind = platform::DialogRequest::Save;
    rq.title = arg_str(a, 0);
    rq.extensions = extensions_of(arg_str(a, 1));
    rq.file_name = arg_str(a, 2);
    rq.start_folder = dialog_start_folder(arg_str(a, 3), st.last_dialog_folder);
    std::optional<std::string> chosen = platform::show_file_dialog(rq);
    if (!chosen) return DawValue::str("");
    std::string path = *chosen;
    // Adds the first listed extension only to a name that has none: with wav,mp3 the name song
    // becomes song.wav, while song.mp3 stays as typed. The returned path is thus the one to write
    // to, not always the text the dialog gave.
    if (!rq.extensions.empty() && !daw_commands_files_fs::path(path).has_extension()) path += "." + rq.extensions.front();
    remember_folder(st, path);
    return DawValue::str(path);
}

// Starts from the remembered folder like the other two dialogs but does not update it. A relative
// start folder is made absolute first.
DawReply dlg_folder(DawState& st, const DawArgs& a) {
    platform::DialogRequest rq;
    rq.kind = platform::DialogRequest::Folder;
    rq.title = arg_str(a, 0);
    rq.start_folder = dialog_start_folder(absolute_path_text(arg_str(a, 1)), st.last_dialog_folder);
    return DawValue::str(platform::show_file_dialog(rq).value_or(""));
}

// The prefix of a name tells its group: fs_ works on paths directly, dlg_ opens a window and waits
// for the user.
const DawCommand kDawCommandsFilesCommands[] = {
    {"fs_cwd", cwd},         {"fs_list", list},     {"fs_join", join},         {"fs_home", home},
    {"fs_copy", daw_commands_files_copy},       {"fs_mkdir", mkdir},   {"fs_is_dir", is_dir},     {"fs_parent", parent},
    {"fs_delete", remove},   {"fs_reveal", reveal}, {"dlg_open", dlg_open},    {"dlg_save", dlg_save},
    {"dlg_folder", dlg_folder},
};

}  // namespace

std::span<const DawCommand> daw_file_commands() { return kDawCommandsFilesCommands; }

}  // namespace tovu::runtime
