// The problems found in a study file, in the order found, each once.
#pragma once

#include <set>
#include <string>
#include <utility>
#include <vector>

#include "study/Study.h"

namespace tess::study {

class Problems {
 public:
  explicit Problems(std::string file) : file_(std::move(file)) {}

  void Refuse(int line, const std::string& message) {
    if (!seen_.insert({line, message}).second) return;
    // Beyond what is shown, only the count matters.
    if (problems_.size() >= kKept) {
      ++dropped_;
      return;
    }
    problems_.push_back({file_, line, message});
  }

  bool Empty() const { return problems_.empty(); }
  // So many that further ones are not worth their cost (a suggestion's edit
  // distances, say).
  bool Many() const { return problems_.size() >= kKept; }
  const std::vector<StudyProblem>& All() const { return problems_; }

  // A file with a long sweep can repeat one mistake at many points.
  std::vector<StudyProblem> Trimmed() const {
    constexpr size_t kShown = 20;
    if (problems_.size() <= kShown) return problems_;
    std::vector<StudyProblem> v(problems_.begin(), problems_.begin() + kShown);
    v.push_back({file_, 0,
                 "... and " + std::to_string(problems_.size() + dropped_ - kShown) +
                     " more problems"});
    return v;
  }

 private:
  static constexpr size_t kKept = 100;
  std::string file_;
  std::vector<StudyProblem> problems_;
  std::set<std::pair<int, std::string>> seen_;
  size_t dropped_ = 0;
};

}  // namespace tess::study
