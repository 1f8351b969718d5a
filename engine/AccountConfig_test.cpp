// Account keys, the account configuration files through the store, forgetting accounts, and binding
// entity accounts to the virtual accounts of the login types.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "engine/testing/EngineTestPlatform.h"
#include "framework/utility/JsonDocument.h"

namespace Olvex::Engine::testing {
namespace {

// The two records differ only in their id, so a difference in their keys or files comes from that
// member alone.
const Json::Value kAccountA = J(LR"({"EAccountID":"A","LoginType":1})");
const Json::Value kAccountB = J(LR"({"EAccountID":"B","LoginType":1})");

// Each test gets a new platform folder and a new engine, so keys and open files do not carry over
// from one test to another.
class AccountConfigTest : public ::testing::Test {
protected:
    AccountConfigTest() : engine(new QXTEngineInterface) {}

    // The result tells three outcomes apart: the stored value, "dflt" when the file is open but
    // lacks the entry, and "untouched" when the store did not write to the buffer.
    std::wstring ReadString(const wchar_t* key, int fileType, const Json::Value& account) {
        wchar_t buffer[64] = L"untouched";
        engine->GetAccountConfigString(L"Data", key, L"dflt", buffer, 64, fileType, account);
        return buffer;
    }
    // Reads the file from disk without going through the engine, which separates what was written
    // out from what the store still holds in memory. A file that does not exist reads as null.
    Json::Value FileDocument(const std::string& name) {
        return Utility::ReadJsonDocument(platform.folder.WideFile(name), Utility::OptionMap());
    }

