// The contract key with its JSON form complete: the record of the interfaces and the JSON value its
// functions take and return. The functions are defined in this library.
#pragma once

#include "Olvex/Interface/ContractKey.h"
#include "framework/json/Value.h"
