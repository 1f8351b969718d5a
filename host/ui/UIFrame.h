// The simulated UI frame "Olvex.Platform.Service.UIFrame": the client's main window and the content
// windows the frame holds open by type (the combo trade panel).
#pragma once

#include <map>
#include <string>

#include "Olvex/Interface/UIServices.h"
#include "host/UiThread.h"
#include "host/services/HostService.h"
#include "host/ui/ComboTradePanel.h"
#include "port/Mutex.h"

namespace Olvex::Host {

// GetMainWnd and FindContentWindow may run on any thread. Start, the panel's opening and closing and
// CloseAll make or end windows and run on the UI thread (the frame's own thread): elsewhere they change
// nothing and answer false.
class UIFrame final : public HostService, public Interface::UIFrameI {
public:
    explicit UIFrame(UiThread& ui);
    ~UIFrame() override;

    // Makes the main window; false when it exists already or off the UI thread.
    bool Start();
    // Closes every open content window and destroys the main window.
    void CloseAll();

    // Null before Start and after CloseAll.
    HWND GetMainWnd() override;
    // The open content window of the type, or empty.
    void FindContentWindow(Utility::Handle<Interface::ContentWindowI>& window,
                           const std::wstring& type) override;

    // Opens the combo trade panel over the lower part of the main window; false when it is open already,
    // there is no main window, or off the UI thread.
    bool OpenComboTradePanel();
    // Closes it (its Close, then the frame lets it go); false when it is not open or off the UI thread.
    bool CloseComboTradePanel();
    // The open panel, or empty.
    Utility::Handle<ComboTradePanel> ComboPanel();

private:
    UiThread& ui_;
    Port::Mutex mutex_;
    HWND mainWnd_ GUARDED_BY(mutex_) = nullptr;
    std::map<std::wstring, Utility::Handle<HostContentWindow>> open_ GUARDED_BY(mutex_);
};

}  // namespace Olvex::Host
