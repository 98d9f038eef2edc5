#include "library/VXLoadingWndCtl.h"

#include <QtGui/qguiapplication_platform.h>
#include <xcb/xcb.h>
#include <QApplication>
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
  lateFocusReturns_ = 0;
  returnFocus(false);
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
  if (isVisible() || !windowHandle() || QGuiApplication::focusWindow() != windowHandle()) return;
  // The window manager may still be busy with the sheet it just lost: ask again shortly after,
  // a bounded number of times, until the window below has the focus.
  if (lateFocusReturns_ >= 10) return;
  ++lateFocusReturns_;
  returnFocus(true);
  QTimer::singleShot(100, this, [this] {
    if (!isVisible() && windowHandle() && QGuiApplication::focusWindow() == windowHandle())
      focusWindowChanged();
  });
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
