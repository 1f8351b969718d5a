// The simulated trade configuration service: typed reads of tables and globals, writes that reach the
// file, the derived parameters, and files that are missing or cannot be read.
#include "host/services/QXTConfigService.h"

#include <gtest/gtest.h>

#include <string>

#include "Olvex/Interface/ServiceIds.h"
#include "OlvexUtility/StringUtil.h"
#include "framework/json/Json.h"
#include "framework/json/testing/JsonText.h"
#include "framework/utility/testing/TempFolder.h"
#include "host/services/FileText.h"
#include "host/services/testing/JsonPrint.h"

namespace Olvex::Host {
namespace {

using Json::testing::J;
using Utility::Handle;
using Utility::testing::TempFolder;

// Runs the configuration service against real files in temporary folders. The fixture writes this
// document and loads a new service from it for each of its tests, so a write in one test does not
// reach another. FileDocument reads the file back to tell what was saved from what is only in
// memory. The QXTConfigFiles tests set up their own cases: a missing file, unreadable content, a
// byte order mark and no folder. The fixture tests take their expected values from this text, so
// the two must change together.
const wchar_t kDocument[] =
    LR"({
    "Global": {"日志记录级别": 20, "结算单确认视频指南链接": "on", "Real": 2.5},
    "Tables": {
        "定时全撤设置": {"定时全撤设置开关": true, "定时全撤有效期": 1, "定时全撤时间": "2024-01-01 15:00:00",
                        "Whole": 3.0, "Fraction": 3.5, "Text": "7"},
        "期货交易常用参数设置": {"cu": {"x": 1}}
    },
    "OrderSections": {"期货": "期货下单设置"},
    "SelfTradePrevention": {"期货": true, "股票": false},
    "ReorderParams": {"期货": {"Times": 3}},
    "AutoCancelParams": {"期货": {"Seconds": 10}},
    "PositionStopParams": {"期货": {"Stop": 5}, "股票": null},
    "SuspendOrderMode": "2",
    "Operation94Contracts": [{"54": "DCE", "63": "m2405"}, {"ExchangeCode": "SHFE", "ContractCode": "cu2405"}]
})";

// A service over a folder whose file holds kDocument.
class QXTConfigTest : public ::testing::Test {
protected:
    // The file has to exist before the service is made, because loading happens only in the
    // constructor.
    void SetUp() override {
        ASSERT_TRUE(ReplaceWholeFile(folder.File("QXTConfig.json"), Utility::WideToUtf8(kDocument)));
        config = Handle<QXTConfigService>(new QXTConfigService(folder.WidePath()));
        // A failed load leaves an empty document, so without this check a mistake in kDocument
        // would show up only as many missing values.
        ASSERT_FALSE(config->LoadFailed());
    }

    Json::Value FileDocument() {
        std::string bytes;
        EXPECT_EQ(ReadWholeFile(folder.File("QXTConfig.json"), bytes), FileRead::kOk);
        return ParseJsonText(Utility::Utf8ToWide(bytes));
    }

    // Declared before `config` and so destroyed after it: the fixture lets go of the service while
    // the folder is still there.
    TempFolder folder;
    Handle<QXTConfigService> config;
};

TEST_F(QXTConfigTest, ServiceIdentity) {
    EXPECT_EQ(config->GetID(), Interface::kQXTConfigServiceId);
    EXPECT_EQ(config->GetVersion(), 1);
}

TEST_F(QXTConfigTest, ReadIntFindsIntegersOnly) {
    // The misses expect -5, the value `out` is preset to, which shows that a failed read does not
    // write it. Whole is 3.0 and reads as 3, while 3.5, the text "7" and a boolean are not
    // converted.
    struct Case {
        const wchar_t* key;
        bool found;
        int value;
    } cases[] = {
        {.key = L"定时全撤有效期", .found = true, .value = 1},
        {.key = L"Whole", .found = true, .value = 3},
        {.key = L"Fraction", .found = false, .value = -5},
        {.key = L"Text", .found = false, .value = -5},
        {.key = L"定时全撤设置开关", .found = false, .value = -5},
        {.key = L"missing", .found = false, .value = -5},
    };
    for (const Case& c : cases) {
        // Preset again for each case, or the 3 read for Whole would still be there when Fraction
        // is checked.
        int out = -5;
        EXPECT_EQ(config->ReadInt(L"定时全撤设置", c.key, out, 1), c.found) << c.key;
        EXPECT_EQ(out, c.value) << c.key;
    }
    int out = -5;
    // The key exists in another table, so only the table name can cause this miss.
    EXPECT_FALSE(config->ReadInt(L"no table", L"定时全撤有效期", out, 1));
    EXPECT_EQ(out, -5);
}

