/*
 * Gives each test a temporary folder of its own and a form that works in it.
 */
#include "support/TestForm.h"

#include <atomic>
#include <fstream>
#include <sstream>
#include <unistd.h>

namespace tess::test {

TempFolder::TempFolder() {
  static std::atomic<int> counter{0};
  // The process id keeps test processes running side by side apart, and the atomic counter keeps
  // the folders of one process apart.
  path_ = std::filesystem::temp_directory_path() /
          ("tessaran-test-" + std::to_string(::getpid()) + "-" + std::to_string(counter++));
  std::filesystem::remove_all(path_);
  std::filesystem::create_directories(path_);
}

TempFolder::~TempFolder() {
  // With an error code the removal reports failure without throwing, since an exception leaving a
  // destructor would end the process.
  std::error_code ec;
  std::filesystem::remove_all(path_, ec);
}

std::string TempFolder::Read(const std::string& name) const {
  std::ifstream in(path_ / name, std::ios::binary);
  std::ostringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

void TempFolder::Write(const std::string& name, const std::string& bytes) const {
  std::ofstream out(path_ / name, std::ios::binary);
  out << bytes;
}

// The form takes the host by its constructor, so the host must stay declared before it.
TestForm::TestForm(ParameterSet set) : form(std::make_unique<TForm1>(host, set)) {
  form->WorkingFolder = folder.path();
}

std::string FixturePath(const std::string& name) { return std::string(TESSARAN_FIXTURES) + "/" + name; }
std::string ExamplePath(const std::string& name) { return std::string(TESSARAN_EXAMPLES) + "/" + name; }

}  // namespace tess::test
