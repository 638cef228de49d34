// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/backend/vnc_address.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <string.h>

#include <algorithm>

namespace plat {

namespace {

std::string Lower(std::string str)
{
    // The unsigned char parameter keeps bytes above 127 from reaching tolower as negative values,
    // which it does not accept.
    std::transform(str.begin(), str.end(), str.begin(), [](unsigned char c) { return (char)tolower(c); });
    return str;
}

// An origin's scheme, host (IPv6 without its brackets) and port text;
// false if it is not scheme://host[:port] with http or https.
bool SplitOrigin(const std::string &strOrigin, std::string *pstrScheme, std::string *pstrHost, std::string *pstrPort)
{
    std::string str = Lower(strOrigin);
    size_t iSep = str.find("://");
    if (iSep == std::string::npos) return false;
    *pstrScheme = str.substr(0, iSep);
    if (*pstrScheme != "http" && *pstrScheme != "https") return false;
    std::string strRest = str.substr(iSep + 3);
    // Anything after the host and port, even a lone trailing slash, makes the text no origin, as
    // does a user name before an @. Refusing empty text here also lets strRest[0] be read below.
    if (strRest.empty() || strRest.find_first_of("/?#@ \t") != std::string::npos) return false;
    size_t iPort;
    if (strRest[0] == '[') {
        size_t iClose = strRest.find(']');
        if (iClose == std::string::npos) return false;
        *pstrHost = strRest.substr(1, iClose - 1);
        // For "[::1]:5900" iClose is 4, so the host is "::1" and iPort is 5, the colon. Without a
        // port iPort equals the size.
        iPort = iClose + 1;
        if (iPort < strRest.size() && strRest[iPort] != ':') return false;
    } else {
        // With no colon iPort is npos: substr then takes the whole text as host, and the size
        // tests below see no port.
        iPort = strRest.find(':');
        *pstrHost = strRest.substr(0, iPort);
    }
    *pstrPort = iPort < strRest.size() ? strRest.substr(iPort + 1) : "";
    if (pstrHost->empty()) return false;
    // A colon must be followed by one to five digits; without one the empty port is accepted.
    if (iPort < strRest.size() &&
        (pstrPort->empty() || pstrPort->size() > 5 || pstrPort->find_first_not_of("0123456789") != std::string::npos))
        return false;
    return true;
}

}  // namespace

bool VncIsLoopback(const sockaddr *psa)
{
    if (psa->sa_family == AF_INET) return (ntohl(((const sockaddr_in *)psa)->sin_addr.s_addr) >> 24) == 127;
    if (psa->sa_family != AF_INET6) return false;
    const in6_addr &a = ((const sockaddr_in6 *)psa)->sin6_addr;
    // A mapped address keeps its four IPv4 octets in bytes 12 to 15.
    return IN6_IS_ADDR_LOOPBACK(&a) || (IN6_IS_ADDR_V4MAPPED(&a) && a.s6_addr[12] == 127);
}

bool VncParseAddress(const std::string &strAddr, uint16_t usPort, VNCADDRESS *pa)
{
    *pa = VNCADDRESS{};
    std::string strBare = strAddr;
    if (strBare.size() > 2 && strBare.front() == '[' && strBare.back() == ']')
        strBare = strBare.substr(1, strBare.size() - 2);
    // Both pointers view the same storage, so the IPv6 form is parsed into a6 first and copied in
    // only once it is known not to be a mapped IPv4 address.
    sockaddr_in *psin = (sockaddr_in *)&pa->ss;
    sockaddr_in6 *psin6 = (sockaddr_in6 *)&pa->ss;
    in6_addr a6;
    if (inet_pton(AF_INET, strBare.c_str(), &psin->sin_addr) != 1) {
        if (inet_pton(AF_INET6, strBare.c_str(), &a6) != 1) return false;
        if (IN6_IS_ADDR_V4MAPPED(&a6)) {
            // A socket of IPv6 only cannot take it: it is served as IPv4.
            memcpy(&psin->sin_addr, &a6.s6_addr[12], 4);
            char sz[INET_ADDRSTRLEN];
            strBare = inet_ntop(AF_INET, &psin->sin_addr, sz, sizeof sz);
        } else {
            psin6->sin6_family = AF_INET6;
            psin6->sin6_port = htons(usPort);
            psin6->sin6_addr = a6;
            pa->cb = sizeof *psin6;
            // VncIsLoopback reads the family, so this must come after it is set.
            pa->fLoopback = VncIsLoopback((const sockaddr *)&pa->ss);
            pa->strShown = "[" + strBare + "]:" + std::to_string(usPort);
            return true;
        }
    }
    psin->sin_family = AF_INET;
    psin->sin_port = htons(usPort);
    pa->cb = sizeof *psin;
    pa->fLoopback = VncIsLoopback((const sockaddr *)&pa->ss);
    pa->strShown = strBare + ":" + std::to_string(usPort);
    return true;
}

bool VncParseOrigins(const std::string &strSetting, std::vector<std::string> *pastr, std::string *pstrBad)
{
    pastr->clear();
    size_t i = 0;
    while (i < strSetting.size()) {
        size_t iEnd = strSetting.find_first_of(" \t,", i);
        if (iEnd == std::string::npos) iEnd = strSetting.size();
        std::string strOne = strSetting.substr(i, iEnd - i);
        i = iEnd + 1;
        // Separators in a row, as in a comma followed by a space, leave empty pieces. An empty
        // setting thus succeeds with an empty list.
        if (strOne.empty()) continue;
        std::string strScheme, strHost, strPort;
        if (!SplitOrigin(strOne, &strScheme, &strHost, &strPort)) {
            *pstrBad = strOne;
            return false;
        }
        // Kept in lower case because VncOriginAllowed compares whole lowered strings; a port
        // written in one and left out of the other does not match.
        pastr->push_back(Lower(strOne));
    }
    return true;
}

bool VncOriginAllowed(const std::string &strOrigin, const std::vector<std::string> &astrNamed)
{
    std::string strScheme, strHost, strPort;
    if (!SplitOrigin(strOrigin, &strScheme, &strHost, &strPort)) return false;
    if (std::find(astrNamed.begin(), astrNamed.end(), Lower(strOrigin)) != astrNamed.end()) return true;
    if (strHost == "localhost") return true;
    VNCADDRESS a;
    // Only fLoopback is used, so port 0 will do. Names are not looked up: any host other than
    // localhost that is not a numeric address fails to parse and is refused.
    return VncParseAddress(strHost, 0, &a) && a.fLoopback;
}

}  // namespace plat
