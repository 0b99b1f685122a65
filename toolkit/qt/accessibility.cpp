// The form's labels have no widget, so assistive technology meets them through
// the form's own accessible interface: its children are the labels in creation
// order, which is reading order, then the form's widgets (the button). The
// button answers with its description of its own, told when the toolkit says.

#include "backend.h"
#include "qt_quirks.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QApplication>
#include <QCoreApplication>
#include <QMetaObject>
#include <QPointer>
#include <QTimer>

#include <algorithm>
#include <unordered_map>
#include <utility>

namespace vcl {

namespace {

// Where label is among the form's labels, or -1 once it is gone.
int IndexOf(const GraphicControls& graphics, const TLabel::Impl* label) {
    const auto& labels = graphics.labels;
    const auto found = std::find(labels.begin(), labels.end(), label);
    return found == labels.end() ? -1 : static_cast<int>(found - labels.begin());
}

// One label as static text: its name, and its place on the screen. It holds
// the window as the QWidget it is to Qt: Qt still asks while it destroys the
// window, when the window is a FormWindow no longer. The form's labels outlive
// the window (TForm::Impl), so they are there while the window is.
class LabelAccessible final : public QAccessibleInterface {
public:
    LabelAccessible(QWidget& window, const GraphicControls& graphics, const TLabel::Impl& label)
        : window_(&window)
        , graphics_(&graphics)
        , label_(&label) {}

    bool isValid() const override { return !window_.isNull() && IndexOf(*graphics_, label_) >= 0; }
    QObject* object() const override { return nullptr; }
    QWindow* window() const override { return isValid() ? window_->windowHandle() : nullptr; }

    QAccessibleInterface* parent() const override {
        return window_.isNull() ? nullptr : QAccessible::queryAccessibleInterface(window_.data());
    }
    QAccessibleInterface* child(int) const override { return nullptr; }
    QAccessibleInterface* childAt(int, int) const override { return nullptr; }
    int childCount() const override { return 0; }
    int indexOfChild(const QAccessibleInterface*) const override { return -1; }

    QString text(QAccessible::Text kind) const override {
        return kind == QAccessible::Name && isValid() ? ToQString(label_->accessibleName)
                                                      : QString();
    }
    void setText(QAccessible::Text, const QString&) override {}

    QRect rect() const override {
        if (!isValid()) {
            return {};
        }
        const QRect local = ToQRect(label_->bounds);
        return {window_->mapToGlobal(local.topLeft()), local.size()};
    }
    QAccessible::Role role() const override { return QAccessible::StaticText; }
    QAccessible::State state() const override {
        QAccessible::State state;
        state.invisible = !isValid() || !window_->isVisible();
        return state;
    }

    const TLabel::Impl* Label() const { return label_; }

private:
    QPointer<QWidget> window_;
    const GraphicControls* graphics_;
    const TLabel::Impl* label_;
};

class FormAccessible final : public QAccessibleWidget {
public:
    explicit FormAccessible(FormWindow& window)
        : QAccessibleWidget(&window, QAccessible::Window)
        , graphics_(window.Graphics()) {}

    ~FormAccessible() override {
        for (const auto& [label, id] : labelIds_) {
            QAccessible::deleteAccessibleInterface(id);
        }
    }

    int childCount() const override { return LabelCount() + QAccessibleWidget::childCount(); }

    QAccessibleInterface* child(int index) const override {
        if (index < 0) {
            return nullptr;
        }
        if (index < LabelCount()) {
            return LabelChild(static_cast<std::size_t>(index));
        }
        return QAccessibleWidget::child(index - LabelCount());
    }

    int indexOfChild(const QAccessibleInterface* asked) const override {
        if (const auto* label = dynamic_cast<const LabelAccessible*>(asked)) {
            return IndexOf(graphics_, label->Label());
        }
        const int widget = QAccessibleWidget::indexOfChild(asked);
        return widget < 0 ? -1 : LabelCount() + widget;
    }

    // The button lies above the labels, and a later label above an earlier one.
    QAccessibleInterface* childAt(int x, int y) const override {
        if (QAccessibleInterface* widget = QAccessibleWidget::childAt(x, y)) {
            return widget;
        }
        const QPoint local = widget()->mapFromGlobal(QPoint(x, y));
        const auto& labels = graphics_.labels;
        for (std::size_t i = labels.size(); i-- > 0;) {
            if (ToQRect(labels[i]->bounds).contains(local)) {
                return LabelChild(i);
            }
        }
        return nullptr;
    }

    // Made once per label and kept by Qt's cache until the form goes.
    QAccessibleInterface* LabelChild(std::size_t index) const {
        const TLabel::Impl* label = graphics_.labels[index];
        auto [slot, added] = labelIds_.try_emplace(label, 0);
        if (added) {
            slot->second = QAccessible::registerAccessibleInterface(
                new LabelAccessible(*widget(), graphics_, *label)); // owned by Qt's cache
        }
        return QAccessible::accessibleInterface(slot->second);
    }

private:
    int LabelCount() const { return static_cast<int>(graphics_.labels.size()); }

    // Not the window, which Qt destroys down to a QWidget while it still asks.
    const GraphicControls& graphics_;

    mutable std::unordered_map<const TLabel::Impl*, QAccessible::Id> labelIds_;
};

// A push button as Qt's own presents one, with a description that changes
// only with an event the toolkit sends: Qt's would carry the wrong value.
class ButtonAccessible final : public QAccessibleWidget {
public:
    explicit ButtonAccessible(ButtonWidget& button)
        : QAccessibleWidget(&button, QAccessible::Button) {}

