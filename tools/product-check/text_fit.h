// The texts of the language files that the windows show in a control of fixed size, and how
// each is measured against its control: the text as the window shows it (formats filled with
// the widest values they show, wrapped in the window's own markup), at the control's font,
// on one line or wrapped at the control's width. The one table of these fits; the product
// check and the skin tests read it. Immutable data and pure functions.
#pragma once

#include <tinyxml2.h>

#include <map>
#include <string>
#include <vector>

#include "product-check/skin_markup.h"
#include "product-check/text_measure.h"

namespace product_check {

enum class FitMode { kSingleLine, kWrapped };

struct TextFit {
  const char* page;     // container of the language file
  const char* key;      // label of the language file
  const char* layout;   // window layout holding the control
  const char* control;  // control showing the text
  FitMode mode;
  int margin;  // pixels a button keeps free on each side of its text
  int width;   // for controls that stretch: the size the layout gives them
  int height;
  const char* wrap;  // printf pattern the window wraps the text in, or "%s"
};

const std::vector<TextFit>& TextFits();

struct Box {
  int width = 0;
  int height = 0;
};

// The size a layout gives `control` (float pos, width and height, less the text padding).
Box BoxOf(const tinyxml2::XMLElement* control);

// A text with the format conversions of `key` filled the way the window fills them, with the
// widest values they show. REQUIRES: the text has the conversions of the default language's.
std::string Shown(const std::string& key, const std::string& text);

// Whether `text` has the conversions of `english`, in any order: only then may it be filled.
bool FormatsAsEnglish(const std::string& text, const std::string& english);

struct FitResult {
  Box box;  // what the control holds
  TextExtent extent;
  bool fits() const;
};

// `text` of `fit` measured in `control` of a layout whose font table is `fonts`.
// REQUIRES: FormatsAsEnglish(text, the default language's text).
FitResult MeasureFit(TextMeasure& measure, const TextFit& fit, const std::string& text,
                     const std::map<int, FontSpec>& fonts, const tinyxml2::XMLElement* control);

}  // namespace product_check
