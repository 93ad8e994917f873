#include "Common/RendezvousUtilities.h"
#include "Common/Utilities/PrinterURL.h"
#include "Platform/FileDescriptor.h"
#include "Tests/Support/DNSParts.h"
#include "Tests/Support/OwnNetwork.h"
#include "Tests/Support/TempFolder.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/mount.h>
#include <sys/prctl.h>
#include <sys/wait.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cerrno>
#include <functional>
#include <thread>
#include <vector>

namespace orvan {
namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

constexpr const char* kDaemon = "/usr/sbin/avahi-daemon";
constexpr const char* kServices = "/etc/avahi/services";
constexpr const char* kQueue = "dnssd://Orvan%204500%20in%20the%20Office._ipp._tcp.local/?uuid=1";

std::string urlOrNone(const std::string& deviceURI) {
    return printerURLForDeviceURI(deviceURI).value_or("none");
}

// A daemon that publishes a printer; the process is alone with it.
class Daemon {
public:
    Daemon() {
        const std::string configuration =
            folder_.write("conf", "[server]\nhost-name=office-printer\nuse-ipv6=no\n"
                                  "enable-dbus=no\n[wide-area]\nenable-wide-area=no\n");
        folder_.write("services/printer.service",
            "<service-group><name>Orvan 4500 in the Office</name>"
            "<service><type>_ipp._tcp</type><port>631</port></service></service-group>");
        mount((folder_.path() / "services").c_str(), kServices, nullptr, MS_BIND, nullptr);
        mount("tmpfs", "/run", "tmpfs", 0, nullptr);
        std::filesystem::create_directory("/run/avahi-daemon");
        process_ = fork();
        if (process_ != 0) return;
        prctl(PR_SET_PDEATHSIG, SIGKILL);
        runInstead({kDaemon, "-f", configuration, "--no-drop-root", "--no-chroot", "--no-rlimits"});
    }
    ~Daemon() {
        kill(process_, SIGTERM);
        waitpid(process_, nullptr, 0);
        umount(kServices);
    }
    Daemon(const Daemon&) = delete;
    Daemon& operator=(const Daemon&) = delete;

private:
    TempFolder folder_;
    pid_t process_;
};

// Somebody in the group who answers each query with these datagrams, once or over and over.
class Responder {
public:
    using Answers = std::function<std::vector<std::string>(const std::string& query)>;

    explicit Responder(Answers answers, bool repeats = false)
        : answers_(std::move(answers)),
          repeats_(repeats),
          socket_(::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0)) {
        const ip_mreq group{mDNS_addr.sin_addr, {htonl(INADDR_LOOPBACK)}};
        sockaddr_in any = mDNS_addr;
        any.sin_addr.s_addr = INADDR_ANY;
        if (::bind(socket_.get(), reinterpret_cast<sockaddr*>(&any), sizeof any) != 0 ||
            ::setsockopt(socket_.get(), IPPROTO_IP, IP_ADD_MEMBERSHIP, &group, sizeof group) != 0)
            std::perror("responder");
        thread_ = std::thread([this] { run(); });
    }
    ~Responder() {
        stop_ = true;
        thread_.join();
    }
    Responder(const Responder&) = delete;
    Responder& operator=(const Responder&) = delete;

    int queries() const { return queries_; }

private:
    void run() {
        std::array<char, 2048> query{};
        std::vector<std::string> answers;
        sockaddr_in from{};
        socklen_t size = sizeof from;
        auto* const address = reinterpret_cast<sockaddr*>(&from);
        while (!stop_) {
            pollfd waiting{socket_.get(), POLLIN, 0};
            if (::poll(&waiting, 1, 20) > 0) {
                const ssize_t length =
                    ::recvfrom(socket_.get(), query.data(), query.size(), 0, address, &size);
                ++queries_;
                answers = answers_({query.data(), static_cast<std::size_t>(std::max<ssize_t>(length, 0))});
            }
            for (const std::string& answer : answers)
                ::sendto(socket_.get(), answer.data(), answer.size(), 0, address, size);
            if (!repeats_) answers.clear();
        }
    }

