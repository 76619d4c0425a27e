// LabelSource: "the text of the label with this name", the one thing the product
// configuration needs from a window layout. The main window answers from its
// controls; ConfigureFileLabels answers from the configuration file itself.
// Implementations must be safe to read from several threads once built.
#pragma once

#include <string>

class LabelSource {
 public:
  virtual ~LabelSource() = default;
  // True and the label's text when a label of that name exists; false otherwise
  // (`text` untouched).
  virtual bool labelText(const std::wstring& name, std::wstring* text) const = 0;
};
