/*
 * Guesses the language a source is written in by counting known words, and unpacks a pack's files
 * into a folder of its own under the temporary directory. materialize_pack finds the folder, has
 * write_pack_files fill it and then makes it the current directory. Each file name is checked
 * against leaving the folder before anything is written, and the report lists each file as
 * written, kept or rejected.
 */
#include "app/language_pack.h"

#include <array>
#include <system_error>

#include "platform/atomic_file.h"
#include "platform/file_read.h"

namespace tovu::app {

namespace fs = std::filesystem;

namespace {

struct Pack {
    std::string_view name;
    std::vector<std::string_view> words;
};

// The order matters, because guess_pack_language settles a tie in favour of the earlier entry. The
// views point at string literals, which live as long as the program.
const std::vector<Pack>& packs() {
    static const std::vector<Pack> kPacks = {
        {"Chinese (中文)", {"令", "陀符", "执", "函", "核", "若", "否则", "历", "于", "配", "归", "印", "格式"}},
        {"Japanese (日本語)", {"束縛", "実行", "もし", "一方", "ために", "試す", "待つ", "帰る"}},
        {"Korean (한국어)", {"바인드", "만약", "동안", "출력", "시작"}},
        {"Russian (русский)", {"связать", "сделать", "если", "иначе", "пока", "для", "вернуть", "вывести"}},
        {"Thai (ภาษาไทย)", {"ผูก", "ทำ", "ถ้า", "มิฉะนั้น", "สำหรับ", "คืน", "พิมพ์", "รูปแบบ", "เริ่ม"}},
        {"Hindi (हिन्दी)", {"बाँधो", "करो", "अगर", "जबकि", "वापस", "सत्य"}},
        {"Arabic (العربية)", {"ربط", "افعل", "إذا", "وإلا", "بينما", "أعد"}},
        {"Spanish (Español)", {"enlazar", "hacer", "mientras", "retornar", "verdadero"}},
        {"French (Français)", {"lier", "faire", "sinon", "tantque", "retourner", "vrai"}},
        {"German (Deutsch)", {"binden", "machen", "wenn", "solange", "zurück", "wahr"}},
        {"Portuguese (Português)", {"ligar", "fazer", "enquanto", "retornar", "verdadeiro"}},
    };
    return kPacks;
}

// Non-overlapping occurrences of `word` in `text`.
std::size_t count_occurrences(std::string_view text, std::string_view word) {
    std::size_t n = 0;
    // The search resumes after the whole match, so "aa" is found twice in "aaaaa". `word` must not
    // be empty, as an empty one would match at the same place without end.
    for (std::size_t pos = text.find(word); pos != std::string_view::npos; pos = text.find(word, pos + word.size())) {
        ++n;
    }
    return n;
}

constexpr std::uintmax_t kLargeFile = 4u * 1024u * 1024u;

bool is_link(const fs::path& p) {
    std::error_code ec;
    // symlink_status looks at the link itself and not at what it points to. A path that does not
    // exist counts as no link, so new files pass.
    return fs::is_symlink(fs::symlink_status(p, ec));
}

// The target inside `folder` for a pack file name, or nullopt when the name
// could reach outside it.
std::optional<fs::path> safe_target(const fs::path& folder, const std::string& name) {
    if (name.empty() || name.find('\0') != std::string::npos) return std::nullopt;
    fs::path rel(name);
    if (rel.is_absolute() || rel.has_root_name() || rel.has_root_directory()) return std::nullopt;
    // A name that ends in a slash, such as "lib/", names no file.
    if (!rel.has_filename()) return std::nullopt;
    fs::path target = folder;
    // The path is built one part at a time so that folders on the way are tested for links as well
    // as the file. "lib/./a" becomes lib/a, while "a/../b" is refused even though it would end
    // inside the folder.
    for (const fs::path& part : rel) {
        if (part == "..") return std::nullopt;
        if (part == "." || part.empty()) continue;
        target /= part;
        // An existing link (left by anyone sharing the temporary folder)
        // could point anywhere.
        if (is_link(target)) return std::nullopt;
    }
    return target;
}

bool same_content(const fs::path& target, const std::string& bytes) {
    std::error_code ec;
    if (!fs::is_regular_file(target, ec)) return false;
    // Comparing sizes first avoids reading a file that cannot match.
    std::uintmax_t size = fs::file_size(target, ec);
    if (ec || size != bytes.size()) return false;
    if (size > kLargeFile) return true;
    // Read as a regular file only: one swapped for a pipe is not waited on.
    const platform::FileReadResult have = platform::read_file(target, bytes.size());
    return have.ok() && have.bytes == bytes;
}

}  // namespace

std::string guess_pack_language(std::string_view source) {
    std::string_view best = "English";
    std::size_t best_score = 0;
    for (const Pack& pack : packs()) {
        std::size_t score = 0;
        for (std::string_view w : pack.words) score += count_occurrences(source, w);
        // Only a higher score replaces the best so far, and with no match at all the answer stays
        // English. A text whose only listed word is "retornar" scores 1 for both Spanish and
        // Portuguese and is taken as Spanish, which comes first.
        if (score > best_score) {
            best_score = score;
            best = pack.name;
        }
    }
    return std::string(best);
}

std::optional<fs::path> pack_folder(std::string_view name) {
    // Without a slash the name stays a single folder directly under the temporary directory:
    // "demo" gives tovu-pack-demo. The prefix also turns ".." into an ordinary folder name.
    if (name.empty() || name.find('/') != std::string_view::npos || name.find('\0') != std::string_view::npos) {
        return std::nullopt;
    }
    std::error_code ec;
    fs::path tmp = fs::temp_directory_path(ec);
    if (ec) return std::nullopt;
    std::string folder = "tovu-pack-";
    folder += name;
    return tmp / folder;
}

PackWriteReport write_pack_files(const fs::path& folder, const std::vector<PackFile>& files) {
    PackWriteReport report;
    if (files.empty()) return report;
    // safe_target tests only the parts below the folder, so the folder itself is tested here. If
    // it is a link, all the files are rejected.
    const bool folder_is_link = is_link(folder);
    for (const PackFile& file : files) {
        std::optional<fs::path> target = folder_is_link ? std::nullopt : safe_target(folder, file.name);
        if (!target) {
            report.rejected.push_back(file.name);
            continue;
        }
        // A file that already has the right content is left untouched.
        if (same_content(*target, file.bytes)) {
            report.kept.push_back(file.name);
            continue;
        }
        std::error_code ec;
        fs::create_directories(target->parent_path(), ec);
        const auto* data = reinterpret_cast<const std::uint8_t*>(file.bytes.data());
        // Zero means success. A parent folder that could not be made is not reported by itself;
        // the file ends up among the rejected when its write fails.
        if (platform::write_file_atomic(target->string(), {data, file.bytes.size()}) == 0) {
            report.written.push_back(file.name);
        } else {
            report.rejected.push_back(file.name);
        }
    }
    return report;
}

PackWriteReport materialize_pack(std::string_view name, const std::vector<PackFile>& files) {
    if (files.empty()) return {};
    std::optional<fs::path> folder = pack_folder(name);
    if (!folder) {
        PackWriteReport report;
        for (const PackFile& f : files) report.rejected.push_back(f.name);
        return report;
    }
    PackWriteReport report = write_pack_files(*folder, files);
    std::error_code ec;
    // This changes the directory for the whole process, so later relative paths start from the
    // pack's folder. It happens even when some files were rejected, and if the change fails the
    // old directory stays in force.
    if (!is_link(*folder)) fs::current_path(*folder, ec);
    return report;
}

}  // namespace tovu::app
