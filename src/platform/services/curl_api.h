// The libcurl entry points the HTTP services call, opened with the library
// when a game first opens an HTTP session.
#pragma once

#include <curl/curl.h>

#include "platform/core/loaded_library.h"

// X(LIBRARY, NAME).
#define NARV_CURL_ENTRY_POINTS(X)       \
  X(libcurl, curl_global_init)          \
  X(libcurl, curl_easy_init)            \
  X(libcurl, curl_easy_setopt)          \
  X(libcurl, curl_easy_pause)           \
  X(libcurl, curl_easy_cleanup)         \
  X(libcurl, curl_multi_init)           \
  X(libcurl, curl_multi_add_handle)     \
  X(libcurl, curl_multi_remove_handle)  \
  X(libcurl, curl_multi_perform)        \
  X(libcurl, curl_multi_poll)           \
  X(libcurl, curl_multi_wakeup)         \
  X(libcurl, curl_multi_info_read)      \
  X(libcurl, curl_multi_cleanup)        \
  X(libcurl, curl_slist_append)         \
  X(libcurl, curl_slist_free_all)

namespace narv::platform {

struct CurlApi {
  NARV_CURL_ENTRY_POINTS(NARV_ENTRY_POINT_MEMBER)
};

// Opens the library at the first call; null when it or one of the entry
// points is missing, which makes every session fail to open.
const CurlApi* LoadCurl();
// The entry points, for code that runs only once LoadCurl has answered them
// (a session exists).
inline const CurlApi& Curl() { return *LoadCurl(); }

}  // namespace narv::platform
