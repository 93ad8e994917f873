// The command filter as the scheduler and the query channel run it, in front of a simulated printer.
#include "BiDi/ResponseEntries.h"
#include "BiDi/ppdx.h"
#include "CommandFilter/PrinterWords.h"
#include "CommandFilter/Program/Communities.h"
#include "CommandFilter/Program/PrinterAddress.h"
#include "CommandFilter/Program/StatusQuery.h"
#include "Common/CommandJob.h"
#include "Common/TicketVocabulary.h"
#include "Formats/PropertyList.h"
#include "Platform/FileDescriptor.h"
#include "Tests/Support/DerivedPPD.h"
#include "Tests/Support/OwnNetwork.h"
#include "Tests/Support/Processes.h"
#include "Tests/Support/PublishedPrinter.h"
#include "Tests/Support/SimulatedPrinter.h"
#include "Tests/Support/TempFolder.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <ctime>
#include <filesystem>
#include <map>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

namespace orvan {
namespace {

constexpr const char* kNowhere = "socket://127.0.0.1:9100";
constexpr const char* kAllCommands =
    "com.orvan.CustomPaperTypes\ncom.orvan.DeviceStatus\ncom.orvan.StoredJobs\n"
    "com.orvan.ColorModes\ncom.orvan.Permissions\ncom.orvan.JobAccounting";

// What a filter told the scheduler.
struct Report {
    explicit Report(const ProgramEnd& end) : exitCode(end.exitCode), output(end.output), errors(end.errors) {
        std::istringstream stream(errors);
        for (std::string line; std::getline(stream, line);) {
            const std::size_t colon = line.find(": ");
            lines[line.substr(0, colon)].push_back(colon != std::string::npos ? line.substr(colon + 2) : "");
            EXPECT_LE(line.size(), 2047U);
        }
    }

    std::size_t count(const std::string& kind) const {
        const auto found = lines.find(kind);
        return found != lines.end() ? found->second.size() : 0;
    }
    // The only line of its kind.
    std::string only(const std::string& kind) const {
        return count(kind) == 1 ? lines.at(kind).front() : "(" + std::to_string(count(kind)) + " lines)";
    }
    // The answer to a command; nothing when there was none.
    std::optional<platform::PropertyList> answer(const std::string& command) const {
        EntryDictionary entries = entriesInTaskOutput(errors);
        std::size_t size = 0;
        const PpdxData block = ppdxReadData(&entries, command.c_str(), ppdx_get_chunk_nsdictionary, &size);
        return block != nullptr ? platform::PropertyList::read({block.get(), size}) : std::nullopt;
    }

