/*
 * Merges repeated messages into one entry per distinct text, and turns the entries into display
 * lines or into tab-separated text and back. AddTallyText feeds its parsed lines through Add, so
 * loading into a filled tally sums the counts. The formatting functions work on the copy Entries
 * returns and do not hold the lock while they build text.
 */
#include "runs/Messages.h"

#include <sstream>

#include "runs/Context.h"

namespace tess::runs {

void MessageTally::Add(const std::string& text, unsigned long long count,
                       const std::string& where) {
  std::lock_guard<std::mutex> guard(lock_);
  for (Entry& e : entries_)
    if (e.text == text) {
      e.count += count;
      // An entry first added without a place takes the first one that comes later; a known place
      // is not replaced.
      if (e.where.empty()) e.where = where;
      return;
    }
  // show_ runs below with lock_ held, and std::mutex is not recursive, so the callback must not
  // call into this tally.
  entries_.push_back({text, count, where});
  // With its count, in the words of the run's record, whether it came once
  // or a thousand times: the later ones are only counted.
  if (show_)
    show_("message: " + OneLine(text) + ": " +
          (count == 1 ? std::string("once") : std::to_string(count) + " times") +
          (where.empty() ? (count == 1 ? "" : " in a simulation") : " in " + where) +
          " (run-info.txt counts the later ones)");
}

std::vector<MessageTally::Entry> MessageTally::Entries() const {
  std::lock_guard<std::mutex> guard(lock_);
  return entries_;
}

bool MessageTally::Empty() const {
  std::lock_guard<std::mutex> guard(lock_);
  return entries_.empty();
}

std::vector<std::string> MessageTally::Lines() const {
  std::vector<std::string> lines;
  for (const Entry& e : Entries())
    lines.push_back(OneLine(e.text) + ": " +
                    (e.count == 1 ? std::string("once") : std::to_string(e.count) + " times") +
                    (e.where.empty() ? "" : (e.count == 1 ? ", at " : ", first at ") + e.where));
  return lines;
}

std::string TallyText(const MessageTally& tally) {
  std::string text;
  for (const MessageTally::Entry& e : tally.Entries())
    text += std::to_string(e.count) + "\t" + e.where + "\t" + OneLine(e.text) + "\n";
  return text;
}

bool AddTallyText(MessageTally& tally, const std::string& text) {
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) {
    const size_t a = line.find('\t');
    const size_t b = a == std::string::npos ? a : line.find('\t', a + 1);
    // The count must be 1 to 19 digits: even nineteen nines fit in 64 bits, so stoull cannot
    // overflow.
    if (b == std::string::npos || a == 0 || a > 19 ||
        line.find_first_not_of("0123456789") != a)
      return false;
    // Only the first two tabs separate fields; any later ones stay in the text.
    tally.Add(line.substr(b + 1), std::stoull(line.substr(0, a)), line.substr(a + 1, b - a - 1));
  }
  return true;
}

std::string PlaceOf(const ExperimentProgress& p) {
  return "Alg" + std::to_string(p.variant) + " trial " + std::to_string(p.trial) + ", topology " +
         std::to_string(p.topology) + " (" + std::to_string(p.nonGWNodes) +
         " non-GW), simulation " + std::to_string(p.simulation);
}

}  // namespace tess::runs
