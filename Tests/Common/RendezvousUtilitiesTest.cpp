#include "Common/RendezvousUtilities.h"
#include "Common/Utilities/PrinterURL.h"
#include "Tests/Support/DNSParts.h"
#include "Tests/Support/OwnNetwork.h"
#include "Tests/Support/Responder.h"

#include <gtest/gtest.h>

#include <array>
#include <cerrno>
#include <tuple>
#include <utility>
#include <vector>

namespace orvan {
namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

std::string urlOrNone(const std::string& deviceURI) {
    return printerURLForDeviceURI(deviceURI).value_or("none");
}

std::string answerTo(const std::string& query, const std::string& host, std::uint16_t answers = 1) {
    return dns::header(1, answers) + query.substr(dns::header(0, 0).size()) +
           dns::record(dns::pointer(12), 33, dns::srv(dns::name(host)));
}
const std::string kOtherAnswer = dns::header(1, 1) + dns::question(dns::name("Other._ipp._tcp.local.")) +
                                 dns::record(dns::pointer(12), 33, dns::srv(dns::name("wrong.local.")));

TEST(PrinterURL, keepsHostsThatAreNoServices) {
    const std::pair<const char*, const char*> cases[] = {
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

TEST(PrinterURL, keepsTheHostAfterThreeQuestionsWithoutAnswer) {
    const std::string answer = inOwnNetwork({}, [] {
        const Responder silent([](const std::string&) { return std::vector<std::string>(); });
        const auto start = Clock::now();
        const std::string url = urlOrNone("dnssd://Office._ipp._tcp.local/");
        const std::chrono::duration<double> time = Clock::now() - start;
        return url + " " + std::to_string(silent.queries()) + (time > 3s ? " in time" : " early");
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
    const std::tuple<const char*, Responder::Answers, const char*> cases[] = {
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
            const std::string found = urlOrNone("dnssd://Office._ipp._tcp.local/");
            return responder.queries() < 3 ? found : found + ", but late"; // three are asked in vain
        });
        ORVAN_SKIP_WITHOUT_NETWORK(answer);
        // The readers' own lines come before it.
        EXPECT_EQ(answer.substr(answer.rfind('\n') + 1), url) << what;
    }
}

TEST(PrinterURL, endsInAFloodOfOthersAnswers) {
    const std::string answer = inOwnNetwork({}, [] {
        const Responder flood(
            [](const std::string&) { return std::vector{kOtherAnswer}; }, Responder::Manner::overAndOver);
        return urlOrNone("dnssd://Office._ipp._tcp.local/");
    });
    ORVAN_SKIP_WITHOUT_NETWORK(answer);
    EXPECT_EQ(answer, "http://Office._ipp._tcp.local");
}

// Anybody can send a datagram to the port that a question came from.
TEST(PrinterURL, hearsOnlyMulticastDNSOfTheLink) {
    const auto ask = [](const char* spoofed, Responder::Manner manner) {
        return inOwnNetwork({}, [=] {
            const Responder attacker(
                [=](const std::string& query) { return std::vector{answerTo(query, spoofed)}; }, manner);
            return reachableURLForDeviceURI("dnssd://Office._ipp._tcp.local/").value_or("none");
        });
    };
    using Manner = Responder::Manner;
    const std::tuple<const char*, Manner, const char*> cases[] = {
        {"a.local.", Manner::once, "http://a.local."},
        {"a.LOCAL.", Manner::once, "http://a.LOCAL."},
        {"a.local.", Manner::fromAnotherPort, "none"},
        {"a.local.attacker.example.", Manner::once, "none"},
        {"192.0.2.9.", Manner::once, "none"},
        {"local.", Manner::once, "none"},
        {"Other._ipp._tcp.local.", Manner::once, "none"},
    };
    for (const auto& [spoofed, manner, url] : cases) {
        const std::string answer = ask(spoofed, manner);
        ORVAN_SKIP_WITHOUT_NETWORK(answer);
        EXPECT_EQ(answer, url) << spoofed;
    }
    EXPECT_EQ(reachableURLForDeviceURI("dnssd://192.0.2.9/"), "http://192.0.2.9");
    EXPECT_EQ(reachableURLForDeviceURI("dnssd://printer.example/"), std::nullopt);
    EXPECT_EQ(reachableURLForDeviceURI("ipp://printer.example/"), "http://printer.example");
}

TEST(RendezvousUtilities, resolvesHosts) {
    EXPECT_EQ(ResolveToIP("127.0.0.1"), "127.0.0.1");
    EXPECT_EQ(ResolveToIP("localhost"), "127.0.0.1");
    EXPECT_EQ(ResolveToIP("\xC4\x80"), "\xC4\x80");
    EXPECT_EQ(ResolveToIP(""), "");
    EXPECT_EQ(ResolveToIP(std::nullopt), std::nullopt);
}

} // namespace
} // namespace orvan
