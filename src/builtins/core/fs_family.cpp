// The file and encoding family: forwards the byte-encoding built-ins to
// their two groups and serves wipe, the system-state queries and the hex
// file built-ins itself. English names only; every other name is declined.
#include <algorithm>
#include <iterator>
#include <string>
#include <vector>

#include "codec/hex.h"
#include "codec/wipe.h"
#include "platform/atomic_file.h"
#include "platform/file_read.h"
#include "platform/io_error.h"
#include "platform/system_state.h"
#include "builtins/core/builtins_encoding.h"
#include "builtins/core/codec_args.h"
#include "runtime/dispatch_frame.h"
#include "builtins/families.h"
#include "runtime/interpreter.h"

namespace tovu::runtime {

namespace {

// The hex text of a file is twice its size: the bound keeps a stray huge
// file from being read whole.
constexpr std::size_t kMaxHexFileBytes = std::size_t{256} << 20;

// Argument 1 of the file built-ins: faults are runtime errors.
Result<std::string> path_argument(std::string_view name, const std::vector<Value>& args) {
    auto path = arg_expect_str(args, 0);
    if (!path) return runtime_error_named(name, path.error());
    return std::string(path.value());
}

BuiltinResult file_read_hex(std::string_view name, const std::vector<Value>& args) {
    auto path = path_argument(name, args);
    if (!path) return path.take_flow();
    std::vector<std::uint8_t> bytes;
    int err = platform::read_file_wiping(path.value(), bytes, kMaxHexFileBytes);
    if (err != 0) return box_str_value("read failed: " + std::string(platform::io_error_kind_text(err)));
    std::string hex = codec::hex_encode_lower(bytes);
    codec::wipe_bytes(bytes);
    return box_value(Value::str(std::move(hex)));
}

BuiltinResult file_write_hex(std::string_view name, const std::vector<Value>& args) {
    auto path = path_argument(name, args);
    if (!path) return path.take_flow();
    auto bytes = arg_hex_bytes(args, 1);
    if (!bytes) return box_str_value(bytes.error());
    int err = platform::write_file_atomic(path.value(), bytes.value());
    // The decoded bytes are wiped as they are released (SecureBytes).
    if (err != 0) return box_str_value("write failed: " + std::string(platform::io_error_kind_text(err)));
    return box_value(Value::unit());
}

BuiltinResult own_builtin(Interpreter& interp, std::string_view name, const std::vector<Value>& args) {
    if (name == "wipe") return Value::unit();
    if (name == "sys_idle_secs") return Value::number(platform::idle_seconds(platform::system_state()));
    if (name == "sys_on_battery") return Value::boolean(platform::on_battery(platform::system_state()));
    if (name == "file_read_hex") return file_read_hex(name, args);
    return file_write_hex(name, args);
}

constexpr std::string_view kFsOwnNames[] = {"wipe", "sys_idle_secs", "sys_on_battery", "file_read_hex",
                                            "file_write_hex"};

bool is_own_builtin(std::string_view name) {
    return std::find(std::begin(kFsOwnNames), std::end(kFsOwnNames), name) != std::end(kFsOwnNames);
}

}  // namespace

std::vector<std::string_view> fs_family_names() {
    std::vector<std::string_view> names = encoding_builtin_names();
    names.insert(names.end(), std::begin(kFsOwnNames), std::end(kFsOwnNames));
    return names;
}

FamilyAnswer fs_builtin(Interpreter& interp, std::string_view name, const std::vector<Value>& args) {
    if (is_encoding_builtin(name)) {
        auto r = encoding_builtins(name, args);
        if (!r) return BuiltinResult(runtime_error_named(name, r.error()));
        return BuiltinResult(std::move(r.value()));
    }
    if (is_decoding_builtin(name)) {
        auto r = decoding_builtins(name, args);
        if (!r) return BuiltinResult(box_str_value(r.error()));
        return BuiltinResult(std::move(r.value()));
    }
    if (is_own_builtin(name)) return own_builtin(interp, name, args);
    return std::nullopt;
}

}  // namespace tovu::runtime
