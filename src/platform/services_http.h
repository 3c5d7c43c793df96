// HTTP services for the download worker: split a URL, open a session, send
// one GET or POST and read its response in chunks. Every call may come from
// any thread; SvcHttpClose may come from the main thread while another thread
// waits in SvcHttpRead or SvcHttpRequest on the same object, which then fails
// promptly. Handles are ints above 0; -1 means failed.
//
// Only http and https are spoken, certificates and host names are checked,
// redirects are followed (at most 5, each to http or https), and a response
// larger than the size limit (NARV_HTTP_MAX_BYTES, 64 MiB by default) fails.
#pragma once

#include <cstdint>

constexpr int kSvcHttpPartSize = 4096;  // bytes of the host and path buffers

// Splits an http or https URL into its host, its path with the query ("/"
// when the URL has none), its port (80 or 443 when it names none) and whether
// it is https. host and path are buffers of kSvcHttpPartSize bytes. False for
// another scheme, a malformed URL, or a host or path that does not fit.
bool SvcHttpCrackUrl(const char* url, char* host, char* path, int* port, bool* secure) noexcept;

// How a session reaches the servers.
constexpr int kSvcHttpProxySystem = 0;  // the system's settings (the proxy environment)
constexpr int kSvcHttpProxyNamed = 1;   // through `proxy`, "host:port" ("host:" uses the default port)
constexpr int kSvcHttpProxyDirect = 2;  // no proxy, whatever the system says

// A session: the proxy choice and the user agent its requests use. -1 for
// an unknown mode or a named proxy without a host.
int SvcHttpOpen(int proxyMode, const char* proxy, const char* userAgent) noexcept;

// Sends one request of the session ("GET" or "POST") to host:port/path and
// waits until the final response's status line and headers have come (after
// the redirects). `headers` holds lines separated by "\r\n" (empty lines are
// skipped); `body`, NUL-terminated, is sent as it is (null: none). Answers
// the request's handle, or -1 when it could not be sent or no response came.
// `status`, when given, receives the status of the last answer whose status
// line came (-1 for none), also when the request fails after it (a length
// over the size limit, a header too long, too many redirects).
int SvcHttpRequest(int session, const char* verb, const char* host, int port, const char* path,
                   const char* headers, const char* body, bool secure, int* status = nullptr) noexcept;

// The response's status code; -1 for an invalid handle.
int SvcHttpStatus(int request) noexcept;
// The response's Content-Length; -1 when the server sent none (or the
// handle is invalid).
int64_t SvcHttpContentLength(int request) noexcept;

// Reads the next bytes of the response body into buf, at most `size`
// (the worker asks for 4096). True with *n = the count, *n = 0 once the body
// is complete; false when the transfer fails, the size limit is exceeded, or
// the request or its session is closed meanwhile.
bool SvcHttpRead(int request, void* buf, int size, int* n) noexcept;

// Closes a session or a request. Closing a session fails the pending work of
// its requests; each request handle is still closed on its own. The
// transfer's resources are freed when the last thread using them leaves.
// 0, or -1 for an invalid handle.
int SvcHttpClose(int handle) noexcept;
