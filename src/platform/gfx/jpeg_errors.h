// The error handling the JPEG reader and writer share: libjpeg reports a
// fault by calling error_exit, which must not return, so it jumps back to
// the setjmp of the caller; warnings are dropped.
#pragma once

#include <csetjmp>
#include <cstddef>
#include <cstdio>
// jpeglib.h needs size_t and FILE declared before it.
#include <jpeglib.h>

namespace narv::platform {

struct JpegErrorManager {
  jpeg_error_mgr base;
  std::jmp_buf jump;
};

// Points the codec's errors at `err`; the caller then calls setjmp on
// err.jump before any libjpeg call that may fail.
inline jpeg_error_mgr* UseJpegErrors(JpegErrorManager* err) {
  jpeg_error_mgr* e = jpeg_std_error(&err->base);
  e->error_exit = [](j_common_ptr info) { std::longjmp(reinterpret_cast<JpegErrorManager*>(info->err)->jump, 1); };
  e->output_message = [](j_common_ptr) {};
  return e;
}

}  // namespace narv::platform