TEST_F(QXTConfigTest, ReadBoolAndReadStringAreTyped) {
    bool flag = false;
    EXPECT_TRUE(config->ReadBool(L"定时全撤设置", L"定时全撤设置开关", flag, 1));
    EXPECT_TRUE(flag);
    bool untouched = true;
    // The entry is the integer 1, which must not pass for true. The return value shows this, since
    // `untouched` would be true either way.
    EXPECT_FALSE(config->ReadBool(L"定时全撤设置", L"定时全撤有效期", untouched, 1));
    EXPECT_TRUE(untouched);

    std::wstring text = L"default";
    EXPECT_TRUE(config->ReadString(L"定时全撤设置", L"定时全撤时间", text, 1));
    EXPECT_EQ(text, L"2024-01-01 15:00:00");
    text = L"default";
    EXPECT_FALSE(config->ReadString(L"定时全撤设置", L"Whole", text, 1));
    EXPECT_EQ(text, L"default");
}

TEST_F(QXTConfigTest, GlobalsAndSections) {
    int level = 30;
    EXPECT_TRUE(config->ReadGlobalInt(L"日志记录级别", level, 1));
    EXPECT_EQ(level, 20);
    int real = 30;
    // The stored 2.5 is neither rounded nor cut, so the preset 30 stays.
    EXPECT_FALSE(config->ReadGlobalInt(L"Real", real, 1));
    EXPECT_EQ(real, 30);
    std::wstring link;
    EXPECT_TRUE(config->ReadGlobalString(L"结算单确认视频指南链接", link, 1));
    EXPECT_EQ(link, L"on");
    EXPECT_FALSE(config->ReadGlobalString(L"日志记录级别", link, 1));

    Json::Value table;
    EXPECT_TRUE(config->ReadSection(L"期货交易常用参数设置", table, 1));
    EXPECT_EQ(table, J(LR"({"cu": {"x": 1}})"));
    Json::Value untouched(L"keep");
    EXPECT_FALSE(config->ReadSection(L"no table", untouched, 1));
    EXPECT_EQ(untouched, Json::Value(L"keep"));
}

