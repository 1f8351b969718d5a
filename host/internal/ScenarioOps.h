// The tables that map a scenario's operation names to calls of the engine and contract services, with
// the argument kinds each operation takes. Internal to the scenario code.
#pragma once

#include <cstddef>
#include <map>
#include <string>
#include <vector>

#include "Olvex/Interface/QXTContract.h"
#include "Olvex/Interface/QXTEngine.h"
#include "framework/json/Value.h"

namespace Olvex::Host {
struct ScenarioStep;
}

namespace Olvex::Host::internal {

// The arguments of one call, already checked against the operation's kinds (CheckArguments), so the
// accessors only convert. An absent or null optional argument gives the kind's default.
class Arguments {
public:
    // `windows` resolves the window names of "$win:NAME" arguments; without it they give null.
    explicit Arguments(const Json::Value& args, const std::map<std::wstring, HWND>* windows = nullptr)
        : args_(args), windows_(windows) {}

    const Json::Value& J(unsigned i) const;
    int I(unsigned i) const;
    double D(unsigned i) const;
    std::wstring T(unsigned i) const;
    HWND W(unsigned i) const;

private:
    const Json::Value& args_;
    const std::map<std::wstring, HWND>* windows_;
};

// The prefix of a window argument given by name.
inline constexpr wchar_t kWindowPrefix[] = L"$win:";

// `kinds` has one letter per argument: J any JSON value, I int, D number, T text, W window handle (0,
// null or "$win:NAME"). A capital letter is a required argument, a small one an optional trailing one.
// `params` names the arguments, separated by spaces, one per kind.
struct EngineOperation {
    const wchar_t* name;
    const char* kinds;
    const char* params;
    Json::Value (*run)(Interface::QXTEngineI& engine, const Arguments& args);
};

struct ContractOperation {
    const wchar_t* name;
    const char* kinds;
    const char* params;
    Json::Value (*run)(Interface::QXTContractI& contracts, const Arguments& args);
};

// Null for a name that is not in the table.
const EngineOperation* FindEngineOperation(const std::wstring& name);
const ContractOperation* FindContractOperation(const std::wstring& name);

// Every operation of both tables, one line each with its arguments' names (optional ones in brackets).
std::wstring OperationsHelp();

// The `count` names of the engine's (or the contract service's) operations nearest to `name`, fewest edits
// first.
std::vector<std::wstring> NearestOperations(const std::wstring& name, bool engine, std::size_t count = 3);

// The empty text when `args` (an array, or null for none) fits `kinds`; otherwise what does not fit.
std::wstring CheckArguments(const char* kinds, const Json::Value& args);

// The window names of the "$win:NAME" arguments of a call or contract step (checked already), in order.
std::vector<std::wstring> WindowNames(const ScenarioStep& step);

}  // namespace Olvex::Host::internal
