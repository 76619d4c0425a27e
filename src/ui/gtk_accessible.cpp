/*
 * Exposes a window's control tree to ATK: the drawing area's accessible owns a TreeBridge, which
 * keeps one child accessible per item. The bridge observes the PaintManager; on a change, Sync
 * compares the children with the current items, inserts and removes the differences, and Announce
 * signals what changed in the children that are there. Client queries go the other way, from an
 * accessible through its ItemState to the live control. Remove clears that control, and the item
 * functions test it before use, because a client can hold an accessible longer than the window
 * holds the item. The bridge must end before the tree does.
 */
#include "ui/gtk_accessible.h"

#include <gtk/gtk-a11y.h>

#include <algorithm>
#include <string>
#include <vector>

#include "platform/code_page.h"
#include "ui/accessible_items.h"
#include "ui/button.h"
#include "ui/combo.h"
#include "ui/label.h"
#include "ui/paint_manager.h"
#include "ui/progress.h"
#include "ui/tree_observer.h"

namespace ui {
namespace {

// One item of the tree as an accessible. The control is cleared when the item
// leaves the window; the object then answers as defunct for as long as a client
// holds it.
struct ItemState {
  AccessibleItem item;
  // Stays set after Remove, which clears only the item and the parent, so test item.control before
  // using the manager.
  PaintManager* manager = nullptr;
  AtkObject* parent = nullptr;  // the area's accessible, while the item is its child
  // ATK takes get_name's result as a borrowed pointer, so the UTF-8 text has to live here after
  // the call returns. The next call for the same item overwrites it.
  std::string name;             // what get_name returned last
  std::wstring reportedName;
  AccessibleStates reportedStates;
  int reportedValue = 0;
};

// The parent struct must stay the first member, since GObject uses one pointer for the instance
// and its parent type. The state is a separate heap object because GObject hands out zeroed memory
// and runs no C++ constructors; the init function creates it and ItemFinalize deletes it.
struct DlItemAccessible {
  AtkObject parent;
  ItemState* state;
};
struct DlItemAccessibleClass {
  AtkObjectClass parent_class;
};

// Embeds the item struct first, so StateOf and the item functions work on a progress bar too. The
// item type's init runs before this type's and has already made the state, which is why the
// progress init is empty.
struct DlProgressAccessible {
  DlItemAccessible parent;
};
struct DlProgressAccessibleClass {
  DlItemAccessibleClass parent_class;
};

class TreeBridge;

struct DlAreaAccessible {
  GtkWidgetAccessible parent;
  TreeBridge* bridge;
};
struct DlAreaAccessibleClass {
  GtkWidgetAccessibleClass parent_class;
};

struct DlSkinArea {
  GtkDrawingArea parent;
  NativeWindowClient* client;
};
struct DlSkinAreaClass {
  GtkDrawingAreaClass parent_class;
};

// Declared ahead because the type macros below refer to these functions, while their bodies need
// the item functions defined further down.
void dl_item_component_init(AtkComponentIface* iface);
void dl_item_action_init(AtkActionIface* iface);
void dl_progress_value_init(AtkValueIface* iface);

G_DEFINE_TYPE_WITH_CODE(DlItemAccessible, dl_item_accessible, ATK_TYPE_OBJECT,
                        G_IMPLEMENT_INTERFACE(ATK_TYPE_COMPONENT, dl_item_component_init)
                            G_IMPLEMENT_INTERFACE(ATK_TYPE_ACTION, dl_item_action_init))
G_DEFINE_TYPE_WITH_CODE(DlProgressAccessible, dl_progress_accessible, dl_item_accessible_get_type(),
                        G_IMPLEMENT_INTERFACE(ATK_TYPE_VALUE, dl_progress_value_init))
G_DEFINE_TYPE(DlAreaAccessible, dl_area_accessible, GTK_TYPE_WIDGET_ACCESSIBLE)
G_DEFINE_TYPE(DlSkinArea, dl_skin_area, GTK_TYPE_DRAWING_AREA)

ItemState& StateOf(gpointer object) { return *reinterpret_cast<DlItemAccessible*>(object)->state; }

// The item's control while it is in the window; nullptr once it left.
Control* LiveControl(gpointer object) { return StateOf(object).item.control; }

AtkRole AtkRoleOf(AccessibleRole role) {
  switch (role) {
    case AccessibleRole::kPushButton:
      return ATK_ROLE_PUSH_BUTTON;
    case AccessibleRole::kCheckBox:
      return ATK_ROLE_CHECK_BOX;
    case AccessibleRole::kRadioButton:
      return ATK_ROLE_RADIO_BUTTON;
    case AccessibleRole::kLink:
      return ATK_ROLE_LINK;
    case AccessibleRole::kLabel:
      return ATK_ROLE_LABEL;
    case AccessibleRole::kText:
      return ATK_ROLE_TEXT;
    case AccessibleRole::kEntry:
      return ATK_ROLE_ENTRY;
    case AccessibleRole::kComboBox:
      return ATK_ROLE_COMBO_BOX;
    case AccessibleRole::kProgressBar:
      return ATK_ROLE_PROGRESS_BAR;
  }
  return ATK_ROLE_UNKNOWN;
}

// Each item state with the ATK states that tell it.
struct StateFlag {
  bool AccessibleStates::*field;
  AtkStateType atk;
};
// `enabled` stands here twice because ATK splits it into ENABLED and SENSITIVE; one change of the
// field therefore sends two state notifications. ItemRefStateSet and Announce both read this
// table, so a new row reaches queries and signals alike.
constexpr StateFlag kStateFlags[] = {
    {&AccessibleStates::focusable, ATK_STATE_FOCUSABLE},
    {&AccessibleStates::focused, ATK_STATE_FOCUSED},
    {&AccessibleStates::checkable, ATK_STATE_CHECKABLE},
    {&AccessibleStates::checked, ATK_STATE_CHECKED},
    {&AccessibleStates::enabled, ATK_STATE_ENABLED},
    {&AccessibleStates::enabled, ATK_STATE_SENSITIVE},
    {&AccessibleStates::editable, ATK_STATE_EDITABLE},
};

// --- Items -------------------------------------------------------------------

void dl_item_accessible_init(DlItemAccessible* self) { self->state = new ItemState(); }

void ItemFinalize(GObject* object) {
  delete reinterpret_cast<DlItemAccessible*>(object)->state;
  G_OBJECT_CLASS(dl_item_accessible_parent_class)->finalize(object);
}

const gchar* ItemGetName(AtkObject* object) {
  ItemState& state = StateOf(object);
  if (!state.item.control) return nullptr;
  state.name = platform::ToUtf8(NameOf(state.item));
  return state.name.c_str();
}

AtkObject* ItemGetParent(AtkObject* object) { return StateOf(object).parent; }

gint ItemGetIndexInParent(AtkObject* object);

AtkStateSet* ItemRefStateSet(AtkObject* object) {
  AtkStateSet* set = atk_state_set_new();
  ItemState& state = StateOf(object);
  // An item that left the window reports DEFUNCT and nothing else. Returning here also keeps
  // StatesOf and RoleOf from being called with an item that has no control.
  if (!state.item.control) {
    atk_state_set_add_state(set, ATK_STATE_DEFUNCT);
    return set;
  }
  // Only what the window shows is an item.
  atk_state_set_add_state(set, ATK_STATE_VISIBLE);
  atk_state_set_add_state(set, ATK_STATE_SHOWING);
  AccessibleStates now = StatesOf(state.item, *state.manager);
  for (const StateFlag& flag : kStateFlags) {
    if (now.*flag.field) atk_state_set_add_state(set, flag.atk);
  }
  if (RoleOf(state.item) == AccessibleRole::kText) {
    atk_state_set_add_state(set, ATK_STATE_MULTI_LINE);
  }
  return set;
}

void dl_item_accessible_class_init(DlItemAccessibleClass* klass) {
  G_OBJECT_CLASS(klass)->finalize = ItemFinalize;
  AtkObjectClass* atk = ATK_OBJECT_CLASS(klass);
  atk->get_name = ItemGetName;
  atk->get_parent = ItemGetParent;
  atk->get_index_in_parent = ItemGetIndexInParent;
  atk->ref_state_set = ItemRefStateSet;
}

// Window coordinates of the item as `coords` asks for them.
void ItemGetExtents(AtkComponent* component, gint* x, gint* y, gint* width, gint* height,
                    AtkCoordType coords) {
  *x = *y = *width = *height = -1;
  // The outputs were preset to -1, and that is what the caller gets when the item has left or the
  // area has no widget any more.
  ItemState& state = StateOf(component);
  AtkObject* parent = state.parent;
  GtkWidget* area = parent ? gtk_accessible_get_widget(GTK_ACCESSIBLE(parent)) : nullptr;
  if (!state.item.control || !area) return;
  Rect bounds = BoundsOf(state.item);
  // The bounds count from the area's own corner, so only an offset is added. If the area lies 4
  // pixels inside its toplevel, an item at left 10 is at 14 for ATK_XY_WINDOW; for ATK_XY_SCREEN
  // the origin of the area's GDK window is added instead. Other coordinate types keep offset 0,
  // and the size is the same for all.
  int dx = 0, dy = 0;
  if (coords == ATK_XY_SCREEN) {
    GdkWindow* window = gtk_widget_get_window(area);
    if (window) gdk_window_get_origin(window, &dx, &dy);
  } else if (coords == ATK_XY_WINDOW) {
    gtk_widget_translate_coordinates(area, gtk_widget_get_toplevel(area), 0, 0, &dx, &dy);
  }
  *x = bounds.left + dx;
  *y = bounds.top + dy;
  *width = bounds.width();
  *height = bounds.height();
}

gboolean ItemGrabFocus(AtkComponent* component) {
  ItemState& state = StateOf(component);
  // Focusability is read from the control at the time of the request, not from the states last
  // reported.
  if (!state.item.control || !StatesOf(state.item, *state.manager).focusable) return FALSE;
  state.manager->SetFocusStop(state.item);
  return TRUE;
}

void dl_item_component_init(AtkComponentIface* iface) {
  iface->get_extents = ItemGetExtents;
  iface->grab_focus = ItemGrabFocus;
}

// Decides whether an item offers the "click" action. Keep it in step with Click: a kind accepted
// here but not handled there would advertise an action that does nothing.
bool HasClick(const AccessibleItem& item) {
  if (item.link >= 0) return true;
  return dynamic_cast<Button*>(item.control) || dynamic_cast<Combo*>(item.control);
}

// What a click on the item does; nothing while the item or its window is disabled
// (a modal box is open over it).
void Click(const ItemState& state) {
  // These tests belong here and not only in ItemDoAction, because Click runs later from the main
  // loop. By then the item may have been removed, which leaves a null control, or it or its window
  // may have been disabled.
  Control* control = state.item.control;
  if (!control || !control->IsEnabled() || !state.manager->IsEnabled()) return;
  if (auto* text = dynamic_cast<Text*>(control); text && state.item.link >= 0) {
    text->ActivateLink(state.item.link);
  } else if (auto* button = dynamic_cast<Button*>(control)) {
    button->Activate();
  } else if (auto* combo = dynamic_cast<Combo*>(control)) {
    combo->ShowDropDown();
  }
}

gboolean RunClick(gpointer object) {
  Click(StateOf(object));
  return G_SOURCE_REMOVE;
}

gint ItemGetNActions(AtkAction* action) {
  ItemState& state = StateOf(action);
  return state.item.control && HasClick(state.item) ? 1 : 0;
}

const gchar* ItemGetActionName(AtkAction* action, gint index) {
  return index == 0 && ItemGetNActions(action) == 1 ? "click" : nullptr;
}

// The click may open a modal box, which runs a loop until it is answered: it runs
// from the main loop, after the request has had its answer.
gboolean ItemDoAction(AtkAction* action, gint index) {
  if (index != 0 || ItemGetNActions(action) != 1) return FALSE;
  // The added reference keeps the accessible and its ItemState alive until the idle callback has
  // run; g_object_unref drops it when the source goes. TRUE thus means that the click was queued,
  // not that it has taken effect.
  g_idle_add_full(G_PRIORITY_DEFAULT, RunClick, g_object_ref(action), g_object_unref);
  return TRUE;
}

void dl_item_action_init(AtkActionIface* iface) {
  iface->get_n_actions = ItemGetNActions;
  iface->get_name = ItemGetActionName;
  iface->do_action = ItemDoAction;
}

// --- Progress bar ----------------------------------------------------------------

const Progress* ProgressOf(gpointer object) {
  // Null once the item has left the window. The value functions then answer 0, and
  // ProgressGetRange gives no range.
  return dynamic_cast<const Progress*>(LiveControl(object));
}

void dl_progress_accessible_init(DlProgressAccessible*) {}
void dl_progress_accessible_class_init(DlProgressAccessibleClass*) {}

void ProgressGetValueAndText(AtkValue* value, gdouble* current, gchar** text) {
  const Progress* progress = ProgressOf(value);
  if (current) *current = progress ? progress->GetValue() : 0;
  if (text) *text = nullptr;
}

AtkRange* ProgressGetRange(AtkValue* value) {
  const Progress* progress = ProgressOf(value);
  if (!progress) return nullptr;
  return atk_range_new(progress->GetMinValue(), progress->GetMaxValue(), nullptr);
}

// The older calls, which some clients and ATK's own property still use. Their
// callers hand in a value that may be initialised already; it holds a double.
void SetDouble(GValue* out, double number) {
  *out = G_VALUE_INIT;
  // g_value_init accepts only a zeroed GValue, hence the reset before it. Overwriting the old
  // content loses nothing, as a double owns no memory.
  g_value_init(out, G_TYPE_DOUBLE);
  g_value_set_double(out, number);
}

void ProgressGetCurrent(AtkValue* value, GValue* out) {
  const Progress* progress = ProgressOf(value);
  SetDouble(out, progress ? progress->GetValue() : 0);
}

void ProgressGetMinimum(AtkValue* value, GValue* out) {
  const Progress* progress = ProgressOf(value);
  SetDouble(out, progress ? progress->GetMinValue() : 0);
}

void ProgressGetMaximum(AtkValue* value, GValue* out) {
  const Progress* progress = ProgressOf(value);
  SetDouble(out, progress ? progress->GetMaxValue() : 0);
}

void dl_progress_value_init(AtkValueIface* iface) {
  iface->get_value_and_text = ProgressGetValueAndText;
  iface->get_range = ProgressGetRange;
  iface->get_current_value = ProgressGetCurrent;
  iface->get_minimum_value = ProgressGetMinimum;
  iface->get_maximum_value = ProgressGetMaximum;
}

// --- The area's children ---------------------------------------------------------

// Keeps the area's children equal to the tree's items and signals each change. It
// is the tree's observer from its making until its end, which comes when the area
// goes (before its window's tree does).
class TreeBridge : public TreeObserver {
 public:
  // The first children are there before anyone can hear of them: no signals.
  TreeBridge(AtkObject* area, PaintManager& manager) : area_(area), manager_(manager) {
    // The order matters: the layout is brought up to date before the items are first read, and the
    // bridge registers as observer last, so it hears no change before its first children are in
    // place.
    manager_.LayoutIfNeeded();
    Sync();
    signals_ = true;
    manager_.SetTreeObserver(this);
  }
  ~TreeBridge() override {
    // Unregistering first keeps tree changes from calling Sync while the children are being taken
    // down. Removing from the end leaves the other indexes unchanged.
    manager_.SetTreeObserver(nullptr);
    while (!children_.empty()) Remove(static_cast<int>(children_.size()) - 1);
  }
  TreeBridge(const TreeBridge&) = delete;
  TreeBridge& operator=(const TreeBridge&) = delete;

