/*
 * Counts recorded messages by exact text and answers each file dialog from the front of the
 * script; a scripted cancel is used up too.
 */
#include "support/RecordingHost.h"

#include <algorithm>

namespace tess::test {

int RecordingHost::Count(const std::string& text) const {
  return static_cast<int>(std::count(Messages.begin(), Messages.end(), text));
}

bool RecordingHost::Answer(std::string& fileName) {
  if (DialogAnswers.empty()) return false;
  auto a = DialogAnswers.front();
  DialogAnswers.pop_front();
  if (!a) return false;
  fileName = *a;
  return true;
}

}  // namespace tess::test
