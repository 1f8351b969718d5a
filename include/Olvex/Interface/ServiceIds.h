// The ids under which the platform's services, the registry and the message centres are found.
#pragma once

namespace Olvex::Interface {

// Found through KernelI::QueryObject.
inline constexpr wchar_t kAPIMgrServiceId[] = L"Olvex.Platform.Service.APIMgr";

// Found through KernelI::QueryMsgCenter.
inline constexpr wchar_t kNormalMsgCenterId[] = L"Olvex.MsgCenter.Normal";
// Its "Olvex.MsgCenter." prefix marks it as a message centre id; ids looked up in the service
// registry begin with "Olvex.Platform.Service." instead.
inline constexpr wchar_t kHighPerformanceMsgCenterId[] = L"Olvex.MsgCenter.HighPerformance";

// Found through APIMgrI::QueryService. The engine and contract services are this component's own, both of
// version 1.
inline constexpr wchar_t kQXTEngineServiceId[] = L"Olvex.Platform.Service.QXTEngine";
inline constexpr wchar_t kQXTContractServiceId[] = L"Olvex.Platform.Service.QXTContract";
// GetFullID joins the id, a dot and this number, so version 1 of the engine reads
// "Olvex.Platform.Service.QXTEngine.1"; raising the number changes that text too.
inline constexpr int kQXTEngineServiceVersion = 1;
inline constexpr int kQXTContractServiceVersion = 1;
inline constexpr wchar_t kQXTFrameServiceId[] = L"Olvex.Platform.Service.QXTFrame";
inline constexpr wchar_t kUIFrameServiceId[] = L"Olvex.Platform.Service.UIFrame";
inline constexpr wchar_t kContentWindowSvcId[] = L"Olvex.Platform.Service.ContentWindowSvc";
inline constexpr wchar_t kLogServiceId[] = L"Olvex.Platform.Service.Log";
inline constexpr wchar_t kQXTConfigServiceId[] = L"Olvex.Platform.Service.QXTConfig";
inline constexpr wchar_t kEntityAccountMgrId[] = L"Olvex.Platform.Service.EntityAccountMgr";
inline constexpr wchar_t kVirtualAccountMgrId[] = L"Olvex.Platform.Service.VirtualAccountMgr";
inline constexpr wchar_t kInstructSvcId[] = L"Olvex.Platform.Service.InstructSvc";
// QueryService hands out a ServiceInterfaceI handle, and BaseQuoteDataSvcI does not derive from
// that type, so a caller must convert the result before using GetStockInfo or RequestData.
inline constexpr wchar_t kBaseQuoteDataSvcId[] = L"Olvex.Platform.Service.BaseQuoteDataSvc";
inline constexpr wchar_t kOptionsDataSvcId[] = L"Olvex.Platform.Service.OptionsDataSvc";
inline constexpr wchar_t kUniversalServiceId[] = L"Olvex.Platform.Service.UniversalService";
// Reaching a table takes two more steps, OpenDatabase and then OpenTable, and either can give an
// empty handle, so test each before going on.
inline constexpr wchar_t kDatabaseServiceId[] = L"Olvex.Platform.Service.Database";
inline constexpr wchar_t kUserMgrSvcId[] = L"Olvex.Platform.Service.UserMgrSvc";
// The ending of the string cannot be derived from the constant's name: this one drops "Service",
// as kLogServiceId does, while kSoundServiceId keeps it.
inline constexpr wchar_t kUserBehaviorServiceId[] = L"Olvex.Platform.Service.UserBehavior";
inline constexpr wchar_t kCloudServiceId[] = L"Olvex.Platform.Service.CloudService";
inline constexpr wchar_t kTimeSvcId[] = L"Olvex.Platform.Service.TimeSvc";
inline constexpr wchar_t kSysMgrSvcId[] = L"Olvex.Platform.Service.SysMgrSvc";
inline constexpr wchar_t kGlobalOptionSvcId[] = L"Olvex.Platform.Service.GlobalOptionSvc";
inline constexpr wchar_t kSoundServiceId[] = L"Olvex.Platform.Service.SoundService";
inline constexpr wchar_t kThemeSvcId[] = L"Olvex.Platform.Service.ThemeSvc";

}  // namespace Olvex::Interface
