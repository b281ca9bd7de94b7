#pragma once
// Services of the device the game runs on: opening links, quitting, network
// reachability. Headless runs write what would happen to the log.
#include <string>
#include <string_view>

namespace eng {

class Platform {
 public:
  virtual ~Platform() = default;
  virtual void openUrl(std::string_view url) = 0;
};

}  // namespace eng
