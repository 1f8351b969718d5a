// Further platform services: cloud, sound, theme, users, system, user behaviour, the universal service,
// global options, the trade frame, and QXTI, the small interface that the engine and the trade frame share.
#pragma once

#include <cstdint>
#include <memory>

#include "Olvex/Interface/Common.h"

namespace Olvex::Interface {

// "Olvex.Platform.Service.CloudService".
class OLVEX_API CloudServiceI : public virtual Utility::Shared {
public:
    ~CloudServiceI() override = default;

    virtual bool IsCloudSupported(const Json::Value& account) = 0;
    virtual bool IsLoggedIn() = 0;
    // The cloud account bound to a trading account ("EAccountID" value or null), empty when none.
    virtual void GetBoundAccount(std::wstring& cloudAccount, const Json::Value& accountId) = 0;
    // A record with the text member "loginName".
    virtual void GetLoginInfo(Json::Value& info) = 0;
    virtual void GetJgid(std::wstring& jgid) = 0;
    virtual void GetCurrentUser(Json::Value& user) = 0;
    // A record with the text member "UUID" for a user of GetCurrentUser.
    virtual void GetUserInfo(Json::Value& info, const Json::Value& user) = 0;
};

// "Olvex.Platform.Service.SoundService".
class OLVEX_API SoundServiceI : public virtual Utility::Shared {
public:
    ~SoundServiceI() override = default;

    // `param` {"SoundPath": path}; the service does the checks.
    virtual void PlaySound(const Json::Value& param) = 0;
};

// "Olvex.Platform.Service.ThemeSvc".
class OLVEX_API ThemeSvcI : public virtual Utility::Shared {
public:
    ~ThemeSvcI() override = default;

    // The attribute map of a theme item of a kind ("Font") and id; null or an empty map: unknown item.
    virtual void GetThemeItem(std::shared_ptr<Utility::OptionMap>& item, const std::wstring& kind,
                              const std::wstring& id, const Utility::OptionMap& options) = 0;
};

// "Olvex.Platform.Service.UserMgrSvc".
class OLVEX_API UserMgrSvcI : public virtual Utility::Shared {
public:
    ~UserMgrSvcI() override = default;

    virtual void GetCurrentUser(Json::Value& user, const Json::Value& option) = 0;
    // The user's data folder.
    virtual void GetUserFolder(std::wstring& folder, const Json::Value& user, const Json::Value& option) = 0;
};

// "Olvex.Platform.Service.SysMgrSvc".
class OLVEX_API SysMgrServiceI : public virtual Utility::Shared {
public:
    ~SysMgrServiceI() override = default;

    // An answer record; callers read its text "UserDataPath".
    virtual void Operation0(Json::Value& answer, const Json::Value& arg) = 0;
    // A record with the text "Version".
    virtual void GetSystemInfo(Json::Value& info, const Json::Value& option) = 0;
};

// "Olvex.Platform.Service.UserBehavior".
class OLVEX_API UserBehaviorSvcI : public virtual Utility::Shared {
public:
    ~UserBehaviorSvcI() override = default;

    virtual void RecordBehavior(const std::wstring& code) = 0;
};

// "Olvex.Platform.Service.UniversalService".
class OLVEX_API UniversalServiceI : public virtual Utility::Shared {
public:
    ~UniversalServiceI() override = default;

    // True while the platform shuts down.
    virtual bool IsExiting() = 0;
};

// "Olvex.Platform.Service.GlobalOptionSvc". No operation of it is used, only its presence; the pure
// destructor keeps it abstract.
class OLVEX_API GlobalOptionSvcI : public virtual Utility::Shared {
public:
    ~GlobalOptionSvcI() override = 0;
};
inline GlobalOptionSvcI::~GlobalOptionSvcI() = default;

// The engine and the trade frame service implement it.
class OLVEX_API QXTI : public virtual Utility::Shared {
public:
    ~QXTI() override = default;

    // `result` points to a zero-filled OperationResult; answers 0.
    virtual int OnOperation(OperationResult* result, const Json::Value& a, const Json::Value& operation,
                            const Json::Value& value) = 0;
    // The frame's own request, passed on untouched to the trade frame's QXTI part; its type is the frame's,
    // so it travels as an untyped pointer and the answer as a pointer-wide value.
    virtual std::intptr_t ForwardToFrame(void* request) = 0;
    // Sets the component record's members, keeping any others.
    virtual void GetComponentInfo(Json::Value& info) = 0;
};

// "Olvex.Platform.Service.QXTFrame". The same object implements QXTI (a sibling, reached by a cast); no
// operation of its own is used, so the pure destructor keeps it abstract.
class OLVEX_API QXTFrameI : public virtual Utility::Shared {
public:
    ~QXTFrameI() override = 0;
};
inline QXTFrameI::~QXTFrameI() = default;

}  // namespace Olvex::Interface
