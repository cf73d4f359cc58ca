#include "platform/process_args.h"

#include <fstream>
#include <iterator>

namespace tovu::platform {

// The entry point takes no arguments, so the kernel's copy of the argument
// block is the one source.
std::vector<std::string> process_arguments() {
    std::ifstream in("/proc/self/cmdline", std::ios::binary);
    std::string block(std::istreambuf_iterator<char>(in), {});
    std::vector<std::string> args;
    std::size_t start = 0;
    while (start < block.size()) {
        std::size_t end = block.find('\0', start);
        if (end == std::string::npos) end = block.size();
        args.emplace_back(block, start, end - start);
        start = end + 1;
    }
    return args;
}

}  // namespace tovu::platform