  int Count() const { return static_cast<int>(children_.size()); }
  AtkObject* Child(int index) const {
    return index >= 0 && index < Count() ? children_[static_cast<size_t>(index)] : nullptr;
  }
  int IndexOf(AtkObject* child) const {
    auto it = std::find(children_.begin(), children_.end(), child);
    return it == children_.end() ? -1 : static_cast<int>(it - children_.begin());
  }

  void OnControlChanged(Control&) override { Sync(); }
  void OnStatesChanged() override { Sync(); }
  void OnLayout() override { Sync(); }
  void OnControlRemoved(Control& control) override {
    // Several children may share one control, as the links of a Text do, so the loop goes on after
    // a match. It runs backwards because Remove shifts the later children down.
    for (int i = Count() - 1; i >= 0; --i) {
      if (LiveControl(children_[static_cast<size_t>(i)]) == &control) Remove(i);
    }
  }

 private:
  // A label's text turning empty or not makes it an item or none, so every change
  // reads the items afresh; they are few.
  void Sync() {
    // Without a root the item list is empty, and the first loop below removes every child.
    Control* root = manager_.GetRoot();
    std::vector<AccessibleItem> items =
        root ? AccessibleItems(*root) : std::vector<AccessibleItem>();
    for (int i = Count() - 1; i >= 0; --i) {
      if (std::find(items.begin(), items.end(), ItemAt(i)) == items.end()) Remove(i);
    }
    // Position i is settled before i + 1. With children A B C and items B C A, B is taken from
    // index 1 and inserted at 0, giving B A C; then C is taken from 2 and inserted at 1, giving B
    // C A. A then matches and keeps its accessible, while B and C get new ones.
    for (int i = 0; i < static_cast<int>(items.size()); ++i) {
      const AccessibleItem& item = items[static_cast<size_t>(i)];
      if (i < Count() && ItemAt(i) == item) continue;
      for (int j = i + 1; j < Count(); ++j) {
        if (ItemAt(j) == item) Remove(j);  // moved in the tree: it comes anew below
      }
      Insert(i, item);
    }
    // Children inserted in this pass have just been through Remember, so normally only those that
    // stayed have something to signal.
    for (AtkObject* child : children_) Announce(child);
  }

