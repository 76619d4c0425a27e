// The main window's languages: the start-up choice, the combo and the language
// application.
#include "flow/format_text.h"
#include "flow/language_table.h"
#include "Common/install_ui_controls.h"
#include "Common/install_ui_mainwnd.h"
#include "Common/skin_language.h"
#include "Common/window_messages.h"
#include "platform/diag_log.h"

void InstallUIMainWnd::StartLanguage() {
  lang::StartLanguage start = lang::StartLanguageFor(services_.env->os().UiLanguageId());
  Track("DownloaderInfo00", "Country", start.country);
  // Has to come before ApplyLanguage, which reads the languageIndex_ settled here.
  SelectComboLanguage(start.index);
  ApplyLanguage();
  ResizeClient(kClientWidth, kCollapsedHeight);
}

// Without a combo the wanted index is kept if the language table has a row for it, otherwise 0.
// With a combo, a missing or hidden item gives way to the first visible one, or to 0 when none is
// visible: if items 0 and 1 are hidden and 2 is shown, wanted 1 ends at 2.
void InstallUIMainWnd::SelectComboLanguage(int wanted) {
  ui::Combo* combo = c_->languageCombo;
  if (!combo) {
    languageIndex_ = lang::Row(wanted) ? wanted : 0;
    return;
  }
  auto visible = [combo](int index) {
    ui::Control* item = combo->GetItem(index);
    return item && item->IsVisible();
  };
  int chosen = 0;
  if (visible(wanted)) {
    chosen = wanted;
  } else {
    for (int i = 0; i < combo->GetCount(); ++i) {
      if (visible(i)) {
        chosen = i;
        break;
      }
    }
  }
  languageIndex_ = chosen;
  combo->SelectItem(chosen, false);
}

void InstallUIMainWnd::OnItemSelect(ui::Notification& msg) {
  if (msg.sender != c_->languageCombo || !c_->languageCombo) return;
  languageIndex_ = c_->languageCombo->GetCurSel();
  ApplyLanguage();
}

void InstallUIMainWnd::ApplyLicence() {
  const lang::LanguageRow* row = lang::Row(languageIndex_);
  ui::Control* licence = row ? FindControl(row->licenceControl) : nullptr;
  // A language without a licence control keeps the text and height already shown, and no language
  // event is sent.
  if (!licence) return;
  if (c_->licenceText) c_->licenceText->SetText(licence->GetText());
  Track("DownloaderInfo00", "LanguageSetting",
        "ChangeLanguageTo" + lang::EventName(languageIndex_));
  if (c_->licenceTextLayout) {
    c_->licenceTextLayout->SetFixedHeight(lang::LicenceHeight(languageIndex_, siteId_));
  }
}

void InstallUIMainWnd::ApplyLanguage() {
  ApplyLicence();
  GetPaintManager().fonts().SetLanguage(lang::TextLanguage(languageIndex_));
  GetPaintManager().SetRightToLeft(lang::IsRightToLeft(languageIndex_));
  lang::LanguageFile file;
  const lang::LanguageFile::Entries* page = nullptr;
  if (lang::LoadLanguageFile(skin_, languageIndex_, &file)) {
    page = file.Page(L"install_page");
  }
  if (page) {
    // Walked from last to first, so if a name occurs twice the earlier entry is applied last and
    // wins.
    for (auto it = page->rbegin(); it != page->rend(); ++it) {
      const auto& [name, text] = *it;
      // These three texts are kept as formats too, because ApplyProgress and RefreshSpaceTexts
      // fill numbers into them later.
      if (name == L"install_label") progressFormat_ = text;
      if (name == L"space_need") spaceNeedFormat_ = text;
      if (name == L"space_free") spaceFreeFormat_ = text;
      if (ui::Control* control = FindControl(name)) control->SetText(text);
    }
  }
  // Both stay hidden until HandleMessage takes the kMsgRelayout posted below.
  if (c_->licenceLink) c_->licenceLink->SetVisible(false);
  if (c_->installSetting) c_->installSetting->SetVisible(false);
  // Must follow the loop, which has just put the unfilled formats into the space labels.
  RefreshSpaceTexts();
  PostMessage(kMsgRelayout);
}

void InstallUIMainWnd::RefreshSpaceTexts() {
  if (c_->spaceFree) c_->spaceFree->SetText(FormatNumber(spaceFreeFormat_, freeSpace_));
  std::wstring productSize;
  // A missing label leaves productSize empty, and the format is then filled with that.
  labelText(L"ProductSize", &productSize);
  if (c_->spaceNeed) c_->spaceNeed->SetText(FormatString(spaceNeedFormat_, productSize));
}

std::wstring InstallUIMainWnd::LanguageText(const std::wstring& page,
                                            const std::wstring& key) const {
  lang::LanguageFile file;
  if (!lang::LoadLanguageFile(skin_, languageIndex_, &file)) return {};
  return file.Text(page, key);
}
