// One getter per platform service: a typed handle to the service registered under its id, empty when the
// service is missing or does not implement the interface; and the theme font lookup.
//
// The getters cache in three ways:
//  - kernel-governed (most): the handle is kept while KernelI::CanCacheHandles says so; when it turns
//    false the held handle is released and every call looks up afresh;
//  - afresh (GetQXTEngineService, GetQXTContractService, GetQXTFrameService): every call asks the
//    registry, and nothing is kept, so that no caller can reach one of these services after it has been
//    unregistered and released (the component's own two services die at its stop);
//  - once found (GetUniversalService, GetSoundService, GetCloudService): the first service found is kept
//    for the life of the module whatever the kernel says.
// A failed lookup is never kept. Every getter may be called on any thread.
//
// The lending getters (LendLogService, LendEntityAccountMgr) answer as their getters do, for the calls
// made on every order: the cached service is lent for one call without a reference taken (ServiceLoan),
// so that the calls of many threads do not all count in and out on the service's counter.
#pragma once

#include <string>

#include "Olvex/Interface/Accounts.h"
#include "Olvex/Interface/PlatformServices.h"
#include "Olvex/Interface/QXTContract.h"
#include "Olvex/Interface/QXTEngine.h"
#include "Olvex/Interface/QuoteData.h"
#include "Olvex/Interface/Service.h"
#include "Olvex/Interface/Settings.h"
#include "Olvex/Interface/UIServices.h"
#include "OlvexUtility/Handle"
#include "framework/kernel/ServiceLoan.h"
#include "port/WinTypes.h"

namespace Olvex::Kernel {

// The service registry, found through the kernel.
Utility::Handle<Interface::APIMgrI> GetAPIMgr();

Utility::Handle<Interface::QXTEngineI> GetQXTEngineService();
Utility::Handle<Interface::QXTContractI> GetQXTContractService();
Utility::Handle<Interface::QXTFrameI> GetQXTFrameService();
Utility::Handle<Interface::UIFrameI> GetUIFrameService();
Utility::Handle<Interface::ContentWindowSvcI> GetContentWindowSvc();
Utility::Handle<Interface::LogServiceI> GetLogService();
Utility::Handle<Interface::QXTConfigI> GetQXTConfigService();
Utility::Handle<Interface::EntityAccountMgrI> GetEntityAccountMgr();
Utility::Handle<Interface::VirtualAccountMgrI> GetVirtualAccountMgr();
Utility::Handle<Interface::InstructSvcI> GetInstructSvc();
Utility::Handle<Interface::BaseQuoteDataSvcI> GetBaseQuoteDataSvc();
Utility::Handle<Interface::OptionsDataSvcI> GetOptionsDataSvc();
Utility::Handle<Interface::UniversalServiceI> GetUniversalService();
Utility::Handle<Interface::DatabaseServiceI> GetDatabaseService();
Utility::Handle<Interface::UserMgrSvcI> GetUserMgrSvc();
Utility::Handle<Interface::UserBehaviorSvcI> GetUserBehaviorService();
Utility::Handle<Interface::CloudServiceI> GetCloudService();
Utility::Handle<Interface::TimeServiceI> GetTimeSvc();
Utility::Handle<Interface::SysMgrServiceI> GetSysMgrSvc();
Utility::Handle<Interface::GlobalOptionSvcI> GetGlobalOptionSvc();
Utility::Handle<Interface::SoundServiceI> GetSoundService();
Utility::Handle<Interface::ThemeSvcI> GetThemeSvc();

ServiceLoan<Interface::LogServiceI> LendLogService();
ServiceLoan<Interface::EntityAccountMgrI> LendEntityAccountMgr();

// The theme's font of `fontId` (such as "通用文字字体") into `font`. False, with `font` untouched, when
// there is no theme service or it knows no attributes for the id.
bool GetThemeFont(LOGFONTW& font, const std::wstring& fontId);

}  // namespace Olvex::Kernel
