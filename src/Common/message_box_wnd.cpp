#include "Common/message_box_wnd.h"

#include <iterator>

#include "Common/skin_language.h"
#include "Common/window_messages.h"
#include "flow/language_table.h"
#include "platform/diag_log.h"
#include "ui/label.h"
#include "ui/paint_manager.h"

namespace {

// Rows are picked by kTexts[kind_], so their order and number must follow the values of
// EnumMsgType.
struct KindTexts {
  const wchar_t* icon;
  const wchar_t* describe;
  const wchar_t* question;
  const wchar_t* yes;
  const wchar_t* no;  // nullptr: the no button is hidden
};

constexpr const wchar_t* kHelp = L"skin\\message_help.png";
constexpr const wchar_t* kExclamation = L"skin\\message_exclamation.png";

// By kind; an empty key leaves the text empty.
constexpr KindTexts kTexts[] = {
    {kHelp, L"ReplaceDesText", L"ReplaceQueText", L"ReplaceText", L"CancelText"},
    {L"", L"", L"", L"", L""},
    {kHelp, L"CancelDesText", L"CancelQueText", L"YesText", L"NoText"},
    {kHelp, L"AppExistDesText", L"AppExistQueText", L"OkButtonText", L"NoText"},
    {kExclamation, L"PathErrorDesText", L"", L"OkButtonText", nullptr},
    {L"", L"", L"", L"", L""},
    {kExclamation, L"InstallRunTimeOutDesText", L"InstallRunTimeOutQueText", L"ConfirmText",
     L"CancelText"},
    {kExclamation, L"MD5FailDesText", L"MD5FailQueText", L"ConfirmText", L"CancelText"},
    {kExclamation, L"UrlFailDexText", L"UrlFailQueText", L"ConfirmText", L"CancelText"},
    {kExclamation, L"InternetFailDesText", L"InternetFailQueText", L"ConfirmText", L"CancelText"},
    {kExclamation, L"InternetTimeoutDesText", L"InternetTimeoutQueText", L"ConfirmText",
     L"CancelText"},
    {kExclamation, L"NoEnoughSpaceDesText", L"", L"OkButtonText", nullptr},
    {kExclamation, L"ClickShortcutToLaunchText", L"", L"ConfirmText", nullptr},
    {kExclamation, L"DownloadFolderErrorDesText", L"", L"OkButtonText", nullptr},
};
static_assert(std::size(kTexts) == MsgDownloadFolderError + 1, "one row per kind");

bool DeletesDownload(EnumMsgType kind) { return kind == MsgInstallTimeout || kind == MsgMd5Fail; }
bool EndsOnYes(EnumMsgType kind) { return kind == MsgFinish || kind == MsgCancel; }
// Applies to the No button alone; the close button cancels these kinds without posting kMsgQuit.
bool QuitsOnNo(EnumMsgType kind) {
  return kind == MsgUrlFail || kind == MsgInternetFail || kind == MsgInternetTimeout;
}

void SetText(ui::Control* control, const std::wstring& text) {
  if (control) control->SetText(text);
}

}  // namespace

MessageBoxWnd::MessageBoxWnd(ui::Toolkit& toolkit, EnumMsgType kind, int languageIndex,
                             MessageBoxServices services)
    : WindowImplBase(toolkit),
      kind_(kind),
      languageIndex_(languageIndex),
      services_(std::move(services)) {}

std::wstring MessageBoxWnd::GetSkinFile() {
  return kind_ == MsgNetFramework ? L"MessageBox_down.xml" : L"MessageBox.xml";
}

int MessageBoxWnd::Open(ui::WindowImplBase& owner, const std::function<void(int id)>& opened) {
  owner_ = &owner;
  constexpr uint32_t kStyle = ui::kWsPopup | ui::kWsBorder | ui::kWsSysMenu | ui::kWsDlgFrame |
                              ui::kWsVisible | ui::kWsClipSiblings | ui::kWsClipChildren;
  if (!Create(&owner, L"MSGUIDemo", kStyle, 0, 0, 452, 190)) {
    delete this;
    return 0;
  }
  // Has to come before ShowModal, which does not return until the box is closed; the caller learns
  // the id while the box is still open.
  if (opened) opened(GetId());
  owner.SendMessage(ui::kWmSysCommand, ui::kScRestore);
  CenterWindow();
  ShowWindow(true, true);
  return ShowModal();
}

