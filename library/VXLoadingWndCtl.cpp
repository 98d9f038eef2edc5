#include "library/VXLoadingWndCtl.h"

#include <QtGui/qguiapplication_platform.h>
#include <xcb/xcb.h>
#include <QApplication>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>
#include <QWindow>

#include "platform/Localizer.h"
#include "platform/NotificationCenter.h"

namespace {

constexpr int kSteps = 1000;

// Moves the X keyboard focus away from window and back. The server then reports a focus
// change to it even when the server and the window manager believed it had the focus all
// along, which is what the toolkit needs to hear to route keys to it again.
void refocusOnX11(QWidget *window) {
  auto *x11 = qApp->nativeInterface<QNativeInterface::QX11Application>();
  if (!x11 || !x11->connection() || !window->windowHandle()) return;
  xcb_connection_t *c = x11->connection();
  xcb_set_input_focus(c, XCB_INPUT_FOCUS_PARENT, XCB_NONE, XCB_CURRENT_TIME);
  xcb_set_input_focus(c, XCB_INPUT_FOCUS_PARENT, xcb_window_t(window->winId()), XCB_CURRENT_TIME);
  xcb_flush(c);
}

// True when the X keyboard focus rests where no key can reach a window the user sees: on
// nothing, on the root, on an unmapped window (the sheet just hidden, or a window manager's
// own fallback window), or on one of ours. False off X11, or when another program's visible
// window has it: the user went there, and it is not taken back.
bool x11FocusIsLost(const QList<WId> &ours) {
  auto *x11 = qApp->nativeInterface<QNativeInterface::QX11Application>();
  if (!x11 || !x11->connection()) return false;
  xcb_connection_t *c = x11->connection();
  xcb_get_input_focus_reply_t *focus =
      xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr);
  if (!focus) return false;
  const xcb_window_t w = focus->focus;
  free(focus);
  if (w == XCB_NONE || w == XCB_INPUT_FOCUS_POINTER_ROOT || ours.contains(WId(w))) return true;
  for (auto it = xcb_setup_roots_iterator(xcb_get_setup(c)); it.rem; xcb_screen_next(&it))
    if (it.data->root == w) return true;
  xcb_get_window_attributes_reply_t *attributes =
      xcb_get_window_attributes_reply(c, xcb_get_window_attributes(c, w), nullptr);
  if (!attributes) return true;  // gone already
  const bool viewable = attributes->map_state == XCB_MAP_STATE_VIEWABLE;
  free(attributes);
  return !viewable;
}

}  // namespace

VXLoadingWndCtl::VXLoadingWndCtl(QWidget *parent) : QDialog(parent) {
  setWindowModality(Qt::WindowModal);
  setMinimumWidth(420);
  lblTitle_ = new QLabel(this);
  QFont bold = lblTitle_->font();
  bold.setBold(true);
  lblTitle_->setFont(bold);
  lblDetail_ = new QLabel(this);
  lblDetail_->setTextFormat(Qt::PlainText);
  // Long paths must not widen the sheet.
  lblDetail_->setMinimumWidth(1);
  lblDetail_->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
  progress_ = new QProgressBar(this);
  progress_->setRange(0, kSteps);
  progress_->setTextVisible(false);
  btnCancel_ = new QPushButton(Localizer::tr(QStringLiteral("Cancel")), this);
  btnCancel_->setAutoDefault(false);
  connect(btnCancel_, &QPushButton::clicked, this, &VXLoadingWndCtl::cancelDown);

  auto *buttons = new QHBoxLayout;
  buttons->addStretch();
  buttons->addWidget(btnCancel_);
  auto *layout = new QVBoxLayout(this);
  layout->addWidget(lblTitle_);
  layout->addWidget(progress_);
  layout->addWidget(lblDetail_);
  layout->addLayout(buttons);
  connect(qApp, &QGuiApplication::focusWindowChanged, this, &VXLoadingWndCtl::focusWindowChanged);
  // The sheet asks for the keyboard itself once it is on screen (see eventFilter).
  setAttribute(Qt::WA_ShowWithoutActivating);
}

