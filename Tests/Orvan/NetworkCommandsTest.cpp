// `orvan url` and `orvan ping`.
#include "Tests/Orvan/Program.h"
#include "Tests/Support/CommandQueue.h"
#include "Tests/Support/DNSParts.h"
#include "Tests/Support/DerivedPPD.h"
#include "Tests/Support/OwnNetwork.h"
#include "Tests/Support/PublishedPrinter.h"
#include "Tests/Support/Responder.h"

#include <filesystem>
#include <optional>
#include <tuple>

namespace orvan {
namespace {

TEST(NetworkCommands, ShowThePrintersAddress) {
    expectEnd(orvan({"url", "--device-uri", "socket://ann:secret@printer.example:9100/x"}), 0,
        "http://printer.example\n");
    expectEnd(orvan({"url", "--json", "--device-uri", "lpd://[::1]/q"}), 0,
        "{\"schemaVersion\":1,\"url\":\"http://[::1]\"}\n");
    expectRefusal(
        orvan({"url", "--device-uri", "file:///dev/null"}), "the device file:///dev/null has no host");
    expectRefusal(orvan({"url", "-q", "Office"}, {{"CUPS_SERVER", "/no/such/socket"}}), "");
}

using NetworkQueue = CommandQueue;

TEST_F(NetworkQueue, TellsTheDevice) {
    const DerivedPPD ppd;
    ASSERT_EQ(system_->addQueue({"Office", ppd.file(), "socket://10.0.0.7:9100"}), std::nullopt);
    ASSERT_EQ(system_->addQueue({"Local", ppd.file()}), std::nullopt);
    expectEnd(orvan({"url", "-q", "Office"}), 0, "http://10.0.0.7\n");
    expectRefusal(orvan({"url", "-q", "Local"}), "the device of printer Local has no host");
    expectRefusal(orvan({"url", "-q", "Gone"}), "there is no printer Gone");
}

// The whole way: a queue whose device was discovered, the daemon that knows its host, and then no daemon.
TEST(NetworkCommands, FindADiscoveredPrinter) {
    if (SchedulerProcess::findProgram().empty()) GTEST_SKIP() << "cupsd is not installed";
    if (!std::filesystem::exists(PublishedPrinter::kDaemon))
        GTEST_SKIP() << "no " << PublishedPrinter::kDaemon << " (Debian package avahi-daemon)";
    const std::string answer = inOwnNetwork({}, [] {
        Failure failure;
        const auto system = PrintingSystem::start({}, &failure);
        if (failure) return *failure;
        const DerivedPPD ppd;
        failure = system->addQueue({"Office", ppd.file(), PublishedPrinter::kDevice});
        if (failure) return *failure;
        const ClientEnvironment client = system->environment();
        const Environment environment(client.begin(), client.end());
        std::optional<PublishedPrinter> printer;
        printer.emplace();
        ProgramEnd found;
        eventually([&] { // until the daemon is ready
            found = orvan({"url", "-q", "Office"}, environment);
            return found.exitCode == 0;
        });
        printer.reset();
        const ProgramEnd none = orvan({"url", "-q", "Office"}, environment);
        return found.output + none.output + none.errors;
    });
    ORVAN_SKIP_WITHOUT_NETWORK(answer);
    EXPECT_EQ(answer, "http://office-printer.local.\n"
                      "orvan: the device of printer Office has no host on the network, or is a discovered "
                      "printer that does not answer now\n");
}

// What a damaged reply makes the readers say is no answer.
TEST(NetworkCommands, AnswerOnStandardOutputAlone) {
    const std::string answer = inOwnNetwork({}, [] {
        const Responder responder(
            [](const std::string&) { return std::vector{dns::header(1, 1) + dns::pointer(12) + "1234"}; });
        const ProgramEnd end = orvan({"url", "--device-uri", "dnssd://Office._ipp._tcp.local/"});
        return end.output + "| " + end.errors;
    });
    ORVAN_SKIP_WITHOUT_NETWORK(answer);
    EXPECT_EQ(answer,
        "| orvan: decode error, compression offset yields loop!\n"
        "orvan: the device dnssd://Office._ipp._tcp.local/ has no host on the network, or is a discovered "
        "printer that does not answer now\n");
}

// What `orvan ping` says in a network with the loopback interface alone.
std::string pingIn(const OwnNetwork& network, const Words& arguments) {
    return inOwnNetwork(network, [&] {
        const ProgramEnd end = orvan(joined({"ping", "-t", "10"}, arguments));
        return std::to_string(end.exitCode) + " " + end.output + end.errors;
    });
}

TEST(NetworkCommands, PingHosts) {
    const OwnNetwork permitted{.pingGroups = "0\t2147483647"};
    const std::tuple<OwnNetwork, Words, std::string> cases[] = {
        {permitted, {"127.0.0.1", "-c", "3"}, "0 127.0.0.1 is reachable\n"},
        {permitted, {"http://127.0.0.2:8080/x", "--json"},
            "0 {\"schemaVersion\":1,\"host\":\"127.0.0.2\",\"reachable\":true,\"problem\":\"\"}\n"},
        {permitted, {"192.0.2.1"}, "1 orvan: 192.0.2.1 cannot be asked: Network is unreachable\n"},
        {{}, {"127.0.0.1"},
            "1 orvan: this system permits nobody in your groups to ask 127.0.0.1 for a sign of "
            "life; as root, \"sysctl net.ipv4.ping_group_range='0 2147483647'\" permits it to all\n"},
        {permitted, {"http:///x"}, "1 orvan: http:///x has no host\n"},
    };
    for (const auto& [network, arguments, said] : cases) {
        const std::string answer = pingIn(network, arguments);
        ORVAN_SKIP_WITHOUT_NETWORK(answer);
        EXPECT_EQ(answer, said);
    }
}

} // namespace
} // namespace orvan