void MessageBoxWnd::InitWindow() {
  yes_ = FindControl(L"btn_yes");
  no_ = FindControl(L"btn_no");
  describe_ = FindControl(L"msg_describe");
  question_ = FindControl(L"msg_question");
  icon_ = FindControl(L"iconimage");
  GetPaintManager().SetRightToLeft(lang::IsRightToLeft(languageIndex_));
  // Texts come first: they may hide the No button, which FocusSafeAnswer looks at, and they fill
  // the label whose plain text is passed on below.
  if (kind_ != MsgNetFramework) ApplyTexts();
  FocusSafeAnswer();
  if (auto* message = dynamic_cast<ui::Label*>(describe_); message && native()) {
    native()->SetDialogMessage(message->GetMarkup().PlainText());
  }
}

void MessageBoxWnd::FocusSafeAnswer() {
  // Return must not throw away the user's work: "No" to the cancel question; the
  // retry-or-give-up questions (kinds 6 to 10) keep the download with "Confirm".
  bool confirmKeeps = kind_ >= MsgInstallTimeout && kind_ <= MsgInternetTimeout;
  bool onlyButton = !no_ || !no_->IsVisible();
  ui::Control* safe = confirmKeeps || onlyButton ? yes_ : no_;
  if (safe) GetPaintManager().SetFocus(safe);
}

void MessageBoxWnd::ApplyTexts() {
  lang::LanguageFile file;
  // Without the language file or its page the skin's own texts stay, and so does the No button,
  // even for kinds that would hide it.
  if (!lang::LoadLanguageFile(GetPaintManager().skin(), languageIndex_, &file)) return;
  const std::wstring page = L"message_page";
  if (!file.Page(page)) return;
  const KindTexts& texts = kTexts[kind_];
  auto text = [&](const wchar_t* key) {
    return key && *key ? file.Text(page, key) : std::wstring();
  };
  // An empty icon keeps the skin's image, while an empty text key clears the control.
  if (icon_ && *texts.icon) icon_->SetBkImage(texts.icon);
  SetText(describe_, text(texts.describe));
  SetText(question_, text(texts.question));
  SetText(yes_, text(texts.yes));
  SetText(no_, text(texts.no));
  if (!texts.no && no_) no_->SetVisible(false);
}

void MessageBoxWnd::PostToOwner(uint32_t message) {
  if (owner_) owner_->PostMessage(message, ownerTag_);
}

void MessageBoxWnd::OnClick(ui::Notification& msg) {
  const std::wstring& name = msg.sender->GetName();
  if (name == L"closebtn") {
    PressCloseButton();
  } else if (name == L"minbtn") {
    SendMessage(ui::kWmSysCommand, ui::kScMinimize);
  } else if (name == L"btn_yes") {
    // Both windows are hidden before the event is tracked and the process ended, so neither
    // lingers on screen meanwhile; endProcess is called unchecked and has to be set for these
    // kinds.
    if (EndsOnYes(kind_)) {
      ShowWindow(false, false);
      if (owner_) owner_->ShowWindow(false, false);
      if (services_.events) services_.events->TrackEvent("CrashRate", "Close", "", true);
      services_.endProcess();
      return;
    }
    if (DeletesDownload(kind_)) PostToOwner(kMsgDeleteDownload);
    Close(ui::kIdOk);
  } else if (name == L"btn_no") {
    if (QuitsOnNo(kind_)) PostToOwner(kMsgQuit);
    if (DeletesDownload(kind_)) PostToOwner(kMsgDeleteDownload);
    // For MsgInstallTimeout and MsgMd5Fail, No gives the same message and kIdOk as Yes; only the
    // close button answers kIdCancel.
    Close(DeletesDownload(kind_) ? ui::kIdOk : ui::kIdCancel);
  }
}

void MessageBoxWnd::PressCloseButton() {
  if (DeletesDownload(kind_)) PostToOwner(kMsgDeleteDownload);
  Close(ui::kIdCancel);
}

bool MessageBoxWnd::ResponseDefaultKeyEvent(int key) { return key == ui::kVkEscape; }

void MessageBoxWnd::OnFinalMessage() { delete this; }
