// The adapter choices of the terminal record: which adapter gives the IPv4 address and which the
// hardware address, and that this host's list reads.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "port/Network.h"

namespace Olvex::Port {
namespace {

// Runs the two pickers over hand-made adapter lists, then over this machine's real list. Adapter
// builds the constants below, and the table puts them in list order beside the texts expected from
// each picker. The real adapters are not known in advance, so the second test checks only the form
// of the results and that two readings agree.
NetworkAdapter Adapter(std::string name, bool up, bool loopback, bool pointToPoint,
                       std::vector<std::uint8_t> mac, std::vector<std::string> ipv4) {
    NetworkAdapter adapter;
    adapter.name = std::move(name);
    adapter.up = up;
    adapter.loopback = loopback;
    adapter.pointToPoint = pointToPoint;
    adapter.hardwareAddress = std::move(mac);
    adapter.ipv4 = std::move(ipv4);
    return adapter;
}

// Has both address bytes and an IPv4 address, so only the loopback flag keeps it out of the
// results.
const NetworkAdapter kLoopback = Adapter("lo", true, true, false, {0, 0, 0, 0, 0, 0}, {"127.0.0.1"});
const NetworkAdapter kPpp = Adapter("ppp0", true, false, true, {}, {"10.64.0.2"});
// Unlike ppp0 it has address bytes, so the MAC picker must skip it by its flag.
const NetworkAdapter kTunnel = Adapter("tun0", true, false, true, {0xDE, 0xAD, 0, 0, 0, 1}, {"10.8.0.5"});
// The second address shows that the first in list order is taken.
const NetworkAdapter kEthernet = Adapter("eth0", true, false, false, {0x0a, 0x1b, 0x2c, 0x3d, 0x4e, 0x5f},
                                         {"192.168.1.20", "192.168.1.21"});
const NetworkAdapter kDownWifi =
    Adapter("wlan0", false, false, false, {0x00, 0x11, 0x22, 0x33, 0x44, 0x55}, {"172.16.0.9"});
const NetworkAdapter kNoAddress = Adapter("eth1", true, false, false, {}, {});

TEST(Network, ChoosesTheFirstPlainAdapterForEachFact) {
    struct Case {
        const char* name;
        std::vector<NetworkAdapter> adapters;
        std::string ip;
        std::string mac;
    };
    const std::vector<Case> cases = {
        {.name = "loopback and point-to-point links are skipped",
         .adapters = {kLoopback, kPpp, kTunnel, kEthernet},
         .ip = "192.168.1.20",
         .mac = "0A1B2C3D4E5F"},
        {.name = "only a dial-up link", .adapters = {kPpp}, .ip = "", .mac = ""},
        {.name = "only loopback", .adapters = {kLoopback}, .ip = "", .mac = ""},
        {.name = "no adapters", .adapters = {}, .ip = "", .mac = ""},
        // A down adapter still has its hardware address; its IPv4 address is not this host's.
        {.name = "down adapter first",
         .adapters = {kDownWifi, kEthernet},
         .ip = "192.168.1.20",
         .mac = "001122334455"},
        {.name = "adapter without addresses is passed over",
         .adapters = {kNoAddress, kDownWifi},
         .ip = "",
         .mac = "001122334455"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(PickHostIPv4(c.adapters), c.ip) << c.name;
        EXPECT_EQ(PickMacText(c.adapters), c.mac) << c.name;
    }
}

TEST(Network, ThisHostsFactsHaveTheirForms) {
    const std::vector<NetworkAdapter> adapters = ListNetworkAdapters();
    for (const NetworkAdapter& adapter : adapters) {
        EXPECT_FALSE(adapter.name.empty());
        EXPECT_LE(adapter.hardwareAddress.size(), 8u) << adapter.name;
    }
    const std::string ip = GetHostIPv4Address();
    // A machine without a suitable adapter gives an empty text, which is a valid result.
    if (!ip.empty()) {
        unsigned a = 0, b = 0, c = 0, d = 0;
        char rest = 0;
        EXPECT_EQ(std::sscanf(ip.c_str(), "%u.%u.%u.%u%c", &a, &b, &c, &d, &rest), 4) << ip;
        EXPECT_NE(ip.rfind("127.", 0), 0u) << ip;
    }
    const std::string mac = GetMacAddressText();
    EXPECT_EQ(mac.size() % 2, 0u) << mac;
    EXPECT_EQ(mac.find_first_not_of("0123456789ABCDEF"), std::string::npos) << mac;
    // Compares two separate readings of the list, so the adapters must not change in between.
    EXPECT_EQ(mac, PickMacText(adapters));
}

}  // namespace
}  // namespace Olvex::Port
