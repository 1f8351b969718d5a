// The content-window base: instance ids, "UpdateState", the data-unit lookups, the type, the stored state
// and the linked contract.
#include "framework/kernel/ContentWindow.h"

#include <gtest/gtest.h>

#include <cwctype>

#include "framework/json/Json.h"
#include "framework/kernel/ContractKey.h"
#include "framework/kernel/testing/FakePlatform.h"

namespace Olvex::Kernel {
namespace {

using Utility::Handle;

// Checks the base through a subclass that adds nothing, so each answer seen is the base's own. Two
// table-driven suites carry most cases: one sends a command and compares the active flag before
// and after, the other stores an id, looks the unit up and counts how often the fake kernel was
// asked. The lookup suite needs a PlatformScope to have a kernel, and the test without a kernel
// depends on there being none. The remaining tests start from non-default or stale values, so that
// a setter or getter that did nothing would be noticed.
class PlainWindow : public ContentWindow {};

// Adds nothing to JsonDataUnit; its type alone lets the handle conversion in FindDataUnit succeed.
class TestDataUnit : public Utility::JsonDataUnit {};

// Shared but no data unit: the kernel can hold it and a window can link it, yet a lookup must come
// back empty.
class NotADataUnit : public virtual Utility::Shared {};

// Accepts the 8-4-4-4-12 form: 32 hex digits and 4 hyphens make 36 characters. Braces would make
// it 38 and fail on the size.
bool IsLowerGuidText(const std::wstring& text) {
    if (text.size() != 36)
        return false;
    for (size_t i = 0; i < text.size(); ++i) {
        const wchar_t c = text[i];
        // Each hyphen follows its group: 8, then 8+1+4 = 13, then 18 and 23, which leaves 24 to 35
        // for the last twelve digits. A hyphen elsewhere fails the digit test.
        if (i == 8 || i == 13 || i == 18 || i == 23) {
            if (c != L'-')
                return false;
        } else if (!((c >= L'0' && c <= L'9') || (c >= L'a' && c <= L'f'))) {
            return false;
        }
    }
    return true;
}

TEST(ContentWindow, EachWindowHasItsOwnFixedLowerCaseGuid) {
    Handle<PlainWindow> first(new PlainWindow);
    Handle<PlainWindow> second(new PlainWindow);
    // A copy, not a reference: GetInstanceID returns the field itself, and the last check would
    // otherwise compare the field with itself.
    const std::wstring id = first->GetInstanceID();
    EXPECT_TRUE(IsLowerGuidText(id)) << Utility::WideToUtf8(id);
    EXPECT_TRUE(IsLowerGuidText(second->GetInstanceID()));
    EXPECT_NE(id, second->GetInstanceID());
    first->SetType(L"X");
    EXPECT_EQ(first->GetInstanceID(), id);
}

struct UpdateStateCase {
    const char* name;
    std::wstring command;
    Utility::OptionMap params;
    bool activeBefore;
    bool activeAfter;
};

class ContentWindowUpdateState : public ::testing::TestWithParam<UpdateStateCase> {};

TEST_P(ContentWindowUpdateState, SetsTheActiveFlagOnlyForTheExactWord) {
    const UpdateStateCase& c = GetParam();
    Handle<PlainWindow> window(new PlainWindow);
    // The active flag starts false and has no setter, so a row that begins active gets there
    // through the command itself.
    if (c.activeBefore)
        window->ExecuteCommand(L"UpdateState", {{L"State", L"Active"}});
    // Stops the row here if the starting state was not reached, since the final check would then
    // prove nothing.
    ASSERT_EQ(window->IsActive(), c.activeBefore);
    std::shared_ptr<std::wstring> answer = window->ExecuteCommand(c.command, c.params);
    // Must be an assertion that ends the test, because the next line dereferences the pointer.
    ASSERT_TRUE(answer);
    EXPECT_TRUE(answer->empty());
    EXPECT_EQ(window->IsActive(), c.activeAfter);
}

// The rows that go from active to inactive show that a wrong or missing word clears the flag and
// does not just leave it. The two rows with other commands carry a State that would flip the flag
// if the command were taken: "updatestate" with "Inactive" would turn true to false, and "Refresh"
// with "Active" would turn false to true.
INSTANTIATE_TEST_SUITE_P(Commands, ContentWindowUpdateState,
                         ::testing::Values(UpdateStateCase{.name = "Active",
                                                           .command = L"UpdateState",
                                                           .params = {{L"State", L"Active"}},
                                                           .activeBefore = false,
                                                           .activeAfter = true},
                                           UpdateStateCase{.name = "LowerCase",
                                                           .command = L"UpdateState",
                                                           .params = {{L"State", L"active"}},
                                                           .activeBefore = true,
                                                           .activeAfter = false},
                                           UpdateStateCase{.name = "OtherWord",
                                                           .command = L"UpdateState",
                                                           .params = {{L"State", L"Inactive"}},
                                                           .activeBefore = true,
                                                           .activeAfter = false},
                                           UpdateStateCase{.name = "NoState",
                                                           .command = L"UpdateState",
                                                           .params = {{L"Other", L"Active"}},
                                                           .activeBefore = true,
                                                           .activeAfter = false},
                                           UpdateStateCase{.name = "OtherCommandKeepsActive",
                                                           .command = L"updatestate",
                                                           .params = {{L"State", L"Inactive"}},
                                                           .activeBefore = true,
                                                           .activeAfter = true},
                                           UpdateStateCase{.name = "OtherCommandKeepsInactive",
                                                           .command = L"Refresh",
                                                           .params = {{L"State", L"Active"}},
                                                           .activeBefore = false,
                                                           .activeAfter = false}),
                         [](const ::testing::TestParamInfo<UpdateStateCase>& info) {
                             // The name becomes part of the test's name, so it must be unique in
                             // the table and hold only letters, digits and underscores.
                             return std::string(info.param.name);
                         });

TEST(ContentWindow, TypeComparisonIsExact) {
    Handle<PlainWindow> window(new PlainWindow);
    window->SetType(L"CWHotKeyOrderMonitor");
    EXPECT_EQ(window->GetType(), L"CWHotKeyOrderMonitor");
    EXPECT_TRUE(window->IsType(L"CWHotKeyOrderMonitor"));
    EXPECT_FALSE(window->IsType(L"cwhotkeyordermonitor"));
    // With a type set, the empty text is no wildcard.
    EXPECT_FALSE(window->IsType(L""));
}

TEST(ContentWindow, StoresWhatTheFrameSetsAndAnswersTheDefaults) {
    Handle<PlainWindow> window(new PlainWindow);
    EXPECT_EQ(window->GetParent(), nullptr);
    EXPECT_FALSE(window->IsShown());
    EXPECT_EQ(window->GetTag(), 0);
    // Not a real window. The base stores the handle and gives it back without using it, so any
    // value but null will do.
    HWND parent = reinterpret_cast<HWND>(static_cast<std::uintptr_t>(0x1234));
    window->SetParent(parent);
    window->Show(true);
    window->SetTag(7);
    EXPECT_EQ(window->GetParent(), parent);
    EXPECT_TRUE(window->IsShown());
    EXPECT_EQ(window->GetTag(), 7);

    EXPECT_EQ(window->GetHwnd(), nullptr);
    EXPECT_EQ(window->PreTranslateMessage(nullptr), FALSE);
    EXPECT_EQ(window->Operation9(1, 2, 3), 1);
    EXPECT_FALSE(window->Operation13(1));
    EXPECT_FALSE(window->Operation14(L"x", 1));
    EXPECT_EQ(window->Operation31(1, 2), 0);
    EXPECT_EQ(window->BuildMenu(nullptr, 0, 0, 0, {}), nullptr);
    // Starts as 5 because a default value is already null and could not show that Operation32
    // overwrote it.
    Json::Value out(5);
    EXPECT_EQ(window->Operation32(out), 1);
    EXPECT_TRUE(out.isNull());
    RECT words = window->Operation34();
    // The bitwise OR is zero only when all four are zero. A sum could hide values that cancel out,
    // such as 3 and -3.
    EXPECT_EQ(words.left | words.top | words.right | words.bottom, 0);

    Handle<NotADataUnit> object(new NotADataUnit);
    window->SetLinkedObject(Handle<Utility::Shared>(object.get()));
    EXPECT_TRUE(window->GetLinkedObject() == object);
    EXPECT_EQ(window->Operation33(Handle<Utility::Shared>(object.get())), 0);
    // One reference is the local handle and one is the window's linked object. The temporary
    // handles passed to SetLinkedObject and Operation33 are gone by the end of their statements;
    // had Operation33 kept its argument, the count would be 3.
    EXPECT_EQ(object->GetRef(), 2) << "the window's handle and the test's";
}

// One lookup and its outcome. The query count is kept apart from the found flag because an unknown
// id and an empty id both find nothing, but only the unknown one reaches the kernel.
struct DataUnitCase {
    const char* name;
    std::wstring id;      // the window's id
    bool registered;      // the kernel holds an object under "unit-1"
    bool isDataUnit;      // of the data-unit type
    int expectedQueries;  // of the id
    bool expectedFound;
};

class ContentWindowDataUnit : public ::testing::TestWithParam<DataUnitCase> {};

TEST_P(ContentWindowDataUnit, FindsOnlyDataUnitsAndNeverAsksForAnEmptyId) {
    const DataUnitCase& c = GetParam();
    // Declared first so that it outlives the windows and handles made below.
    testing::PlatformScope scope;
    if (c.registered) {
        // Both branches are turned into the same handle type, since the conditional operator needs
        // a common type and the two classes are unrelated handles otherwise.
        Handle<Utility::Shared> object = c.isDataUnit ? Handle<Utility::Shared>(new TestDataUnit)
                                                      : Handle<Utility::Shared>(new NotADataUnit);
        scope.platform.kernel->SetObject(L"unit-1", object);
    }
    // The two ids live in separate fields but share one lookup, so each row must hold for both.
    for (bool persistent : {true, false}) {
        SCOPED_TRACE(persistent ? "persistent" : "transient");
        // A new window each round, so the transient round cannot succeed through a persistent id
        // left from the round before.
        Handle<PlainWindow> window(new PlainWindow);
        // Both rounds share one kernel, so only the difference from this count belongs to the
        // current round.
        const int before = scope.platform.kernel->ObjectQueries(c.id);
        Handle<Utility::JsonDataUnit> unit;
        if (persistent) {
            window->SetPersistentDataID(c.id, {{L"ignored", L"1"}});
            EXPECT_EQ(window->GetPersistentDataID(), c.id);
            // The argument is ignored; 99 here and 0 in the other branch must give the same kind
            // of answer.
            unit = window->GetPersistentDataUnit(99);
        } else {
            window->SetTransientDataID(c.id, {});
            EXPECT_EQ(window->GetTransientDataID(), c.id);
            unit = window->GetTransientDataUnit(0);
        }
        EXPECT_EQ(static_cast<bool>(unit), c.expectedFound);
        EXPECT_EQ(scope.platform.kernel->ObjectQueries(c.id) - before, c.expectedQueries);
    }
}

// An object is registered in each row, so a miss comes from the id or the type and not from a bare
// kernel. "OtherType" asks once and fails in the conversion, "Unknown" asks once and gets no
// object, and "EmptyId" returns before asking, hence 0 queries.
INSTANTIATE_TEST_SUITE_P(Lookups, ContentWindowDataUnit,
                         ::testing::Values(DataUnitCase{.name = "Found",
                                                        .id = L"unit-1",
                                                        .registered = true,
                                                        .isDataUnit = true,
                                                        .expectedQueries = 1,
                                                        .expectedFound = true},
                                           DataUnitCase{.name = "OtherType",
                                                        .id = L"unit-1",
                                                        .registered = true,
                                                        .isDataUnit = false,
                                                        .expectedQueries = 1,
                                                        .expectedFound = false},
                                           DataUnitCase{.name = "Unknown",
                                                        .id = L"unit-2",
                                                        .registered = true,
                                                        .isDataUnit = true,
                                                        .expectedQueries = 1,
                                                        .expectedFound = false},
                                           DataUnitCase{.name = "EmptyId",
                                                        .id = L"",
                                                        .registered = true,
                                                        .isDataUnit = true,
                                                        .expectedQueries = 0,
                                                        .expectedFound = false}),
                         [](const ::testing::TestParamInfo<DataUnitCase>& info) {
                             return std::string(info.param.name);
                         });

// No PlatformScope is made here. The id is not empty, so the empty result has to come from the
// kernel check in FindDataUnit.
TEST(ContentWindow, NoKernelNoDataUnit) {
    Handle<PlainWindow> window(new PlainWindow);
    window->SetPersistentDataID(L"unit-1", {});
    EXPECT_FALSE(window->GetPersistentDataUnit(0));
}

TEST(ContentWindow, LinkedContractRoundTripsWhileTheContractKeyStaysEmpty) {
    Handle<PlainWindow> window(new PlainWindow);
    ContractKey key;
    // Text and value start filled, so the checks below show that an unset contract overwrites the
    // caller's variables and does not leave them alone.
    std::wstring text = L"stale";
    Json::Value value(3);
    window->GetLinkedContract(key, text, value);
    EXPECT_EQ(key.MarketID, -1);
    EXPECT_TRUE(key.QXCode.empty());
    EXPECT_TRUE(text.empty());
    EXPECT_TRUE(value.isNull());

    // The numbers 12, 3 and 4 differ, so fields copied into each other's place would be noticed.
    ContractKey linked{.MarketID = 12, .QXCode = L"IF2406", .Market = 3, .Serial = 4};
    Json::Value record(Json::objectValue);
    record[L"ContractCode"] = L"IF2406";
    window->SetLinkedContract(linked, L"沪深300", record);
    window->GetLinkedContract(key, text, value);
    EXPECT_EQ(key.MarketID, 12);
    EXPECT_EQ(key.QXCode, L"IF2406");
    EXPECT_EQ(key.Market, 3);
    EXPECT_EQ(key.Serial, 4);
    EXPECT_EQ(text, L"沪深300");
    EXPECT_EQ(value, record);
    std::wstring onlyText;
    window->GetLinkedContractText(onlyText);
    EXPECT_EQ(onlyText, L"沪深300");

    // Filled with values unlike the empty key, and asked while a contract is linked: an untouched
    // key would keep MarketID 1, and the linked one would give 12. Only a reset gives -1.
    ContractKey base{.MarketID = 1, .QXCode = L"x", .Market = 1, .Serial = 1};
    window->GetContractKey(base);
    EXPECT_EQ(base.MarketID, -1);
    EXPECT_TRUE(base.QXCode.empty());
    EXPECT_EQ(base.Market, -1);
    EXPECT_EQ(base.Serial, -1);
}

}  // namespace
}  // namespace Olvex::Kernel
