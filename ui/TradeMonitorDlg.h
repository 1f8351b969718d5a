// The hidden trade monitor window: at most one per process, created by the instruction
// "StartTradeMonitor" and destroyed by the engine's stop. These free functions are the only way the rest
// of the component reaches it; each runs on the UI thread.
#pragma once

#include "framework/json/Value.h"

// Creates the window (hidden) when none exists; otherwise does nothing.
void CreateTradeMonitorDlg();
// Destroys the window and its object when one exists.
void DestroyTradeMonitorDlg();
// Hands an instruction (its name as a JSON string) to the window when one exists.
void PassInstructToTradeMonitorDlg(const Json::Value& instruct, const Json::Value& param);
// Whether a window exists now.
bool HasTradeMonitorDlg();
