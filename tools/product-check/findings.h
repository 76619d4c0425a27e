// Findings: what the product check found wrong, one entry per fault, each naming the file and
// the line it is on ("<file>:<line>: <what is wrong>"; line 0 when the fault has no line, such
// as a missing file). Plain value; not thread-safe.
#pragma once

#include <set>
#include <string>
#include <vector>

namespace product_check {

struct Finding {
  std::string file;
  int line = 0;
  std::string what;
};

std::string FormatFinding(const Finding& finding);

class Findings {
 public:
  // A finding already made (the same file, line and text) is not repeated.
  void Add(const std::string& file, int line, const std::string& what);
  const std::vector<Finding>& all() const { return all_; }
  bool empty() const { return all_.empty(); }

 private:
  std::vector<Finding> all_;
  std::set<std::string> lines_;
};

}  // namespace product_check