    Answers answers_;
    bool repeats_;
    platform::FileDescriptor socket_;
    std::atomic<bool> stop_ = false;
    std::atomic<int> queries_ = 0;
    std::thread thread_;
};

std::string answerTo(const std::string& query, const std::string& host, std::uint16_t answers = 1) {
    return dns::header(1, answers) + query.substr(dns::header(0, 0).size()) +
           dns::record(dns::pointer(12), 33, dns::srv(dns::name(host)));
}
const std::string kOtherAnswer = dns::header(1, 1) + dns::question(dns::name("Other._ipp._tcp.local.")) +
                                 dns::record(dns::pointer(12), 33, dns::srv(dns::name("wrong.local.")));

TEST(PrinterURL, keepsHostsThatAreNoServices) {
    const struct {
        const char* deviceURI;
        const char* url;
    } cases[] = {
        {"ipp://192.0.2.7:631/ipp/print", "http://192.0.2.7"},
        {"socket://user:secret@Printer.example.:9100", "http://Printer.example."},
        {"ipp://[2001:db8::7]/ipp", "http://[2001:db8::7]"},
        {"ipp://[v1.fe80::7+eth0]/ipp", "http://[fe80::7%25eth0]"},
        {"ipp://x._tcp.LOCAL./", "http://x._tcp.LOCAL."},
        {"dnssd://x._udp.local/", "http://x._udp.local"},
        {"ipp://a%20b/", "none"},
        {"ipp://B%C3%BCro/", "none"},
        {"ipp://a%2Fb/", "none"},
        {"file:///dev/null", "none"},
        {"not a URI", "none"},
        {"", "none"},
    };
    for (const auto& [deviceURI, url] : cases)
        EXPECT_EQ(urlOrNone(deviceURI), url) << deviceURI;
    const std::string longName = "ipp://" + std::string(250, 'x') + "._tcp.local./";
    EXPECT_EQ(urlOrNone(longName), "http://" + longName.substr(6, 262)); // more than a host's 255
    EXPECT_EQ(urlOrNone("dnssd://%C4%80._ipp._tcp.local/"), "none");
}

TEST(PrinterURL, isNoneWithoutAScheduler) {
    EXPECT_EQ(inChild({{"CUPS_SERVER", "/nowhere/cups.sock"}},
                  [] {
                      platform::PMPrinter printer("Office");
                      return GetPrinterURL(printer).value_or("none");
                  }),
        "none");
}

TEST(PrinterURL, findsTheHostOfAPublishedPrinter) {
    if (!std::filesystem::exists(kDaemon))
        GTEST_SKIP() << "no " << kDaemon << " (Debian package avahi-daemon)";
    const std::string answer = inOwnNetwork({}, [] {
        const Daemon daemon;
        std::string url;
        const auto deadline = Clock::now() + 20s;
        do // until the daemon is ready
            url = urlOrNone(kQueue);
        while (url == "none" && Clock::now() < deadline);
        return url + " " + urlOrNone("ipp://Orvan%204500%20in%20the%20Office._ipp._tcp.local.:631/");
    });
    ORVAN_SKIP_WITHOUT_NETWORK(answer);
    EXPECT_EQ(answer, "http://office-printer.local. http://office-printer.local.");
}

TEST(PrinterURL, keepsTheHostAfterThreeQuestionsWithoutAnswer) {
    const std::string answer = inOwnNetwork({}, [] {
        const Responder silent([](const std::string&) { return std::vector<std::string>(); });
        const auto start = Clock::now();
        const std::string url = urlOrNone("dnssd://Office._ipp._tcp.local/");
        const std::chrono::duration<double> time = Clock::now() - start;
        return url + " " + std::to_string(silent.queries()) + (time > 3s && time < 4s ? " in time" : " late");
    });
    ORVAN_SKIP_WITHOUT_NETWORK(answer);
    EXPECT_EQ(answer, "http://Office._ipp._tcp.local 3 in time");
}

