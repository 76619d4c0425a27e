/*
 * Holds what each element of the control tree shares: attributes, text, visibility, focus,
 * background and border painting, and hit testing. Layout attributes enter through SetAttribute
 * and a table of small setters, while later changes come through the Set methods. These store the
 * new value and then ask the manager either to redraw the rectangle or to lay the window out
 * again. Until SetManager supplies a manager, such requests do nothing and only the stored state
 * changes. Setters that use ForwardToOwner stop when it returns true, because the same call then
 * runs again on the main thread.
 */
#include "ui/control.h"

#include "platform/code_page.h"
#include "platform/diag_log.h"
#include "ui/container.h"
#include "ui/paint_manager.h"
#include "ui/painter.h"
#include "ui/property_table.h"

namespace ui {

namespace {

std::wstring Wide(const std::string& utf8) { return platform::FromUtf8(utf8); }

// Unparsable text yields the fallback, so a bad width becomes 0 (stretch) and a bad maxwidth
// becomes 9999.
int IntOr(const std::string& value, int fallback) {
  int parsed = fallback;
  return ParseInt(value, &parsed) ? parsed : fallback;
}

void SetColor(const std::string& value, Color* out) {
  if (!ParseColor(value, out)) LOG(INFO) << " Bad colour '" << value << "'";
}

}  // namespace

Control::Control() = default;

// By now the derived part is already destroyed, so virtual calls on this control reach only the
// versions in Control.
Control::~Control() {
  if (manager_) manager_->ReapControl(this);
}

bool Control::ApplyAttribute(std::string_view name, const std::string& value) {
  // Built once, on the first call, and shared by all controls, which is why the entries capture
  // nothing and receive the control as an argument. The result tells SetAttribute whether to log
  // the name as unknown.
  static const PropertyTable<Control> table{
      {"name", [](Control& c, const std::string& v) { c.name_ = Wide(v); }},
      {"text", [](Control& c, const std::string& v) { c.SetText(Wide(v)); }},
      {"tooltip", [](Control& c, const std::string& v) { c.tooltip_ = Wide(v); }},
      {"userdata", [](Control& c, const std::string& v) { c.userdata_ = Wide(v); }},
      {"pos",
       [](Control& c, const std::string& v) {
         // A parsed rectangle also sets the fixed size: left 10 and right 110 give a fixed width
         // of 100. A width or height applied afterwards replaces that value, so the order of
         // attributes matters. If parsing fails, the fixed size stays as it was.
         if (!ParseRect(v, &c.pos_)) return;
         c.fixedWidth_ = c.pos_.width();
         c.fixedHeight_ = c.pos_.height();
       }},
      {"float", [](Control& c, const std::string& v) { c.float_ = ParseBool(v); }},
      {"padding", [](Control& c, const std::string& v) { ParseRect(v, &c.padding_); }},
      {"width", [](Control& c, const std::string& v) { c.fixedWidth_ = IntOr(v, 0); }},
      {"height", [](Control& c, const std::string& v) { c.fixedHeight_ = IntOr(v, 0); }},
      {"minwidth", [](Control& c, const std::string& v) { c.minWidth_ = IntOr(v, 0); }},
      {"maxwidth", [](Control& c, const std::string& v) { c.maxWidth_ = IntOr(v, 9999); }},
      {"minheight", [](Control& c, const std::string& v) { c.minHeight_ = IntOr(v, 0); }},
      {"maxheight", [](Control& c, const std::string& v) { c.maxHeight_ = IntOr(v, 9999); }},
      {"bkcolor", [](Control& c, const std::string& v) { SetColor(v, &c.bkColor_); }},
      {"bkcolor2", [](Control& c, const std::string& v) { SetColor(v, &c.bkColor2_); }},
      {"bordercolor", [](Control& c, const std::string& v) { SetColor(v, &c.borderColor_); }},
      {"bordersize", [](Control& c, const std::string& v) { c.borderSize_ = IntOr(v, 0); }},
      {"borderround", [](Control& c, const std::string& v) { ParseSize(v, &c.borderRound_); }},
      {"bkimage", [](Control& c, const std::string& v) { c.bkImage_ = ImageDescriptor::Parse(v); }},
      {"visible", [](Control& c, const std::string& v) { c.visible_ = ParseBool(v); }},
      {"enabled", [](Control& c, const std::string& v) { c.enabled_ = ParseBool(v); }},
      {"mouse", [](Control& c, const std::string& v) { c.mouse_ = ParseBool(v); }},
      {"keyboard", [](Control& c, const std::string& v) { c.keyboard_ = ParseBool(v); }},
  };
  return table.Apply(*this, name, value);
}

void Control::SetAttribute(std::string_view name, const std::string& value) {
  if (!ApplyAttribute(name, value)) {
    LOG(INFO) << " Unknown attribute " << name << " of " << platform::ToUtf8(GetClass());
  }
}

void Control::ApplyAttributeList(const std::string& list) {
  for (const auto& [name, value] : ParseAttributeList(list)) SetAttribute(name, value);
}

std::wstring Control::GetText() const {
  // The copy is made under the lock because another thread may read while the main thread is
  // storing a new text.
  platform::MutexLock lock(&textMutex_);
  return text_;
}

void Control::SetText(const std::wstring& text) {
  // The task captures its own copy of the text, since the caller's string may be gone when it
  // runs. The repeated call is virtual, so a subclass override takes effect there too.
  if (ForwardToOwner([this, text] { SetText(text); })) return;
  {
    // The lock covers only the comparison and the store. It is released before ReportChange, so
    // whoever hears of the change can call GetText. An equal text causes neither a redraw nor a
    // report.
    platform::MutexLock lock(&textMutex_);
    if (text_ == text) return;
    text_ = text;
  }
  Invalidate();
  ReportChange();
}

bool Control::IsReallyVisible() const {
  for (const Control* c = this; c; c = c->parent_) {
    // Each parent is asked about its direct child on the path, not about the control the walk
    // began with. A button on a tab's hidden page thus fails at the step where the tab is asked
    // about the page.
    if (!c->visible_ || (c->parent_ && !c->parent_->IsChildShown(c))) return false;
  }
  return true;
}

void Control::SetVisible(bool visible) {
  if (ForwardToOwner([this, visible] { SetVisible(visible); })) return;
  if (visible_ == visible) return;
  visible_ = visible;
  if (!visible && manager_ && IsFocused()) manager_->SetFocus(nullptr);
  // Invalidate would do nothing for a control just hidden, since it tests IsVisible, so a new
  // layout is requested instead.
  NeedParentUpdate();
}

void Control::SetEnabled(bool enabled) {
  if (ForwardToOwner([this, enabled] { SetEnabled(enabled); })) return;
  if (enabled_ == enabled) return;
  enabled_ = enabled;
  Invalidate();
  ReportChange();
}

bool Control::IsFocused() const { return manager_ && manager_->GetFocus() == this; }

void Control::SetFocus() {
  if (manager_) manager_->SetFocus(this);
}

bool Control::IsMirrored() const { return manager_ && manager_->IsRightToLeft(); }

// With left 8 and right 2, a mirrored window gets left 2 and right 8; top and bottom are not meant
// to change.
Rect Control::LineInsets(const Rect& insets) const {
  return IsMirrored() ? insets.SidesSwapped() : insets;
}

void Control::SetPos(const Rect& rect) {
  rect_ = rect;
  Invalidate();
}

void Control::SetFixedWidth(int cx) {
  if (ForwardToOwner([this, cx] { SetFixedWidth(cx); })) return;
  // A negative width is stored as 0, which EstimateSize then passes on as "stretch".
  fixedWidth_ = std::max(0, cx);
  NeedParentUpdate();
}

void Control::SetFixedHeight(int cy) {
  if (ForwardToOwner([this, cy] { SetFixedHeight(cy); })) return;
  fixedHeight_ = std::max(0, cy);
  NeedParentUpdate();
}

Size Control::EstimateSize(Size) { return Size{fixedWidth_, fixedHeight_}; }

void Control::SetBkImage(const std::wstring& image) {
  if (ForwardToOwner([this, image] { SetBkImage(image); })) return;
  bkImage_ = ImageDescriptor::Parse(platform::ToUtf8(image));
  Invalidate();
}

// Not forwarded, unlike SetBkImage, so call it on the main thread only.
void Control::SetBkColor(Color c) {
  bkColor_ = c;
  Invalidate();
}

void Control::DoPaint(Painter& painter) {
  // One radius above zero is enough to clip. The test before PopClip must stay identical to this
  // one, or the painter's clips would no longer pair up. The border comes after the pop, so the
  // clip does not trim it.
  if (borderRound_.cx > 0 || borderRound_.cy > 0) painter.PushClip(rect_, borderRound_);
  PaintBkColor(painter);
  PaintBkImage(painter);
  PaintStatusImage(painter);
  PaintText(painter);
  if (borderRound_.cx > 0 || borderRound_.cy > 0) painter.PopClip();
  PaintBorder(painter);
}

void Control::PaintBkColor(Painter& painter) {
  // The gradient needs both colours; bkcolor2 alone paints nothing.
  if (bkColor2_.visible() && bkColor_.visible()) {
    painter.FillGradient(rect_, bkColor_, bkColor2_);
  } else if (bkColor_.visible()) {
    painter.FillRect(rect_, bkColor_);
  }
}

void Control::PaintBkImage(Painter& painter) {
  if (!bkImage_.empty()) painter.DrawImage(rect_, bkImage_);
}

void Control::PaintBorder(Painter& painter) {
  if (borderSize_ > 0 && borderColor_.visible()) {
    painter.DrawBorder(rect_, borderSize_, borderColor_, borderRound_);
  }
}

void Control::DoEvent(const UiEvent& event) {
  // The wheel climbs from parent to parent until a container's own DoEvent deals with it. Other
  // events end here.
  if (parent_ && (event.type == EventType::kScrollWheel)) parent_->DoEvent(event);
}

Control* Control::FindControlAt(Point p) {
  // A disabled control is still found, since only visibility, the mouse flag and the rectangle
  // count.
  if (!IsVisible() || !mouse_ || !rect_.Contains(p)) return nullptr;
  return this;
}

void Control::SetManager(PaintManager* manager, Container* parent) {
  manager_ = manager;
  parent_ = parent;
  // Registration comes last, when both pointers are already in place. A null manager detaches the
  // control and registers nothing.
  if (manager_) manager_->RegisterName(this);
}

void Control::ForEach(const std::function<void(Control&)>& visit) { visit(*this); }

void Control::Invalidate() {
  // Tests the control's own flag only, so a control under a hidden parent still asks for a redraw.
  if (manager_ && IsVisible()) manager_->Invalidate(rect_);
}

void Control::NeedParentUpdate() {
  if (manager_) manager_->NeedUpdate();
}

bool Control::ForwardToOwner(std::function<void()> task) {
  // False means the caller should carry on by itself, which is also the answer for a control that
  // has no manager yet.
  return manager_ && manager_->ForwardToOwnerThread(std::move(task));
}

void Control::Notify(const wchar_t* type, int64_t wParam, int64_t lParam) {
  if (manager_) manager_->SendNotify(this, type, wParam, lParam);
}

void Control::ReportChange() {
  if (manager_) manager_->ControlChanged(*this);
}

}  // namespace ui
