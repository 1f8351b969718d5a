// InstructProviderLiar: the base of the component's instruction providers, with the defaults of the
// kernel classes: a provider lists its instructions itself and answers an instruction it does not run
// with a null value.
#pragma once

#include <string>

#include "Olvex/Interface/UIServices.h"
#include "framework/json/Value.h"

namespace Olvex::Kernel {

class InstructProviderLiar : public Interface::InstructProviderI {
public:
    ~InstructProviderLiar() override = default;

    void ExecuteInstruct(Json::Value& result, const std::wstring&, const Json::Value&,
                         const Json::Value&) override {
        result = Json::Value();
    }
};

}  // namespace Olvex::Kernel