    // Members are destroyed in reverse order, so declaring the platform first keeps it alive until
    // the fixture has let go of its engine handle.
    EngineTestPlatform platform;
    Handle<QXTEngineInterface> engine;
};

TEST_F(AccountConfigTest, KeysFollowTheWholeRecord) {
    const std::wstring a = engine->GetAccountKey(kAccountA);
    // A GUID in text form has 32 hex digits and 4 hyphens, which makes 36 characters. The next
    // check rules out braces and upper-case digits.
    EXPECT_EQ(a.size(), 36u);
    EXPECT_EQ(a.find_first_of(L"ABCDEF{}"), std::wstring::npos) << a;
    EXPECT_EQ(engine->GetAccountKey(kAccountA), a);
    // This record is parsed anew, so the match proves that records are compared by value. The line
    // after it changes only LoginType and must get another key.
    EXPECT_EQ(engine->GetAccountKey(J(LR"({"EAccountID":"A","LoginType":1})")), a);
    EXPECT_NE(engine->GetAccountKey(J(LR"({"EAccountID":"A","LoginType":2})")), a);
    EXPECT_NE(engine->GetAccountKey(kAccountB), a);
    EXPECT_EQ(engine->GetAccountKey(Json::Value()), L"");
    // Another engine (another run) gives the same record another key.
    Handle<QXTEngineInterface> other(new QXTEngineInterface);
    EXPECT_NE(other->GetAccountKey(kAccountA), a);
}

// Every operation reaches the store under the account's key, for the six file types and no others.
TEST_F(AccountConfigTest, ReadsAndWritesGoToTheAccountsFileOfEachType) {
    struct Case {
        int fileType;
        bool stored;
    };
    // Types 1 and 8 lie just outside the accepted range and show both of its ends. Type 4 has its
    // own test with deferred writes.
    const std::vector<Case> cases = {
        {.fileType = 1, .stored = false}, {.fileType = 2, .stored = true}, {.fileType = 3, .stored = true},
        {.fileType = 5, .stored = true},  {.fileType = 7, .stored = true}, {.fileType = 8, .stored = false},
    };
    for (const Case& c : cases) {
        // A separate file for each type keeps a value written for one type from satisfying the
        // checks of the next.
        const std::string name = "a" + std::to_string(c.fileType) + ".json";
        const std::wstring path = platform.folder.WideFile(name);
        engine->OpenAccountConfig(path.c_str(), c.fileType, kAccountA);
        engine->SetAccountConfigString(L"Data", L"Text", L"v", c.fileType, 2, kAccountA);
        engine->SetAccountConfigInt(L"Data", L"Count", 7, c.fileType, 2, kAccountA);
        EXPECT_EQ(ReadString(L"Text", c.fileType, kAccountA), c.stored ? L"v" : L"untouched") << c.fileType;
        // The default -1 differs from the stored 7, so it can only mean that nothing was stored
        // for this type.
        EXPECT_EQ(engine->GetAccountConfigInt(L"Data", L"Count", -1, c.fileType, kAccountA),
                  c.stored ? 7 : -1)
            << c.fileType;
        // The preset text shows whether the store wrote to the output at all. The default 0 must
        // not appear: an open file gives 7, and a refused type leaves the preset.
        Json::Value json = J(L"\"untouched\"");
        engine->GetAccountConfigJson(L"Data", L"Count", J(L"0"), json, c.fileType, kAccountA);
        EXPECT_EQ(JsonToString(json), c.stored ? L"7" : L"untouched") << c.fileType;
        // Written at once (mode 2): the file holds the values.
        EXPECT_EQ(GetJsonString(GetJsonMember(FileDocument(name), L"Data", Json::Value()), L"Text", L""),
                  c.stored ? L"v" : L"")
            << c.fileType;
        // After the removal an accepted type reads "dflt" rather than "untouched", because its
        // file is still open and only the entry is gone.
        engine->RemoveAccountConfig(L"Data", L"Text", c.fileType, 2, kAccountA);
        EXPECT_EQ(ReadString(L"Text", c.fileType, kAccountA), c.stored ? L"dflt" : L"untouched")
            << c.fileType;
    }
    // Another account's files are its own.
    EXPECT_EQ(ReadString(L"Text", 3, kAccountB), L"untouched");
}

TEST_F(AccountConfigTest, DeferredWritesReachTheFileOnSave) {
    const std::wstring path = platform.folder.WideFile("deferred.json");
    engine->OpenAccountConfig(path.c_str(), 4, kAccountA);
    // Mode 3 keeps the value in memory: the file does not exist yet, while a read through the
    // engine already returns the new text.
    engine->SetAccountConfigString(L"Data", L"Text", L"later", 4, 3, kAccountA);
    EXPECT_TRUE(FileDocument("deferred.json").isNull());
    EXPECT_EQ(ReadString(L"Text", 4, kAccountA), L"later");
    // The save has to name the same file type and account as the write, since the two together
    // select the file.
    engine->SaveAccountConfig(4, kAccountA);
    EXPECT_EQ(
        GetJsonString(GetJsonMember(FileDocument("deferred.json"), L"Data", Json::Value()), L"Text", L""),
        L"later");
}

TEST_F(AccountConfigTest, AReadOfAnUnusedAccountMakesItsKey) {
    // No file was opened for this account, so the default 5 comes back; what matters is that the
    // read registers the key.
    EXPECT_EQ(engine->GetAccountConfigInt(L"Data", L"Count", 5, 3, kAccountB), 5);
    // The key exists now, so the account can be forgotten.
    EXPECT_TRUE(engine->ForgetAccount(kAccountB));
}

TEST_F(AccountConfigTest, ForgettingAnAccountDropsItsFilesAndItsKey) {
    // The account has no key yet, so this reports false. It must not create one either, or
    // forgetting would succeed for accounts that were never used.
    EXPECT_FALSE(engine->ForgetAccount(kAccountA));
    const std::wstring path = platform.folder.WideFile("forget.json");
    engine->OpenAccountConfig(path.c_str(), 3, kAccountA);
    engine->SetAccountConfigString(L"Data", L"Text", L"v", 3, 1, kAccountA);
    const std::wstring key = engine->GetAccountKey(kAccountA);
    EXPECT_TRUE(engine->ForgetAccount(kAccountA));
    // The second call fails because the first one erased the key, and looking for the record does
    // not bring it back.
    EXPECT_FALSE(engine->ForgetAccount(kAccountA));
    // This read gives the account a new key with no file opened under it, hence the untouched
    // buffer. The next line confirms that the key differs from the old one.
    EXPECT_EQ(ReadString(L"Text", 3, kAccountA), L"untouched");
    EXPECT_NE(engine->GetAccountKey(kAccountA), key);
}

TEST_F(AccountConfigTest, ForgettingTheNullAccountForgetsEveryAccount) {
    const std::wstring a = platform.folder.WideFile("all-a.json");
    const std::wstring d = platform.folder.WideFile("all-default.json");
    engine->OpenAccountConfig(a.c_str(), 3, kAccountA);
    // The null account has a file of its own under the empty key, beside the file of account A.
    engine->OpenAccountConfig(d.c_str(), 3, Json::Value());
    engine->SetAccountConfigString(L"Data", L"Text", L"a", 3, 1, kAccountA);
    engine->SetAccountConfigString(L"Data", L"Text", L"d", 3, 1, Json::Value());
    // Shows that the null account's value was readable before the forgetting. Without this, the
    // "untouched" expected below could also mean that the file was never opened.
    ASSERT_EQ(ReadString(L"Text", 3, Json::Value()), L"d");
    const std::wstring keyA = engine->GetAccountKey(kAccountA);

    EXPECT_TRUE(engine->ForgetAccount(Json::Value()));
    EXPECT_EQ(ReadString(L"Text", 3, Json::Value()), L"untouched");
    // Account A was not named in the call, yet its old key is gone, so this read runs under a new
    // key that has no file.
    EXPECT_EQ(ReadString(L"Text", 3, kAccountA), L"untouched");
    EXPECT_NE(engine->GetAccountKey(kAccountA), keyA);
}

// ---- Binding ---------------------------------------------------------------------------------------------

constexpr wchar_t kStartup[] =
    LR"({"SingleAccount":1,"VAccountList":[
    {"Type":99,"Identity":"multi","LoginType":[1,2]},
    {"Type":98,"Identity":"plain","LoginType":[1]}]})";

