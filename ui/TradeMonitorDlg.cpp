// Placeholder until the window itself lands: no window is ever created.
#include "ui/TradeMonitorDlg.h"

void CreateTradeMonitorDlg() {}
void DestroyTradeMonitorDlg() {}
void PassInstructToTradeMonitorDlg(const Json::Value&, const Json::Value&) {}
bool HasTradeMonitorDlg() {
    return false;
}
