// Test hooks for the file images of dx_file_images.h.
#pragma once

struct PlatformFileImageCounts {
  int lazy = 0;     // large images open that read their blocks as asked
  int leases = 0;   // read leases held on their files
  int readers = 0;  // their threads still running
};
PlatformFileImageCounts PlatformTest_FileImageCounts();
// The same once the readers in the background of images closed already have
// ended (a close does not wait for them), or the time has run out.
PlatformFileImageCounts PlatformTest_FileImageCountsOnceReadersEnd(int timeoutMs);

// Large images opened from now on take no lease when off, yet are still
// read block by block, so that a file cut beneath one shows what its reads
// answer then.
void PlatformTest_SetFileImageLeases(bool take);
// Large images opened from now on start no reader in the background when
// off: their blocks are read only when asked for or at a break of the lease.
void PlatformTest_SetFileImageFiller(bool run);
// The reader in the background of images opened from now on calls `hold`
// after the first piece of each block it reads (null: nothing), so that a
// test can hold it in the middle of a block.
void PlatformTest_SetFileImageFillerHold(void (*hold)());
