// SectionGuard: holds a Port::CriticalSection for a scope.
#pragma once

#include "port/CriticalSection.h"

namespace Olvex::Engine {

class SectionGuard {
public:
    explicit SectionGuard(Port::CriticalSection& section) : section_(section) { section_.Enter(); }
    ~SectionGuard() { section_.Leave(); }
    SectionGuard(const SectionGuard&) = delete;
    SectionGuard& operator=(const SectionGuard&) = delete;

private:
    Port::CriticalSection& section_;
};

}  // namespace Olvex::Engine