  const AccessibleItem& ItemAt(int index) const {
    return StateOf(children_[static_cast<size_t>(index)]).item;
  }

  void Insert(int index, const AccessibleItem& item) {
    // The type is chosen per item so that only progress bars carry the ATK value interface.
    bool progress = dynamic_cast<Progress*>(item.control) != nullptr;
    auto* child = ATK_OBJECT(g_object_new(
        progress ? dl_progress_accessible_get_type() : dl_item_accessible_get_type(), nullptr));
    ItemState& state = StateOf(child);
    state.item = item;
    state.manager = &manager_;
    state.parent = area_;
    // The state is complete and remembered before the child is listed and signalled: a listener
    // that queries it at once gets real answers, and Announce does not repeat its initial name and
    // states as changes. The reference from g_object_new is the one children_ owns.
    Remember(state);
    atk_object_set_role(child, AtkRoleOf(RoleOf(item)));
    children_.insert(children_.begin() + index, child);
    if (signals_) g_signal_emit_by_name(area_, "children-changed::add", index, child);
  }

  void Remove(int index) {
    AtkObject* child = children_[static_cast<size_t>(index)];
    // The child leaves the list before the signal, so a listener that counts the children gets the
    // new number. The item is cleared before the DEFUNCT notification, so a state query made in
    // response already answers DEFUNCT. The unref comes last because the child is used up to that
    // point; clients with their own reference keep the object.
    children_.erase(children_.begin() + index);
    g_signal_emit_by_name(area_, "children-changed::remove", index, child);
    ItemState& state = StateOf(child);
    state.item = AccessibleItem{};
    state.parent = nullptr;
    atk_object_notify_state_change(child, ATK_STATE_DEFUNCT, TRUE);
    g_object_unref(child);
  }

