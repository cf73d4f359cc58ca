/*
 * Checks the cloud client from its text helpers up to whole uploads run as background jobs. The
 * transfer tests queue replies on a LocalServer before calling the client, then compare both the
 * result and the requests the server recorded. Results have two alternatives: index 0 holds the
 * reply text, index 1 the error text, so the index is checked before or along with the text. The
 * upload tests share make_project, which builds a folder tree on disk that each of them removes at
 * its end. The job slot tests run a callable on another thread and read its state by polling.
 */
#include "daw/cloud/cloud_job.h"
#include "daw/cloud/cloud_upload.h"
#include "daw/cloud/http_client.h"
#include "daw/project/doc.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <thread>

#include "audio_check.h"
#include "local_http_server.h"

namespace tovu::daw::cloud {
namespace {

namespace fs = std::filesystem;
using testing::LocalServer;

TEST(Cloud, FormEncodingAndSiteAddresses) {
    // A space becomes a plus, reserved characters become percent codes, and the marks ~ . - _ stay
    // as they are. A two-byte UTF-8 letter is encoded byte by byte, with capital hex digits.
    EXPECT_EQ(form_encode_pairs({{"login", "a b"}, {"password", "p&q=r~.-_\xC3\xA9"}}),
              "login=a+b&password=p%26q%3Dr~.-_%C3%A9");
    struct Encoded {
        std::string text, form;
    };
    // A literal plus has to become %2B, since a bare plus stands for a space. The last case gives
    // its length so that the string keeps its leading NUL, which must come out as %00 and not end
    // the text.
    for (const Encoded& c : {Encoded{"a b", "a+b"}, Encoded{"a&b=c", "a%26b%3Dc"}, Encoded{"\xC3\xA9", "%C3%A9"},
                             Encoded{"", ""}, Encoded{"~user-1.x_y", "~user-1.x_y"},
                             Encoded{std::string("\0+/", 3), "%00%2B%2F"}})
        EXPECT_EQ(form_encode_value(c.text), c.form) << c.text;
    EXPECT_EQ(form_encode_pairs({{"user name", "a b"}, {"note", "x&y"}}), "user+name=a+b&note=x%26y");
    EXPECT_EQ(form_encode_pairs({{"n", ""}}), "n=");
    // Gives one name=value text for each pair without joining them. An empty name with an empty
    // value still yields "=".
    EXPECT_EQ(form_pair_texts({{"a", "b c/d"}, {"", ""}}), (std::vector<std::string>{"a=b+c%2Fd", "="}));
    EXPECT_EQ(form_encode_pairs({}), "");
    // All trailing slashes of the site are dropped before the path is added, so three slashes plus
    // "/api/me" leave a single one.
    EXPECT_EQ(site_url("https://x.example///", "/api/me"), "https://x.example/api/me");
    struct Case {
        std::string url;
        bool ok;
    };
    for (Case c : {Case{"https://cloud.example", true}, Case{"HTTPS://cloud.example/base", true},
                   Case{"http://127.0.0.1:8080", true}, Case{"http://localhost/x", true},
                   Case{"http://[::1]:9/", true}, Case{"http://cloud.example", false},
                   Case{"http://127.0.0.1.evil.example", false}, Case{"http://user@127.0.0.1@evil.example", false},
                   Case{"ftp://127.0.0.1", false}, Case{"file:///etc/passwd", false}, Case{"https://", false}})
        EXPECT_EQ(!check_site_address(c.url).has_value(), c.ok) << c.url;
    // http_perform applies the address rule itself, so a request built by hand, without the login
    // or upload functions, is refused too. The refusal arrives as a transport error, to which
    // cloud_http_call adds its prefix.
    HttpRequest plain;
    plain.url = "http://cloud.example/api/me";
    HttpOutcome o = http_perform(plain);
    ASSERT_TRUE(o.transport_error.has_value());
    EXPECT_EQ(std::get<1>(cloud_http_call(o)), "could not reach the site: the site address must use https");
}

TEST(Cloud, ReplyHandling) {
    struct Case {
        std::string name;
        HttpOutcome outcome;
        std::size_t index;
        std::string text;
    };
    // Longer than the 200 characters an error text quotes from a body, so the plain error case
    // shows the cut.
    std::string long_body(300, 'x');
    // The outcome fields are the transport error, the status, the body and a separate error such
    // as the size limit. A transport error gets the "could not reach the site" prefix, the size
    // error is passed on unchanged. An error status shows the JSON "error" field only if it is a
    // string: with {"error":3} the raw body is quoted instead. Status 200 still fails when the
    // body is not valid UTF-8.
    std::vector<Case> cases = {
        {"ok", {std::nullopt, 200, "{\"token\":\"t\"}", std::nullopt}, 0, "{\"token\":\"t\"}"},
        {"json error", {std::nullopt, 401, "{\"error\":\"bad token\"}", std::nullopt}, 1, "401: bad token"},
        {"plain error", {std::nullopt, 500, long_body, std::nullopt}, 1, "500: " + std::string(200, 'x')},
        {"non-text error field", {std::nullopt, 403, "{\"error\":3}", std::nullopt}, 1, "403: {\"error\":3}"},
        {"transport", {std::string("timed out"), 0, "", std::nullopt}, 1, "could not reach the site: timed out"},
        {"too large", {std::nullopt, 200, "", std::string("the reply is larger than 10 MiB")}, 1,
         "the reply is larger than 10 MiB"},
        {"not text", {std::nullopt, 200, "\xFF\xFE", std::nullopt}, 1, "the reply is not UTF-8 text"},
    };
    for (const Case& c : cases) {
        auto r = cloud_http_call(c.outcome);
        EXPECT_EQ(r.index(), c.index) << c.name;
        EXPECT_EQ(c.index == 0 ? std::get<0>(r) : std::get<1>(r), c.text) << c.name;
    }
}

TEST(Cloud, SignInAndAccountCheckAgainstLocalServer) {
    LocalServer server;
    // Replies are handed out in the order they were queued: the first answers the sign-in, the
    // second the account check.
    server.reply({200, "{\"token\":\"abc\"}", ""});
    server.reply({401, "{\"error\":\"bad token\"}", ""});
    auto login = cloud_login(server.site() + "///", "me@x", "a b&c=d");
    // The streamed std::get<1> is evaluated only when the assertion fails. On success the variant
    // holds index 0, and reading index 1 would throw.
    ASSERT_EQ(login.index(), 0u) << std::get<1>(login);
    EXPECT_EQ(std::get<0>(login), "{\"token\":\"abc\"}");
    auto me = cloud_me(server.site(), "tok");
    ASSERT_EQ(me.index(), 1u);
    EXPECT_EQ(std::get<1>(me), "401: bad token");
    auto reqs = server.requests();
    ASSERT_EQ(reqs.size(), 2u);
    // rfind with position 0 can match only at the start, so this tests that the request begins
    // with the given line.
    EXPECT_EQ(reqs[0].head.rfind("POST /api/login HTTP/1.1\r\n", 0), 0u) << reqs[0].head;
    EXPECT_NE(reqs[0].head.find("Content-Type: application/x-www-form-urlencoded"), std::string::npos);
    EXPECT_EQ(reqs[0].body, "login=me%40x&password=a+b%26c%3Dd");
    // The sign-in has no token yet, so it must not carry an Authorization header; the account
    // check below must.
    EXPECT_EQ(reqs[0].head.find("Authorization"), std::string::npos);
    EXPECT_EQ(reqs[1].head.rfind("GET /api/me HTTP/1.1\r\n", 0), 0u);
    EXPECT_NE(reqs[1].head.find("Authorization: Bearer tok"), std::string::npos) << reqs[1].head;
}

TEST(Cloud, TokenWithLineBreakSendsNothing) {
    LocalServer server;
    // One reply is enough: the three refused calls must leave it in the queue for the valid call
    // at the end.
    server.reply({200, "{}", ""});
    // A line break inside a token would end the header early and start another one. The third
    // token gives its length of 5 so that the NUL and the x after it are part of the string.
    for (std::string token : {std::string("tok\r\nX-Evil: 1"), std::string("tok\nX"), std::string("tok\0x", 5)}) {
        auto me = cloud_me(server.site(), token);
        ASSERT_EQ(me.index(), 1u);
        EXPECT_EQ(std::get<1>(me), "could not reach the site: a request header holds a line break or NUL");
    }
    EXPECT_TRUE(server.requests().empty());
    // Shows that the server was answering all along, so the empty request list above comes from
    // the refusals and not from a dead server.
    auto ok = cloud_me(server.site(), "tok");
    EXPECT_EQ(ok.index(), 0u);
}

TEST(Cloud, NoRedirectToAnotherScheme) {
    LocalServer server;
    // The third field holds extra header lines, each of which brings its own line ending.
    server.reply({302, "", "Location: file:///etc/passwd\r\n"});
    auto me = cloud_me(server.site(), "tok");
    ASSERT_EQ(me.index(), 1u);
    // Only the prefix is compared, since the rest of the reason is not fixed here; it is printed
    // if the check fails.
    EXPECT_EQ(std::get<1>(me).rfind("could not reach the site: ", 0), 0u) << std::get<1>(me);
}

TEST(Cloud, PlainHttpRedirectMustStayOnTheLoopbackHost) {
    struct Case {
        std::string name;
        std::string host;  // where the loopback server sends the sign-in
        bool followed;
    };
    for (const Case& c : {Case{"loopback name", "localhost", true}, Case{"loopback address", "127.0.0.1", true},
                          Case{"any address", "0.0.0.0", false}}) {
        LocalServer server;
        // The port is what follows the last colon of the site address. The redirect reuses it, so
        // that a followed redirect comes back to this same server and is recorded.
        const std::string port = server.site().substr(server.site().rfind(':') + 1);
        // Status 307 keeps the method and the body, unlike 302, so following it means posting the
        // password a second time.
        server.reply({307, "", "Location: http://" + c.host + ":" + port + "/api/login\r\n"});
        // Consumed only when the redirect is followed; in the refused case it stays queued.
        server.reply({200, "{\"token\":\"abc\"}", ""});
        auto login = cloud_login(server.site(), "me", "secret");
        const auto reqs = server.requests();
        if (c.followed) {
            ASSERT_EQ(login.index(), 0u) << c.name << ": " << std::get<1>(login);
            ASSERT_EQ(reqs.size(), 2u) << c.name;
            // The second request must repeat the form body in full, or the sign-in would arrive
            // without its fields.
            EXPECT_EQ(reqs[1].body, "login=me&password=secret") << c.name;
        } else {
            // The password must not be sent again in the clear to a host
            // the first address would not have been allowed to name.
            ASSERT_EQ(login.index(), 1u) << c.name;
            EXPECT_EQ(std::get<1>(login), "could not reach the site: redirected to http://0.0.0.0:" + port +
                                              "/api/login: the site address must use https");
            EXPECT_EQ(reqs.size(), 1u) << c.name;
        }
    }
}

TEST(Cloud, StoppedTransferEndsWithoutWaitingForTheReply) {
    LocalServer server;
    // The last field makes the server hold this reply back until release is called, so the
    // transfer can end early only through the stop flag.
    server.reply({200, "{}", "", true});
    std::atomic<bool> stop{false};
    HttpRequest req;
    req.url = server.site() + "/api/me";
    // The request keeps a pointer to the flag, not a copy, which is how the helper can change it
    // during the transfer. The flag must outlive http_perform.
    req.stop = &stop;
    std::mutex mu;
    std::condition_variable cv;
    bool returned = false;
    std::thread helper([&] {
        // Gives the transfer on the main thread time to get under way, so that the stop interrupts
        // a request that is waiting for its reply.
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        stop.store(true);
        // Lets the reply go after a while in case the stop went unnoticed,
        // so that the test fails instead of hanging.
        std::unique_lock l(mu);
        cv.wait_for(l, std::chrono::seconds(5), [&] { return returned; });
        server.release();
    });
    HttpOutcome o = http_perform(req);
    {
        // The flag is set under the mutex so that the helper cannot check it, find it false and
        // then miss the notification before it begins to wait.
        std::lock_guard l(mu);
        returned = true;
    }
    cv.notify_all();
    // The join comes before the assertion: a failed ASSERT returns from the test, and destroying a
    // thread that is still joinable would terminate the process. It also keeps the helper from
    // using the locals after they are gone.
    helper.join();
    ASSERT_TRUE(o.transport_error.has_value()) << o.status;
    EXPECT_EQ(*o.transport_error, "the request was stopped");
}

// A project kept beside others in one folder, as the screen keeps them:
// the document refers to a take inside the folder (twice, by a relative
// and an absolute path), to a SoundFont, and to files outside it (by "..",
// by an absolute path, through a link to a folder and through a link to a
// file); beside it lie files it does not use.
fs::path make_project(const std::string& tag) {
    // The tag and the process id keep tests and parallel runs apart. Leftovers of an earlier run
    // with the same id are removed first, since the symlink calls below fail if the links exist.
    fs::path root = fs::temp_directory_path() / ("tovu-cloud-" + tag + "-" + std::to_string(::getpid()));
    fs::remove_all(root);
    const fs::path proj = root / "proj";
    fs::create_directories(proj / "mix");
    fs::create_directories(proj / "sounds");
    fs::create_directories(proj / "cache");
    fs::create_directories(proj / "sub");
    fs::create_directories(root / "outside");
    // Each temporary stream closes at the end of its statement, so the contents are on disk before
    // the function returns.
    std::ofstream(proj / "mix" / "take1.wav") << "RIFF-data";
    std::ofstream(proj / "sounds" / "piano.sf2") << "sfbk";
    std::ofstream(proj / "cache" / "c.bin") << "cached";
    std::ofstream(proj / "diary.txt") << "dear diary";
    std::ofstream(proj / "other_song.tovudaw") << "{}";
    std::ofstream(proj / "sub" / "id_rsa") << "key";
    std::ofstream(proj / ".secret") << "dot file";
    std::ofstream(root / "outside" / "private.txt") << "not for upload";
    fs::create_directory_symlink(root / "outside", proj / "linked");
    // By name this lies inside the project folder; only resolving the link shows that the file is
    // outside.
    fs::create_symlink(root / "outside" / "private.txt", proj / "mix" / "leak.wav");

    ProjectDoc doc = project_named("song", 120);
    TrackDoc audio;
    audio.kind = "audio";
    // Seven clips name files, but only the first two lead to a file that exists inside the folder,
    // and both lead to the same one. The last names a file that is nowhere on disk.
    for (const std::string& path :
         {std::string("mix/take1.wav"), (proj / "mix" / "take1.wav").string(), std::string("../outside/private.txt"),
          (root / "outside" / "private.txt").string(), std::string("linked/private.txt"), std::string("mix/leak.wav"),
          std::string("mix/missing.wav")}) {
        ClipDoc clip;
        clip.audio_path = path;
        clip.len = 4;
        audio.clips.push_back(clip);
    }
    doc.tracks.push_back(audio);
    // The SoundFont is referred to by the track's patch and not by a clip, so the upload list has
    // to look in both places.
    TrackDoc piano;
    piano.kind = "instrument";
    piano.instrument = "sf2";
    piano.patch = "sounds/piano.sf2";
    doc.tracks.push_back(piano);
    std::ofstream(proj / "song.tovudaw") << serialize_project_doc(doc, json::Layout::Pretty);
    return root;
}

TEST(Cloud, UploadHoldsTheProjectAndTheFilesItUsesInsideItsFolder) {
    fs::path root = make_project("list");
    auto listed = upload_file_list(root / "proj" / "song.tovudaw");
    ASSERT_EQ(listed.index(), 0u) << std::get<1>(listed);
    std::vector<std::string> names;
    for (const auto& [name, path] : std::get<0>(listed)) {
        names.push_back(name);
        EXPECT_EQ(name.find(".."), std::string::npos) << name;
    }
    // The document comes first, then the files in track order. The absolute path to the take is
    // turned into the relative name and merged with the first clip, so seven clip paths yield one
    // entry.
    EXPECT_EQ(names, (std::vector<std::string>{"song.tovudaw", "mix/take1.wav", "sounds/piano.sf2"}));

    std::atomic<std::uint32_t> progress{0};
    UploadSetup setup;
    setup.temp_folder = root;
    fs::create_directories(root / "empty");
    const fs::path missing = root / "empty" / "p.tovudaw";
    // The error names the file and not the site, so a document that cannot be read ends the upload
    // before a failed connection could be reported.
    auto r = cloud_upload("http://127.0.0.1:9", "t", missing.string(), {}, progress, setup);
    EXPECT_EQ(std::get<1>(r), missing.string() + ": No such file or directory");
    // A file the project reader refuses goes alone.
    std::ofstream(root / "empty" / "bad.tovudaw") << "{\"tracks\": [{\"clips\": [{\"audio_path\": \"a.wav\"}]}]}";
    // The file exists, so its absence from the list is due to the refused document and not to a
    // missing file.
    std::ofstream(root / "empty" / "a.wav") << "RIFF";
    auto alone = upload_file_list(root / "empty" / "bad.tovudaw");
    ASSERT_EQ(alone.index(), 0u) << std::get<1>(alone);
    ASSERT_EQ(std::get<0>(alone).size(), 1u);
    EXPECT_EQ(std::get<0>(alone)[0].first, "bad.tovudaw");
    // A bare file name without a folder counts as a project that was not saved yet.
    EXPECT_EQ(std::get<1>(cloud_upload("https://x.example", "t", "p.tovudaw", {}, progress, setup)),
              "save the project first");
    // A project lying directly in the home folder is refused, because the upload works on the
    // folder around the document. The file system root is refused in the same way below.
    setup.home_folder = root / "proj";
    EXPECT_EQ(std::get<1>(cloud_upload("https://x.example", "t", (root / "proj" / "song.tovudaw").string(), {},
                                       progress, setup)),
              kOwnFolderFirst);
    EXPECT_EQ(std::get<1>(cloud_upload("https://x.example", "t", "/song.tovudaw", {}, progress, setup)),
              kOwnFolderFirst);
    fs::remove_all(root);
}

TEST(Cloud, UploadSendsMultipartArchiveAndRemovesIt) {
    auto unzip = testing::find_program("unzip");
    fs::path root = make_project("upload");
    // A folder of its own, empty at the start, so that finding it empty afterwards proves the
    // archive was removed.
    fs::create_directories(root / "tmp");
    LocalServer server;
    server.reply({200, "{\"id\":7}", ""});
    std::atomic<std::uint32_t> progress{0};
    UploadSetup setup;
    setup.temp_folder = root / "tmp";
    // A fixed value makes the multipart boundary predictable: 42 ends up as the last digits of
    // TovuDeskXCloud42, which the expected bytes below rely on.
    setup.boundary_time = 42;
    auto r = cloud_upload(server.site() + "/", "tok", (root / "proj" / "song.tovudaw").string(),
                          {{"title", "Song"}}, progress, setup);
    ASSERT_EQ(r.index(), 0u) << std::get<1>(r);
    EXPECT_EQ(std::get<0>(r), "{\"id\":7}");
    EXPECT_EQ(progress.load(), 100u);
    EXPECT_TRUE(fs::is_empty(root / "tmp"));  // archive and its private folder are gone

    auto reqs = server.requests();
    ASSERT_EQ(reqs.size(), 1u);
    const auto& q = reqs[0];
    EXPECT_EQ(q.head.rfind("POST /api/upload HTTP/1.1\r\n", 0), 0u);
    EXPECT_NE(q.head.find("Authorization: Bearer tok"), std::string::npos);
    EXPECT_NE(q.head.find("Content-Type: multipart/form-data; boundary=TovuDeskXCloud42"), std::string::npos);
    // The parts come in a fixed order: the format, the caller's own pairs, then the archive. The
    // archive is named after the document, so song.tovudaw gives song.zip.
    std::string head =
        "--TovuDeskXCloud42\r\nContent-Disposition: form-data; name=\"format\"\r\n\r\nzip\r\n"
        "--TovuDeskXCloud42\r\nContent-Disposition: form-data; name=\"title\"\r\n\r\nSong\r\n"
        "--TovuDeskXCloud42\r\nContent-Disposition: form-data; name=\"artifact\"; filename=\"song.zip\"\r\n"
        "Content-Type: application/zip\r\n\r\n";
    std::string tail = "\r\n--TovuDeskXCloud42--\r\n";
    ASSERT_EQ(q.body.rfind(head, 0), 0u) << q.body.substr(0, 300);
    // Guards the subtractions below: with a shorter body the unsigned sizes would wrap around to
    // huge values.
    ASSERT_GE(q.body.size(), head.size() + tail.size());
    EXPECT_EQ(q.body.substr(q.body.size() - tail.size()), tail);
    // What lies between the known head and tail is the archive itself, byte for byte.
    std::string zip = q.body.substr(head.size(), q.body.size() - head.size() - tail.size());
    // The contents are checked only where an unzip program is found; the request format above is
    // tested either way.
    if (unzip) {
        std::ofstream(root / "got.zip", std::ios::binary) << zip;
        // The -Z option prints a detailed listing with the permissions of each entry, which the
        // next check reads.
        auto list = testing::run_capture({unzip->string(), "-Z", (root / "got.zip").string()});
        ASSERT_TRUE(list.has_value());
        EXPECT_NE(list->find("-rw-r--r--"), std::string::npos) << *list;
        EXPECT_NE(list->find("mix/take1.wav"), std::string::npos);
        EXPECT_NE(list->find("song.tovudaw"), std::string::npos);
        // Searches the whole listing, so neither unused neighbours nor files reached through links
        // or ".." may appear under any name.
        for (const char* absent : {"cache", "private.txt", ".secret", "diary.txt", "other_song", "id_rsa", "leak", ".."})
            EXPECT_EQ(list->find(absent), std::string::npos) << absent << " in\n" << *list;
        // The -p option writes the entry's contents to standard output, so the bytes can be
        // compared without extracting a file.
        auto data = testing::run_capture({unzip->string(), "-p", (root / "got.zip").string(), "mix/take1.wav"});
        ASSERT_TRUE(data.has_value());
        EXPECT_EQ(*data, "RIFF-data");
    }

    // A failed exchange leaves no archive behind either.
    server.reply({401, "{\"error\":\"bad token\"}", ""});
    auto bad = cloud_upload(server.site(), "tok", (root / "proj" / "song.tovudaw").string(), {}, progress, setup);
    EXPECT_EQ(std::get<1>(bad), "401: bad token");
    EXPECT_TRUE(fs::is_empty(root / "tmp"));
    fs::remove_all(root);
}

// The process's transfer bounds, shortened while it lives.
class ShortHttpBounds {
public:
    // saved_ is initialised before this body runs, so it holds the bounds from before the change.
    // Fields not set here keep their previous values.
    ShortHttpBounds() {
        HttpBounds b = saved_;
        b.reply = std::chrono::milliseconds(1000);
        b.progress_window = std::chrono::milliseconds(1000);
        // 64 shifted left by 10 is 65536 bytes, the 64 KiB that the stall message quotes.
        b.progress_bytes = 64u << 10;
        http_set_bounds(b);
    }
    // Runs on every way out of the scope, including a failed ASSERT, so later tests get the old
    // bounds back.
    ~ShortHttpBounds() { http_set_bounds(saved_); }
    // Copying is ruled out because each copy would restore the bounds again when it ends.
    ShortHttpBounds(const ShortHttpBounds&) = delete;
    ShortHttpBounds& operator=(const ShortHttpBounds&) = delete;

private:
    HttpBounds saved_ = http_bounds();
};

// A site that stalls ends its cloud job with the reason, in about the time
// of the bound (a second here), and the next job can start. Each site
// would, left alone, finish in its own time (the byte-at-a-time replies
// after four seconds, the unread upload by closing after five), so
// without bounds the job ends otherwise.
TEST(Cloud, AStallingSiteEndsTheJobWithinItsBound) {
    fs::path root = make_project("stall");
    const std::string project = (root / "proj" / "song.tovudaw").string();
    {
        // Incompressible, and far more than the socket buffers between the
        // client and a site that reads nothing take.
        std::ofstream big(root / "proj" / "mix" / "take1.wav", std::ios::binary);
        // A xorshift generator needs a start value other than zero, as zero would stay zero. The
        // constant start gives the same file on every run.
        std::uint64_t x = 0x9E3779B97F4A7C15ull;
        // 2 << 20 bytes in words of 8 makes 262144 rounds and a 2 MiB take. The enclosing block
        // closes the stream before a job reads the file.
        for (int i = 0; i < (2 << 20) / 8; ++i) {
            x ^= x << 13, x ^= x >> 7, x ^= x << 17;
            big.write(reinterpret_cast<const char*>(&x), 8);
        }
    }
    struct Case {
        const char* what;
        bool upload;
        bool unread;  // the site reads none of the body
        std::string error;
    };
    const Case cases[] = {
        {"account check, reply a byte at a time", false, false, "no complete reply within 1 s"},
        {"upload, reply a byte at a time", true, false, "the upload was sent, but no complete reply came within 1 s"},
        {"upload the site does not read", true, true, "the upload stalled: less than 64 KiB sent in 1 s"},
    };
    // Must exist before the first job starts and outlive the last, since the bounds are shared by
    // the whole process.
    ShortHttpBounds bounds;
    for (const Case& c : cases) {
        LocalServer server(c.unread ? 4096 : 0);
        // Forty bytes with a gap of 100 ms take about four seconds. Data keeps arriving all the
        // time, so only a bound on the complete reply can end this within a second.
        LocalServer::Reply reply(200, std::string(40, '.'));
        if (c.unread)
            reply.leave_body_unread = std::chrono::milliseconds(5000);
        else
            reply.byte_gap = std::chrono::milliseconds(100);
        server.reply(reply);
        CloudJobSlot slot;
        const std::string site = server.site();
        // The job captures locals of this loop round by reference, so the round must not end
        // before wait_for_job has returned.
        ASSERT_TRUE(slot.start("Checking", [&](std::atomic<std::uint32_t>& progress) {
            UploadSetup setup;
            setup.temp_folder = root;
            return c.upload ? cloud_upload(site, "tok", project, {}, progress, setup) : cloud_me(site, "tok");
        }));
        slot.wait_for_job();
        CloudPoll ended = slot.poll();
        // State -1 marks a failed job, and the text then holds the error returned by the callable.
        EXPECT_EQ(ended.state, -1) << c.what;
        EXPECT_EQ(ended.text, "could not reach the site: " + c.error) << c.what;
        EXPECT_TRUE(slot.start("Next", [](auto&) { return CloudOutcome(std::in_place_index<0>, ""); })) << c.what;
        slot.wait_for_job();
    }
    fs::remove_all(root);
}

TEST(Cloud, JobSlotRunsOneJobAtATime) {
    CloudJobSlot slot;
    CloudPoll idle = slot.poll();
    EXPECT_EQ(idle.state, 0);
    EXPECT_EQ(idle.text, "");

    std::mutex mu;
    std::condition_variable cv;
    bool release = false;
    // The job blocks until release is set, which keeps it running for certain while the checks
    // below look at the slot.
    ASSERT_TRUE(slot.start("Signing in", [&](std::atomic<std::uint32_t>& progress) {
        progress.store(40);
        std::unique_lock l(mu);
        cv.wait(l, [&] { return release; });
        return CloudOutcome(std::in_place_index<0>, "reply");
    }));
    // A second start is refused with false while a job runs; it is neither queued nor allowed to
    // replace the first.
    EXPECT_FALSE(slot.start("Checking the account", [](auto&) { return CloudOutcome(std::in_place_index<0>, ""); }));
    CloudPoll running = slot.poll();
    EXPECT_EQ(running.state, 1);
    EXPECT_EQ(running.text, "Signing in ...");
    {
        std::lock_guard l(mu);
        release = true;
    }
    cv.notify_all();
    CloudPoll done;
    // Polls until the state leaves 1. The comma expression yields the processor between polls and
    // then counts as true.
    do done = slot.poll();
    while (done.state == 1 && (std::this_thread::yield(), true));
    EXPECT_EQ(done.state, 2);
    EXPECT_EQ(done.text, "done");
    // Success sets the progress to 100 although the job itself last stored 40.
    EXPECT_EQ(done.progress, 100u);
    EXPECT_EQ(done.reply, "reply");
    EXPECT_EQ(slot.poll().state, 2);  // a finished state stays

    // The return type is written out because the body only throws, and a lambda without a return
    // statement would be taken to return void. The exception must stay inside the job thread and
    // become a failed state.
    ASSERT_TRUE(slot.start("Uploading", [](std::atomic<std::uint32_t>& p) -> CloudOutcome {
        p.store(12);
        throw std::runtime_error("boom");
    }));
    CloudPoll failed;
    do failed = slot.poll();
    while (failed.state == 1 && (std::this_thread::yield(), true));
    EXPECT_EQ(failed.state, -1);
    EXPECT_EQ(failed.text, "the request crashed");
    // Unlike success, a failure leaves the progress where the job last put it.
    EXPECT_EQ(failed.progress, 12u);
}

TEST(Cloud, WaitForJobReturnsOnceTheJobHasEnded) {
    CloudJobSlot slot;
    slot.wait_for_job();  // nothing running: returns at once
    // Set as the job's last step before it returns. If wait_for_job came back too early, the check
    // after it would most likely still read false.
    std::atomic<bool> ended{false};
    ASSERT_TRUE(slot.start("Uploading", [&](std::atomic<std::uint32_t>&) {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        ended.store(true);
        return CloudOutcome(std::in_place_index<1>, "the request was stopped");
    }));
    slot.wait_for_job();
    EXPECT_TRUE(ended.load());
    CloudPoll p = slot.poll();
    EXPECT_EQ(p.state, -1);
    EXPECT_EQ(p.text, "the request was stopped");
    slot.wait_for_job();  // the collected job is not waited for again
}

TEST(Cloud, LyricsTextSortedWithoutRepeats) {
    Project p = project_new();
    Track t = track_new("T", false, 0, nullptr);
    auto clip = [](double start, std::string lyric) {
        Clip c = clip_new("c", start, 4);
        c.lyric_text = std::move(lyric);
        return c;
    };
    // The clips are out of order on purpose. By start time they read "la la" at 0, blanks at 2,
    // "oh" at 4 and a padded "la la" at 8. Trimming empties the second and makes the last a repeat
    // of the first, so two texts remain, joined by a blank line.
    t.clips = {clip(8, "  la la  "), clip(0, "la la"), clip(4, "oh"), clip(2, "   ")};
    p.tracks.push_back(std::move(t));
    EXPECT_EQ(project_lyrics_text(p), "la la\n\noh");
    EXPECT_EQ(project_lyrics_text(project_new()), "");
}

}  // namespace
}  // namespace tovu::daw::cloud
