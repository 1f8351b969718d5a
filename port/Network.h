// The host's network adapters as the interface list reports them, and the two facts a terminal record
// takes from them: this host's IPv4 address and an adapter's hardware (MAC) address.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "OlvexUtility/Api.h"

namespace Olvex::Port {

// One adapter of the interface list. Several list entries of one name (its link entry and one per
// address) are merged into one adapter.
struct NetworkAdapter {
    std::string name;
    bool up = false;
    bool loopback = false;
    // A point-to-point link (a dial-up, tunnel or VPN link).
    bool pointToPoint = false;
    // The link-layer address bytes; empty when the list gives none.
    std::vector<std::uint8_t> hardwareAddress;
    // The adapter's IPv4 addresses in dotted form, in list order.
    std::vector<std::string> ipv4;
};

// The adapters in the order in which the system lists them (getifaddrs); empty when the list cannot be
// read. Asks no name resolver.
OLVEX_API std::vector<NetworkAdapter> ListNetworkAdapters();

// The first IPv4 address of the first adapter that is up and neither a loopback nor a point-to-point
// link; empty when there is none.
OLVEX_API std::string PickHostIPv4(const std::vector<NetworkAdapter>& adapters);

// The hardware address of the first adapter, in list order, that is neither a loopback nor a
// point-to-point link and has address bytes: each byte as two upper-case hexadecimal digits, without
// separators ("0A1B2C3D4E5F"). Empty when no adapter qualifies.
OLVEX_API std::string PickMacText(const std::vector<NetworkAdapter>& adapters);

// PickHostIPv4 and PickMacText of this host's adapters.
OLVEX_API std::string GetHostIPv4Address();
OLVEX_API std::string GetMacAddressText();

}  // namespace Olvex::Port
