// The simulated cloud service "Olvex.Platform.Service.CloudService" with the platform's two cloud dialogs,
// which it provides to the instruction service as the instructions "PopCloudLoginDlg" (log in) and
// "PopCloudAccountMgrDlg" (bind a cloud account to a trading account).
#pragma once

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "Olvex/Interface/PlatformServices.h"
#include "Olvex/Interface/UIServices.h"
#include "framework/json/Value.h"
#include "host/services/HostService.h"
#include "port/Mutex.h"

namespace Olvex::Host {

// State: whether the cloud function is offered, the logged-in cloud user (none at the start), and the
// cloud account bound to each trading account (by its "EAccountID" value). The dialogs are modal: each
// runs to its end inside ExecuteInstruct and does what the user was set to do in it, as a user would:
// the login dialog logs in as the user set with SetLoginDialogUser (an empty name: the user cancels);
// the account manager binds the cloud account set with SetAccountMgrDialogBinding to that trading
// account, and only while a user is logged in (otherwise, or with an empty cloud account, it closes
// without a change). Each dialog that ran is noted in Dialogs(). Every operation may run on any thread.
class CloudService final : public HostService,
                           public Interface::CloudServiceI,
                           public Interface::InstructProviderI {
public:
    CloudService();
    ~CloudService() override;

    // ---- What the host and tests set ----
    // Off: IsCloudSupported answers false for every account. On at the start.
    void SetSupported(bool supported);
    // Logs in as `user`; the empty name logs out.
    void SetLoggedInUser(const std::wstring& user);
    // Binds `cloudAccount` to the trading account of `accountId`; the empty text unbinds it.
    void SetBinding(const Json::Value& accountId, const std::wstring& cloudAccount);
    void SetLoginDialogUser(const std::wstring& user);
    void SetAccountMgrDialogBinding(const Json::Value& accountId, const std::wstring& cloudAccount);
    // The "jgid" of GetJgid (while someone is logged in) and the "UUID" of the logged-in user.
    void SetJgid(const std::wstring& jgid);
    void SetUserUuid(const std::wstring& uuid);

    // The names of the dialog instructions that ran, in order.
    std::vector<std::wstring> Dialogs() const;
    // {"Supported", "User" (empty: logged out), "Bindings": {account id text: cloud account},
    //  "Dialogs": [names]}.
    Json::Value State() const;

    // ---- CloudServiceI ----
    // True while the cloud is offered and the account is an object with a non-null "EAccountID".
    bool IsCloudSupported(const Json::Value& account) override;
    bool IsLoggedIn() override;
    // Empty while nobody is logged in: the bindings belong to the cloud user's session.
    void GetBoundAccount(std::wstring& cloudAccount, const Json::Value& accountId) override;
    // {"loginName": the user, empty when logged out}.
    void GetLoginInfo(Json::Value& info) override;
    void GetJgid(std::wstring& jgid) override;
    // {"UserName": the user}, or null when logged out.
    void GetCurrentUser(Json::Value& user) override;
    // {"UUID": the uuid} for the logged-in user's record; null for any other.
    void GetUserInfo(Json::Value& info, const Json::Value& user) override;

    // ---- InstructProviderI: the two dialogs ----
    std::shared_ptr<std::vector<Utility::OptionMap>> GetInstructList() override;
    // Runs the dialog; the result is {"Done": true} for the two dialogs, null for any other instruction.
    void ExecuteInstruct(Json::Value& result, const std::wstring& instruct, const Json::Value& param,
                         const Json::Value& option) override;

private:
    mutable Port::Mutex mutex_;
    bool supported_ GUARDED_BY(mutex_) = true;
    std::wstring user_ GUARDED_BY(mutex_);
    std::map<Json::Value, std::wstring> bindings_ GUARDED_BY(mutex_);
    std::wstring loginDialogUser_ GUARDED_BY(mutex_);
    Json::Value dialogAccount_ GUARDED_BY(mutex_);
    std::wstring dialogCloudAccount_ GUARDED_BY(mutex_);
    std::wstring jgid_ GUARDED_BY(mutex_);
    std::wstring uuid_ GUARDED_BY(mutex_);
    std::vector<std::wstring> dialogs_ GUARDED_BY(mutex_);
};

}  // namespace Olvex::Host
