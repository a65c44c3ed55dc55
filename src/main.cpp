// Entry point. The batch mode (-Close) never creates a Qt application, so it
// runs without a display.
#include <cstdio>
#include <string>

#include "model/app_info.h"

int main(int argc, char** argv) {
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    if (a == "--version") {
      std::printf("%s %s\n", tv::AppName().c_str(), tv::VersionString().c_str());
      return 0;
    }
  }
  return 0;
}
