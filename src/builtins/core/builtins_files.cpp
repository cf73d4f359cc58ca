// File, path, environment and command-line built-ins. Failures come back in
// the ordinary result (false, 0, -1, an empty text or list), except for
// read_file and write_file, which stop the program.
#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <string>

#include "codec/bytes.h"
#include "codec/hex.h"
#include "crypto/blake3.h"
#include "lang/utf8.h"
#include "platform/environment.h"
#include "platform/file_ops.h"
#include "platform/file_read.h"
#include "platform/process_args.h"
#include "runtime/args.h"
#include "runtime/builtin_fns.h"
#include "runtime/dispatch_frame.h"
#include "builtins/core/file_jobs.h"
#include "builtins/core/path_text.h"
#include "builtins/core/std_output.h"

namespace tovu::runtime {

namespace {

// Text files larger than this are refused rather than read into memory.
constexpr std::size_t kMaxTextFile = std::size_t{1} << 30;

// Gives the path with its slashes normalised, or def when the argument is missing. Built-ins that
// call arg_text directly hand the path on as the program wrote it.
std::string path_arg(const Args& args, std::size_t i, std::string_view def = {}) {
    return normalise_slashes(arg_text(args, i, def));
}

Value bool_value(bool b) { return Value::boolean(b); }

// No count becomes 0, so a program cannot tell an empty file from one whose size could not be
// read.
Value count_value(std::optional<std::uint64_t> n) { return Value::number(n ? static_cast<double>(*n) : 0.0); }

}  // namespace

BuiltinResult builtin_read_file(Interpreter& interp, Args& args) {
    std::string path = path_arg(args, 0);
    platform::FileReadResult r = platform::read_file(path, kMaxTextFile);
    // Bad UTF-8 is recorded as an error of the read itself, so both kinds of failure leave through
    // the one exit below. The check runs only after a good read, which keeps an earlier error from
    // being overwritten.
    if (r.ok() && !lang::utf8_valid(r.bytes)) r.error = "stream did not contain valid UTF-8";
    if (!r.ok()) return Flow::runtime("read_file '" + path + "': " + *r.error);
    return Value::str(std::move(r.bytes));
}

BuiltinResult builtin_write_file(Interpreter& interp, Args& args) {
    std::string path = path_arg(args, 0);
    std::string text = arg_text(args, 1);
    // The result is not looked at: if the folders could not be made, the write that follows fails
    // and reports the reason.
    platform::make_parent_dirs(path);
    int err = platform::write_bytes(path, codec::as_bytes(text), false);
    if (err != 0) return Flow::runtime("write_file '" + path + "': " + std::strerror(err));
    return Value::unit();
}

// Creates the target's parent folders first, which builtin_rename_file does not do.
BuiltinResult builtin_copy_file(Interpreter& interp, Args& args) {
    std::string from = arg_text(args, 0), to = arg_text(args, 1);
    platform::make_parent_dirs(to);
    return bool_value(platform::copy_file(from, to));
}

BuiltinResult builtin_rename_file(Interpreter& interp, Args& args) {
    return bool_value(platform::move_file(arg_text(args, 0), arg_text(args, 1)));
}

BuiltinResult builtin_remove_file(Interpreter& interp, Args& args) {
    return bool_value(platform::remove_file(arg_text(args, 0)));
}

BuiltinResult builtin_remove_dir_all(Interpreter& interp, Args& args) {
    return bool_value(platform::remove_dir_all(arg_text(args, 0)));
}

BuiltinResult builtin_make_dir(Interpreter& interp, Args& args) {
    return bool_value(platform::make_dirs(arg_text(args, 0)));
}

BuiltinResult builtin_is_dir(Interpreter& interp, Args& args) {
    return bool_value(platform::is_dir(path_arg(args, 0)));
}

BuiltinResult builtin_is_file(Interpreter& interp, Args& args) {
    return bool_value(platform::is_regular_file(path_arg(args, 0)));
}

BuiltinResult builtin_file_exists(Interpreter& interp, Args& args) {
    return bool_value(platform::exists(path_arg(args, 0)));
}

BuiltinResult builtin_file_size(Interpreter& interp, Args& args) {
    return count_value(platform::file_size(arg_text(args, 0)));
}

// Answers 0 when the time cannot be read, as builtin_file_created does.
BuiltinResult builtin_file_modified(Interpreter& interp, Args& args) {
    return Value::number(platform::modified_time(arg_text(args, 0)).value_or(0.0));
}

BuiltinResult builtin_file_created(Interpreter& interp, Args& args) {
    return Value::number(platform::created_time(arg_text(args, 0)).value_or(0.0));
}

BuiltinResult builtin_path_ext(Interpreter&, Args& args) { return Value::str(path_extension(path_arg(args, 0))); }

BuiltinResult builtin_path_name(Interpreter&, Args& args) { return Value::str(path_file_name(path_arg(args, 0))); }

// A relative path is resolved against the current directory at the time of the call. Path bytes
// need not be valid UTF-8 on every platform, hence the lossy conversion before they become a text
// value.
BuiltinResult builtin_absolute_path(Interpreter&, Args& args) {
    return Value::str(lang::utf8_lossy(absolute_path_text(arg_text(args, 0), platform::current_dir())));
}

// Lists the current folder when no argument is given. A folder that cannot be read leaves paths
// empty, so the answer is an empty list, the same as for an empty folder.
BuiltinResult builtin_list_dir(Interpreter& interp, Args& args) {
    std::string folder = path_arg(args, 0, ".");
    std::vector<std::string> paths;
    if (auto names = platform::dir_entries(folder)) {
        paths.reserve(names->size());
        for (const std::string& n : *names) paths.push_back(normalise_slashes(lang::utf8_lossy(join_entry(folder, n))));
    }
    // Directory order depends on the file system. Sorting the finished texts, after joining and
    // normalising, gives the program a stable order by bytes.
    std::sort(paths.begin(), paths.end());
    std::vector<Value> out;
    out.reserve(paths.size());
    for (std::string& p : paths) out.push_back(Value::str(std::move(p)));
    return Value::list(std::move(out));
}

// Writes a list of numbers as bytes. With a missing or non-list second argument there are no
// bytes, yet the write still takes place.
BuiltinResult builtin_file_write_bytes(Interpreter& interp, Args& args) {
    std::string path = path_arg(args, 0);
    std::vector<std::uint8_t> bytes;
    if (args.size() > 1 && args[1].is_list()) {
        const std::vector<Value>& items = args[1].as_list().items();
        bytes.reserve(items.size());
        for (const Value& v : items) {
            double d = v.is_number() ? v.as_number() : 0.0;
            // Each item yields exactly one byte, so positions are kept: 3.9 gives 3, 300 gives
            // 255, -5 gives 0 and a non-number gives 0. The finite test must come before the cast,
            // since casting NaN is undefined; it also makes infinity 0 and not 255.
            bytes.push_back(std::isfinite(d) ? static_cast<std::uint8_t>(std::clamp(d, 0.0, 255.0)) : 0);
        }
    }
    bool append = false;
    if (args.size() > 2) {
        const Value& a = args[2];
        // Either true or a number above 0.5 asks for appending; other kinds of value leave it off.
        append = (a.is_number() && a.as_number() > 0.5) || (a.kind() == Value::Bool && a.as_bool());
    }
    platform::make_parent_dirs(path);
    return bool_value(platform::write_bytes(path, bytes, append) == 0);
}

// Failure is -1 and not 0, because 0 is a possible count when there was nothing to append.
BuiltinResult builtin_file_append_file(Interpreter& interp, Args& args) {
    auto n = platform::append_file(path_arg(args, 0), path_arg(args, 1));
    return Value::number(n ? static_cast<double>(*n) : -1.0);
}

BuiltinResult builtin_file_magic(Interpreter& interp, Args& args) {
    // Eight bytes are enough for the longest signature tested, the PNG one, which must match in
    // full. A shorter file simply fails the tests it is too short for and ends as "other";
    // "missing" covers any file whose head cannot be read.
    auto head = platform::read_head(arg_text(args, 0), 8);
    if (!head) return Value::str("missing");
    std::string_view h = *head;
    if (h.size() >= 2 && h.starts_with("\x1f\x8b")) return Value::str("gzip");
    if (h.size() >= 4 && h.starts_with("PK")) return Value::str("zip");
    if (h == std::string_view("\x89PNG\r\n\x1a\n", 8)) return Value::str("png");
    return Value::str("other");
}

BuiltinResult builtin_file_hash(Interpreter& interp, Args& args) {
    crypto::Blake3 hasher;
    // Captures nothing, so it converts to a plain function pointer; the hasher travels through ctx
    // instead. Feeding it block by block means the file need not be held in memory whole.
    auto feed = [](void* ctx, const std::uint8_t* p, std::size_t n) {
        static_cast<crypto::Blake3*>(ctx)->update(std::span<const std::uint8_t>(p, n));
    };
    // A failed read drops whatever was hashed so far. A file of no bytes still has a digest, so
    // the empty text stands only for failure.
    if (!platform::read_blocks(arg_text(args, 0), feed, &hasher)) return Value::str("");
    return Value::str(codec::hex_encode_lower(hasher.finalize()));
}

// Writes the argument's own text to standard output; no file is opened.
BuiltinResult builtin_print_file(Interpreter&, Args& args) {
    stdout_write(arg_text(args, 0), true);
    return Value::unit();
}

BuiltinResult builtin_env_get(Interpreter&, Args& args) {
    std::string name = arg_text(args, 0);
    std::optional<std::string> v;
    // A name holding "=" or NUL cannot be a variable's name; handing it to
    // the system would look up a different one.
    if (!name.empty() && name.find_first_of(std::string_view("=\0", 2)) == std::string::npos)
        v = platform::process_environment().get(name);
    // The second argument is the fallback for a refused name, an unset variable and a value that
    // is not valid UTF-8. A variable that is set but empty is returned as it is.
    if (!v || !lang::utf8_valid(*v)) return Value::str(arg_text(args, 1));
    return Value::str(std::move(*v));
}

BuiltinResult builtin_cli_arg(Interpreter&, Args& args) {
    return Value::str(lang::utf8_lossy(cli_option(platform::process_arguments(), arg_text(args, 0), arg_text(args, 1))));
}

BuiltinResult builtin_get_args(Interpreter&, Args&) {
    std::vector<Value> out;
    for (std::string& a : platform::process_arguments()) out.push_back(Value::str(lang::utf8_lossy(a)));
    return Value::list(std::move(out));
}

BuiltinResult builtin_file_fetch(Interpreter& interp, Args& args) {
    return Value::number(static_cast<double>(file_fetch_start(arg_text(args, 0), arg_text(args, 1))));
}

// Reports a job's state by its id. A missing argument or a negative id, even -0.5, answers
// kFileJobFailed without a lookup.
BuiltinResult builtin_file_job(Interpreter& interp, Args& args) {
    if (args.empty()) return Value::number(kFileJobFailed);
    auto id = value_as_number(args[0]);
    if (!id) return id.take_flow();
    double d = id.value();
    if (d < 0) return Value::number(kFileJobFailed);
    // NaN passes the d < 0 test above, so it is caught here and becomes id 0. The literal rounds
    // to 2^64 as a double, so every value that reaches the cast fits in 64 bits; larger ones,
    // infinity included, become UINT64_MAX. Fractions are dropped: 2.9 asks for job 2.
    std::uint64_t n = d != d ? 0 : d >= 18446744073709551615.0 ? UINT64_MAX : static_cast<std::uint64_t>(d);
    return Value::number(file_job_state(n));
}

}  // namespace tovu::runtime
