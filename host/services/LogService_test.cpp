// The simulated log service: every call kept in order with its arguments, and the file form.
#include "host/services/LogService.h"

#include <gtest/gtest.h>

#include <string>

#include "Olvex/Interface/ServiceIds.h"
#include "framework/json/Json.h"
#include "framework/utility/testing/TempFolder.h"
#include "host/services/FileText.h"
#include "host/services/testing/JsonPrint.h"

namespace Olvex::Host {
namespace {

using Utility::Handle;
using Utility::testing::TempFolder;

// Checks that the log service keeps each call in memory in call order and, when its file opens,
// also appends one tab-separated line per call. The first two tests share one helper that makes a
// call of each of four kinds, so a change to its arguments must be repeated in the expected values
// of both. The last test covers a path that cannot be opened.
void WriteOneOfEach(LogService& log) {
    log.Write(1000, 10, 14, L"交易引擎", L"text", L"detail");
    log.WriteModuleLog(5, L"message", L"", L"交易引擎组件");
    log.WriteEvent(3004, ParseJsonText(LR"({"EAccountID":"A1"})"), L"cu2405|委托编号：1", L"|自成交撤单",
                   L"");
    log.Operation8(11, 0, 3);
}

TEST(LogService, KeepsEveryCallInOrderWithItsArguments) {
    Handle<LogService> log(new LogService);
    EXPECT_EQ(log->GetID(), Interface::kLogServiceId);
    EXPECT_FALSE(log->FileOpen());
    WriteOneOfEach(*log);

    const std::vector<LogLine> lines = log->Lines();
    // Stops the test here on a wrong count, because the checks below index lines[0] to lines[3].
    ASSERT_EQ(lines.size(), 4u);
    EXPECT_EQ(lines[0].kind, LogLine::Kind::kWrite);
    EXPECT_EQ(lines[0].loggerId, 1000);
    EXPECT_EQ(lines[0].logKind, 10);
    EXPECT_EQ(lines[0].level, 14);
    EXPECT_EQ(lines[0].module, L"交易引擎");
    EXPECT_EQ(lines[0].text, L"text");
    EXPECT_EQ(lines[0].detail, L"detail");

    EXPECT_EQ(lines[1].kind, LogLine::Kind::kModule);
    EXPECT_EQ(lines[1].level, 5);
    EXPECT_EQ(lines[1].text, L"message");
    EXPECT_EQ(lines[1].detail, L"");
    // The last argument of WriteModuleLog is expected in the same field as the fourth argument of
    // Write.
    EXPECT_EQ(lines[1].module, L"交易引擎组件");

    EXPECT_EQ(lines[2].kind, LogLine::Kind::kEvent);
    EXPECT_EQ(lines[2].code, 3004);
    EXPECT_EQ(lines[2].record, ParseJsonText(LR"({"EAccountID":"A1"})"));
    EXPECT_EQ(lines[2].text, L"cu2405|委托编号：1");
    EXPECT_EQ(lines[2].detail, L"|自成交撤单");
    EXPECT_EQ(lines[2].third, L"");

    EXPECT_EQ(lines[3].kind, LogLine::Kind::kTrace);
    EXPECT_EQ(lines[3].trace[0], 11);
    EXPECT_EQ(lines[3].trace[2], 3);

    log->Clear();
    EXPECT_EQ(log->LineCount(), 0u);
}

TEST(LogService, AppendsOneEscapedLinePerCallToItsFile) {
    TempFolder folder;
    {
        // The block releases this handle before the same path is opened again below.
        Handle<LogService> log(new LogService(folder.WideFile("host.log")));
        ASSERT_TRUE(log->FileOpen());
        WriteOneOfEach(*log);
        // A raw tab or line break would split the entry, so each special character must reach the
        // file as a two-character escape.
        log->Write(1, 10, 14, L"m", L"a\tb\r\nc\\d", L"");
    }
    {
        Handle<LogService> again(new LogService(folder.WideFile("host.log")));  // appends
        // The 4 tells this line from the earlier trace ending in 3, so the expected bytes show it
        // was added after the first five.
        again->Operation8(11, 0, 4);
    }
    std::string bytes;
    ASSERT_EQ(ReadWholeFile(folder.File("host.log"), bytes), FileRead::kOk);
    EXPECT_EQ(bytes,
              "Write\t1000\t10\t14\t交易引擎\ttext\tdetail\n"
              "Module\t5\t交易引擎组件\tmessage\t\n"
              "Event\t3004\t{\"EAccountID\":\"A1\"}\tcu2405|委托编号：1\t|自成交撤单\t\n"
              "Trace\t11\t0\t3\n"
              "Write\t1\t10\t14\tm\ta\\tb\\r\\nc\\\\d\t\n"
              "Trace\t11\t0\t4\n");
}

TEST(LogService, AFileThatCannotBeOpenedLeavesMemoryOnly) {
    TempFolder folder;
    // Nothing creates missing/folder, so the open fails.
    Handle<LogService> log(new LogService(folder.WideFile("missing/folder/host.log")));
    EXPECT_FALSE(log->FileOpen());
    log->Operation8(1, 2, 3);
    EXPECT_EQ(log->LineCount(), 1u);
}

}  // namespace
}  // namespace Olvex::Host
