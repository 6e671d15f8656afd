/*
 * Gives screen readers an accessible object for the program's drawn controls. Install registers
 * Factory with Qt, which calls it when it needs an interface for an object; Factory looks at the
 * control's runtime type and returns the wrapper that fits. The wrappers keep no copy of the
 * control's state: they hold a plain pointer and read the control when asked, so an answer is
 * current at that moment. Controls with nothing to add beyond a role and a name use DrawnControl
 * itself.
 */
#include "controls/accessibility.h"

#include <QAccessibleWidget>
#include <QPointer>

#include "controls/button.h"
#include "controls/combo_box.h"
#include "controls/link_ctrl.h"
#include "controls/notice_wnd.h"
#include "controls/slider_ctrl.h"
#include "controls/video_wnd.h"

namespace accessibility {
namespace {

// A drawn control: a role, and its own text as the name unless its owner gave it one.
class DrawnControl : public QAccessibleWidget {
 public:
  DrawnControl(QWidget* widget, QAccessible::Role role) : QAccessibleWidget(widget, role) {}
  QString text(QAccessible::Text kind) const override {
    QString text = QAccessibleWidget::text(kind);
    // The window title is used only when the base class found no name; other kinds of text, such
    // as a description, may stay empty.
    if (kind == QAccessible::Name && text.isEmpty()) return widget()->windowTitle();
    return text;
  }
};

class Button : public DrawnControl {
 public:
  explicit Button(CQVButton* button) : DrawnControl(button, QAccessible::Button), button_(button) {}
  QAccessible::State state() const override {
    QAccessible::State state = DrawnControl::state();
    state.checkable = button_->IsToggle();
    // Both flags need IsToggle, so a push button reports neither, whatever IsOn holds.
    state.checked = state.pressed = button_->IsToggle() && button_->IsOn();
    return state;
  }
  QStringList actionNames() const override { return QStringList{pressAction()} + DrawnControl::actionNames(); }
  void doAction(const QString& action) override {
    // Other actions, and a press on a disabled button, go to the base class.
    if (action != pressAction() || !button_->isEnabled()) return DrawnControl::doAction(action);
    // After the screen reader has its answer: a click may open a menu, whose loop would hold it.
    QPointer<CQVButton> button = button_;
    QMetaObject::invokeMethod(
        button_,
        [button] {
          // The button may be destroyed before the queued call runs; the QPointer is then null and
          // nothing is clicked.
          if (button) button->Click();
        },
        Qt::QueuedConnection);
  }

 private:
  CQVButton* button_;
};

class ComboBox : public DrawnControl {
 public:
  explicit ComboBox(CQVComboBox* box) : DrawnControl(box, QAccessible::ComboBox), box_(box) {}
  QString text(QAccessible::Text kind) const override {
    // The value is the text of the current choice, while the name still comes from DrawnControl.
    if (kind == QAccessible::Value) return box_->GetItemText(box_->GetSelection());
    return DrawnControl::text(kind);
  }

 private:
  CQVComboBox* box_;
};

class Slider : public DrawnControl, public QAccessibleValueInterface {
 public:
  explicit Slider(CQVSliderCtrl* slider) : DrawnControl(slider, QAccessible::Slider), slider_(slider) {}
  // Qt reaches the value methods only through this cast. The static_cast matters: the value
  // interface is the second base, so its address differs from this, and a void* cannot be adjusted
  // later.
  void* interface_cast(QAccessible::InterfaceType type) override {
    return type == QAccessible::ValueInterface ? static_cast<QAccessibleValueInterface*>(this)
                                               : DrawnControl::interface_cast(type);
  }
  QVariant currentValue() const override { return slider_->GetPos(); }
  void setCurrentValue(const QVariant& value) override { slider_->SetPos(value.toInt()); }
  QVariant maximumValue() const override { return slider_->GetRangeMax(); }
  QVariant minimumValue() const override { return slider_->GetRangeMin(); }
  QVariant minimumStepSize() const override { return 1; }

 private:
  CQVSliderCtrl* slider_;
};

class Notice : public DrawnControl {
 public:
  explicit Notice(CQVNoticeWnd* notice) : DrawnControl(notice, QAccessible::StaticText), notice_(notice) {}
  QString text(QAccessible::Text kind) const override {
    // The notice's own text comes first here, even over a name set by its owner.
    return kind == QAccessible::Name ? notice_->Text() : DrawnControl::text(kind);
  }

 private:
  CQVNoticeWnd* notice_;
};

// The class name Qt passes is ignored; dynamic_cast also matches classes derived from a control.
// Qt takes ownership of the returned object, and nullptr leaves the object to other factories and
// Qt's defaults.
QAccessibleInterface* Factory(const QString&, QObject* object) {
  auto* widget = qobject_cast<QWidget*>(object);
  if (!widget) return nullptr;
  if (auto* button = dynamic_cast<CQVButton*>(widget)) return new Button(button);
  if (auto* box = dynamic_cast<CQVComboBox*>(widget)) return new ComboBox(box);
  if (auto* slider = dynamic_cast<CQVSliderCtrl*>(widget)) return new Slider(slider);
  if (auto* notice = dynamic_cast<CQVNoticeWnd*>(widget)) return new Notice(notice);
  if (dynamic_cast<CQVVideoWnd*>(widget)) return new DrawnControl(widget, QAccessible::Graphic);
  if (dynamic_cast<CQVLinkCtrl*>(widget)) return new DrawnControl(widget, QAccessible::Link);
  return nullptr;
}

}  // namespace

void Install() {
  static bool installed = false;
  if (installed) return;
  installed = true;
  QAccessible::installFactory(Factory);
}

}  // namespace accessibility