// The virtual accounts are not loaded by the fixture; each test calls LoadSingleAccount itself,
// because the login types are unknown to the engine until then.
class BindTest : public ::testing::Test {
protected:
    BindTest() : engine(new QXTEngineInterface) {}

    // The entity account ids bound to the login type's virtual account.
    std::set<Json::Value> Bound(int loginType) {
        Handle<Interface::VirtualAccountI> account;
        // Asks the platform's manager directly, so the result shows what was really bound and not
        // what the engine reported.
        platform.virtuals->GetVirtualAccount(account, engine->GetLoginTypeVAccount(loginType));
        std::set<Json::Value> ids;
        if (account)
            account->GetEntityAccounts(ids, Json::Value());
        // A login type without a virtual account, such as 97, leaves the handle empty and gives an
        // empty set, so callers can count in it without a special case.
        return ids;
    }

    EngineTestPlatform platform;
    Handle<QXTEngineInterface> engine;
};

// A plain TEST without the fixture, since each case needs its own platform with its own bindings
// and its own setting of the single-account rule.
TEST(BindOutcomesTest, OutcomesAndTheirTexts) {
    struct Case {
        const char* name;
        bool singleAccount;
        std::vector<std::wstring> boundBefore;  // ids bound to the virtual account of login type 99
        int loginType;
        Json::Value entity;
        int result;
        std::wstring error;  // "" and the result 1: the error stays as it was
        std::set<Json::Value> boundAfter;
    };
    // The entity is passed as a record while the ids bound beforehand are bare values. The cases
    // that bind A again therefore check that both forms are recognised as the same account.
    const Json::Value a = J(LR"({"EAccountID":"A"})");
    const std::vector<Case> cases = {
        {.name = "unsupported login type",
         .singleAccount = true,
         .boundBefore = {},
         .loginType = 5,
         .entity = a,
         .result = 0,
         .error = L"绑定虚拟账号失败:不支持的登录类型！",
         .boundAfter = {}},
        {.name = "first account",
         .singleAccount = true,
         .boundBefore = {},
         .loginType = 99,
         .entity = a,
         .result = 1,
         .error = L"",
         .boundAfter = {J(L"\"A\"")}},
        {.name = "second account, single-account rule",
         .singleAccount = true,
         .boundBefore = {L"B"},
         .loginType = 99,
         .entity = a,
         .result = -1,
         .error = L"绑定虚拟账号失败:当前系统不允许虚拟账号绑定多个实体账号！",
         .boundAfter = {J(L"\"B\"")}},
        {.name = "the same account again, single-account rule",
         .singleAccount = true,
         .boundBefore = {L"A"},
         .loginType = 99,
         .entity = a,
         .result = 1,
         .error = L"",
         .boundAfter = {J(L"\"A\"")}},
        {.name = "the same account again, several allowed",
         .singleAccount = false,
         .boundBefore = {L"A"},
         .loginType = 99,
         .entity = a,
         .result = 1,
         .error = L"",
         .boundAfter = {J(L"\"A\"")}},
        {.name = "second account, several allowed",
         .singleAccount = false,
         .boundBefore = {L"B"},
         .loginType = 99,
         .entity = a,
         .result = 1,
         .error = L"",
         .boundAfter = {J(L"\"A\""), J(L"\"B\"")}},
        {.name = "the platform refuses the binding",
         .singleAccount = true,
         .boundBefore = {},
         .loginType = 99,
         .entity = Json::Value(),
         .result = 0,
         .error = L"绑定虚拟账号失败:绑定实体账号失败！",
         .boundAfter = {}},
    };
    for (const Case& c : cases) {
        // The platform is created before the engine that uses it and is replaced for each case, so
        // bindings from an earlier case cannot count against the single-account rule.
        EngineTestPlatform fresh;
        Handle<QXTEngineInterface> probe(new QXTEngineInterface);
        Json::Value document = J(kStartup);
        // Overrides the startup value 1 with the setting of the case; the list of virtual accounts
        // stays the same.
        document[L"SingleAccount"] = c.singleAccount ? 1 : 0;
        probe->LoadSingleAccount(document);
        Handle<Interface::VirtualAccountI> virtualAccount;
        // The handle is fetched before the call under test and used again afterwards, so the ids
        // bound before and after are those of the same virtual account.
        fresh.virtuals->GetVirtualAccount(virtualAccount, probe->GetLoginTypeVAccount(99));
        // A fatal check, because the lines below dereference the handle.
        ASSERT_TRUE(virtualAccount) << c.name;
        for (const std::wstring& id : c.boundBefore)
            virtualAccount->BindEntityAccount(Json::Value(id));

        // Both outputs start with a known text, so the checks can tell an output that was left
        // alone from one that was set to null or cleared.
        Json::Value vAccount = J(L"\"before\"");
        std::wstring error = L"before";
        EXPECT_EQ(probe->BindVirtualAccount(c.loginType, c.entity, vAccount, error), c.result) << c.name;
        EXPECT_EQ(error, c.result == 1 ? L"before" : c.error) << c.name;
        // On success the output is the virtual account record of the login type. On failure, the
        // -1 of the single-account rule included, it keeps its earlier value.
        EXPECT_EQ(vAccount, c.result == 1 ? probe->GetLoginTypeVAccount(c.loginType) : J(L"\"before\""))
            << c.name;
        std::set<Json::Value> after;
        virtualAccount->GetEntityAccounts(after, Json::Value());
        // The whole set is compared, so a failed call must not have bound anything and a repeated
        // login must not have added a second entry.
        EXPECT_EQ(after, c.boundAfter) << c.name;
    }
}

