/*
 * Packs a project and the files it refers to into a temporary ZIP, posts it as a multipart form,
 * and builds the sign-in and account-check requests. An upload runs in a fixed order: folder
 * check, file list, archive, then the form's head and tail, whose sizes must be known before the
 * request declares its length. The archive is sent through the descriptor it was written with, by
 * a reader that the transfer calls back. Failures come back as text in index 1 of the outcome.
 * Progress stays below 30 while packing, climbs to 99 while sending and reaches 100 on success.
 */
#include "daw/cloud/cloud_upload.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <system_error>

#include "daw/bundle/zip_writer.h"
#include "daw/project/doc.h"
#include "daw/project/file_refs.h"
#include "platform/file_read.h"

namespace tovu::daw::cloud {

namespace fs = std::filesystem;

namespace {

// Far above a real project document; a stray huge file is not read whole.
constexpr std::size_t kMaxProjectBytes = std::size_t{256} << 20;

constexpr const char* kNotInsideFolder = "the project file lies outside its folder";

std::string cloud_upload_errno_text(int e) { return std::generic_category().message(e); }

using Perform = std::function<HttpOutcome(const HttpRequest&)>;

Perform or_default(const Perform& p) { return p ? p : Perform(http_perform); }

// A folder made for one archive (mode 0700) and the archive in it; both
// are removed when this goes out of scope, on every path.
class PrivateArchive {
public:
    // The file goes before the folder, because rmdir only removes an empty one. An empty name
    // means that step of create() was not completed, so there is nothing to remove.
    ~PrivateArchive() {
        if (fd_ >= 0) ::close(fd_);
        if (!file_.empty()) ::unlink(file_.c_str());
        if (!folder_.empty()) ::rmdir(folder_.c_str());
    }
    // Answers nothing on success, else the error text. mkdtemp writes the final name over the X's
    // in place, which is why the template is a writable string.
    std::optional<std::string> create(const fs::path& temp) {
        std::string tmpl = (temp / "tovu-cloud-XXXXXX").string();
        if (!::mkdtemp(tmpl.data())) return cloud_upload_errno_text(errno);
        folder_ = tmpl;
        file_ = (fs::path(folder_) / ("tdq-cloud-" + std::to_string(::getpid()) + ".zip")).string();
        // O_EXCL refuses a name that already exists, links included. The descriptor is opened for
        // reading too, since the upload reads the archive back through it.
        fd_ = ::open(file_.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600);
        if (fd_ < 0) {
            int e = errno;
            // Forgetting the name keeps the destructor from unlinking a file this object did not
            // create; folder_ stays set, so the folder is still removed.
            file_.clear();
            return cloud_upload_errno_text(e);
        }
        return std::nullopt;
    }
    int fd() const { return fd_; }

private:
    std::string folder_;
    std::string file_;
    int fd_ = -1;
};

// Both paths are resolved first, so a folder reached through a link equals its target. A path that
// cannot be resolved counts as different.
bool same_folder(const fs::path& a, const fs::path& b) {
    std::error_code ec1, ec2;
    fs::path ca = fs::weakly_canonical(a, ec1), cb = fs::weakly_canonical(b, ec2);
    if (ec1 || ec2) return false;
    return ca == cb;
}

}  // namespace

std::optional<std::string> upload_folder_refusal(const std::string& project_path, const fs::path& home_in) {
    fs::path folder = fs::path(project_path).parent_path();
    if (folder.empty()) return std::string("save the project first");
    fs::path home = home_in;
    // HOME is read only when the caller gave no home folder. If it is unset or empty too, just "/"
    // is compared below.
    if (home.empty())
        if (const char* h = std::getenv("HOME"); h && *h) home = h;
    if (same_folder(folder, "/") || (!home.empty() && same_folder(folder, home))) return std::string(kOwnFolderFirst);
    return std::nullopt;
}

std::variant<std::vector<std::pair<std::string, fs::path>>, std::string> upload_file_list(const fs::path& project) {
    const fs::path folder = project.parent_path();
    std::error_code ec;
    // The root is made canonical because inside() compares it with canonical file paths. A bare
    // file name has an empty parent, which stands for the current folder here.
    const fs::path root = fs::canonical(folder.empty() ? fs::path(".") : folder, ec);
    if (ec) return folder.string() + ": " + ec.message();
    platform::FileReadResult read = platform::read_file(project, kMaxProjectBytes);
    if (!read.ok()) return project.string() + ": " + *read.error;
    // A document the reader refuses refers to nothing it could follow: the
    // file alone is sent, as it is.
    const ParseResult doc = parse_project_doc(read.bytes);

    std::vector<std::pair<std::string, fs::path>> files;
    // A file's name inside the folder after every link is resolved, or
    // nothing when it lies elsewhere or is no regular file.
    auto inside = [&](const fs::path& p) -> std::optional<std::pair<std::string, fs::path>> {
        std::error_code cec;
        const fs::path real = fs::canonical(p, cec);
        if (cec || !fs::is_regular_file(real, cec)) return std::nullopt;
        // The comparison goes by path components, not characters: with the root /m/song,
        // /m/song2/a.wav differs at the last root component and is left out, while
        // /m/song/audio/a.wav yields "audio/a.wav". Reaching the end of the real path as well
        // would mean the folder itself.
        auto [r, f] = std::mismatch(root.begin(), root.end(), real.begin(), real.end());
        if (r != root.end() || f == real.end()) return std::nullopt;
        fs::path rel;
        for (; f != real.end(); ++f) {
            if (*f == "..") return std::nullopt;
            rel /= *f;
        }
        return std::pair{rel.generic_string(), real};
    };
    auto project_entry = inside(project);
    // The project file must pass the same test as its references, but here a failure ends the
    // listing: a project file that is a link out of the folder is an error, not an omission.
    if (!project_entry) return project.string() + ": " + kNotInsideFolder;
    files.push_back(std::move(*project_entry));
    if (!doc.ok) return files;
    for (const std::string& ref : project_file_refs(doc.doc)) {
        const fs::path stored(ref);
        // A relative reference is taken from the project folder, not from the process's current
        // folder.
        auto entry = inside(stored.is_absolute() ? stored : root / stored);
        if (!entry) continue;
        // Names are compared after links are resolved, so "a.wav", "./a.wav" and a link to a.wav
        // give one archive member.
        const bool listed = std::any_of(files.begin(), files.end(), [&](const auto& e) { return e.first == entry->first; });
        if (!listed) files.push_back(std::move(*entry));
    }
    return files;
}

CloudOutcome cloud_upload(const std::string& site, const std::string& token, const std::string& project_path,
                          const Fields& fields, std::atomic<std::uint32_t>& progress, const UploadSetup& setup) {
    auto fail = [](std::string text) { return CloudOutcome(std::in_place_index<1>, std::move(text)); };
    if (std::optional<std::string> refused = upload_folder_refusal(project_path, setup.home_folder))
        return fail(*refused);
    fs::path project(project_path);
    auto listed = upload_file_list(project);
    if (auto* err = std::get_if<std::string>(&listed)) return fail(*err);
    auto& files = std::get<0>(listed);

    // Lives until the function returns, because the body reader below still uses its descriptor
    // while the request runs.
    PrivateArchive archive;
    std::error_code tec;
    fs::path temp = setup.temp_folder.empty() ? fs::temp_directory_path(tec) : setup.temp_folder;
    if (tec) return fail(tec.message());
    if (auto err = archive.create(temp)) return fail(*err);
    {
        FdZipOutput out(archive.fd());
        ZipWriter zip(out);
        // The octal mode marks the members as regular files that everyone may read and the owner
        // may write.
        zip.set_unix_mode(0100644);
        for (std::size_t i = 0; i < files.size(); ++i) {
            const auto& [name, path] = files[i];
            // The path is the resolved one: a link put in its place since
            // is not followed.
            int in = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
            // A listed file that can no longer be opened ends the upload; only references that
            // fail while the list is made are skipped.
            if (in < 0) return fail(path.string() + ": " + cloud_upload_errno_text(errno));
            // A pipe or device put there would give no end (or no bytes).
            struct stat st {};
            // O_NONBLOCK keeps the open from waiting on a pipe without a writer, so this check is
            // reached.
            if (::fstat(in, &st) != 0 || !S_ISREG(st.st_mode)) {
                ::close(in);
                return fail(path.string() + ": " + platform::kNotRegularFile);
            }
            const std::uint64_t hint = static_cast<std::uint64_t>(st.st_size);
            bool ok = zip.add_from_fd(name, in, hint, ZipMethod::Deflated);
            ::close(in);
            // An error number from the output, such as a full disk, is reported ahead of the ZIP
            // writer's own text.
            if (!ok) return fail(out.error() ? cloud_upload_errno_text(out.error()) : zip.error());
            // Three files store 0, 10 and 20. The divisor is not zero, since the list starts with
            // the project file.
            progress.store(static_cast<std::uint32_t>(i * 30 / files.size()));
        }
        if (!zip.finish()) return fail(out.error() ? cloud_upload_errno_text(out.error()) : zip.error());
    }
    struct stat st {};
    // The size is taken after finish(), when the archive is complete, as the request declares its
    // exact length before any byte is sent.
    if (::fstat(archive.fd(), &st) != 0) return fail(cloud_upload_errno_text(errno));
    const std::uint64_t archive_size = static_cast<std::uint64_t>(st.st_size);

    // The argument of value_or is evaluated in either case, so the clock is read even when a time
    // was given. A clock before the epoch gives 0.
    std::uint64_t ns = setup.boundary_time.value_or([] {
        auto d = std::chrono::system_clock::now().time_since_epoch();
        auto n = std::chrono::duration_cast<std::chrono::nanoseconds>(d).count();
        return n > 0 ? static_cast<std::uint64_t>(n) : 0;
    }());
    std::string boundary = "TovuDeskXCloud" + std::to_string(ns);
    std::string head;
    Fields all{{"format", "zip"}};
    all.insert(all.end(), fields.begin(), fields.end());
    for (const auto& [k, v] : all)
        head += "--" + boundary + "\r\nContent-Disposition: form-data; name=\"" + k + "\"\r\n\r\n" + v + "\r\n";
    // Only the last extension is dropped: "song.v2.x" is sent as "song.v2.zip".
    std::string stem = project.filename().empty() ? "project" : project.stem().string();
    head += "--" + boundary + "\r\nContent-Disposition: form-data; name=\"artifact\"; filename=\"" + stem +
            ".zip\"\r\nContent-Type: application/zip\r\n\r\n";
    std::string tail = "\r\n--" + boundary + "--\r\n";
    // Writing moved the shared file offset, so it must go back to the start before the reader uses
    // it.
    if (::lseek(archive.fd(), 0, SEEK_SET) < 0) return fail(cloud_upload_errno_text(errno));

    const std::uint64_t total = head.size() + archive_size + tail.size();
    std::uint64_t sent = 0;
    std::uint64_t file_left = archive_size;
    int fd = archive.fd();
    BodyStream body;
    body.length = total;
    // Serves head, archive and tail in turn, with `sent` telling where it stands. One call never
    // crosses from one section to the next, so a 300-byte head gives a 300-byte piece even in a
    // larger buffer, and 0 comes only after the tail. It captures locals by reference, so it must
    // not be called after this function returns.
    body.read = [&](std::span<std::uint8_t> buf) -> std::optional<std::size_t> {
        std::size_t n = 0;
        if (sent < head.size()) {
            n = std::min<std::size_t>(buf.size(), head.size() - sent);
            std::memcpy(buf.data(), head.data() + sent, n);
        } else if (file_left > 0) {
            ssize_t got;
            // The cap at file_left keeps the piece within the declared length, and a read
            // interrupted by a signal is repeated.
            do got = ::read(fd, buf.data(), std::min<std::uint64_t>(buf.size(), file_left));
            while (got < 0 && errno == EINTR);
            if (got <= 0) return std::nullopt;  // the declared length can no longer be met
            n = static_cast<std::size_t>(got);
            file_left -= n;
        } else {
            // With a head of 300 and an archive of 1000 bytes, 1300 sent gives offset 0 in the
            // tail.
            std::uint64_t at = sent - head.size() - archive_size;
            if (at < tail.size()) {
                n = std::min<std::size_t>(buf.size(), tail.size() - at);
                std::memcpy(buf.data(), tail.data() + at, n);
            }
        }
        sent += n;
        // Half the body gives 30 + 34 = 64 and the whole of it 99.
        progress.store(static_cast<std::uint32_t>(30 + sent * 69 / (total == 0 ? 1 : total)));
        return n;
    };
    HttpRequest req;
    req.method = "POST";
    req.url = site_url(site, "/api/upload");
    // The long kind is bounded by how steadily the body moves, not by the time of the whole
    // exchange.
    req.kind = HttpKind::Long;
    req.bearer = token;
    req.headers.emplace_back("Content-Type", "multipart/form-data; boundary=" + boundary);
    req.stream = std::move(body);
    HttpOutcome reply = or_default(setup.perform)(req);
    CloudOutcome r = cloud_http_call(reply);
    // After a failure the progress stays at the last value stored.
    if (r.index() == 0) progress.store(100);
    return r;
}

CloudOutcome cloud_login(const std::string& site, const std::string& login, const std::string& password,
                         const Perform& perform) {
    HttpRequest req;
    req.method = "POST";
    req.url = site_url(site, "/api/login");
    req.headers.emplace_back("Content-Type", "application/x-www-form-urlencoded");
    // Encoding keeps a '&' or '=' in the password from being read as the start of another field.
    req.body = form_encode_pairs({{"login", login}, {"password", password}});
    return cloud_http_call(or_default(perform)(req));
}

// Method and kind keep their defaults, a GET whose whole exchange must fit the reply bound.
CloudOutcome cloud_me(const std::string& site, const std::string& token, const Perform& perform) {
    HttpRequest req;
    req.url = site_url(site, "/api/me");
    req.bearer = token;
    return cloud_http_call(or_default(perform)(req));
}

}  // namespace tovu::daw::cloud