    QString text(QAccessible::Text kind) const override {
        switch (kind) {
        case QAccessible::Name:
            return Button().accessibleName().isEmpty() ? Button().text()
                                                       : Button().accessibleName();
        case QAccessible::Description:
            return Button().description;
        default:
            return QAccessibleWidget::text(kind);
        }
    }

    QAccessible::State state() const override {
        QAccessible::State state = QAccessibleWidget::state();
        state.pressed = Button().isDown();
        state.defaultButton = Button().isDefault();
        return state;
    }

    QStringList actionNames() const override {
        return QStringList(pressAction()) + QAccessibleWidget::actionNames();
    }

    void doAction(const QString& action) override {
        if (action == pressAction()) {
            Button().click();
        } else {
            QAccessibleWidget::doAction(action);
        }
    }

private:
    ButtonWidget& Button() const { return static_cast<ButtonWidget&>(*widget()); }
};

QAccessibleInterface* Factory(const QString&, QObject* object) {
    // Both are owned by Qt's cache.
    if (auto* window = dynamic_cast<FormWindow*>(object)) {
        return new FormAccessible(*window);
    }
    if (auto* button = dynamic_cast<ButtonWidget*>(object)) {
        return new ButtonAccessible(*button);
    }
    return nullptr;
}

// How long the focus told with an activation waits for a press on the button
// that came with it: the window system delivers that press right behind the
// activation, while an activation from the keyboard or a task bar brings none.
constexpr int kPressBehindActivationMs = 500;

// The focus held back, on the main thread only.
struct HeldFocus {
    // The widget whose next focus event is held back, and the one held.
    QPointer<QWidget> toHold;
    QPointer<QWidget> held;
    QTimer noPress;
};

HeldFocus& Held() {
    static HeldFocus held;
    return held;
}

void TellOrHold(QAccessibleEvent* event);

// Tells event as Qt's bridge would have without the toolkit in between.
void Tell(QAccessibleEvent* event) {
    QAccessible::installUpdateHandler(nullptr);
    QAccessible::updateAccessibility(event);
    QAccessible::installUpdateHandler(TellOrHold);
}

void TellOrHold(QAccessibleEvent* event) {
    HeldFocus& focus = Held();
    if (event->type() == QAccessible::Focus && !focus.toHold.isNull() &&
        event->object() == focus.toHold) {
        focus.held = std::exchange(focus.toHold, nullptr);
        focus.noPress.start(kPressBehindActivationMs);
        return;
    }
    Tell(event);
}

void RetellFocus() {
    QWidget* focused = QApplication::focusWidget();
    if (focused == nullptr || !QAccessible::isActive()) {
        return;
    }
    QAccessibleEvent event(focused, QAccessible::Focus);
    QAccessible::updateAccessibility(&event);
}

// Qt's bridge comes on once the session bus has named the accessibility bus,
// which on a busy machine may be after the window took the focus: Qt told no
// one of that focus, and a screen reader that never heard it passes over all
// the window says later. The focus is told again once the bridge is up.
class FocusRetold final : public QAccessible::ActivationObserver {
public:
    void accessibilityActiveChanged(bool active) override {
        if (active) {
            QMetaObject::invokeMethod(QCoreApplication::instance(), WatchScreenReadersRegistering,
                                      Qt::QueuedConnection);
        }
        if (active && QApplication::focusWidget() != nullptr) {
            // The bridge connects its events only after telling observers.
            QMetaObject::invokeMethod(QCoreApplication::instance(), RetellFocus,
                                      Qt::QueuedConnection);
        }
    }
};

} // namespace

void HoldFocusToldWithActivation(QWidget& widget) {
    // Without a listener Qt tells nothing, and nothing is held.
    if (QAccessible::isActive()) {
        Held().toHold = &widget;
    }
}

void HoldFocusToldUntilRelease() {
    Held().noPress.stop();
}

bool FocusToldLater(const QWidget& widget) {
    return Held().held == &widget;
}

void TellHeldFocus() {
    HeldFocus& focus = Held();
    focus.noPress.stop();
    QWidget* widget = std::exchange(focus.held, nullptr);
    if (widget != nullptr && widget->hasFocus()) {
        QAccessibleEvent event(widget, QAccessible::Focus);
        Tell(&event);
    }
}

void InstallAccessibility() {
    [[maybe_unused]] static const bool installed = [] {
        QAccessible::installFactory(Factory);
        QAccessible::installUpdateHandler(TellOrHold);
        Held().noPress.setSingleShot(true);
        QObject::connect(&Held().noPress, &QTimer::timeout, TellHeldFocus);
        static FocusRetold focusRetold;
        QAccessible::installActivationObserver(&focusRetold);
        return true;
    }();
}

namespace backend {

// The signature is every backend's (graphic_controls.h).
// cppcheck-suppress [constParameter, constParameterReference]
void NotifyNameChange(TForm& form, std::size_t labelIndex) {
    // Without a listener there is no one to tell, nor any interface to make.
    if (!QAccessible::isActive()) {
        return;
    }
    // Another factory installed before the toolkit's may have made the window's.
    const auto* formInterface = dynamic_cast<const FormAccessible*>(
        QAccessible::queryAccessibleInterface(&form.Backend().window));
    if (formInterface == nullptr) {
        return;
    }
    QAccessibleEvent event(formInterface->LabelChild(labelIndex), QAccessible::NameChanged);
    QAccessible::updateAccessibility(&event);
}

} // namespace backend

} // namespace vcl
