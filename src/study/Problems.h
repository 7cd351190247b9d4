// The problems found in a study file, in the order found, each once.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "study/Study.h"

namespace tess::study {

class Problems {
 public:
  explicit Problems(std::string file) : file_(std::move(file)) {}

  void Refuse(int line, const std::string& message) {
    for (const StudyProblem& p : problems_)
      if (p.line == line && p.message == message) return;
    problems_.push_back({file_, line, message});
  }

  bool Empty() const { return problems_.empty(); }
  const std::vector<StudyProblem>& All() const { return problems_; }

  // A file with a long sweep can repeat one mistake at many points.
  std::vector<StudyProblem> Trimmed() const {
    constexpr size_t kShown = 20;
    if (problems_.size() <= kShown) return problems_;
    std::vector<StudyProblem> v(problems_.begin(), problems_.begin() + kShown);
    v.push_back(
        {file_, 0, "... and " + std::to_string(problems_.size() - kShown) + " more problems"});
    return v;
  }

 private:
  std::string file_;
  std::vector<StudyProblem> problems_;
};

}  // namespace tess::study
