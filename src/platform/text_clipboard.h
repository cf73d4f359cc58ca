// The system clipboard's plain text. The desktop's clipboard is reached
// through its command-line tools (wl-copy/wl-paste on Wayland, xclip on
// X11); headless runs and tests use a clipboard held in memory.
#pragma once

#include <memory>
#include <optional>
#include <string>

namespace tovu::platform {

class TextClipboard {
public:
    virtual ~TextClipboard() = default;
    // False when the clipboard could not be opened or written.
    virtual bool set_text(const std::string& text) = 0;
    // Nothing when it cannot be read or holds no text.
    virtual std::optional<std::string> get_text() = 0;
};

std::unique_ptr<TextClipboard> make_memory_clipboard();
std::unique_ptr<TextClipboard> make_desktop_clipboard();

// The process's clipboard: the memory one when TOVU_HEADLESS is set or no
// display is named, else the desktop's.
TextClipboard& system_clipboard();

}  // namespace tovu::platform
