/*
 * Passes file image test calls on to the platform's counters and switches, repacking the counts
 * into the public struct.
 */
#include "platform/files/lazy_file_image.h"
#include "platform/testing_file_images.h"

using namespace narv::platform;

PlatformFileImageCounts PlatformTest_FileImageCounts() {
  const FileImageCounts c = CountFileImages();
  return {c.lazy, c.leases, c.readers};
}

void PlatformTest_SetFileImageLeases(bool take) { SetFileImageLeases(take); }
void PlatformTest_SetFileImageFiller(bool run) { SetFileImageFiller(run); }
