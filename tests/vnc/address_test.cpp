// SPDX-License-Identifier: GPL-3.0-or-later
// Which listening addresses are this machine's own, and which web pages may
// open the display, at the edges where a wrong byte or a loose match would
// let another machine or another site in.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>

#include <string>
#include <vector>

#include "platform/backend/vnc_address.h"

using namespace plat;

namespace {

TEST(VncAddress, LoopbackIsTheMachinesOwnAndNothingNextToIt)
{
    const struct CASE {
        const char *pszAddr;
        bool fLoopback;
        const char *pszShown;  // with port 5900
    } acase[] = {
        {"127.0.0.1", true, "127.0.0.1:5900"},
        {"127.255.255.255", true, "127.255.255.255:5900"},
        {"126.255.255.255", false, "126.255.255.255:5900"},
        {"128.0.0.1", false, "128.0.0.1:5900"},
        {"10.0.0.127", false, "10.0.0.127:5900"},
        {"::1", true, "[::1]:5900"},
        {"[::1]", true, "[::1]:5900"},
        {"::2", false, "[::2]:5900"},
        {"::", false, "[::]:5900"},
        {"0.0.0.0", false, "0.0.0.0:5900"},
        // An IPv4 address mapped into IPv6 is served as IPv4: its first byte decides.
        {"::ffff:127.0.0.1", true, "127.0.0.1:5900"},
        {"::ffff:127.1.2.3", true, "127.1.2.3:5900"},
        {"::ffff:10.0.0.127", false, "10.0.0.127:5900"},
        {"::ffff:126.0.0.127", false, "126.0.0.127:5900"},
        {"::ffff:128.0.0.1", false, "128.0.0.1:5900"},
        // Not mapped: 127 in the same place of another IPv6 address is nothing.
        {"::fffe:127.0.0.1", false, "[::fffe:127.0.0.1]:5900"},
        {"64:ff9b::127.0.0.1", false, "[64:ff9b::127.0.0.1]:5900"},
    };
    for (const CASE &c : acase) {
        VNCADDRESS a;
        ASSERT_TRUE(VncParseAddress(c.pszAddr, 5900, &a)) << c.pszAddr;
        EXPECT_EQ(a.fLoopback, c.fLoopback) << c.pszAddr;
        EXPECT_EQ(a.strShown, c.pszShown) << c.pszAddr;
    }
    // A socket address of IPv6 that carries a mapped IPv4 one, as the kernel gives it.
    for (const CASE &c : acase) {
        sockaddr_in6 sin6{};
        sin6.sin6_family = AF_INET6;
        std::string str = c.pszAddr;
        if (str.front() == '[') str = str.substr(1, str.size() - 2);
        if (inet_pton(AF_INET6, str.c_str(), &sin6.sin6_addr) != 1) continue;
        EXPECT_EQ(VncIsLoopback((const sockaddr *)&sin6), c.fLoopback) << c.pszAddr << " as IPv6";
    }
    for (const char *pszNot : {"localhost", "127.0.0.1:5900", "[::1", "127.1", ""}) {
        VNCADDRESS a;
        EXPECT_FALSE(VncParseAddress(pszNot, 5900, &a)) << pszNot;
    }
}

TEST(VncAddress, OnlyPagesOfThisMachineOrOnesNamedMayOpenAWebSocket)
{
    std::vector<std::string> astrNamed, astrNone;
    std::string strBad;
    ASSERT_TRUE(VncParseOrigins("https://bench.example:8443, http://lab.example", &astrNamed, &strBad));
    ASSERT_TRUE(VncParseOrigins("", &astrNone, &strBad));
    const struct CASE {
        const char *pszOrigin;
        bool fAllowed;       // without a setting
        bool fAllowedNamed;  // with the two named above
    } acase[] = {
        {"http://127.0.0.1:6080", true, true},
        {"http://127.9.9.9", true, true},
        {"https://localhost:8443", true, true},
        {"http://LOCALHOST", true, true},
        {"http://[::1]:6080", true, true},
        {"http://[::ffff:127.0.0.1]", true, true},
        {"http://evil.example", false, false},
        {"http://127.0.0.1.evil.example", false, false},
        {"http://localhost.evil.example", false, false},
        {"http://evil.localhost", false, false},
        {"http://[::ffff:10.0.0.127]", false, false},
        {"http://128.0.0.1", false, false},
        {"http://evil.example@127.0.0.1", false, false},
        {"file://", false, false},
        {"null", false, false},
        {"", false, false},
        {"ftp://127.0.0.1", false, false},
        {"https://bench.example:8443", false, true},
        {"HTTPS://Bench.Example:8443", false, true},
        {"https://bench.example", false, false},
        {"http://bench.example:8443", false, false},
        {"http://lab.example", false, true},
        {"http://lab.example:80", false, false},
    };
    for (const CASE &c : acase) {
        EXPECT_EQ(VncOriginAllowed(c.pszOrigin, astrNone), c.fAllowed) << c.pszOrigin;
        EXPECT_EQ(VncOriginAllowed(c.pszOrigin, astrNamed), c.fAllowedNamed) << c.pszOrigin << " (named ones)";
    }
    for (const char *pszBad :
         {"bench.example", "ftp://bench.example", "https://", "https://a/b", "https://a:x", "https://[::1"}) {
        EXPECT_FALSE(VncParseOrigins(pszBad, &astrNamed, &strBad)) << pszBad;
        EXPECT_EQ(strBad, pszBad);
    }
}

}  // namespace