TEST(PrinterURL, asksNoInterfaceWithoutMulticast) {
    const std::string answer = inOwnNetwork({.multicast = false}, [] {
        const Responder responder(
            [](const std::string& query) { return std::vector{answerTo(query, "a.")}; });
        std::array<std::uint8_t, 512> message{};
        const int result = mDNS_res_query("x.LOCAL.", 1, 33, message);
        return std::to_string(result) + " " + std::to_string(errno == ETIMEDOUT) + " " +
               std::to_string(responder.queries());
    });
    ORVAN_SKIP_WITHOUT_NETWORK(answer);
    EXPECT_EQ(answer, "-1 1 0");
}

TEST(PrinterURL, takesTheFirstAnswerToItsQuestion) {
    using Answers = std::vector<std::string>;
    const struct {
        const char* what;
        Responder::Answers answers;
        const char* url;
    } cases[] = {
        {"another question's answer before",
            [](const std::string& query) {
                return Answers{kOtherAnswer, answerTo(query, "a.local.")};
            },
            "http://a.local."},
        {"other characters' case", // names are compared without it
            [](std::string query) {
                query[13] = 'o';
                return Answers{answerTo(query, "a.local.")};
            },
            "http://a.local."},
        {"no answer in it", [](const std::string& query) { return Answers{answerTo(query, "a.", 0)}; },
            "http://Office._ipp._tcp.local"},
        {"a target that is no host",
            [](const std::string& query) { return Answers{answerTo(query, "a b.")}; }, "none"},
        {"no message", [](const std::string&) { return Answers{"too short"}; },
            "http://Office._ipp._tcp.local"},
        {"a broken question",
            [](const std::string&) { return Answers{dns::header(1, 1) + dns::pointer(12) + "1234"}; },
            "http://Office._ipp._tcp.local"},
        {"nothing at all", [](const std::string&) { return Answers{""}; }, "http://Office._ipp._tcp.local"},
        {"more than there is room for",
            [](const std::string& query) { return Answers{answerTo(query, "a.") + std::string(9000, '\1')}; },
            "http://a."},
    };
    for (const auto& [what, answers, url] : cases) {
        const std::string answer = inOwnNetwork({}, [&answers = answers] {
            const Responder responder(answers);
            const auto start = Clock::now();
            const std::string found = urlOrNone("dnssd://Office._ipp._tcp.local/");
            return Clock::now() - start < 1s ? found : found + ", but late";
        });
        ORVAN_SKIP_WITHOUT_NETWORK(answer);
        // The readers' own lines come before it.
        EXPECT_EQ(answer.substr(answer.rfind('\n') + 1), url) << what;
    }
}

TEST(PrinterURL, endsInAFloodOfOthersAnswers) {
    const std::string answer = inOwnNetwork({}, [] {
        const Responder flood([](const std::string&) { return std::vector{kOtherAnswer}; }, true);
        const auto start = Clock::now();
        const std::string url = urlOrNone("dnssd://Office._ipp._tcp.local/");
        return Clock::now() - start < kMaximumMulticastTime + 1s ? url : "late";
    });
    ORVAN_SKIP_WITHOUT_NETWORK(answer);
    EXPECT_EQ(answer, "http://Office._ipp._tcp.local");
}

TEST(RendezvousUtilities, resolvesHosts) {
    EXPECT_EQ(ResolveToIP("127.0.0.1"), "127.0.0.1");
    EXPECT_EQ(ResolveToIP("localhost"), "127.0.0.1");
    EXPECT_EQ(ResolveToIP("\xC4\x80"), "\xC4\x80");
    EXPECT_EQ(ResolveToIP(""), "");
    EXPECT_EQ(ResolveToIP(std::nullopt), std::nullopt);
    const std::string answer = inOwnNetwork({}, [] { return *ResolveToIP("printer.example"); });
    ORVAN_SKIP_WITHOUT_NETWORK(answer);
    EXPECT_EQ(answer, "printer.example");
}

} // namespace
} // namespace orvan
