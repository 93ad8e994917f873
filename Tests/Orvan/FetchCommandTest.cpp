// `orvan fetch` as its users meet it.
#include "Tests/Orvan/Program.h"
#include "Tests/Support/ScriptedServer.h"
#include "Tests/Support/Terminal.h"
#include "Tests/Support/WebServer.h"

#include <sys/wait.h>

#include <optional>
#include <string>
#include <vector>

namespace orvan {
namespace {

const std::vector<ScriptedAnswer> kAnswers{
    {"/a@b", wholeAnswer(std::string_view("a\0b\n", 4))},
    {"/echo", "HTTP/1.1 200 OK\r\n\r\n$AUTHORIZATION"},
    {"/missing", "HTTP/1.1 404 Not Found\r\nContent-Length: 4\r\n\r\ngone"},
    {"/private", "HTTP/1.1 401 Unauthorized\r\nContent-Length: 0\r\n\r\n"},
    {"/cut", "HTTP/1.1 200 OK\r\nContent-Length: 9\r\n\r\nhello"},
};

TEST(FetchCommand, WritesWhatCameAndSaysWhatIsWrong) {
    const ScriptedServer server(kAnswers);
    const struct {
        Words arguments;
        std::optional<std::string> password;
        int exitCode;
        std::string output;
        const char* words; // of the message
    } cases[] = {
        {{server.url("/a@b")}, std::nullopt, 0, std::string("a\0b\n", 4), ""},
        {{server.url("/echo"), "--user", "user"}, "secret", 0, "Basic dXNlcjpzZWNyZXQ=", ""},
        {{server.url("/echo")}, "secret", 0, "none", ""}, // of which user is not said
        {{server.url("/missing")}, std::nullopt, 1, "gone", "the server answers with HTTP status 404\n"},
        {{server.url("/private")}, std::nullopt, 1, "", "HTTP status 401: it wants a user (--user)"},
        {{server.url("/cut")}, std::nullopt, 1, "hello", "before its answer was complete\n"},
        {{"http://user:secret@127.0.0.1/"}, std::nullopt, 2, "", "use --user and ORVAN_PASSWORD"},
        {{"user:secret@printer.example"}, std::nullopt, 2, "", "use --user and ORVAN_PASSWORD"},
        {{"printer.example"}, std::nullopt, 1, "", "not the URL of a web server"},
    };
    for (const auto& [arguments, password, exitCode, output, words] : cases) {
        SCOPED_TRACE(testing::PrintToString(arguments));
        const ProgramEnd end = orvan(joined({"fetch"}, arguments), {{"ORVAN_PASSWORD", password}});
        expectEnd(end, exitCode, output, words);
        EXPECT_EQ(end.errors.find("secret"), std::string::npos) << end.errors;
    }
}

TEST(FetchCommand, SaysWhoseCertificateIsNotChecked) {
    if (!WebServer::isInstalled()) GTEST_SKIP() << "nginx is not installed";
    const WebServer server("status");
    const ProgramEnd end = orvan({"fetch", server.old("/status.xml")});
    EXPECT_EQ(end.exitCode, 0);
    EXPECT_EQ(end.output, "status");
    const std::string said =
        "orvan: certificate not checked: nobody vouches for it; its SHA-256 fingerprint is ";
    EXPECT_TRUE(end.errors.starts_with(said)) << end.errors;
    EXPECT_EQ(end.errors.size(), said.size() + 95 + 1) << end.errors;
}

TEST(FetchCommand, AsksForThePasswordInSilence) {
    const ScriptedServer server(kAnswers);
    const Words command{ORVAN_PROGRAM, "fetch", server.url("/echo"), "--user", "user"};
    const Environment none{{"ORVAN_PASSWORD", std::nullopt}};
    Terminal terminal(command, none);
    terminal.shownUntil("Password of user: ");
    EXPECT_FALSE(terminal.echoes());
    terminal.type("secret\n");
    const std::string shown = terminal.shownUntil("=");
    EXPECT_EQ(shown.find("secret"), std::string::npos) << shown;
    EXPECT_NE(shown.find("Basic dXNlcjpzZWNyZXQ"), std::string::npos) << shown;
    EXPECT_EQ(terminal.waitForEnd(), 0);
    EXPECT_TRUE(terminal.echoes());

    Terminal interrupted(command, none);
    interrupted.shownUntil("Password of user: ");
    interrupted.type("\x03");
    const int end = interrupted.waitForEnd();
    EXPECT_TRUE(WIFSIGNALED(end) && WTERMSIG(end) == SIGINT) << end;
    EXPECT_TRUE(interrupted.echoes());
}

} // namespace
} // namespace orvan
