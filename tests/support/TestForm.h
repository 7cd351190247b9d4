// A form on the heap with a recording host and its own empty working folder.
#pragma once

#include <filesystem>
#include <memory>
#include <string>

#include "app/Unit1.h"
#include "support/RecordingHost.h"

namespace tess::test {

// A fresh temporary folder, removed when the object goes.
class TempFolder {
 public:
  TempFolder();
  ~TempFolder();
  TempFolder(const TempFolder&) = delete;
  TempFolder& operator=(const TempFolder&) = delete;
  const std::filesystem::path& path() const { return path_; }
  std::string Read(const std::string& name) const;  // whole file, bytes as they are
  void Write(const std::string& name, const std::string& bytes) const;

 private:
  std::filesystem::path path_;
};

struct TestForm {
  explicit TestForm(ParameterSet set = ParameterSet::A);
  RecordingHost host;
  TempFolder folder;
  std::unique_ptr<TForm1> form;
  TForm1* operator->() { return form.get(); }
  TForm1& operator*() { return *form; }
};

// Path of a file in tests/fixtures or examples.
std::string FixturePath(const std::string& name);
std::string ExamplePath(const std::string& name);

}  // namespace tess::test