TEST_F(QXTConfigTest, HasItemByTableOrTableAndKey) {
    // CU against cu shows that case matters in keys. The path of three parts does lead to a value
    // in kDocument, yet HasItem answers only for one or two parts.
    struct Case {
        std::vector<std::wstring> path;
        bool has;
    } cases[] = {
        {.path = {L"期货交易常用参数设置", L"cu"}, .has = true},
        {.path = {L"期货交易常用参数设置", L"CU"}, .has = false},
        {.path = {L"期货交易常用参数设置"}, .has = true},
        {.path = {L"no table"}, .has = false},
        {.path = {L"no table", L"cu"}, .has = false},
        {.path = {}, .has = false},
        {.path = {L"期货交易常用参数设置", L"cu", L"x"}, .has = false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(config->HasItem(c.path), c.has) << c.path.size();
}

TEST_F(QXTConfigTest, WritesChangeReadsAndReachTheFile) {
    config->WriteBool(L"定时全撤设置", L"定时全撤设置开关", false);
    // kDocument has no table of this name, so the call must create the table as well as the key.
    config->WriteBool(L"新表", L"开关", true);
    // The new table has no cu, so the HasItem check below can tell replacing from merging.
    config->WriteSection(L"期货交易常用参数设置", J(LR"({"ag": {"y": 2}})"));
    EXPECT_TRUE(config->LastSaveSucceeded());

    bool flag = true;
    EXPECT_TRUE(config->ReadBool(L"定时全撤设置", L"定时全撤设置开关", flag, 1));
    EXPECT_FALSE(flag);
    EXPECT_TRUE(config->HasItem({L"新表", L"开关"}));
    EXPECT_FALSE(config->HasItem({L"期货交易常用参数设置", L"cu"}));

    // The file holds the document (its integral real 3.0 written as 3, as the writer writes reals).
    const Json::Value stored = FileDocument();
    // No call above wrote to this group, so it shows that a save carries the rest of the document
    // along.
    EXPECT_EQ(stored[L"Global"], config->Document()[L"Global"]);
    EXPECT_EQ(stored[L"Tables"][L"新表"], J(LR"({"开关": true})"));
    EXPECT_EQ(stored[L"Tables"][L"定时全撤设置"][L"定时全撤设置开关"], Json::Value(false));
    EXPECT_EQ(stored[L"Tables"][L"期货交易常用参数设置"], J(LR"({"ag": {"y": 2}})"));

    // A second service on the same folder reads what the first wrote.
    Handle<QXTConfigService> later(new QXTConfigService(folder.WidePath()));
    // Compared with the stored form, because the first service still holds 3.0 as a real in
    // memory.
    EXPECT_EQ(later->Document(), stored);
}

TEST_F(QXTConfigTest, SelfTradeSwitchChangesTheReadAndReachesTheFile) {
    // Both switches are set to the opposite of kDocument, so the checks cannot pass on the old
    // values.
    config->SetSelfTradePrevention(L"期货", false);
    config->SetSelfTradePrevention(L"股票", true);
    EXPECT_FALSE(config->IsSelfTradePreventionOn(L"期货"));
    EXPECT_TRUE(config->IsSelfTradePreventionOn(L"股票"));
    Handle<QXTConfigService> later(new QXTConfigService(folder.WidePath()));
    EXPECT_FALSE(later->IsSelfTradePreventionOn(L"期货"));
    EXPECT_TRUE(later->IsSelfTradePreventionOn(L"股票"));
    // The rest of the document is kept.
    std::wstring section;
    later->GetOrderSectionName(section, L"期货");
    EXPECT_EQ(section, L"期货下单设置");
}

TEST_F(QXTConfigTest, DerivedParameters) {
    std::wstring section = L"unchanged";
    config->GetOrderSectionName(section, L"期货");
    EXPECT_EQ(section, L"期货下单设置");
    // Set back, because the call above left the found name in it.
    section = L"unchanged";
    config->GetOrderSectionName(section, L"黄金");
    EXPECT_EQ(section, L"unchanged");

    EXPECT_TRUE(config->IsSelfTradePreventionOn(L"期货"));
    // One category is stored as false and the next has no entry; both read as off.
    EXPECT_FALSE(config->IsSelfTradePreventionOn(L"股票"));
    EXPECT_FALSE(config->IsSelfTradePreventionOn(L"黄金"));

    Json::Value reorder;
    EXPECT_TRUE(config->GetReorderParams(reorder, L"期货"));
    EXPECT_EQ(reorder, J(LR"({"Times": 3})"));
    Json::Value cancel(L"keep");
    EXPECT_FALSE(config->GetAutoCancelParams(cancel, L"股票"));
    EXPECT_EQ(cancel, Json::Value(L"keep"));
    // `cancel` still holds the text "keep" here, and the parameters replace it whole.
    EXPECT_TRUE(config->GetAutoCancelParams(cancel, L"期货"));
    EXPECT_EQ(cancel, J(LR"({"Seconds": 10})"));

    // Starts with a member of its own to show that the parameters are added beside it.
    Json::Value stop(J(LR"({"Other": 1})"));
    EXPECT_TRUE(config->GetPositionStopParams(Json::Value(), L"期货", stop, Json::Value(), L"0"));
    EXPECT_EQ(stop, J(LR"({"Other": 1, "PositionStop": {"Stop": 5}})"));
    Json::Value none;
    // The entry exists but is null, so the call fails before it turns `none` into an object.
    EXPECT_FALSE(config->GetPositionStopParams(Json::Value(), L"股票", none, Json::Value(), L"0"));
    EXPECT_TRUE(none.isNull());

    EXPECT_EQ(config->GetSuspendOrderMode(), L'2');

    // kDocument lists m2405 in the numbered form and cu2405 in the named one, so the second and
    // third cases each ask in the other form. The extra member 64 does not matter, and null has no
    // codes to match.
    struct Case {
        const wchar_t* contract;
        bool flagged;
    } cases[] = {
        {.contract = LR"({"54":"DCE","63":"m2405"})", .flagged = true},
        {.contract = LR"({"ExchangeCode":"DCE","ContractCode":"m2405"})", .flagged = true},
        {.contract = LR"({"54":"SHFE","63":"cu2405","64":"name"})", .flagged = true},
        {.contract = LR"({"54":"DCE","63":"m2409"})", .flagged = false},
        {.contract = LR"(null)", .flagged = false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(config->Operation94(J(c.contract)), c.flagged) << c.contract;
}

TEST(QXTConfigFiles, AMissingFileStartsEmptyAndIsCreatedByAWrite) {
    TempFolder folder;
    // Nothing has made this folder yet, so the write below succeeds only if saving creates it too.
    Handle<QXTConfigService> config(new QXTConfigService(folder.WideFile("sub")));
    EXPECT_FALSE(config->LoadFailed());
    EXPECT_EQ(config->GetSuspendOrderMode(), L'\0');
    int out = 4;
    EXPECT_FALSE(config->ReadGlobalInt(L"x", out, 1));
    config->WriteBool(L"T", L"K", true);
    std::string bytes;
    EXPECT_EQ(ReadWholeFile(folder.File("sub/QXTConfig.json"), bytes), FileRead::kOk);
    // Only "Tables" is in the file, which shows that the reads before the write added no members.
    EXPECT_EQ(ParseJsonText(Utility::Utf8ToWide(bytes)), ParseJsonText(LR"({"Tables":{"T":{"K":true}}})"));
}

TEST(QXTConfigFiles, AFileThatCannotBeReadIsNeverOverwritten) {
    // The first text is not JSON; the other two are, but with an array and a text where the
    // service needs an object.
    for (const char* content : {"{ not json", "[1, 2]", "\"text\""}) {
        TempFolder folder;
        ASSERT_TRUE(ReplaceWholeFile(folder.File("QXTConfig.json"), content));
        Handle<QXTConfigService> config(new QXTConfigService(folder.WidePath()));
        EXPECT_TRUE(config->LoadFailed()) << content;
        // The byte comparison below checks that this write did not reach the file.
        config->WriteBool(L"T", L"K", true);
        bool flag = false;
        EXPECT_TRUE(config->ReadBool(L"T", L"K", flag, 1));  // kept in memory
        std::string bytes;
        ASSERT_EQ(ReadWholeFile(folder.File("QXTConfig.json"), bytes), FileRead::kOk);
        EXPECT_EQ(bytes, content);
    }
}

TEST(QXTConfigFiles, AByteOrderMarkIsSkipped) {
    TempFolder folder;
    ASSERT_TRUE(ReplaceWholeFile(folder.File("QXTConfig.json"), "\xEF\xBB\xBF{\"Global\":{\"a\":1}}"));
    Handle<QXTConfigService> config(new QXTConfigService(folder.WidePath()));
    int a = 0;
    EXPECT_TRUE(config->ReadGlobalInt(L"a", a, 1));
    EXPECT_EQ(a, 1);
}

TEST(QXTConfigFiles, WithoutAFolderNothingIsReadOrWritten) {
    // The empty text leaves path_ empty, so both loading and saving are skipped.
    Handle<QXTConfigService> config(new QXTConfigService(L""));
    config->WriteSection(L"T", ParseJsonText(LR"({"K":1})"));
    int k = 0;
    EXPECT_TRUE(config->ReadInt(L"T", L"K", k, 1));
    EXPECT_EQ(k, 1);
    // True although nothing was saved: it becomes false only when a rewrite was tried and failed.
    EXPECT_TRUE(config->LastSaveSucceeded());
}

}  // namespace
}  // namespace Olvex::Host
