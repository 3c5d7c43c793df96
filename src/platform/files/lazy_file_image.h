// What the test hooks see of and change in the file images of
// dx_file_images.h.
#pragma once

namespace narv::platform {

struct FileImageCounts {
  int lazy = 0;     // large images open with blocks read as they are asked for
  int leases = 0;   // read leases the process holds
  int readers = 0;  // their threads still running
};
FileImageCounts CountFileImages();

// Off: large images opened from now on take no lease, yet are still filled
// block by block, so that a file cut beneath one shows what its reads do
// then. Off too: they start no reader in the background.
void SetFileImageLeases(bool take);
void SetFileImageFiller(bool run);

}  // namespace narv::platform
