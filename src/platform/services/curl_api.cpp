/*
 * Resolves the libcurl entry points on the first LoadCurl call and keeps the answer, null
 * included, for later calls.
 */
#include "platform/services/curl_api.h"

namespace narv::platform {

const CurlApi* LoadCurl() {
  static const CurlApi* const loaded = []() -> const CurlApi* {
    static CurlApi table;
    const LoadedLibrary libcurl(NARV_SONAME_CURL);
    bool ok = true;
    NARV_CURL_ENTRY_POINTS(NARV_ENTRY_POINT_RESOLVE)
    return ok ? &table : nullptr;
  }();
  return loaded;
}

}  // namespace narv::platform
