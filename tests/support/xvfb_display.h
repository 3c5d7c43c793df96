// A real X server for a test of its own: Xvfb on a display number nobody
// uses, which DISPLAY names while the object lives.
#pragma once

#include <sys/types.h>

#include <string>

namespace narv::test {

class XvfbDisplay {
 public:
  // Starts the server and waits until it takes connections; on failure
  // Error() says why and DISPLAY is left as it was.
  XvfbDisplay();
  // Ends the server it started and puts DISPLAY back.
  ~XvfbDisplay();
  XvfbDisplay(const XvfbDisplay&) = delete;
  XvfbDisplay& operator=(const XvfbDisplay&) = delete;

  bool Ok() const { return pid_ > 0 && !name_.empty(); }
  const std::string& Error() const { return error_; }
  const std::string& Name() const { return name_; }  // ":N"

 private:
  pid_t pid_ = -1;
  std::string name_, error_, savedDisplay_;
  bool hadDisplay_ = false;
};

}  // namespace narv::test