TEST_F(BindTest, MissingManagerAndMissingVirtualAccountHaveTheirTexts) {
    // Loading comes first: without it login type 99 would be unknown, and the call would end with
    // the unsupported-type text before reaching the manager.
    engine->LoadSingleAccount(J(kStartup));
    // A manager that does not know the virtual account of the login type.
    platform.Remove(platform.virtuals);
    Json::Value vAccount;
    std::wstring error;
    EXPECT_EQ(engine->BindVirtualAccount(99, J(LR"({"EAccountID":"A"})"), vAccount, error), 0);
    EXPECT_EQ(error, L"绑定虚拟账号失败:获取虚拟账号服务接口失败！");
    // Here the account type check passes, as 1 is listed for login type 99, so the call gets as
    // far as the missing manager and returns 0.
    EXPECT_EQ(engine->BindVirtualAccountOfType(99, 1, J(LR"({"EAccountID":"A"})"), vAccount, error), 0);
    // The new manager has no virtual accounts, so the lookup of the manager now succeeds and the
    // next step, finding the virtual account, fails.
    platform.Add(Handle<Host::VirtualAccountMgr>(new Host::VirtualAccountMgr));
    error.clear();
    EXPECT_EQ(engine->BindVirtualAccount(99, J(LR"({"EAccountID":"A"})"), vAccount, error), 0);
    EXPECT_EQ(error, L"绑定虚拟账号失败:获取虚拟账号失败！");
    // None of the three failed calls may have written to the output.
    EXPECT_TRUE(vAccount.isNull());
}

