#include "library/VXLoadingWndCtl.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

#include "platform/Localizer.h"
#include "platform/NotificationCenter.h"

namespace {
constexpr int kSteps = 1000;
}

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
}

void VXLoadingWndCtl::startLoading(const QString &title, QWidget *parent) {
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
}

void VXLoadingWndCtl::updateProgress(const QString &line, double fraction) {
  lblDetail_->setText(line);
  progress_->setValue(qBound(0, int(fraction * kSteps + 0.5), kSteps));
}

void VXLoadingWndCtl::endLoading() {
  lblDetail_->clear();
  progress_->setValue(0);
  hide();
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
