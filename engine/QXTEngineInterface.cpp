// The engine service as a whole: construction, start and stop, the sequence counter, the component record
// and the forwarding to the trade frame service.
#include "engine/QXTEngineInterface.h"

#include "Olvex/Interface/ServiceIds.h"
#include "framework/json/Json.h"
#include "framework/kernel/Kernel.h"
#include "framework/kernel/ServiceGetters.h"
#include "orders/OrderByStrategy.h"
#include "platform/KZSvc/LoggerMgr.h"
#include "ui/SoundNotify.h"
#include "ui/TradeMonitorDlg.h"

using Olvex::Utility::Handle;
namespace Interface = Olvex::Interface;

QXTEngineInterface::QXTEngineInterface()
    : Olvex::Kernel::ServiceInterface(Interface::kQXTEngineServiceId, Interface::kQXTEngineServiceVersion),
      serial_(NextEngineSerial()) {
    sequenceNo_.store(2000);
    configStore_.SetLogSink([this](const std::wstring& line) { WriteEngineLog(14, line, L"", L""); });
    soundNotify_ = std::make_unique<CSoundNotify>(this);
    strategy_ = std::make_unique<OrderByStrategy>();
}

QXTEngineInterface::~QXTEngineInterface() {
    StopCancelOrderThread();
    // Detaches it: no callback of it runs after this.
    soundNotify_.reset();
    strategy_.reset();
}

void QXTEngineInterface::StartService() {
    LoadLoggerMgr();
    const Json::Value document = ReadStartupDocument();
    LoadSoftwareType(document);
    LoadSingleAccount(document);
    LoadLoginTypeVAccounts(document);
    cloudEnabled_ = ReadCloudEnabled(document);
    soundNotify_->RegisterTimedSounds();
    SetGlobalString(L"StartTime", GetCurrentDateTime());
    StartCancelOrderThread();
}

void QXTEngineInterface::StopService() {
    soundNotify_->UnregisterTimedSounds();
    // On the monitor's own thread; this waits until its window is gone.
    DestroyTradeMonitorDlg();
    StopCancelOrderThread();
    // The log must not lose the lines of a run that ends right after the stop.
    if (KZSvc::LoggerMgr* mgr = GetEngineLoggerMgr())
        mgr->Flush();
}

int QXTEngineInterface::NextSequenceNo() {
    return sequenceNo_.fetch_add(1);
}

void QXTEngineInterface::GetComponentInfo(Json::Value& info) {
    if (!info.isNull() && !info.isObject())
        return;
    info[L"ComponentID"] = L"2";
    info[L"ComponentName"] = L"交易引擎模块";
    info[L"ComponentAuthor"] = L"Olvex Engine Team";
    info[L"ComponentFile"] = L"libQXTEngine.so";
    info[L"ComponentCreateDate"] = 20161222;
    info[L"ComponentModifyDate"] = 20161220;
    info[L"ComponentVersion"] = L"B001";
}

std::intptr_t QXTEngineInterface::ForwardToFrame(void* request) {
    if (!Olvex::Kernel::GetKernel())
        return 0;
    Handle<Interface::QXTFrameI> frame = Olvex::Kernel::GetQXTFrameService();
    // The frame's own QXTI part is a sibling interface of the same object.
    Handle<Interface::QXTI> frameQxt(frame);
    if (!frameQxt)
        return 0;
    return frameQxt->ForwardToFrame(request);
}