TEST_F(BindTest, OfTypeChecksTheAccountTypeAndBindsOnlyFromLoginType99) {
    engine->LoadSingleAccount(J(kStartup));
    const Json::Value a = J(LR"({"EAccountID":"A"})");
    struct Case {
        int loginType;
        int accountType;
        int result;
        bool bound;
    };
    // In order: 98 does not list account type 2; 97 is not configured; 98 with type 1 is accepted
    // but binds nothing, being below 99; 99 lists only 1 and 2, so 3 is refused; 99 with type 2
    // binds.
    const std::vector<Case> cases = {
        {.loginType = 98, .accountType = 2, .result = 0, .bound = false},
        {.loginType = 97, .accountType = 1, .result = 0, .bound = false},
        {.loginType = 98, .accountType = 1, .result = 1, .bound = false},
        {.loginType = 99, .accountType = 3, .result = 0, .bound = false},
        {.loginType = 99, .accountType = 2, .result = 1, .bound = true},
    };
    // The cases share one engine and platform. Only the last one binds, so its account cannot show
    // up in the counts of the earlier ones.
    for (const Case& c : cases) {
        Json::Value vAccount = J(L"\"before\"");
        std::wstring error = L"before";
        EXPECT_EQ(engine->BindVirtualAccountOfType(c.loginType, c.accountType, a, vAccount, error), c.result)
            << c.loginType << "/" << c.accountType;
        // This holds for the refused cases too, since a failed check of the login type or account
        // type returns 0 without a text.
        EXPECT_EQ(error, L"before");
        EXPECT_EQ(vAccount, c.bound ? engine->GetLoginTypeVAccount(99) : J(L"\"before\""));
        EXPECT_EQ(Bound(c.loginType).count(J(L"\"A\"")), c.bound ? 1u : 0u) << c.loginType;
    }
    // A second account under the same login type: no single-account rule here.
    Json::Value vAccount;
    std::wstring error;
    // The startup document sets SingleAccount to 1, and A is bound already. B is still accepted,
    // which leaves two bound ids; BindVirtualAccount would answer -1 here.
    EXPECT_EQ(engine->BindVirtualAccountOfType(99, 1, J(LR"({"EAccountID":"B"})"), vAccount, error), 1);
    EXPECT_EQ(Bound(99).size(), 2u);
}

TEST_F(BindTest, LoginTypeVAccountIsACopyOrNull) {
    engine->LoadSingleAccount(J(kStartup));
    EXPECT_EQ(GetJsonString(engine->GetLoginTypeVAccount(99), L"Identity", L""), L"multi");
    // Login type 3 is not in the startup list, so the result is null and not an empty object.
    EXPECT_TRUE(engine->GetLoginTypeVAccount(3).isNull());
}

}  // namespace
}  // namespace Olvex::Engine::testing
