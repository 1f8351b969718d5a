// The simulated content-window service: providers and the making of content windows.
#include "host/ui/ContentWindowService.h"

#include <algorithm>
#include <memory>

#include "Olvex/Interface/ServiceIds.h"
#include "host/ui/HostContentWindow.h"

namespace Olvex::Host {

namespace {

// Makes content windows by type name, trying a fixed table of built-in types before the registered
// providers. Registration edits a mutex-guarded list, while creation and the type listing walk a
// copy taken by Providers(). A provider unregistered during such a walk may therefore still be
// called until the walk ends.
struct PlatformType {
    const wchar_t* type;
    const wchar_t* text;
    RECT rect;
};

const PlatformType kPlatformTypes[] = {
    {L"TradePanelCaption", L"交易面板", {0, 0, 300, 28}},
    {L"MoneyBar", L"资金", {0, 0, 700, 28}},
};

// Matches the type name exactly against each record's Type; a null list counts as offering
// nothing.
bool Lists(Interface::ContentWindowProviderI& provider, const std::wstring& type) {
    std::shared_ptr<std::vector<Utility::OptionMap>> types = provider.GetContentWindowTypes();
    if (!types)
        return false;
    return std::any_of(types->begin(), types->end(), [&type](const Utility::OptionMap& record) {
        return Utility::GetMapString(record, L"Type") == type;
    });
}

}  // namespace

ContentWindowService::ContentWindowService(UiThread& ui)
    : HostService(Interface::kContentWindowSvcId), ui_(ui) {}

ContentWindowService::~ContentWindowService() = default;

void ContentWindowService::RegisterProvider(Utility::Handle<Interface::ContentWindowProviderI> provider) {
    if (!provider)
        return;
    Port::MutexLock lock(mutex_);
    for (const auto& known : providers_) {
        // Identity is the object's address, so two providers that offer the same type both stay in
        // the list.
        if (known.get() == provider.get())
            return;
    }
    providers_.push_back(std::move(provider));
}

void ContentWindowService::UnregisterProvider(Utility::Handle<Interface::ContentWindowProviderI> provider) {
    Port::MutexLock lock(mutex_);
    // A provider that was never registered matches nothing, and the list stays as it was.
    providers_.erase(std::remove_if(providers_.begin(), providers_.end(),
                                    [&](const auto& known) { return known.get() == provider.get(); }),
                     providers_.end());
}

void ContentWindowService::CreateContentWindow(Utility::Handle<Interface::ContentWindowI>& window,
                                               const std::wstring& type, const Utility::OptionMap& params) {
    // Cleared first, so that each return without a window leaves the caller an empty handle
    // instead of what it held before.
    window = Utility::Handle<Interface::ContentWindowI>();
    if (!ui_.IsUiThread())
        return;
    // The built-in types win: a provider that also lists "MoneyBar" is not asked to make it. They
    // ignore params.
    for (const PlatformType& own : kPlatformTypes) {
        if (type == own.type) {
            window = Utility::Handle<Interface::ContentWindowI>(
                new HostContentWindow(own.type, own.text, nullptr, own.rect, false));
            return;
        }
    }
    for (const auto& provider : Providers()) {
        if (!Lists(*provider, type))
            continue;
        // A provider may list the type and still make nothing; the handle then stays empty and the
        // next provider gets its turn.
        Utility::Handle<Interface::ContentWindowI> made;
        provider->CreateContentWindow(made, type, params);
        if (made) {
            window = made;
            return;
        }
    }
}

std::size_t ContentWindowService::ProviderCount() {
    Port::MutexLock lock(mutex_);
    return providers_.size();
}

std::vector<std::wstring> ContentWindowService::ProviderTypes() {
    std::vector<std::wstring> types;
    for (const auto& provider : Providers()) {
        std::shared_ptr<std::vector<Utility::OptionMap>> records = provider->GetContentWindowTypes();
        if (!records)
            continue;
        // A type offered by two providers appears twice, and the built-in types are not included.
        for (const Utility::OptionMap& record : *records)
            types.push_back(Utility::GetMapString(record, L"Type"));
    }
    return types;
}

std::vector<Utility::Handle<Interface::ContentWindowProviderI>> ContentWindowService::Providers() {
    Port::MutexLock lock(mutex_);
    return providers_;
}

}  // namespace Olvex::Host
