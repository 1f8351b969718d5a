// The order control's interface and the registry of live controls.
#include "platform/KZCtrls/OrderUniformControl.h"

#include <mutex>
#include <unordered_set>

namespace {

struct LiveControls {
    std::mutex mutex;
    std::unordered_set<std::uintptr_t> addresses;
};

LiveControls& Live() {
    static auto* live = new LiveControls;  // controls may outlive the static objects at exit
    return *live;
}

}  // namespace

COrderUniformControl::COrderUniformControl(const Json::Value& tradeAccount) : m_tradeAccount(tradeAccount) {
    std::lock_guard<std::mutex> lock(Live().mutex);
    Live().addresses.insert(reinterpret_cast<std::uintptr_t>(this));
}

COrderUniformControl::~COrderUniformControl() {
    std::lock_guard<std::mutex> lock(Live().mutex);
    Live().addresses.erase(reinterpret_cast<std::uintptr_t>(this));
}

COrderUniformControl* COrderUniformControl::FindLive(std::uint64_t address) {
    if (address == 0 || address > UINTPTR_MAX)
        return nullptr;
    std::lock_guard<std::mutex> lock(Live().mutex);
    if (!Live().addresses.count(static_cast<std::uintptr_t>(address)))
        return nullptr;
    return reinterpret_cast<COrderUniformControl*>(static_cast<std::uintptr_t>(address));
}

void COrderUniformControl::OnUserCfgChanged() {}

bool COrderUniformControl::IsConcernedMsg(DWORD /*msgId*/, const Json::Value& /*param*/) {
    return true;
}

bool COrderUniformControl::OnStepDataReturn(HWND /*hwnd*/, const Json::Value& /*head*/,
                                            const Json::Value& /*body*/) {
    return false;
}

long COrderUniformControl::OnConnectFail() {
    return 0;
}

void COrderUniformControl::UpdateCancelItems() {}

bool COrderUniformControl::UpdateTradeItems(HWND /*hwnd*/, const Json::Value& /*account*/,
                                            const Json::Value& /*head*/, const Json::Value& /*body*/,
                                            bool /*refresh*/) {
    return false;
}

void COrderUniformControl::UpdateTradeAccount(const Json::Value& account) {
    m_tradeAccount = account;
}

int COrderUniformControl::CancelOrderByFilterWithConformProcess(const Json::Value& /*orders*/, HWND /*hwnd*/,
                                                                unsigned int /*options*/) {
    return -1;
}

int COrderUniformControl::InsertOrderWithConfirmProcess(const Json::Value& /*order*/, HWND /*hwnd*/,
                                                        int /*origin*/, unsigned int /*options*/,
                                                        bool /*confirmed*/) {
    return -1;
}

void COrderUniformControl::EndSmartOrder() {
    ++endSmartOrders_;
}
