/*
 * Measures the texts of each language file against the controls of the window layouts. The layouts
 * named in the fit table are resolved first, with their fonts, and the default language is read as
 * the model for format conversions. Each matching language file then goes through the whole table
 * in CheckLanguage. Rows that cannot be measured are passed over without a finding, so what is
 * reported here is always a text too large for its box.
 */
#include "product-check/text_fit_check.h"

#include <map>
#include <regex>
#include <string>

#include "product-check/language_check.h"
#include "product-check/text_fit.h"

namespace product_check {

namespace {

struct LabelText {
  std::string text;
  int line = 0;
};

// Container name -> label name -> its first text.
using Texts = std::map<std::string, std::map<std::string, LabelText>>;

// A missing attribute becomes an empty string, as a std::string must not be built from null.
std::string Attr(const tinyxml2::XMLElement* e, const char* name) {
  const char* value = e->Attribute(name);
  return value ? value : "";
}

bool ReadTexts(const SkinFolder& skin, const std::string& file, Texts* texts) {
  tinyxml2::XMLDocument doc;
  Findings ignored;  // the language check reports files that do not parse
  if (!skin.LoadXml(file, &doc, &ignored)) return false;
  for (auto* page = doc.RootElement()->FirstChildElement(); page;
       page = page->NextSiblingElement()) {
    // Containers of the same name share one map, and within it the first label of a name wins,
    // because emplace does not replace.
    auto& labels = (*texts)[Attr(page, "name")];
    for (auto* label = page->FirstChildElement(); label; label = label->NextSiblingElement())
      labels.emplace(Attr(label, "name"), LabelText{Attr(label, "text"), label->GetLineNum()});
  }
  return true;
}

// The pointer leads into the map and is valid only while that map lives.
const LabelText* Find(const Texts& texts, const std::string& page, const std::string& key) {
  auto p = texts.find(page);
  if (p == texts.end()) return nullptr;
  auto k = p->second.find(key);
  return k == p->second.end() ? nullptr : &k->second;
}

// The font table of a window layout: its <Font> elements.
std::map<int, FontSpec> FontsOf(const tinyxml2::XMLElement* window) {
  std::map<int, FontSpec> fonts;
  for (auto* font = window->FirstChildElement(); font; font = font->NextSiblingElement()) {
    if (!SameName(font->Name(), "Font")) continue;
    // A font without an id is filed under -1, and a repeated id takes the later font.
    fonts[font->IntAttribute("id", -1)] = FontSpecOf(font);
  }
  return fonts;
}

// Keeps a resolved layout with its font table, so that it is worked out once and used for every
// language file.
struct Window {
  ResolvedLayout layout;
  std::map<int, FontSpec> fonts;
};

std::string Size(int width, int height) {
  return std::to_string(width) + "x" + std::to_string(height);
}

std::string Lines(int lines) { return std::to_string(lines) + (lines == 1 ? " line" : " lines"); }

// Looks each row up in the file and in the model, then finds its window and control, and measures
// only when all four are there and the conversions agree.
void CheckLanguage(const SkinFolder& skin, const std::string& file, const Texts& english,
                   std::map<std::string, Window>& windows, TextMeasure& measure,
                   Findings* findings) {
  Texts texts;
  if (!ReadTexts(skin, file, &texts)) return;
  for (const TextFit& fit : TextFits()) {
    const LabelText* label = Find(texts, fit.page, fit.key);
    const LabelText* model = Find(english, fit.page, fit.key);
    // The conversions must agree before MeasureFit, which may use the text as a printf format.
    if (!label || !model || !FormatsAsEnglish(label->text, model->text)) continue;
    auto window = windows.find(fit.layout);
    if (window == windows.end()) continue;
    auto control = window->second.layout.named.find(fit.control);
    if (control == window->second.layout.named.end()) continue;  // the control check's
    const FitResult result =
        MeasureFit(measure, fit, label->text, window->second.fonts, control->second.element);
    if (result.fits()) continue;
    // The finding points at the label's line and reads, for example, "install_btn needs 210x20 px
    // on 1 line; install_btn of InstallMainWnd.xml holds 168x40".
    findings->Add(skin.Display(file), label->line,
                  std::string(fit.key) + " needs " +
                      Size(result.extent.width, result.extent.height) + " px on " +
                      Lines(result.extent.lines) + "; " + fit.control + " of " + fit.layout +
                      " holds " + Size(result.box.width, result.box.height));
  }
}

}  // namespace

void CheckTextFits(const SkinFolder& skin, const LayoutSet& layouts, Findings* findings) {
  std::map<std::string, Window> windows;
  for (const TextFit& fit : TextFits()) {
    // Many rows name the same layout; it is resolved for the first of them.
    if (windows.count(fit.layout)) continue;
    Window window{layouts.Resolve(fit.layout), {}};
    // The layout stays out of the map, which makes CheckLanguage pass over its rows.
    if (!window.layout.complete || !window.layout.root) continue;  // reported already
    window.fonts = FontsOf(window.layout.root);
    windows.emplace(fit.layout, std::move(window));
  }
  Texts english;
  // Without the default language there is nothing to compare conversions with, so no text may be
  // filled.
  if (!ReadTexts(skin, kDefaultLanguageFile, &english)) return;
  static const std::regex kLanguageFile("language/language_[a-z]+\\.xml");
  // One measure serves all files, so the pango font map and context are set up once.
  TextMeasure measure;
  for (const std::string& file : skin.files()) {
    // The pattern must match the whole path, so "language/language_en.xml" is taken and the same
    // file in a deeper folder is not.
    if (std::regex_match(file, kLanguageFile))
      CheckLanguage(skin, file, english, windows, measure, findings);
  }
}

}  // namespace product_check
