/*
 * Keeps the rename pattern for the pane's file and shows the name that pattern builds. Pattern
 * edits, palette clicks and style choices all end in flushPreview, which hands the pattern, the
 * file and trackNumFmt_ to the name builder. The pattern, the track number style and the date
 * style are each stored in user defaults when they change, and the constructor and
 * flushWithAudioItem read them back. Style menus come from menuForToken, which replaces the single
 * menu_ it owns on each call.
 */
#include "editing/VXRenameViewCtl.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QToolButton>
#include <QVBoxLayout>

#include "editing/engine/VXRenameNameBuilder.h"
#include "editing/engine/VXRenameTokens.h"
#include "platform/Localizer.h"
#include "platform/Prompter.h"
#include "platform/UserDefaults.h"

// The last accepted pattern, used by flushWithAudioItem for a file that carries none of its own.
const QString VXRenameViewCtl::LastTokenKey = QStringLiteral("VX_LAST_RENAME_TOKEN");
const QString VXRenameViewCtl::LastTrackFmtKey = QStringLiteral("VX_LAST_TRACK_NUM_FMT");
const QString VXRenameViewCtl::LastDateStyleKey = QStringLiteral("VX_LAST_RENAME_DATE_STYLE");

VXRenameViewCtl::VXRenameViewCtl(QWidget *parent) : VXBaseTabItemViewCtl(parent) {
  tokenField_ = new QLineEdit(this);
  tokenField_->setObjectName(QStringLiteral("tokenField"));
  // CustomContextMenu routes right-clicks to showTokenMenu, which chooses between a style menu and
  // the standard edit menu.
  tokenField_->setContextMenuPolicy(Qt::CustomContextMenu);
  tokenField_->setToolTip(Localizer::tr(QStringLiteral(
      "Items separated by commas; right-click a track, disc or date token for its style.")));
  // textEdited fires only for typing, not for setText, so insertToken and flushWithAudioItem start
  // the follow-up themselves.
  connect(tokenField_, &QLineEdit::textEdited, this, &VXRenameViewCtl::controlTextDidChange);
  connect(tokenField_, &QWidget::customContextMenuRequested, this, &VXRenameViewCtl::showTokenMenu);

  // A read-only list of every token, joined by the same comma that separates the items of the
  // pattern.
  tokenElements_ = new QLineEdit(VXRenameTokens::texts().join(u','), this);
  tokenElements_->setReadOnly(true);
  for (const QString &token : VXRenameTokens::texts()) {
    auto *b = new QToolButton(this);
    b->setText(token);
    b->setAutoRaise(false);
    // A click appends the button's token to the pattern.
    connect(b, &QToolButton::clicked, this, [this, token] { insertToken(token); });
    if (VXRenameTokens::isNumberToken(token) || VXRenameTokens::isDateToken(token)) {
      b->setPopupMode(QToolButton::MenuButtonPopup);
      auto *m = new QMenu(b);
      // The drop-down is refilled each time it opens, so its check marks follow the styles in
      // force at that moment.
      connect(m, &QMenu::aboutToShow, this, [this, m, token] {
        m->clear();
        if (QMenu *styles = menuForToken(token)) m->addActions(styles->actions());
      });
      b->setMenu(m);
    }
    palette_ << b;
  }
  auto *paletteWrap = new QVBoxLayout;
  auto *rowA = new QHBoxLayout, *rowB = new QHBoxLayout;
  // The first seven buttons go on the upper row and the rest on the lower one.
  for (int i = 0; i < palette_.size(); ++i) (i < 7 ? rowA : rowB)->addWidget(palette_[i]);
  rowA->addStretch(1);
  rowB->addStretch(1);
  paletteWrap->addLayout(rowA);
  paletteWrap->addLayout(rowB);

  lblPreview_ = new QLabel(this);
  lblPreview_->setObjectName(QStringLiteral("lblPreview"));
  lblPreview_->setTextInteractionFlags(Qt::TextSelectableByMouse);
  lblWarning_ = new QLabel(this);
  lblWarning_->setStyleSheet(QStringLiteral("color: #b00"));

  auto *form = new QFormLayout(this);
  form->addRow(Localizer::tr(QStringLiteral("Tokens:")), paletteWrap);
  form->addRow(QString(), tokenElements_);
  form->addRow(Localizer::tr(QStringLiteral("Pattern:")), tokenField_);
  form->addRow(Localizer::tr(QStringLiteral("New name:")), lblPreview_);
  form->addRow(QString(), lblWarning_);

  const QString stored = UserDefaults::standard().stringForKey(LastTrackFmtKey);
  // With no stored track style, the style "x" is used.
  trackNumFmt_ = stored.isEmpty() ? QStringLiteral("x") : stored;
}

QString VXRenameViewCtl::getDestNameWithTokenString(const QString &pattern,
                                                    const QMKAudioFile &file,
                                                    const QString &trackNumFmt) {
  return VXRenameNameBuilder::getDestNameWithTokenString(pattern, file, trackNumFmt);
}

QString VXRenameViewCtl::getTrackNumFmt(const QString &style) {
  return VXRenameTokens::getTrackNumFmt(style);
}