void VXLoadingWndCtl::startLoading(const QString &title, QWidget *parent) {
  if (!isVisible()) {
    // Another job may already show the sheet; the first one knows where the keyboard was.
    focusBefore_ = QApplication::focusWidget();
    windowBefore_ = QApplication::activeWindow();
    if (!windowBefore_ || windowBefore_ == this)
      windowBefore_ = parent ? parent->window() : nullptr;
  }
  if (parent && parentWidget() != parent) {
    setParent(parent, windowFlags() | Qt::Sheet);
    setWindowModality(Qt::WindowModal);
  }
  setWindowTitle(title);
  lblTitle_->setText(title);
  lblDetail_->clear();
  progress_->setRange(0, kSteps);
  progress_->setValue(0);
  show();
  raise();
  if (QWindow *handle = windowHandle()) {
    handle->removeEventFilter(this);
    handle->installEventFilter(this);
    if (handle->isExposed()) activateWindow();
  }
}

bool VXLoadingWndCtl::eventFilter(QObject *watched, QEvent *event) {
  // Activating the sheet before the window system has mapped it leaves the activation
  // pending; if the sheet was hidden meanwhile, the pending request still hands it the
  // focus when the map arrives. So it is activated only once exposed and still shown.
  if (event->type() == QEvent::Expose && watched == windowHandle() && isVisible() &&
      windowHandle()->isExposed() && !isActiveWindow())
    activateWindow();
  return QDialog::eventFilter(watched, event);
}

void VXLoadingWndCtl::updateProgress(const QString &line, double fraction) {
  lblDetail_->setText(line);
  progress_->setValue(qBound(0, int(fraction * kSteps + 0.5), kSteps));
}

void VXLoadingWndCtl::endLoading() {
  lblDetail_->clear();
  progress_->setValue(0);
  hide();
  closedAt_.start();
  lateFocusReturns_ = 0;
  returnFocus(false);
  // The window manager's answer may come without any change of focus for the toolkit to
  // report (the focus was already nowhere): look once it has had the time to give it.
  QTimer::singleShot(150, this, &VXLoadingWndCtl::focusWindowChanged);
}

void VXLoadingWndCtl::returnFocus(bool late) {
  QWidget *window =
      windowBefore_ ? windowBefore_.data() : (parentWidget() ? parentWidget()->window() : nullptr);
  if (!window || window == this || !window->isVisible()) return;
  if (late)
    refocusOnX11(window);
  else
    window->activateWindow();
  if (focusBefore_ && focusBefore_->window() == window && focusBefore_->isVisible())
    focusBefore_->setFocus(Qt::ActiveWindowFocusReason);
}

void VXLoadingWndCtl::focusWindowChanged() {
  if (isVisible() || !windowHandle() || lateFocusReturns_ >= 10) return;
  // Two ways the window manager loses the keyboard once the sheet is gone: it hands the
  // focus to the hidden sheet, or it takes the focus from the sheet and gives it to no one.
  // The second is told from a user leaving for another program by where the X focus went,
  // and only in the moment after the sheet closed.
  QWindow *focus = QGuiApplication::focusWindow();
  const bool onSheet = focus == windowHandle();
  const bool justClosed = closedAt_.isValid() && closedAt_.elapsed() < 2000;
  if (!onSheet && !(focus == nullptr && justClosed)) return;
  // Asked again shortly after, a bounded number of times, while the window manager is still
  // busy with the sheet it just lost.
  QTimer::singleShot(onSheet ? 0 : 50, this, [this] {
    if (isVisible() || !windowHandle() || lateFocusReturns_ >= 10) return;
    QWindow *now = QGuiApplication::focusWindow();
    if (now && now != windowHandle()) return;
    if (!now && !x11FocusIsLost(ownWindows())) return;
    ++lateFocusReturns_;
    returnFocus(true);
    QTimer::singleShot(100, this, &VXLoadingWndCtl::focusWindowChanged);
  });
}

QList<WId> VXLoadingWndCtl::ownWindows() const {
  QList<WId> ids;
  for (QWindow *w : QGuiApplication::topLevelWindows())
    if (w->handle()) ids << w->winId();
  return ids;
}

QString VXLoadingWndCtl::title() const {
  return lblTitle_->text();
}
QString VXLoadingWndCtl::detailText() const {
  return lblDetail_->text();
}
double VXLoadingWndCtl::progress() const {
  return double(progress_->value()) / kSteps;
}

void VXLoadingWndCtl::cancelDown() {
  NotificationCenter::defaultCenter().post(VXLoadingPrgWndCanceledNotification);
}

void VXLoadingWndCtl::reject() {
  cancelDown();
}