  // What a client was told last, so that only changes are signalled.
  static void Remember(ItemState& state) {
    state.reportedName = NameOf(state.item);
    state.reportedStates = StatesOf(state.item, *state.manager);
    auto* progress = dynamic_cast<Progress*>(state.item.control);
    state.reportedValue = progress ? progress->GetValue() : 0;
  }

  static void Announce(AtkObject* child) {
    ItemState& state = StateOf(child);
    // The old report is copied and the new one stored before any signal goes out. If a listener
    // causes another Sync, that one compares with the new values and does not signal the same
    // change again.
    ItemState before = state;
    Remember(state);
    if (state.reportedName != before.reportedName) {
      g_object_notify(G_OBJECT(child), "accessible-name");
    }
    for (const StateFlag& flag : kStateFlags) {
      bool now = state.reportedStates.*flag.field;
      if (now != before.reportedStates.*flag.field) {
        atk_object_notify_state_change(child, flag.atk, now);
      }
    }
    if (state.reportedValue != before.reportedValue) {
      g_object_notify(G_OBJECT(child), "accessible-value");
      g_signal_emit_by_name(child, "value-changed", static_cast<gdouble>(state.reportedValue),
                            nullptr);
    }
  }

  AtkObject* area_;
  PaintManager& manager_;
  std::vector<AtkObject*> children_;  // owned: one reference each
  bool signals_ = false;
};

// Defined after TreeBridge because it needs the complete class. The result is -1 once the item has
// been removed or the area's bridge has ended.
gint ItemGetIndexInParent(AtkObject* object) {
  AtkObject* parent = StateOf(object).parent;
  TreeBridge* bridge = parent ? reinterpret_cast<DlAreaAccessible*>(parent)->bridge : nullptr;
  return bridge ? bridge->IndexOf(object) : -1;
}

// --- The area ---------------------------------------------------------------------

TreeBridge* BridgeOf(gpointer area) { return reinterpret_cast<DlAreaAccessible*>(area)->bridge; }

// The area has no children from here on, also for whoever hears the removals.
void EndBridge(gpointer area) {
  // The pointer is cleared before the delete, because the destructor emits removal signals whose
  // listeners may query the area. It also lets widget_unset and finalize both call this: the
  // second call deletes a null pointer, which does nothing.
  TreeBridge* bridge = BridgeOf(area);
  reinterpret_cast<DlAreaAccessible*>(area)->bridge = nullptr;
  delete bridge;
}

void dl_area_accessible_init(DlAreaAccessible* self) { self->bridge = nullptr; }

void AreaInitialize(AtkObject* object, gpointer widget) {
  ATK_OBJECT_CLASS(dl_area_accessible_parent_class)->initialize(object, widget);
  atk_object_set_role(object, ATK_ROLE_PANEL);
  // GTK creates the accessible when it is first asked for, so `client` must be set by then;
  // NewAccessibleArea sets it right after making the widget. Without a client or a tree there is
  // no bridge, and the area reports no children.
  NativeWindowClient* client = reinterpret_cast<DlSkinArea*>(widget)->client;
  if (PaintManager* tree = client ? client->AccessibleTree() : nullptr) {
    reinterpret_cast<DlAreaAccessible*>(object)->bridge = new TreeBridge(object, *tree);
  }
}

// The widget is being destroyed, and its window's tree goes after it.
void AreaWidgetUnset(GtkAccessible* accessible) {
  EndBridge(accessible);
  // The parent class may leave this hook null, so it is tested before the call.
  auto* parent = GTK_ACCESSIBLE_CLASS(dl_area_accessible_parent_class);
  if (parent->widget_unset) parent->widget_unset(accessible);
}

void AreaFinalize(GObject* object) {
  EndBridge(object);
  G_OBJECT_CLASS(dl_area_accessible_parent_class)->finalize(object);
}

gint AreaGetNChildren(AtkObject* object) {
  TreeBridge* bridge = BridgeOf(object);
  return bridge ? bridge->Count() : 0;
}

AtkObject* AreaRefChild(AtkObject* object, gint index) {
  TreeBridge* bridge = BridgeOf(object);
  AtkObject* child = bridge ? bridge->Child(index) : nullptr;
  // ref_child gives the caller a reference of its own, so the child outlives its removal from the
  // bridge for as long as the caller keeps it. An index out of range gives null.
  return child ? ATK_OBJECT(g_object_ref(child)) : nullptr;
}

void dl_area_accessible_class_init(DlAreaAccessibleClass* klass) {
  G_OBJECT_CLASS(klass)->finalize = AreaFinalize;
  AtkObjectClass* atk = ATK_OBJECT_CLASS(klass);
  atk->initialize = AreaInitialize;
  atk->get_n_children = AreaGetNChildren;
  atk->ref_child = AreaRefChild;
  GTK_ACCESSIBLE_CLASS(klass)->widget_unset = AreaWidgetUnset;
}

void dl_skin_area_init(DlSkinArea* self) { self->client = nullptr; }

void dl_skin_area_class_init(DlSkinAreaClass* klass) {
  // Only registers the type; no accessible is made here. GTK requires it to derive from the parent
  // widget's accessible type, which is why DlAreaAccessible extends GtkWidgetAccessible.
  gtk_widget_class_set_accessible_type(GTK_WIDGET_CLASS(klass), dl_area_accessible_get_type());
}

}  // namespace

GtkWidget* NewAccessibleArea(NativeWindowClient& client) {
  auto* area = reinterpret_cast<DlSkinArea*>(g_object_new(dl_skin_area_get_type(), nullptr));
  area->client = &client;
  return GTK_WIDGET(area);
}

void SetDialogMessage(GtkWidget* window, const std::wstring& message) {
  AtkObject* accessible = gtk_widget_get_accessible(window);
  atk_object_set_role(accessible, ATK_ROLE_DIALOG);
  // ATK copies the description, so the temporary UTF-8 string may end with this statement.
  // DialogMessage reads the same description back.
  atk_object_set_description(accessible, platform::ToUtf8(message).c_str());
}

std::wstring DialogMessage(GtkWidget* window) {
  const gchar* text = atk_object_get_description(gtk_widget_get_accessible(window));
  return text ? platform::FromUtf8(text) : std::wstring();
}

}  // namespace ui