void VXRenameViewCtl::flushWithAudioItem(const QMKAudioFilePtr &file) {
  VXBaseTabItemViewCtl::flushWithAudioItem(file);
  // Shown only until flushPreview, reached below through chkEnableDown, replaces it; with no file,
  // both labels end empty.
  lblPreview_->setText(file ? file->fileName() : QString());
  // Order of precedence: the file's own pattern, then the last stored one, then the default
  // pattern.
  QString pattern = file ? file->renameTokenStr() : QString();
  if (pattern.isEmpty()) pattern = UserDefaults::standard().stringForKey(LastTokenKey);
  if (pattern.isEmpty()) pattern = VXRenameTokens::defaultPattern();
  tokenField_->setText(pattern);
  // setText emits no textEdited, so the preview is refreshed here.
  chkEnableDown();
}

void VXRenameViewCtl::chkEnableDown() {
  flushPreview();
}

void VXRenameViewCtl::flushPreview() {
  const QMKAudioFilePtr file = audioFile();
  // With no file there is no name to build, and both labels are cleared.
  if (!file) {
    lblPreview_->clear();
    lblWarning_->clear();
    return;
  }
  lblPreview_->setText(getDestNameWithTokenString(tokenString(), *file, trackNumFmt_));
  // An empty built name brings a warning that the file would be skipped.
  lblWarning_->setText(
      lblPreview_->text().isEmpty()
          ? Localizer::tr(QStringLiteral("The name is empty: the file would be skipped."))
          : QString());
}

QString VXRenameViewCtl::tokenString() const {
  return tokenField_->text();
}

void VXRenameViewCtl::controlTextDidChange() {
  // Without a file the edit is neither checked nor stored.
  if (!audioFile()) return;
  // An emptied pattern is refused with an alert and replaced by the localized file name token, so
  // an empty pattern is never stored.
  if (tokenField_->text().isEmpty()) {
    Prompter::Alert alert;
    alert.title = QStringLiteral("Alert");
    alert.messageText = Localizer::tr(QStringLiteral("alert_rename_format_empty"));
    alert.buttons = {QStringLiteral("OK")};
    alert.parent = window();
    Prompter::shared().runAlert(alert);
    tokenField_->setText(Localizer::tr(QStringLiteral("token_Filename")));
  }
  flushPreview();
  // Each accepted edit becomes the stored pattern for files that have none of their own.
  UserDefaults::standard().setString(tokenField_->text(), LastTokenKey);
}

void VXRenameViewCtl::insertToken(const QString &token) {
  const QString text = tokenField_->text();
  // Example: "Artist" plus the token "Title" gives "Artist,Title"; an empty field takes the token
  // alone.
  tokenField_->setText(text.isEmpty() ? token : text + u',' + token);
  controlTextDidChange();
}

QMenu *VXRenameViewCtl::menuForToken(const QString &token) {
  const bool number = VXRenameTokens::isNumberToken(token);
  const bool date = VXRenameTokens::isDateToken(token);
  if (!number && !date) return nullptr;
  // The previous menu is deleted, together with the actions it owns, before the new one is built.
  delete menu_;
  menu_ = new QMenu(QStringLiteral("set Menu"), this);
  if (number) {
    for (const QString &style : VXRenameTokens::trackNumStyles()) {
      QAction *a = menu_->addAction(style, this, [this, style] { trackNumFmtClicked(style); });
      a->setCheckable(true);
      // Track styles are checked against trackNumFmt_; date styles, below, against the stored date
      // style.
      a->setChecked(style == trackNumFmt_);
    }
  } else {
    const QString current = UserDefaults::standard().stringForKey(LastDateStyleKey);
    for (const QString &style : VXRenameTokens::dateStyles()) {
      QAction *a = menu_->addAction(style, this, [this, style] { dateMenuClicked(style); });
      a->setCheckable(true);
      a->setChecked(style == current);
    }
  }
  return menu_;
}

void VXRenameViewCtl::showTokenMenu(const QPoint &pos) {
  // The item under the cursor: the text between the commas around it.
  const QString text = tokenField_->text();
  const int at = tokenField_->cursorPositionAt(pos);
  // Example: in "Artist,Track,Title" with the cursor at 9, the comma before it is at 6 and the one
  // after it at 12, so the item is "Track".
  const qsizetype start = text.lastIndexOf(u',', at - 1) + 1;
  qsizetype end = text.indexOf(u',', at);
  if (end < 0) end = text.size();
  QMenu *menu = menuForToken(text.mid(start, end - start));
  // A token with styles gets its style menu; any other item gets the line edit's standard menu,
  // which the caller owns and so deletes after use.
  if (menu) {
    menu->exec(tokenField_->mapToGlobal(pos));
  } else if (QMenu *standard = tokenField_->createStandardContextMenu()) {
    standard->exec(tokenField_->mapToGlobal(pos));
    delete standard;
  }
}

void VXRenameViewCtl::trackNumFmtClicked(const QString &style) {
  trackNumFmt_ = style;
  flushPreview();
  UserDefaults::standard().setString(style, LastTrackFmtKey);
  // The track style is written out at once, unlike the pattern and the date style.
  UserDefaults::standard().synchronize();
}

void VXRenameViewCtl::dateMenuClicked(const QString &style) {
  // The date style is set on the file itself, while the stored copy only drives the menu's check
  // mark.
  if (const QMKAudioFilePtr file = audioFile()) file->setDateFmt(style);
  flushPreview();
  UserDefaults::standard().setString(style, LastDateStyleKey);
}
