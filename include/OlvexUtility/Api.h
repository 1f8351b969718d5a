// Visibility of what crosses a library boundary: the host, the component and the port libraries share
// these types, so their run-time type information and virtual tables must be visible.
#pragma once

#define OLVEX_API __attribute__((visibility("default")))
