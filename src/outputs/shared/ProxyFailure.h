#pragma once
// Telling a proxy's failure from the server's. A connection through a proxy that is down, whose
// name is unknown, or that refuses the tunnel fails before any server is reached: the texts of
// such a failure name the proxy and what it answered, as curl words it ("CONNECT tunnel failed,
// response 403"), never the server.
#include <curl/curl.h>

#include <QString>

namespace kestrune {

// The proxy that curl takes from the environment for a URL of `scheme` to `host`, as curl reads
// it: "<scheme>_proxy" (http_proxy only in lower case, the others in either), else all_proxy or
// ALL_PROXY; none ("") when the host is one of no_proxy or NO_PROXY (proxyBypassed).
QString environmentProxy(const QString& scheme, const QString& host);

// Whether `host` is one of the no-proxy list `noProxy` by curl's rules: "*" stands for every host;
// the entries are separated by commas or blanks; a name matches itself and the names below it
// (a leading "." changes nothing), without regard to case; an address matches itself, or with
// "/bits" the addresses of that network.
bool proxyBypassed(const QString& host, const QString& noProxy);

// A proxy as texts name it: its host and port, without a user or password ("" for no proxy).
QString shownProxy(const QString& proxy);

// The text of a transfer's failure at the proxy `proxy` (as shownProxy gives it; "" when the
// transfer went to the server directly): its name unknown, no connection to it, or its refusal of
// the tunnel (any answer but a success to its CONNECT, which a proxy also gives for a server it
// cannot reach). "" when the failure is not the proxy's.
QString proxyFailureText(CURL* easy, CURLcode result, const QString& proxy);

// The text of a transfer through `proxy` (as shownProxy gives it) given up after `seconds` while
// the proxy had not said a word: no answer to its tunnel request, nor any answer to a request in
// absolute form ("The proxy 127.0.0.1:3128 did not answer within 60 s"). "" when the proxy
// answered (a server slow behind its tunnel is the server's), or when no proxy was used.
QString silentProxyText(CURL* easy, const QString& proxy, double seconds);

}  // namespace kestrune