    int exitCode;
    std::string output;
    std::string errors;
    std::map<std::string, std::vector<std::string>> lines;
};

struct FilterRun {
    std::string device = kNowhere;
    std::string attributes = ""; // more lines for the PPD
    std::string commands = kAllCommands;
};

// By the scheduler's way: the job's file is the sixth argument.
Report runFilter(const FilterRun& run) {
    DerivedPPD ppd;
    ppd.replace("*OVNStatusDocument: \"/status.xml\"\n", run.attributes);
    const TempFolder folder;
    const std::string job = folder.write("job", "#CUPS-COMMAND\n" + run.commands);
    return Report(runProgram({ORVAN_COMMAND_FILTER, "7", "ann", "Printer Status", "1", "", job},
        {{"DEVICE_URI", run.device}, {"PPD", ppd.file()}, {"CUPS_SERVERROOT", folder.path()}}));
}

std::string addressOf(const SimulatedPrinter& printer) {
    return "*OVNStatusDocument: \"" + printer.url() + "\"\n*OVNSNMPAgent: \"" + printer.snmpAgent() + "\"\n";
}

std::size_t occurrences(const std::string& text, const std::string& piece) {
    std::size_t count = 0;
    for (std::size_t at = 0; (at = text.find(piece, at)) != std::string::npos; at += piece.size())
        ++count;
    return count;
}

TEST(CommandFilter, AnswersEachCommandAndAsksThePrinterOnce) {
    const SimulatedPrinter printer({"--log", "--job-accounting", "42"});
    const Report report = runFilter({.attributes = addressOf(printer)});
    EXPECT_EQ(report.exitCode, 0);
    EXPECT_EQ(report.output, "");
    EXPECT_EQ(report.count("ERROR") + report.count("WARNING"), 0U) << report.errors;
    EXPECT_EQ(occurrences(printer.log(), "GET"), 1U) << printer.log();

    const std::string file = ORVAN_STATUS_DOCUMENT;
    const ProgramEnd ticket = runProgram(
        {ORVAN_PROGRAM, "ticket", "--plist", "--snmp", std::string(OVSNMPJobAccountingOID) + "=42", file});
    auto expected = platform::PropertyList::read(ticket.output);
    ASSERT_TRUE(expected) << ticket.errors;
    EXPECT_EQ(expected->find(OVOVGCustomPaperTypes)->asList()->size(), 5U);
    // Together the answers are the whole ticket, each key in the answer that has to have it.
    const std::pair<const char*, std::vector<std::string_view>> answers[] = {
        {"com.orvan.CustomPaperTypes", {OVOVGCustomPaperTypes}},
        {"com.orvan.DeviceStatus", {OVCPSSInputTrays, OVCPSSColorantHousing}},
        {"com.orvan.StoredJobs", {kSavedJobs}}, {"com.orvan.ColorModes", {kColorModes}},
        {"com.orvan.Permissions", {kColorPermissions}},
        {"com.orvan.JobAccounting", {OVSNMPJobAccountingOID}}};
    for (const auto& [command, keys] : answers) {
        auto answer = report.answer(command);
        ASSERT_TRUE(answer) << command << '\n' << report.errors;
        // The printer's own words are beside the ticket.
        for (const std::string_view words : {kToldTrays, kToldSupplies, kToldOtherSupplies})
            EXPECT_EQ(answer->asDictionary()->erase(std::string(words)), keys.size() == 2 ? 1U : 0U);
        EXPECT_EQ(answer->asDictionary()->size(), keys.size());
        for (const std::string_view key : keys) {
            ASSERT_NE(answer->find(key), nullptr) << key;
            EXPECT_EQ(*answer->find(key), *expected->find(key)) << key;
            expected->asDictionary()->erase(std::string(key));
        }
    }
    EXPECT_TRUE(expected->asDictionary()->empty());
}

TEST(CommandFilter, FindsThePrinter) {
    const std::tuple<const char*, const char*, const char*> cases[] = {
        {"socket://printer.example:9100", "", "http://printer.example/status.xml printer.example 161"},
        {"ipp://ann:secret@10.0.0.7:631/ipp/print", "*OVNStatusDocument: \"a%20b.xml\"\n",
            "http://10.0.0.7/a%20b.xml 10.0.0.7 161"},
        {"lpd://[fe80::1+eth0]/q", "", "http://[fe80::1%25eth0]/status.xml fe80::1%eth0 161"},
        {"socket://10.0.0.7", "*OVNStatusDocument: \"https://10.0.0.8/x\"\n",
            "https://10.0.0.8/x 10.0.0.7 161"},
        {"file:///dev/null", "*OVNStatusDocument: \"http://10.0.0.8:8080/x\"\n",
            "http://10.0.0.8:8080/x 10.0.0.8 161"},
        {"https://a:8443/ipp/print", "", "https://a:8443/status.xml a 161"},
        {"ipps://a:631/ipp/print", "", "https://a/status.xml a 161"},
        {"socket://127.0.0.1:/", "", "http://127.0.0.1/status.xml 127.0.0.1 161"},
        {"https://a:70000/", "", "https://a/status.xml a 161"},
        {"socket://a", "*OVNSNMPAgent: \"[fe80::2%eth0]\"\n", "http://a/status.xml fe80::2%eth0 161"},
        {"socket://a", "*OVNSNMPAgent: \"b\"\n", "http://a/status.xml b 161"},
        {"socket://a", "*OVNSNMPAgent: \"b:1161\"\n", "http://a/status.xml b 1161"},
        {"socket://a", "*OVNSNMPAgent: \"fe80::2\"\n", "http://a/status.xml fe80::2 161"},
        {"socket://a", "*OVNSNMPAgent: \"[fe80::2]:1161\"\n", "http://a/status.xml fe80::2 1161"},
    };
    for (const auto& [device, attributes, expected] : cases) {
        DerivedPPD text;
        text.replace("*OVNStatusDocument: \"/status.xml\"\n", attributes);
        const PPDRecord ppd(ppdOpenFile(text.file().c_str()));
        const auto [address, problem, isNotOnNetwork] = findPrinterAddress(device, ppd.get());
        ASSERT_TRUE(address) << device << problem;
        EXPECT_EQ(address->documentURL + ' ' + address->snmpHost + ' ' + std::to_string(address->snmpPort),
            expected);
    }
    for (const std::string agent : {"127.0.0.1:abc", "127.0.0.1:161x", "b:0", "b:65536", "b:", ":161",
             "[fe80::2", "[fe80::2]x", "[b]:161", "a:b:c"}) {
        DerivedPPD text;
        text.replace("*OVNStatusDocument: \"/status.xml\"\n", "*OVNSNMPAgent: \"" + agent + "\"\n");
        const PPDRecord ppd(ppdOpenFile(text.file().c_str()));
        const AddressSearch search = findPrinterAddress("socket://a", ppd.get());
        EXPECT_FALSE(search.address || search.isNotOnNetwork) << agent;
        EXPECT_NE(search.problem.find("OVNSNMPAgent is \"" + agent + '"'), std::string::npos)
            << search.problem;
    }
    // Whose authority is no host, or is one that is no printer.
    for (const char* const device : {"usb://Orvan/4500", "implicitclass://Office/", "smb://server/q",
             "serial:/dev/ttyS0", "bluetooth://0123", "hal:///x", "file:///dev/null"})
        EXPECT_TRUE(findPrinterAddress(device, nullptr).isNotOnNetwork) << device;
    const AddressSearch served = findPrinterAddress("ipp://server.example/printers/Office", nullptr);
    EXPECT_FALSE(served.address || served.isNotOnNetwork);
    EXPECT_NE(served.problem.find("a queue of another print server, server.example"), std::string::npos);
}

TEST(CommandFilter, ReadsTheSchedulersCommunities) {
    using Names = std::vector<std::string>;
    const std::pair<const char*, Names> cases[] = {
        {"", {"public"}},
        {"# Community x\nAddress @LOCAL\n", {"public"}},
        {"Community office\n", {"office"}},
        {"  COMMUNITY office # ours\ncommunity two words \n", {"office", "two words"}},
        {"Community\n", {}},
        {"Community office\nCommunity # none\n", {}},
    };
    const TempFolder folder;
    EXPECT_EQ(snmpCommunities(folder.path()), Names{"public"});
    for (const auto& [text, names] : cases) {
        folder.write("snmp.conf", text);
        EXPECT_EQ(snmpCommunities(folder.path()), names) << text;
    }
}

// By the name of a service alone: its host's address comes from the local network as well.
TEST(CommandFilter, AsksADiscoveredPrinter) {
    if (!std::filesystem::exists(PublishedPrinter::kDaemon))
        GTEST_SKIP() << "no " << PublishedPrinter::kDaemon << " (Debian package avahi-daemon)";
    const std::string answer = inOwnNetwork({}, [] {
        const PublishedPrinter published;
        const SimulatedPrinter printer({"--port", "80"});
        std::string errors;
        const bool isAnswered = eventually([&errors] { // when the daemon is ready
            const Report report =
                runFilter({.device = PublishedPrinter::kDevice, .commands = "com.orvan.Permissions"});
            errors = report.errors;
            return report.answer("com.orvan.Permissions").has_value();
        });
        return isAnswered ? "answered" : errors;
    });
    ORVAN_SKIP_WITHOUT_NETWORK(answer);
    EXPECT_EQ(answer, "answered");
}

TEST(CommandFilter, SendsTheJobsCredentialsAndTellsNobody) {
    const std::string secret = "s3 cret password=x";
    const SimulatedPrinter printer(
        {"--log", "--user", "Ann Lee"}, std::nullopt, {{"ORVAN_PASSWORD", secret}});
    const std::string command = "COM.ORVAN.permissions username=Ann Lee"; // in whatever case
    const Report right = runFilter({.attributes = addressOf(printer),
        .commands = "com.orvan.X username=Bob\n" + command + " password=" + secret});
    EXPECT_TRUE(right.answer("com.orvan.Permissions")) << right.errors;
    EXPECT_EQ(right.errors.find("cret"), std::string::npos);
    EXPECT_EQ(right.only("WARNING"), "The command com.orvan.X is not known to this printer and was skipped.");
    EXPECT_NE(printer.log().find("200 credentials"), std::string::npos) << printer.log();

    const std::pair<std::string, const char*> refused[] = {
        {"", "wants a user name and a password"}, {" password=wrong", "refuses the user name and password"}};
    for (const auto& [rest, words] : refused) {
        const Report report = runFilter({.attributes = addressOf(printer), .commands = command + rest});
        EXPECT_EQ(report.exitCode, 0);
        EXPECT_EQ(report.only("PPD"), "com.orvan.PermissionsProblem=7:password-wanted");
        EXPECT_NE(report.only("ERROR").find(words), std::string::npos) << report.errors;
    }
    EXPECT_EQ(occurrences(printer.log(), "no credentials"), 1U) << printer.log();
}

TEST(CommandFilter, LeavesOldAnswersWhenThePrinterGivesNone) {
    const std::tuple<const char*, const char*, const char*> cases[] = {
        {"wrong", "answers a web page, and no status document", "-offline-report"},
        {"malformed", "line ", "-offline-report"},
        {"cut", "did not give its whole status", "-offline-report"},
        {"stall", "did not give its whole status", "-offline-report"},
        {"silent", "does not answer", "+offline-report"},
        {"redirect-away", "it leads to http://localhost, which is not asked", "-offline-report"},
    };
    for (const auto& [kind, error, state] : cases) {
        SCOPED_TRACE(kind);
        const SimulatedPrinter printer({"--misbehave", kind});
        const Report report =
            runFilter({.attributes = addressOf(printer), .commands = "com.orvan.DeviceStatus\nReportLevels"});
        EXPECT_EQ(report.exitCode, 0);
        const bool isOffline = *state == '+';
        EXPECT_EQ(report.only("PPD"), std::string("com.orvan.DeviceStatusProblem=7:") +
                                          (isOffline ? "printer-offline" : "no-status-document"));
        EXPECT_EQ(report.count("ATTR"), 0U) << report.errors;
        EXPECT_EQ(report.only("STATE"), state);
        EXPECT_NE(report.only("ERROR").find(error), std::string::npos) << report.errors;
    }
}

TEST(CommandFilter, FollowsThePrinterToAnotherPath) {
    const SimulatedPrinter printer({"--misbehave", "redirect"});
    const Report report = runFilter({.attributes = addressOf(printer), .commands = "com.orvan.DeviceStatus"});
    EXPECT_TRUE(report.answer("com.orvan.DeviceStatus")) << report.errors;
    EXPECT_NE(report.errors.find("DEBUG: The document is at http://127.0.0.1/"), std::string::npos)
        << report.errors;
}

TEST(CommandFilter, SaysWhereItCannotAsk) {
    SimulatedPrinter gone({"--no-snmp"});
    const std::string unused = gone.url();
    gone.end();
    const std::string host = unused.substr(0, unused.rfind('/'));
    const std::pair<FilterRun, const char*> cases[] = {
        {{.attributes = "*OVNStatusDocument: \"" + unused + "\"\n"}, "does not answer"},
        {{.attributes = "*OVNStatusDocument: \"ftp://127.0.0.1/\"\n"}, "names no web address"},
        {{.attributes =
                 "*OVNStatusDocument: \"http://ann:secret@" + host.substr(host.find("//") + 2) + "/x\"\n"},
            "/x does not answer"},
        {{.attributes = "*OVNSNMPAgent: \"" + host.substr(host.find("//") + 2) + "\"\n",
             .commands = "com.orvan.JobAccounting"},
            "does not answer; check that SNMP is on"},
    };
    for (const auto& [run, error] : cases) {
        const Report report = runFilter(run);
        EXPECT_EQ(report.exitCode, 0);
        EXPECT_EQ(report.count("PPD"), occurrences(run.commands, "com.orvan")); // why not, of each
        EXPECT_EQ(occurrences(report.errors, "Problem=7:"), report.count("PPD"));
        EXPECT_NE(report.only("ERROR").find(error), std::string::npos) << report.errors;
        EXPECT_EQ(report.errors.find("secret"), std::string::npos) << report.errors;
    }
    // Whatever a job asks for, the log stays readable.
    std::string many;
    for (int i = 0; i < 5000; ++i)
        many += "com.orvan.Unknown" + std::to_string(i) + "\n";
    const Report flooded = runFilter({.commands = many});
    EXPECT_EQ(flooded.count("WARNING"), 101U);
    EXPECT_NE(flooded.errors.find("WARNING: ... and 4900 more lines like that"), std::string::npos);
    // A device that is not on the network is nothing to complain of, and nobody is looked for.
    const Report local = runFilter({.device = "usb://Orvan/4500"});
    EXPECT_EQ(local.only("DEBUG"), "this queue's device has no network address");
    EXPECT_EQ(occurrences(local.errors, "Problem=7:no-address\n"), 6U) << local.errors;
    EXPECT_EQ(local.count("ERROR") + local.count("INFO"), 0U) << local.errors;
    EXPECT_NE(Report(runProgram({ORVAN_COMMAND_FILTER, "--help"})).exitCode, 0);
    const Report nothing(runProgram({ORVAN_COMMAND_FILTER, "1", "a", "b", "1", "", "/no/such/job"}));
    EXPECT_EQ(nothing.exitCode, 0);
    EXPECT_EQ(nothing.only("ERROR"), "The job's file cannot be read: No such file or directory");
}

TEST(CommandFilter, TellsWhenItAskedAndLeavesOutTypesThatMakeNoKeyword) {
    const auto paper = [](const std::string& type) {
        return "<customPaperType><name>n</name><type>" + type + "</type></customPaperType>";
    };
    const SimulatedPrinter printer({}, "<s><customPaperTypes><printer>" + paper("7") + paper("a b") +
                                           paper("\u00FC") + paper(std::string(31, 'x')) +
                                           paper(std::string(30, 'x')) + paper("") +
                                           "</printer></customPaperTypes></s>");
    const std::time_t before = std::time(nullptr);
    const Report report =
        runFilter({.attributes = addressOf(printer), .commands = "com.orvan.CustomPaperTypes"});
    const auto answer = report.answer("com.orvan.CustomPaperTypes");
    ASSERT_TRUE(answer) << report.errors;
    std::string types;
    for (const platform::PropertyList& one : *answer->find(OVOVGCustomPaperTypes)->asList())
        types += (one.findString("type") != nullptr ? *one.findString("type") : "-") + ",";
    EXPECT_EQ(types, "7,-,-,-," + std::string(30, 'x') + ",-,");
    EXPECT_EQ(report.count("WARNING"), 4U);
    EntryDictionary entries = entriesInTaskOutput(report.errors);
    const char* const time = ppdx_get_chunk_nsdictionary(
        &entries, (std::string("com.orvan.CustomPaperTypes") + kAnswerTime).c_str());
    ASSERT_NE(time, nullptr);
    EXPECT_GE(std::stoll(time), before);
    EXPECT_LE(std::stoll(time), std::time(nullptr));
}

// What the filter says with a printer at the loopback interface, or with one that no way leads to; behind
// that what the question alone writes.
std::string askInOwnNetwork(const OwnNetwork& network, bool isPrinterThere) {
    return inOwnNetwork(network, [&] {
        const SimulatedPrinter printer;
        const std::string url = isPrinterThere ? printer.url() : "http://192.0.2.1/status.xml";
        const Report report = runFilter(
            {.attributes = "*OVNStatusDocument: \"" + url + "\"\n", .commands = "com.orvan.Permissions"});
        testing::internal::CaptureStderr();
        const std::size_t traced = askForDocument({url, url, ""}, {}).trace.size();
        const std::string written = testing::internal::GetCapturedStderr();
        const bool isTold = report.count("DEBUG") >= traced && traced > 0;
        return report.errors + written + (written.empty() && isTold ? "in order" : "wrong");
    });
}

TEST(CommandFilter, FindsOutFirstWhetherThePrinterIsThere) {
    constexpr OwnNetwork kPermitted{.pingGroups = "0\t2147483647"};
    const std::string absent =
        "ERROR: The printer at http://192.0.2.1/status.xml does not answer: cannot connect to 192.0.2.1:80: "
        "Network is unreachable. Check that it is switched on and connected to the network, and that the "
        "address is right: the queue's device, or OVNStatusDocument in its PPD.\n";
    const struct {
        OwnNetwork network;
        bool isPrinterThere;
        std::size_t settings; // how often the setting is named
        std::string said;
    } cases[] = {
        {kPermitted, true, 0, "PPD: com.orvan.Permissions"},
        {{}, true, 1, "permits it to all. But a connection was accepted.\n"},
        {{}, false, 1, absent},
    };
    for (const auto& [network, isPrinterThere, settings, said] : cases) {
        const std::string answer = askInOwnNetwork(network, isPrinterThere);
        ORVAN_SKIP_WITHOUT_NETWORK(answer);
        EXPECT_NE(answer.find(said), std::string::npos) << answer;
        EXPECT_TRUE(answer.ends_with("\nin order")) << answer;
        EXPECT_EQ(occurrences(answer, "net.ipv4.ping_group_range"), settings) << answer;
        EXPECT_EQ(occurrences(answer, "STATE: +offline-report\n"), isPrinterThere ? 0U : 1U) << answer;
        EXPECT_EQ(occurrences(answer, "does not answer"), isPrinterThere ? 0U : 1U) << answer;
        EXPECT_EQ(occurrences(answer, "answered HTTP"), isPrinterThere ? 1U : 0U) << answer;
    }
}

TEST(CommandFilter, ReportsLevelsToEveryClientOfTheScheduler) {
    const auto document = [](const char* tray, const char* cyan, const char* black) {
        return "<s><deviceStatus><printer><inputTrays><t><status>OK</status></t><t><status>" +
               std::string(tray) + "</status></t></inputTrays><supplies><s><name>Cyan Toner</name><status>" +
               cyan + "</status></s><s><name>Black Solid Ink</name><status>" + black +
               "</status></s></supplies></printer></deviceStatus></s>";
    };
    const struct {
        std::string document;
        const char* levels;
        const char* hold; // the reasons that do, and those that are over
        const char* over;
    } cases[] = {
        {document("NearEmpty", "0", "10"), "0,10",
            "+media-low-report,toner-empty-warning,marker-supply-low-report",
            "-media-empty-warning,toner-low-report,marker-supply-empty-warning"},
        {document("Empty", "3", "0"), "3,0",
            "+media-empty-warning,toner-low-report,marker-supply-empty-warning",
            "-media-low-report,toner-empty-warning,marker-supply-low-report"},
        {document("Mystery", "OK", "-1"), "100,-2", nullptr,
            "-media-low-report,media-empty-warning,toner-low-report,toner-empty-warning,"
            "marker-supply-low-report,marker-supply-empty-warning"},
        // A word says nothing of how much there is.
        {document("Mystery", "NearEmpty", "Unknown"), "-2,-2", nullptr,
            "-media-low-report,media-empty-warning,toner-low-report,toner-empty-warning,"
            "marker-supply-low-report,marker-supply-empty-warning"},
    };
    const SimulatedPrinter printer({}, "");
    for (const auto& [status, levels, hold, over] : cases) {
        printer.replaceDocument(status);
        const Report report = runFilter({.attributes = addressOf(printer), .commands = "ReportLevels"});
        EXPECT_EQ(report.only("ATTR"),
            "marker-names='\"Cyan toner\",\"Black solid ink\"' marker-types=toner,solid-wax "
            "marker-colors=#00FFFF,#000000 marker-levels=" +
                std::string(levels));
        std::vector<std::string> states{"-offline-report"};
        if (hold != nullptr) states.emplace_back(hold);
        states.emplace_back(over);
        EXPECT_EQ(report.lines.at("STATE"), states);
        EXPECT_EQ(report.only("PPD"), "OVNMarkersTold=1");
    }
    // What is not told any more is over, and what the scheduler was told of it is replaced once.
    printer.replaceDocument("<s><permissions/></s>");
    for (const bool wereTold : {true, false}) {
        const Report report =
            runFilter({.attributes = addressOf(printer) + (wereTold ? "*OVNMarkersTold: \"1\"\n" : ""),
                .commands = "ReportLevels"});
        EXPECT_EQ(report.count("ATTR"), wereTold ? 1U : 0U) << report.errors;
        EXPECT_EQ(report.count("PPD"), wereTold ? 1U : 0U) << report.errors;
        EXPECT_EQ(report.lines.at("STATE").back(), cases[2].over);
    }
}

// An older, longer answer leaves nothing behind, and nothing else is touched.
TEST(CommandFilter, EmptiesWhatIsLeftOfALongerAnswer) {
    const SimulatedPrinter printer({}, "<s><permissions/></s>");
    std::string older = addressOf(printer);
    for (const char* const entry :
        {"Permissions0000=a", "Permissions0001=b", "Permissions0009=c", "Permissions00ff=d",
            "Permissions10000=e", "Permissions00fe=", "PermissionsX002=f", "StoredJobs0009=g"}) {
        const std::string text = entry;
        const std::size_t equals = text.find('=');
        older.append("*com.orvan.").append(text, 0, equals).append(": \"").append(text, equals + 1) += "\"\n";
    }
    const Report report = runFilter({.attributes = older, .commands = "com.orvan.Permissions"});
    std::string emptied;
    for (const std::string& line : report.lines.at("PPD"))
        if (line.ends_with("=\"\"")) emptied += line + "\n";
    EXPECT_TRUE(report.answer("com.orvan.Permissions")) << report.errors;
    EXPECT_EQ(occurrences(emptied, "\n"), 4U) << emptied; // with the end of the new one
    for (const char* const number : {"0009", "00ff", "10000"})
        EXPECT_NE(emptied.find("com.orvan.Permissions" + std::string(number) + "=\"\"\n"), std::string::npos)
            << emptied;
}

// It says so within the second that it may take, and answers all else.
TEST(CommandFilter, WaitsForNoAgentThatIsOff) {
    const platform::FileDescriptor silent(::socket(AF_INET, SOCK_DGRAM, 0));
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t size = sizeof address;
    ASSERT_EQ(bind(silent.get(), reinterpret_cast<sockaddr*>(&address), size), 0);
    getsockname(silent.get(), reinterpret_cast<sockaddr*>(&address), &size);
    const SimulatedPrinter printer({"--no-snmp"});
    for (const int port : {9, static_cast<int>(ntohs(address.sin_port))}) {
        const Report report =
            runFilter({.attributes = "*OVNStatusDocument: \"" + printer.url() +
                                     "\"\n*OVNSNMPAgent: \"127.0.0.1:" + std::to_string(port) + "\"\n"});
        EXPECT_TRUE(report.answer("com.orvan.CustomPaperTypes")) << report.errors;
        EXPECT_EQ(report.count("ERROR"), 0U) << report.errors;
        EXPECT_TRUE(report.lines.at("INFO").back().starts_with(
            std::string(kStatusReadMessage) + " The printer's job accounting is not known: "));
        EXPECT_NE(
            report.errors.find("PPD: com.orvan.JobAccountingProblem=7:agent-silent\n"), std::string::npos);
    }
}

} // namespace
} // namespace orvan
