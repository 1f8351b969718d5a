// What every host interface header needs: handles, option maps, window types, and the declarations of the
// records that travel through the interfaces but are defined by their own owners.
#pragma once

#include <map>
#include <string>

#include "OlvexUtility/Api.h"
#include "OlvexUtility/Handle"
#include "OlvexUtility/Shared"
#include "OlvexUtility/StringUtil.h"
#include "port/WinTypes.h"

// The JSON value of the system's JSON library (framework/json/Json.h). Interfaces take it by reference
// and return it by value; both are fine with the declaration alone, so these headers do not pull in the
// library. Callers and implementations include framework/json/Json.h.
namespace Json {
class Value;
}

// Records declared in headers of their own: the contract key (ContractKey.h), and the quote and option
// records of the platform's quote services (QuoteRecords.h; their layout beyond the members this system
// reads is the platform's).
struct ContractKey;
struct StockInfo;
struct OptionInfo;
// The caller's quote record of 960 bytes, filled by the quote service in one piece.
struct QuoteSnapshot;
// {wide text of 520 characters; Json::Value}, zero-filled by whoever hands it to QXTI::OnOperation.
struct OperationResult;

// A window message record and a menu handle of the window system; the interfaces only pass them on.
struct MSG;
struct HMENU__;
using HMENU = HMENU__*;

namespace Olvex::Utility {
// The host's data unit, found through KernelI::QueryObject by its id.
class JsonDataUnit;
}  // namespace Olvex::Utility
