// The order control's interface, its orders and cancels through the engine, and the registry of live
// controls.
#include "platform/KZCtrls/OrderUniformControl.h"

#include <mutex>
#include <unordered_set>

#include "Olvex/Interface/FunctionIds.h"
#include "Olvex/Interface/QXTEngine.h"
#include "Olvex/Interface/Service.h"
#include "Olvex/Interface/ServiceIds.h"
#include "framework/json/Json.h"

using Olvex::Utility::Handle;
namespace Interface = Olvex::Interface;

namespace {

struct PlatformKernel {
    std::mutex mutex;
    Handle<Interface::KernelI> kernel;
};

PlatformKernel& Platform() {
    static auto* platform = new PlatformKernel;  // read by controls that may outlive the static objects
    return *platform;
}

// Asked afresh for every operation, so that no control reaches an engine after it has been unregistered.
Handle<Interface::QXTEngineI> FindEngine() {
    Handle<Interface::KernelI> kernel;
    {
        std::lock_guard<std::mutex> lock(Platform().mutex);
        kernel = Platform().kernel;
    }
    if (!kernel)
        return {};
    Handle<Olvex::Utility::Shared> object;
    kernel->QueryObject(object, Interface::kAPIMgrServiceId);
    Handle<Interface::APIMgrI> registry(object);
    if (!registry)
        return {};
    Handle<Interface::ServiceInterfaceI> service;
    registry->QueryService(service, Interface::kQXTEngineServiceId, 1);
    return Handle<Interface::QXTEngineI>(service);
}

bool HasAccountId(const Json::Value& account) {
    return !GetJsonMember(account, L"EAccountID", Json::Value()).isNull();
}

// An answer of the engine that says the account took the request.
bool Taken(const Json::Value& answer) {
    return answer.isObject() && !HasJsonMember(answer, L"ErrorCode");
}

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
    return true;
}

void COrderUniformControl::UpdateTradeAccount(const Json::Value& account) {
    m_tradeAccount = account;
}

void COrderUniformControl::SetPlatformKernel(Handle<Interface::KernelI> kernel) {
    Handle<Interface::KernelI> released;  // released after the lock
    std::lock_guard<std::mutex> lock(Platform().mutex);
    released = std::move(Platform().kernel);
    Platform().kernel = std::move(kernel);
}

int COrderUniformControl::CancelOrderByFilterWithConformProcess(const Json::Value& orders, HWND hwnd,
                                                                unsigned int /*options*/) {
    // Copies: the engine's prompt runs a message loop, in which this control may take a new account and
    // the caller's value may change.
    const Json::Value account = m_tradeAccount;
    const Json::Value list = orders;
    if (!list.isArray() || !HasAccountId(account))
        return -1;
    Handle<Interface::QXTEngineI> engine = FindEngine();
    if (!engine)
        return -1;
    int asked = 0;
    int taken = 0;
    for (const Json::Value& order : list) {
        const Json::Value number = GetJsonMember(order, L"65", Json::Value());
        if (number.isNull())
            continue;
        Json::Value cancel(Json::objectValue);
        cancel[L"65"] = number;
        ++asked;
        if (Taken(engine->DoTradeAction(account, Interface::FUN_CANCEL_ORDER, cancel, Json::Value(), hwnd)))
            ++taken;
    }
    return asked > 0 && taken == 0 ? -1 : taken;
}

int COrderUniformControl::InsertOrderWithConfirmProcess(const Json::Value& order, HWND hwnd, int /*origin*/,
                                                        unsigned int /*options*/, bool /*confirmed*/) {
    return InsertOrderOfAccount(Json::Value(m_tradeAccount), order, hwnd);
}

int COrderUniformControl::InsertOrderOfAccount(const Json::Value& account, const Json::Value& order,
                                               HWND hwnd) {
    // Copies, as for the cancels.
    const Json::Value owner = account;
    const Json::Value record = order;
    if (!record.isObject() || !HasAccountId(owner))
        return -1;
    Handle<Interface::QXTEngineI> engine = FindEngine();
    if (!engine)
        return -1;
    return Taken(engine->DoTradeAction(owner, Interface::FUN_INSERT_ORDER, record, Json::Value(), hwnd)) ? 0
                                                                                                         : -1;
}

void COrderUniformControl::EndSmartOrder() {
    ++endSmartOrders_;
}
