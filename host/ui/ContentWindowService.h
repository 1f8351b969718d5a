// The simulated content-window service "Olvex.Platform.Service.ContentWindowSvc": the providers that
// components register, and the making of content windows by type, the platform's own ("TradePanelCaption",
// "MoneyBar") or a provider's.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "Olvex/Interface/UIServices.h"
#include "host/UiThread.h"
#include "host/services/HostService.h"
#include "port/Mutex.h"

namespace Olvex::Host {

// Registration may run on any thread; a provider registered already is not added again. Content windows
// are made on the UI thread only (a window belongs to the thread that makes it): elsewhere
// CreateContentWindow leaves the handle empty. A type of the platform's own is made by the service, as a
// hidden top-level window of that class; any other type goes to the providers in registration order,
// each asked only when its GetContentWindowTypes (asked at each creation, so a provider may change it)
// lists the type, until one makes a window. Providers are called without the service's lock, so they may
// call the service again. An unknown type gives an empty handle.
class ContentWindowService final : public HostService, public Interface::ContentWindowSvcI {
public:
    explicit ContentWindowService(UiThread& ui);
    ~ContentWindowService() override;

    void RegisterProvider(Utility::Handle<Interface::ContentWindowProviderI> provider) override;
    void UnregisterProvider(Utility::Handle<Interface::ContentWindowProviderI> provider) override;
    void CreateContentWindow(Utility::Handle<Interface::ContentWindowI>& window, const std::wstring& type,
                             const Utility::OptionMap& params) override;

    std::size_t ProviderCount();
    // The types the providers offer now, in registration order.
    std::vector<std::wstring> ProviderTypes();

private:
    std::vector<Utility::Handle<Interface::ContentWindowProviderI>> Providers();

    UiThread& ui_;
    Port::Mutex mutex_;
    std::vector<Utility::Handle<Interface::ContentWindowProviderI>> providers_ GUARDED_BY(mutex_);
};

}  // namespace Olvex::Host
