// The items of a comma-separated option value ("2, 8", "delay,jitter"),
// each without its surrounding spaces; an empty text gives one empty item.
#pragma once

#include <string>
#include <vector>

namespace tess {

inline std::vector<std::string> CommaListItems(const std::string& text) {
  std::vector<std::string> items;
  size_t start = 0;
  while (start <= text.size()) {
    size_t end = text.find(',', start);
    if (end == std::string::npos) end = text.size();
    const std::string part = text.substr(start, end - start);
    const size_t a = part.find_first_not_of(' ');
    const size_t b = part.find_last_not_of(' ');
    items.push_back(a == std::string::npos ? "" : part.substr(a, b - a + 1));
    start = end + 1;
  }
  return items;
}

}  // namespace tess
