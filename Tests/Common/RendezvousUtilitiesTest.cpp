#include "Common/RendezvousUtilities.h"
#include "Common/Utilities/HostAddress.h"
#include "Common/Utilities/HostContact.h"
#include "Common/Utilities/PrinterURL.h"
#include "Common/Utilities/URIParts.h"
#include "Common/Utilities/URLFetch.h"
#include "Tests/Support/DNSParts.h"
#include "Tests/Support/OwnNetwork.h"
#include "Tests/Support/Responder.h"
#include "Tests/Support/ScriptedServer.h"
#include "Tests/Support/TempFolder.h"

#include <gtest/gtest.h>
#include <sys/mount.h>

#include <array>
#include <cerrno>
#include <future>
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
        {"http://h%25b", "http://h%25b"},
        {"socket://127.0.0.1:/", "http://127.0.0.1"},
        {"socket://[::1]:65536/", "http://[::1]"},
        {"ipp://a:b@printer.example:99999999999/x:1", "http://printer.example"},
        {"socket://:9100/", "none"},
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

TEST(URIParts, keepThePortThatOneCanBe) {
    const std::tuple<const char*, int, const char*> cases[] = {
        {"ipp://a:/x", 631, "/x"},
        {"ipp://a:70000/x?y:1", 0, "/x?y:1"},
        {"https://a:", 443, "/"},
        {"https://a:8443/", 8443, "/"},
    };
    for (const auto& [uri, port, resource] : cases) {
        const std::optional<URIParts> parts = separateURI(uri);
        ASSERT_TRUE(parts) << uri;
        EXPECT_EQ(std::pair(parts->port, parts->resource), std::pair(port, std::string(resource))) << uri;
    }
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

// Releases whose own resolver knows "local".
TEST(PrinterURL, leavesTheQuestionToAResolverThatKnowsLocal) {
    for (const auto& [version, isAsked] : {std::pair("0x1022", true), std::pair("0x1023", false)}) {
        const std::string answer = inOwnNetwork({}, [version = version] {
            changeEnvironment({{"ORVAN_PACKED_VERSION", version}});
            const Responder responder(
                [](const std::string& query) { return std::vector{answerTo(query, "a.")}; });
            std::array<std::uint8_t, 512> message{};
            const bool isAnswered = mDNS_res_query("x.local.", 1, 33, message) > 0;
            return std::to_string(isAnswered) + " " + std::to_string(responder.queries());
        });
        ORVAN_SKIP_WITHOUT_NETWORK(answer);
        EXPECT_EQ(answer, isAsked ? "1 1" : "0 0") << version;
    }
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

// Devices as they are found in queues, and the name under which the network knows the printer.
TEST(PrinterURL, findsThePrintersOfRealNetworks) {
    const std::pair<const char*, std::string> cases[] = {
        {"dnssd://Floor%202.5%20West._pdl-datastream._tcp.local/",
            dns::label("Floor 2.5 West") + dns::name("_pdl-datastream._tcp.local.")},
        {"dnssd://A%5CB._ipp._tcp.local./", dns::label("A\\B") + dns::name("_ipp._tcp.local.")},
        {"dnssd://B%C3%BCro._ipp._tcp.local/", dns::name("B\xC3\xBCro._ipp._tcp.local.")},
        {"dnssd://B%C3%BCro._ipp._tcp.local/", dns::name("B\xFCro._ipp._tcp.local.")},
        {"dnssd://%C4%80._ipp._tcp.local/", dns::name("\xC4\x80._ipp._tcp.local.")},
        {"ipp://Office._ipp._tcp.local/", dns::name("Office._ipp._tcp.local.")},
        {"ipps://Office%20Printer._ipps._tcp.local/ipp/print", dns::name("Office Printer._ipps._tcp.local.")},
    };
    for (const auto& [deviceURI, name] : cases) {
        const std::string answer = inOwnNetwork({}, [&deviceURI = deviceURI, &name = name] {
            const Responder responder([&name](const std::string& query) {
                const bool isKnown = query.substr(dns::header(0, 0).size()).starts_with(name);
                return isKnown ? std::vector{answerTo(query, "a.local.")} : std::vector<std::string>();
            });
            return reachableURLForDeviceURI(deviceURI).value_or("none");
        });
        ORVAN_SKIP_WITHOUT_NETWORK(answer);
        EXPECT_EQ(answer, "http://a.local.") << deviceURI;
    }
}

TEST(PrinterURL, asksOnWhateverOneInterfaceOrDatagramIs) {
    const std::pair<OwnNetwork, std::vector<std::string>> cases[] = {
        {{.hasDownInterface = true}, {}},
        {{}, {""}},
        {{}, {"too short"}},
    };
    for (const auto& [network, before] : cases) {
        const std::string answer = inOwnNetwork(network, [&before = before] {
            const Responder responder([&before](const std::string& query) {
                std::vector<std::string> answers = before;
                answers.push_back(answerTo(query, "a.local."));
                return answers;
            });
            return reachableURLForDeviceURI("dnssd://Office._ipp._tcp.local/").value_or("none");
        });
        ORVAN_SKIP_WITHOUT_NETWORK(answer);
        EXPECT_EQ(answer, "http://a.local.") << testing::PrintToString(before);
    }
}

// An address of the local network, for the connection and the fetch, where the system's resolver has none.
TEST(HostAddress, isThatOfTheLocalNetworkUnderLocal) {
    const std::string answer = inOwnNetwork({.pingGroups = "0\t2147483647"}, [] {
        const Responder responder([](const std::string& query) {
            const std::string body = query.substr(dns::header(0, 0).size());
            const std::string records = dns::record(dns::pointer(12), 16, "x") +
                                        dns::record(dns::pointer(12), 1, std::string("\x7F\0\0\1", 4));
            return body.starts_with(dns::name("printer.local."))
                       ? std::vector{dns::header(1, 2) + body + records}
                       : std::vector<std::string>();
        });
        const ScriptedServer server({{"/", wholeAnswer("ready")}});
        std::string found;
        for (const std::string host : {"printer.local", "printer.local."}) {
            const std::string url = "http://" + host + ":" + std::to_string(server.port());
            found.append(findHostAddress(host).address).append(contactHost(host, server.port()).problem);
            found.append(" ").append(fetchDocument({.url = url + "/"}).bytes).append("; ");
        }
        return found;
    });
    ORVAN_SKIP_WITHOUT_NETWORK(answer);
    EXPECT_EQ(answer, "127.0.0.1 ready; 127.0.0.1 ready; ");
}

// A name server that does not answer keeps the C library busy for ten seconds.
TEST(HostAddress, isNotWaitedForForEver) {
    const std::string answer = inOwnNetwork({}, [] {
        const TempFolder folder;
        const std::string file = folder.write("resolv.conf", "nameserver 127.0.0.1\n");
        if (::mount(file.c_str(), "/etc/resolv.conf", nullptr, MS_BIND, nullptr) != 0)
            return std::string("skip: no own resolv.conf");
        const platform::FileDescriptor silent(::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0));
        sockaddr_in address{AF_INET, htons(53), {htonl(INADDR_LOOPBACK)}, {}};
        if (::bind(silent.get(), reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0)
            return std::string("skip: no name server");
        const auto start = Clock::now();
        const auto contact = [](const char* host) { return contactHost(host, 80).problem; };
        std::future<std::string> local = std::async(std::launch::async, contact, "printer.local");
        std::string problems = contact("printer.example");
        problems.append("; ").append(local.get());
        return Clock::now() - start < 8s ? problems : "late";
    });
    ORVAN_SKIP_WITHOUT_NETWORK(answer);
    EXPECT_EQ(answer, "the address of printer.example could not be looked up within 5 seconds, because this "
                      "machine's name server does not answer; nobody on the local network told the address "
                      "of printer.local within 5 seconds");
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
