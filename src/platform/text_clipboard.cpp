/*
 * Keeps plain text either in a mutex-guarded string or in the desktop's clipboard, reached by
 * running a command-line tool for each read or write. system_clipboard picks one of the two from
 * the environment and hands the same object to every caller.
 */
#include "platform/text_clipboard.h"

#include <cstdlib>
#include <mutex>
#include <vector>

#include "platform/process_runner.h"

namespace tovu::platform {

namespace {

class MemoryClipboard final : public TextClipboard {
public:
    bool set_text(const std::string& text) override {
        std::lock_guard<std::mutex> g(lock_);
        text_ = text;
        return true;
    }
    std::optional<std::string> get_text() override {
        std::lock_guard<std::mutex> g(lock_);
        return text_;
    }

private:
    std::mutex lock_;
    // Holds nothing until the first set_text; an empty string stored later still comes back as
    // text.
    std::optional<std::string> text_;
};

bool env_set(const char* name) {
    const char* v = std::getenv(name);
    // A variable set to an empty value counts as unset, while TOVU_HEADLESS=0 counts as set.
    return v && *v;
}

class DesktopClipboard final : public TextClipboard {
public:
    bool set_text(const std::string& text) override {
        // Wayland wins when both displays are named, and get_text chooses the same way, so both
        // use the same clipboard.
        const std::vector<std::string> argv = env_set("WAYLAND_DISPLAY")
                                                  ? std::vector<std::string>{"wl-copy", "--type", "text/plain"}
                                                  : std::vector<std::string>{"xclip", "-selection", "clipboard", "-in"};
        ProcessResult r = run_process(argv, text);
        return r.started && r.exit_code == 0;
    }
    std::optional<std::string> get_text() override {
        // Without --no-newline, wl-paste would add a line end that was never copied.
        const std::vector<std::string> argv =
            env_set("WAYLAND_DISPLAY") ? std::vector<std::string>{"wl-paste", "--no-newline", "--type", "text/plain"}
                                       : std::vector<std::string>{"xclip", "-selection", "clipboard", "-out"};
        ProcessResult r = run_process(argv, {}, std::size_t{64} << 20);
        if (!r.started || r.exit_code != 0) return std::nullopt;
        return r.out;
    }
};

}  // namespace

std::unique_ptr<TextClipboard> make_memory_clipboard() { return std::make_unique<MemoryClipboard>(); }
std::unique_ptr<TextClipboard> make_desktop_clipboard() { return std::make_unique<DesktopClipboard>(); }

TextClipboard& system_clipboard() {
    // Chosen once, at the first call; later changes to the environment do not switch between
    // desktop and memory.
    static const std::unique_ptr<TextClipboard> clip = [] {
        const bool desktop = !env_set("TOVU_HEADLESS") && (env_set("WAYLAND_DISPLAY") || env_set("DISPLAY"));
        return desktop ? make_desktop_clipboard() : make_memory_clipboard();
    }();
    return *clip;
}

}  // namespace tovu::platform
