// A contract set: the contracts of a market as the simulated platform knows them (account records and
// keys, quote names, options' underlyings, main contracts, option markets), put into the simulated
// accounts and quote services in one go.
#pragma once

#include <string>

#include "framework/json/Value.h"
#include "host/services/EntityAccounts.h"
#include "host/services/QuoteServices.h"

namespace Olvex::Host {

// The set is a JSON object (client/contracts/ holds a sample as a UTF-8 file):
//   {"OptionMarkets": [market id, ...],
//    "Contracts": [{"Record": numeric-form contract record ({"54", "63", ...}),
//                   "Key": contract key {"MarketID", "QXCode", "Market", "Serial"},
//                   "Name": quote display name (optional), "PriceScale": int (optional, default 1),
//                   "Underlying": key of an option's underlying (options only)}, ...],
//    "MainContracts": [{"Key": key, "Name": quote display name (holding 主力), "Actual": key}, ...]}
// Every member may be missing. The whole set is checked before anything is put anywhere: false, with
// `error` saying which entry is wrong and nothing changed, for a set of another form.
//
// The account (when given) gets every contract with its record and key; the quote service (when given)
// the names, scales and main contracts; the options service (when given) the option markets and the
// underlyings.
bool ApplyContractSet(const Json::Value& set, EntityAccount* account, BaseQuoteDataService* quotes,
                      OptionsDataService* options, std::wstring* error = nullptr);

}  // namespace Olvex::Host
