/*
 * Turns marked-up text into styled runs in one pass from left to right. Parse offers each '{' to
 * TryTag, and whatever is not a tag goes to Append one character at a time. Open and Close keep
 * the style state in stacks_, colors_ and lineHeight_; CurrentStyle reads it whenever a run is
 * added, so a tag affects what follows it and nothing before.
 */
#include "ui/markup.h"

#include <map>

#include "platform/code_page.h"

namespace ui {

namespace {

class MarkupParser {
 public:
  explicit MarkupParser(const std::wstring& text) : text_(text) {}

  // Moves out_ away, so one parser object serves one call.
  MarkupText Parse() {
    size_t i = 0;
    while (i < text_.size()) {
      size_t next = i;
      if (text_[i] == L'{' && TryTag(i, &next)) {
        i = next;
        continue;
      }
      Append(std::wstring(1, text_[i]));
      ++i;
    }
    return std::move(out_);
  }

 private:
  static bool IsTagLetter(wchar_t c) { return c >= L'a' && c <= L'z'; }

  // Recognises a tag at `at`; on success applies it and sets *next past it.
  bool TryTag(size_t at, size_t* next) {
    size_t i = at + 1;
    bool closer = i < text_.size() && text_[i] == L'/';
    if (closer) ++i;
    if (i + 1 >= text_.size() || !IsTagLetter(text_[i])) return false;
    wchar_t letter = text_[i];
    wchar_t after = text_[i + 1];
    // Rejects longer words: "{abc}" stays in the text as it was typed.
    if (after != L'}' && after != L' ') return false;
    size_t end = text_.find(L'}', i + 1);
    if (end == std::wstring::npos) return false;
    // For "{c #ff0000}" at 0 the letter is at 1 and '}' at 10, so this takes the 8 characters "
    // #ff0000", trimmed below to "#ff0000". For "{b}" it is empty.
    std::wstring argument = text_.substr(i + 1, end - i - 1);
    while (!argument.empty() && argument.front() == L' ') argument.erase(0, 1);
    while (!argument.empty() && argument.back() == L' ') argument.pop_back();
    if (closer) {
      Close(letter);
    } else {
      Open(letter, argument);
    }
    *next = end + 1;
    return true;
  }

  static int ToInt(const std::wstring& s, int fallback) {
    int value = fallback;
    return ParseInt(platform::ToUtf8(s), &value) ? value : fallback;
  }

  void Open(wchar_t letter, const std::wstring& argument) {
    switch (letter) {
      case L'n':
        Append(L"\n");
        return;
      case L'p':
        BreakLine();
        // The 0 carries no value: for p, c, b, i and u only the depth of the stack counts.
        stacks_[letter].push_back(0);
        return;
      case L'x':
        out_.runs.push_back(TextRun{L"", CurrentStyle(), ToInt(argument, 0)});
        return;
      case L'y':
        // Not stacked: the height holds until the next {y}, and {y} alone goes back to 0, the
        // font's own.
        lineHeight_ = ToInt(argument, 0);
        return;
      case L'c': {
        Color c;
        // A colour that cannot be read becomes opaque black but is still pushed, so that its {/c}
        // does not pop an outer colour.
        if (!ParseColor(platform::ToUtf8(argument), &c)) c = Color{0xFF000000u};
        colors_.push_back(c);
        stacks_[letter].push_back(0);
        return;
      }
      case L'f':
        stacks_[letter].push_back(ToInt(argument, -1));
        return;
      case L'a':
        out_.linkTargets.push_back(argument);
        stacks_[letter].push_back(static_cast<int>(out_.linkTargets.size()) - 1);
        return;
      case L'b':
      case L'i':
      case L'u':
        stacks_[letter].push_back(0);
        return;
      default:
        return;  // unknown tag: skipped
    }
  }

  // Each letter has its own stack, so tags may overlap: after "{b}{i}x{/b}" the text is still
  // italic.
  void Close(wchar_t letter) {
    auto it = stacks_.find(letter);
    if (it == stacks_.end() || it->second.empty()) return;
    it->second.pop_back();
    // colors_ grows and shrinks together with the stack of 'c', which was just found not empty.
    if (letter == L'c') colors_.pop_back();
    if (letter == L'p') BreakLine();
  }

  int Top(wchar_t letter, int fallback) const {
    auto it = stacks_.find(letter);
    return it == stacks_.end() || it->second.empty() ? fallback : it->second.back();
  }
  bool Active(wchar_t letter) const {
    auto it = stacks_.find(letter);
    return it != stacks_.end() && !it->second.empty();
  }

  RunStyle CurrentStyle() const {
    RunStyle style;
    style.font = Top(L'f', -1);
    style.bold = Active(L'b');
    style.italic = Active(L'i');
    style.underline = Active(L'u');
    if (!colors_.empty()) style.color = colors_.back();
    style.link = Top(L'a', -1);
    style.lineHeight = lineHeight_;
    return style;
  }

  void Append(const std::wstring& text) {
    RunStyle style = CurrentStyle();
    // Joins characters of equal style into one run: "{b}ab{/b}c" gives "ab" and "c". A run with an
    // advance is left alone, since it must stay empty.
    if (!out_.runs.empty() && out_.runs.back().advance == 0 && out_.runs.back().style == style) {
      out_.runs.back().text += text;
    } else {
      out_.runs.push_back(TextRun{text, style, 0});
    }
  }

  // Adds a break only if the text does not already end in one, so "{/p}{p}" gives a single '\n'
  // and a leading {p} none.
  void BreakLine() {
    if (out_.runs.empty()) return;
    const std::wstring& last = out_.runs.back().text;
    if (!last.empty() && last.back() == L'\n') return;
    Append(L"\n");
  }

  const std::wstring& text_;
  MarkupText out_;
  std::map<wchar_t, std::vector<int>> stacks_;
  std::vector<Color> colors_;
  int lineHeight_ = 0;
};

}  // namespace

std::wstring MarkupText::PlainText() const {
  std::wstring text;
  for (const TextRun& run : runs) text += run.text;
  return text;
}

MarkupText ParseMarkup(const std::wstring& text) { return MarkupParser(text).Parse(); }

MarkupText PlainMarkup(const std::wstring& text) {
  MarkupText out;
  if (!text.empty()) out.runs.push_back(TextRun{text, RunStyle{}, 0});
  return out;
}

}  // namespace ui
