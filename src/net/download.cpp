#include "net/download.h"

namespace narv {

void AbortDownload() {}

}  // namespace narv
