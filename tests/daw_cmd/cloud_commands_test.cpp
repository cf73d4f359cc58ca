/*
 * Drives the cloud commands against a local HTTP server, from an idle poll through a login to an
 * upload that the server turns down. Commands start a job and return at once; the outcome is read
 * by polling, and the server's record of requests shows what was sent. The steps share one job
 * slot and one request list, so their order matters: each job must finish before the next can
 * start.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <thread>

#include "builtins/daw/daw_cloud_family.h"
#include "daw/local_http_server.h"
#include "daw_fixture.h"

namespace daw_cmd_test {
namespace {

using tovu::daw::testing::LocalServer;

// The cloud job slot is one per process, so the whole life of a job is
// one test.
TEST_F(DawCommands, CloudJobsLoginPollAndUpload) {
    DawReply idle = daw_cloud_family(state(), "daw_cloud_poll", {});
    ASSERT_EQ(idle.value.kind, DawValue::List);
    EXPECT_EQ(idle.value, DawValue::items({DawValue::num(0), DawValue::str(""), DawValue::num(0), DawValue::str("")}));
    LocalServer server;
    // The last argument holds this reply back until release(), so the job is sure to be still
    // running for the second command and the first poll.
    server.reply({200, "{\"token\":\"abc\"}", "", true});
    EXPECT_EQ(num("daw_cloud_login", {S(server.site()), S("me"), N(3)}), 1);
    EXPECT_EQ(num("daw_cloud_me", {S(server.site()), S("t")}), 0);  // one job at a time
    std::string running = c("daw_cloud_poll");
    EXPECT_NE(running.find("Signing in ..."), std::string::npos) << running;
    server.release();
    std::string done;
    // Polls for about 10 seconds at most, so a job that hangs fails the checks below instead of
    // blocking the run.
    for (int i = 0; i < 2000; ++i) {
        done = c("daw_cloud_poll");
        if (done.find("Signing in") == std::string::npos) break;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    EXPECT_NE(done.find("done"), std::string::npos) << done;
    EXPECT_NE(done.find("{\"token\":\"abc\"}"), std::string::npos) << done;
    // One request also shows that the refused second command sent nothing. ASSERT guards the
    // indexing that follows.
    ASSERT_EQ(server.requests().size(), 1u);
    EXPECT_EQ(server.requests()[0].body, "login=me&password=3");  // a number argument as its text

    // Upload refusals set the status and start nothing.
    EXPECT_EQ(num("daw_cloud_upload", {S(server.site()), S("t"), S((dir() / "unsaved.tovudaw").string())}), 0);
    EXPECT_EQ(state().status, "Save to Cloud: save the project first");
    std::ofstream(dir() / "home.tovudaw") << "{}";
    const char* old_home = std::getenv("HOME");
    // The text is copied because setenv may invalidate the pointer that getenv returned.
    std::string saved_home = old_home ? old_home : "";
    ::setenv("HOME", dir().c_str(), 1);
    EXPECT_EQ(num("daw_cloud_upload", {S(server.site()), S("t"), S((dir() / "home.tovudaw").string())}), 0);
    EXPECT_EQ(state().status, "Save to Cloud: save the project in its own folder first");
    if (old_home) ::setenv("HOME", saved_home.c_str(), 1);
    else ::unsetenv("HOME");

    // An upload with its fields: pairs led by a text, the lone last item dropped.
    std::filesystem::create_directories(dir() / "song");
    std::ofstream(dir() / "song" / "song.tovudaw") << "{}";
    server.reply({401, "{\"error\":\"bad token\"}"});
    // Only title and Song form a pair. The number 3 cannot name a field, so it is skipped together
    // with x, and genre has no value.
    EXPECT_EQ(num("daw_cloud_upload", {S(server.site()), S("t"), S((dir() / "song" / "song.tovudaw").string()),
                                      L({S("title"), S("Song"), N(3), S("x"), S("genre")})}),
              1);
    std::string failed;
    for (int i = 0; i < 2000; ++i) {
        failed = c("daw_cloud_poll");
        if (failed.find("Uploading") == std::string::npos) break;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    EXPECT_NE(failed.find("401: bad token"), std::string::npos) << failed;
    ASSERT_EQ(server.requests().size(), 2u);
    const std::string body = server.requests()[1].body;
    EXPECT_NE(body.find("name=\"format\"\r\n\r\nzip\r\n"), std::string::npos);
    EXPECT_NE(body.find("name=\"title\"\r\n\r\nSong\r\n"), std::string::npos);
    EXPECT_EQ(body.find("name=\"x\""), std::string::npos);
    EXPECT_EQ(body.find("genre"), std::string::npos);

    EXPECT_EQ(c("daw_cloud_lyrics"), "");
    EXPECT_NE(c("daw_cloud_other").find("unknown builtin daw_cloud_other"), std::string::npos);
}

}  // namespace
}  // namespace daw_cmd_test
