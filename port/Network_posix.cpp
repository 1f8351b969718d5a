// The adapter list from getifaddrs: link entries (AF_PACKET) give the hardware address, AF_INET entries
// the IPv4 addresses.
#include "port/Network.h"

#include <arpa/inet.h>
#include <ifaddrs.h>
#include <linux/if_packet.h>
#include <net/if.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <algorithm>
#include <cstddef>
#include <map>
#include <utility>

namespace Olvex::Port {

namespace {

// The adapter of a name, made at the end of the list when it is new. `index` maps names to positions, so
// that a host with thousands of virtual adapters is not scanned once per list entry.
NetworkAdapter& AdapterNamed(std::vector<NetworkAdapter>& adapters, std::map<std::string, std::size_t>& index,
                             const char* name) {
    // The size before the append is the position the new adapter will take: with lo and eth0
    // listed, eth1 is indexed as 2 and pushed to place 2. For a known name emplace changes nothing
    // and found gives the old position.
    auto [found, added] = index.emplace(name, adapters.size());
    if (added) {
        NetworkAdapter adapter;
        adapter.name = name;
        adapters.push_back(std::move(adapter));
    }
    // Valid only until the next push_back, so the caller asks again for each list entry.
    return adapters[found->second];
}

// Both pickers leave out these links, but only PickHostIPv4 also asks that the adapter is up.
bool IsPlainAdapter(const NetworkAdapter& adapter) {
    return !adapter.loopback && !adapter.pointToPoint;
}

}  // namespace

std::vector<NetworkAdapter> ListNetworkAdapters() {
    std::vector<NetworkAdapter> adapters;
    std::map<std::string, std::size_t> index;
    ifaddrs* list = nullptr;
    if (getifaddrs(&list) != 0)
        return adapters;
    for (const ifaddrs* entry = list; entry != nullptr; entry = entry->ifa_next) {
        if (entry->ifa_name == nullptr)
            continue;
        NetworkAdapter& adapter = AdapterNamed(adapters, index, entry->ifa_name);
        // One entry with the flag is enough to set it for the merged adapter.
        adapter.up = adapter.up || (entry->ifa_flags & IFF_UP) != 0;
        adapter.loopback = adapter.loopback || (entry->ifa_flags & IFF_LOOPBACK) != 0;
        adapter.pointToPoint = adapter.pointToPoint || (entry->ifa_flags & IFF_POINTOPOINT) != 0;
        // Tested after the flags, so an adapter whose entries have no address is still listed.
        if (entry->ifa_addr == nullptr)
            continue;
        if (entry->ifa_addr->sa_family == AF_PACKET) {
            const auto* link = reinterpret_cast<const sockaddr_ll*>(entry->ifa_addr);
            // The length is clamped to the array: a reported length of 20 copies the 8 bytes that
            // sll_addr has.
            const std::size_t length = std::min<std::size_t>(link->sll_halen, sizeof link->sll_addr);
            if (adapter.hardwareAddress.empty())
                adapter.hardwareAddress.assign(link->sll_addr, link->sll_addr + length);
        } else if (entry->ifa_addr->sa_family == AF_INET) {
            const auto* address = reinterpret_cast<const sockaddr_in*>(entry->ifa_addr);
            char text[INET_ADDRSTRLEN] = {};
            if (inet_ntop(AF_INET, &address->sin_addr, text, sizeof text) != nullptr)
                adapter.ipv4.emplace_back(text);
        }
    }
    // Names and addresses were copied into strings and vectors, so nothing returned points into
    // the freed list.
    freeifaddrs(list);
    return adapters;
}

std::string PickHostIPv4(const std::vector<NetworkAdapter>& adapters) {
    for (const NetworkAdapter& adapter : adapters) {
        if (adapter.up && IsPlainAdapter(adapter) && !adapter.ipv4.empty())
            return adapter.ipv4.front();
    }
    return std::string();
}

std::string PickMacText(const std::vector<NetworkAdapter>& adapters) {
    static constexpr char kDigits[] = "0123456789ABCDEF";
    for (const NetworkAdapter& adapter : adapters) {
        // A down adapter still qualifies here, so the MAC and the IPv4 address may come from
        // different adapters.
        if (!IsPlainAdapter(adapter) || adapter.hardwareAddress.empty())
            continue;
        std::string text;
        for (std::uint8_t byte : adapter.hardwareAddress) {
            // High digit first: 0x0A gives 0A, so a leading zero is kept.
            text += kDigits[byte >> 4];
            text += kDigits[byte & 0x0F];
        }
        return text;
    }
    return std::string();
}

std::string GetHostIPv4Address() {
    return PickHostIPv4(ListNetworkAdapters());
}

std::string GetMacAddressText() {
    return PickMacText(ListNetworkAdapters());
}

}  // namespace Olvex::Port
