// SPDX-License-Identifier: GPL-3.0-or-later
// Where the VNC display listens, which addresses are this machine's own
// (loopback), and which web pages may open a WebSocket to it.
#pragma once

#include <stdint.h>
#include <sys/socket.h>

#include <string>
#include <vector>

namespace plat {

struct VNCADDRESS {
    sockaddr_storage ss;
    socklen_t cb;
    bool fLoopback;
    std::string strShown;  // as the user would write it, with the port
};

// An IPv4 or IPv6 address as a user writes it (brackets allowed around an
// IPv6 one) with a port; false if it is no address. An IPv4 address mapped
// into IPv6 (::ffff:a.b.c.d) is that IPv4 address.
bool VncParseAddress(const std::string &strAddr, uint16_t usPort, VNCADDRESS *pa);

// 127.0.0.0/8, ::1, or ::ffff:127.x.y.z.
bool VncIsLoopback(const sockaddr *psa);

// The origins a setting names, one or more separated by spaces or commas,
// each scheme://host[:port] with http or https; false (and which one) when
// one is not an origin.
bool VncParseOrigins(const std::string &strSetting, std::vector<std::string> *pastr, std::string *pstrBad);

// Whether a page of that origin (the Origin header of a WebSocket upgrade)
// may open the display: one served from this machine's loopback addresses
// or localhost, or one the setting names.
bool VncOriginAllowed(const std::string &strOrigin, const std::vector<std::string> &astrNamed);

}  // namespace plat
